#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn::shell
{
/** Message thread: one arrow-key step of a knob. Left and right take coarse
    steps, up and down fine ones. Away from the ends of its travel the knob
    moves by an even share of that travel (so a skewed knob steps evenly as
    seen), near the ends, or when that share is under half an interval, by a
    linear step of at least one interval. Notifies synchronously and takes the
    keyboard focus. True for the four arrow keys (even at the end of the
    range), false for any other key or for a slider without a range. */
bool arrowStep (juce::Slider& slider, const juce::KeyPress& key);

/** The stateless arrow-key listener that configureKnob adds to every knob:
    steps whichever slider the key press came from. */
class SharedArrowListener final : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
};

/** Message thread: the program's one SharedArrowListener. */
SharedArrowListener& sharedArrowListener();
} // namespace cvn::shell

namespace cvn::legacy::detail
{
/** An arrow-key listener bound to one slider, whatever component the key press
    came from. The owner adds it to the slider's key listeners; it removes
    itself from them when destroyed, so it must not outlive the slider. */
class ArrowKeyStepper final : public juce::KeyListener
{
public:
    explicit ArrowKeyStepper (juce::Slider& s) : slider (&s) {}
    ~ArrowKeyStepper() override;

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    juce::Slider* slider;

    JUCE_DECLARE_NON_COPYABLE (ArrowKeyStepper)
};
} // namespace cvn::legacy::detail
