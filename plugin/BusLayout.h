#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The bus layouts the plug-in meters, and where each of the loudness
    engine's channels sits in a host's buffer.

    Accepted, with the output equal to the input: mono, stereo, 5.0 and 5.1.
    5.0 costs nothing beyond 5.1 (the same map without the LFE), and film and
    broadcast stems come in both. The engine's order is L R C Ls Rs, then the
    LFE; JUCE orders a bus by its own channel types (5.1 is L R C LFE Ls Rs),
    so the map is looked up by type, never assumed. */
struct MeteredLayout
{
    int numChannels = 2;               // channels the chain measures, in the engine's order
    std::array<int, 6> busChannel {};  // the buffer's channel for each of them
    int lfeChannel = -1;               // the LFE among them (always the last), or -1

    static bool isSupported (const juce::AudioChannelSet& layout);
    /** The map of a supported layout; stereo for any other. */
    static MeteredLayout of (const juce::AudioChannelSet& layout);
};
