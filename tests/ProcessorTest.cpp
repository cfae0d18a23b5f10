#include "MessagePump.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zarnell::test;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::unique_ptr<ZarnellProcessor> preparedProcessor (double rate = 48000.0, int block = 512)
{
    auto p = std::make_unique<ZarnellProcessor>();
    p->prepareToPlay (rate, block);
    return p;
}

float tone (int c, int64_t i) { return sine (c == 0 ? 0.5 : 0.25, 1000.0, 48000.0, i); }
} // namespace

TEST (Processor, Identity)
{
    ZarnellProcessor p;
    EXPECT_EQ (p.getName(), "Zarnell");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (juce::String (JucePlugin_Manufacturer), "CVN");
    EXPECT_EQ (juce::String (JucePlugin_VersionString), "1.4.2");
    EXPECT_EQ (JucePlugin_ManufacturerCode, 0x43564e78); // 'CVNx'
    EXPECT_EQ (JucePlugin_PluginCode, 0x5a726e6c);       // 'Zrnl'
    EXPECT_EQ (juce::String (JucePlugin_Vst3Category), "Fx");
}

TEST (Processor, OutputEqualsInputBitForBit)
{
    auto p = preparedProcessor();
    juce::Random rng (7);
    auto b = makeBuffer (2, 512, [&] (int, int i) {
        if (i == 3) return kNaN;
        if (i == 4) return -kInf;
        if (i == 5) return std::numeric_limits<float>::denorm_min();
        return rng.nextFloat() * 2.0f - 1.0f;
    });
    juce::AudioBuffer<float> copy (b);
    juce::MidiBuffer midi;
    for (int k = 0; k < 20; ++k)
        p->processBlock (b, midi);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (b.getReadPointer (c), copy.getReadPointer (c), sizeof (float) * 512), 0) << "channel " << c;
}

TEST (Processor, BlocksWithoutTheBusChannelsOrSamplesChangeNothing)
{
    auto p = preparedProcessor();
    run (*p, 1.0, 512, tone);
    const auto before = Readings::of (*p);

    juce::MidiBuffer midi;
    auto mono = makeBuffer (1, 512, [] (int, int) { return 1.0f; });
    p->processBlock (mono, midi);
    juce::AudioBuffer<float> empty (2, 0);
    p->processBlock (empty, midi);

    EXPECT_EQ (Readings::of (*p), before);
}

TEST (Processor, OnlyTheFirstTwoChannelsAreMeasured)
{
    auto twoChannels = preparedProcessor();
    auto fourChannels = preparedProcessor();
    run (*twoChannels, 1.0, 512, tone);
    run (*fourChannels, 1.0, 512, [] (int c, int64_t i) { return c < 2 ? tone (c, i) : 0.9f; }, 0, 4);
    EXPECT_EQ (Readings::of (*fourChannels), Readings::of (*twoChannels));
}

TEST (Processor, MonoAndSurroundBusesAreMeteredOnTheirOwnChannels)
{
    using Set = juce::AudioChannelSet;
    const auto sine20 = [] (int, int64_t i) { return sine (0.1, 997.0, 48000.0, i); }; // -20 dBFS

    // Mono: one channel, measured once; both needles and block peaks the same.
    ZarnellProcessor mono;
    ASSERT_TRUE (mono.setBusesLayout ({ { Set::mono() }, { Set::mono() } }));
    mono.prepareToPlay (48000.0, 512);
    run (mono, 1.0, 512, sine20, 0, 1);
    EXPECT_NEAR (mono.momentary.load(), -23.0f, 0.1f);
    EXPECT_EQ (mono.vuL.load(), mono.vuR.load());
    EXPECT_EQ (mono.peakL.load(), mono.peakR.load());
    EXPECT_NEAR (mono.phaseFeed.correlation.load(), 1.0f, 1e-6f);

    // 5.1 in JUCE's order (L R C LFE Ls Rs): the surrounds weigh 1.41, the LFE nothing.
    ZarnellProcessor surround;
    ASSERT_TRUE (surround.setBusesLayout ({ { Set::create5point1() }, { Set::create5point1() } }));
    surround.prepareToPlay (48000.0, 512);
    run (surround, 1.0, 512, sine20, 0, 6);
    EXPECT_NEAR (surround.momentary.load(), 10.0f * std::log10 (3.0f + 2.0f * 1.41f) - 23.0f, 0.1f);

    // Only the LFE: no loudness, but its true and sample peaks count.
    surround.prepareToPlay (48000.0, 512);
    run (surround, 1.0, 512, [] (int c, int64_t i) { return c == 3 ? sine (0.5, 50.0, 48000.0, i) : 0.0f; }, 0, 6);
    EXPECT_LT (surround.momentary.load(), -150.0f);
    EXPECT_NEAR (surround.truePeakMax.load(), -6.02f, 0.05f);
    EXPECT_NEAR (surround.samplePeakHold.load(), -6.02f, 0.05f);
    EXPECT_EQ (surround.peakL.load(), 0.0f);

    // What a host offers besides: refused.
    EXPECT_FALSE (surround.setBusesLayout ({ { Set::mono() }, { Set::stereo() } }));
    EXPECT_FALSE (surround.setBusesLayout ({ { Set::create7point1() }, { Set::create7point1() } }));
}

