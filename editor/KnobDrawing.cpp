/*
 * Paints the rotary knob in fixed layers, each over the last: a shadow, the body, the rim, the arc
 * track, the value arc, the pointer and the centre cap. The layers share one centre and the radius
 * from knobRadius. drawKnob calls knobRadius itself, so a caller that hit-tests with knobRadius
 * matches the picture.
 */
#include "editor/KnobDrawing.h"

namespace cvn::shell
{
float knobRadius (int width, int height) noexcept
{
    // The 2-unit inset on each side is clamped at zero, so an area smaller than 4 gives radius 0
    // rather than a negative one. Example: 60 x 60 gives 56, so the radius is 0.44 * 56 = 24.64.
    const float w = (float) juce::jmax (0, width - 4);
    const float h = (float) juce::jmax (0, height - 4);
    return 0.44f * juce::jmin (w, h);
}

void drawKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
               float endAngle, juce::Colour accent)
{
    const float w = (float) juce::jmax (0, width - 4);
    const float h = (float) juce::jmax (0, height - 4);
    const float cx = (float) x + 2.0f + w / 2.0f;
    const float cy = (float) y + 2.0f + h / 2.0f;
    const float r = knobRadius (width, height);
    const juce::Rectangle<float> body (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The shadow is the body's own circle moved 2 right and 3 down, so it shows only below and to
    // the right of the body.
    g.fillEllipse (body.translated (2.0f, 3.0f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2a2a), cx, cy - r, juce::Colour (0xff0c0c0c), cx, cy + r, false));
    g.fillEllipse (body);

    // A radial sheen is centred up-left of the middle and fades to nothing toward the lower right,
    // so the body looks lit from above.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.12f), cx - 0.25f * r, cy - 0.25f * r,
                                             juce::Colours::transparentBlack, cx + 0.5f * r, cy + 0.5f * r, true));
    g.fillEllipse (body);

    g.setColour (juce::Colour (0xc8464b49));
    g.drawEllipse (body, 0.8f);
    g.setColour (juce::Colour (0xc8686d6b));
    for (const float inset : { 0.5f, 1.0f })
        g.drawEllipse (body.reduced (inset), 0.8f);

    // Both arcs sit 4 units inside the rim, so the accent arc never overlaps the rim lines.
    const float arcR = r - 4.0f;
    juce::Path track;
    track.addArc (cx - arcR, cy - arcR, 2.0f * arcR, 2.0f * arcR, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xff1a1a1a));
    g.strokePath (track, juce::PathStrokeType (2.5f));

    // The value angle is interpolated linearly. Example: start -2.4, end 2.4 and sliderPos 0.25
    // give -1.2.
    const float a = startAngle + sliderPos * (endAngle - startAngle);
    juce::Path value;
    value.addArc (cx - arcR, cy - arcR, 2.0f * arcR, 2.0f * arcR, startAngle, a, true);
    g.setColour (accent);
    g.strokePath (value, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // JUCE's rotary angles run clockwise from 12 o'clock; the trigonometry below
    // runs from 3 o'clock, hence the quarter turn.
    const float dir = a - juce::MathConstants<float>::halfPi;
    const float cosA = std::cos (dir), sinA = std::sin (dir);
    // The dot sits 6 inside the rim, outside the arc radius of r - 4.
    const float px = cx + (r - 6.0f) * cosA;
    const float py = cy + (r - 6.0f) * sinA;
    g.setColour (accent.withAlpha (0.3f));
    g.fillEllipse (px - 5.0f, py - 5.0f, 10.0f, 10.0f);
    g.setColour (accent);
    g.fillEllipse (px - 3.0f, py - 3.0f, 6.0f, 6.0f);

    g.setColour (accent.withAlpha (0.5f));
    // The pointer line runs from 0.15 r to 0.55 r. The cap of radius 0.18 r, drawn next, covers
    // its inner end.
    g.drawLine (cx + 0.15f * r * cosA, cy + 0.15f * r * sinA, cx + 0.55f * r * cosA, cy + 0.55f * r * sinA, 1.5f);

    const float capR = 0.18f * r;
    const juce::Rectangle<float> cap (cx - capR, cy - capR, 2.0f * capR, 2.0f * capR);
    g.setColour (juce::Colour (0xff1a1a1a));
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0xff333333));
    g.drawEllipse (cap, 0.8f);
}
} // namespace cvn::shell
