/*
 * Tests the loudness history graph on its own and then wired into the editor. The stand-alone
 * cases cover text to and from window lengths, time-grid steps, layout at the design size,
 * snapping of the target drag, which clicks ask for the QR, hover text, how far the traces reach,
 * the cached picture on a backdrop, chip and setter notifications, and the type-in box. The Graph
 * helper records each callback in order and swaps the delayed call for a kept function, so a hold
 * completes only when runHold() is called. The editor case feeds a minute of synthetic programme
 * in 60 frames a second and checks the meters and the saved screenshots.
 */
#include "EditorFixture.h"
#include "../MessagePump.h"
#include "../MouseEvents.h"
#include "../ProcessorFixture.h"
#include "RenderUtils.h"
#include "displays/HistoryGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zarnell::test;
using cvn::master::LoudnessHistory;
namespace layout = cvn::shell::layout;

namespace
{
// Colour of the traces and the title; pixel scans match against it within a distance tolerance.
const juce::Colour kAccent { 0xff00ff41 };

// A graph at the editor's design size: scale 1, plot (58, 52, 1372, 346).
struct Graph
{
    // The history may be null; the hover test relies on this and expects "---" in place of a
    // value.
    explicit Graph (const LoudnessHistory* history = nullptr) : graph (history)
    {
        graph.setSize (1440, 442);
        // Each callback appends or stores what it is given, so tests can compare the whole
        // sequence of notifications, repeats included.
        graph.onWindowSecsChanged = [this] (int s) { windows.push_back (s); };
        graph.onTargetChanged = [this] (float t) { targets.push_back (t); };
        graph.onQrRequest = [this] (const juce::String& path) { qr.add (path); };
        graph.onHoverText = [this] (const juce::String& text) { hover = text; };
        // The hold is driven by hand: the waiting call is kept, not timed.
        graph.callAfterDelay = [this] (int ms, std::function<void()> f)
        {
            delays.push_back (ms);
            held = std::move (f);
        };
    }

    // std::exchange empties held before the call, so a second runHold() does nothing. A delayed
    // call that f itself schedules is stored afresh and not lost.
    void runHold()
    {
        if (auto f = std::exchange (held, nullptr))
            f();
    }

    HistoryGraph graph;
    std::vector<int> windows, delays;
    std::vector<float> targets;
    juce::StringArray qr;
    juce::String hover;
    std::function<void()> held;
};

// Builds a store of identical entries; only the first appended value varies by caller, and the
// momentary trace is drawn from it.
std::unique_ptr<LoudnessHistory> storeWith (int entries, float momentary = -20.0f)
{
    auto h = std::make_unique<LoudnessHistory>();
    for (int i = 0; i < entries; ++i)
        h->append (momentary, -30.0f, -25.0f, -3.0f);
    return h;
}
} // namespace

TEST (HistoryGraph, WindowTextBothWays)
{
    struct Format
    {
        int secs;
        const char* text;
    };
    for (const auto& f : { Format { 120, "2:00" }, Format { 5, "0:05" }, Format { 1800, "30:00" }, Format { 0, "0:00" },
                           Format { -7, "0:00" }, Format { 90, "1:30" }, Format { 3599, "59:59" } })
        EXPECT_EQ (HistoryGraph::formatMMSS (f.secs), f.text) << f.secs;

    struct Parse
    {
        const char* text;
        int secs;
    };
    for (const auto& p : { Parse { "2:30", 150 }, Parse { "1.5m", 90 }, Parse { "45", 45 }, Parse { "abc", 0 }, Parse { "", -1 },
                           Parse { "   ", -1 }, Parse { " 0:05 ", 5 }, Parse { "1:75", 135 }, Parse { "2M", 120 },
                           Parse { "0.0125m", 1 }, Parse { "0.025m", 2 }, Parse { "0:00", 0 }, Parse { "45:00", 2700 } })
        EXPECT_EQ (HistoryGraph::parseMMSS (p.text), p.secs) << p.text;
}

// The rows pin the step changes at the boundaries shown, for example 44 s still uses 5 s steps
// while 45 s switches to 10.
TEST (HistoryGraph, TimeGridSteps)
{
    struct Row
    {
        int window, step;
    };
    for (const auto& r : { Row { 10, 5 }, Row { 30, 5 }, Row { 44, 5 }, Row { 45, 10 }, Row { 60, 10 }, Row { 90, 15 }, Row { 120, 15 },
                           Row { 135, 30 }, Row { 300, 60 }, Row { 600, 120 }, Row { 1080, 300 }, Row { 1800, 300 } })
        EXPECT_EQ (HistoryGraph::timeGridStep (r.window), r.step) << r.window;
}

