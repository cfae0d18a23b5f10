#pragma once

#include "metering/LoudnessHistory.h"
#include "metering/MeterReadings.h"

#include <juce_core/juce_core.h>

#include <string>

namespace cvn::remote
{
/** Appends a number in fixed notation with the given decimals, independent of
    the process locale (a host may have set one with a decimal comma). The
    rounding is that of the standard fixed-point conversion; a small negative
    value keeps its sign ("-0.00"). */
void appendFixed (std::string& out, double value, int decimals);

/** Non-finite values become `fallback`; the rest are clamped to lo .. hi. */
float sanitise (float value, float fallback, float lo, float hi) noexcept;

/** The meter snapshot: every reading loaded once, fixed key order and decimals.
    Any thread. */
juce::String snapshotJson (const cvn::master::MeterReadings& readings, const cvn::master::MeterSettings& settings);

/** The loudness history over `secs` seconds (limited to 1 .. 1800), bucketed to
    at most 600 points per series. Reads the entry count afresh for every
    sample, so it runs lock-free beside the 10 Hz writer. Any thread. */
juce::String historyJson (const cvn::master::LoudnessHistory& history, int secs);

/** The fixed list of the meter close-up routes. */
juce::String linksJson();
} // namespace cvn::remote
