#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cvn::meters
{
/** A line of text drawn exactly as Graphics::drawText or drawFittedText draws
    it, with its glyphs laid out once and kept while the font, text and box
    stay the same. A label drawn on every frame (over a moving curve, say)
    then skips the search through JUCE's shared cache of laid-out lines, a
    map ordered by font, text and box, and the laying out again once that
    cache has let the line go; a figure whose layout was already made to find
    its ink (see TextDamage.h) hands it over instead of having it made again.
    Used by the thread that paints, like the Graphics it draws with. */
class KeptText
{
public:
    /** How the line is laid out: as drawText, with or without an ellipsis
        when it does not fit, or as drawFittedText on one line with no limit
        to how far it may be squeezed. */
    enum class Fit
    {
        curtailed,
        curtailedWithEllipsis,
        fitted
    };

    /** Draws `text` in the Graphics' current font and colour, as
        g.drawText (text, area, justification, useEllipsesIfTooBig) would. */
    void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipsesIfTooBig);

    /** Draws `text` in the Graphics' current font and colour, as
        g.drawFittedText (text, area, justification, 1, 0.0f) would. */
    void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification);

    /** Keeps `laidOut`, the layout of `text` in `font` in that box made as
        `fit` says, for the next draw with the same arguments. */
    void keep (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, Fit fit, juce::GlyphArrangement laidOut);

private:
    void drawAs (juce::Graphics&, const juce::String&, juce::Rectangle<float>, juce::Justification, Fit);

    juce::GlyphArrangement glyphs;
    juce::Font font;
    juce::String shownText;
    juce::Rectangle<float> box;
    int justificationFlags = -1;
    Fit shownFit = Fit::curtailed;
};
} // namespace cvn::meters