// The plot maps 0 LUFS to its top (52) and -40 LUFS to its bottom (398), that is 346 px over 40
// LU. Values outside that range are held to the nearest edge.
TEST (HistoryGraph, LayoutAtTheDesignSize)
{
    Graph g;
    EXPECT_FLOAT_EQ (g.graph.getScale(), 1.0f);
    EXPECT_EQ (g.graph.getPlotArea(), juce::Rectangle<float> (58, 52, 1372, 346));
    EXPECT_EQ (g.graph.getChipArea (5), juce::Rectangle<float> (512, 9, 66, 28));
    EXPECT_EQ (g.graph.getTypeInArea(), juce::Rectangle<float> (596, 9, 112, 28));
    EXPECT_EQ (g.graph.getLegendArea(), juce::Rectangle<float> (1000, 9, 430, 28));
    EXPECT_FLOAT_EQ (g.graph.lufsToY (0.0f), 52.0f);
    EXPECT_FLOAT_EQ (g.graph.lufsToY (-40.0f), 398.0f);
    EXPECT_FLOAT_EQ (g.graph.lufsToY (-100.0f), 398.0f) << "held to the bottom edge";
    EXPECT_FLOAT_EQ (g.graph.lufsToY (6.0f), 52.0f) << "held to the top edge";
}

TEST (HistoryGraph, TargetDragSnapsToHalfStepsWithinItsRange)
{
    Graph g;
    auto& graph = g.graph;
    graph.setTarget (-14.0f);
    const auto plot = graph.getPlotArea();

    // A press 8 px below the line still grabs the target, so the grab zone reaches at least that
    // far.
    graph.mouseDown (clickAt (graph, { 700, graph.lufsToY (-14.0f) + 8.0f }));
    ASSERT_TRUE (graph.isDraggingTarget());

    struct Row
    {
        float y;
        float target;
    };
    // The target range is -30 to -5 in half steps, and values snap to the nearest half. -20.3 is
    // 0.2 from -20.5 and 0.3 from -20, so it gives -20.5. -12.26 gives -12.5 and -5.74 gives -5.5.
    // Positions above or below the plot are held to -5 and -30.
    const Row rows[] = { { plot.getY() - 20, -5.0f },         { plot.getBottom() + 20, -30.0f },     { graph.lufsToY (-20.3f), -20.5f },
                         { graph.lufsToY (-20.2f), -20.0f },  { graph.lufsToY (-12.26f), -12.5f },  { plot.getY() + 1, -5.0f },
                         { graph.lufsToY (-33.0f), -30.0f },  { graph.lufsToY (-5.74f), -5.5f } };
    for (const auto& r : rows)
    {
        EXPECT_FLOAT_EQ (graph.targetForY (r.y), r.target) << r.y;
        graph.mouseDrag (clickAt (graph, { 700, r.y }));
        EXPECT_FLOAT_EQ (graph.getTarget(), r.target) << r.y;
    }
    // Each change is told once: the repeated -5 and -30 are not.
    EXPECT_EQ (g.targets, (std::vector<float> { -5, -30, -20.5f, -20, -12.5f, -5, -30, -5.5f }));

    graph.mouseUp (clickAt (graph, { 700, 100 }));
    EXPECT_FALSE (graph.isDraggingTarget());
    // Dragging to the top would give -5 if the drag were still live; after the release the target
    // stays at -5.5.
    graph.mouseDrag (clickAt (graph, { 700, plot.getY() }));
    EXPECT_FLOAT_EQ (graph.getTarget(), -5.5f) << "no drag after the release";
}

