#pragma once

namespace cvn::legacy
{
/** Picks which of the display's refreshes the editor's tick runs on, so that
    the meters step at their own rate (60 a second) whatever the display's:
    every refresh of a display at 60 Hz or slower, 60 of a faster display's
    refreshes a second.

    Ticking on the refreshes themselves, rather than on a timer of its own,
    wakes the message thread once per refresh instead of once per refresh and
    once per tick, and the repaints a tick asks for are painted in that same
    refresh. After a stall the ticks carry on from now: no burst to catch up.
    Plain arithmetic on the caller's clock; message thread. */
class FramePacer
{
public:
    static constexpr double kTicksPerSecond = 60.0;

    /** A refresh at `nowMs`: whether the tick runs on it. */
    bool isDue (double nowMs) noexcept;

private:
    static constexpr double kPeriodMs = 1000.0 / kTicksPerSecond;
    // A refresh this close before its tick's time takes it: a display at
    // 60 Hz whose refreshes arrive a little early still ticks on every one.
    static constexpr double kEarlyMs = 3.0;

    double nextMs = 0.0;
    bool started = false;
};
} // namespace cvn::legacy