TEST (Processor, NonFiniteSamplesAreMeasuredAsSilence)
{
    // A block of NaN and infinities then a tone reads exactly like silence then the tone.
    auto poisoned = preparedProcessor();
    auto silent = preparedProcessor();
    run (*poisoned, 512.0 / 48000.0, 512, [] (int c, int64_t i) { return i % 3 == 0 ? kNaN : (c == 0 ? kInf : -kInf); });
    run (*silent, 512.0 / 48000.0, 512, [] (int, int64_t) { return 0.0f; });
    EXPECT_EQ (Readings::of (*poisoned), Readings::of (*silent));

    run (*poisoned, 5.0, 512, tone, 512);
    run (*silent, 5.0, 512, tone, 512);
    EXPECT_EQ (Readings::of (*poisoned), Readings::of (*silent));
    EXPECT_GT (poisoned->vuL.load(), -20.0f);
    EXPECT_NEAR (poisoned->samplePeakHold.load(), -6.02f, 0.01f);
}

TEST (Processor, SettingsTakeEffectAtTheNextBlock)
{
    auto changed = preparedProcessor();
    auto reference18 = preparedProcessor();
    auto unchanged = preparedProcessor();
    reference18->referenceLevel = -18.0f;

    for (auto* p : { changed.get(), reference18.get(), unchanged.get() })
        run (*p, 0.5, 512, tone);
    // The reference only offsets the reading; the filter state does not depend on it.
    EXPECT_NEAR (reference18->vuL.load() - changed->vuL.load(), 8.0f, 1e-3f);

    changed->referenceLevel = -18.0f;
    for (auto* p : { changed.get(), reference18.get(), unchanged.get() })
        run (*p, 512.0 / 48000.0, 512, tone, 24064);
    EXPECT_EQ (changed->vuL.load(), reference18->vuL.load());

    // Speed and mode: the next block already moves differently from a processor left alone.
    changed->vuSpeedMs = 50.0f;
    changed->vuSpeed = 1;
    reference18->referenceLevel = -10.0f;
    changed->referenceLevel = -10.0f;
    for (auto* p : { changed.get(), reference18.get(), unchanged.get() })
        run (*p, 512.0 / 48000.0, 512, tone, 24576);
    EXPECT_EQ (reference18->vuL.load(), unchanged->vuL.load());
    EXPECT_GT (std::abs (changed->vuL.load() - unchanged->vuL.load()), 0.01f);
}

TEST (Processor, TransportStateFollowsThePlayHead)
{
    auto p = preparedProcessor();
    FakePlayHead head;
    p->setPlayHead (&head);

    run (*p, 0.1, 512, tone);
    EXPECT_FALSE (p->transportPlaying.load());
    head.playing = true;
    run (*p, 0.1, 512, tone);
    EXPECT_TRUE (p->transportPlaying.load());
    head.hasPosition = false; // a block without a position keeps the last known state
    run (*p, 0.1, 512, tone);
    EXPECT_TRUE (p->transportPlaying.load());
    head.hasPosition = true;
    head.playing = false;
    run (*p, 0.1, 512, tone);
    EXPECT_FALSE (p->transportPlaying.load());
    head.hasPosition = false;
    run (*p, 0.1, 512, tone);
    EXPECT_FALSE (p->transportPlaying.load());
    p->setPlayHead (nullptr); // no play head: stopped
    head.hasPosition = true;
    head.playing = true;
    run (*p, 0.1, 512, tone);
    EXPECT_FALSE (p->transportPlaying.load());
}

