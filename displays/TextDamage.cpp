/*
 * Works out which pixels a changed line of text may touch. fitted and curtailed lay out a line the
 * way the matching Graphics calls would. inkBounds widens each visible glyph's cell to the
 * rectangle its ink may reach, and change and replace join the old ink with the new. replace keeps
 * the shown text's ink in ShownInk, so only the new text is laid out while the line area and font
 * height stay the same.
 */
#include "displays/TextDamage.h"

namespace cvn::meters::textDamage
{
juce::GlyphArrangement fitted (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                               juce::Justification justification)
{
    // As drawFittedText with one line and no limit to the squeeze (0).
    juce::GlyphArrangement arrangement;
    // An empty text or an empty area gives an empty arrangement, whose ink bounds are empty too.
    if (text.isNotEmpty() && ! area.isEmpty())
        arrangement.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                                   (float) area.getHeight(), justification, 1, 0.0f);
    return arrangement;
}

juce::GlyphArrangement curtailed (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                  juce::Justification justification, bool withEllipsis)
{
    // As drawText.
    juce::GlyphArrangement arrangement;
    if (text.isEmpty())
        return arrangement;
    arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), withEllipsis);
    // The line is laid out at the origin first, and the justification then moves its glyphs into
    // the area.
    arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                               area.getHeight(), justification);
    return arrangement;
}

juce::Rectangle<int> inkBounds (const juce::GlyphArrangement& arrangement, float fontHeight) noexcept
{
    // For a 20-unit font the margin is 0.15 × 20 + 1 = 4 units on each side of every cell.
    const float m = kInkMargin * fontHeight + 1.0f;
    juce::Rectangle<int> bounds;
    for (auto& glyph : arrangement)
    {
        if (glyph.isWhitespace())
            continue;
        const auto cell = juce::Rectangle<float>::leftTopRightBottom (glyph.getLeft() - m, glyph.getTop() - m,
                                                                      glyph.getRight() + m, glyph.getBottom() + m)
                              .getSmallestIntegerContainer();
        // The first visible glyph starts the bounds, so the default empty rectangle is never
        // joined in.
        bounds = bounds.isEmpty() ? cell : bounds.getUnion (cell);
    }
    return bounds;
}

namespace
{
juce::Rectangle<int> both (juce::Rectangle<int> a, juce::Rectangle<int> b) noexcept
{
    // An empty side adds nothing, so text replaced by nothing still repaints the old ink.
    return a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnion (b));
}
} // namespace

juce::Rectangle<int> change (const juce::GlyphArrangement& before, const juce::GlyphArrangement& after,
                             float fontHeight) noexcept
{
    return both (inkBounds (before, fontHeight), inkBounds (after, fontHeight));
}

juce::Rectangle<int> replace (ShownInk& shown, juce::Rectangle<int> line, float fontHeight,
                              const juce::GlyphArrangement& after,
                              const std::function<juce::GlyphArrangement()>& layOutBefore)
{
    // The stored ink is reused only if it was worked out for this same line area and font height;
    // otherwise the old text is laid out again.
    const auto before = shown.known && shown.line == line && shown.fontHeight == fontHeight
                            ? shown.bounds
                            : inkBounds (layOutBefore(), fontHeight);
    const auto now = inkBounds (after, fontHeight);
    shown = { now, line, fontHeight, true };
    return both (before, now);
}
} // namespace cvn::meters::textDamage
