#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zarnell::meter
{
/** About a minute of stereo programme, made here, that loops without a click
    and moves every meter: speech-like bursts, chords, a loud passage with
    inter-sample peaks over 0 dBTP, a quiet passage, an anti-phase moment and
    wide, uncorrelated stereo. */
juce::AudioBuffer<float> synthesiseDemo (double sampleRate);

/** The demo's length in seconds. */
constexpr double kDemoSeconds = 60.0;
} // namespace zarnell::meter
