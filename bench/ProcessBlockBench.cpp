#include "BenchSignal.h"
#include "plugin/PluginProcessor.h"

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
