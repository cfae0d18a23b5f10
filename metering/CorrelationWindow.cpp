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

float CorrelationWindow::push (const float* left, const float* right, int n) noexcept
{
    Block b;
    for (int i = 0; i < n; ++i)
    {
        const double l = cvn::master::measurable (left[i]);
        const double r = cvn::master::measurable (right[i]);
        b.lr += l * r;
        b.ll += l * l;
        b.rr += r * r;
    }
    b.samples = n;

    if (blockCount == kMaxBlocks)
    {
        windowSamples -= blocks[writeIndex].samples;
        blockCount = kMaxBlocks - 1;
    }

    blocks[writeIndex] = b;
    writeIndex = (writeIndex + 1) % kMaxBlocks;
    ++blockCount;
    windowSamples += n;

    // Keep the newest blocks that together reach the window length.
    auto oldest = [this] { return (writeIndex - blockCount + kMaxBlocks) % kMaxBlocks; };
    while (blockCount >= 2 && windowSamples - blocks[oldest()].samples >= windowLength)
    {
        windowSamples -= blocks[oldest()].samples;
        --blockCount;
    }

    double sLr = 0.0, sLl = 0.0, sRr = 0.0;
    for (int k = 0, idx = oldest(); k < blockCount; ++k, idx = (idx + 1) % kMaxBlocks)
    {
        sLr += blocks[idx].lr;
        sLl += blocks[idx].ll;
        sRr += blocks[idx].rr;
    }

    const double d = std::sqrt (sLl * sRr);
    if (d > 1e-12)
        return (float) std::clamp (sLr / d, -1.0, 1.0);
    return 0.0f;
}
} // namespace cvn::meters
