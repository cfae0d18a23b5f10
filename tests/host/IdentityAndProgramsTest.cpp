// What a host sees before it plays anything: the scanned description, the
// instance's buses and MIDI, and the factory programs.

#include "HostFixture.h"

namespace zarnell::hosttest
{
namespace
{
using HostIdentity = HostTest;
using HostPrograms = HostTest;

TEST_F (HostIdentity, ScannedDescriptionAndBuses)
{
    auto types = scanBundle();
    ASSERT_EQ (types.size(), 1) << "plug-in types found in " << bundlePath();
    const auto& d = *types[0];

    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "Zarnell");
    EXPECT_EQ (d.manufacturerName, "CVN");
    EXPECT_EQ (d.version, "1.4.2");
    EXPECT_TRUE (d.category.contains ("Fx")) << "category is \"" << d.category << "\"";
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
    struct Row
    {
        const char* name;
        double referenceLevel;
        double targetLUFS;
    };
    static const Row kRows[] = {
        { "Default", -10, -23 },
        { "Streaming -14 LUFS", -8, -14 },
        { "Streaming -16 LUFS", -8, -16 },
        { "Apple Music -16", -8, -16 },
        { "Spotify -14", -8, -14 },
        { "YouTube -14", -8, -14 },
        { "Tidal HiFi -14", -8, -14 },
        { "Broadcast EBU -23", -18, -23 },
        { "Broadcast ATSC -24", -20, -24 },
        { "Film Mix -27", -18, -27 },
        { "CD Mastering -9", -9, -9 },
        { "CD Max -8", -8, -8 },
        { "Vinyl Pre-Master", -12, -14 },
        { "Podcast -16", -8, -16 },
        { "Podcast -19", -14, -19 },
        { "Club -6", -6, -6 },
        { "Hip-Hop Loud -10", -8, -10 },
        { "Trap Smash -8", -6, -8 },
        { "Radio Ready -9", -8, -9 },
        { "Studio Monitor -14", -14, -14 },
        { "Reference -18", -18, -18 },
        { "Reference -20", -20, -20 },
        { "Audiophile -20", -20, -20 },
        { "VU Standard -8", -8, -14 },
        { "VU +4 dBu", -12, -14 },
        { "VU -10 dBV", -4, -12 },
        { "Live Mix -18", -18, -18 },
        { "Game Audio -12", -12, -12 },
        { "Dialogue -24", -20, -24 },
        { "Post Production -24", -18, -24 },
        { "Classical -23", -18, -23 },
        { "Corvane Standard", -10, -14 },
    };
    constexpr int kNumRows = (int) std::size (kRows);

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumPrograms(), kNumRows);

    for (int i = 0; i < kNumRows; ++i)
        EXPECT_EQ (instance->getProgramName (i), kRows[i].name) << "program " << i;

    // Program 0 is the current one at first, and a host's program change is
    // only passed on when it differs, so visit it last.
    for (int step = 1; step <= kNumRows; ++step)
    {
        const int i = step % kNumRows;
        instance->setCurrentProgram (i);
        EXPECT_EQ (instance->getCurrentProgram(), i);

        Settings s;
        ASSERT_TRUE (readSettings (*instance, s)) << "after program " << i;
        EXPECT_EQ (s.referenceLevel, kRows[i].referenceLevel) << "program " << i << " \"" << kRows[i].name << "\"";
        EXPECT_EQ (s.targetLUFS, kRows[i].targetLUFS) << "program " << i << " \"" << kRows[i].name << "\"";

        // A program sets the calibration only.
        EXPECT_EQ (s.vuSpeedMs, kDefaultSettings.vuSpeedMs) << "program " << i;
        EXPECT_EQ (s.meterFace, kDefaultSettings.meterFace) << "program " << i;
        EXPECT_EQ (s.vuSpeed, kDefaultSettings.vuSpeed) << "program " << i;
        EXPECT_EQ (s.lufsAutoReset, kDefaultSettings.lufsAutoReset) << "program " << i;
    }
}
} // namespace
} // namespace zarnell::hosttest
