/*
 * Draws a needle VU dial with functions that hold no state. slateScaleFraction maps a reading to a
 * 0..1 position along the scale, and slateAngle turns that position into an angle. SlateGeometry
 * works out the plate, the arc centre and the points on the arc for one bounds rectangle.
 * drawSlateFace and drawSlateNeedle each rebuild that same geometry from the bounds, so a face
 * kept in an image and a needle drawn over it line up. The palette sets the colours and chooses
 * between a backlit plate and a paper one.
 */
#include "displays/SlateVU.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace cvn::master::faces
{
namespace
{
// The fraction slateScaleFraction gives for 0 VU is (10^0 - 0.1) / 1.312538 ≈ 0.685695, so the red
// zone arc starts exactly under the 0 tick.
constexpr float kZeroVuFraction = 0.685695f;
constexpr float kHalfSweep = 0.551524f;   // radians either side of the vertical

const int kMajorTicks[] = { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 };
// These are the major tick values in the order layoutSlateLabels tries them. A label earlier here
// wins any overlap, so 0 and +3 survive on the smallest faces.
const int kLabelPriority[] = { 0, 3, -20, -10, -3, -7, -5, -1, 1, 2, -2 };
const float kMinorTicks[] = { -15.0f, -8.5f, -6.0f, -4.0f, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f };

// Label text is 12% of the plate height but never below 9 units, so on a small plate the boxes
// grow relative to the arc and start to collide.
float labelHeight (const SlateGeometry& geo) noexcept { return juce::jmax (9.0f, 0.12f * geo.plate.getHeight()); }

juce::Colour zoneColour (const SlatePalette& p, float vu) noexcept { return vu < 0.0f ? p.scale : p.redZone; }
} // namespace

// Equal only when all seven colours and the backlit flag match.
bool operator== (const SlatePalette& a, const SlatePalette& b) noexcept
{
    return a.face == b.face && a.rim == b.rim && a.bezel == b.bezel && a.scale == b.scale && a.redZone == b.redZone
           && a.needle == b.needle && a.caption == b.caption && a.backlit == b.backlit;
}

SlatePalette cvnPalette()
{
    SlatePalette p;
    p.face = juce::Colour (0xff0c120c);
    p.rim = juce::Colour (0xff2c5a38);
    p.bezel = juce::Colour (0xff000000);
    p.scale = juce::Colour (0xff9ae8b0);
    p.redZone = juce::Colour (0xffe83b3b);
    p.needle = juce::Colour (0xfff3c85a);
    p.caption = juce::Colour (0xff58b06a);
    p.backlit = true;
    return p;
}

// An accent equal to the stock one returns the green palette untouched. Any other accent keeps
// that palette's red zone, bezel and backlit style and derives the rest: the scale takes the
// accent itself, the face is very dark (7% brightness), the rim is at 40%, and the needle is mixed
// 55% of the way to white.
SlatePalette cvnPalette (juce::Colour accent)
{
    auto p = cvnPalette();
    if (accent == cvn::shell::colours::kAccent)
        return p;

    p.scale = accent;
    p.face = accent.withMultipliedSaturation (0.6f).withMultipliedBrightness (0.07f);
    p.rim = accent.withMultipliedBrightness (0.4f);
    p.needle = accent.interpolatedWith (juce::Colours::white, 0.55f);
    p.caption = accent.withMultipliedSaturation (0.6f).withMultipliedBrightness (0.7f);
    return p;
}

float slateScaleFraction (float vu) noexcept
{
    if (! (vu >= -20.0f))   // also pins a NaN reading at the left stop
        return 0.0f;
    // The scale is linear in amplitude. 10^(vu/20) runs from 0.1 at -20 VU to about 1.4125 at +3,
    // and subtracting 0.1 then dividing by the 1.312538 span maps that onto 0..1. Readings above
    // +3 are capped first so the needle stops at 1.
    return (std::pow (10.0f, juce::jmin (vu, 3.0f) / 20.0f) - 0.1f) / 1.312538f;
}

float slateAngle (float fraction) noexcept
{
    // Fraction 0.5 points along the vertical, and 0 and 1 sit kHalfSweep radians to either side.
    // Out-of-range fractions are clamped to those stops.
    return (2.0f * juce::jlimit (0.0f, 1.0f, fraction) - 1.0f) * kHalfSweep;
}

SlateGeometry::SlateGeometry (juce::Rectangle<float> b, bool hangingNeedle) noexcept : bounds (b)
{
    // The plate is inset by 4.5% of the height on every side, with its size clamped at zero for
    // tiny bounds.
    const float m = 0.045f * b.getHeight();
    plate = { b.getX() + m, b.getY() + m, juce::jmax (0.0f, b.getWidth() - 2.0f * m),
              juce::jmax (0.0f, b.getHeight() - 2.0f * m) };
    cx = plate.getCentreX();
    radius = juce::jmin (0.82f * plate.getWidth(), 2.6f * plate.getHeight());
    direction = hangingNeedle ? -1.0f : 1.0f;
    cy = hangingNeedle ? plate.getY() + 0.74f * plate.getHeight() - radius
                       : plate.getY() + 0.26f * plate.getHeight() + radius;
}

juce::Point<float> SlateGeometry::point (float fraction, float r) const noexcept
{
    const float theta = slateAngle (fraction);
    // direction flips only the vertical sense: for -1 y grows with r·cos θ, for +1 it shrinks. x
    // is the same in both cases, so fraction 0 lies left of the centre line.
    return { cx + r * std::sin (theta), cy - direction * r * std::cos (theta) };
}

std::vector<SlateLabel> layoutSlateLabels (const SlateGeometry& geo)
{
    const float H = labelHeight (geo);
    const juce::Font font (H, juce::Font::bold);
    // Labels sit 17% of the plate height inside the arc, on the pivot's side and beyond the 8%
    // reach of the major ticks.
    const float r = geo.radius - 0.17f * geo.plate.getHeight();

    std::vector<SlateLabel> labels;
    for (const int value : kLabelPriority)
    {
        const juce::String text = value > 0 ? "+" + juce::String (value) : juce::String (value);
        const auto centre = geo.point (slateScaleFraction ((float) value), r);
        const auto box = juce::Rectangle<float> (font.getStringWidthFloat (text) + 2.0f, H + 2.0f).withCentre (centre);

        // Only labels already marked drawn can block, so a hidden label never hides a later one.
        const bool collides = std::any_of (labels.begin(), labels.end(),
                                           [&] (const SlateLabel& l) { return l.drawn && l.box.intersects (box); });
        labels.push_back ({ value, text, box, ! collides });
    }
    return labels;
}

void drawSlateFace (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& channel,
                    float referenceLevel, const SlatePalette& p, bool hangingNeedle)
{
    const SlateGeometry geo (bounds, hangingNeedle);
    const auto& plate = geo.plate;
    const float ph = plate.getHeight();
    const float R = geo.radius;
    const float H = labelHeight (geo);
    // Everything placed along the centre line sits near the pivot's far side:
    // low on the plate with the hanging needle, high when mirrored.
    const float badgeY = plate.getY() + (hangingNeedle ? 0.88f : 0.12f) * ph;
    g.setColour (p.bezel);
    g.fillRoundedRectangle (bounds, 4.0f);

    if (p.backlit)
    {
        // Backlit plate: a vertical gradient from the face colour to a darker shade, then a radial
        // glow tinted from the scale colour. The glow is centred 20% down with the hanging needle
        // (80% when mirrored) and fades out within 0.8 plate heights.
        g.setGradientFill (juce::ColourGradient (p.face, geo.cx, plate.getY(), p.face.darker (0.4f), geo.cx, plate.getBottom(), false));
        g.fillRoundedRectangle (plate, 4.0f);

        const float glowY = plate.getY() + (hangingNeedle ? 0.2f : 0.8f) * ph;
        const auto tint = p.scale.withMultipliedSaturation (0.75f);
        juce::ColourGradient glow (tint.withMultipliedBrightness (0.3f).withAlpha (0.85f), geo.cx, glowY,
                                   juce::Colours::transparentBlack, geo.cx, glowY + 0.8f * ph * (hangingNeedle ? 1.0f : -1.0f), true);
        glow.addColour (0.55, tint.withMultipliedBrightness (0.19f).withAlpha (0.45f));
        g.setGradientFill (glow);
        g.fillRoundedRectangle (plate, 4.0f);
    }
    else
    {
        g.setColour (p.face);
        g.fillRoundedRectangle (plate, 3.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), geo.cx, plate.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), geo.cx, plate.getBottom(), false));
        g.fillRoundedRectangle (plate, 3.0f);
    }

    g.setColour (p.rim);
    g.drawRoundedRectangle (plate, 3.0f, 1.0f);

    {
        // The scale, labels and captions stay inside the plate.
        juce::Graphics::ScopedSaveState clipState (g);
        g.reduceClipRegion (plate.toNearestInt());

        // Builds the scale arc between two fractions at radius R as 48 straight segments, using
        // geo.point so the arc matches the needle's angles.
        auto arc = [&] (float a, float b)
        {
            juce::Path path;
            for (int i = 0; i <= 48; ++i)
            {
                const auto pt = geo.point (a + (float) i * (b - a) / 48.0f, R);
                if (i == 0)
                    path.startNewSubPath (pt);
                else
                    path.lineTo (pt);
            }
            return path;
        };
        g.setColour (p.scale);
        // The arc up to 0 VU is drawn thin in the scale colour, and the stretch from 0 VU to the
        // +3 stop is twice as thick in the red zone colour.
        g.strokePath (arc (0.0f, kZeroVuFraction), juce::PathStrokeType (1.6f));
        g.setColour (p.redZone);
        g.strokePath (arc (kZeroVuFraction, 1.0f), juce::PathStrokeType (3.2f));

        for (const int tick : kMajorTicks)
        {
            const float f = slateScaleFraction ((float) tick);
            g.setColour (zoneColour (p, (float) tick));
            // Ticks run inward from the arc by 8% of the plate height, and those at 0 and above
            // are slightly heavier.
            g.drawLine ({ geo.point (f, R), geo.point (f, R - 0.08f * ph) }, tick < 0 ? 1.3f : 1.6f);
        }

        g.setFont (juce::Font (H, juce::Font::bold));
        for (const auto& label : layoutSlateLabels (geo))
        {
            if (! label.drawn)
                continue;
            g.setColour (zoneColour (p, (float) label.value));
            g.drawText (label.text, label.box, juce::Justification::centred, false);
        }

        for (const float tick : kMinorTicks)
        {
            const float f = slateScaleFraction (tick);
            g.setColour (zoneColour (p, tick));
            g.drawLine ({ geo.point (f, R), geo.point (f, R - 0.045f * ph) }, 1.0f);
        }

        const auto logo = juce::Rectangle<float> (0.13f * ph, 0.19f * ph).withCentre ({ geo.cx, badgeY });
        g.setColour (p.scale.withAlpha (0.7f));
        g.drawRoundedRectangle (logo, 2.0f, 1.0f);
        g.setFont (juce::Font (0.7f * H, juce::Font::bold));
        g.drawText ("CV", logo, juce::Justification::centred, false);

        g.setFont (juce::Font (0.8f * H, juce::Font::bold));
        g.setColour (p.scale.withAlpha (0.8f));
        g.drawText ("VU", juce::Rectangle<float> (2.2f * H, H + 2.0f).withCentre ({ geo.cx + 0.22f * ph, badgeY }),
                    juce::Justification::centredLeft, false);

        // Captions sit 3 units above the plate's bottom edge. "RMS" and the rounded reference
        // level go on the left, and the channel name is right-aligned 6 units in from the plate's
        // right side.
        const int captionY = (int) (plate.getY() + ph - H - 3.0f);
        const int captionH = juce::roundToInt (H + 2.0f);
        const int channelW = juce::roundToInt (1.6f * H);
        g.setColour (p.caption);
        g.drawText ("RMS " + juce::String (juce::roundToInt (referenceLevel)),
                    juce::Rectangle<int> ((int) (plate.getX() + 6.0f), captionY, juce::roundToInt (5.0f * H), captionH),
                    juce::Justification::centredLeft, false);
        g.drawText (channel, juce::Rectangle<int> ((int) (plate.getRight() - 6.0f - (float) channelW), captionY, channelW, captionH),
                    juce::Justification::centredRight, false);
    }
}

