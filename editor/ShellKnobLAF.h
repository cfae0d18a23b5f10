#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn::shell
{
/** The knob and toggle-button look coloured from a palette; base of the menu
    look-and-feel. Message thread only. */
class CVNKnobLAF : public juce::LookAndFeel_V4
{
public:
    CVNKnobLAF();
    ~CVNKnobLAF() override;

    /** The colours in use; taken from palettes()[0] at construction. To switch,
        assign it and call applyPalette(). */
    Palette palette;

    /** Message thread: copies `palette` into the look-and-feel's colour table. */
    void applyPalette();

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVNKnobLAF)
};
} // namespace cvn::shell
