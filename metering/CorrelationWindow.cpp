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
}

namespace
{
/** Adds a[first .. first + count) to four partial sums (independent chains of
    additions, which the processor can overlap). */
inline void addRun (const double* a, int first, int count, double (&acc)[4]) noexcept
{
    int k = first;
    for (; k + 4 <= first + count; k += 4)
        for (int j = 0; j < 4; ++j)
            acc[j] += a[k + j];
    for (; k < first + count; ++k)
        acc[0] += a[k];
}

inline double total (const double (&acc)[4]) noexcept
{
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}
} // namespace

void CorrelationWindow::sumRange (int first, int count, double& sLr, double& sLl, double& sRr) const noexcept
{
    double lr[4] {}, ll[4] {}, rr[4] {};
    const int firstRun = std::min (count, kMaxBlocks - first);
    addRun (blockLr, first, firstRun, lr);
    addRun (blockLl, first, firstRun, ll);
    addRun (blockRr, first, firstRun, rr);
    addRun (blockLr, 0, count - firstRun, lr);
    addRun (blockLl, 0, count - firstRun, ll);
    addRun (blockRr, 0, count - firstRun, rr);
    sLr = total (lr);
    sLl = total (ll);
    sRr = total (rr);
}

float CorrelationWindow::push (const float* left, const float* right, int n) noexcept
{
    // Two partial sums of each product, so that the three chains of
    // additions become six that overlap.
    double lr[2] {}, ll[2] {}, rr[2] {};
    int i = 0;
    for (; i + 2 <= n; i += 2)
        for (int j = 0; j < 2; ++j)
        {
            const double l = cvn::master::measurable (left[i + j]);
            const double r = cvn::master::measurable (right[i + j]);
            lr[j] += l * r;
            ll[j] += l * l;
            rr[j] += r * r;
        }
    if (i < n)
    {
        const double l = cvn::master::measurable (left[i]);
        const double r = cvn::master::measurable (right[i]);
        lr[0] += l * r;
        ll[0] += l * l;
        rr[0] += r * r;
    }

    if (blockCount == kMaxBlocks)
    {
        windowSamples -= blockSamples[writeIndex];
        blockCount = kMaxBlocks - 1;
    }

    blockLr[writeIndex] = lr[0] + lr[1];
    blockLl[writeIndex] = ll[0] + ll[1];
    blockRr[writeIndex] = rr[0] + rr[1];
    blockSamples[writeIndex] = n;
    writeIndex = (writeIndex + 1) % kMaxBlocks;
    ++blockCount;
    windowSamples += n;

    // Keep the newest blocks that together reach the window length.
    auto oldest = [this] { return (writeIndex - blockCount + kMaxBlocks) % kMaxBlocks; };
    while (blockCount >= 2 && windowSamples - blockSamples[oldest()] >= windowLength)
    {
        windowSamples -= blockSamples[oldest()];
        --blockCount;
    }

    double sLr = 0.0, sLl = 0.0, sRr = 0.0;
    sumRange (oldest(), blockCount, sLr, sLl, sRr);

    const double d = std::sqrt (sLl * sRr);
    if (d > 1e-12)
        return (float) std::clamp (sLr / d, -1.0, 1.0);
    return 0.0f;
}
} // namespace cvn::meters