juce::Point<float> slateNeedleTip (juce::Rectangle<float> bounds, float vu, bool hangingNeedle) noexcept
{
    const SlateGeometry geo (bounds, hangingNeedle);
    // The tip lies 14% of the plate height beyond the arc, and the plate clip in drawSlateNeedle
    // cuts the visible needle short of it.
    return geo.point (slateScaleFraction (vu), geo.radius + 0.14f * geo.plate.getHeight());
}

juce::Point<float> slateNeedlePivot (juce::Rectangle<float> bounds, bool hangingNeedle) noexcept
{
    const SlateGeometry geo (bounds, hangingNeedle);
    return { geo.cx, geo.cy };
}

namespace
{
// The hanging needle's cap: a disc of the needle's colour with a black centre.
constexpr float kCapDiameter = 10.0f, kCapCentreDiameter = 6.0f;

juce::Point<float> capCentre (const SlateGeometry& geo, juce::Rectangle<float> bounds) noexcept
{
    // The cap is centred 4 units below the top of the bounds, not at geo.cy where the needle
    // turns.
    return { geo.cx, bounds.getY() + 4.0f };
}
} // namespace

juce::Rectangle<float> slateNeedleCap (juce::Rectangle<float> bounds, bool hangingNeedle) noexcept
{
    if (! hangingNeedle)
        return {};
    const SlateGeometry geo (bounds, hangingNeedle);
    return juce::Rectangle<float> (kCapDiameter, kCapDiameter).withCentre (capCentre (geo, bounds));
}

