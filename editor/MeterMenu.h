#pragma once

#include "editor/ControlInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class ZarnellProcessor;

namespace cvn::legacy
{
class HeaderHud;

/** The editor's settings actions: each writes one setting of the processor
    (a single atomic exchange; a toggle reads the old value just before) and
    confirms it in the header HUD. Message thread only. */
class SettingsActions
{
public:
    static constexpr double kHoldMs = 800.0;
    static constexpr double kHistoryHoldMs = 1200.0;

    SettingsActions (ZarnellProcessor& p, HeaderHud& h) : processor (p), hud (h) {}

    /** The control info of the CAL and SPEED knobs' readouts and messages. */
    static ControlInfo calInfo() { return { "CAL", "dBFS", 1, {} }; }
    static ControlInfo speedInfo() { return { "SPEED", "ms", 1, {} }; }

    void faceChoice (bool traditional);
    void speedChoice (bool traditional);
    void faceToggle();
    void speedToggle();
    void integratedReset();
    void autoResetToggle();
    /** Saves the history graph's new window in the UI state file;
        `windowText` is the window as the graph writes it (m:ss). */
    void historyWindowChange (int seconds, const juce::String& windowText);
    void targetChange (float lufs);
    void referenceChange (float dbfs);
    void ballisticsChange (float ms);

private:
    ZarnellProcessor& processor;
    HeaderHud& hud;
};

/** The METER button's popup menu: FACE and SPEED choices, and the calibration
    and ballistics submenus. Built afresh on every click from the settings as
    they are then. Message thread only. */
struct MeterMenu
{
    enum ItemId
    {
        faceTraditional = 1,
        faceMd = 2,
        speedMd = 3,
        speedTraditional = 4,
        calibrationBase = 100,   // + n for "0 VU = -n dBFS"
        ballisticsBase = 200     // + m for "m ms"
    };

    static constexpr std::array<int, 8> kCalibrationSteps { 8, 10, 12, 14, 16, 18, 20, 24 };
    static constexpr std::array<int, 6> kBallisticsSteps { 100, 150, 200, 300, 400, 600 };

    /** The settings the menu's ticks and titles show, read once per menu. */
    struct Current
    {
        int meterFace;
        int vuSpeed;
        float referenceLevel;
        float vuSpeedMs;
    };

    static juce::PopupMenu build (const Current& current, juce::LookAndFeel* lookAndFeel);

    /** Opens under the button area of `editor`, at least 200 units wide. */
    static juce::PopupMenu::Options options (const juce::Component& editor, juce::Rectangle<float> buttonArea,
                                             float layoutScale);

    /** Acts on a menu result. The calibration and ballistics choices move the
        knobs (notifying synchronously, so that their value-change actions
        run); a choice equal to a knob's value therefore does nothing. Returns
        false only for a dismissed menu (0), which must not touch the editor. */
    static bool apply (int id, SettingsActions& actions, juce::Slider& calKnob, juce::Slider& speedKnob);
};
} // namespace cvn::legacy
