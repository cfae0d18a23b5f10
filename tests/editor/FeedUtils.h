#pragma once

#include "metering/PhaseFeed.h"

#include <functional>
#include <vector>

namespace zarnell::test
{
/** Fills a phase feed's 2048 pairs from a per-sample function of (channel, index). */
inline void fill (cvn::meters::PhaseFeed& feed, const std::function<float (int, int)>& f)
{
    constexpr int n = cvn::meters::PhaseFeed::kSize;
    std::vector<float> l (n), r (n);
    for (int i = 0; i < n; ++i)
    {
        l[(size_t) i] = f (0, i);
        r[(size_t) i] = f (1, i);
    }
    feed.write (l.data(), r.data(), n);
}
} // namespace zarnell::test
