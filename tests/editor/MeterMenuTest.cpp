// The METER menu and the settings actions behind it.

#include "EditorFixture.h"
#include "editor/MeterMenu.h"

#include <gtest/gtest.h>

#include <set>

using namespace zarnell::test;
using cvn::legacy::MeterMenu;

namespace
{
// The five processor settings that the menu, panels and knobs change, compared as one value.
// autoReset defaults to true, so a four-value initialiser means auto reset on.
struct Settings
{
    int face, speed;
    float ref, ms;
    bool autoReset = true;
};

void store (ZarnellProcessor& p, const Settings& s)
{
    p.meterFace = s.face;
    p.vuSpeed = s.speed;
    p.referenceLevel = s.ref;
    p.vuSpeedMs = s.ms;
    p.lufsAutoReset = s.autoReset;
}

// Reads the settings in the same field order as the aggregate initialiser of Settings.
Settings load (const ZarnellProcessor& p)
{
    return { p.meterFace.load(), p.vuSpeed.load(), p.referenceLevel.load(), p.vuSpeedMs.load(), p.lufsAutoReset.load() };
}

// Floats are compared exactly: the tests expect the values written to be read back unchanged from
// the atomics.
bool operator== (const Settings& a, const Settings& b)
{
    return a.face == b.face && a.speed == b.speed && a.ref == b.ref && a.ms == b.ms && a.autoReset == b.autoReset;
}

// Lets gtest print both Settings values when an EXPECT_EQ fails.
std::ostream& operator<< (std::ostream& o, const Settings& s)
{
    return o << "{face " << s.face << ", speed " << s.speed << ", ref " << s.ref << ", ms " << s.ms << ", auto "
             << s.autoReset << "}";
}

struct Hud
{
    const char* title;   // null: no message
    const char* value;
};

// A null title expects the HUD to be hidden. If it is shown anyway, the failure prints its title
// and value.
void expectHud (ZarnellEditor& editor, const Hud& hud)
{
    auto& h = editor.getHud();
    if (hud.title == nullptr)
    {
        EXPECT_FALSE (h.isVisible()) << h.getTitle() << " " << h.getValue();
        return;
    }
    EXPECT_TRUE (h.isVisible());
    EXPECT_EQ (h.getTitle(), hud.title);
    EXPECT_EQ (h.getValue(), hud.value);
}
} // namespace

TEST (MeterMenu, RootItemsInOrder)
{
    // Current is face 1, speed 0, -18 dBFS and 300 ms. The non-recursing iterator visits only the
    // root items.
    const auto menu = MeterMenu::build ({ 1, 0, -18.0f, 300.0f }, nullptr);
    juce::StringArray seen;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Each item is prefixed with "# " for a section header, "> " for a submenu, or its id
        // otherwise.
        seen.add ((item.isSectionHeader ? "# " : item.subMenu != nullptr ? "> " : juce::String (item.itemID) + " ")
                  + item.text);
    }
    EXPECT_EQ (seen.joinIntoString ("|"),
               "# FACE|2 MD|1 TRADITIONAL|# SPEED|3 MD|4 TRADITIONAL|> CAL  (-18 dBFS)|> BALLISTICS  (300 ms)");

    // A recursing iterator reaches the submenu items. Ids 100 to 199 are calibration, for example
    // 118 for -18 dBFS, and ids from 200 up are ballistics, 200 above the milliseconds, for
    // example 500 for 300 ms.
    juce::StringArray calibration, ballistics;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID >= 100 && item.itemID < 200)
            calibration.add (juce::String (item.itemID) + " " + item.text);
        else if (item.itemID >= 200)
            ballistics.add (juce::String (item.itemID) + " " + item.text);
    }
    EXPECT_EQ (calibration.joinIntoString ("|"),
               "108 0 VU = -8 dBFS|110 0 VU = -10 dBFS|112 0 VU = -12 dBFS|114 0 VU = -14 dBFS|116 0 VU = -16 dBFS|"
               "118 0 VU = -18 dBFS|120 0 VU = -20 dBFS|124 0 VU = -24 dBFS");
    EXPECT_EQ (ballistics.joinIntoString ("|"), "300 100 ms|350 150 ms|400 200 ms|500 300 ms|600 400 ms|800 600 ms");
}

