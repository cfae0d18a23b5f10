// A meter on every track: N processors on one audio thread, as a host runs
// its tracks' plug-ins one after the other in each period (48 kHz, 512-sample
// blocks, paced in real time). Prints one JSON line: the wall and thread-CPU
// time of each period's work (all N blocks) as mean, percentiles and maximum,
// the mean per instance, and where in the stream the slowest periods fell.
// Usage: zarnell_instances_bench N [seconds] [--realtime]
//   --realtime  the audio thread at real-time priority (SCHED_FIFO), as hosts
//               run theirs, so that other programs on the machine do not
//               preempt it (needs the privilege to; says so when refused)
// Under callgrind, `--toggle-collect=*runPeriod* --dump-after=*runPeriod*`
// gives each period's instruction count on the audio thread alone
// (bench/instances-instructions.sh).
#include "BenchSignal.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
double threadCpuMicros()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
}

long threadMinorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** One period of the session: every instance's block, in track order. Not
    inlined, so that an instruction profiler can count each call alone. */
__attribute__ ((noinline)) void runPeriod (std::vector<std::unique_ptr<ZarnellProcessor>>& processors,
                                           std::vector<zarnell::bench::BlockCursor>& cursors,
                                           juce::MidiBuffer& midi)
{
    for (size_t i = 0; i < processors.size(); ++i)
        processors[i]->processBlock (cursors[i].next(), midi);
}

double percentile (const std::vector<double>& sorted, double p)
{
    return sorted.empty() ? 0.0 : sorted[std::min (sorted.size() - 1, (size_t) (p * (double) sorted.size()))];
}
} // namespace

