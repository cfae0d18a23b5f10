#pragma once

#include "displays/KeptText.h"
#include "displays/LabTile.h"
#include "displays/RtaAnalysis.h"

#include <array>

namespace cvn::meters
{
/** The spectrum tile: a real-time analyser of the mid signal over the feed's
    last 2048 pairs, on a logarithmic 20 Hz .. 20 kHz axis from -72 to +6 dB,
    drawn as a filled, smoothed curve with a falling peak line.

    The analysis runs once per editor tick (60 Hz), so the tile has no timer
    of its own; a tile too small for a plot does not analyse. The tile keeps
    the curve and peak line it last drew and repaints the rows of its plot
    they span, before and after, only when a new step moves them; over
    digital silence, once the curve has settled at the floor, it neither
    analyses nor repaints. Painting draws the kept columns and never steps
    the analysis. Message thread only. */
class LabRtaMeter final : public LabTile
{
public:
    /** The colour of the curve. */
    static const juce::Colour kPhosphor;

    /** Message thread. `feed` may be null (nothing is analysed) and must
        outlive the tile; `sampleRate` places the bins on the frequency axis. */
    LabRtaMeter (const juce::String& label, const PhaseFeed* feed, double sampleRate = 48000.0);
    ~LabRtaMeter() override;

    /** Message thread: the audio's rate, for the frequency axis (the editor
        passes the processor's rate on every tick). */
    void setSampleRate (double rate) noexcept { analysis.setSampleRate (rate); }

    /** One analysis step for the given number of display columns; nothing without a feed. */
    void analyse (int columns);
    /** The bin levels reduced to n display columns (see RtaAnalysis). */
    void colsFromMags (std::vector<float>& columns, int n) const { analysis.colsFromMags (columns, n); }

    const RtaAnalysis& getAnalysis() const noexcept { return analysis; }
    /** The curve and the peak line as last drawn (one value per column, in dB). */
    const std::vector<float>& getShownCurve() const noexcept { return shownCurve; }
    const std::vector<float>& getShownPeaks() const noexcept { return shownPeaks; }

    /** The plot inside a tile body (the content below the title row), or an
        empty rectangle when the tile is too small to draw one. */
    static juce::Rectangle<float> plotArea (juce::Rectangle<float> body) noexcept;

private:
    bool takeReadings() override;
    void paintStatic (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;
    void paintContent (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;

    const PhaseFeed* feed;
    RtaAnalysis analysis;
    std::vector<float> shownCurve, shownPeaks;
    bool restingOnSilence = false;   // the last step was over silence and changed nothing
    juce::Path area, line, peak;   // reused every frame
    juce::Path outline;            // a stroke's outline, reused every frame (what strokePath builds afresh)
    juce::Font labelFont;
    std::array<KeptText, 3> frequencyLabels;   // drawn over the curves on every frame

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabRtaMeter)
};
} // namespace cvn::meters
