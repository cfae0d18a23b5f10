#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The processor owns a juce::Timer, so a message manager must exist.
int main (int argc, char** argv)
{
    // The processor's meter service writes the port registry and the editor
    // reads the UI state file: keep both out of the user's own folders.
    char home[] = "/tmp/zarnell-bench-home-XXXXXX";
    if (mkdtemp (home) != nullptr)
        setenv ("HOME", home, 1);

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::File (home).deleteRecursively();
    return 0;
}
