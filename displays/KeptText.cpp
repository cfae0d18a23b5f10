#include "displays/KeptText.h"

namespace cvn::meters
{
void KeptText::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, bool useEllipsesIfTooBig)
{
    if (text.isEmpty() || ! g.getInternalContext().clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto& current = g.getCurrentFont();
    if (justificationFlags != justification.getFlags() || ellipses != useEllipsesIfTooBig || box != area
        || shownText != text || font != current)
    {
        // The lay-out drawText makes: one curtailed line, justified in the box.
        glyphs.clear();
        glyphs.addCurtailedLineOfText (current, text, 0.0f, 0.0f, area.getWidth(), useEllipsesIfTooBig);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              justification);
        font = current;
        shownText = text;
        box = area;
        justificationFlags = justification.getFlags();
        ellipses = useEllipsesIfTooBig;
    }
    glyphs.draw (g);
}
} // namespace cvn::meters
