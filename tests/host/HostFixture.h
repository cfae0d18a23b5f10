#pragma once

#include "StateFraming.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace zarnell::hosttest
{
/** The bundle folder under test, from the command line. */
juce::String& bundlePath();

/** Frees the format manager (and with it the loaded module) before JUCE shuts down. */
void releaseHosting();

/** Base of every host test: loads the bundle through JUCE's VST3 hosting. */
class HostTest : public ::testing::Test
{
protected:
    /** The bundle's plug-in types as the host scans them. */
    static juce::OwnedArray<juce::PluginDescription> scanBundle();

    /** A new instance, or null with a test failure saying why. */
    static std::unique_ptr<juce::AudioPluginInstance> createInstance();

    /** The instance's saved state, unwrapped; the empty string when it unwraps. */
    static juce::String saveState (juce::AudioPluginInstance&, HostState& out);

    /** The instance's six settings, read from its saved state. */
    static ::testing::AssertionResult readSettings (juce::AudioPluginInstance&, Settings& out);

    /** Hands `bytes` to the processor's setStateInformation through the host's
        real framing, using the instance's own saved state as the frame. */
    static void loadProcessorBytes (juce::AudioPluginInstance&, const juce::MemoryBlock& bytes);
};
} // namespace zarnell::hosttest
