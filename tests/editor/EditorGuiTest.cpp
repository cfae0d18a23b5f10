// Editor tests that need a display (run under xvfb-run): the system clipboard,
// real keyboard focus, and the editor in a window as a host would show it.

#include "EditorFixture.h"
#include "editor/Taglines.h"
#include "../MessagePump.h"
#include "../MouseEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every block the program allocates through operator new is counted, so that a
// test can tell whether repeating an action leaves blocks behind. (JUCE's own
// leak detector is only compiled into debug builds; this works in any build.)
namespace
{
std::atomic<long long> liveBlocks { 0 };
}

void* operator new (std::size_t n)
{
    if (void* p = std::malloc (n == 0 ? 1 : n))
    {
        liveBlocks.fetch_add (1, std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[] (std::size_t n) { return operator new (n); }
void operator delete (void* p) noexcept
{
    if (p != nullptr)
    {
        liveBlocks.fetch_sub (1, std::memory_order_relaxed);
        std::free (p);
    }
}
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }

using namespace zarnell::test;

using EditorOnScreen = EditorSuite;

TEST_F (EditorOnScreen, CopyLinkPutsTheAllMetersAddressOnTheClipboard)
{
    auto editor = openEditor();
    juce::SystemClipboard::copyTextToClipboard ("something else");
    editor->mouseDown (clickAt (*editor, editor->getCopyLinkButtonArea().getCentre()));

    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), processor->getServerAddress() + "/m/all");
    EXPECT_TRUE (editor->getHud().isVisible());
    EXPECT_EQ (editor->getHud().getTitle(), "IOS LINK");
    EXPECT_EQ (editor->getHud().getValue(), "COPIED");
    EXPECT_FALSE (editor->getQrOverlay().isVisible());
}

TEST_F (EditorOnScreen, TheOpenOverlayHasTheFocusEscapeClosesItOtherKeysReachTheEditor)
{
    struct Keys final : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            last = key;
            return true;
        }
        juce::KeyPress last;
    };

    auto editor = openEditor();
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (100);
    Keys keys;
    editor->addKeyListener (&keys);

    editor->showQrFor ("/m/lufs", "LOUDNESS");
    pumpMessages (50);
    auto& overlay = editor->getQrOverlay();
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (overlay.hasKeyboardFocus (false));

    peer->handleKeyPress (juce::KeyPress ('q'));
    EXPECT_EQ (keys.last, juce::KeyPress ('q'));
    EXPECT_TRUE (overlay.isVisible());

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_NE (keys.last, juce::KeyPress (juce::KeyPress::escapeKey)) << "escape was consumed";

    editor->removeKeyListener (&keys);
    editor->removeFromDesktop();
}

TEST_F (EditorOnScreen, TheWindowsRefreshesTickTheMeters)
{
    // Nobody calls the tick here: the display's refreshes do, once the editor
    // is in a window, and no longer once the ticking is stopped.
    auto editor = openEditor();
    auto* vu = dynamic_cast<cvn::meters::LabVuMeter*> (editor->getTile (cvn::shell::layout::vuLeft));
    ASSERT_NE (vu, nullptr);
    const float before = processor->vuL.load();
    processor->vuL = -3.0f;
    pumpMessages (100);
    EXPECT_NE (vu->getShownReading(), -3.0f) << "no window, no refreshes";

    editor->addToDesktop (0);
    editor->setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return vu->getShownReading() == -3.0f; }));

    editor->stopTicking();
    processor->vuL = -7.0f;
    pumpMessages (200);
    EXPECT_EQ (vu->getShownReading(), -3.0f);

    processor->vuL = before;
    editor->removeFromDesktop();
}

TEST_F (EditorOnScreen, OpeningAndClosingTwentyTimesLeavesNothingBehind)
{
    auto cycle = [] {
        auto editor = openEditor();
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->showQrFor ("/m/all", "ALL METERS");
        pumpMessages (40);   // a few timer ticks and paints
        editor->removeFromDesktop();
        editor.reset();
        pumpMessages (10);
    };

    // The first openings fill the program's caches (typefaces, glyphs, fonts).
    // Each editor shows one of ten taglines at random, so their glyphs are
    // cached up front rather than whenever chance first picks each one.
    for (int i = 0; i < 10; ++i)
        cycle();
    {
        juce::Image scratch (juce::Image::ARGB, 1460, 60, true);
        juce::Graphics g (scratch);
        for (const auto& phrase : cvn::legacy::meterPhrases())
            cvn::legacy::drawTagline (g, phrase, 1.0f, juce::Colours::green, 1.0f, 868);

        // JUCE's glyph cache adds slots whenever misses outweigh hits, and an
        // editor that repaints only what changes draws few glyphs to hit with:
        // it could grow in the middle of the measurement. Cycling many more
        // glyphs than it holds grows it once, now, past what an editor uses.
        juce::String ascii;
        for (juce::juce_wchar c = 32; c < 127; ++c)
            ascii += juce::String::charToString (c);
        for (int round = 0; round < 30; ++round)
            for (float height = 9.0f; height < 40.0f; height += 3.0f)
                for (const auto& font : { cvn::shell::mono (height, true), cvn::shell::mono (height, false),
                                          juce::Font (height, juce::Font::bold), juce::Font (height, juce::Font::italic) })
                {
                    g.setFont (font);
                    g.drawSingleLineText (ascii, 0, 40);
                }
    }
    // Caches keyed by the live readings' text (glyph runs of changing numbers)
    // keep settling for a while; a leak grows without end, so measure a second
    // window of twenty after the first.
    for (int i = 0; i < 20; ++i)
        cycle();
    const long long before = liveBlocks.load();
    for (int i = 0; i < 20; ++i)
        cycle();
    const long long after = liveBlocks.load();

    // A leaked editor would leave hundreds of blocks a cycle behind; allow a
    // little slack for caches that settle late, well under one block a cycle.
    EXPECT_LT (after - before, 20) << "blocks left behind by 20 editors";
}
