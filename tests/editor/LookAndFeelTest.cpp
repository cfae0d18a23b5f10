/*
 * Checks the shared palette table, the monospaced font helper, two knob look-and-feels and the
 * popup-menu look-and-feel. It works in two ways: by comparing findColour results against tables,
 * and by drawing into images with renderWith and counting pixels. The global CVNKnobLAF has fixed
 * colours. cvn::shell::CVNKnobLAF takes its colours from its palette member, and applyPalette must
 * run after that member is assigned before findColour reflects it. The menu look-and-feel draws
 * ticks, text and separators in its palette's accent.
 */
#include "RenderUtils.h"
#include "editor/CVNKnobLAF.h"
#include "editor/CVNMenuLookAndFeel.h"
#include "editor/KnobDrawing.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

using namespace zarnell::test;

// The rows are in table order, and entries differ only in name and accent. The dim and glow
// accents are the accent at fixed alphas, and every other colour is the same in all entries.
TEST (Palettes, TenNamedPalettesSharingAllButTheAccent)
{
    struct Row
    {
        const char* name;
        juce::uint32 accent;
    };
    const Row rows[] = { { "Green", 0xff00ff41 }, { "Gold", 0xffd9b64a }, { "Cyan", 0xff33e6ff }, { "Amber", 0xffffb000 },
                         { "Red", 0xffff3b3b },   { "White", 0xfff4f4f2 }, { "Violet", 0xffb266ff }, { "Blue", 0xff3d8bff },
                         { "Ice", 0xffcdf3ff },   { "Pink", 0xffff5fa8 } };

    const auto& table = cvn::shell::palettes();
    // Checked with ASSERT so that the loop below never indexes past the rows.
    ASSERT_EQ (table.size(), std::size (rows));
    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (rows[i].name);
        const auto& p = table[i];
        const juce::Colour accent (rows[i].accent);
        EXPECT_EQ (p.name, rows[i].name);
        EXPECT_EQ (p.accent, accent);
        EXPECT_EQ (p.accentDim, accent.withAlpha (0.35f));
        EXPECT_EQ (p.accentGlow, accent.withAlpha (0.45f));
        EXPECT_EQ (p.bg.getARGB(), 0xff050806u);
        EXPECT_EQ (p.panel.getARGB(), 0xff0d130fu);
        EXPECT_EQ (p.text.getARGB(), 0xffe9f2ecu);
        EXPECT_EQ (p.textDim.getARGB(), 0xff6b7a71u);
        EXPECT_EQ (p.warn.getARGB(), 0xffff4d4du);
    }
    // A worked alpha: 0.35 * 255 = 89.25, which is stored as 89 = 0x59, over the red accent's RGB.
    EXPECT_EQ (table[4].accentDim.getARGB(), 0x59ff3b3bu);
    // Each call returns the same table object, so a Palette pointer taken from it stays valid for
    // later calls.
    EXPECT_EQ (&cvn::shell::palettes(), &table) << "built once; entries may be pointed to";
}

TEST (Palettes, MonoFallsBackToTheDefaultMonospacedFace)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    // Same fallback order as the helper: the first preferred face found among the installed
    // typefaces, else JUCE's default monospaced name.
    const juce::String expected = installed.contains ("IBM Plex Mono") ? "IBM Plex Mono"
                                  : installed.contains ("Menlo")       ? "Menlo"
                                                                       : juce::Font::getDefaultMonospacedFontName();
    EXPECT_EQ (cvn::shell::monoTypefaceName(), expected);

    const auto bold = cvn::shell::mono (14.0f, true);
    EXPECT_EQ (bold.getTypefaceName(), expected);
    EXPECT_FLOAT_EQ (bold.getHeight(), 14.0f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (cvn::shell::mono (15.5f, false).isBold());

    // Whatever face it resolves to, it must be monospaced for the numbers to stand still.
    const auto f = cvn::shell::mono (20.0f, false);
    // A monospaced face gives narrow and wide glyphs equal advances, so digit strings of the same
    // length keep the same width as they change.
    EXPECT_NEAR (f.getStringWidthFloat ("iiii"), f.getStringWidthFloat ("WWWW"), 0.01f);
    EXPECT_NEAR (f.getStringWidthFloat ("-1.0"), f.getStringWidthFloat ("88.8"), 0.01f);
}

TEST (KnobLookAndFeel, ColourTables)
{
    const juce::Colour green (0xff00ff41);
    CVNKnobLAF fixed;
    cvn::shell::CVNKnobLAF shell;
    const auto& p = cvn::shell::palettes()[0];

    struct Row
    {
        int id;
        juce::Colour fixed, shell;
    };
    // For each colour id, the fixed look-and-feel's value and the palette look-and-feel's value
    // for palette 0. The rotary outline is the same in both.
    const Row rows[] = {
        { juce::Slider::rotarySliderFillColourId, green, p.accent },
        { juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff0a1a10), juce::Colour (0xff0a1a10) },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xff1a2a1e), p.panel },
        { juce::ComboBox::outlineColourId, juce::Colour (0xff243828), p.accentDim },
        { juce::PopupMenu::highlightedBackgroundColourId, green.withAlpha (0.3f), p.accent.withAlpha (0.25f) },
        { juce::TextButton::textColourOffId, juce::Colour (0xffe0e0e0), p.accent },
        { juce::ToggleButton::tickColourId, green, p.accent },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        EXPECT_EQ (fixed.findColour (r.id), r.fixed);
        EXPECT_EQ (shell.findColour (r.id), r.shell);
    }
    EXPECT_EQ (shell.findColour (juce::TextButton::textColourOnId), p.bg);
    EXPECT_EQ (shell.findColour (juce::Label::textColourId), p.text);

    // Assigning palette 4 alone changes nothing; applyPalette is what sets the colour ids again
    // from the new accent.
    shell.palette = cvn::shell::palettes()[4];
    shell.applyPalette();
    EXPECT_EQ (shell.findColour (juce::Slider::thumbColourId).getARGB(), 0xffff3b3bu);
}

