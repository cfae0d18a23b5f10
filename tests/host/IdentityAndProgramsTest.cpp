// What a host sees before it plays anything: the scanned description, the
// instance's buses and MIDI, and the factory programs.

#include "FactoryPrograms.h"
#include "HostFixture.h"

#include <vector>

namespace zarnell::hosttest
{
namespace
{
using HostIdentity = HostTest;
using HostPrograms = HostTest;

TEST_F (HostIdentity, ScannedDescriptionAndBuses)
{
    auto types = scanBundle();
    ASSERT_EQ (types.size(), 1) << "plug-in types found in " << target().bundle;
    const auto& d = *types[0];

    EXPECT_EQ (d.pluginFormatName, formatName());
    EXPECT_EQ (d.name, "Zarnell");
    EXPECT_EQ (d.manufacturerName, "CVN");
    if (target().format == HostFormat::vst3)
    {
        EXPECT_EQ (d.version, "1.4.2");
        EXPECT_TRUE (d.category.contains ("Fx")) << "category is \"" << d.category << "\"";
    }
    else
    {
        // An LV2 host knows the plug-in by its URI; the version and class are
        // in the bundle's description (see Lv2BundleTest.cpp). The bundle it
        // found under that URI is the one built, not some installed copy.
        EXPECT_EQ (d.fileOrIdentifier, target().uri);
        EXPECT_EQ (d.lastFileModTime, juce::File (target().bundle).getLastModificationTime());
    }
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Zarnell");
    EXPECT_FALSE (instance->acceptsMidi()) << "the plug-in must not declare a MIDI input";
    EXPECT_FALSE (instance->producesMidi()) << "the plug-in must not declare a MIDI output";
    EXPECT_TRUE (instance->hasEditor());

    ASSERT_EQ (instance->getBusCount (true), 1) << "audio input buses";
    ASSERT_EQ (instance->getBusCount (false), 1) << "audio output buses";

    struct Expected
    {
        bool isInput;
        const char* name;
    };
    for (const auto& e : { Expected { true, "Input" }, Expected { false, "Output" } })
    {
        const auto* bus = instance->getBus (e.isInput, 0);
        ASSERT_NE (bus, nullptr);
        SCOPED_TRACE (e.name);
        EXPECT_EQ (bus->getName(), e.name);
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo())
            << "layout is " << bus->getDefaultLayout().getDescription();
        EXPECT_TRUE (bus->isEnabledByDefault());
    }
}

TEST_F (HostPrograms, ThirtyTwoNamedProgramsApplyTheirCalibration)
{
    const auto& kRows = kFactoryPrograms;
    constexpr int kNumRows = kNumFactoryPrograms;

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumPrograms(), kNumRows);

    // The host's program i is the plug-in's program hostToRow[i]. A VST3 host
    // lists them in the plug-in's order; an LV2 host lists them as presets in
    // an order of its own, so there each name is looked up.
    std::vector<int> hostToRow ((size_t) kNumRows, -1);
    std::vector<int> hostIndexOfRow ((size_t) kNumRows, -1);
    for (int i = 0; i < kNumRows; ++i)
    {
        const auto name = instance->getProgramName (i);
        for (int k = 0; k < kNumRows; ++k)
            if (name == kRows[k].name)
                hostToRow[(size_t) i] = k;

        if (target().format == HostFormat::vst3)
            EXPECT_EQ (name, kRows[i].name) << "program " << i;
        ASSERT_NE (hostToRow[(size_t) i], -1) << "the host lists a program named \"" << name << "\", which is no factory program";
        ASSERT_EQ (hostIndexOfRow[(size_t) hostToRow[(size_t) i]], -1) << "the host lists \"" << name << "\" twice";
        hostIndexOfRow[(size_t) hostToRow[(size_t) i]] = i;
    }

    // Program 0 is the current one at first, and a VST3 host's program change
    // is only passed on when it differs, so visit it last.
    for (int step = 1; step <= kNumRows; ++step)
    {
        const int row = step % kNumRows;
        const int i = hostIndexOfRow[(size_t) row];
        instance->setCurrentProgram (i);
        EXPECT_EQ (instance->getCurrentProgram(), i);

        Settings s;
        ASSERT_TRUE (readSettings (*instance, s)) << "after program " << row;
        EXPECT_EQ (s.referenceLevel, kRows[row].referenceLevel) << "program " << row << " \"" << kRows[row].name << "\"";
        EXPECT_EQ (s.targetLUFS, kRows[row].targetLUFS) << "program " << row << " \"" << kRows[row].name << "\"";

        // A program sets the calibration only.
        EXPECT_EQ (s.vuSpeedMs, kDefaultSettings.vuSpeedMs) << "program " << row;
        EXPECT_EQ (s.meterFace, kDefaultSettings.meterFace) << "program " << row;
        EXPECT_EQ (s.vuSpeed, kDefaultSettings.vuSpeed) << "program " << row;
        EXPECT_EQ (s.lufsAutoReset, kDefaultSettings.lufsAutoReset) << "program " << row;
    }
}
} // namespace
} // namespace zarnell::hosttest
