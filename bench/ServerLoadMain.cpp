// Load target for the meter service: a processor whose server answers on
// 127.0.0.1 while an "audio thread" feeds it 64-sample blocks in real time at
// 48 kHz and times every processBlock. It prints "PORT <n>", runs for the
// given number of seconds, then prints the slowest blocks and the process's
// CPU time, so that a load generator (bench/server-load.sh) can show whether
// the server's work reaches the audio thread.
#include "BenchSignal.h"
#include "plugin/PluginProcessor.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 30.0;
    char home[] = "/tmp/zarnell-load-home-XXXXXX"; // the port registry stays out of the user's folders
    if (mkdtemp (home) != nullptr)
        setenv ("HOME", home, 1);
    juce::ScopedJuceInitialiser_GUI juce;

    ZarnellProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    std::printf ("PORT %d\n", processor.getServerPort());
    std::fflush (stdout);

    std::atomic<bool> running { true };
    std::vector<double> micros;
    micros.reserve ((size_t) (seconds * 48000.0 / 64.0) + 16);

    std::thread audio ([&] {
        zarnell::bench::BlockCursor cursor (64);
        juce::MidiBuffer midi;
        const auto period = std::chrono::nanoseconds (1333333);
        auto next = std::chrono::steady_clock::now();
        while (running.load())
        {
            auto& block = cursor.next();
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (block, midi);
            micros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    // The message thread keeps the history timer and posted changes running.
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    running = false;
    audio.join();

    std::sort (micros.begin(), micros.end());
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const double cpu = (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
                       + usage.ru_stime.tv_usec * 1e-6;
    std::printf ("blocks %zu  processBlock max %.1f us  p99.9 %.1f us  median %.1f us  (budget 1333.3 us)\n", micros.size(),
                 micros.back(), micros[(size_t) (0.999 * (double) (micros.size() - 1))], micros[micros.size() / 2]);
    std::printf ("process CPU %.2f s over %.1f s wall (%.0f %% of one core)\n", cpu, seconds, 100.0 * cpu / seconds);
    return 0;
}