TEST (KnobLookAndFeel, GeometryAndPointer)
{
    // The knob radius for a 56 x 56 box.
    EXPECT_FLOAT_EQ (cvn::shell::knobRadius (56, 56), 22.88f);

    // At half travel of JUCE's default rotary range the pointer points straight
    // up: its dot sits at r - 6 = 16.88 above the centre (28, 28).
    struct Row
    {
        juce::Colour accent;
        bool palette;
    };
    // The fixed look-and-feel must draw its own green even when the palette version has been given
    // palette 4. The palette version must draw that palette's red.
    for (const auto& row : { Row { juce::Colour (0xff00ff41), false }, Row { juce::Colour (0xffff3b3b), true } })
    {
        CVNKnobLAF fixed;
        cvn::shell::CVNKnobLAF shell;
        shell.palette = cvn::shell::palettes()[4];
        shell.applyPalette();
        juce::Slider knob;
        knob.setSize (56, 56);
        const auto params = knob.getRotaryParameters();
        const auto image = renderWith (56, 56, [&] (juce::Graphics& g) {
            juce::LookAndFeel& laf = row.palette ? static_cast<juce::LookAndFeel&> (shell) : fixed;
            // Position 0.5 with the slider's own start and end angles is half travel.
            laf.drawRotarySlider (g, 0, 0, 56, 56, 0.5f, params.startAngleRadians, params.endAngleRadians, knob);
        });
        // The dot is at y = 28 - 16.88 = 11.12, so the 3 x 3 box from (27, 10) around (28, 11)
        // must be entirely accent, all 9 pixels within 10.
        EXPECT_EQ (countPixels (image, { 27, 10, 3, 3 }, row.accent, 10), 9);
        EXPECT_LE (colourDistance (image.getPixelAt (28, 28), juce::Colour (0xff1a1a1a)), 4) << "centre cap";
    }
}

TEST (MenuLookAndFeel, TickedItemAndSeparatorGeometry)
{
    cvn::shell::CVNMenuLookAndFeel laf;
    const auto accent = laf.palette.accent;

    // A ticked item 200 x 24: the tick fills the 22-unit square after the 12-unit
    // inset, the text starts at 38, in the accent colour.
    const auto item = renderWith (200, 24, [&] (juce::Graphics& g) {
        laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, true, false, "TRADITIONAL", {}, nullptr, nullptr);
    });
    // Nothing is drawn in the accent inside the 12-unit inset before the tick.
    EXPECT_EQ (countPixels (item, { 0, 0, 12, 24 }, accent, 60), 0);
    EXPECT_GT (countPixels (item, { 12, 1, 22, 22 }, accent, 60), 20) << "tick";
    EXPECT_EQ (countPixels (item, { 34, 0, 4, 24 }, accent, 60), 0) << "gap between tick and text";
    EXPECT_GT (countPixels (item, { 38, 0, 150, 24 }, accent, 60), 40) << "text in the accent";

    const auto separator = renderWith (200, 9, [&] (juce::Graphics& g) {
        laf.drawPopupMenuItem (g, { 0, 0, 200, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });
    // The separator is a single accent row at y 4, running from x 10 to 190, which is 180 pixels.
    EXPECT_EQ (countPixels (separator, { 10, 4, 180, 1 }, accent), 180);
    // Every other pixel is left transparent: 200 * 9 - 180 = 1620.
    EXPECT_EQ (countPixels (separator, separator.getBounds(), juce::Colours::transparentBlack), 200 * 9 - 180);

    int w = 0, h = 0;
    // A separator is 40 x 9 whatever standard height is passed.
    laf.getIdealPopupMenuItemSize ({}, true, 24, w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (40, 9));
    // A standard height of 0 gives 24. The width is the text width at 13.5, rounded up, plus 24 +
    // 28.
    laf.getIdealPopupMenuItemSize ("MD", false, 0, w, h);
    EXPECT_EQ (h, 24);
    EXPECT_EQ (w, (int) std::ceil (cvn::shell::mono (13.5f, false).getStringWidthFloat ("MD")) + 24 + 28);
    // A non-zero standard height, here 30, is used as the item height.
    laf.getIdealPopupMenuItemSize ("MD", false, 30, w, h);
    EXPECT_EQ (h, 30);
    EXPECT_EQ (laf.getPopupMenuBorderSize(), 6);
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 15.5f);
}
