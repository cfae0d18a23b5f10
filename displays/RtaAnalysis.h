#pragma once

#include "metering/PhaseFeed.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace cvn::meters
{
/** The spectrum tile's analysis: the mid signal (L + R) / 2 of the feed's last
    2048 pairs through a Hann-windowed 2048-point transform, reduced to
    logarithmically spaced display columns from 20 Hz to 20 kHz, with an
    instant-rise / slow-release curve and a falling peak line.

    Kept apart from the tile so that the maths can be checked and timed without
    drawing. Every buffer is sized once (the column vectors and the bins each
    column reads again only when the column count or the rate changes), so a
    step does not allocate. Message thread only. */
class RtaAnalysis final
{
public:
    static constexpr int kOrder = 11;
    static constexpr int kSize = 1 << kOrder;     // 2048 points, as many as the feed holds
    static constexpr int kBins = kSize / 2 + 1;   // 0 .. Nyquist
    static constexpr float kFloorDb = -72.0f;     // bottom of the plot
    static constexpr float kTopDb = 6.0f;         // top of the plot
    static constexpr int kMinColumns = 24;
    static constexpr int kMaxColumns = 320;
    static constexpr float kRelease = 0.35f;            // share of the remaining fall per step
    static constexpr float kPeakFallDb = 13.0f / 6.0f;  // per step: 130 dB/s at 60 steps a second

    explicit RtaAnalysis (double sampleRate = 48000.0);

    /** The rate the bin frequencies are worked out for. Message thread. */
    void setSampleRate (double newRate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    /** Display columns for a plot of this width: one per unit, 24 .. 320. */
    static int columnsForWidth (float plotWidth) noexcept;

    /** One step over the feed's 2048 pairs, oldest first, for `columns`
        display columns (limited to 24 .. 320). A change of the column count
        restarts the curve and the peak line at the floor. */
    void analyse (const PhaseFeed& feed, int columns);

    /** Reduces the bin levels to n columns splitting 20 Hz .. 20 kHz into equal
        frequency ratios: a column narrower than a bin interpolates between the
        two bins around its centre, a wider one takes the loudest bin it
        touches. Values are held to -72 .. +6 dB. Resizes `columns` only when
        it does not hold n values; nothing for n < 1. */
    void colsFromMags (std::vector<float>& columns, int n) const;

    float getWindowGain() const noexcept { return windowGain; }
    const std::vector<float>& getBinLevels() const noexcept { return binLevels; }
    const std::vector<float>& getRawColumns() const noexcept { return rawColumns; }
    const std::vector<float>& getSmoothedColumns() const noexcept { return smoothedColumns; }
    const std::vector<float>& getPeakColumns() const noexcept { return peakColumns; }

private:
    /** The bins a display column reads: two to interpolate between (`between`,
        weight t on the second), or the range first .. last to take the loudest of. */
    struct ColumnSpan
    {
        int first = 0, last = 0;
        float t = 0.0f;
        bool between = false;
    };
    const std::vector<ColumnSpan>& spansFor (int n) const;

    juce::dsp::FFT fft { kOrder };
    double sampleRate;
    std::vector<float> window;
    float windowGain = 0.0f;
    std::vector<float> fftBuffer;
    std::vector<float> binLevels;
    std::vector<float> rawColumns, smoothedColumns, peakColumns;
    // For the column count and rate they were worked out for.
    mutable std::vector<ColumnSpan> spans;
    mutable double spansRate = 0.0;
};
} // namespace cvn::meters
