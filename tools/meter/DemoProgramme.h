#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zarnell::meter
{
/** About a minute of stereo programme, made here, that loops without a click
    and moves every meter: speech-like words (0-12 s), chords (12-27 s), a
    loud passage with inter-sample peaks over 0 dBTP (27-37 s), a quiet pad
    (37-42 s), an anti-phase moment (42-48 s) and wide, uncorrelated stereo
    (48-60 s). Every passage but the quiet one sits within a few dB of
    kDemoReferenceDbfs, so the VU needles swing around 0 VU, and the loud one
    a few dB over it, into the red. */
juce::AudioBuffer<float> synthesiseDemo (double sampleRate);

/** The demo's length in seconds. */
constexpr double kDemoSeconds = 60.0;

/** The reference level the demo is served with (dBFS of a sine that reads
    0 VU): the -18 dBFS alignment of the "Broadcast EBU -23" preset, whose
    target is also the processor's default. With the processor's own default
    of -10 most of the programme would sit at the needles' left stop. */
constexpr float kDemoReferenceDbfs = -18.0f;
} // namespace zarnell::meter
