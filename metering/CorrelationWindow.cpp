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

void CorrelationWindow::sumRange (int first, int count, double& sLr, double& sLl, double& sRr) const noexcept
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    const int firstRun = std::min (count, kMaxBlocks - first);
    for (int k = first; k < first + firstRun; ++k)
    {
        lr += blockLr[k];
        ll += blockLl[k];
        rr += blockRr[k];
    }
    for (int k = 0; k < count - firstRun; ++k)
    {
        lr += blockLr[k];
        ll += blockLl[k];
        rr += blockRr[k];
    }
    sLr = lr;
    sLl = ll;
    sRr = rr;
}

float CorrelationWindow::push (const float* left, const float* right, int n) noexcept
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double l = cvn::master::measurable (left[i]);
        const double r = cvn::master::measurable (right[i]);
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }

    if (blockCount == kMaxBlocks)
    {
        windowSamples -= blockSamples[writeIndex];
        blockCount = kMaxBlocks - 1;
    }

    blockLr[writeIndex] = lr;
    blockLl[writeIndex] = ll;
    blockRr[writeIndex] = rr;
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
