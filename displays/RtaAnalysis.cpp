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

    // Only bins 0 .. 1024 are read: the mirrored half is not worked out.
    fft.performFrequencyOnlyForwardTransform (x, true);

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

const std::vector<RtaAnalysis::ColumnSpan>& RtaAnalysis::spansFor (int n) const
{
    if ((int) spans.size() == n && spansRate == sampleRate)
        return spans;

    // The bins each column reads depend only on the column count and the
    // rate: worked out once for them, not on every step.
    spans.resize ((size_t) n);
    spansRate = sampleRate;
    const double binWidth = sampleRate / kSize;
    const int lastBin = kBins - 1;
    for (int i = 0; i < n; ++i)
    {
        const double lo = 20.0 * std::pow (1000.0, (double) i / n) / binWidth;
        const double hi = 20.0 * std::pow (1000.0, (double) (i + 1) / n) / binWidth;
        auto& span = spans[(size_t) i];
        span.between = hi - lo < 1.0;
        if (span.between)
        {
            const double c = 0.5 * (lo + hi);
            // Only low columns are this narrow (below 46 bins even at 320
            // columns), so k + 1 is always a real bin.
            span.first = juce::jlimit (0, lastBin - 1, (int) std::floor (c));
            span.last = span.first + 1;
            span.t = (float) (c - span.first);
        }
        else
        {
            span.first = juce::jlimit (0, lastBin, (int) std::floor (lo));
            span.last = std::min ((int) std::ceil (hi), lastBin);
        }
    }
    return spans;
}

void RtaAnalysis::colsFromMags (std::vector<float>& columns, int n) const
{
    if (n < 1)
        return;
    if ((int) columns.size() != n)
        columns.resize ((size_t) n);

    const auto& columnSpans = spansFor (n);
    for (int i = 0; i < n; ++i)
    {
        const auto& span = columnSpans[(size_t) i];
        float value;
        if (span.between)
        {
            value = (1.0f - span.t) * binLevels[(size_t) span.first] + span.t * binLevels[(size_t) span.last];
        }
        else
        {
            value = kFloorDb;
            for (int k = span.first; k <= span.last; ++k)
                value = std::max (value, binLevels[(size_t) k]);
        }
        columns[(size_t) i] = juce::jlimit (kFloorDb, kTopDb, value);
    }
}
} // namespace cvn::meters
