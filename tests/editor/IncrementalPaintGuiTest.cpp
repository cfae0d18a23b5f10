// The editor repaints only what changes (needs a 24-bit display). Whatever it
// skips, the window must still show exactly what a full paint of the same
// state draws: after every frame of a sequence the pixels are read back from
// the X server and compared with a fresh paint of the whole editor, drawn
// with every kept image thrown away first.

#include "EditorFixture.h"
#include "RenderUtils.h"
#include "RepaintRecorder.h"
#include "../MessagePump.h"
#include "../MouseEvents.h"
#include "../TestSignals.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace zarnell::test;
namespace layout = cvn::shell::layout;

namespace
{
/** A connection of our own to the X server, to read back what a window shows. */
class XReader
{
public:
    XReader() : display (XOpenDisplay (nullptr)) {}
    ~XReader()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const noexcept { return display != nullptr; }
    int depth() const { return DefaultDepth (display, DefaultScreen (display)); }

    /** The window's pixels as the server holds them. */
    juce::Image read (::Window window, int w, int h)
    {
        XSync (display, False);
        juce::Image image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        XImage* x = XGetImage (display, window, 0, 0, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap);
        if (x == nullptr)
            return {};
        const auto channel = [] (unsigned long pixel, unsigned long mask)
        {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0)
            {
                mask >>= 1;
                ++shift;
            }
            return (juce::uint8) ((pixel >> shift) & mask);
        };
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int px = 0; px < w; ++px)
            {
                const unsigned long p = XGetPixel (x, px, y);
                data.setPixelColour (px, y, juce::Colour (channel (p, x->red_mask), channel (p, x->green_mask),
                                                          channel (p, x->blue_mask)));
            }
        XDestroyImage (x);
        return image;
    }

private:
    Display* display;
};

struct Comparison
{
    int worst = 256;
    juce::Point<int> where;
    int differing = 0;
    juce::Rectangle<int> differingArea;
    juce::Image screen, full;
};

/** Screen against a full paint, red, green and blue (the window has no alpha). */
Comparison compareWithFullPaint (ZarnellEditor& editor, XReader& x)
{
    Comparison c;
    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return c;
    peer->performAnyPendingRepaintsNow();
    c.screen = x.read ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), editor.getWidth(), editor.getHeight());
    editor.dropKeptImages();
    c.full = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    if (! c.screen.isValid() || c.screen.getBounds() != c.full.getBounds())
        return c;

    c.worst = 0;
    const juce::Image::BitmapData a (c.screen, juce::Image::BitmapData::readOnly), b (c.full, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.height; ++y)
        for (int px = 0; px < a.width; ++px)
        {
            const int d = colourDistance (a.getPixelColour (px, y).withAlpha ((juce::uint8) 255),
                                          b.getPixelColour (px, y).withAlpha ((juce::uint8) 255));
            if (d > 0)
            {
                ++c.differing;
                c.differingArea = c.differingArea.isEmpty() ? juce::Rectangle<int> (px, y, 1, 1)
                                                            : c.differingArea.getUnion ({ px, y, 1, 1 });
            }
            if (d > c.worst)
            {
                c.worst = d;
                c.where = { px, y };
            }
        }
    return c;
}

/** Waits until the window shows what a full paint draws. Repaints reach the
    server a little later than they are asked for, so a match may take a few
    rounds of the message loop; a region that was never repainted never
    matches, and the deadline then reports it. */
void expectScreenIsAFullPaint (ZarnellEditor& editor, XReader& x, const juce::String& step)
{
    Comparison last;
    const bool matched = pumpUntil ([&] {
        last = compareWithFullPaint (editor, x);
        return last.worst == 0;
    }, 8000);
    if (! matched)
    {
        saveArtefact (last.screen, "incremental_" + step + "_screen");
        saveArtefact (last.full, "incremental_" + step + "_full");
    }
    EXPECT_TRUE (matched) << step << ": the window differs from a full paint by " << last.worst << " at ("
                          << last.where.x << ", " << last.where.y << "); " << last.differing << " pixels differ within "
                          << last.differingArea.toString() << "; screen " << last.screen.getPixelAt (last.where.x, last.where.y).toString()
                          << ", full paint " << last.full.getPixelAt (last.where.x, last.where.y).toString();
}

/** Runs one 60 Hz frame of audio (800 samples at 48 kHz) through the processor. */
void feedFrame (ZarnellProcessor& p, const std::function<float (int, int64_t)>& signal, int64_t& pos)
{
    juce::AudioBuffer<float> block (2, 800);
    for (int i = 0; i < block.getNumSamples(); ++i, ++pos)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, i, signal (c, pos));
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
}
} // namespace

using IncrementalPaint = EditorSuite;

