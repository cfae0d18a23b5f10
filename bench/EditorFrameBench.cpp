#include "BenchSignal.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

// One full editor frame (header, every tile, the slate faces) drawn with the
// software renderer at the design size, as the 60 Hz timer asks for it, with
// live readings of a music-like signal. Reported in milliseconds per frame;
// a frame should stay well under 4 ms.
static void BM_EditorFrame (benchmark::State& state)
{
    ZarnellProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    zarnell::bench::BlockCursor cursor (512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 48000 * 3 / 512; ++i)
        processor.processBlock (cursor.next(), midi);

    ZarnellEditor editor (processor);
    editor.setSize (1460, 760);
    juce::Image frame (juce::Image::ARGB, 1460, 760, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        // Readings move between frames as they would while audio plays.
        processor.processBlock (cursor.next(), midi);
        editor.timerCallback();
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (700, 100));
    }
}
BENCHMARK (BM_EditorFrame)->Unit (benchmark::kMillisecond);
