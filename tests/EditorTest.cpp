/*
 * GoogleTest cases that drive the plug-in editor through the EditorSuite fixture, which opens it
 * with openEditor and exposes its processor. They check the order, palette and QR routes of the
 * tiles; the hit areas of the header buttons and closing with Escape; that each tick passes face
 * and reference settings to the VU tiles and fades the tagline; rendered screenshots at two sizes,
 * saved as artefacts and checked by pixel counts; and that the spectrum follows a sample-rate
 * change made while the editor is open.
 */
#include "MouseEvents.h"
#include "ProcessorFixture.h"
#include "editor/EditorFixture.h"
#include "editor/RenderUtils.h"
#include "editor/Taglines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zarnell::test;
namespace layout = cvn::shell::layout;

using Editor = EditorSuite;

TEST_F (Editor, TilesInRowOrderWithTheGreenPaletteAndTheirQrRoutes)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);

    // Each tile's expected label, the route appended to the server address, and the title shown on
    // the overlay and the HUD.
    struct Row
    {
        layout::Tile slot;
        const char* label;
        const char* path;
        const char* title;
    };
    const Row rows[] = { { layout::vuLeft, "VU L", "/m/vu", "VU L / R" },   { layout::vuRight, "VU R", "/m/vu", "VU L / R" },
                         { layout::rms, "RMS", "/m/rms", "TRUE RMS" },       { layout::loudness, "LUFS SHORT-TERM", "/m/lufs", "LOUDNESS" },
                         { layout::peak, "PEAK", "/m/peak", "PEAK" },        { layout::phase, "PHASE", "/m/all", "ALL METERS" },
                         { layout::rta, "RTA", "/m/all", "ALL METERS" } };

    // Starting at -1 lets the first tile pass. Rising indices mean the tiles are children in row
    // order.
    int lastChildIndex = -1;
    auto& overlay = editor->getQrOverlay();
    for (const auto& r : rows)
    {
        auto* tile = editor->getTile (r.slot);
        if (tile == nullptr)
            continue;   // a kind of tile that does not exist yet
        SCOPED_TRACE (r.label);
        EXPECT_EQ (tile->getLabel(), r.label);
        EXPECT_EQ (tile->getPalette(), &cvn::shell::palettes()[0]);
        EXPECT_TRUE (tile->isVisible());
        const int index = editor->getIndexOfChildComponent (tile);
        EXPECT_GT (index, lastChildIndex);
        lastChildIndex = index;

        // The overlay is hidden before each click, so its visibility afterwards shows that this
        // click opened it.
        overlay.setVisible (false);
        ASSERT_TRUE (tile->onClick);
        tile->onClick();
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.getUrl(), processor->getServerAddress() + r.path);
        // The title prefix has two spaces after "ZARNELL".
        EXPECT_EQ (overlay.getTitle(), juce::String ("ZARNELL  ") + r.title);
        EXPECT_EQ (overlay.getBounds(), editor->getLocalBounds());
        EXPECT_EQ (editor->getHud().getTitle(), "QR");
        EXPECT_EQ (editor->getHud().getValue(), r.title);
    }
    // In JUCE a higher child index paints above a lower one.
    EXPECT_GT (editor->getIndexOfChildComponent (&overlay), lastChildIndex) << "the overlay covers the tiles";
}

TEST_F (Editor, HeaderButtonsHitTheirAreasOnly)
{
    auto editor = openEditor();
    auto& overlay = editor->getQrOverlay();
    auto& hud = editor->getHud();
    const auto qr = editor->getQrButtonArea();
    const auto meter = editor->getMeterButtonArea();
    // These are rectangles at the editor's default size. The copy-link area ends at x = 496, ten
    // pixels left of the QR button.
    EXPECT_EQ (qr, juce::Rectangle<float> (506, 14, 66, 32));
    EXPECT_EQ (editor->getCopyLinkButtonArea(), juce::Rectangle<float> (300, 14, 196, 32));

    struct Click
    {
        juce::Point<float> at;
        bool opensQr;
    };
    // A point on a rectangle's right or bottom edge lies outside it, but its top-left corner lies
    // inside. Only the last click opens the overlay, with the "/m/all" route.
    const Click clicks[] = { { { qr.getRight(), qr.getCentreY() }, false },     // right edge: outside
                             { { qr.getCentreX(), qr.getBottom() }, false },    // bottom edge: outside
                             { meter.getCentre(), false },                      // the meter menu's, not the QR's
                             { { 100.0f, 500.0f }, false },                     // elsewhere: nothing
                             { qr.getTopLeft(), true } };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.at.toString());
        overlay.setVisible (false);
        editor->mouseDown (clickAt (*editor, c.at));
        EXPECT_EQ (overlay.isVisible(), c.opensQr);
        EXPECT_EQ (hud.isVisible(), c.opensQr);
    }
    // The last click left the overlay open, so these lines check the route and titles of the
    // header button.
    EXPECT_EQ (overlay.getUrl(), processor->getServerAddress() + "/m/all");
    EXPECT_EQ (overlay.getTitle(), "ZARNELL  ALL METERS");
    EXPECT_EQ (hud.getValue(), "ALL METERS");

    // Escape on the open overlay closes it; other keys go on to the editor.
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress ('x')));
    // keyPressed returns true only when the overlay consumes the key, as with Escape.
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (Editor, TimerPassesFaceAndReferenceToTheVuTilesAndDimsTheTagline)
{
    // The test expects face 0 not to be traditional and face 1 to be traditional.
    processor->meterFace = 0;
    processor->referenceLevel = -18.0f;
    auto editor = openEditor();
    EXPECT_TRUE (cvn::legacy::meterPhrases().contains (editor->getTagline()));
    EXPECT_FLOAT_EQ (editor->getTaglineAlpha(), 1.0f);

    auto* vu = dynamic_cast<cvn::meters::LabVuMeter*> (editor->getTile (layout::vuLeft));
    ASSERT_NE (vu, nullptr);
    // No tick has run yet, so this value must come from construction.
    EXPECT_FLOAT_EQ (vu->getReferenceLevel(), -18.0f) << "from construction";

    processor->referenceLevel = -14.0f;
    editor->tick();
    for (auto slot : { layout::vuLeft, layout::vuRight })
    {
        auto* tile = dynamic_cast<cvn::meters::LabVuMeter*> (editor->getTile (slot));
        EXPECT_FALSE (tile->isTraditionalFace());
        EXPECT_FLOAT_EQ (tile->getReferenceLevel(), -14.0f);
    }
    processor->meterFace = 1;
    editor->tick();
    EXPECT_TRUE (vu->isTraditionalFace());

    // After 200 more ticks the tagline alpha is expected to have settled at 0.45.
    for (int i = 0; i < 200; ++i)
        editor->tick();
    EXPECT_FLOAT_EQ (editor->getTaglineAlpha(), 0.45f);
    // The reference ends at -10 dBFS, as in the screenshot test.
    processor->referenceLevel = -10.0f;
}

