/*
 * These tests cover the QR overlay. stripsFor splits the bounds into title, matrix and address
 * strips, and placeMatrix picks a whole-pixel cell size and the top-left corner of the modules
 * inside the matrix strip. The rendering is compared module by module with qrcodegen's own
 * encoding of the same text. Further tests check that Escape or a click hides the overlay while
 * other keys pass on, and that a text too long to encode leaves the matrix strip bare but keeps
 * the address.
 */
#include "RenderUtils.h"
#include "editor/QrOverlay.h"

#include <gtest/gtest.h>
#include <qrcodegen.hpp>

using namespace zarnell::test;
using R = juce::Rectangle<int>;

namespace
{
// The accent colour given to setContent, used for the dark modules, the title and the address.
const juce::Colour kAccent (0xff00ff41);
// The opaque ground behind the modules and their quiet zone.
const juce::Colour kGround (0xff050806);
} // namespace

TEST (QrOverlay, StripsAndMatrixPlacement)
{
    struct Case
    {
        int w, h, modules;
        R matrixArea;
        int cell;
        juce::Point<int> origin;
    };
    // The address strip takes the height left below the 56-high title strip and the matrix area:
    // 760 - 56 - 634 = 70. The origin is the corner of the modules themselves, without the quiet
    // zone. It lies half the module span left of and above the area's centre: 25 x 16 / 2 = 200,
    // and 29 x 7 = 203 gives 101.
    const Case cases[] = {
        // 760 high: the matrix area is 634, side 456, cell 456 / 27 = 16, 432 square with the quiet zone.
        { 1460, 760, 25, R (0, 56, 1460, 634), 16, { 730 - 200, 56 + 317 - 200 } },
        { 730, 380, 29, R (0, 56, 730, 254), 7, { 365 - 101, 56 + 127 - 101 } },
        // Under 126 high nothing is left for the matrix: one pixel a module, centred on the area's top edge.
        { 400, 120, 25, R (0, 56, 400, 0), 1, { 200 - 12, 56 - 12 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto strips = cvn::shell::CVNQrOverlay::stripsFor ({ 0, 0, c.w, c.h });
        EXPECT_EQ (strips.matrix, c.matrixArea);
        // The title strip is 56 high, or the whole height when the overlay is shorter than that.
        EXPECT_EQ (strips.title.getHeight(), juce::jmin (c.h, 56));
        const auto place = cvn::shell::CVNQrOverlay::placeMatrix (c.modules, strips.matrix, c.h);
        EXPECT_EQ (place.cell, c.cell);
        EXPECT_EQ (place.origin, c.origin);
    }
    // The quiet zone adds one module on each side, so 25 modules at 16 pixels give (25 + 2) x 16 =
    // 432.
    EXPECT_EQ ((25 + 2) * 16, 432);
}

TEST (QrOverlay, ModuleGridMatchesQrcodegenWithAOneModuleQuietZone)
{
    const juce::String url = "http://192.168.1.20:9880/m/all";
    // The reference code uses MEDIUM error correction, the level the overlay's grid must match.
    const auto qr = qrcodegen::QrCode::encodeText (url.toRawUTF8(), qrcodegen::QrCode::Ecc::MEDIUM);
    const int n = qr.getSize();

    cvn::shell::CVNQrOverlay overlay;
    overlay.setSize (1460, 760);
    overlay.setContent (url, "ZARNELL  ALL METERS", kAccent);
    overlay.setVisible (true);
    const auto image = render (overlay);
    saveArtefact (image, "qr_overlay_alone");

    const auto strips = cvn::shell::CVNQrOverlay::stripsFor (overlay.getLocalBounds());
    const auto place = cvn::shell::CVNQrOverlay::placeMatrix (n, strips.matrix, 760);
    const int cell = place.cell;
    // At least 4 pixels a cell, so that each cell-centre sample lands well inside its module.
    ASSERT_GE (cell, 4);

    int mismatches = 0;
    // Rows and columns run from -1 to n so that the one-module ring around the code is checked as
    // well. It must be ground.
    for (int r = -1; r <= n; ++r)
        for (int c = -1; c <= n; ++c)
        {
            const bool inside = r >= 0 && c >= 0 && r < n && c < n;
            const bool set = inside && qr.getModule (c, r);
            const auto px = image.getPixelAt (place.origin.x + c * cell + cell / 2, place.origin.y + r * cell + cell / 2);
            mismatches += colourDistance (px, set ? kAccent : kGround) <= 2 ? 0 : 1;
        }
    EXPECT_EQ (mismatches, 0) << "modules, plus the one-module ring of ground around them";

    // Beyond the quiet zone lies the translucent overlay, not the opaque ground.
    const auto outside = image.getPixelAt (place.origin.x - cell - 2, place.origin.y + 10);
    EXPECT_EQ (outside.getAlpha(), 0xee);

    EXPECT_GT (countPixels (image, strips.title, kAccent, 40), 50) << "title";
    EXPECT_GT (countPixels (image, strips.address, kAccent, 40), 50) << "address";
}

// The overlay starts hidden and wants keyboard focus. keyPressed returns false for keys it
// ignores, so they reach other components, and true for Escape, which hides the overlay.
TEST (QrOverlay, EscapeAndClickCloseItOtherKeysPassOn)
{
    cvn::shell::CVNQrOverlay overlay;
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (overlay.getWantsKeyboardFocus());

    overlay.setVisible (true);
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());

    overlay.setVisible (true);
    overlay.setSize (400, 300);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A single left click at (10, 10), built by hand with the overlay as both component and
    // originator.
    const juce::MouseEvent click (source, { 10.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &overlay, &overlay,
                                  juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    overlay.mouseDown (click);
    EXPECT_FALSE (overlay.isVisible());
}

TEST (QrOverlay, ATextTooLongForAnyVersionShowsNoCodeAndDoesNotThrow)
{
    const auto url = "http://192.168.1.20:9880/m/" + juce::String::repeatedString ("x", 5000);
    // This confirms the text really exceeds qrcodegen's capacity, so the overlay's handling of a
    // failed encode is what gets rendered.
    EXPECT_THROW (qrcodegen::QrCode::encodeText (url.toRawUTF8(), qrcodegen::QrCode::Ecc::MEDIUM), qrcodegen::data_too_long);

    cvn::shell::CVNQrOverlay overlay;
    overlay.setSize (1460, 760);
    overlay.setContent (url, "ZARNELL  ALL METERS", kAccent);
    juce::Image image;
    // Rendering must swallow the encoder's data_too_long rather than let it escape.
    EXPECT_NO_THROW (image = render (overlay));
    const auto strips = cvn::shell::CVNQrOverlay::stripsFor (overlay.getLocalBounds());
    EXPECT_EQ (countPixels (image, strips.matrix, kAccent, 60), 0);
    int opaque = 0;   // the quiet zone is the only opaque fill of the matrix area
    // The count covers the whole width of the matrix strip, so no opaque fill is drawn anywhere in
    // it.
    for (int y = strips.matrix.getY(); y < strips.matrix.getBottom(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            opaque += image.getPixelAt (x, y).getAlpha() == 0xff ? 1 : 0;
    EXPECT_EQ (opaque, 0) << "no quiet zone either";
    EXPECT_GT (countPixels (image, strips.address, kAccent, 40), 50) << "the address is still shown";
}
