#pragma once

#include <juce_core/juce_core.h>

namespace cvn::meters
{
/** `x` with `decimals` decimal places (1 or more): the text juce::String (x,
    decimals) gives, written without the output stream that JUCE builds for
    every number (the tiles format a dozen readings on every 60 Hz tick).
    Any thread. */
juce::String fixedText (float x, int decimals);
} // namespace cvn::meters
