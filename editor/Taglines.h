#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn::legacy
{
/** The ten header taglines, one of which each editor shows. */
const juce::StringArray& meterPhrases();

/** Any thread: a tagline picked at random from meterPhrases(). */
juce::String pickTagline (juce::Random& random);

/** The tagline's brightness after one 60 Hz editor tick: it dims by 0.005 a
    tick from full strength and rests at 0.45. */
float fadeTaglineStep (float alpha) noexcept;

/** The tagline's area in the header at layout scale s: from 16s right of the
    METER button to 30s short of the HUD's left edge (at least 40s wide). */
juce::Rectangle<int> taglineArea (float s, int hudLeft) noexcept;

/** Message thread: draws the tagline in `accent` dimmed by `alpha`, cut short
    with an ellipsis rather than squeezed when it does not fit. */
void drawTagline (juce::Graphics& g, const juce::String& text, float alpha, juce::Colour accent, float s, int hudLeft);
} // namespace cvn::legacy
