#pragma once

#include "StateFraming.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

namespace zarnell::hosttest
{
/** The plug-in format under test and where its build lies, from the command line. */
struct Target
{
    HostFormat format = HostFormat::vst3;
    juce::String bundle; // the .vst3 or .lv2 bundle folder
    juce::String uri;    // LV2 only: the plug-in's URI, which LV2 hosts know it by
};

Target& target();

/** "VST3" or "LV2", as JUCE's hosting names the format. */
juce::String formatName();

/** Frees the format manager (and with it the loaded module) before JUCE shuts down. */
void releaseHosting();

/** Base of every host test: loads the bundle through JUCE's hosting of the
    format under test, as a DAW of that format would. */
class HostTest : public ::testing::Test
{
protected:
    /** The bundle's plug-in types as the host scans them. */
    static juce::OwnedArray<juce::PluginDescription> scanBundle();

    /** A new instance, or null with a test failure saying why. */
    static std::unique_ptr<juce::AudioPluginInstance> createInstance();

    /** The host's program index of the program named `name`, or -1. LV2 hosts
        list the programs as presets, in an order of their own. */
    static int programIndexNamed (juce::AudioPluginInstance&, const juce::String& name);

    /** The instance's saved state, unwrapped; the empty string when it unwraps. */
    static juce::String saveState (juce::AudioPluginInstance&, HostState& out);

    /** The instance's six settings, read from its saved state. */
    static ::testing::AssertionResult readSettings (juce::AudioPluginInstance&, Settings& out);

    /** Hands `bytes` to the processor's setStateInformation through the host's
        real framing, using the instance's own saved state as the frame. */
    static void loadProcessorBytes (juce::AudioPluginInstance&, const juce::MemoryBlock& bytes);

    /** TCP ports on which this process is listening (IPv4 and IPv6). */
    static std::set<int> listeningPortsOfThisProcess();
};
} // namespace zarnell::hosttest