TEST (Processor, APositionInSomeBlocksOnlyDoesNotRestartTheMeasurement)
{
    // Some hosts (LV2 through JUCE's client) give the play head a position only
    // in the blocks where the transport position was sent. Playing 20 s of a
    // tone that way must measure all of it: one reset at the start, no more.
    auto p = preparedProcessor();
    p->lufsAutoReset = true;
    FakePlayHead head;
    head.playing = true;
    p->setPlayHead (&head);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    float firstMax = 0.0f;
    for (int k = 0; k < (int) (20.0 * 48000.0 / 512); ++k)
    {
        head.hasPosition = k % 8 == 0;
        // Loud for the first second, quiet after: a reset after the start
        // would forget the loud second.
        const double amplitude = k < 94 ? 0.9 : 0.05;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, sine (amplitude, 1000.0, 48000.0, (int64_t) k * 512 + i));
        p->processBlock (block, midi);
        if (k == 94)
            firstMax = p->lufsMaxM.load();
    }
    EXPECT_TRUE (p->transportPlaying.load());
    EXPECT_GT (firstMax, -5.0f);
    EXPECT_EQ (p->lufsMaxM.load(), firstMax);
    EXPECT_GT (p->integrated.load(), -12.0f); // the loud second still counts
    p->setPlayHead (nullptr);
}

TEST (Processor, PeakReadingsAndHeldPeakAfterAClick)
{
    auto p = preparedProcessor();
    juce::MidiBuffer midi;
    auto click = makeBuffer (2, 512, [] (int c, int i) { return i == 100 && c == 1 ? -1.0f : 0.0f; });
    p->processBlock (click, midi);
    EXPECT_EQ (p->peakL.load(), 0.0f);
    EXPECT_EQ (p->peakR.load(), 1.0f);
    EXPECT_EQ (p->samplePeakHold.load(), 0.0f);

    auto silence = makeBuffer (2, 512, [] (int, int) { return 0.0f; });
    p->processBlock (silence, midi);
    EXPECT_EQ (p->peakR.load(), 0.0f);
    for (int block = 2; block <= 140; ++block)
        p->processBlock (silence, midi);
    EXPECT_EQ (p->samplePeakHold.load(), 0.0f);
    p->processBlock (silence, midi); // the 141st block after the click starts the fall
    EXPECT_NEAR (p->samplePeakHold.load(), -20.0f * 512.0f / 48000.0f, 1e-4f);
}

TEST (Processor, RmsCombinedWithOneChannelSilent)
{
    auto p = preparedProcessor();
    run (*p, 0.5, 512, [] (int c, int64_t i) { return c == 0 ? sine (1.0, 1000.0, 48000.0, i) : 0.0f; });
    EXPECT_NEAR (p->rmsL.load(), -3.0103f, 0.001f);
    EXPECT_NEAR (p->rmsCombined.load(), -6.0206f, 0.001f);
}

TEST (Processor, PrepareAgainAtAnotherRateResizesTheEngines)
{
    auto p = preparedProcessor (44100.0, 256);
    run (*p, 1.0, 256, [] (int, int64_t i) { return sine (1.0, 630.0, 44100.0, i); });
    EXPECT_NEAR (p->rmsL.load(), -3.0103f, 0.001f);
    const auto before = Readings::of (*p);
    p->prepareToPlay (96000.0, 1024);
    EXPECT_EQ (Readings::of (*p), before); // readings keep their values until the next block
    run (*p, 1.0, 1024, [] (int, int64_t i) { return sine (0.5, 960.0, 96000.0, i); });
    EXPECT_NEAR (p->rmsL.load(), -9.0309f, 0.001f);
    EXPECT_NEAR (p->samplePeakHold.load(), -6.0206f, 0.001f);
}

