#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The name above a knob. Purely a label: clicks pass through it to whatever
    lies beneath. Message thread only. */
class KnobCaption final : public juce::Component
{
public:
    KnobCaption();
    ~KnobCaption() override;

    juce::String text;
    float captionSize = 14.5f;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobCaption)
};
