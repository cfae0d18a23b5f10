#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cvn::legacy
{
/** What a value readout needs to know about the control it shows: the name,
    the unit text ("Hz", "ms", "s", "%", "dB", "dBFS", "semi", any other text or
    none), the decimals shown and an optional formatter that replaces the unit
    rules altogether. */
struct ControlInfo
{
    juce::String name;
    juce::String unit;
    int decimals = 1;
    std::function<juce::String (float)> formatter;
};
} // namespace cvn::legacy
