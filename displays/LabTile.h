#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvn::meters
{
/** The common look and behaviour of the editor's meter tiles: a rounded panel
    in the palette's colours with a hover highlight, a title row with a small QR
    glyph at its right end, and a click that runs `onClick` (the editor shows
    the QR link of the tile's meter route with it).

    A tile kind derives from this and draws its own content below the title row
    in `paintContent`. Tiles read their values when they paint and own no
    timer: the editor repaints them. Until a palette is set a tile draws
    nothing at all, not even its background, but still reacts to clicks.

    Message thread only. */
class LabTile : public juce::Component
{
public:
    /** Message thread. `sideMargin` is the inset of the content from the left
        and right edges (the top and bottom inset is always 5). */
    LabTile (const juce::String& label, float sideMargin);
    ~LabTile() override;

    /** Run on a click (a press released without a drag); empty does nothing. */
    std::function<void()> onClick;

    /** Message thread: the palette to draw in (kept as a pointer; entries of
        cvn::shell::palettes() live for the program). Null draws nothing. */
    void setPalette (const cvn::shell::Palette* newPalette);
    const cvn::shell::Palette* getPalette() const noexcept { return palette; }

    /** Message thread: the tile title. */
    const juce::String& getLabel() const noexcept { return label; }
    bool isHovered() const noexcept { return hover; }

    /** The frame's content rectangle of a tile of the given bounds: inset by
        the side margin left and right and by 5 at top and bottom. */
    static juce::Rectangle<float> contentArea (juce::Rectangle<float> bounds, float sideMargin) noexcept;
    /** Height of the title row at the top of a content rectangle. */
    static float titleHeight (juce::Rectangle<float> content) noexcept { return juce::jmin (content.getHeight(), 18.0f); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** Draws the frame and title, then the tile kind's content. */
    void paint (juce::Graphics&) override;

    /** Draws the 5 x 5 QR glyph (border and centre cell) centred in r, in the
        accent at alpha 0.85. Needs a palette. */
    void drawQrGlyph (juce::Graphics& g, juce::Rectangle<float> r) const;

protected:
    /** Draws the tile kind's content into `body`, the part of the content
        rectangle below the title row (may be empty). Only called with a palette. */
    virtual void paintContent (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body) = 0;

private:
    juce::String label;
    float sideMargin;
    const cvn::shell::Palette* palette = nullptr;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabTile)
};
} // namespace cvn::meters
