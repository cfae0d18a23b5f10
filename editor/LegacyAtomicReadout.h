#pragma once

#include "editor/ControlInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The value of a knob with its unit, shown under the knob, and the place to
    type a value: a double-click, or a press held still for 350 ms, on the
    readout or on the knob opens a small text field over the readout. Return
    commits, Escape cancels, taking the focus away commits.

    The field is a child of the readout's parent, not of the readout, so that it
    can be shown even while the readout itself is hidden. The knob must outlive
    the readout. Message thread only. */
class LegacyAtomicReadout final : public juce::Component,
                                  public juce::Slider::Listener
{
public:
    static constexpr int kHoldToTypeMs = 350;

    LegacyAtomicReadout (juce::Slider& slider, cvn::legacy::ControlInfo info, juce::Colour colour);
    /** Deletes an open field without committing it. */
    ~LegacyAtomicReadout() override;

    /** Message thread: opens the type-in field, unless one is open or the
        readout has no parent. */
    void openTypeIn();
    /** Message thread: sets the knob to the field's number, limited to the
        knob's range, notifying synchronously; text without a number changes
        nothing. The field stays open (the caller closes it). */
    void commitTypeIn();

    /** Message thread: the height of the readout's text (and of the field's). */
    void setTextSize (float size);
    float getTextSize() const noexcept { return textSize; }

    /** The open field, or null. */
    juce::TextEditor* getTypeIn() const noexcept { return typeIn.get(); }

    /** How a press waits out its hold: juce::Timer::callAfterDelay when empty.
        A test sets it to run the wait's end by hand. */
    std::function<void (int, std::function<void()>)> callAfterDelay;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void sliderValueChanged (juce::Slider*) override;

private:
    void closeTypeIn();

    juce::Slider& slider;
    cvn::legacy::ControlInfo info;
    juce::Colour colour;
    std::unique_ptr<juce::TextEditor> typeIn;
    bool pendingTypeIn = false;
    float textSize = 16.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LegacyAtomicReadout)
};