TEST_F (Editor, ScreenshotsWithLiveReadings)
{
    processor->meterFace = 1;
    processor->referenceLevel = -18.0f;
    MusicLike music (48000.0);
    // Six seconds of music in 512-sample blocks, enough for the short-term reading to rise above
    // -40, so the screenshots show live values.
    run (*processor, 6.0, 512, [&] (int c, int64_t i) { return music (c, i); });
    ASSERT_GT (processor->shortTerm.load(), -40.0f);

    auto editor = openEditor();
    // Thirty ticks let the tiles move from rest toward the readings before anything is rendered.
    for (int i = 0; i < 30; ++i)
        editor->tick();

    struct Shot
    {
        int w, h;
        const char* name;
    };
    for (const auto& shot : { Shot { 1460, 760, "editor_1460x760" }, Shot { 730, 380, "editor_730x380" } })
    {
        SCOPED_TRACE (shot.name);
        editor->setSize (shot.w, shot.h);
        editor->tick();   // the tiles take their readings at the new size
        const auto image = render (*editor);
        saveArtefact (image, shot.name);

        // The layout scale maps design coordinates to the current size, so the same title
        // rectangle is checked at 1460x760 and 730x380.
        const float s = editor->getLayoutScale();
        // Title in the accent, and every tile's title row in the dim text colour.
        EXPECT_GT (countPixels (image, layout::scaled (s, 22, 8, 300, 42), juce::Colour (0xff00ff41), 40), 50);
        for (int i = 0; i < layout::numTiles; ++i)
        {
            if (auto* tile = editor->getTile ((layout::Tile) i))
            {
                // Each tile's title row is its top 24 pixels. At least 10 of them must match the
                // palette's dim text colour, within a tolerance of 30.
                EXPECT_GT (countPixels (image, tile->getBounds().withHeight (24), cvn::shell::palettes()[0].textDim, 30), 10)
                    << tile->getLabel();
            }
        }
    }

    editor->setSize (1460, 760);
    editor->showQrFor ("/m/all", "ALL METERS");
    saveArtefact (render (*editor), "editor_qr_overlay");
    editor->getQrOverlay().setVisible (false);

    for (int i = 0; i < layout::numTiles; ++i)
        if (auto* tile = editor->getTile ((layout::Tile) i))
            saveArtefact (render (*tile), "tile_" + tile->getLabel().replaceCharacters (" /", "__").toLowerCase());

    processor->referenceLevel = -10.0f;
}

TEST_F (Editor, TheSpectrumFollowsTheSampleRateOfTheOpenEditor)
{
    // A device that changes from 48 to 96 kHz with the editor open: a 1 kHz
    // tone must stay on the 1k line, not drop an octave.
    auto editor = openEditor();
    // With the timer stopped, only the ticks in the loop below update the spectrum.
    editor->stopTicking();
    auto* rta = dynamic_cast<cvn::meters::LabRtaMeter*> (editor->getTile (layout::rta));
    ASSERT_NE (rta, nullptr);

    auto loudestColumnHz = [&] {
        const auto& cols = rta->getShownCurve();
        const auto k = (size_t) (std::max_element (cols.begin(), cols.end()) - cols.begin());
        // The centre of column k of n on 20 Hz .. 20 kHz.
        return 20.0 * std::pow (1000.0, ((double) k + 0.5) / (double) cols.size());
    };

    for (double rate : { 48000.0, 96000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        // Preparing again at a new rate while the editor stays open stands for a device that
        // changes rate.
        processor->prepareToPlay (rate, 1024);
        juce::AudioBuffer<float> block (2, 1024);
        juce::MidiBuffer midi;
        for (int b = 0; b < 8; ++b)
        {
            for (int i = 0; i < 1024; ++i)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, i, sine (0.5, 1000.0, rate, b * 1024 + i));
            processor->processBlock (block, midi);
            editor->tick();
        }
        // The peak must lie within 0.1 octave of 1 kHz; a column an octave low would give about
        // -1.
        EXPECT_NEAR (std::log2 (loudestColumnHz() / 1000.0), 0.0, 0.1) << "octaves from 1 kHz";
    }
    // This prepares the processor at 48 kHz again.
    processor->prepareToPlay (48000.0, 512);
}