TEST (MeterMenu, TicksAndTitlesFollowTheSettings)
{
    struct Row
    {
        MeterMenu::Current current;
        std::set<int> ticked;
        const char* calTitle;
        const char* ballisticsTitle;
    };
    // -17.6 rounds to -18, ticking 118. -17.5 ties to even and also gives -18, and 300.4 rounds to
    // 300, ticking 500. A face other than 1, even 7, ticks MD. A level or time not in the lists
    // ticks nothing there, yet its title still shows the value.
    const Row rows[] = {
        { { 1, 0, -17.6f, 150.0f }, { 1, 3, 118, 350 }, "CAL  (-18 dBFS)", "BALLISTICS  (150 ms)" },
        { { 0, 1, -17.5f, 300.4f }, { 2, 4, 118, 500 }, "CAL  (-18 dBFS)", "BALLISTICS  (300 ms)" },   // ties to even
        { { 7, 1, -9.0f, 250.0f }, { 2, 4 }, "CAL  (-9 dBFS)", "BALLISTICS  (250 ms)" },   // nothing in the lists
        { { 1, 1, -24.0f, 600.0f }, { 1, 4, 124, 800 }, "CAL  (-24 dBFS)", "BALLISTICS  (600 ms)" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.calTitle);
        const auto menu = MeterMenu::build (r.current, nullptr);
        std::set<int> ticked;
        juce::StringArray submenus;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isTicked)
                ticked.insert (item.itemID);
            if (item.subMenu != nullptr)
                submenus.add (item.text);
            // Every item other than a section header must be enabled.
            if (! item.isSectionHeader)
            {
                EXPECT_TRUE (item.isEnabled);
            }
        }
        EXPECT_EQ (ticked, r.ticked);
        EXPECT_EQ (submenus, juce::StringArray (r.calTitle, r.ballisticsTitle));
    }
}

using EditorMenu = EditorSuite;

TEST_F (EditorMenu, EachResultAndItsMessage)
{
    struct Row
    {
        int id;
        Settings before, after;
        Hud hud;
    };
    const Settings md { 0, 0, -10.0f, 150.0f };
    // Each row opens a new editor on the stored settings. FACE shows its message even when
    // unchanged. A calibration or ballistics choice equal to the current value changes nothing and
    // shows no message. Id 0 (dismissed) and an unknown id leave everything as it was.
    const Row rows[] = {
        { 0, md, md, { nullptr, nullptr } },                          // dismissed: nothing at all
        { 1, md, { 1, 0, -10.0f, 150.0f }, { "FACE", "TRADITIONAL" } },
        { 2, md, md, { "FACE", "MD" } },                              // shown even when already set
        { 4, md, { 0, 1, -10.0f, 150.0f }, { "SPEED", "TRADITIONAL" } },
        { 3, { 0, 1, -10.0f, 150.0f }, md, { "SPEED", "MD" } },
        { 114, md, { 0, 0, -14.0f, 150.0f }, { "CAL", "-14.0 dBFS" } },
        { 110, md, md, { nullptr, nullptr } },                        // the knob's own value: no change
        { 500, md, { 0, 0, -10.0f, 300.0f }, { "SPEED", "300.0 ms" } },
        { 350, md, md, { nullptr, nullptr } },
        { 50, md, md, { nullptr, nullptr } },                         // no such item
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        store (*processor, r.before);
        auto editor = openEditor();
        editor->handleMeterMenuResult (r.id);
        EXPECT_EQ (load (*processor), r.after);
        expectHud (*editor, r.hud);
    }
}

TEST_F (EditorMenu, KnobsFollowTheProcessorSoAnOldValueStillReachesIt)
{
    store (*processor, { 1, 0, -10.0f, 150.0f });
    auto editor = openEditor();

    // Changed elsewhere (a preset, the web page): the knobs follow without a message.
    processor->referenceLevel = -14.0f;
    processor->vuSpeedMs = 300.0f;
    editor->tick();
    EXPECT_EQ (editor->getCalKnob().getValue(), -14.0);
    EXPECT_EQ (editor->getSpeedKnob().getValue(), 300.0);
    EXPECT_EQ (processor->referenceLevel.load(), -14.0f);
    expectHud (*editor, { nullptr, nullptr });

    // After the tick the knobs read -14 and 300, so choosing -10 (id 110) is a change: it is
    // applied and shown. The same holds for 150 ms (id 350).
    editor->handleMeterMenuResult (110);
    EXPECT_EQ (processor->referenceLevel.load(), -10.0f);
    expectHud (*editor, { "CAL", "-10.0 dBFS" });
    editor->handleMeterMenuResult (350);
    EXPECT_EQ (processor->vuSpeedMs.load(), 150.0f);
    expectHud (*editor, { "SPEED", "150.0 ms" });
}

