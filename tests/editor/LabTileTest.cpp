/*
 * Renders single meter tiles off screen and checks their pixels, cursor and click handling. Each
 * test holds the shown value in a std::atomic<float> that the tile reads through a pointer, sizes
 * the tile, gives it a palette, advances it with timerTick and then reads the image back from
 * render. Without a palette a tile draws nothing. countPixels and colourDistance take tolerances,
 * so anti-aliased text and glyph edges still count. The static formatting functions are checked on
 * their own against tables of inputs and expected strings.
 */
#include "RenderUtils.h"
#include "displays/LabNumberMeter.h"
#include "displays/LabVuMeter.h"
#include "displays/SlateVU.h"
#include "../MouseEvents.h"

#include <gtest/gtest.h>

using namespace zarnell::test;
using cvn::meters::LabNumberMeter;
using cvn::meters::LabVuMeter;

namespace
{
// The first entry of the shared palette table. setPalette keeps its address, and the tests compare
// pixels against its colours.
const cvn::shell::Palette& green() { return cvn::shell::palettes()[0]; }

} // namespace

// No setPalette call here, so render must give a blank image. The pointing-hand cursor and the
// click callback still work without a palette.
TEST (LabTile, WithoutAPaletteDrawsNothingButStillClicks)
{
    std::atomic<float> v { -10.0f };
    LabVuMeter tile ("VU L", &v);
    tile.setSize (238, 236);
    EXPECT_TRUE (isBlank (render (tile)));
    EXPECT_EQ (tile.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    int clicks = 0;
    tile.onClick = [&] { ++clicks; };
    // The last argument marks whether the press was dragged. False here, so this release counts as
    // a click. The same call with true, two lines down, must not add one.
    tile.mouseUp (mouseEventOn (tile, { 21, 20 }, { 20, 20 }, {}, 1, false));
    EXPECT_EQ (clicks, 1);
    tile.mouseUp (mouseEventOn (tile, { 80, 90 }, { 20, 20 }, {}, 1, true));
    EXPECT_EQ (clicks, 1) << "a press that became a drag is no click";

    // A null value pointer and no onClick: a release must simply return, without calling anything.
    LabVuMeter silent ("VU R", nullptr);
    silent.mouseUp (mouseEventOn (silent, { 2, 2 }, { 2, 2 }, {}, 1, false));   // no callback: nothing happens
}

TEST (LabTile, FrameTitleAndQrGlyph)
{
    LabNumberMeter tile ("PEAK", "dBFS", nullptr, 1);
    tile.setSize (145, 236);
    tile.setPalette (&green());
    const auto image = render (tile);

    EXPECT_EQ (image.getPixelAt (4, 200), green().panel) << "inside the border, left of the content";
    EXPECT_GT (countPixels (image, { 9, 5, 115, 18 }, green().textDim, 30), 20) << "title text";
    // The QR glyph: 11 x 11 at the title row's right end, border cells filled, the ring inside empty.
    const int gx = 145 - 9 - 11, gy = 5 + (18 - 11) / 2;
    // gx = 145 - 9 - 11 = 125 and gy = 5 + (18 - 11) / 2 = 8. Cell (1, 1) lies in the filled
    // border and (5, 5) in the filled centre, while (3, 5) lies in the empty ring between them.
    // withAlpha (1.0f) makes only the colour count in the comparison.
    EXPECT_LE (colourDistance (image.getPixelAt (gx + 1, gy + 1).withAlpha (1.0f), green().accent), 40);
    EXPECT_LE (colourDistance (image.getPixelAt (gx + 5, gy + 5).withAlpha (1.0f), green().accent), 40) << "centre cell";
    EXPECT_GT (colourDistance (image.getPixelAt (gx + 3, gy + 5).withAlpha (1.0f), green().accent), 60) << "empty ring";

    // Hover brightens the border.
    const auto before = image.getPixelAt (0, 118);
    // (0, 118) is on the left border, halfway down the 236-high tile. It is sampled before and
    // after the hover.
    tile.mouseEnter (mouseEventOn (tile, {}, {}, {}, 1, false));
    EXPECT_TRUE (tile.isHovered());
    EXPECT_NE (render (tile).getPixelAt (0, 118), before);
    tile.mouseExit (mouseEventOn (tile, {}, {}, {}, 1, false));
    EXPECT_FALSE (tile.isHovered());
}

TEST (LabVuTile, ReadoutAndPinnedNeedle)
{
    struct Row
    {
        float value;
        const char* readout;
    };
    // Values at or below -20 all read "-20.0 VU". -19.96 rounds to -20.0 at one decimal, so its
    // readout matches the pinned one even though the needle is free.
    const Row rows[] = { { -35.0f, "-20.0 VU" }, { -20.0f, "-20.0 VU" }, { -19.96f, "-20.0 VU" }, { -3.04f, "-3.0 VU" }, { 2.5f, "2.5 VU" } };
    for (const auto& r : rows)
        EXPECT_EQ (LabVuMeter::formatReading (r.value), r.readout) << r.value;

    std::atomic<float> v { -35.0f };
    LabVuMeter tile ("VU L", &v);
    tile.setSize (238, 236);
    tile.setPalette (&green());
    // The first tick places the needle at -35, below the -20 stop.
    tile.timerTick();
    const auto pinned = render (tile);
    v = -20.0f;
    // timerTick returns false when nothing visible changed. Moving from -35 to -20 leaves the
    // needle on its stop, so the images must match pixel for pixel.
    EXPECT_FALSE (tile.timerTick()) << "a pinned needle does not move";
    const auto atMinus20 = render (tile);
    int differing = 0;
    for (int y = 0; y < 236; ++y)
        for (int x = 0; x < 238; ++x)
            differing += pinned.getPixelAt (x, y) == atMinus20.getPixelAt (x, y) ? 0 : 1;
    EXPECT_EQ (differing, 0) << "-35 draws exactly as -20";

    // -19.96 is above the stop, so the tick must report a change and the needle's pixels must
    // differ, while the readout text stays the same.
    v = -19.96f;
    EXPECT_TRUE (tile.timerTick()) << "the needle moves, the readout does not";
    const auto justAbove = render (tile);
    differing = 0;
    for (int y = 0; y < 236; ++y)
        for (int x = 0; x < 238; ++x)
            differing += justAbove.getPixelAt (x, y) == atMinus20.getPixelAt (x, y) ? 0 : 1;
    EXPECT_GT (differing, 0) << "the needle moves just above -20";
}

TEST (LabVuTile, FacesFollowTheSettingAndTooSmallFacesAreLeftOut)
{
    std::atomic<float> v { 0.0f };
    LabVuMeter tile ("VU R", &v);
    tile.setSize (238, 236);
    tile.setPalette (&green());

    // The face starts 5 + 18 + 2 below the top, 6 in from the left.
    const juce::Point<int> onPlate (30, 40);
    // The traditional face takes its colour from SlatePalette. The other face is built from the
    // palette's accent through cvnPalette.
    tile.setTraditionalFace (true);
    tile.timerTick();
    EXPECT_LE (colourDistance (render (tile).getPixelAt (onPlate.x, onPlate.y), cvn::master::faces::SlatePalette().face), 40);
    tile.setTraditionalFace (false);
    const auto md = cvn::master::faces::cvnPalette (green().accent);
    EXPECT_LE (colourDistance (render (tile).getPixelAt (onPlate.x, onPlate.y), md.face), 40);

    // 5 + 18 + (face < 12) + 4 + 20 + 5: only the frame, title and glyph.
    tile.setSize (238, 63);
    // At height 63 the fixed rows use 52 units, leaving 11 for the face. That is below the
    // minimum, so neither face bezel nor readout may appear in the face area; only the title row
    // is drawn.
    const auto small = render (tile);
    EXPECT_EQ (countPixels (small, { 6, 23, 226, 35 }, md.bezel, 0), 0) << "no face";
    EXPECT_EQ (countPixels (small, { 6, 23, 226, 35 }, green().text, 40), 0) << "no readout";
    EXPECT_GT (countPixels (small, { 6, 5, 200, 18 }, green().textDim, 30), 10) << "title";
}

TEST (LabNumberTile, FormatsAndWarnColour)
{
    struct Row
    {
        float x;
        int decimals;
        const char* text;
    };
    // -99 and anything lower print as dashes whatever the decimals. -98.96 lies above -99, so it
    // is shown, rounded to "-99.0".
    const Row rows[] = { { -99.0f, 1, "--.-" }, { -150.0f, 2, "--.-" }, { -98.96f, 1, "-99.0" }, { -23.456f, 2, "-23.46" }, { -0.4f, 1, "-0.4" } };
    for (const auto& r : rows)
        EXPECT_EQ (LabNumberMeter::formatNumber (r.x, r.decimals), r.text) << r.x;

    struct Case
    {
        float value;
        bool warn;
    };
    // The warn colour appears at -0.4 but not at -0.5. Each case builds a new tile, so no state
    // carries over between values.
    for (const auto& c : { Case { -0.4f, true }, Case { -0.5f, false }, Case { -12.0f, false } })
    {
        SCOPED_TRACE (c.value);
        std::atomic<float> v { c.value };
        std::atomic<float> tp { -1.0f };
        LabNumberMeter tile ("PEAK", "dBFS", &v, 1);
        tile.firstSubLabel = "TP MAX";
        tile.firstSubValue = &tp;
        tile.setSize (145, 236);
        tile.setPalette (&green());
        tile.timerTick();
        const auto image = render (tile);
        // The main value takes 52 % of the 208 units below the title: 23 .. 131.
        const juce::Rectangle<int> main (9, 23, 127, 108);
        EXPECT_EQ (countPixels (image, main, green().warn, 30) > 20, c.warn);
        EXPECT_EQ (countPixels (image, main, green().text, 30) > 20, ! c.warn);
        // The sub line with the first sub label sits just below the main value, 19 high from y
        // 131, in the dim text colour.
        EXPECT_GT (countPixels (image, { 9, 131, 127, 19 }, green().textDim, 30), 20) << "TP MAX line";
    }
}
