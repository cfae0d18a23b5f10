#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The fixed green-on-black look of the editor's CAL and SPEED knobs.
    Message thread only. */
class CVNKnobLAF final : public juce::LookAndFeel_V4
{
public:
    CVNKnobLAF();
    ~CVNKnobLAF() override;

    /** Message thread: prepares a slider as one of the editor's knobs (rotary
        vertical drag, no text box, velocity-sensitive drag, keyboard focus,
        arrow-key stepping through the shared arrow listener). */
    static void configureKnob (juce::Slider& slider);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVNKnobLAF)
};
