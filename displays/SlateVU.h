#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace cvn::master::faces
{
/** The seven colours and the plate style of a slate VU face. The defaults are
    the cream TRADITIONAL paper face. */
struct SlatePalette
{
    juce::Colour face { 0xfff3f0e8 };
    juce::Colour rim { 0xffd9d5cb };
    juce::Colour bezel { 0xff2b2b2b };
    juce::Colour scale { 0xff1c1c1c };
    juce::Colour redZone { 0xffd8322a };
    juce::Colour needle { 0xff262626 };
    juce::Colour caption { 0xff8a8a8a };
    bool backlit = false;
};

bool operator== (const SlatePalette& a, const SlatePalette& b) noexcept;
inline bool operator!= (const SlatePalette& a, const SlatePalette& b) noexcept { return ! (a == b); }

/** Any thread: the green backlit MD face. */
SlatePalette cvnPalette();

/** Any thread: the MD face tinted with a palette accent; the stock green accent
    (ff00ff41) gives cvnPalette() unchanged. */
SlatePalette cvnPalette (juce::Colour accent);

/** Scale fraction of a VU value: linear in amplitude, -20 VU at 0, 0 VU at
    0.685695, +3 VU at 1; below -20 pins at 0 and above +3 at 1. */
float slateScaleFraction (float vu) noexcept;

/** Needle angle in radians from the vertical for a scale fraction (±0.551524). */
float slateAngle (float fraction) noexcept;

/** The face geometry of a bounds rectangle, shared by the drawing and by
    anything that needs to know where the scale lies. */
struct SlateGeometry
{
    SlateGeometry (juce::Rectangle<float> bounds, bool hangingNeedle) noexcept;

    /** The point at scale fraction f and radius r from the arc centre. */
    juce::Point<float> point (float fraction, float radius) const noexcept;

    juce::Rectangle<float> bounds, plate;
    float cx = 0, cy = 0, radius = 0;
    float direction = -1;   // -1: pivot above the dial (hanging needle), +1: mirrored
};

/** One numbered scale label of a face. */
struct SlateLabel
{
    int value;
    juce::String text;
    juce::Rectangle<float> box;
    bool drawn;
};

/** The eleven scale labels of a face of this geometry in priority order (0,
    +3, -20, -10, -3, -7, -5, -1, +1, +2, -2); a label is drawn only when its
    box clears every label drawn before it, so a small face loses the less
    important numbers first. */
std::vector<SlateLabel> layoutSlateLabels (const SlateGeometry& geometry);

/** Any thread drawing into its own image: the dial without its needle, i.e.
    everything of drawSlateVU that does not move with the reading. A caller
    that keeps this in an image and draws drawSlateNeedle over it each frame
    gets the same pixels as drawSlateVU. */
void drawSlateFace (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& channel,
                    float referenceLevel, const SlatePalette& palette, bool hangingNeedle);

/** Any thread drawing into its own image: the needle at `vu` with its shadow,
    clipped to the plate, and the pivot cap of a hanging needle. */
void drawSlateNeedle (juce::Graphics& g, juce::Rectangle<float> bounds, float vu, const SlatePalette& palette,
                      bool hangingNeedle);

/** Where the needle's tip lies for a reading (outside the plate: the visible
    needle ends at the plate's edge, but the tip moves with the angle). */
juce::Point<float> slateNeedleTip (juce::Rectangle<float> bounds, float vu, bool hangingNeedle) noexcept;

/** The point the needle turns about (outside the plate). */
juce::Point<float> slateNeedlePivot (juce::Rectangle<float> bounds, bool hangingNeedle) noexcept;

/** The pivot cap a hanging needle is drawn with (nothing for a standing
    one: an empty rectangle). */
juce::Rectangle<float> slateNeedleCap (juce::Rectangle<float> bounds, bool hangingNeedle) noexcept;

/** How far the needle's drawing (its shadow and antialiasing included) may
    reach from the line between pivot and tip, in pixels. */
constexpr float kSlateNeedleReach = 4.0f;

/** Message thread (any thread drawing into its own image): draws one VU dial
    into `bounds` with the needle at `vu`, the channel caption bottom right and
    "RMS <reference level>" bottom left. Holds no state. */
void drawSlateVU (juce::Graphics& g, juce::Rectangle<float> bounds, float vu, const juce::String& channel,
                  float referenceLevel, const SlatePalette& palette, bool hangingNeedle);
} // namespace cvn::master::faces
