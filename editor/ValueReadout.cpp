/*
 * Turns a control's value into readout text by its unit, and parses what a user types back into a
 * number, returning NaN when the text has no leading number.
 */
#include "editor/ValueReadout.h"

#include <limits>

namespace cvn::legacy
{
juce::String ValueReadout::formatValue (const ControlInfo& info, float v)
{
    // A control's own formatter overrides every unit rule below.
    if (info.formatter)
        return info.formatter (v);

    const int d = juce::jlimit (0, 6, info.decimals);
    const auto& unit = info.unit;
    const auto plus = [v] { return v > 0.0f ? juce::String ("+") : juce::String(); };

    if (unit == "Hz")
    {
        // Tests the raw decimals rather than d, so a control with two or more decimals stays in
        // Hz; 2500 Hz at one decimal gives "2.50 kHz" and 12000 gives "12.0 kHz".
        if (v >= 1000.0f && info.decimals < 2)
            return juce::String (v / 1000.0f, v < 10000.0f ? 2 : 1) + " kHz";
        return juce::String (v, d) + " Hz";
    }
    if (unit == "ms" || unit == "s")
        return juce::String (v, d) + " " + unit;
    if (unit == "%")
        return juce::String (v, d) + "%";
    if (unit == "dB" || unit == "dBFS")
        return plus() + juce::String (v, d) + " " + unit;
    // Semitones ignore decimals and show the rounded whole number.
    if (unit == "semi")
        return plus() + juce::String (juce::roundToInt (v)) + " semi";
    if (unit.isNotEmpty())
        return juce::String (v, d) + " " + unit;
    return juce::String (v, d);
}

float ValueReadout::parseTypedValue (juce::String text)
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    text = text.trim().replaceCharacter (',', '.');
    if (text.isEmpty())
        return notANumber;

    const auto isDigit = [&text] (int i) { return i < text.length() && juce::CharacterFunctions::isDigit (text[i]); };

    int i = 0;
    if (text[0] == '+' || text[0] == '-')
        ++i;

    const int mantissaStart = i;
    // Only digits and a single decimal point are scanned, so "1.2.3" stops after "1.2".
    while (isDigit (i))
        ++i;
    if (i < text.length() && text[i] == '.')
    {
        ++i;
        while (isDigit (i))
            ++i;
    }

    // A sign alone, or text that is no number at all.
    if (i == mantissaStart)
        return notANumber;

    // An exponent only counts when it is complete, so "2e" reads as 2.
    if (i < text.length() && (text[i] == 'e' || text[i] == 'E'))
    {
        int j = i + 1;
        if (j < text.length() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (isDigit (j))
        {
            while (isDigit (j))
                ++j;
            i = j;
        }
    }

    // Only the scanned prefix is converted: "-3 dB" gives -3, and both "2.5k" and "2.5 kHz" give
    // 2500.
    double value = text.substring (0, i).getDoubleValue();
    const auto rest = text.substring (i).trimStart();
    if (rest.startsWithChar ('k') || rest.startsWithChar ('K'))
        value *= 1000.0;

    return (float) value;
}
} // namespace cvn::legacy
