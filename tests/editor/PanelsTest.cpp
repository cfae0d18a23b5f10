// The two panels the editor builds, feeds and keeps hidden: the stereo VU
// panel and the loudness panel, standalone and in the editor.

#include "EditorFixture.h"
#include "RenderUtils.h"
#include "displays/LUFSMeter.h"
#include "displays/VUMeter.h"
#include "../MouseEvents.h"

#include <gtest/gtest.h>

using namespace zarnell::test;

namespace
{
using R = juce::Rectangle<int>;

// The red that the short-term colour checks compare exactly, and that the top of a full bar is
// matched against with a tolerance of 40.
const juce::Colour kRed { 0xffe83b3b };
} // namespace

//==============================================================================
TEST (VuPanel, LampLightsOnAnOverAndHoldsTwoSeconds)
{
    // A new panel starts with both lamps off. Here the third and fourth arguments of setLevels
    // drive the left and right lamps, and 0.999 stays below the level that lights one.
    VUMeterComponent panel;
    panel.setLevels (0.0f, 0.0f, 0.999f, 0.0f, -18.0f, -20.0f, -20.0f);
    EXPECT_FALSE (panel.isLampLit (0));
    EXPECT_FALSE (panel.isLampLit (1));

    // A right value of exactly 1.0 lights only lamp 1, so the over test includes 1.0 itself.
    // Dropping the left value to 0.5 keeps lamp 0 dark.
    panel.setLevels (0.0f, 0.0f, 0.5f, 1.0f, -18.0f, -20.0f, -20.0f);
    EXPECT_FALSE (panel.isLampLit (0));
    ASSERT_TRUE (panel.isLampLit (1));

    // The tick of the over counts as the first.
    int ticks = 0;
    // The loop is capped at 1000 ticks, so a lamp that never goes out fails the count instead of
    // hanging the test.
    while (panel.isLampLit (1) && ticks < 1000)
    {
        panel.timerTick();
        ++ticks;
    }
    // The lamp is still lit after 120 calls and goes out on the 121st. Any change to the hold
    // length or to how the panel counts ticks shows up in this number.
    EXPECT_EQ (ticks, 121);

    // An over on every tick keeps it lit.
    for (int i = 0; i < 600; ++i)
    {
        // This time the over is on the left, at 1.2. Each new over re-arms the hold before the
        // tick that would end it, so 600 ticks (far past 121) never see the lamp go dark.
        panel.setLevels (0.0f, 0.0f, 1.2f, 0.0f, -18.0f, -20.0f, -20.0f);
        panel.timerTick();
        // Streaming i names the first tick at which the hold ran out.
        ASSERT_TRUE (panel.isLampLit (0)) << i;
    }
}

TEST (VuPanel, LayoutAtDesignAndHalfSize)
{
    VUMeterComponent panel;
    panel.setSize (852, 396);
    EXPECT_FLOAT_EQ (panel.getScale(), 1.0f);
    // At scale 1 the faces are 410 wide, at x 10 and 432. That leaves 10-unit outer margins and a
    // 12-unit gap: 10 + 410 + 12 + 410 + 10 = 852. The RMS box sits 6 below the face's bottom edge
    // at 256. The lamp sits inside the top-right corner of face 0.
    EXPECT_EQ (panel.getFace (0).toNearestInt(), R (10, 34, 410, 222));
    EXPECT_EQ (panel.getFace (1).toNearestInt(), R (432, 34, 410, 222));
    EXPECT_EQ (panel.getRmsBox (1).toNearestInt(), R (432, 262, 410, 32));
    EXPECT_EQ (panel.getLamp (0).toNearestInt(), R (387, 43, 18, 18));

    panel.setSize (426, 198);   // held at 0.55 of the design and clipped
    EXPECT_FLOAT_EQ (panel.getScale(), 0.55f);
    // The face width is (width - 32 x scale) / 2, where 32 is both margins plus the gap. At 426
    // wide and the 0.55 floor this gives (426 - 17.6) / 2 = 204.2. At 852 and scale 1 it gives the
    // 410 above.
    EXPECT_FLOAT_EQ (panel.getFace (0).getWidth(), (426.0f - 32.0f * 0.55f) / 2.0f);
}

