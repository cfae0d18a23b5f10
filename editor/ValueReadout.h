#pragma once

#include "editor/ControlInfo.h"

namespace cvn::legacy
{
/** The text rules of the knob readouts and of the header messages that confirm
    a knob's value: value with unit out, typed text in. Any thread; no state. */
struct ValueReadout
{
    /** The value with its unit: kHz above 1000 Hz (for controls shown with
        fewer than two decimals), a "+" on positive dB and semitone values, the
        unit after one space ("%" without). */
    static juce::String formatValue (const ControlInfo& info, float value);

    /** The number a user typed: leading white space and a "," decimal comma
        tolerated, a complete exponent taken, a "k" after the number multiplies
        by 1000 and any other trailing text (a unit) is ignored. Not-a-number
        when the text does not start with a number. */
    static float parseTypedValue (juce::String text);
};
} // namespace cvn::legacy