TEST_F (IncrementalPaint, TheWindowAlwaysShowsAFullPaintOfTheSameState)
{
    XReader x;
    ASSERT_TRUE (x.isOpen());
    ASSERT_GE (x.depth(), 24) << "pixels are compared exactly: run on a 24-bit display";

    processor->prepareToPlay (48000.0, 800);
    processor->referenceLevel = -10.0f;
    processor->meterFace = 1;

    auto editor = openEditor();
    // The test steps the frames itself, so that each comparison sees one state.
    editor->stopTicking();
    juce::Desktop::setMousePosition ({ 1900, 1190 });   // away from the window
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->getPeer() != nullptr && editor->isShowing(); }));
    auto& recorder = RepaintRecorder::attachAnchoredTo (*editor);

    MusicLike music (48000.0);
    int64_t pos = 0;
    int frame = 0;
    auto musicFrame = [&] {
        feedFrame (*processor, [&] (int c, int64_t i) { return music (c, i); }, pos);
        if (++frame % 6 == 0)   // the history's 10 Hz against the editor's 60
            processor->history.append (processor->momentary.load(), processor->shortTerm.load(),
                                       processor->integrated.load(), processor->truePeakMax.load());
        editor->tick();
    };
    auto silentFrame = [&] {
        feedFrame (*processor, [] (int, int64_t) { return 0.0f; }, pos);
        editor->tick();
    };

    editor->tick();
    expectScreenIsAFullPaint (*editor, x, "open");

    // Music: needles, numbers, goniometer, spectrum and traces all move. Each
    // part repaints only what a frame changes in it, so every frame of the
    // first ones is compared: a pixel left out of a repaint stays wrong.
    for (int f = 1; f <= 30; ++f)
    {
        musicFrame();
        if (f <= 14 || f % 10 == 0)
            expectScreenIsAFullPaint (*editor, x, "music_" + juce::String (f));
    }

    // Silence until everything has come to rest (the held peak falls for
    // the longest: 1.5 s of hold, then 20 dB/s): then a tick paints nothing.
    for (int f = 0; f < 600; ++f)
        silentFrame();
    // A window's worth of silence in the history too: its traces lie flat,
    // and a new entry of the same readings changes none of their pixels.
    for (int i = 0; i < 1300; ++i)
        processor->history.append (processor->momentary.load(), processor->shortTerm.load(),
                                   processor->integrated.load(), processor->truePeakMax.load());
    silentFrame();
    expectScreenIsAFullPaint (*editor, x, "silence");
    auto* phase = dynamic_cast<cvn::meters::LabPhaseMeter*> (editor->getTile (layout::phase));
    auto* rta = dynamic_cast<cvn::meters::LabRtaMeter*> (editor->getTile (layout::rta));
    ASSERT_NE (phase, nullptr);
    ASSERT_NE (rta, nullptr);
    EXPECT_TRUE (phase->isSettled());
    for (float v : rta->getShownCurve())
        ASSERT_NEAR (v, -72.0f, 0.01f);
    recorder.take();
    for (int f = 0; f < 30; ++f)
    {
        if (f % 6 == 0)
            processor->history.append (processor->momentary.load(), processor->shortTerm.load(),
                                       processor->integrated.load(), processor->truePeakMax.load());
        silentFrame();
    }
    const auto restArea = recorder.take();
    EXPECT_TRUE (restArea.isEmpty()) << "nothing changes, nothing is painted; yet painted: " << restArea.getBounds().toString();

    // With music the meters repaint, the header (its tagline at rest by now) does not.
    musicFrame();
    recorder.take();
    musicFrame();
    const auto musicArea = recorder.take();
    EXPECT_FALSE (musicArea.isEmpty());
    EXPECT_FALSE (musicArea.intersects (juce::Rectangle<int> (0, 0, editor->getWidth(), 58))) << "the header stays";

    // The reference level and the face setting redraw the kept dial faces.
    processor->referenceLevel = -18.0f;
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "reference");
    processor->meterFace = 0;
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "face");

    for (int i = 0; i < layout::numTiles; ++i)
        if (auto* tile = editor->getTile ((layout::Tile) i))
            tile->setPalette (&cvn::shell::palettes()[3]);
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "palette");

    // Hover: a tile's border and the graph's line (which also shows in the header).
    auto* vu = editor->getTile (layout::vuLeft);
    vu->mouseEnter (mouseEventOn (*vu, { 20, 20 }, { 20, 20 }));
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "hover_tile");
    vu->mouseExit (mouseEventOn (*vu, { 20, 20 }, { 20, 20 }));
    auto& graph = editor->getHistoryGraph();
    for (float fx : { 0.5f, 0.6f })
    {
        const auto p = graph.getPlotArea().getRelativePoint (fx, 0.5f);
        graph.mouseMove (mouseEventOn (graph, p, p));
        musicFrame();
        expectScreenIsAFullPaint (*editor, x, "hover_graph_" + juce::String (fx));
    }
    graph.mouseExit (mouseEventOn (graph, {}, {}));
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "hover_gone");

    // The QR overlay over moving meters, and after it closes.
    editor->showQrFor ("/m/all", "ALL METERS");
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "qr_open");
    editor->getQrOverlay().setVisible (false);
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "qr_closed");

    // Another size: every kept image is drawn again for it.
    editor->setSize (1168, 608);
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "resized");

    // The history store wraps (more entries than it holds).
    for (int i = 0; i < cvn::master::LoudnessHistory::kCapacity + 500; ++i)
        processor->history.append (-30.0f + 10.0f * std::sin ((float) i * 0.05f), -25.0f, -23.0f, -1.0f);
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "history_wrap");
    musicFrame();
    expectScreenIsAFullPaint (*editor, x, "after_wrap");

    editor->removeFromDesktop();
    processor->referenceLevel = -10.0f;
    processor->meterFace = 1;
    processor->prepareToPlay (48000.0, 512);
}
