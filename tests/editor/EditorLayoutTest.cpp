/*
 * Pins the editor's layout arithmetic with worked numbers, then checks that a real editor follows
 * it. tileRow places the meter tiles for a scale and a set of present tiles, scaleFor turns a
 * window size into that scale, and header places the HUD and meter box, whose HUD edge feeds
 * taglineArea. The fixture tests open editors against the shared processor and compare their tile,
 * HUD and overlay bounds with those functions across sizes, check the size limits, and check how a
 * host's scale factor becomes window size rather than a transform.
 */
#include "EditorFixture.h"
#include "editor/EditorLayout.h"
#include "editor/Taglines.h"

#include <gtest/gtest.h>

using namespace zarnell::test;
namespace layout = cvn::shell::layout;
using R = juce::Rectangle<int>;

namespace
{
// Every entry is true, so no tile is left out of the row.
constexpr layout::TilePresence kAllTiles { true, true, true, true, true, true, true };
} // namespace

namespace juce
{
// Found by argument-dependent lookup, so that a failing comparison prints the rectangles.
std::ostream& operator<< (std::ostream& os, const Rectangle<int>& r);
std::ostream& operator<< (std::ostream& os, const Rectangle<int>& r) { return os << r.toString(); }
} // namespace juce

TEST (EditorLayout, TileRowWorkedExamples)
{
    struct Case
    {
        float s;
        layout::TileBounds expected;   // VU L, VU R, RMS, LUFS, PEAK, PHASE, RTA
    };
    // At s = 1 the row starts at x 10, leaves 8 between tiles and ends at 1450, 10 short of the
    // 1460 width; at 0.5 margin and gap halve to 5 and 4 and the row ends at 725, though widths do
    // not simply halve (VU tiles get 128, not 119).
    const Case cases[] = {
        { 1.0f, { R (10, 62, 238, 236), R (256, 62, 238, 236), R (502, 62, 157, 236), R (667, 62, 199, 236),
                  R (874, 62, 145, 236), R (1027, 62, 215, 236), R (1250, 62, 200, 236) } },
        { 0.5f, { R (5, 31, 128, 118), R (137, 31, 128, 118), R (269, 31, 70, 118), R (343, 31, 89, 118),
                  R (436, 31, 64, 118), R (504, 31, 97, 118), R (605, 31, 120, 118) } },
    };
    for (const auto& c : cases)
    {
        const auto row = layout::tileRow (c.s, kAllTiles);
        for (int i = 0; i < layout::numTiles; ++i)
            EXPECT_EQ (row[(size_t) i], c.expected[(size_t) i]) << "s = " << c.s << ", tile " << i;
    }
}

TEST (EditorLayout, MissingTilesTakeNeitherSpaceNorGap)
{
    auto present = kAllTiles;
    present[layout::phase] = present[layout::rta] = false;
    const auto row = layout::tileRow (1.0f, present);

    // p = 948 / 708 once the RTA tile's share stays in the row.
    EXPECT_EQ (row[layout::rms], R (502, 62, 201, 236));
    EXPECT_EQ (row[layout::loudness], R (711, 62, 254, 236));
    // PEAK now ends at 1450, the right edge RTA had in the full row, and the 8-pixel gaps remain
    // between the tiles left.
    EXPECT_EQ (row[layout::peak], R (973, 62, 477, 236));
    EXPECT_TRUE (row[layout::phase].isEmpty());
    EXPECT_TRUE (row[layout::rta].isEmpty());
}

TEST (EditorLayout, ScaleHeaderAndTaglineArea)
{
    struct Case
    {
        int w, h;
        float s;
        R hud, tagline;
    };
    // The expected scales fit the smaller of w / 1460 and h / 760, so 2000 × 760 stays at 1; the
    // HUD's right edge sits 172 × s from the window's right (1460 - 1288, and 730 - 644 = 86).
    const Case cases[] = {
        { 1460, 760, 1.0f, R (868, 9, 420, 40), R (690, 9, 164, 40) },
        { 730, 380, 0.5f, R (434, 4, 210, 20), R (345, 4, 82, 20) },
        { 2000, 760, 1.0f, R (1408, 9, 420, 40), R (690, 9, 704, 40) },   // the header's right side follows the window
        { 500, 100, 0.4f, R (263, 4, 168, 16), R (276, 4, 16, 16) },     // below every limit: never under 0.4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const float s = layout::scaleFor (c.w, c.h);
        EXPECT_FLOAT_EQ (s, c.s);
        const auto header = layout::header (s, c.w);
        EXPECT_EQ (header.hud, c.hud);
        EXPECT_EQ (cvn::legacy::taglineArea (s, header.hud.getX()), c.tagline);
        // The meter box is one fixed design rectangle multiplied by the scale.
        EXPECT_EQ (header.meter, juce::Rectangle<float> (582.0f, 14.0f, 92.0f, 32.0f) * s);
    }
}

using EditorWindow = EditorSuite;

