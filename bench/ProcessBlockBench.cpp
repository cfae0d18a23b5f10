#include "BenchSignal.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <chrono>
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

// The slowest processBlock of 64 samples once the processor has measured an
// hour of programme (every loudness history at its cap): 61 minutes of the
// music-like signal are fed first in 512-sample blocks, then every 64-sample
// block is timed through three more minutes, which include the one-hour trims.
// A wall-clock timing also carries whatever else the machine did meanwhile
// (a preempted block), so max_us is an upper bound; the thread's own CPU time
// per block (max_cpu_us) is the block's real work, unaffected by preemption.
static void BM_WorstBlockAtOneHour (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    std::vector<double> micros, cpuMicros;
    auto threadCpuMicros = [] {
        timespec ts {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
        return (double) ts.tv_sec * 1.0e6 + (double) ts.tv_nsec * 1.0e-3;
    };

    for (auto _ : state)
    {
        auto processor = std::make_unique<ZarnellProcessor>();
        processor->prepareToPlay (rate, 512);
        juce::MidiBuffer midi;
        zarnell::bench::BlockCursor warm (512);
        for (int64_t done = 0; done < (int64_t) (61.0 * 60.0 * rate); done += 512)
            processor->processBlock (warm.next(), midi);

        zarnell::bench::BlockCursor cursor (64);
        const int timed = (int) (180.0 * rate / 64);
        micros.reserve ((size_t) timed);
        cpuMicros.reserve ((size_t) timed);
        for (int k = 0; k < timed; ++k)
        {
            auto& block = cursor.next();
            const double cpuStart = threadCpuMicros();
            const auto start = std::chrono::steady_clock::now();
            processor->processBlock (block, midi);
            micros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
            cpuMicros.push_back (threadCpuMicros() - cpuStart);
        }
    }

    std::sort (micros.begin(), micros.end());
    std::sort (cpuMicros.begin(), cpuMicros.end());
    state.counters["max_cpu_us"] = cpuMicros.back();
    state.counters["p999_cpu_us"] = cpuMicros[(size_t) (0.999 * (double) (cpuMicros.size() - 1))];
    state.counters["max_us"] = micros.back();
    state.counters["p999_us"] = micros[(size_t) (0.999 * (double) (micros.size() - 1))];
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["budget_us"] = 64.0 / rate * 1.0e6;
}
BENCHMARK (BM_WorstBlockAtOneHour)->Iterations (1)->Unit (benchmark::kMillisecond);
