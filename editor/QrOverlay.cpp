/*
 * Draws the QR overlay by splitting its bounds into title, matrix, address and footer strips, then
 * encoding the current address into a QR matrix that is centred and scaled to the overlay's
 * height. setContent only stores the text and colour and repaints; the caller makes the overlay
 * visible, and a click or escape hides it again. The address is encoded afresh on every paint, so
 * nothing has to be invalidated when it changes.
 */
#include "editor/QrOverlay.h"

#include <qrcodegen.hpp>

#include <optional>

namespace cvn::shell
{
namespace
{
const juce::Colour kGround { 0xff050806 };

juce::Font monoFont (float height, bool bold)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

// Returns nothing when the text does not fit, so drawQr can skip the matrix and paint the rest of
// the overlay.
std::optional<qrcodegen::QrCode> encode (const juce::String& text)
{
    try
    {
        return qrcodegen::QrCode::encodeText (text.toRawUTF8(), qrcodegen::QrCode::Ecc::MEDIUM);
    }
    catch (const qrcodegen::data_too_long&)
    {
        // No QR version holds this text: the overlay shows the address alone.
        return std::nullopt;
    }
}
} // namespace

CVNQrOverlay::CVNQrOverlay()
{
    // Clicks land on the overlay itself, not on any children, so mouseDown can hide it from
    // anywhere.
    setInterceptsMouseClicks (true, false);
    // Needs focus so that keyPressed can receive escape.
    setWantsKeyboardFocus (true);
    setVisible (false);
}

CVNQrOverlay::~CVNQrOverlay() = default;

void CVNQrOverlay::setContent (const juce::String& urlToEncode, const juce::String& heading, juce::Colour accentColour)
{
    url = urlToEncode;
    title = heading;
    accent = accentColour;
    repaint();
}

CVNQrOverlay::Strips CVNQrOverlay::stripsFor (juce::Rectangle<int> b) noexcept
{
    Strips s;
    // Each strip is clamped to the height that is left, so a small overlay never gets a negative
    // strip. At a height of 100, the title takes 56, the footer 26, the address the remaining 18
    // and the matrix 0.
    s.title = b.removeFromTop (juce::jmin (b.getHeight(), 56));
    s.footer = b.removeFromBottom (juce::jmin (b.getHeight(), 26));
    s.address = b.removeFromBottom (juce::jmin (b.getHeight(), 44));
    s.matrix = b;
    return s;
}

CVNQrOverlay::MatrixPlacement CVNQrOverlay::placeMatrix (int n, juce::Rectangle<int> area, int overlayHeight) noexcept
{
    // Worked example: an overlay 760 high and a 700 x 500 area give a side of 456; a 25-module
    // code then gets cell = 456 / 27 = 16, because the divisor n + 2 leaves one quiet-zone module
    // on each side.
    int side = juce::roundToInt ((double) overlayHeight * 0.6);
    // The side is capped by the area and kept at least 1, so the cell size stays positive.
    side = juce::jmax (1, juce::jmin (side, area.getWidth(), area.getHeight()));
    const int cell = juce::jmax (1, side / (n + 2));
    return { cell, { area.getX() + area.getWidth() / 2 - (n * cell) / 2, area.getY() + area.getHeight() / 2 - (n * cell) / 2 } };
}

void CVNQrOverlay::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

bool CVNQrOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        setVisible (false);
        return true;
    }
    // Other keys are not consumed, so they pass on to the owner.
    return false;
}

void CVNQrOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xee050806));

    const auto strips = stripsFor (getLocalBounds());

    g.setColour (accent);
    g.setFont (monoFont (22.0f, true));
    g.drawText (title, strips.title, juce::Justification::centred, true);

    drawQr (g, strips.matrix);

    g.setColour (accent);
    g.setFont (monoFont (16.0f, false));
    g.drawText (url, strips.address, juce::Justification::centred, true);

    g.setColour (accent.withAlpha (0.55f));
    g.setFont (monoFont (14.0f, false));
    g.drawText ("tap anywhere to close   *   esc", strips.footer, juce::Justification::centred, true);
}

void CVNQrOverlay::drawQr (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (url.isEmpty())
        return;

    const auto qr = encode (url);
    if (! qr.has_value())
        return;

    const int n = qr->getSize();
    if (n <= 0)
        return;

    const auto place = placeMatrix (n, area, getHeight());
    const int cell = place.cell;
    const int left = place.origin.x, top = place.origin.y;

    g.setColour (kGround);
    // Ground square one cell larger on every side than the matrix: the quiet zone.
    g.fillRect (left - cell, top - cell, (n + 2) * cell, (n + 2) * cell);

    juce::RectangleList<int> modules;
    // Module (c, r) lands at origin + (c, r) * cell; the dark modules are collected into one list
    // and filled in a single call.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (qr->getModule (c, r))
                modules.addWithoutMerging ({ left + c * cell, top + r * cell, cell, cell });

    g.setColour (accent);
    g.fillRectList (modules);
}
} // namespace cvn::shell
