// The plug-in on every kind of track: the bus layouts a host may offer, and
// what the meters read on mono and 5.1 buses, through the built bundle.

#include "HostFixture.h"

#include "../HttpTestClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace zarnell::hosttest
{
namespace
{
using Set = juce::AudioChannelSet;

constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

double numberIn (const juce::var& json, const char* key)
{
    const auto& v = json[key];
    return v.isDouble() || v.isInt() || v.isInt64() ? (double) v : std::nan ("");
}

/** An instance on the given layout, prepared, and the port its meter server
    took (0 if none could be told). */
struct Prepared
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    int port = 0;
};

class HostBusLayouts : public HostTest
{
protected:
    static Prepared prepareOn (const Set& set)
    {
        Prepared p;
        const auto before = listeningPortsOfThisProcess();
        p.instance = createInstance();
        if (p.instance == nullptr)
            return p;

        EXPECT_TRUE (p.instance->setBusesLayout (layoutOf (set, set))) << set.getDescription();
        p.instance->prepareToPlay (kSampleRate, kBlock);

        const auto after = listeningPortsOfThisProcess();
        std::vector<int> added;
        std::set_difference (after.begin(), after.end(), before.begin(), before.end(), std::back_inserter (added));
        if (added.size() == 1)
            p.port = added.front();
        return p;
    }
};

/** Plays `seconds` of audio made by `gen (channel, sample)` through the
    instance, in host blocks, and checks that every block comes back as it went. */
template <typename Gen>
void play (juce::AudioPluginInstance& instance, int channels, double seconds, Gen&& gen)
{
    juce::AudioBuffer<float> buffer (channels, kBlock), input (channels, kBlock);
    juce::MidiBuffer midi;
    int altered = 0;
    for (int64_t at = 0; at < (int64_t) (seconds * kSampleRate); at += kBlock)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < kBlock; ++i)
                buffer.setSample (ch, i, gen (ch, at + i));
        input.makeCopyOf (buffer);
        instance.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            altered += std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * kBlock) != 0;
    }
    EXPECT_EQ (altered, 0) << "channel blocks whose output differed from the input";
}

