// Every instance runs its own HTTP meter server inside the host's process.
// While the host plays a known signal through the plug-in, "/data" on
// 127.0.0.1 must report that signal's levels and the calibration in force.

#include "HostFixture.h"

#include "../HttpTestClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <iterator>
#include <thread>
#include <vector>

namespace zarnell::hosttest
{
namespace
{
using HostMeterServer = HostTest;

constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kPeakDb = -18.0;
constexpr double kHz = 997.0;

/** Plays a -18 dBFS peak sine on both channels through the instance, paced
    like a host's audio thread, until told to stop. Counts the samples played
    and every block whose output differs from its input. */
class HostAudioThread
{
public:
    explicit HostAudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        worker = std::thread ([this] { run(); });
    }

    ~HostAudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (worker.joinable())
            worker.join();
    }

    std::atomic<int64_t> samplesPlayed { 0 };
    std::atomic<int> blocksAltered { 0 };

private:
    void run()
    {
        const double amplitude = std::pow (10.0, kPeakDb / 20.0);
        juce::AudioBuffer<float> buffer (2, kBlock), input (2, kBlock);
        juce::MidiBuffer midi;
        int64_t position = 0;
        auto due = std::chrono::steady_clock::now();
        const auto blockTime = std::chrono::microseconds ((int64_t) (1.0e6 * kBlock / kSampleRate));

        while (! stopping)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (ch, i, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * kHz * (double) (position + i) / kSampleRate)));
            input.makeCopyOf (buffer);

            plugin.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                if (std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * kBlock) != 0)
                {
                    ++blocksAltered;
                    break;
                }

            position += kBlock;
            samplesPlayed = position;
            due += blockTime;
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stopping { false };
    std::thread worker;
};

double numberIn (const juce::var& json, const char* key)
{
    const auto& v = json[key];
    return v.isDouble() || v.isInt() || v.isInt64() ? (double) v : std::nan ("");
}

TEST_F (HostMeterServer, DataReportsTheSignalTheHostPlays)
{
    const auto portsBefore = listeningPortsOfThisProcess();
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // A calibration other than the default, so the reported one is seen to follow it.
    const int program = programIndexNamed (*instance, "Broadcast EBU -23");
    ASSERT_NE (program, -1);
    instance->setCurrentProgram (program);

    // Ports are looked at once the host has prepared the plug-in: an LV2 host
    // fixes the sample rate when it instantiates a plug-in, so JUCE's makes a
    // new instance (with the old one's saved state) in every prepareToPlay.
    instance->enableAllBuses();
    instance->prepareToPlay (kSampleRate, kBlock);

    const auto portsAfter = listeningPortsOfThisProcess();
    std::vector<int> newPorts;
    std::set_difference (portsAfter.begin(), portsAfter.end(), portsBefore.begin(), portsBefore.end(),
                         std::back_inserter (newPorts));
    ASSERT_EQ (newPorts.size(), 1u) << "the prepared instance should listen on one new port";
    const int port = newPorts.front();
    EXPECT_TRUE (port == 9880 || (port >= 9500 && port <= 9999)) << "listening on port " << port;
    std::cout << "[          ] the instance's meter server listens on port " << port << "\n";

    juce::var data;
    juce::String lastBody;
    {
        HostAudioThread audio (*instance);

        // The RMS window is 0.3 s and momentary loudness 0.4 s: let a second play first.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (audio.samplesPlayed < (int64_t) kSampleRate && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        ASSERT_GE (audio.samplesPlayed.load(), (int64_t) kSampleRate) << "the host's audio thread did not get going";

        // Ask while the host goes on playing.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            const auto response = zarnell::test::fetch (port, "GET /data HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            ASSERT_TRUE (zarnell::test::startsWith (response, "HTTP/1.1 200")) << "answer to GET /data:\n" << response;
            lastBody = juce::String (zarnell::test::bodyOf (response));
            data = juce::JSON::parse (lastBody);
            if (std::abs (numberIn (data, "rmsL") - (kPeakDb - 3.0103)) < 0.1)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        const auto played = audio.samplesPlayed.load();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_GT (audio.samplesPlayed.load(), played) << "the host stopped playing while the server answered";

        audio.stop();
        EXPECT_EQ (audio.blocksAltered.load(), 0) << "blocks whose output differed from the input";
    }
    instance->releaseResources();

    ASSERT_TRUE (data.getDynamicObject() != nullptr) << "the /data body is not a JSON object: " << lastBody;
    SCOPED_TRACE (("/data: " + lastBody).toStdString());

    // A sine's RMS is its peak less 3.01 dB.
    EXPECT_NEAR (numberIn (data, "rmsL"), kPeakDb - 3.0103, 0.1);
    EXPECT_NEAR (numberIn (data, "rmsR"), kPeakDb - 3.0103, 0.1);
    EXPECT_NEAR (numberIn (data, "peakL"), kPeakDb, 0.1);
    EXPECT_NEAR (numberIn (data, "peakR"), kPeakDb, 0.1);
    // A 1 kHz sine of 0 dBFS peak in one channel reads -3.01 LUFS; in both
    // channels 3.01 dB more. So this one reads its peak level in LUFS.
    EXPECT_NEAR (numberIn (data, "momentary"), kPeakDb, 0.3);

    EXPECT_EQ (numberIn (data, "ref"), -18.0);
    EXPECT_EQ (numberIn (data, "target"), -23.0);
}
} // namespace
} // namespace zarnell::hosttest
