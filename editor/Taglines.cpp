/*
 * Supplies the header tagline: a fixed list of ten phrases, a random pick from it, a per-tick fade
 * of its brightness down to a floor of 0.45, and the scaled header rectangle that drawTagline
 * fills with the text in the caller's accent colour.
 */
#include "editor/Taglines.h"

namespace cvn::legacy
{
const juce::StringArray& meterPhrases()
{
    static const juce::StringArray phrases {
        "If you can't measure it you can't master it.",
        "The meters don't care about your feelings.",
        "Loudness is not volume - know the difference.",
        "LUFS is the law of the modern master.",
        "A great mix reads right before it sounds right.",
        "VU is analog truth, LUFS is the digital gospel.",
        "Watch the meters like you watch the crowd.",
        "Clip once, regret forever.",
        "Gain staging is the invisible architecture.",
        "The loudness war is over - dynamics won."
    };
    return phrases;
}

juce::String pickTagline (juce::Random& random)
{
    const auto& phrases = meterPhrases();
    // nextInt(size) yields 0..9, so the index always lies within the list.
    return phrases[random.nextInt (phrases.size())];
}

float fadeTaglineStep (float alpha) noexcept
{
    // Example: from 1.0 it takes about 110 steps to reach 0.45, and a value already at or below
    // 0.45 comes back unchanged.
    return alpha > 0.45f ? juce::jmax (0.45f, alpha - 0.005f) : alpha;
}

juce::Rectangle<int> taglineArea (float s, int hudLeft) noexcept
{
    // At s = 1, meterRight is 674 and x is 690; hudLeft 1000 gives width 296, and the 40s floor
    // takes over below hudLeft 744.
    const float meterRight = 582.0f * s + 92.0f * s;
    return { juce::roundToInt (meterRight + 16.0f * s), juce::roundToInt (9.0f * s),
             juce::roundToInt (juce::jmax (40.0f * s, (float) hudLeft - meterRight - 30.0f * s)), juce::roundToInt (40.0f * s) };
}

void drawTagline (juce::Graphics& g, const juce::String& text, float alpha, juce::Colour accent, float s, int hudLeft)
{
    g.setColour (accent.withAlpha (alpha * 0.55f));
    g.setFont (juce::Font (12.5f * s, juce::Font::italic));
    // A minimum scale of 1 makes drawFittedText end the line with an ellipsis
    // instead of squeezing the glyphs.
    g.drawFittedText (text, taglineArea (s, hudLeft), juce::Justification::centredLeft, 1, 1.0f);
}
} // namespace cvn::legacy
