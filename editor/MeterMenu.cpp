/*
 * Turns menu choices and panel clicks into writes of processor settings, each confirmed by a HUD
 * message, and builds and decodes the METER popup menu. build ticks the items matching a snapshot
 * of the settings. options places the menu under the button. apply sends a chosen id either to a
 * SettingsActions call or to a knob, whose value-change handler then makes the write.
 */
#include "editor/MeterMenu.h"

#include "editor/HeaderHud.h"
#include "editor/UiStateFile.h"
#include "editor/ValueReadout.h"
#include "plugin/PluginProcessor.h"

namespace cvn::legacy
{
namespace
{
using cvn::master::VuMode;

// Face and speed both use these two names.
juce::String faceName (bool traditional)
{
    return traditional ? "TRADITIONAL" : "MD";
}

int stored (bool traditional)
{
    return (int) (traditional ? VuMode::traditional : VuMode::md);
}
} // namespace

void SettingsActions::faceChoice (bool traditional)
{
    // The previous value returned by exchange is not used.
    processor.meterFace.exchange (stored (traditional));
    hud.show ("FACE", faceName (traditional), kHoldMs);
}

void SettingsActions::speedChoice (bool traditional)
{
    processor.vuSpeed.exchange (stored (traditional));
    hud.show ("SPEED", faceName (traditional), kHoldMs);
}

void SettingsActions::faceToggle()
{
    // Example: a stored MD face gives wasMd true, so TRADITIONAL is written and shown. Any other
    // stored value switches to MD.
    const bool wasMd = processor.meterFace.load() == (int) VuMode::md;
    processor.meterFace.exchange (stored (wasMd));
    hud.show ("FACE", faceName (wasMd), kHoldMs);
}

void SettingsActions::speedToggle()
{
    const bool wasMd = processor.vuSpeed.load() == (int) VuMode::md;
    processor.vuSpeed.exchange (stored (wasMd));
    hud.show ("SPEED", faceName (wasMd), kHoldMs);
}

void SettingsActions::integratedReset()
{
    processor.resetIntegrated();
    hud.show ("INTEGRATED LUFS", "RESET", kHoldMs);
}

void SettingsActions::autoResetToggle()
{
    // The message shows the new state: true before means "OFF" now.
    const bool old = processor.lufsAutoReset.load();
    processor.lufsAutoReset.exchange (! old);
    hud.show ("LUFS AUTO RESET", old ? "OFF" : "ON", kHoldMs);
}

void SettingsActions::historyWindowChange (int seconds, const juce::String& windowText)
{
    // Only the UI state file changes, not the processor. The message holds longer than the others.
    saveHistorySecs (seconds);
    hud.show ("HISTORY", windowText, kHistoryHoldMs);
}

void SettingsActions::targetChange (float lufs)
{
    processor.targetLUFS.exchange (lufs);
    // Example: -14 shows "-14.0 LUFS".
    hud.show ("TARGET", juce::String (lufs, 1) + " LUFS", kHoldMs);
}

void SettingsActions::referenceChange (float dbfs)
{
    processor.referenceLevel.exchange (dbfs);
    // Formatted with the readout's own info, so the message reads the same as the knob's readout.
    hud.show ("CAL", ValueReadout::formatValue (calInfo(), dbfs), kHoldMs);
}

void SettingsActions::ballisticsChange (float ms)
{
    processor.vuSpeedMs.exchange (ms);
    hud.show ("SPEED", ValueReadout::formatValue (speedInfo(), ms), kHoldMs);
}

//==============================================================================
juce::PopupMenu MeterMenu::build (const Current& current, juce::LookAndFeel* lookAndFeel)
{
    const bool faceTraditionalNow = cvn::master::isTraditional (current.meterFace);
    const bool speedTraditionalNow = cvn::master::isTraditional (current.vuSpeed);
    // Values are rounded for matching. Example: -18.4 gives R = -18, which ticks "0 VU = -18 dBFS"
    // and titles the submenu "CAL  (-18 dBFS)". A value off the list, such as -19, ticks no item.
    const int R = juce::roundToInt (current.referenceLevel);
    const int B = juce::roundToInt (current.vuSpeedMs);

    juce::PopupMenu root;
    // Each submenu is a separate menu, so each gets the look-and-feel too.
    root.setLookAndFeel (lookAndFeel);
    root.addSectionHeader ("FACE");
    root.addItem (faceMd, "MD", true, ! faceTraditionalNow);
    root.addItem (faceTraditional, "TRADITIONAL", true, faceTraditionalNow);
    root.addSectionHeader ("SPEED");
    root.addItem (speedMd, "MD", true, ! speedTraditionalNow);
    root.addItem (speedTraditional, "TRADITIONAL", true, speedTraditionalNow);

    juce::PopupMenu calibration;
    calibration.setLookAndFeel (lookAndFeel);
    for (const int n : kCalibrationSteps)
        calibration.addItem (calibrationBase + n, "0 VU = " + juce::String (-n) + " dBFS", true, R == -n);
    root.addSubMenu ("CAL  (" + juce::String (R) + " dBFS)", calibration, true);

    juce::PopupMenu ballistics;
    ballistics.setLookAndFeel (lookAndFeel);
    for (const int m : kBallisticsSteps)
        ballistics.addItem (ballisticsBase + m, juce::String (m) + " ms", true, B == m);
    root.addSubMenu ("BALLISTICS  (" + juce::String (B) + " ms)", ballistics, true);

    return root;
}

juce::PopupMenu::Options MeterMenu::options (const juce::Component& editor, juce::Rectangle<float> buttonArea,
                                             float layoutScale)
{
    // The button area is turned from editor coordinates into screen coordinates. The minimum width
    // follows the layout scale, but the item height stays 24.
    return juce::PopupMenu::Options()
        .withTargetScreenArea (editor.localAreaToGlobal (buttonArea.toNearestInt()))
        .withMinimumWidth (juce::roundToInt (200.0f * layoutScale))
        .withStandardItemHeight (24);
}

bool MeterMenu::apply (int id, SettingsActions& actions, juce::Slider& calKnob, juce::Slider& speedKnob)
{
    if (id == 0)
        return false;

    // A true result makes the editor repaint.
    if (id == faceTraditional || id == faceMd)
        actions.faceChoice (id == faceTraditional);
    else if (id == speedMd || id == speedTraditional)
        actions.speedChoice (id == speedTraditional);
    else if (id >= calibrationBase && id < ballisticsBase)
        calKnob.setValue (calibrationBase - id, juce::sendNotificationSync);
    else if (id >= ballisticsBase)
        speedKnob.setValue (id - ballisticsBase, juce::sendNotificationSync);

    return true;
}
} // namespace cvn::legacy