int main (int argc, char** argv)
{
    const int instances = argc > 1 ? std::max (1, std::atoi (argv[1])) : 40;
    const double seconds = argc > 2 && argv[2][0] != '-' ? std::atof (argv[2]) : 20.0;
    bool realtime = false;
    for (int a = 1; a < argc; ++a)
        realtime = realtime || std::strcmp (argv[a], "--realtime") == 0;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const double periodUs = 1.0e6 * block / rate;

    char home[] = "/tmp/zarnell-instances-home-XXXXXX"; // the port registry stays out of the user's folders
    if (mkdtemp (home) != nullptr)
        setenv ("HOME", home, 1);
    juce::ScopedJuceInitialiser_GUI juce;

    // As a host loads a session: every instance made and prepared, then the
    // transport starts them all on the same sample.
    std::vector<std::unique_ptr<ZarnellProcessor>> processors;
    for (int i = 0; i < instances; ++i)
    {
        processors.push_back (std::make_unique<ZarnellProcessor>());
        processors.back()->prepareToPlay (rate, block);
    }

    std::atomic<bool> running { true };
    const auto periods = (size_t) (seconds * rate / block);
    std::vector<double> wall, cpu;
    std::vector<long> faults;
    wall.reserve (periods + 16);
    cpu.reserve (periods + 16);
    faults.reserve (periods + 16);

    bool realtimeGranted = false;
    std::thread audio ([&] {
        if (realtime)
        {
            sched_param param {};
            param.sched_priority = sched_get_priority_max (SCHED_FIFO) - 10; // below the kernel's own threads
            realtimeGranted = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
            if (! realtimeGranted)
                std::fprintf (stderr, "zarnell_instances_bench: real-time priority refused; running at normal priority\n");
        }

        // Each track plays its own music-like signal (a different start in the cursor's loop).
        std::vector<zarnell::bench::BlockCursor> cursors;
        cursors.reserve ((size_t) instances);
        for (int i = 0; i < instances; ++i)
        {
            cursors.emplace_back (block);
            for (int skip = 0; skip <= i * 7; ++skip) // at least once: the shared signal is made on first use
                cursors.back().next();
        }
        juce::MidiBuffer midi;
        const auto period = std::chrono::nanoseconds ((int64_t) (periodUs * 1000.0));
        auto next = std::chrono::steady_clock::now();
        while (running.load() && wall.size() < periods)
        {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMicros();
            const long faultsStart = threadMinorFaults();
            runPeriod (processors, cursors, midi);
            faults.push_back (threadMinorFaults() - faultsStart);
            cpu.push_back (threadCpuMicros() - cpuStart);
            wall.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
            next += period;
            std::this_thread::sleep_until (next);
        }
        running = false;
    });

    // The message thread runs the history timers, as in a host.
    while (running.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    audio.join();

    // The slowest periods and where they fell: the period index, and the
    // sample offset within the 100 ms loudness block (4800 samples).
    std::vector<size_t> order (wall.size());
    std::iota (order.begin(), order.end(), (size_t) 0);
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return cpu[a] > cpu[b]; });
    std::string slowest;
    for (size_t k = 0; k < std::min<size_t> (8, order.size()); ++k)
    {
        char item[96];
        std::snprintf (item, sizeof item, "%s{\"period\":%zu,\"at_100ms\":%zu,\"cpu_us\":%.0f,\"wall_us\":%.0f,\"page_faults\":%ld}",
                       k > 0 ? "," : "", order[k], (order[k] * block) % 4800, cpu[order[k]], wall[order[k]], faults[order[k]]);
        slowest += item;
    }

    // Periods in which every instance completes a 100 ms loudness block (the
    // gating runs then) against the rest.
    double boundarySum = 0.0, otherSum = 0.0;
    size_t boundaryCount = 0;
    for (size_t k = 0; k < cpu.size(); ++k)
    {
        const bool boundary = (k * block) % 4800 + block > 4800 || (k * block) % 4800 == 0;
        (boundary ? boundarySum : otherSum) += cpu[k];
        boundaryCount += boundary ? 1 : 0;
    }
    const double boundaryMean = boundarySum / (double) std::max<size_t> (1, boundaryCount);
    const double otherMean = otherSum / (double) std::max<size_t> (1, cpu.size() - boundaryCount);

    auto sortedWall = wall, sortedCpu = cpu;
    std::sort (sortedWall.begin(), sortedWall.end());
    std::sort (sortedCpu.begin(), sortedCpu.end());
    const double meanCpu = std::accumulate (cpu.begin(), cpu.end(), 0.0) / (double) std::max<size_t> (1, cpu.size());
    const auto late = std::count_if (wall.begin(), wall.end(), [&] (double us) { return us > periodUs; });
    const auto overHalf = std::count_if (wall.begin(), wall.end(), [&] (double us) { return us > 0.5 * periodUs; });

    std::printf ("{\"instances\":%d,\"realtime\":%s,\"periods\":%zu,\"period_us\":%.1f,\"mean_cpu_us\":%.1f,\"mean_cpu_us_per_instance\":%.2f,"
                 "\"core_share\":%.3f,\"p50_wall_us\":%.0f,\"p99_wall_us\":%.0f,\"p999_wall_us\":%.0f,\"max_wall_us\":%.0f,"
                 "\"max_cpu_us\":%.0f,\"mean_cpu_us_100ms_periods\":%.0f,\"mean_cpu_us_other_periods\":%.0f,\"periods_over_half\":%zd,\"periods_late\":%zd,\"slowest\":[%s]}\n",
                 instances, realtimeGranted ? "true" : "false", wall.size(), periodUs, meanCpu, meanCpu / instances, meanCpu / periodUs,
                 percentile (sortedWall, 0.5), percentile (sortedWall, 0.99), percentile (sortedWall, 0.999),
                 sortedWall.empty() ? 0.0 : sortedWall.back(), sortedCpu.empty() ? 0.0 : sortedCpu.back(),
                 boundaryMean, otherMean, (ptrdiff_t) overHalf, (ptrdiff_t) late, slowest.c_str());
    processors.clear();
    juce::File (home).deleteRecursively();
    return 0;
}
