/*
 * Implements the frame shared by the meter tiles. A paint keeps the unchanging parts (panel,
 * border, title, QR glyph and the kind's paintStatic) in one image at the screen's pixel scale,
 * reusing it while a LayerKey of size, scale, palette and hover still matches, then draws the
 * kind's paintContent over it into bodyArea. timerTick passes each editor tick to the kind's
 * takeReadings, which chooses what to repaint. setBackdrop and staticLayerChanged empty the kept
 * image so that the next paint rebuilds it.
 */
#include "displays/LabTile.h"

#include "displays/KeptImage.h"

namespace cvn::meters
{
LabTile::LabTile (const juce::String& labelToShow, float margin)
    : label (labelToShow), sideMargin (margin)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

LabTile::~LabTile() = default;

void LabTile::setPalette (const cvn::shell::Palette* newPalette)
{
    palette = newPalette;
    repaint();
}

void LabTile::setBackdrop (juce::Colour colour)
{
    backdrop = colour;
    // The tile claims opacity only when the backdrop fills its rounded corners, so the parent is
    // skipped only when nothing of it would show through.
    setOpaque (colour.isOpaque());
    // The backdrop is not part of LayerKey, so the image has to be dropped here to be rebuilt.
    staticLayerChanged();
}

bool LabTile::timerTick()
{
    return takeReadings();
}

void LabTile::staticLayerChanged()
{
    // An empty image fails the isNull test in paint, which then draws the layer again.
    staticLayer = {};
    repaint();
}

juce::Rectangle<float> LabTile::bodyArea() const noexcept
{
    const auto c = contentArea (getLocalBounds().toFloat(), sideMargin);
    // For example, a 100 x 60 tile with margin 6 gives content (6, 5, 88 x 50), a title row of 18
    // and a body of (6, 23, 88 x 32).
    return c.withTrimmedTop (titleHeight (c));
}

juce::Rectangle<float> LabTile::contentArea (juce::Rectangle<float> b, float margin) noexcept
{
    return { b.getX() + margin, b.getY() + 5.0f, juce::jmax (0.0f, b.getWidth() - 2.0f * margin),
             juce::jmax (0.0f, b.getHeight() - 10.0f) };
}

void LabTile::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void LabTile::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void LabTile::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasClicked() && onClick)
        onClick();
}

void LabTile::paint (juce::Graphics& g)
{
    if (palette == nullptr)
    {
        // Nothing of the tile's own; an opaque tile still owes its area.
        if (isOpaque())
            g.fillAll (backdrop);
        return;
    }

    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Hover is in the key, so each enter or exit rebuilds the image with the other border.
    const LayerKey key { getWidth(), getHeight(), pixelScale, palette, hover };
    if (staticLayer.isNull() || ! (key == layerKey))
    {
        // At the screen's own pixel density, so that the copy is sharp. On a
        // backdrop the image is opaque: copied without blending, and the
        // corners outside the rounded panel hold the backdrop as beneath it.
        const bool opaque = isOpaque();
        // A 100 x 60 tile at scale 2 gets a 200 x 120 image; each side is at least 1 pixel.
        staticLayer = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB,
                                   juce::jmax (1, juce::roundToInt ((float) getWidth() * pixelScale)),
                                   juce::jmax (1, juce::roundToInt ((float) getHeight() * pixelScale)), true,
                                   juce::SoftwareImageType());
        juce::Graphics lg (staticLayer);
        if (opaque)
            lg.fillAll (backdrop);
        lg.addTransform (juce::AffineTransform::scale (pixelScale));
        drawStaticLayer (lg, *palette);
        layerKey = key;
    }

    drawKeptImage (g, staticLayer, pixelScale);
    // Drawn on every paint after the kept image, so the moving content lies over the static layer.
    paintContent (g, *palette, bodyArea());
}

void LabTile::drawStaticLayer (juce::Graphics& g, const cvn::shell::Palette& p)
{
    const auto b = getLocalBounds().toFloat();

    g.setColour (p.panel);
    g.fillRoundedRectangle (b, 4.0f);

    g.setColour (hover ? p.accent.withAlpha (0.6f) : p.accentDim);
    g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                            juce::jmax (0.0f, b.getHeight() - 1.0f), 4.0f, hover ? 1.4f : 1.0f);

    const auto c = contentArea (b, sideMargin);
    const float t = titleHeight (c);

    g.setColour (p.textDim);
    g.setFont (cvn::shell::mono (14.0f, true));
    g.drawText (label, juce::Rectangle<float> (c.getX(), c.getY(), juce::jmax (0.0f, c.getWidth() - 12.0f), t),
                juce::Justification::centredLeft, true);

    // The title text stops 12 short of the right end, leaving room for this glyph of at most 11.
    const float q = juce::jmin (c.getWidth(), 11.0f);
    drawQrGlyph (g, { c.getRight() - q, c.getY(), q, t });

    paintStatic (g, p, c.withTrimmedTop (t));
}

void LabTile::drawQrGlyph (juce::Graphics& g, juce::Rectangle<float> r) const
{
    if (palette == nullptr)
        return;

    // Square cells from the shorter side: an 11 x 18 title row gives cells of 2.2, an 11 x 11
    // glyph centred vertically.
    const float cell = juce::jmin (r.getWidth(), r.getHeight()) / 5.0f;
    const float x0 = r.getCentreX() - 2.5f * cell;
    const float y0 = r.getCentreY() - 2.5f * cell;

    // The border ring and the centre cell: reads as "QR" even at 11 pixels.
    juce::RectangleList<float> cells;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col)
            if (row == 0 || row == 4 || col == 0 || col == 4 || (row == 2 && col == 2))
                cells.addWithoutMerging ({ x0 + (float) col * cell, y0 + (float) row * cell, cell, cell });

    g.setColour (palette->accent.withAlpha (0.85f));
    g.fillRectList (cells);
}
} // namespace cvn::meters