TEST (HistoryGraph, ClicksAwayFromTheControlsAskForTheHistoryQr)
{
    Graph g;
    auto& graph = g.graph;
    graph.setTarget (-23.0f);
    struct Row
    {
        juce::Point<float> at;
        bool qr;
    };
    const float ty = graph.lufsToY (-23.0f);
    // The title, the legend, a point 20 px below the target line and the corner outside the plot
    // each ask for the QR. A point 8.5 px above the line grabs the target instead, and the chip
    // and type-in box keep their own actions, so none of those three asks.
    const Row rows[] = { { graph.getTitleArea().getCentre(), true },  { graph.getLegendArea().getCentre(), true },
                         { { 700, ty + 20 }, true },                  { { 700, ty - 8.5f }, false },
                         { graph.getChipArea (2).getCentre(), false }, { graph.getTypeInArea().getCentre(), false },
                         { { 20, 420 }, true } };
    for (const auto& r : rows)
    {
        g.qr.clear();
        // The QR request is checked after a full press and release, and the path asked for is
        // "/m/history".
        graph.mouseDown (clickAt (graph, r.at));
        graph.mouseUp (clickAt (graph, r.at));
        EXPECT_EQ (g.qr, r.qr ? juce::StringArray ("/m/history") : juce::StringArray()) << r.at.toString();
    }
}

TEST (HistoryGraph, HoverTextAtTheEdgesOfATwoMinuteWindow)
{
    // In a 120 s window of 1200 entries the newest sits at the plot's right edge. Both x 1430 (the
    // edge) and x 1440 (beyond it) read it as -0:00. x 58 is the left edge, and x 744, halfway
    // across, reads -0:59 rather than -1:00. An empty or null store shows "---" in place of a
    // value.
    auto store = storeWith (1300);
    store->append (-14.2f, -30.0f, -25.0f, -3.0f);   // the newest entry
    auto empty = storeWith (0);

    struct Row
    {
        const LoudnessHistory* store;
        float x;
        const char* text;
    };
    const Row rows[] = { { store.get(), 1430, "-0:00  -14.2 LUFS" }, { store.get(), 1440, "-0:00  -14.2 LUFS" },
                         { store.get(), 58, "-1:59  -20.0 LUFS" },   { store.get(), 744, "-0:59  -20.0 LUFS" },
                         { empty.get(), 1430, "-0:00  ---" },         { nullptr, 58, "-1:59  ---" } };
    for (const auto& r : rows)
    {
        Graph g (r.store);
        EXPECT_EQ (g.graph.getWindowSecs(), 120);
        EXPECT_EQ (g.graph.hoverTextAt (r.x), r.text) << r.x;
    }

    // Through the mouse: over the plot it hovers and reports, outside it stops.
    Graph g (store.get());
    // 1429.9 is just inside the plot's right edge, so this move counts as hovering; (20, 20) is
    // outside the plot and stops it.
    g.graph.mouseMove (clickAt (g.graph, { 1429.9f, 200 }));
    EXPECT_TRUE (g.graph.isHovering());
    EXPECT_EQ (g.hover, "-0:00  -14.2 LUFS");
    g.graph.mouseMove (clickAt (g.graph, { 20, 20 }));
    EXPECT_FALSE (g.graph.isHovering());
}

TEST (HistoryGraph, TracesCoverOnlyTheEntriesThereAre)
{
    struct Row
    {
        int entries;
        float leftEnd;   // x where the momentary trace ends on the left; 0: no trace
    };
    // 60 entries of a 1200-entry window: 59/1199 of the plot, from its right edge.
    const Row rows[] = { { 60, 1430.0f - 59.0f / 1199.0f * 1372.0f }, { 1, 0.0f }, { 2000, 58.0f } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.entries);
        auto store = storeWith (r.entries);
        Graph g (store.get());
        g.graph.setTarget (-10.0f);
        // The graph's timer is ticked before each render; the next test relies on the same tick to
        // pick up new entries and window changes.
        g.graph.timerTick();
        const auto image = render (g.graph, juce::Colours::black);
        saveArtefact (image, "history_graph_" + juce::String (r.entries) + "_entries");

        // Every entry is -20 LUFS momentary, so the trace is a flat line on this row. Each column
        // is scanned for an accent-coloured pixel, keeping the first and last found.
        const int row = (int) g.graph.lufsToY (-20.0f);
        int left = -1, right = -1;
        for (int x = 58; x < 1430; ++x)
            if (colourDistance (image.getPixelAt (x, row).withAlpha (1.0f), kAccent) <= 60)
            {
                left = left < 0 ? x : left;
                right = x;
            }

        // The waiting text is detected by grey pixels in a box around the middle of the plot.
        const bool waiting = countPixels (image, { 600, 200, 240, 50 }, juce::Colour (0xff666666), 20) > 20;
        if (r.leftEnd <= 0.0f)
        {
            EXPECT_EQ (left, -1) << "no trace";
            EXPECT_TRUE (waiting) << "WAITING FOR AUDIO";
            continue;
        }
        EXPECT_FALSE (waiting);
        EXPECT_NEAR (left, r.leftEnd, 2.0f);
        EXPECT_NEAR (right, 1429, 1);
    }
}

