/*
 * A single-writer ring of the last kSize stereo pairs. write() stores each pair and then publishes
 * the new write index with a release store. copyOldestFirst() reads that index with an acquire
 * load and unrolls the ring from it, so the slot the next pair will overwrite comes out first.
 */
#include "metering/PhaseFeed.h"
#include "metering/NonFinite.h"

namespace cvn::meters
{
PhaseFeed::PhaseFeed()
{
    for (int i = 0; i < kSize; ++i)
    {
        left[i].store (0.0f, std::memory_order_relaxed);
        right[i].store (0.0f, std::memory_order_relaxed);
    }
}

void PhaseFeed::write (const float* l, const float* r, int n) noexcept
{
    int w = writeIndex.load (std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        left[w].store (cvn::master::measurable (l[i]), std::memory_order_relaxed);
        right[w].store (cvn::master::measurable (r[i]), std::memory_order_relaxed);
        // The mask wraps the index only because kSize, 2048, is a power of two.
        w = (w + 1) & (kSize - 1);
    }
    writeIndex.store (w, std::memory_order_release);
}

void PhaseFeed::copyOldestFirst (float* leftOut, float* rightOut) const noexcept
{
    const int start = getWriteIndex();
    for (int k = 0; k < kSize; ++k)
    {
        const int s = (start + k) & (kSize - 1);
        leftOut[k] = leftAt (s);
        rightOut[k] = rightAt (s);
    }
}
} // namespace cvn::meters