TEST_F (EditorMenu, SettingsActionsFromThePanelsAndKnobs)
{
    struct Row
    {
        const char* what;
        Settings before;
        std::function<void (ZarnellEditor&)> act;
        Settings after;
        Hud hud;
    };
    const Settings md { 0, 0, -10.0f, 150.0f, true };
    // The face toggle sets MD (0) from any non-zero face, including 5, and sets 1 from 0. Reset
    // and QR requests change no setting; they only show a message, and a QR message names the
    // meter behind the requested path.
    const Row rows[] = {
        { "face toggle from MD", md, [] (ZarnellEditor& e) { e.getVuPanel().onFaceClick(); }, { 1, 0, -10.0f, 150.0f, true }, { "FACE", "TRADITIONAL" } },
        { "face toggle back", { 1, 0, -10.0f, 150.0f, true }, [] (ZarnellEditor& e) { e.getVuPanel().onFaceClick(); }, md, { "FACE", "MD" } },
        { "face toggle from 5", { 5, 0, -10.0f, 150.0f, true }, [] (ZarnellEditor& e) { e.getVuPanel().onFaceClick(); }, md, { "FACE", "MD" } },
        { "speed toggle", md, [] (ZarnellEditor& e) { e.getVuPanel().onSpeedClick(); }, { 0, 1, -10.0f, 150.0f, true }, { "SPEED", "TRADITIONAL" } },
        { "auto reset off", md, [] (ZarnellEditor& e) { e.getLoudnessPanel().onAutoToggle(); }, { 0, 0, -10.0f, 150.0f, false }, { "LUFS AUTO RESET", "OFF" } },
        { "auto reset on", { 0, 0, -10.0f, 150.0f, false }, [] (ZarnellEditor& e) { e.getLoudnessPanel().onAutoToggle(); }, md, { "LUFS AUTO RESET", "ON" } },
        { "integrated reset", md, [] (ZarnellEditor& e) { e.getLoudnessPanel().onReset(); }, md, { "INTEGRATED LUFS", "RESET" } },
        { "CAL knob", md, [] (ZarnellEditor& e) { e.getCalKnob().setValue (-18.0, juce::sendNotificationSync); }, { 0, 0, -18.0f, 150.0f, true }, { "CAL", "-18.0 dBFS" } },
        { "SPEED knob", md, [] (ZarnellEditor& e) { e.getSpeedKnob().setValue (600.0, juce::sendNotificationSync); }, { 0, 0, -10.0f, 600.0f, true }, { "SPEED", "600.0 ms" } },
        { "VU panel QR, left face", md, [] (ZarnellEditor& e) { e.getVuPanel().onQrRequest ("/m/vul"); }, md, { "QR", "VU LEFT" } },
        { "VU panel QR, right face", md, [] (ZarnellEditor& e) { e.getVuPanel().onQrRequest ("/m/vur"); }, md, { "QR", "VU RIGHT" } },
        { "VU panel QR, RMS", md, [] (ZarnellEditor& e) { e.getVuPanel().onQrRequest ("/m/rms"); }, md, { "QR", "TRUE RMS" } },
        { "VU panel QR, lamp", md, [] (ZarnellEditor& e) { e.getVuPanel().onQrRequest ("/m/peak"); }, md, { "QR", "PEAK" } },
        { "VU panel QR, title", md, [] (ZarnellEditor& e) { e.getVuPanel().onQrRequest ("/m/vu"); }, md, { "QR", "VU METERS" } },
        { "loudness panel QR", md, [] (ZarnellEditor& e) { e.getLoudnessPanel().onQrRequest ("/m/lufs"); }, md, { "QR", "LOUDNESS" } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        store (*processor, r.before);
        auto editor = openEditor();
        r.act (*editor);
        EXPECT_EQ (load (*processor), r.after);
        expectHud (*editor, r.hud);
    }
    // Leaves the processor in the MD settings once the rows have run.
    store (*processor, md);
}
