/*
 * Draws a line of text through a kept glyph layout. draw and drawFitted return early on empty text
 * or on a box the clip misses, then pass to drawAs. drawAs checks the font, text, box,
 * justification and fit against what the kept layout was made for, and lays the line out again
 * through textDamage only when one of them differs. keep stores a layout, either from drawAs or
 * handed in by a caller that already made it.
 */
#include "displays/KeptText.h"

#include "displays/TextDamage.h"

namespace cvn::meters
{
void KeptText::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, bool useEllipsesIfTooBig)
{
    // Returning here also leaves the kept layout untouched, so an empty or clipped-out draw never
    // throws it away.
    if (text.isEmpty() || ! g.getInternalContext().clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    drawAs (g, text, area, justification, useEllipsesIfTooBig ? Fit::curtailedWithEllipsis : Fit::curtailed);
}

void KeptText::drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           juce::Justification justification)
{
    // An empty box draws nothing, so it is refused before any layout is made.
    if (text.isEmpty() || area.isEmpty() || ! g.getInternalContext().clipRegionIntersects (area))
        return;
    drawAs (g, text, area.toFloat(), justification, Fit::fitted);
}

void KeptText::keep (const juce::Font& f, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, Fit fit, juce::GlyphArrangement laidOut)
{
    glyphs = std::move (laidOut);
    font = f;
    shownText = text;
    box = area;
    justificationFlags = justification.getFlags();
    shownFit = fit;
}

void KeptText::drawAs (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, Fit fit)
{
    const auto& current = g.getCurrentFont();
    // Any one of these differing rebuilds the layout; the font compared is the Graphics' current
    // one, so a setFont between two draws of the same text is enough to lay it out again.
    if (justificationFlags != justification.getFlags() || shownFit != fit || box != area || shownText != text
        || font != current)
    {
        // The layouts drawText and drawFittedText make (a fitted box is whole pixels).
        keep (current, text, area, justification, fit,
              fit == Fit::fitted ? textDamage::fitted (current, text, area.toNearestInt(), justification)
                                 : textDamage::curtailed (current, text, area, justification, fit == Fit::curtailedWithEllipsis));
    }
    glyphs.draw (g);
}
} // namespace cvn::meters
