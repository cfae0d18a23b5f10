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

    A tile kind derives from this and draws its own content below the title row.
    Tiles own no timer: on each editor tick `timerTick` lets the kind take its
    readings, and the tile repaints (only its own area) when they change what
    it shows. Painting only draws the readings taken, so a paint never moves a
    picture on and any number of paints of one state give the same pixels.

    What does not move with the readings (the frame, the title, the QR glyph
    and whatever the kind adds in `paintStatic`) is drawn once into an image
    and copied in every later paint, until the size, the palette, the hover,
    the screen's pixel scale or an input of the kind's (`staticLayerChanged`)
    changes. Until a palette is set a tile draws nothing at all, not even its
    background, but still reacts to clicks.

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

    /** Message thread: the colour the tile sits on. Given an opaque one, the
        tile paints it in its rounded corners and is opaque, so that its parent
        is not painted beneath it when only the tile changes. */
    void setBackdrop (juce::Colour colour);

    /** Message thread, once per editor tick (60 Hz): takes this frame's
        readings and repaints what they change. Returns whether anything was
        repainted. */
    bool timerTick();

    /** Message thread: forgets the kept image of the static layer, so that the
        next paint draws it afresh (which gives the same pixels). */
    void dropStaticLayer() noexcept { staticLayer = {}; }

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
    /** The part of the content rectangle below the title row (may be empty). */
    juce::Rectangle<float> bodyArea() const noexcept;

    /** Takes this tick's readings into what paintContent draws, and repaints
        the parts of the tile (or all of it) whose picture they change. Returns
        whether it repainted anything. */
    virtual bool takeReadings() = 0;

    /** Draws the kind's parts that do not move with the readings (kept in the
        static layer, beneath paintContent). Only called with a palette. */
    virtual void paintStatic (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> /*body*/) {}

    /** Draws the tile kind's moving content into the body over the static
        layer, from the readings last taken. Only called with a palette. */
    virtual void paintContent (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body) = 0;

    /** Message thread: an input of paintStatic has changed (the layer is
        drawn again at the next paint); repaints the tile. */
    void staticLayerChanged();

private:
    void drawStaticLayer (juce::Graphics&, const cvn::shell::Palette&);

    juce::String label;
    float sideMargin;
    const cvn::shell::Palette* palette = nullptr;
    bool hover = false;
    juce::Colour backdrop;

    // What the kept image was drawn for.
    struct LayerKey
    {
        int width = 0, height = 0;
        float pixelScale = 0.0f;
        const cvn::shell::Palette* palette = nullptr;
        bool hover = false;

        bool operator== (const LayerKey& o) const noexcept
        {
            return width == o.width && height == o.height && pixelScale == o.pixelScale && palette == o.palette
                   && hover == o.hover;
        }
    };
    juce::Image staticLayer;
    LayerKey layerKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabTile)
};
} // namespace cvn::meters
