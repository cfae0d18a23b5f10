#pragma once

#include "displays/KeptText.h"
#include "displays/LabTile.h"
#include "metering/PhaseFeed.h"

#include <array>

namespace cvn::meters
{
/** The PHASE tile: a goniometer ("target") of the feed's last 2048 sample
    pairs with a phosphor-like afterglow, mid (L + R) up and side (R - L) to
    the right, beside a correlation bar from -1 to +1 with a marker and the
    signed value.

    It reads the feed on the editor's tick (60 Hz) and has no timer of its own.
    The afterglow image is reused between frames, faded to 66 % and given the
    new dots on every tick, and recreated only when the target's size changes;
    painting only draws it. Once the feed is silent and the afterglow has
    faded to nothing, the target stops repainting; the correlation column
    repaints only when its marker or value moves. Message thread only. */
class LabPhaseMeter final : public LabTile
{
public:
    /** The colour of the grid, the dots and the "CORR" caption. */
    static const juce::Colour kPhosphor;

    /** Message thread. `feed` may be null (correlation 0, no dots) and must outlive the tile. */
    LabPhaseMeter (const juce::String& label, const PhaseFeed* feed);
    ~LabPhaseMeter() override;

    /** The goniometer's fixed part in a square: rings, axes and channel ticks. */
    void drawTargetGrid (juce::Graphics& g, juce::Rectangle<float> square) const;
    /** Over the grid: the afterglow as last taken and the M / L / R / S labels. */
    void drawTargetGlow (juce::Graphics& g, juce::Rectangle<float> square) const;

    /** Where the parts of the tile go inside a tile body (the content below the title row). */
    struct Layout
    {
        bool hasTarget = false;            // false: too small, only frame and title are drawn
        juce::Rectangle<float> target;     // the goniometer's square
        float columnLeft = 0, columnWidth = 0, blockTop = 0;
        float barLeft = 0, barTop = 0, barWidth = 0, barCentre = 0;
    };
    static Layout layoutFor (juce::Rectangle<float> body) noexcept;

    /** x of the marker's centre for a correlation (held to -1 .. +1): 2 units
        inside either end of the bar. */
    static float markerX (const Layout& layout, float correlation) noexcept;
    /** The value as shown: a sign ("+" from 0 up) and one decimal, e.g. +0.8, -0.0. */
    static juce::String formatCorrelation (float correlation);

    /** The afterglow buffer (null until the first tick of a tile large enough for a target). */
    const juce::Image& getAfterglow() const noexcept { return afterglow; }
    /** The correlation the tile shows (the one last taken). */
    float getShownCorrelation() const noexcept { return shownCorrelation; }
    /** True once a silent feed has let the afterglow fade out completely. */
    bool isSettled() const noexcept { return settled; }

    /** How far the marker may move, in pixels, before the column repaints. */
    static constexpr float kMarkerStepPx = 1.0f / 64.0f;

private:
    bool takeReadings() override;
    /** Fades the afterglow and adds this tick's dots; true when it changed. */
    bool advanceAfterglow (const Layout&);
    void paintStatic (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;
    void paintContent (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;
    juce::Colour accent() const noexcept;

    const PhaseFeed* feed;
    juce::Image afterglow;
    bool settled = true;   // nothing left to fade
    float shownCorrelation = 0.0f;
    juce::Path marker;     // reused every frame
    std::array<float, PhaseFeed::kSize> left {}, right {};   // one frame's snapshot of the feed
    juce::Font font13, font14, font16;
    // Drawn over the afterglow and the marker on every frame they move.
    mutable std::array<KeptText, 4> targetLabels;
    KeptText correlationText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabPhaseMeter)
};
} // namespace cvn::meters
