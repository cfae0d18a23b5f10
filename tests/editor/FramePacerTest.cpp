#include "editor/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using cvn::legacy::FramePacer;

namespace
{
/** The times of the refreshes a pacer ticks on, over `seconds` of a display
    refreshing at `hz`, each refresh `jitterMs` early or late in turn. */
std::vector<double> ticksAt (double hz, double seconds, double jitterMs = 0.0)
{
    FramePacer pacer;
    std::vector<double> ticks;
    const auto refreshes = (int) std::lround (hz * seconds);
    for (int i = 0; i < refreshes; ++i)
    {
        const double t = 1000.0 + 1000.0 * i / hz + ((i % 2) != 0 ? jitterMs : -jitterMs);
        if (pacer.isDue (t))
            ticks.push_back (t);
    }
    return ticks;
}
} // namespace

TEST (FramePacer, TicksSixtyTimesASecondOnAnyDisplayAtSixtyHertzOrFaster)
{
    // Slower displays tick on every refresh; no display ever ticks faster than
    // 60 a second, and no two ticks sit further apart than a refresh more
    // than the tick period (the meters move evenly).
    struct Case
    {
        double hz, jitterMs;
        double ticksPerSecond;
    };
    for (const auto c : { Case { 30.0, 0.0, 30.0 }, Case { 50.0, 0.0, 50.0 }, Case { 60.0, 0.0, 60.0 },
                          Case { 60.0, 1.5, 60.0 }, Case { 75.0, 0.0, 60.0 }, Case { 100.0, 0.0, 60.0 },
                          Case { 100.0, 1.0, 60.0 }, Case { 120.0, 0.0, 60.0 }, Case { 144.0, 0.0, 60.0 },
                          Case { 240.0, 0.5, 60.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz, jitter " << c.jitterMs << " ms");
        const double seconds = 10.0;
        const auto ticks = ticksAt (c.hz, seconds, c.jitterMs);
        EXPECT_NEAR ((double) ticks.size() / seconds, c.ticksPerSecond, 0.2);

        double widest = 0.0;
        for (size_t i = 1; i < ticks.size(); ++i)
            widest = std::max (widest, ticks[i] - ticks[i - 1]);
        const double refreshMs = 1000.0 / c.hz;
        EXPECT_LE (widest, std::max (refreshMs, 1000.0 / 60.0 + refreshMs) + 2.0 * c.jitterMs);
    }
}

TEST (FramePacer, ADisplayAtSixtyHertzTicksOnEveryRefreshEvenWhenTheyComeEarly)
{
    // A refresh that arrives a little before its tick's time must not be
    // skipped: that would show as a stutter on the commonest displays.
    for (const double jitterMs : { 0.0, 0.5, 1.5, 2.5 })
    {
        const auto ticks = ticksAt (60.0, 5.0, jitterMs);
        EXPECT_EQ (ticks.size(), 300u) << "jitter " << jitterMs;
    }
}

TEST (FramePacer, AfterAStallTheTicksCarryOnWithoutABurst)
{
    FramePacer pacer;
    double t = 0.0;
    for (; t < 1000.0; t += 10.0)
        pacer.isDue (t);

    // Half a second without a refresh: the first one after it ticks, the
    // refresh after that does not (no catching up on the missed ticks).
    t += 500.0;
    EXPECT_TRUE (pacer.isDue (t));
    EXPECT_FALSE (pacer.isDue (t + 10.0));
    EXPECT_TRUE (pacer.isDue (t + 20.0));
}