TEST (VuPanel, ClickRoutes)
{
    VUMeterComponent panel;
    panel.setSize (852, 396);
    // s converts design units to pixels (1 at this size), so the lamp-margin rows keep their
    // meaning at any scale.
    const float s = panel.getScale();
    const auto lamp = panel.getLamp (0);

    struct Row
    {
        const char* what;
        juce::Point<float> at;
        bool faceCallback;
        const char* expected;   // a route, "FACE", "SPEED" or "" for nothing
    };
    // The lamp's hit area reaches past its drawn square: 7 units outside still asks for /m/peak,
    // while 9 units outside falls through to the face beneath. The title row at y 18 lies above
    // the faces, which start at 34. A point exactly on a face's right edge is in the gap and hits
    // nothing.
    const Row rows[] = {
        { "lamp centre", lamp.getCentre(), true, "/m/peak" },
        { "7 outside the lamp", { lamp.getRight() + 7.0f * s, lamp.getCentreY() }, true, "/m/peak" },
        { "9 outside the lamp", { lamp.getX() - 9.0f * s, lamp.getCentreY() }, true, "/m/vul" },
        { "right lamp", panel.getLamp (1).getCentre(), true, "/m/peak" },
        { "left RMS box", panel.getRmsBox (0).getCentre(), true, "/m/rms" },
        { "right RMS box", panel.getRmsBox (1).getCentre(), true, "/m/rms" },
        { "left face", panel.getFace (0).getCentre(), true, "/m/vul" },
        { "right face", panel.getFace (1).getCentre(), true, "/m/vur" },
        { "title row", { 60.0f, 18.0f }, true, "/m/vu" },
        { "FACE", panel.getFaceButton().getCentre(), true, "FACE" },
        { "FACE without a callback", panel.getFaceButton().getCentre(), false, "" },
        { "SPEED", panel.getSpeedButton().getCentre(), true, "SPEED" },
        { "below the boxes", { 400.0f, 380.0f }, true, "" },
        { "face right edge (exclusive)", { panel.getFace (0).getRight(), 200.0f }, true, "" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        juce::String got;
        // The callbacks are set again on every row so each lambda captures this row's got. Because
        // got concatenates, two callbacks firing for one click would produce a combined string and
        // fail.
        panel.onQrRequest = [&] (const juce::String& path) { got += path; };
        // With onFaceClick null, a click on the FACE button produces nothing. It does not fall
        // through to a QR route.
        panel.onFaceClick = r.faceCallback ? std::function<void()> ([&] { got += "FACE"; }) : nullptr;
        panel.onSpeedClick = [&] { got += "SPEED"; };
        panel.mouseDown (clickAt (panel, r.at, 1, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (got, r.expected);
    }

    // Without a QR callback the meter regions do nothing.
    panel.onQrRequest = nullptr;
    // There is no expectation here: the click only has to return without calling the empty
    // onQrRequest.
    panel.mouseDown (clickAt (panel, lamp.getCentre(), 1, juce::ModifierKeys::leftButtonModifier));
}

TEST (VuPanel, Readouts)
{
    // -100 prints dashes while -99.9 already prints a number, so the cut-off lies between them.
    // Values are rounded to one decimal, so -18.04 becomes -18.0.
    EXPECT_EQ (VUMeterComponent::formatRms (-100.0f), "-- dBFS");
    EXPECT_EQ (VUMeterComponent::formatRms (-99.9f), "-99.9 dBFS");
    EXPECT_EQ (VUMeterComponent::formatRms (-18.04f), "-18.0 dBFS");
}

//==============================================================================
TEST (LoudnessPanel, BarScaleIsClamped)
{
    LUFSMeterComponent panel;
    panel.setSize (578, 396);
    const auto bar = panel.getShortTermBar();
    // At 578 x 396 the short-term bar runs from y 58 at the top to 348 at the bottom, 290 high.
    EXPECT_EQ (bar.toNearestInt(), R (46, 58, 26, 290));

    struct Row
    {
        float lufs, y;
    };
    // lufsToY maps -45 .. 0 LUFS linearly onto bottom .. top. For example, -22.5 is midway: 348 -
    // 290 / 2 = 203. Both ends clamp, so -50 stays at the bottom and +6 at the top.
    const Row rows[] = { { -50.0f, 348.0f }, { -45.0f, 348.0f }, { -22.5f, 203.0f }, { 0.0f, 58.0f }, { 6.0f, 58.0f } };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ (panel.lufsToY (r.lufs), r.y) << r.lufs;
}

TEST (LoudnessPanel, Readouts)
{
    struct Row
    {
        float shortTerm, integrated, lra, truePeak, target;
        const char* shortText;
        bool shortRed;
        const char* integratedText;
        const char* lraText;
        const char* truePeakText;
        juce::uint32 truePeakColour;
    };
    // Short-term equal to the target is already red, and -23.1 against -23 is white. An integrated
    // value of -70 prints dashes, and in that row the LRA also prints dashes although it is 7.
    // Short-term -61 prints dashes. The OVER marker and red colour start between a true peak of
    // -0.05 (printed -0.1, own colour) and -0.04 (printed -0.0). A true peak of -100 prints
    // dashes.
    const Row rows[] = {
        { -23.0f, -23.0f, 7.0f, -3.0f, -23.0f, "-23.0", true, "-23.0", "7.0", "TRUE PEAK MAX  -3.0 dBTP", 0xd9e9f2ec },
        { -23.1f, -70.0f, 7.0f, -1.0f, -23.0f, "-23.1", false, "--", "--", "TRUE PEAK MAX  -1.0 dBTP", 0xd9e9f2ec },
        { -61.0f, -59.9f, 0.0f, -0.05f, -23.0f, "--", false, "-59.9", "0.0", "TRUE PEAK MAX  -0.1 dBTP", 0xffcccc33 },
        { -10.0f, -12.0f, 3.2f, -0.04f, -14.0f, "-10.0", true, "-12.0", "3.2", "TRUE PEAK MAX  -0.0 dBTP   OVER", 0xffe83b3b },
        { -10.0f, -12.0f, 3.2f, -100.0f, -14.0f, "-10.0", true, "-12.0", "3.2", "TRUE PEAK MAX  -- dBTP", 0xd9e9f2ec },
    };
    // All rows run in order on one panel, so each row also checks that nothing from the previous
    // row's values stays in the readouts.
    LUFSMeterComponent panel;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.truePeakText);
        // Only the short-term, integrated, LRA, true peak and target arguments change between
        // rows; the rest are held fixed.
        panel.setValues (-20.0f, r.shortTerm, r.integrated, r.lra, r.truePeak, -10.0f, r.target, true, false);
        EXPECT_EQ (panel.shortTermText(), r.shortText);
        EXPECT_EQ (panel.shortTermColour(), r.shortRed ? kRed : juce::Colours::white);
        EXPECT_EQ (panel.integratedText(), r.integratedText);
        EXPECT_EQ (panel.lraText(), r.lraText);
        EXPECT_EQ (panel.truePeakText(), r.truePeakText);
        EXPECT_EQ (panel.truePeakColour().getARGB(), r.truePeakColour);
    }
}

TEST (LoudnessPanel, PulseWraps)
{
    LUFSMeterComponent panel;
    for (int i = 0; i < 188; ++i)
        panel.timerTick();
    // The phase grows by 1/30 rad a tick. After 188 ticks it is about 6.267, still below 2 pi
    // (about 6.283).
    EXPECT_NEAR (panel.getPulsePhase(), 188.0f / 30.0f, 1.0e-4f);   // just under 2 pi
    panel.timerTick();
    // The 189th tick crosses 2 pi, and the phase wraps by subtracting 2 pi rather than resetting
    // to zero.
    EXPECT_NEAR (panel.getPulsePhase(), 189.0f / 30.0f - juce::MathConstants<float>::twoPi, 1.0e-4f);
}

TEST (LoudnessPanel, ClickRoutes)
{
    LUFSMeterComponent panel;
    panel.setSize (578, 396);
    struct Row
    {
        const char* what;
        juce::Point<float> at;
        bool callbacks;
        const char* expected;
    };
    // Both the integrated box and the RESET button route to onReset. A null onReset or
    // onAutoToggle swallows the click. Every other region asks for the loudness route.
    const Row rows[] = {
        { "integrated box", panel.getIntegratedBox().getCentre(), true, "RESET" },
        { "RESET", panel.getResetButton().getCentre(), true, "RESET" },
        { "RESET without a callback", panel.getResetButton().getCentre(), false, "" },
        { "AUTO", panel.getAutoButton().getCentre(), true, "AUTO" },
        { "AUTO without a callback", panel.getAutoButton().getCentre(), false, "" },
        { "LRA box", panel.getLraBox().getCentre(), true, "/m/lufs" },
        { "a bar", panel.getShortTermBar().getCentre(), true, "/m/lufs" },
        { "short-term box", panel.getShortTermBox().getCentre(), true, "/m/lufs" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        juce::String got;
        panel.onQrRequest = [&] (const juce::String& path) { got += path; };
        panel.onReset = r.callbacks ? std::function<void()> ([&] { got += "RESET"; }) : nullptr;
        panel.onAutoToggle = r.callbacks ? std::function<void()> ([&] { got += "AUTO"; }) : nullptr;
        panel.mouseDown (clickAt (panel, r.at, 1, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (got, r.expected);
    }
}

TEST (LoudnessPanel, BarsAreDrawnToTheirLevel)
{
    LUFSMeterComponent panel;
    panel.setSize (578, 396);
    const auto bar = [&] (float m) {
        // Only the momentary value, the first argument, varies; the other levels sit at their
        // floors so that only this bar is filled.
        panel.setValues (m, -100.0f, -100.0f, 0.0f, -100.0f, -100.0f, -23.0f, true, false);
        return render (panel);
    };
    // The 4-pixel inset keeps the sampled strips inside the bar's edge.
    const auto mBar = panel.getMomentaryBar().toNearestInt().reduced (4);
    const auto bottomStrip = mBar.withTrimmedTop (mBar.getHeight() - 20);
    const auto topStrip = mBar.withHeight (20);
    const juce::Colour empty (0xff161616), green (0xff00ff41);

    auto image = bar (-50.0f);   // clamped to the bottom: looks empty
    // -50 clamps to the bottom, as the scale test shows, so every pixel of the lowest 20 rows
    // keeps the empty fill.
    EXPECT_EQ (countPixels (image, bottomStrip, empty, 4), bottomStrip.getWidth() * bottomStrip.getHeight());
    image = bar (0.0f);          // full, red at the top, green at the bottom
    EXPECT_EQ (countPixels (image, bottomStrip, green, 4), bottomStrip.getWidth() * bottomStrip.getHeight());
    // Only more than half of the top strip has to be red, with a tolerance of 40, which allows for
    // blending near the top.
    EXPECT_GT (countPixels (image, topStrip, kRed, 40), topStrip.getWidth() * topStrip.getHeight() / 2);
}

//==============================================================================
// Pictures for people to look at: each panel on its own, made visible, at its
// design size and at half of it (where it stops shrinking and is clipped).
TEST (Panels, Screenshots)
{
    VUMeterComponent vu;
    vu.setLevels (-3.0f, 1.5f, 0.7f, 1.0f, -18.0f, -21.34f, -100.0f);
    vu.setSwitches (true, false);

    LUFSMeterComponent loudness;
    loudness.setValues (-16.2f, -14.0f, -15.3f, 6.4f, -0.02f, -11.8f, -14.0f, true, true);
    // Ten ticks move the loudness pulse off phase zero before the pictures are taken.
    for (int i = 0; i < 10; ++i)
        loudness.timerTick();

    struct Shot
    {
        juce::Component* panel;
        int w, h;
        const char* name;
    };
    const Shot shots[] = {
        { &vu, 852, 396, "vu_panel_852x396" },
        { &vu, 426, 198, "vu_panel_426x198" },
        { &loudness, 578, 396, "loudness_panel_578x396" },
        { &loudness, 289, 198, "loudness_panel_289x198" },
    };
    // Each shot resizes one of the two shared panels. The 426 x 198 and 289 x 198 sizes are half
    // the design, below the 0.55 floor, so those pictures show clipping.
    for (const auto& shot : shots)
    {
        shot.panel->setSize (shot.w, shot.h);
        const auto image = render (*shot.panel, juce::Colour (0xff080808));
        // The only check is that the file was written; the images exist to be looked at.
        EXPECT_TRUE (saveArtefact (image, shot.name).existsAsFile()) << shot.name;
    }

    // The MD face with a TRADITIONAL speed.
    vu.setSwitches (false, true);
    vu.setSize (852, 396);
    saveArtefact (render (vu, juce::Colour (0xff080808)), "vu_panel_md_852x396");

    // The lit right lamp is red, the unlit left one green.
    const auto image = render (vu);
    // The right level of 1.0 set at the start lit lamp 1. The pixel read is 5 pixels right of each
    // lamp's centre.
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (vu.getLamp (1).getCentreX() + 5.0f), juce::roundToInt (vu.getLamp (1).getCentreY())).getRed(), 0xff);
    EXPECT_GT (image.getPixelAt (juce::roundToInt (vu.getLamp (0).getCentreX() + 5.0f), juce::roundToInt (vu.getLamp (0).getCentreY())).getGreen(), 0xf0);
}

//==============================================================================
using EditorPanels = EditorSuite;

TEST_F (EditorPanels, BuiltLaidOutFedAndHidden)
{
    auto editor = openEditor();
    struct Row
    {
        const char* what;
        juce::Component* c;
        R bounds;
    };
    // In the editor the VU panel ends at x 862 and the loudness panel starts 10 later, at 872. The
    // knob captions, knobs and readouts are laid out in two columns 96 apart.
    const Row rows[] = {
        { "VU panel", &editor->getVuPanel(), R (10, 62, 852, 396) },
        { "loudness panel", &editor->getLoudnessPanel(), R (872, 62, 578, 396) },
        { "SPEED caption", const_cast<KnobCaption*> (&editor->getSpeedCaption()), R (340, 304, 96, 20) },
        { "CAL caption", const_cast<KnobCaption*> (&editor->getCalCaption()), R (436, 304, 96, 20) },
        { "SPEED knob", &editor->getSpeedKnob(), R (360, 322, 56, 56) },
        { "CAL knob", &editor->getCalKnob(), R (456, 322, 56, 56) },
        { "SPEED readout", editor->getSpeedReadout(), R (346, 380, 84, 20) },
        { "CAL readout", editor->getCalReadout(), R (442, 380, 84, 20) },
    };
    // Every child must exist, be parented to the editor itself and be hidden, even though each one
    // has been given its bounds.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        ASSERT_NE (r.c, nullptr);
        EXPECT_EQ (r.c->getParentComponent(), editor.get());
        EXPECT_EQ (r.c->getBounds(), r.bounds);
        EXPECT_FALSE (r.c->isVisible());
    }
    EXPECT_EQ (editor->getCalCaption().text, "CAL");
    // 15 is the CAL readout's text size at the default editor size; the halved layout below holds
    // it at 12.
    EXPECT_FLOAT_EQ (editor->getCalReadout()->getTextSize(), 15.0f);

    editor->setSize (730, 380);   // s = 0.5: captions and readouts keep a 12-unit minimum
    // The VU bounds are exactly half of the default ones, from (10, 62, 852, 396) to (5, 31, 426,
    // 198).
    EXPECT_EQ (editor->getVuPanel().getBounds(), R (5, 31, 426, 198));
    EXPECT_FLOAT_EQ (editor->getSpeedCaption().captionSize, 12.0f);
    EXPECT_FLOAT_EQ (editor->getSpeedReadout()->getTextSize(), 12.0f);
    EXPECT_FALSE (editor->getVuPanel().isVisible());
    EXPECT_FALSE (editor->getCalReadout()->isVisible());

    // Fed on every tick.
    processor->peakL = 1.0f;
    processor->shortTerm = -14.0f;
    processor->targetLUFS = -14.0f;
    // tick() reads the processor's fields into both panels, so values set directly on the
    // processor appear after a single call.
    editor->tick();
    // A left peak of 1.0 lights the left lamp, the same threshold as in the standalone lamp test.
    EXPECT_TRUE (editor->getVuPanel().isLampLit (0));
    EXPECT_EQ (editor->getLoudnessPanel().shortTermText(), "-14.0");
    // Short-term equal to the target is red, as in the loudness readout rows.
    EXPECT_EQ (editor->getLoudnessPanel().shortTermColour(), kRed);
    // These set the processor back to quiet values after the test.
    processor->peakL = 0.0f;
    processor->shortTerm = -100.0f;
    processor->targetLUFS = -23.0f;
}