TEST (HistoryGraph, TracesFollowNewEntriesAndTheWindow)
{
    // The traces are kept between paints: a new entry or another window redraws them.
    auto store = storeWith (60);
    Graph g (store.get());
    auto leftEnd = [&g]
    {
        g.graph.timerTick();
        const auto image = render (g.graph, juce::Colours::black);
        const int row = (int) g.graph.lufsToY (-20.0f);
        for (int x = 58; x < 1430; ++x)
            if (colourDistance (image.getPixelAt (x, row).withAlpha (1.0f), kAccent) <= 60)
                return (float) x;
        return -1.0f;
    };
    // After 60 more entries there are 119 gaps: 119/1199 of the plot in the 1200-entry window. A
    // 30 s window holds 300 entries, so the same 119 gaps cover 119/299 of the plot.
    EXPECT_NEAR (leftEnd(), 1430.0f - 59.0f / 1199.0f * 1372.0f, 2.0f);
    EXPECT_NEAR (leftEnd(), 1430.0f - 59.0f / 1199.0f * 1372.0f, 2.0f) << "unchanged";
    for (int i = 0; i < 60; ++i)
        store->append (-20.0f, -30.0f, -25.0f, -3.0f);
    EXPECT_NEAR (leftEnd(), 1430.0f - 119.0f / 1199.0f * 1372.0f, 2.0f) << "new entries";
    g.graph.setWindowSecs (30, false);
    EXPECT_NEAR (leftEnd(), 1430.0f - 119.0f / 299.0f * 1372.0f, 2.0f) << "another window";
    // A taller component keeps the plot's width, so the trace's left end must stay where it was.
    g.graph.setSize (1440, 500);
    EXPECT_NEAR (leftEnd(), 1430.0f - 119.0f / 299.0f * 1372.0f, 2.0f) << "another plot";
}

TEST (HistoryGraph, OnABackdropItIsOpaqueAndDrawsAsOnThatColour)
{
    // The frame and grids are kept as an image between frames: on a backdrop
    // the picture must be the one drawn straight onto that colour, and it must
    // follow the target and the window when they change.
    const juce::Colour backdrop (0xff080808);
    auto store = storeWith (300);
    // One graph paints its own backdrop; the other is painted straight onto the same colour.
    // Sampling every second pixel, the two images must differ by no more than a distance of 2.
    Graph onBackdrop (store.get()), plain (store.get());
    onBackdrop.graph.setBackdrop (backdrop);
    EXPECT_TRUE (onBackdrop.graph.isOpaque());
    EXPECT_FALSE (plain.graph.isOpaque());

    auto worstDifference = [&] {
        const auto a = render (onBackdrop.graph), b = render (plain.graph, backdrop);
        int worst = 0;
        for (int y = 0; y < a.getHeight(); y += 2)
            for (int x = 0; x < a.getWidth(); x += 2)
                worst = std::max (worst, colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));
        return worst;
    };
    EXPECT_LE (worstDifference(), 2);

    // The target line moves with the target, on the cached picture too.
    const auto targetRow = [&] (float lufs) {
        // A 3-row strip centred on the target line's rounded y, from x 100 to 1300.
        return juce::Rectangle<int> (100, juce::roundToInt (onBackdrop.graph.lufsToY (lufs)) - 1, 1200, 3);
    };
    const juce::Colour targetColour (0xffff5722);
    EXPECT_GT (countPixels (render (onBackdrop.graph), targetRow (-14.0f), targetColour, 60), 100);
    onBackdrop.graph.setTarget (-20.0f);
    const auto moved = render (onBackdrop.graph);
    EXPECT_GT (countPixels (moved, targetRow (-20.0f), targetColour, 60), 100);
    // No target-coloured pixels may remain at the old height, so the cached picture was redrawn
    // for the new target.
    EXPECT_EQ (countPixels (moved, targetRow (-14.0f), targetColour, 60), 0);

    // And the time grid with the window.
    plain.graph.setTarget (-20.0f);
    // The plain graph was given the same -20 target first, so both graphs again differ only by how
    // they were drawn.
    for (auto* g : { &onBackdrop, &plain })
        g->graph.setWindowSecs (600, false);
    EXPECT_LE (worstDifference(), 2);
}

