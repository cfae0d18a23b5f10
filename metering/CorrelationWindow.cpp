/*
 * Computes stereo phase correlation over a sliding window of whole blocks: push stores each
 * block's three product sums in a ring, drops the oldest blocks while the newer ones still cover
 * the window length, and adds the front blocks' precomputed suffix sum to the running back sum.
 */
#include "metering/CorrelationWindow.h"
#include "metering/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace cvn::meters
{
void CorrelationWindow::reset (int windowLengthSamples) noexcept
{
    windowLength = std::max (1, windowLengthSamples);
    writeIndex = 0;
    blockCount = 0;
    windowSamples = 0;
    frontCount = 0;
    back = {};
}

void CorrelationWindow::dropOldest() noexcept
{
    if (frontCount == 0)
    {
        // Every block in the window moves to the front.
        Sums running;
        const int first = oldest();
        for (int k = blockCount; --k >= 0;)
        {
            // Walking from newest to oldest, each suffix entry holds the sum from that block up to
            // the newest block now in the window.
            const int index = (first + k) % kMaxBlocks;
            running += block[index];
            suffix[index] = running;
        }
        frontCount = blockCount;
        back = {};
    }

    windowSamples -= blockSamples[oldest()];
    --blockCount;
    --frontCount;
}

float CorrelationWindow::push (const float* left, const float* right, int n) noexcept
{
    // Two partial sums of each product, so that the three chains of
    // additions become six that overlap.
    double lr[2] {}, ll[2] {}, rr[2] {};
    auto add = [&] (int j, int i) noexcept
    {
        const double l = cvn::master::measurable (left[i]);
        const double r = cvn::master::measurable (right[i]);
        lr[j] += l * r;
        ll[j] += l * l;
        rr[j] += r * r;
    };
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        add (0, i);
        add (1, i + 1);
    }
    if (i < n)
        add (0, i);

    // A full ring drops its oldest block even if the window then covers less than windowLength.
    if (blockCount == kMaxBlocks)
        dropOldest();

    const Sums sums { lr[0] + lr[1], ll[0] + ll[1], rr[0] + rr[1] };
    block[writeIndex] = sums;
    blockSamples[writeIndex] = n;
    writeIndex = (writeIndex + 1) % kMaxBlocks;
    ++blockCount;
    windowSamples += n;
    back += sums;

    // Keep the newest blocks that together reach the window length.
    while (blockCount >= 2 && windowSamples - blockSamples[oldest()] >= windowLength)
        dropOldest();

    Sums total = frontCount > 0 ? suffix[oldest()] : Sums {};
    total += back;

    const double d = std::sqrt (total.ll * total.rr);
    // Silence in either channel makes ll or rr zero, so 0 is returned instead of dividing.
    if (d > 1e-12)
        return (float) std::clamp (total.lr / d, -1.0, 1.0);
    return 0.0f;
}
} // namespace cvn::meters
