#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace cvn::meters
{
/** Where a line of text that changes needs repainting: the rows its glyphs
    occupy, across the whole width of its ink (before and after), rather than
    the whole line's box. Any thread (pure geometry).

    The area's sides lie outside all of the text's ink on purpose: JUCE's
    renderer blends a pixel at the end of a clipped run with a rounding of its
    own, so a clip edge through a glyph would leave that glyph a level off
    from a full paint. Rows are rendered independently, so the top and bottom
    may be tight.

    A glyph's ink is taken to lie within its cell (its advance by the font's
    height) widened by kInkMargin of the font's height on each side plus a
    pixel of antialiasing; the test of the tiles' fonts checks that. */
namespace textDamage
{
/** Share of the font height by which a glyph's ink may leave its cell. */
constexpr float kInkMargin = 0.15f;

/** The arrangement Graphics::drawFittedText lays out for a single line. */
juce::GlyphArrangement fitted (const juce::Font&, const juce::String& text, juce::Rectangle<int> area,
                               juce::Justification);

/** The arrangement Graphics::drawText lays out (by default with an ellipsis when it does not fit). */
juce::GlyphArrangement curtailed (const juce::Font&, const juce::String& text, juce::Rectangle<float> area,
                                  juce::Justification, bool withEllipsis = true);

/** The pixels the glyphs of an arrangement drawn with fonts of `fontHeight`
    may touch (empty for an arrangement with no visible glyph). */
juce::Rectangle<int> inkBounds (const juce::GlyphArrangement&, float fontHeight) noexcept;

/** What to repaint when `before` is replaced by `after`: both inks' bounds. */
juce::Rectangle<int> change (const juce::GlyphArrangement& before, const juce::GlyphArrangement& after,
                             float fontHeight) noexcept;

/** The ink of the text a line shows, with the line's area and font height
    it was worked out for, so that a change of text lays out only the new one. */
struct ShownInk
{
    juce::Rectangle<int> bounds, line;
    float fontHeight = 0.0f;
    bool known = false;
};

/** What to repaint when the line `line` shows the text laid out as `after`
    instead of the one `shown` holds the ink of, and `shown` takes the new ink.
    `layOutBefore` gives the old text's arrangement when `shown` was kept for
    another area or font (or not at all). */
juce::Rectangle<int> replace (ShownInk& shown, juce::Rectangle<int> line, float fontHeight,
                              const juce::GlyphArrangement& after,
                              const std::function<juce::GlyphArrangement()>& layOutBefore);
} // namespace textDamage
} // namespace cvn::meters
