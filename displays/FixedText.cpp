#include "displays/FixedText.h"

#include <cstdio>

namespace cvn::meters
{
juce::String fixedText (float x, int decimals)
{
    // JUCE's stream writes a number in fixed notation at this precision
    // through the same conversion as printf's %.*f.
    jassert (decimals > 0);
    char text[64];
    const int length = std::snprintf (text, sizeof (text), "%.*f", decimals, (double) x);
    return length > 0 && length < (int) sizeof (text) ? juce::String (text, (size_t) length) : juce::String (x, decimals);
}
} // namespace cvn::meters
