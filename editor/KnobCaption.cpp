#include "editor/KnobCaption.h"

KnobCaption::KnobCaption()
{
    setInterceptsMouseClicks (false, false);
}

KnobCaption::~KnobCaption() = default;

void KnobCaption::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff00ff41));
    g.setFont (juce::Font (captionSize, juce::Font::bold));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}
