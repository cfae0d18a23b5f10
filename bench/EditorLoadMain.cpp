// Load target for the open editor: the editor in a real window at 1460 x 760
// (JUCE's software renderer on X11), while a thread of its own feeds the
// processor in real time at 48 kHz, first with the music-like test signal,
// then with digital silence. For each passage it prints the editor's share of
// one core (the process's CPU time less the feeding thread's own), the frames
// actually painted per second, and, given the X server's process id, the
// server's share too. Then the same silence with an empty window in the
// editor's place (what any window costs on this display) and with no window
// at all (what the rest of the process costs), to set against the editor's
// figures. Run it through bench/editor-load.sh, which starts a virtual X
// server for it.
//
// Usage: zarnell_editor_load [seconds per passage, at least 20] [X server pid]
//                            [seconds of silence before its measurement]
// Silence is measured after 10 s by default: the held peak, the slowest
// reading, takes 1.5 s of hold and then 5 s to fall. Until the history
// window (2 minutes) has scrolled the music out, its traces still move at
// 10 Hz; give 125 s to measure the editor with nothing moving at all.
#include "BenchSignal.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec * 1e-6;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** CPU seconds of another process (user + system), or -1 when unknown. */
double otherProcessCpuSeconds (long pid)
{
    if (pid <= 0)
        return -1.0;
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    if (! std::getline (in, line))
        return -1.0;
    // Fields after the command name (which is in parentheses and may hold spaces).
    const auto close = line.rfind (')');
    if (close == std::string::npos)
        return -1.0;
    const juce::StringArray fields = juce::StringArray::fromTokens (juce::String (line.substr (close + 2)), " ", "");
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 here (from 0).
    if (fields.size() < 13)
        return -1.0;
    const double ticks = (double) sysconf (_SC_CLK_TCK);
    return (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / ticks;
}

/** Counts the window's paint passes: a transparent child over the whole
    editor is painted once in every pass that draws anything. */
struct FrameCounter final : juce::Component
{
    FrameCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++frames; }
    long frames = 0;
};

enum class Passage
{
    music,
    silence,
    stop
};
} // namespace