TEST (Processor, LoudnessReadingsArePublishedInPairs)
{
    auto p = preparedProcessor();
    run (*p, 5.0, 512, [] (int c, int64_t i) { return sine (c == 0 ? 0.9 : 0.3, 997.0, 48000.0, i, 0.3 * c); });
    EXPECT_GT (p->integrated.load(), -20.0f);
    EXPECT_EQ (p->rolling.load(), p->integrated.load());
    EXPECT_EQ (p->truePeakL.load(), p->truePeakR.load());
    EXPECT_GE (p->truePeakMax.load(), p->truePeakL.load());
    EXPECT_GE (p->lufsMaxM.load(), p->momentary.load());
    EXPECT_NEAR (p->truePeakMax.load(), -0.92f, 0.1f); // 0.9 peak, 997 Hz: sample and true peak nearly agree
}

TEST (Processor, AutoResetWhenTheTransportStarts)
{
    for (const bool autoReset : { true, false })
    {
        auto p = preparedProcessor();
        p->lufsAutoReset = autoReset;
        FakePlayHead head;
        p->setPlayHead (&head);

        // Loud while stopped, a moment of silence (as a stopped host delivers),
        // then quiet once the transport runs.
        auto loudThenQuiet = [] (int c, int64_t i) {
            return i < 96000 ? sine (0.9, 1000.0, 48000.0, i, c) : i < 100800 ? 0.0f : sine (0.05, 1000.0, 48000.0, i, c);
        };
        run (*p, 2.1, 512, loudThenQuiet);
        const float before = p->integrated.load();
        ASSERT_GT (before, -10.0f);

        head.playing = true; // transport starts
        run (*p, 2.0, 512, loudThenQuiet, 100864);
        if (autoReset)
        {
            // Only the quiet part since the start counts; the maxima started afresh.
            EXPECT_LT (p->integrated.load(), -25.0f);
            EXPECT_LT (p->lufsMaxM.load(), -25.0f);
            EXPECT_LT (p->truePeakMax.load(), -25.0f);
        }
        else
        {
            EXPECT_GT (p->integrated.load(), before - 10.0f);
            EXPECT_GT (p->lufsMaxM.load(), -5.0f);
        }

        // Stop, play loud, start again: a second reset.
        head.playing = false;
        run (*p, 2.1, 512, loudThenQuiet, 0);
        head.playing = true;
        run (*p, 1.0, 512, loudThenQuiet, 100864);
        if (autoReset)
            EXPECT_LT (p->lufsMaxM.load(), -25.0f);
        else
            EXPECT_GT (p->lufsMaxM.load(), -5.0f);
        p->setPlayHead (nullptr);
    }
}

TEST (Processor, ResetIntegratedShowsTheFloorsAtOnceAndClearsTheEngineAtTheNextBlock)
{
    auto p = preparedProcessor();
    run (*p, 4.0, 512, tone);
    ASSERT_GT (p->integrated.load(), -20.0f);
    ASSERT_GT (p->lra.load(), -1.0f);
    // The host stops: silence flushes the partly filled 100 ms block and the
    // oversampler's delay line, which a reset deliberately leaves alone.
    run (*p, 0.2, 512, [] (int, int64_t) { return 0.0f; });

    p->resetIntegrated();
    EXPECT_EQ (p->integrated.load(), -100.0f);
    EXPECT_EQ (p->rolling.load(), -100.0f);
    EXPECT_EQ (p->truePeakMax.load(), -100.0f);
    EXPECT_EQ (p->lufsMaxM.load(), -100.0f);
    EXPECT_EQ (p->lra.load(), 0.0f);

    // Silence: nothing passes the gate, so the engine's values stay at the floors.
    run (*p, 1.0, 512, [] (int, int64_t) { return 0.0f; });
    EXPECT_EQ (p->integrated.load(), -100.0f);
    EXPECT_EQ (p->lufsMaxM.load(), -100.0f);
    EXPECT_LE (p->truePeakMax.load(), -100.0f);
}

TEST (Processor, HistoryAdvancesTenTimesASecondWithoutAudio)
{
    ZarnellProcessor p;
    const auto before = p.history.count();
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    // A busy machine delays timer ticks but never adds any: never faster than
    // 10 a second, and they do come.
    ASSERT_TRUE (pumpUntil ([&] { return p.history.count() - before >= 5; }));
    pumpMessages (200);
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - t0;
    EXPECT_LE ((double) (p.history.count() - before), elapsedMs / 100.0 + 1.0);
    EXPECT_EQ (p.history.entryAtAge (0).momentary, -100.0f);
}