juce::var readings (int port)
{
    const auto response = zarnell::test::fetch (port, "GET /data HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    return juce::JSON::parse (juce::String (zarnell::test::bodyOf (response)));
}

float sine997 (int64_t i, double peakDb)
{
    return (float) (std::pow (10.0, peakDb / 20.0) * std::sin (juce::MathConstants<double>::twoPi * 997.0 * (double) i / kSampleRate));
}

/** A burst whose true peak is +3 dBTP while no sample exceeds 0 dBFS: a
    quarter-rate sine of amplitude sqrt 2, sampled 45 degrees off its crests. */
float overBurst (int64_t i)
{
    const bool inBurst = i >= 24000 && i < 24000 + 4800;
    return inBurst ? (float) (std::sqrt (2.0) * std::sin (juce::MathConstants<double>::halfPi * (double) i + juce::MathConstants<double>::pi / 4.0)) : 0.0f;
}

TEST_F (HostBusLayouts, AcceptsMonoStereoAndSurroundAndRefusesTheRest)
{
    if (target().format != HostFormat::vst3)
        GTEST_SKIP() << "JUCE's LV2 hosting offers the plug-in's own layout only";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::create5point0(), Set::create5point0(), true },
        { Set::create5point1(), Set::create5point1(), true },
        { Set::stereo(), Set::mono(), true }, // a mono track with strict I/O in some hosts
        { Set::mono(), Set::stereo(), false },
        { Set::create7point1(), Set::create7point1(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::create5point1(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        const auto layout = layoutOf (c.in, c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
        if (c.accepted)
        {
            EXPECT_TRUE (instance->setBusesLayout (layout)) << c.in.getDescription();
            EXPECT_EQ (instance->getTotalNumInputChannels(), c.in.size());
        }
    }
}

TEST_F (HostBusLayouts, AMonoBusIsMeasuredAsOneChannelOnBothNeedles)
{
    if (target().format != HostFormat::vst3)
        GTEST_SKIP() << "JUCE's LV2 hosting offers the plug-in's own layout only";

    auto p = prepareOn (Set::mono());
    ASSERT_NE (p.instance, nullptr);
    ASSERT_GT (p.port, 0);
    ASSERT_EQ (p.instance->getTotalNumInputChannels(), 1);

    // A 997 Hz sine at -20 dBFS: BS.1770 reads a mono channel once, 3.01 dB
    // under the same sine on both sides of a stereo bus: -23.0 LUFS.
    play (*p.instance, 1, 2.0, [] (int, int64_t i) { return sine997 (i, -20.0); });
    const auto data = readings (p.port);
    ASSERT_TRUE (data.getDynamicObject() != nullptr);
    EXPECT_NEAR (numberIn (data, "momentary"), -23.0, 0.1);
    EXPECT_EQ (numberIn (data, "vuL"), numberIn (data, "vuR"));
    EXPECT_GT (numberIn (data, "vuL"), -20.0); // the needles moved
    EXPECT_NEAR (numberIn (data, "peakL"), -20.0, 0.05);
    EXPECT_EQ (numberIn (data, "peakL"), numberIn (data, "peakR"));
    p.instance->releaseResources();
}

TEST_F (HostBusLayouts, AStereoInputIntoAMonoOutputIsMeteredAndPassesThrough)
{
    if (target().format != HostFormat::vst3)
        GTEST_SKIP() << "JUCE's LV2 hosting offers the plug-in's own layout only";

    Prepared p;
    const auto before = listeningPortsOfThisProcess();
    p.instance = createInstance();
    ASSERT_NE (p.instance, nullptr);
    ASSERT_TRUE (p.instance->setBusesLayout (layoutOf (Set::stereo(), Set::mono())));
    p.instance->prepareToPlay (kSampleRate, kBlock);
    const auto after = listeningPortsOfThisProcess();
    ASSERT_EQ (after.size(), before.size() + 1);

    // The sine on the left only, as such a host sends a mono track: measured
    // as a stereo pair whose right side is silent, and passed on untouched.
    for (const int port : after)
        if (before.count (port) == 0)
            p.port = port;
    play (*p.instance, 2, 2.0, [] (int ch, int64_t i) { return ch == 0 ? sine997 (i, -20.0) : 0.0f; });
    const auto data = readings (p.port);
    ASSERT_TRUE (data.getDynamicObject() != nullptr);
    EXPECT_NEAR (numberIn (data, "momentary"), -23.0, 0.1);
    EXPECT_NEAR (numberIn (data, "peakL"), -20.0, 0.05);
    EXPECT_EQ (numberIn (data, "peakR"), -100.0);
    p.instance->releaseResources();
}

TEST_F (HostBusLayouts, AFiveOneBusWeighsTheSurroundsAndLeavesOutTheLfe)
{
    if (target().format != HostFormat::vst3)
        GTEST_SKIP() << "JUCE's LV2 hosting offers the plug-in's own layout only";

    const auto set = Set::create5point1();
    auto p = prepareOn (set);
    ASSERT_NE (p.instance, nullptr);
    ASSERT_GT (p.port, 0);
    ASSERT_EQ (p.instance->getTotalNumInputChannels(), 6);

    // The same sine on all six: L, R and C weigh 1, Ls and Rs 1.41, the LFE 0.
    play (*p.instance, 6, 2.0, [] (int, int64_t i) { return sine997 (i, -20.0); });
    auto data = readings (p.port);
    ASSERT_TRUE (data.getDynamicObject() != nullptr);
    EXPECT_NEAR (numberIn (data, "momentary"), 10.0 * std::log10 (3.0 + 2.0 * 1.41) - 23.0, 0.1);
    EXPECT_EQ (numberIn (data, "vuL"), numberIn (data, "vuR"));

    // A +3 dBTP burst on one channel alone, the LFE or a surround, counts for
    // the true peak; the front pair's block peaks stay silent.
    for (const auto type : { Set::LFE, Set::leftSurround })
    {
        p.instance->releaseResources();
        p.instance->prepareToPlay (kSampleRate, kBlock); // starts every measurement afresh
        const int channel = set.getChannelIndexForType (type);
        play (*p.instance, 6, 1.0, [channel] (int ch, int64_t i) { return ch == channel ? overBurst (i) : 0.0f; });
        data = readings (p.port);
        EXPECT_NEAR (numberIn (data, "truePeakMax"), 3.0, 0.2) << Set::getAbbreviatedChannelTypeName (type);
        EXPECT_EQ (numberIn (data, "peakL"), -100.0) << Set::getAbbreviatedChannelTypeName (type);
    }
    p.instance->releaseResources();
}
} // namespace
} // namespace zarnell::hosttest
