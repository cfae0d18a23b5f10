#pragma once

#include "displays/KeptText.h"
#include "displays/LabTile.h"
#include "displays/SlateVU.h"
#include "displays/TextDamage.h"

#include <atomic>

namespace cvn::meters
{
/** A lab tile showing one VU channel on a slate face, with the reading in
    numbers below it. The reading is loaded once per tick; the tile repaints
    when the needle's tip moves by a visible fraction of a pixel or the
    readout's text changes, and then only the strip of the face the needle
    sweeps and the readout's glyphs that change. The face without its needle
    is kept as an image.
    Message thread only. */
class LabVuMeter final : public LabTile
{
public:
    /** Message thread. `value` (vuL or vuR of the processor) may be null,
        which reads as -60 VU; it must outlive the tile. */
    LabVuMeter (const juce::String& label, std::atomic<float>* value);
    ~LabVuMeter() override;

    /** Message thread: draw the cream TRADITIONAL face instead of the
        palette-tinted MD face (repaints on a change). */
    void setTraditionalFace (bool traditional);
    bool isTraditionalFace() const noexcept { return traditionalFace; }

    /** Message thread: the dBFS level that reads 0 VU, printed on the face
        (repaints when the printed, rounded value changes). */
    void setReferenceLevel (float dbfs);
    float getReferenceLevel() const noexcept { return referenceLevel; }

    /** The reading the tile shows (the one last taken on a tick). */
    float getShownReading() const noexcept { return shown; }

    /** The readout text of a VU value: one decimal and " VU", held at -20.0. */
    static juce::String formatReading (float vu);

    /** How far the needle's tip may move, in pixels, before the tile repaints:
        a move too small to change any pixel's coverage by more than a level
        or so waits until it adds up. */
    static constexpr float kNeedleStepPx = 1.0f / 64.0f;

private:
    bool takeReadings() override;
    void paintStatic (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;
    void paintContent (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;

    /** The face's rectangle inside a body, or an empty one when it would be
        under 12 high (then neither face nor readout is drawn). */
    static juce::Rectangle<float> faceArea (juce::Rectangle<float> body) noexcept;
    /** The readout's line at the bottom of a body. */
    static juce::Rectangle<int> readoutArea (juce::Rectangle<float> body) noexcept;
    /** What a needle moving between the two tips may change. */
    static juce::Rectangle<int> needleSweep (juce::Rectangle<float> face, juce::Point<float> tipBefore,
                                             juce::Point<float> tipAfter) noexcept;
    static constexpr float kReadoutFontHeight = 16.0f;
    cvn::master::faces::SlatePalette slatePalette (const cvn::shell::Palette&) const;

    std::atomic<float>* value;
    bool traditionalFace = true;
    float referenceLevel = -10.0f;
    float shown = -60.0f;
    juce::String shownText = formatReading (shown);
    textDamage::ShownInk shownInk;
    const juce::Font readoutFont;
    KeptText readout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabVuMeter)
};
} // namespace cvn::meters