TEST_F (EditorWindow, LaysOutItsTilesLikeTheRowArithmetic)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);

    for (const auto& size : { juce::Point<int> (1460, 760), juce::Point<int> (730, 380), juce::Point<int> (2000, 760) })
    {
        editor->setSize (size.x, size.y);
        const float s = editor->getLayoutScale();
        EXPECT_FLOAT_EQ (s, layout::scaleFor (size.x, size.y));

        // Presence is read from the editor itself, so the expected row is built for exactly the
        // tiles it made.
        layout::TilePresence present {};
        for (int i = 0; i < layout::numTiles; ++i)
            present[(size_t) i] = editor->getTile ((layout::Tile) i) != nullptr;
        const auto expected = layout::tileRow (s, present);

        for (int i = 0; i < layout::numTiles; ++i)
        {
            if (auto* tile = editor->getTile ((layout::Tile) i))
            {
                EXPECT_EQ (tile->getBounds(), expected[(size_t) i]) << size.toString() << " tile " << i;
            }
        }

        EXPECT_EQ (editor->getHud().getBounds(), layout::header (s, size.x).hud);
        EXPECT_EQ (editor->getQrOverlay().getBounds(), editor->getLocalBounds());
    }

    // The VU tiles do not depend on which other tiles exist: the worked example holds.
    editor->setSize (1460, 760);
    EXPECT_EQ (editor->getTile (layout::vuLeft)->getBounds(), R (10, 62, 238, 236));
    EXPECT_EQ (editor->getTile (layout::vuRight)->getBounds(), R (256, 62, 238, 236));
    editor->setSize (730, 380);
    EXPECT_EQ (editor->getTile (layout::vuLeft)->getBounds(), R (5, 31, 128, 118));
    EXPECT_EQ (editor->getTile (layout::vuRight)->getBounds(), R (137, 31, 128, 118));
}

TEST_F (EditorWindow, OpensAtTheDesignSizeWithinItsLimits)
{
    auto editor = openEditor();
    EXPECT_EQ (editor->getBounds(), R (0, 0, 1460, 760));
    EXPECT_TRUE (editor->isResizable());
    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    // The limits are half and three times the 1460 × 760 design size.
    EXPECT_EQ (limits->getMinimumWidth(), 730);
    EXPECT_EQ (limits->getMinimumHeight(), 380);
    EXPECT_EQ (limits->getMaximumWidth(), 4380);
    EXPECT_EQ (limits->getMaximumHeight(), 2280);
}

TEST_F (EditorWindow, AbsorbsAHostScaleIntoItsSize)
{
    struct Case
    {
        float hostScale, zoom;
        int w, h;
    };
    // Zoom follows the host scale within 0.4 to 3: 0.3 becomes 0.4, giving 584 × 304, and 4
    // becomes 3, the 4380 × 2280 maximum.
    const Case cases[] = { { 2.0f, 2.0f, 2920, 1520 }, { 0.3f, 0.4f, 584, 304 }, { 4.0f, 3.0f, 4380, 2280 }, { 1.25f, 1.25f, 1825, 950 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostScale);
        auto editor = openEditor();
        editor->setScaleFactor (c.hostScale);
        editor->resized();   // as after the host's resize that follows its scale

        // The host scale lands in zoom and size, not in a component transform.
        EXPECT_TRUE (editor->getTransform().isIdentity());
        EXPECT_FLOAT_EQ (editor->getZoom(), c.zoom);
        EXPECT_EQ (editor->getBounds(), R (0, 0, c.w, c.h));
        EXPECT_FLOAT_EQ (editor->getLayoutScale(), layout::scaleFor (c.w, c.h));

        // Until the next tick a resize is pulled back to the zoomed size; after it the window obeys.
        editor->setSize (1000, 600);
        EXPECT_EQ (editor->getBounds(), R (0, 0, c.w, c.h));
        editor->tick();
        editor->setSize (1000, 600);
        EXPECT_EQ (editor->getBounds(), R (0, 0, 1000, 600));
    }
}

TEST_F (EditorWindow, AHostThatAnswersTheZoomedSizeAtOnceIsObeyed)
{
    // A host window that cannot take the requested size and resizes its editor
    // back from inside the resize: insisting on the zoomed size would recurse forever.
    struct StubbornHost final : juce::Component
    {
        void childBoundsChanged (juce::Component* child) override
        {
            // Any width other than 1000 is answered with 1000 × 520 from inside the editor's own
            // resize.
            if (child->getWidth() != 1000)
                child->setSize (1000, 520);
        }
    };

    StubbornHost host;
    auto editor = openEditor();
    host.addAndMakeVisible (*editor);
    editor->setScaleFactor (2.0f);
    editor->resized();

    // The editor keeps the host's size and lays out for it rather than asking again for the zoomed
    // 2920 × 1520.
    EXPECT_EQ (editor->getBounds(), R (0, 0, 1000, 520));
    EXPECT_FLOAT_EQ (editor->getLayoutScale(), layout::scaleFor (1000, 520));
    EXPECT_EQ (editor->getHud().getBounds(), layout::header (editor->getLayoutScale(), 1000).hud);
    host.removeChildComponent (editor.get());
}
