#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cvn::meters
{
/** Draws an image kept at `pixelScale` pixels per unit over a component's
    area from its top-left corner, with the pixels that
    drawImageTransformed (image, scale (1 / pixelScale)) gives, but at 1:1
    copying only the part within the clip's bounds. Any thread drawing into
    its own context. */
void drawKeptImage (juce::Graphics&, const juce::Image&, float pixelScale);
} // namespace cvn::meters
