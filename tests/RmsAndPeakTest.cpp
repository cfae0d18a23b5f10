#include "TestSignals.h"
#include "metering/HeldPeak.h"
#include "metering/RmsMeter.h"

#include <gtest/gtest.h>

using namespace zarnell::test;
using cvn::master::RmsMeter;

TEST (RmsMeter, FullScaleSineReadsMinus3dB)
{
    for (const double freq : { 1000.0, 100.0, 3000.0 }) // periods of 48, 480, 16 samples divide the window
    {
        RmsMeter rms;
        rms.prepare (48000.0, 2, 0.3);
        ASSERT_EQ (rms.getWindowLength(), 14400);
        feed (2, 14400, 512, [&] (int, int64_t i) { return sine (1.0, freq, 48000.0, i); },
              [&] (juce::AudioBuffer<float>& b) { rms.process (b); });
        EXPECT_NEAR (rms.getReading (0), -3.0103f, 0.001f) << freq << " Hz";
    }
}

TEST (RmsMeter, WindowLengthFollowsTheRate)
{
    struct Case
    {
        double rate, seconds;
        int window;
    };
    for (const auto& c : { Case { 48000.0, 0.3, 14400 }, Case { 44100.0, 0.3, 13230 }, Case { 96000.0, 0.3, 28800 },
                           Case { 48000.0, 0.0001, 16 } })
    {
        RmsMeter rms;
        rms.prepare (c.rate, 2, c.seconds);
        EXPECT_EQ (rms.getWindowLength(), c.window) << c.rate;
        EXPECT_EQ (rms.getReading (0), -100.0f);
    }
}

TEST (RmsMeter, CombinedReadingIsThePowerMean)
{
    EXPECT_NEAR (cvn::master::combineRms (-3.0103f, -200.0f), -6.0206f, 0.001f);
    EXPECT_NEAR (cvn::master::combineRms (-20.0f, -20.0f), -20.0f, 0.001f);
    EXPECT_EQ (cvn::master::combineRms (-100.0f, -100.0f), -100.0f);
}

TEST (RmsMeter, ReadingsDoNotDependOnBlockSize)
{
    std::vector<float> readings;
    for (const int block : { 1, 64, 4096 })
    {
        RmsMeter rms;
        rms.prepare (48000.0, 2, 0.3);
        MusicLike music (48000.0);
        feed (2, 14400 * 3 / 2 + 77, block, [&] (int c, int64_t i) { return music (c, i); },
              [&] (juce::AudioBuffer<float>& b) { rms.process (b); });
        readings.push_back (rms.getReading (0));
        readings.push_back (rms.getReading (1));
    }
    // Bit-identical: the sliding window is exactly the last N samples whatever the blocks.
    EXPECT_EQ (readings[0], readings[2]);
    EXPECT_EQ (readings[0], readings[4]);
    EXPECT_EQ (readings[1], readings[3]);
    EXPECT_EQ (readings[1], readings[5]);
}

TEST (HeldPeak, HoldsForOneAndAHalfSecondsThenFallsAt20dBPerSecond)
{
    cvn::master::HeldPeak hold;
    EXPECT_EQ (hold.update (1.0f, 512, 48000.0), 0.0f);

    // 72000 samples of hold counted down in 512-sample blocks: the 141st block falls.
    for (int block = 1; block <= 140; ++block)
        ASSERT_EQ (hold.update (0.0f, 512, 48000.0), 0.0f) << "block " << block;

    const float step = 20.0f * 512.0f / 48000.0f;
    EXPECT_NEAR (hold.update (0.0f, 512, 48000.0), -step, 1e-4f);
    EXPECT_NEAR (hold.update (0.0f, 512, 48000.0), -2.0f * step, 1e-4f);

    // The fall goes on while a quieter signal plays, never below its level; once
    // the held value meets it, every block at that level restarts the hold.
    EXPECT_NEAR (hold.update (0.5f, 512, 48000.0), -3.0f * step, 1e-4f);
    for (int i = 0; i < 100; ++i)
        hold.update (0.5f, 512, 48000.0);
    EXPECT_NEAR (hold.holdLevel, -6.0206f, 1e-3f);
    EXPECT_EQ (hold.holdSamplesLeft, 72000);
}

TEST (HeldPeak, BlockPeakMeasuresNonFiniteSamplesAsSilence)
{
    const float samples[] = { 0.25f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    EXPECT_EQ (cvn::master::blockPeak (samples, 5), 0.5f);
    EXPECT_EQ (cvn::master::blockPeak (samples + 2, 3), 0.0f);

    // The largest finite magnitude, a NaN with its sign bit set, a negative zero, a denormal.
    const float edges[] = { -std::numeric_limits<float>::quiet_NaN(), -0.0f, std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::max() };
    EXPECT_EQ (cvn::master::blockPeak (edges, 3), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ (cvn::master::blockPeak (edges, 4), std::numeric_limits<float>::max());
    EXPECT_EQ (cvn::master::blockPeak (edges, 2), 0.0f);
}
