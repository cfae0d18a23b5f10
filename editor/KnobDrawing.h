#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cvn::shell
{
/** Draws the editor's rotary knob (shadow, dark body with sheen, rim, value arc
    in `accent`, pointer dot and line, centre cap) into the slider area given by
    the look-and-feel. Shared by both knob look-and-feels so that they cannot
    drift apart. Message thread. */
void drawKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
               float endAngle, juce::Colour accent);

/** The knob's outer radius for a slider area: 0.44 of the smaller side after a
    2-unit inset on every side. */
float knobRadius (int width, int height) noexcept;
} // namespace cvn::shell
