#include "displays/RtaAnalysis.h"

#include <algorithm>
#include <cmath>

namespace cvn::meters
{
RtaAnalysis::RtaAnalysis (double rate)
    : sampleRate (rate > 0.0 ? rate : 48000.0),
      window ((size_t) kSize),
      fftBuffer ((size_t) (2 * kSize), 0.0f),
      binLevels ((size_t) kBins, 0.0f)
{
    // Periodic Hann: the window repeats seamlessly every 2048 samples, so its
    // sum is exactly 1024 and a full-scale sine centred on a bin reads 0 dB.
    double sum = 0.0;
    for (int i = 0; i < kSize; ++i)
    {
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / kSize));
        sum += window[(size_t) i];
    }
    windowGain = (float) (2.0 / sum);
}

void RtaAnalysis::setSampleRate (double newRate) noexcept
{
    if (newRate > 0.0)
        sampleRate = newRate;
}

int RtaAnalysis::columnsForWidth (float plotWidth) noexcept
{
    return juce::jlimit (kMinColumns, kMaxColumns, juce::roundToInt (plotWidth));
}

void RtaAnalysis::analyse (const PhaseFeed& feed, int columns)
{
    // One read of the write index: the pairs are taken from there, oldest
    // first. The audio thread may overwrite a few while we read, which only
    // mixes two consecutive blocks into this frame.
    const int w = feed.getWriteIndex();
    float* x = fftBuffer.data();
    for (int i = 0; i < kSize; ++i)
    {
        const int slot = (w + i) & (PhaseFeed::kSize - 1);
        x[i] = (feed.leftAt (slot) + feed.rightAt (slot)) * 0.5f * window[(size_t) i];
    }
    std::fill (x + kSize, x + 2 * kSize, 0.0f);

    fft.performFrequencyOnlyForwardTransform (x);

    for (int k = 0; k < kBins; ++k)
        binLevels[(size_t) k] = 20.0f * std::log10 (x[k] * windowGain + 1.0e-9f);

    const int n = juce::jlimit (kMinColumns, kMaxColumns, columns);
    if ((int) rawColumns.size() != n)
    {
        rawColumns.assign ((size_t) n, kFloorDb);
        smoothedColumns.assign ((size_t) n, kFloorDb);
        peakColumns.assign ((size_t) n, kFloorDb);
    }

    colsFromMags (rawColumns, n);

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        auto& s = smoothedColumns[i];
        const float raw = rawColumns[i];
        s = s < raw ? raw : s + kRelease * (raw - s);
        peakColumns[i] = std::max (peakColumns[i] - kPeakFallDb, s);
    }
}

void RtaAnalysis::colsFromMags (std::vector<float>& columns, int n) const
{
    if (n < 1)
        return;
    if ((int) columns.size() != n)
        columns.resize ((size_t) n);

    const double binWidth = sampleRate / kSize;
    const int lastBin = kBins - 1;
    for (int i = 0; i < n; ++i)
    {
        const double lo = 20.0 * std::pow (1000.0, (double) i / n) / binWidth;
        const double hi = 20.0 * std::pow (1000.0, (double) (i + 1) / n) / binWidth;

        float value;
        if (hi - lo < 1.0)
        {
            const double c = 0.5 * (lo + hi);
            // Only low columns are this narrow (below 46 bins even at 320
            // columns), so k + 1 is always a real bin.
            const int k = juce::jlimit (0, lastBin - 1, (int) std::floor (c));
            const float t = (float) (c - k);
            value = (1.0f - t) * binLevels[(size_t) k] + t * binLevels[(size_t) k + 1];
        }
        else
        {
            const int a = juce::jlimit (0, lastBin, (int) std::floor (lo));
            const int e = std::min ((int) std::ceil (hi), lastBin);
            value = kFloorDb;
            for (int k = a; k <= e; ++k)
                value = std::max (value, binLevels[(size_t) k]);
        }
        columns[(size_t) i] = juce::jlimit (kFloorDb, kTopDb, value);
    }
}
} // namespace cvn::meters
