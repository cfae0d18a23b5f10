#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cvn::meters
{
/** A line of text drawn exactly as Graphics::drawText draws it, with its
    glyphs laid out once and kept while the font, text and box stay the same.
    A label drawn on every frame (over a moving curve, say) then skips the
    search through JUCE's shared cache of laid-out lines, a map ordered by
    font, text and box, and the laying out again once that cache has let the
    line go. Used by the thread that paints, like the Graphics it draws with. */
class KeptText
{
public:
    /** Draws `text` in the Graphics' current font and colour, as
        g.drawText (text, area, justification, useEllipsesIfTooBig) would. */
    void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipsesIfTooBig);

private:
    juce::GlyphArrangement glyphs;
    juce::Font font;
    juce::String shownText;
    juce::Rectangle<float> box;
    int justificationFlags = -1;
    bool ellipses = false;
};
} // namespace cvn::meters