void drawSlateNeedle (juce::Graphics& g, juce::Rectangle<float> bounds, float vu, const SlatePalette& p, bool hangingNeedle)
{
    const SlateGeometry geo (bounds, hangingNeedle);
    {
        // The needle enters through the plate's edge: clipped to the plate
        // exactly as the scale is.
        juce::Graphics::ScopedSaveState clipState (g);
        g.reduceClipRegion (geo.plate.toNearestInt());

        const juce::Point<float> pivot (geo.cx, geo.cy);
        const auto tip = slateNeedleTip (bounds, vu, hangingNeedle);
        // The shadow is the same line shifted 1.5 units right and down, darker on backlit plates,
        // and drawn first so the needle covers it.
        g.setColour (juce::Colours::black.withAlpha (p.backlit ? 0.35f : 0.18f));
        g.drawLine ({ pivot.translated (1.5f, 1.5f), tip.translated (1.5f, 1.5f) }, 2.2f);
        g.setColour (p.needle);
        g.drawLine ({ pivot, tip }, p.backlit ? 2.0f : 1.5f);
    }

    if (hangingNeedle)
    {
        const auto cap = capCentre (geo, bounds);
        g.setColour (p.needle);
        g.fillEllipse (juce::Rectangle<float> (kCapDiameter, kCapDiameter).withCentre (cap));
        g.setColour (juce::Colours::black);
        g.fillEllipse (juce::Rectangle<float> (kCapCentreDiameter, kCapCentreDiameter).withCentre (cap));
    }
}

void drawSlateVU (juce::Graphics& g, juce::Rectangle<float> bounds, float vu, const juce::String& channel,
                  float referenceLevel, const SlatePalette& p, bool hangingNeedle)
{
    drawSlateFace (g, bounds, channel, referenceLevel, p, hangingNeedle);
    drawSlateNeedle (g, bounds, vu, p, hangingNeedle);
}
} // namespace cvn::master::faces