TEST (HistoryGraph, ChipsNotifyEvenWhenUnchanged)
{
    Graph g;
    auto& graph = g.graph;
    // Chip 0 is the 30 s window and chip 5 the 1800 s one. A press on a chip notifies even when
    // the window is unchanged.
    const auto chip0 = graph.getChipArea (0).getCentre();
    graph.mouseDown (clickAt (graph, chip0));
    graph.mouseDown (clickAt (graph, chip0));
    graph.mouseDown (clickAt (graph, graph.getChipArea (5).getCentre()));
    EXPECT_EQ (g.windows, (std::vector<int> { 30, 30, 1800 }));
    EXPECT_EQ (graph.getWindowSecs(), 1800);

    g.windows.clear();
    // With the flag false, setWindowSecs never notifies. With true it notifies even when the value
    // is unchanged. Lengths are held to the range 10 to 1800 before the comparison and the notice.
    graph.setWindowSecs (1800, false);   // unchanged, not told
    graph.setWindowSecs (45, false);     // changed, not told
    graph.setWindowSecs (45, true);      // unchanged, told
    graph.setWindowSecs (5, true);       // held to 10
    graph.setWindowSecs (4000, false);   // held to 1800
    EXPECT_EQ (g.windows, (std::vector<int> { 45, 10 }));
    EXPECT_EQ (graph.getWindowSecs(), 1800);
}

TEST (HistoryGraph, TypeInOpensOnAHoldOrADoubleClickOnly)
{
    Graph g;
    auto& graph = g.graph;
    const auto box = graph.getTypeInArea().getCentre();

    // A quick click: released before the hold is over.
    graph.mouseDown (clickAt (graph, box));
    EXPECT_TRUE (graph.isClickPending());
    graph.mouseUp (clickAt (graph, box));
    g.runHold();
    EXPECT_EQ (graph.getTypeIn(), nullptr);

    // A press that turns into a drag does not open it either.
    graph.mouseDown (clickAt (graph, box));
    graph.mouseDrag (clickAt (graph, box + juce::Point<float> (6, 0)));
    g.runHold();
    EXPECT_EQ (graph.getTypeIn(), nullptr);

    // Held for the whole 350 ms.
    graph.mouseDown (clickAt (graph, box));
    g.runHold();
    ASSERT_NE (graph.getTypeIn(), nullptr);
    // The box opens showing the current 120 s window as "2:00", with all four characters selected,
    // and it sits exactly over the type-in area.
    EXPECT_EQ (graph.getTypeIn()->getText(), "2:00");
    EXPECT_EQ (graph.getTypeIn()->getHighlightedRegion(), juce::Range<int> (0, 4)) << "all selected";
    EXPECT_EQ (graph.getTypeIn()->getBounds(), graph.getTypeInArea().toNearestInt());
    EXPECT_EQ (g.delays, (std::vector<int> { 350, 350, 350 }));
    graph.closeTypeIn();
    EXPECT_EQ (graph.getTypeIn(), nullptr);

    // A double click opens at once; the hold that was started then finds nothing pending.
    graph.mouseDown (clickAt (graph, box));
    graph.mouseUp (clickAt (graph, box));
    graph.mouseDown (clickAt (graph, box, 2));
    graph.mouseDoubleClick (clickAt (graph, box, 2));
    EXPECT_NE (graph.getTypeIn(), nullptr);
    EXPECT_FALSE (graph.isClickPending());
    g.runHold();
    graph.closeTypeIn();
    EXPECT_TRUE (g.windows.empty());
}

