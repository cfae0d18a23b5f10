#include "BenchSignal.h"
#include "metering/Loudness.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

// Cost of the loudness engine and of its two yardsticks (the true-peak
// oversampler alone, and libebur128 doing the same job), all fed the same ten
// seconds of 48 kHz stereo music-like audio, cycled, in host-sized blocks.
// cpu_s_per_audio_hour: CPU seconds spent per hour of audio measured.

namespace
{
constexpr double kRate = 48000.0;

const juce::AudioBuffer<float>& programme() { return zarnell::bench::musicLike48k(); }

/** Start of the next block, wrapping before the end of the programme. */
int advance (int position, int block)
{
    position += block;
    return position + block > programme().getNumSamples() ? 0 : position;
}

void setAudioHourCounter (benchmark::State& state, int block) { zarnell::bench::setCpuPerAudioHour (state, block / kRate); }

float* const* writePointers() { return const_cast<juce::AudioBuffer<float>&> (programme()).getArrayOfWritePointers(); }
} // namespace

static void BM_OversamplerOnly (benchmark::State& state)
{
    const int block = (int) state.range (0);
    zarnell::bench::OversamplerYardstick oversampler (block);
    const juce::dsp::AudioBlock<const float> audio (programme());
    int position = 0;
    float peak = 0.0f;

    for (auto _ : state)
    {
        peak = std::max (peak, oversampler.peakOf (audio.getSubBlock ((size_t) position, (size_t) block)));
        benchmark::DoNotOptimize (peak);
        position = advance (position, block);
    }

    setAudioHourCounter (state, block);
}
BENCHMARK (BM_OversamplerOnly)->Arg (64)->Arg (512);

static void BM_Libebur128 (benchmark::State& state)
{
    const int block = (int) state.range (0);
    auto& audio = programme();
    std::vector<float> frames ((size_t) audio.getNumSamples() * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            frames[(size_t) (2 * i + c)] = audio.getSample (c, i);

    auto* st = ebur128_init (2, (unsigned long) kRate,
                             EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA
                                 | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK);
    int position = 0;

    for (auto _ : state)
    {
        ebur128_add_frames_float (st, frames.data() + 2 * position, (size_t) block);
        double momentary = 0.0, shortTerm = 0.0;
        ebur128_loudness_momentary (st, &momentary);
        ebur128_loudness_shortterm (st, &shortTerm);
        benchmark::DoNotOptimize (momentary);
        benchmark::DoNotOptimize (shortTerm);
        position = advance (position, block);
    }

    ebur128_destroy (&st);
    setAudioHourCounter (state, block);
}
BENCHMARK (BM_Libebur128)->Arg (64)->Arg (512);

static void BM_LoudnessOnly (benchmark::State& state)
{
    const int block = (int) state.range (0);
    cvn::master::Loudness engine;
    engine.prepare (kRate, block, 2);
    int position = 0;

    for (auto _ : state)
    {
        const juce::AudioBuffer<float> view (writePointers(), 2, position, block);
        engine.process (view);
        benchmark::DoNotOptimize (engine.shortTerm.load (std::memory_order_relaxed));
        position = advance (position, block);
    }

    setAudioHourCounter (state, block);
}
BENCHMARK (BM_LoudnessOnly)->Arg (64)->Arg (512);

// The engine's worst 64-sample block once every history is at its cap. An hour
// of 100 ms blocks at music-like levels is pushed directly (the histories are
// the only state that ages), stopping a minute before the first trim; then every
// 64-sample process() is timed through three minutes of audio, which cover the
// trims of the gating blocks and, 2.6 s later, of the 3 s blocks.
//
// On a shared machine a single timing includes whatever else ran meanwhile
// (preemption, stolen time), and the noise only ever adds. So the identical run
// is repeated and each block keeps its fastest time: worst_us, the largest of
// those, is the engine's own worst block. max_us is the raw largest timing of
// all runs, machine noise included.
static void BM_LoudnessWorstBlockAtOneHour (benchmark::State& state)
{
    constexpr int block = 64, runs = 5;
    const int timed = (int) (180.0 * kRate / block);
    std::vector<double> fastest ((size_t) timed, 1.0e30);
    std::vector<char> completedBlock ((size_t) timed, 0);
    double rawMax = 0.0;
    bool trimmed = true;

    for (auto _ : state)
    {
        for (int run = 0; run < runs; ++run)
        {
            auto engine = std::make_unique<cvn::master::Loudness>();
            engine->prepare (kRate, block, 2);

            std::mt19937 rng (3);
            std::uniform_real_distribution<double> level (-40.0, -8.0);
            for (int n = 1; n <= 36003 - 600; ++n)
                engine->pushBlock (std::pow (10.0, (level (rng) + 0.691) / 10.0));

            int position = 0;
            for (int k = 0; k < timed; ++k)
            {
                const juce::AudioBuffer<float> view (writePointers(), 2, position, block);
                const int blocksBefore = engine->getNumBlocks();
                const auto start = std::chrono::steady_clock::now();
                engine->process (view);
                const auto end = std::chrono::steady_clock::now();
                const double micros = std::chrono::duration<double, std::micro> (end - start).count();
                fastest[(size_t) k] = std::min (fastest[(size_t) k], micros);
                rawMax = std::max (rawMax, micros);
                completedBlock[(size_t) k] = engine->getNumBlocks() != blocksBefore;
                position = advance (position, block);
            }

            trimmed = trimmed && engine->getNumGatingBlocks() < 36000 && engine->getNumShortTermBlocks() < 36000;
        }
    }

    double gatingWorst = 0.0, plainWorst = 0.0;
    for (size_t k = 0; k < fastest.size(); ++k)
        (completedBlock[k] ? gatingWorst : plainWorst) = std::max (completedBlock[k] ? gatingWorst : plainWorst, fastest[k]);

    std::sort (fastest.begin(), fastest.end());
    state.counters["worst_us"] = fastest.back();
    state.counters["worst_with_gating_us"] = gatingWorst;
    state.counters["worst_without_gating_us"] = plainWorst;
    state.counters["p999_us"] = fastest[(size_t) (0.999 * (double) (fastest.size() - 1))];
    state.counters["median_us"] = fastest[fastest.size() / 2];
    state.counters["max_us"] = rawMax;
    state.counters["budget_us"] = 1333.3;
    state.counters["trims_covered"] = trimmed ? 1.0 : 0.0;
}
BENCHMARK (BM_LoudnessWorstBlockAtOneHour)->Iterations (1)->Unit (benchmark::kMillisecond);
