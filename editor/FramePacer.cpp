#include "editor/FramePacer.h"

namespace cvn::legacy
{
bool FramePacer::isDue (double nowMs) noexcept
{
    if (started && nowMs < nextMs - kEarlyMs)
        return false;

    // The schedule advances by whole periods, so a faster display's ticks
    // average out at the rate exactly; one that has fallen more than a period
    // behind (a stall, or a display slower than the rate) restarts from now.
    nextMs = started ? nextMs + kPeriodMs : nowMs + kPeriodMs;
    if (nextMs < nowMs)
        nextMs = nowMs + kPeriodMs;
    started = true;
    return true;
}
} // namespace cvn::legacy