TEST (HistoryGraph, TypedLengths)
{
    struct Row
    {
        const char* text;
        int window;     // after Return
        bool told;
    };
    // "0:05" is held up to 10 and "45:00" down to 1800. Unreadable, zero or empty text leaves the
    // 120 s window alone and notifies nothing.
    const Row rows[] = { { "1.5m", 90, true }, { "0:05", 10, true }, { "45:00", 1800, true }, { "abc", 120, false },
                         { "0:00", 120, false }, { "", 120, false }, { "7:30", 450, true } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        Graph g;
        g.graph.openTypeIn();
        ASSERT_NE (g.graph.getTypeIn(), nullptr);
        g.graph.getTypeIn()->setText (r.text, false);
        g.graph.getTypeIn()->onReturnKey();
        EXPECT_EQ (g.graph.getTypeIn(), nullptr) << "Return closes the box";
        EXPECT_EQ (g.graph.getWindowSecs(), r.window);
        EXPECT_EQ (g.windows, r.told ? std::vector<int> { r.window } : std::vector<int>());
    }

    // A length that is no chip lights the box's outline fully.
    Graph g;
    // (652, 9) lies on the top edge of the type-in area (596, 9, 112, 28). 90 s matches no chip,
    // so the outline there is drawn clearly greener.
    const juce::Point<int> outline (652, 9);
    const auto chipLength = render (g.graph, juce::Colours::black).getPixelAt (outline.x, outline.y);
    g.graph.setWindowSecs (90, false);
    const auto typedLength = render (g.graph, juce::Colours::black).getPixelAt (outline.x, outline.y);
    EXPECT_GT (typedLength.getGreen(), chipLength.getGreen() + 40);

    // Escape leaves the window alone; losing the focus commits, a moment later.
    g.graph.openTypeIn();
    g.graph.getTypeIn()->setText ("5:00", false);
    g.graph.getTypeIn()->onEscapeKey();
    EXPECT_EQ (g.graph.getTypeIn(), nullptr);
    g.graph.openTypeIn();
    g.graph.getTypeIn()->setText ("5:00", false);
    // Losing focus posts the commit, so the box is still open until the posted messages are run.
    g.graph.getTypeIn()->onFocusLost();
    EXPECT_NE (g.graph.getTypeIn(), nullptr) << "the commit is posted";
    drainPostedMessages();
    EXPECT_EQ (g.graph.getTypeIn(), nullptr);
    EXPECT_EQ (g.graph.getWindowSecs(), 300);

    // A posted commit that finds the box already closed does nothing.
    g.graph.openTypeIn();
    g.graph.getTypeIn()->setText ("1:00", false);
    g.graph.getTypeIn()->onFocusLost();
    // Escape closes the box before the posted commit runs; the commit then finds no box and the
    // window stays at 300.
    g.graph.getTypeIn()->onEscapeKey();
    drainPostedMessages();
    EXPECT_EQ (g.graph.getWindowSecs(), 300);
}

//==============================================================================
using EditorWithLiveTiles = EditorSuite;

