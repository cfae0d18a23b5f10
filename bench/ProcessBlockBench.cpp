#include "BenchSignal.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

// The whole processBlock (every meter) at 48 kHz stereo on a music-like signal.
static void BM_ProcessBlock (benchmark::State& state)
{
    const int block = (int) state.range (0);
    ZarnellProcessor processor;
    processor.prepareToPlay (48000.0, block);
    zarnell::bench::BlockCursor cursor (block);
    juce::MidiBuffer midi;

    for (auto _ : state)
        processor.processBlock (cursor.next(), midi);

    zarnell::bench::setCpuPerAudioHour (state, block / 48000.0);
}
BENCHMARK (BM_ProcessBlock)->Arg (64)->Arg (512)->Arg (4096);

// The whole processBlock on a mono and on a 5.1 bus (the music-like pair
// repeated over the channels), and its cost per channel: surround stems pay
// for true peak and loudness on every channel, the stereo meters on L and R.
static void BM_ProcessBlockLayout (benchmark::State& state)
{
    const int block = 512;
    const int channels = (int) state.range (0);
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::create5point1();
    ZarnellProcessor processor;
    if (! processor.setBusesLayout ({ { set }, { set } }))
        state.SkipWithError ("layout refused");
    processor.prepareToPlay (48000.0, block);
    zarnell::bench::BlockCursor cursor (block);
    juce::MidiBuffer midi;
    float* pointers[6] {};
    juce::AudioBuffer<float> view;

    for (auto _ : state)
    {
        auto& pair = cursor.next();
        for (int ch = 0; ch < channels; ++ch)
            pointers[ch] = pair.getWritePointer (ch % 2);
        view.setDataToReferTo (pointers, channels, block);
        processor.processBlock (view, midi);
    }

    zarnell::bench::setCpuPerAudioHour (state, block / 48000.0);
    state.counters["us_per_channel_block"] = benchmark::Counter ((double) state.iterations() * channels,
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ProcessBlockLayout)->Arg (1)->Arg (6);

// The cost goal, measured directly: processBlock against the oversampler alone
// on the same blocks, in alternating rounds of about a millisecond each, so
// that both sides of each round see the same machine. On a shared virtual
// machine, separate benchmarks drift by 10-20 % between runs; the median of
// the per-round ratios does not. ratio_median is the figure for the goal
// (processBlock at most 0.6 x JUCE's oversampler alone, for stereo).
static void BM_ProcessBlockOverOversampler (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int blocksPerRound = std::max (1, 96000 / block / 10); // 0.2 s of audio
    ZarnellProcessor processor;
    processor.prepareToPlay (48000.0, block);
    zarnell::bench::OversamplerYardstick oversampler (block);
    zarnell::bench::BlockCursor forProcessor (block), forOversampler (block);
    juce::MidiBuffer midi;
    std::vector<double> ratios;
    float peak = 0.0f;

    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int k = 0; k < blocksPerRound; ++k)
            processor.processBlock (forProcessor.next(), midi);
        const auto t1 = Clock::now();
        for (int k = 0; k < blocksPerRound; ++k)
            peak = std::max (peak, oversampler.peakOf (juce::dsp::AudioBlock<const float> (forOversampler.next())));
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize (peak);
        ratios.push_back (std::chrono::duration<double> (t1 - t0).count() / std::chrono::duration<double> (t2 - t1).count());
    }

    std::sort (ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_p10"] = ratios[ratios.size() / 10];
    state.counters["ratio_p90"] = ratios[ratios.size() * 9 / 10];
}
BENCHMARK (BM_ProcessBlockOverOversampler)->Arg (64)->Arg (512)->Iterations (1000)->Unit (benchmark::kMillisecond);

// The slowest processBlock of 64 samples once the processor has measured an
// hour of programme (every loudness history at its cap): 61 minutes of the
// music-like signal are fed first in 512-sample blocks, then every 64-sample
// block is timed through three more minutes, which include the one-hour trims.
//
// On a shared machine a single timing also carries whatever else ran meanwhile
// (a preempted block), and such noise only ever adds. So three identical
// processors run the same blocks, staggered in time, and each block keeps its
// fastest time: worst_us, the largest of those, is the processor's own worst
// block; max_us is the raw largest timing, machine noise included. With
// ZARNELL_WORST_BLOCKS set, the ten slowest blocks are listed on stderr.
static void BM_WorstBlockAtOneHour (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int copies = 3;
    const double warmMinutes = std::getenv ("ZARNELL_WARM_MINUTES") != nullptr ? std::atof (std::getenv ("ZARNELL_WARM_MINUTES")) : 61.0;
    const int timed = (int) (180.0 * rate / 64);
    std::vector<double> fastest ((size_t) timed, 1.0e30);
    double rawMax = 0.0;

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<ZarnellProcessor>> processors;
        juce::MidiBuffer midi;
        for (int c = 0; c < copies; ++c)
        {
            processors.push_back (std::make_unique<ZarnellProcessor>());
            processors.back()->prepareToPlay (rate, 512);
            zarnell::bench::BlockCursor warm (512);
            for (int64_t done = 0; done < (int64_t) (warmMinutes * 60.0 * rate); done += 512)
                processors.back()->processBlock (warm.next(), midi);
        }

        // The copies run staggered by a few seconds of audio (tens of
        // milliseconds of wall time), so that one stretch of machine noise
        // cannot fall on the same block of every copy.
        constexpr int lag = 4096;
        std::vector<zarnell::bench::BlockCursor> cursors (copies, zarnell::bench::BlockCursor (64));
        for (int t = 0; t < timed + (copies - 1) * lag; ++t)
        {
            for (int c = 0; c < copies; ++c)
            {
                const int k = t - c * lag;
                if (k < 0 || k >= timed)
                    continue;
                auto& block = cursors[(size_t) c].next();
                const auto start = std::chrono::steady_clock::now();
                processors[(size_t) c]->processBlock (block, midi);
                const double micros = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
                fastest[(size_t) k] = std::min (fastest[(size_t) k], micros);
                rawMax = std::max (rawMax, micros);
            }
        }
    }

    if (std::getenv ("ZARNELL_WORST_BLOCKS") != nullptr)
    {
        // The ten slowest blocks, to tell one-off work from noise.
        std::vector<int> order ((size_t) timed);
        for (int k = 0; k < timed; ++k)
            order[(size_t) k] = k;
        std::partial_sort (order.begin(), order.begin() + 10, order.end(),
                           [&] (int a, int b) { return fastest[(size_t) a] > fastest[(size_t) b]; });
        for (int j = 0; j < 10; ++j)
        {
            const int k = order[(size_t) j];
            std::fprintf (stderr, "block %d (%.4f s): %.1f us\n", k, k * 64.0 / rate, fastest[(size_t) k]);
        }
    }
    const auto slowest = std::max_element (fastest.begin(), fastest.end()) - fastest.begin();
    state.counters["worst_at_s"] = (double) slowest * 64.0 / rate; // into the timed three minutes
    std::sort (fastest.begin(), fastest.end());
    state.counters["worst_us"] = fastest.back();
    state.counters["p999_us"] = fastest[(size_t) (0.999 * (double) (fastest.size() - 1))];
    state.counters["median_us"] = fastest[fastest.size() / 2];
    state.counters["max_us"] = rawMax;
    state.counters["budget_us"] = 64.0 / rate * 1.0e6;
}
BENCHMARK (BM_WorstBlockAtOneHour)->Iterations (1)->Unit (benchmark::kMillisecond);
