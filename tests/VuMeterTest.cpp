#include "TestSignals.h"
#include "metering/VuMeter.h"

#include <gtest/gtest.h>

using cvn::master::VuMeter;
using namespace zarnell::test;

namespace
{
// Runs a 1 kHz sine of the given RMS through a prepared meter for `seconds`
// in 64-sample blocks and returns the channel-0 reading at the end.
float settleOnSine (VuMeter& vu, double rmsDb, double seconds, int64_t start = 0)
{
    const double amp = dbToGain (rmsDb) * std::sqrt (2.0);
    feed (2, (int64_t) (seconds * 48000.0), 64,
          [&] (int, int64_t i) { return sine (amp, 1000.0, 48000.0, i); },
          [&] (juce::AudioBuffer<float>& b) { vu.process (b); }, start);
    return vu.getReading (0);
}
} // namespace

TEST (VuMeter, CoefficientsAt48kMatchTheBallisticsOfBothModes)
{
    struct Case
    {
        int mode;
        double b0, b1, a1, a2;
    };
    const Case cases[] = {
        { 1, 2.156703e-08, 4.313406e-08, -1.999514756456, 0.999514842724 },
        { 0, 3.402421e-09, 6.804841e-09, -1.999790008438, 0.999790022048 },
    };

    for (const auto& c : cases)
    {
        VuMeter vu;
        vu.setMode (c.mode);
        vu.prepare (48000.0, 2);
        vu.setSpeedMs (150.0f);
        double b0, b1, b2, a1, a2;
        vu.getCoefficients (b0, b1, b2, a1, a2);
        EXPECT_NEAR (b0, c.b0, 1e-13) << "mode " << c.mode;
        EXPECT_NEAR (b2, c.b0, 1e-13) << "mode " << c.mode;
        EXPECT_NEAR (b1, c.b1, 1e-13) << "mode " << c.mode;
        EXPECT_NEAR (a1, c.a1, 1e-12) << "mode " << c.mode;
        EXPECT_NEAR (a2, c.a2, 1e-12) << "mode " << c.mode;
    }
}

TEST (VuMeter, SettledSineReadsRelativeToTheReference)
{
    struct Case
    {
        int mode;
        float reference;
        double rmsDb;
        float expectedVu;
    };
    const Case cases[] = {
        { 0, -10.0f, -10.0, 0.0f },
        { 1, -10.0f, -10.0, 0.0f },
        { 0, -10.0f, -6.0, 4.0f },
        { 0, -18.0f, -10.0, 8.0f },
    };

    for (const auto& c : cases)
    {
        VuMeter vu;
        vu.setMode (c.mode);
        vu.prepare (48000.0, 2);
        vu.setReference (c.reference);
        vu.setSpeedMs (150.0f);
        // 0.02: a 1 kHz sine sampled 48 times a period has a rectified mean
        // 0.0124 dB below 2/pi of its peak.
        EXPECT_NEAR (settleOnSine (vu, c.rmsDb, 4.0), c.expectedVu, 0.02)
            << "mode " << c.mode << " ref " << c.reference << " rms " << c.rmsDb;
        EXPECT_NEAR (vu.getReading (1), c.expectedVu, 0.02);
    }
}

TEST (VuMeter, SpeedScalesTheNaturalFrequency)
{
    struct Case
    {
        float ms, factor;
    };
    const Case cases[] = { { 150.0f, 1.0f }, { 50.0f, 2.0f }, { 600.0f, 0.5f }, { 1000.0f, 0.5f },
                           { 20.0f, 2.0f }, { 100.0f, 1.5f }, { 375.0f, 0.75f } };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (VuMeter::speedFactor (c.ms), c.factor) << c.ms << " ms";

        VuMeter vu;
        vu.setMode (1);
        vu.setSpeedMs (c.ms);
        EXPECT_NEAR (vu.getOmega(), c.factor * VuMeter::kTraditionalOmega, 1e-9) << c.ms << " ms";
    }
}

TEST (VuMeter, ModeChangeMidToneMovesOnSmoothly)
{
    // Half a second into a rising needle, switch MD -> TRADITIONAL. The needle
    // must go on rising from where it was, faster than before: no jump, no dip.
    VuMeter vu, slow;
    for (auto* m : { &vu, &slow })
    {
        m->setMode (0);
        m->prepare (48000.0, 2);
        m->setSpeedMs (150.0f);
    }
    float previous = settleOnSine (vu, -10.0, 0.5);
    settleOnSine (slow, -10.0, 0.5);
    ASSERT_LT (previous, -1.0f); // still rising, or the test would hide a dip

    vu.setMode (1);
    vu.setSpeedMs (150.0f);
    for (int block = 0; block < 75; ++block) // 100 ms in 64-sample blocks
    {
        const int64_t start = 24000 + 64 * block;
        const float now = settleOnSine (vu, -10.0, 64.0 / 48000.0, start);
        const float slowNow = settleOnSine (slow, -10.0, 64.0 / 48000.0, start);
        ASSERT_GT (now, previous - 1e-3f) << "block " << block;
        ASSERT_LT (now - previous, 0.05f) << "block " << block;
        ASSERT_GE (now, slowNow - 1e-3f) << "block " << block;
        previous = now;
    }
    EXPECT_GT (previous, settleOnSine (slow, -10.0, 0.0, 0) + 0.2f);
}

TEST (VuMeter, SilenceAfterToneSwingsBelowZeroToTheFloor)
{
    VuMeter vu;
    vu.setMode (1);
    vu.prepare (48000.0, 2);
    vu.setReference (-10.0f);
    vu.setSpeedMs (150.0f);
    settleOnSine (vu, -10.0, 2.0);

    float lowest = 0.0f;
    feed (2, 48000, 64, [] (int, int64_t) { return 0.0f; },
          [&] (juce::AudioBuffer<float>& b) {
              vu.process (b);
              lowest = std::min (lowest, vu.getReading (0));
          });
    // 20 log10(1e-9) - reference: the floor while the output is at or below zero.
    EXPECT_NEAR (lowest, -180.0f + 10.0f, 1e-3);
}

TEST (VuMeter, UnpreparedMeterDoesNothing)
{
    VuMeter vu;
    auto b = makeBuffer (2, 64, [] (int, int) { return 0.5f; });
    vu.process (b);
    EXPECT_EQ (vu.getNumChannels(), 0);
    EXPECT_EQ (vu.getReading (0), -60.0f);
}

TEST (VuMeter, EachChannelOfAPairReadsAsItWouldAlone)
{
    // Stereo pairs are filtered together; a channel's reading must not depend
    // on that, bit for bit, including across a change of ballistics.
    juce::Random random (3);
    VuMeter pair, left, right, third;
    pair.prepare (48000.0, 3);
    for (auto* single : { &left, &right, &third })
        single->prepare (48000.0, 1);

    for (int block = 0; block < 400; ++block)
    {
        const int n = 1 + random.nextInt (700);
        juce::AudioBuffer<float> all (3, n);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i)
                all.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * (c + 1) * 0.3f);
        if (block == 200)
            for (auto* vu : { &pair, &left, &right, &third })
                vu->setMode (1);

        pair.process (all);
        int c = 0;
        for (auto* single : { &left, &right, &third })
        {
            juce::AudioBuffer<float> one (all.getArrayOfWritePointers() + c, 1, n);
            single->process (one);
            ASSERT_EQ (pair.getReading (c), single->getReading (0)) << "channel " << c << ", block " << block;
            ++c;
        }
    }
}