// The graph sits at (10, 308) in the editor and behind every tile in child order. Chip 1 is the 60
// s window, which the pop-up box confirms as "HISTORY" / "1:00". The editor's tick passes the
// processor's target to the graph, and a drag to -16 writes it back to the processor and shows it
// in the box. A click on the title shows the QR overlay with the server address plus "/m/history".
TEST_F (EditorWithLiveTiles, HistoryGraphWiringAndScreenshotsOfAProgramme)
{
    auto editor = openEditor();
    auto& graph = editor->getHistoryGraph();
    EXPECT_EQ (graph.getBounds(), juce::Rectangle<int> (10, 308, 1440, 442));
    for (int i = 0; i < layout::numTiles; ++i)
        EXPECT_LT (editor->getIndexOfChildComponent (&graph), editor->getIndexOfChildComponent (editor->getTile ((layout::Tile) i)))
            << "behind the tiles";

    // The callbacks: a window change is confirmed, a target drag sets the target.
    graph.mouseDown (clickAt (graph, graph.getChipArea (1).getCentre()));
    EXPECT_EQ (editor->getHud().getTitle(), "HISTORY");
    EXPECT_EQ (editor->getHud().getValue(), "1:00");
    const float before = processor->targetLUFS.load();
    editor->tick();
    EXPECT_FLOAT_EQ (graph.getTarget(), before) << "the tick passes the target on";
    graph.mouseDown (clickAt (graph, { 700, graph.lufsToY (before) }));
    graph.mouseDrag (clickAt (graph, { 700, graph.lufsToY (-16.0f) }));
    graph.mouseUp (clickAt (graph, { 700, graph.lufsToY (-16.0f) }));
    EXPECT_FLOAT_EQ (processor->targetLUFS.load(), -16.0f);
    EXPECT_EQ (editor->getHud().getValue(), "-16.0 LUFS");
    graph.mouseDown (clickAt (graph, graph.getTitleArea().getCentre()));
    EXPECT_TRUE (editor->getQrOverlay().isVisible());
    EXPECT_EQ (editor->getQrOverlay().getUrl(), processor->getServerAddress() + "/m/history");
    editor->getQrOverlay().setVisible (false);

    // A minute of programme at 60 frames a second, with the history store
    // appended every 100 ms as the processor's timer does: music, then the
    // same widened, then its left channel against its own inverse.
    MusicLike music (48000.0);

    struct Passage
    {
        const char* name;
        double seconds;
        int kind;   // 0 music, 1 widened, 2 anti-phase
    };
    const Passage passages[] = { { "editor_tiles_music", 30.0, 0 }, { "editor_tiles_wide", 15.0, 1 }, { "editor_tiles_antiphase", 15.0, 2 } };

    // 800 samples at 48 kHz give 60 frames a second. Appending on frames where frame % 6 == 5
    // means one entry every 6 frames, that is every 100 ms.
    constexpr int kFrame = 800;   // samples per frame at 48 kHz
    juce::AudioBuffer<float> block (2, kFrame);
    juce::MidiBuffer midi;
    int64_t pos = 0;
    int frame = 0;
    float musicCorrelation = 0.0f;
    for (const auto& passage : passages)
    {
        const int frames = (int) (passage.seconds * 60.0);
        for (int f = 0; f < frames; ++f, ++frame)
        {
            for (int i = 0; i < kFrame; ++i, ++pos)
            {
                const float l = music (0, pos), r = music (1, pos);
                // Widening scales the side signal by 1.8, which lowers the channels' correlation.
                // The anti-phase passage sets R = -L, so the correlation is near -1 and the mid
                // signal is zero.
                const float mid = 0.5f * (l + r), side = 0.5f * (l - r);
                float outL = l, outR = r;
                if (passage.kind == 1)
                {
                    outL = mid + 1.8f * side;
                    outR = mid - 1.8f * side;
                }
                else if (passage.kind == 2)
                {
                    outL = l;
                    outR = -l;
                }
                block.setSample (0, i, outL);
                block.setSample (1, i, outR);
            }
            processor->processBlock (block, midi);
            if (frame % 6 == 5)
                processor->history.append (processor->momentary.load(), processor->shortTerm.load(),
                                           processor->integrated.load(), processor->truePeakMax.load());
            editor->tick();
        }

        SCOPED_TRACE (passage.name);
        const auto image = render (*editor);
        saveArtefact (image, passage.name);

        const float c = processor->phaseFeed.correlation.load();
        if (passage.kind == 0)
            musicCorrelation = c;
        // The first passage's correlation is kept and checked after every passage; the later
        // passages are compared against it.
        EXPECT_GT (musicCorrelation, 0.3f);
        if (passage.kind == 1)
        {
            EXPECT_LT (c, musicCorrelation - 0.2f) << "wider";
        }
        if (passage.kind == 2)
        {
            EXPECT_LT (c, -0.95f);
        }

        auto* phase = dynamic_cast<cvn::meters::LabPhaseMeter*> (editor->getTile (layout::phase));
        auto* rta = dynamic_cast<cvn::meters::LabRtaMeter*> (editor->getTile (layout::rta));
        ASSERT_NE (phase, nullptr);
        ASSERT_NE (rta, nullptr);
        const auto& glow = phase->getAfterglow();
        // The afterglow image must hold at least one pixel that is not transparent black, showing
        // that dots were drawn.
        EXPECT_LT (countPixels (glow, glow.getBounds(), juce::Colours::transparentBlack), glow.getWidth() * glow.getHeight())
            << "dots in the afterglow";
        // The spectrum is of the mid signal: an anti-phase passage has none.
        const auto& cols = rta->getAnalysis().getSmoothedColumns();
        // With the mid signal zero in the anti-phase passage, the loudest smoothed column stays
        // below -71 dB; the other passages must exceed -30 dB.
        const float loudest = *std::max_element (cols.begin(), cols.end());
        if (passage.kind == 2)
            EXPECT_LT (loudest, -71.0f);
        else
            EXPECT_GT (loudest, -30.0f) << "the partials show";
        // Traces, not the waiting text, in the plot.
        const auto plot = graph.getPlotArea().translated ((float) graph.getX(), (float) graph.getY()).toNearestInt();
        EXPECT_GT (countPixels (image, plot, kAccent, 40), 200);
    }

    for (auto slot : { layout::phase, layout::rta })
        saveArtefact (render (*editor->getTile (slot), juce::Colours::black),
                      "tile_live_" + editor->getTile (slot)->getLabel().toLowerCase());
    processor->targetLUFS = -23.0f;
}