int main (int argc, char** argv)
{
    const double seconds = juce::jmax (20.0, argc > 1 ? std::atof (argv[1]) : 20.0);
    const long xServerPid = argc > 2 ? std::atol (argv[2]) : 0;
    const double silenceSettle = argc > 3 ? std::atof (argv[3]) : 10.0;

    // The port registry and the UI state file stay out of the user's folders;
    // the window opens at the design size whatever the display.
    char home[] = "/tmp/zarnell-editor-load-XXXXXX";
    if (mkdtemp (home) != nullptr)
        setenv ("HOME", home, 1);
    setenv ("CVN_UI_ZOOM", "100", 1);

    juce::ScopedJuceInitialiser_GUI juce;

    constexpr int kBlock = 256;
    ZarnellProcessor processor;
    processor.prepareToPlay (48000.0, kBlock);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // The editor's design size (1460 x 760), at the screen's corner.
    const juce::Rectangle<int> window (0, 0, cvn::shell::layout::kDesignWidth, cvn::shell::layout::kDesignHeight);
    editor->setSize (window.getWidth(), window.getHeight());
    FrameCounter counter;
    editor->addAndMakeVisible (counter);
    counter.setBounds (editor->getLocalBounds());
    juce::Desktop::setMousePosition ({ 1900, 1190 });   // the pointer off the window: no hover
    editor->setTopLeftPosition (window.getPosition());
    editor->addToDesktop (0);
    editor->setVisible (true);

    std::atomic<Passage> passage { Passage::music };
    std::atomic<double> feederCpu { 0.0 };
    std::thread feeder ([&] {
        zarnell::bench::BlockCursor cursor (kBlock);
        juce::AudioBuffer<float> silence (2, kBlock);
        silence.clear();
        juce::MidiBuffer midi;
        const auto period = std::chrono::nanoseconds ((long long) (1.0e9 * kBlock / 48000.0));
        auto next = std::chrono::steady_clock::now();
        for (auto p = passage.load(); p != Passage::stop; p = passage.load())
        {
            processor.processBlock (p == Passage::music ? cursor.next() : silence, midi);
            feederCpu.store (threadCpuSeconds());
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    // The passages run inside the message loop a standalone application runs
    // (it sleeps until its next event), each step scheduled from the last:
    // a loop polled for a time limit would wake every millisecond and add its
    // own cost to the editor's.
    struct Measure
    {
        double cpu = 0.0, feed = 0.0, x = 0.0;
        long frames = 0;
        std::chrono::steady_clock::time_point t;
    };
    const auto start = [&] {
        return Measure { processCpuSeconds(), feederCpu.load(), otherProcessCpuSeconds (xServerPid), counter.frames,
                         std::chrono::steady_clock::now() };
    };
    const auto report = [&] (const Measure& m0, const char* name, bool first, bool withEditor) {
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - m0.t).count();
        const double cpu = processCpuSeconds() - m0.cpu, feed = feederCpu.load() - m0.feed;
        if (! withEditor)
        {
            std::printf (",\n  \"%s\": { \"seconds\": %.1f, \"process_cpu_percent\": %.2f, "
                         "\"feeder_cpu_percent\": %.2f }",
                         name, wall, 100.0 * (cpu - feed) / wall, 100.0 * feed / wall);
            return;
        }
        const double x1 = otherProcessCpuSeconds (xServerPid);
        std::printf ("%s\n  \"%s\": { \"seconds\": %.1f, \"editor_cpu_percent\": %.2f, \"feeder_cpu_percent\": %.2f, "
                     "\"frames_per_second\": %.1f",
                     first ? "" : ",", name, wall, 100.0 * (cpu - feed) / wall, 100.0 * feed / wall,
                     (double) (counter.frames - m0.frames) / wall);
        if (m0.x >= 0.0 && x1 >= 0.0)
            std::printf (", \"xserver_cpu_percent\": %.2f", 100.0 * (x1 - m0.x) / wall);
        std::printf (" }");
        std::fflush (stdout);
    };

    // Each step returns the milliseconds until the next one.
    Measure m;
    juce::Component bare;
    const int passageMs = (int) (seconds * 1000.0);
    const std::vector<std::function<int()>> steps {
        [&] { std::printf ("{"); passage = Passage::music; return 2000; },   // caches and the first full paint
        [&] { m = start(); return passageMs; },
        [&] { report (m, "music", true, true); passage = Passage::silence; return (int) (1000.0 * silenceSettle); },
        [&] { m = start(); return passageMs; },
        [&] {
            report (m, "silence", false, true);
            // The same silence with an empty window of the same size in the
            // editor's place: what any window costs on this display (the
            // window's own refresh timer wakes the message thread, whatever
            // it shows), the floor under the editor's figure at rest.
            editor->removeFromDesktop();
            editor.reset();
            bare.setOpaque (true);
            bare.setBounds (window);
            bare.addToDesktop (0);
            bare.setVisible (true);
            return 2000;
        },
        [&] { m = start(); return passageMs; },
        [&] {
            report (m, "silence_empty_window", false, false);
            // With no window at all: what the process costs without one (the
            // server's thread, the history timer, the feeder's wake-ups).
            bare.removeFromDesktop();
            return 2000;
        },
        [&] { m = start(); return passageMs; },
        [&] { report (m, "silence_without_editor", false, false); std::printf ("\n}\n"); return -1; },
    };
    std::function<void (size_t)> run = [&] (size_t i) {
        const int next = steps[i]();
        if (next < 0)
            juce::MessageManager::getInstance()->stopDispatchLoop();
        else
            juce::Timer::callAfterDelay (next, [&run, i] { run (i + 1); });
    };
    run (0);
    juce::MessageManager::getInstance()->runDispatchLoop();

    passage = Passage::stop;
    feeder.join();
    juce::File (home).deleteRecursively();
    return 0;
}
