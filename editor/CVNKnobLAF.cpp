/*
 * Sets the knob look's colours once at construction, prepares sliders as knobs, and draws every
 * rotary slider by passing its geometry to drawKnob in the accent colour. The colours set here
 * also apply to combo boxes, popup menus, text buttons and toggle buttons that use this look.
 */
#include "editor/CVNKnobLAF.h"

#include "editor/ArrowKeyStepper.h"
#include "editor/KnobDrawing.h"
#include "editor/Palette.h"

namespace
{
using cvn::shell::colours::kAccent;
} // namespace

CVNKnobLAF::CVNKnobLAF()
{
    // Three local colours are shared across several colour IDs, so slider outlines and the text
    // box outline match, and combo boxes, menus and buttons share one fill.
    const juce::Colour outline { 0xff0a1a10 }, box { 0xff1a2a1e }, light { 0xffe0e0e0 };

    setColour (juce::Slider::rotarySliderFillColourId, kAccent);
    setColour (juce::Slider::rotarySliderOutlineColourId, outline);
    setColour (juce::Slider::thumbColourId, kAccent);
    setColour (juce::Slider::textBoxOutlineColourId, outline);
    setColour (juce::ComboBox::backgroundColourId, box);
    setColour (juce::ComboBox::textColourId, light);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff243828));
    setColour (juce::ComboBox::arrowColourId, kAccent);
    setColour (juce::PopupMenu::backgroundColourId, box);
    setColour (juce::PopupMenu::textColourId, light);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kAccent.withAlpha (0.3f));
    setColour (juce::TextButton::buttonColourId, box);
    setColour (juce::TextButton::textColourOffId, light);
    setColour (juce::ToggleButton::textColourId, light);
    setColour (juce::ToggleButton::tickColourId, kAccent);
}

CVNKnobLAF::~CVNKnobLAF() = default;

void CVNKnobLAF::configureKnob (juce::Slider& slider)
{
    slider.setWantsKeyboardFocus (true);
    // The listener is a function-local static that lasts until the program ends. Every knob gets
    // the same object, which keeps no per-slider state.
    slider.addKeyListener (&cvn::shell::sharedArrowListener());
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setVelocityBasedMode (true);
    // Sensitivity 1.0, a threshold of 1 pixel and an offset of 0.1. The false means no modifier
    // key switches the drag back to linear mode.
    slider.setVelocityModeParameters (1.0, 1, 0.1, false);
}

void CVNKnobLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    // The slider argument is unused, so every knob drawn with this look looks the same, whatever
    // colours the slider itself carries.
    cvn::shell::drawKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, kAccent);
}
