/*
 * Draws its text in the shared accent colour, bold at captionSize, centred on one line and shrunk
 * to fit its bounds.
 */
#include "editor/KnobCaption.h"
#include "editor/Palette.h"

KnobCaption::KnobCaption()
{
    setInterceptsMouseClicks (false, false);
}

KnobCaption::~KnobCaption() = default;

void KnobCaption::paint (juce::Graphics& g)
{
    g.setColour (cvn::shell::colours::kAccent);
    g.setFont (juce::Font (captionSize, juce::Font::bold));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}
