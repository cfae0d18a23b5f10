#pragma once

#include "displays/LabTile.h"
#include "metering/PhaseFeed.h"

#include <array>

namespace cvn::meters
{
/** The PHASE tile: a goniometer ("target") of the feed's last 2048 sample
    pairs with a phosphor-like afterglow, mid (L + R) up and side (R - L) to
    the right, beside a correlation bar from -1 to +1 with a marker and the
    signed value.

    It reads the feed when it paints (the editor repaints at 60 Hz) and has no
    timer. The afterglow image is its only state: reused between frames, faded
    to 66 % on every paint and recreated only when the target's size changes.
    Message thread only. */
class LabPhaseMeter final : public LabTile
{
public:
    /** The colour of the grid, the dots and the "CORR" caption. */
    static const juce::Colour kPhosphor;

    /** Message thread. `feed` may be null (correlation 0, no dots) and must outlive the tile. */
    LabPhaseMeter (const juce::String& label, const PhaseFeed* feed);
    ~LabPhaseMeter() override;

    /** Draws the goniometer into a square: rings, axes, channel ticks, the
        faded afterglow with this frame's dots, and the M / L / R / S labels. */
    void drawTarget (juce::Graphics& g, juce::Rectangle<float> square);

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

    /** The afterglow buffer (null until the first paint that draws a target). */
    const juce::Image& getAfterglow() const noexcept { return afterglow; }

private:
    void paintContent (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;

    const PhaseFeed* feed;
    juce::Image afterglow;
    juce::Path marker;     // reused every frame
    std::array<float, PhaseFeed::kSize> left {}, right {};   // one frame's snapshot of the feed
    juce::Font font13, font14, font16;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabPhaseMeter)
};
} // namespace cvn::meters
