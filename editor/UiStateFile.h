#pragma once

#include "metering/LoudnessHistory.h"

#include <juce_core/juce_core.h>

// The editor's one piece of state kept outside the plug-in state: the loudness
// history graph's window length in whole seconds. It is per machine, not per
// project; every instance shares the file and the last writer wins.
namespace cvn::legacy
{
inline constexpr int kDefaultHistorySecs = 120;
inline constexpr int kMinHistorySecs = 10;
inline constexpr int kMaxHistorySecs = cvn::master::LoudnessHistory::kSeconds; // all there is

/** Message thread: "Zarnell.ui" in the "CVN" folder of the user's
    application-data folder. Creates the folder (a failure is ignored). */
juce::File uiStateFile();

/** Message thread: the window to open the history graph with. A
    "CVN_HISTORY_SECS" of 10..1800 wins (it is never written back); else the
    file's leading integer if it is in 10..1800; else 120. A missing,
    unreadable or malformed file gives 120. */
int loadHistorySecs();

/** Message thread: replaces the file's content with the decimal digits of
    `seconds` (no line break, no byte-order mark). No range check: the graph
    only reports windows it has clamped. A write failure is ignored; the
    window is then simply not remembered. */
void saveHistorySecs (int seconds);
} // namespace cvn::legacy
