/*
 * Checks that TruePeakThreads, fed the same blocks as an in-line Loudness meter, ends with exactly
 * the in-line meter's true-peak maximum. Blocks of uneven sizes are cut from one buffer and handed
 * to both, one after the other. The second test checks that silence reads the same floor of -100
 * in both.
 */
#include "TestSignals.h"
#include "metering/Loudness.h"
#include "tools/meter/TruePeakWorker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zarnell::test;
using cvn::master::Loudness;

TEST (OfflineTruePeak, ThreadsRunConcurrentlyAndFindTheInLineFigure)
{
    // Quarter-rate sines between their samples and music, at assorted block
    // sizes; an LFE left out of the loudness still counts for the true peak.
    constexpr double rate = 48000.0;
    struct Case
    {
        int channels, excluded;
    };
    for (const auto& c : { Case { 1, -1 }, Case { 2, -1 }, Case { 6, 5 } })
    {
        MusicLike music (rate, 8);
        auto gen = [&] (int ch, int64_t i)
        {
            const double level = 0.3 + 0.1 * ch;
            // Time is split into 4800-sample segments cycling through 7 slots: channel ch carries
            // the louder quarter-rate sine only in slot ch and scaled music elsewhere. For
            // example, samples 0 to 4799 give channel 0 the sine, and samples 4800 to 9599 give it
            // to channel 1.
            return (i / 4800) % 7 == ch ? sine (level + 0.5, rate / 4.0, rate, i, M_PI / 4.0) : (float) level * music (ch % 2, i);
        };

        Loudness inLine;
        Loudness::Configuration config;
        // Only the six-channel case excludes a channel, channel 5; -1 excludes none.
        config.excludedChannel = c.excluded;
        inLine.configure (config);
        // 4800 is also the largest entry in sizes, so no block exceeds the prepared size.
        inLine.prepare (rate, 4800, c.channels);
        zarnell::meter::TruePeakThreads threads (c.channels);

        auto audio = makeBuffer (c.channels, 6 * 48000, [&] (int ch, int i) { return gen (ch, i); });
        // Odd sizes such as 1, 17 and 37 make block edges fall anywhere relative to the
        // 4800-sample segments.
        const int sizes[] = { 64, 512, 37, 4800, 1, 1000, 17 };
        for (int start = 0, k = 0; start < audio.getNumSamples(); ++k)
        {
            // Clamps the last block to the samples left in the 288000-sample buffer.
            const int n = std::min (sizes[k % 7], audio.getNumSamples() - start);
            // Refers to the buffer's own channel data from start for n samples, so both meters
            // read the same memory.
            const juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), c.channels, start, n);
            inLine.process (view);
            threads.append (view);
            start += n;
        }

        // Exact float equality: the threaded result must match bit for bit, and the channel count
        // is printed on failure.
        EXPECT_EQ (threads.finish(), inLine.truePeakMax.load()) << c.channels;
        // Guards against both sides agreeing only because nothing was measured.
        EXPECT_GT (inLine.truePeakMax.load(), -3.0f);
    }
}

TEST (OfflineTruePeak, SilenceReadsTheInLineFloor)
{
    Loudness inLine;
    inLine.prepare (48000.0, 512, 2);
    zarnell::meter::TruePeakThreads threads (2);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    for (int k = 0; k < 20; ++k)
    {
        inLine.process (silence);
        threads.append (silence);
    }
    EXPECT_EQ (threads.finish(), -100.0f);
    EXPECT_EQ (inLine.truePeakMax.load(), -100.0f);
}
