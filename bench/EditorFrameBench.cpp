#include "BenchSignal.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

// One full editor frame (header, every tile with the phase and spectrum tiles'
// analysis, the slate faces, the history graph's traces) drawn with the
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

    // A full store (30 minutes), so that the history graph draws its three
    // traces at full width instead of its waiting text.
    for (int i = 0; i < cvn::master::LoudnessHistory::kCapacity; ++i)
        processor.history.append (-18.0f + 6.0f * std::sin (i * 0.01f), -20.0f + 3.0f * std::sin (i * 0.002f), -21.0f, -1.0f);

    ZarnellEditor editor (processor);
    editor.setSize (1460, 760);
    juce::Image frame (juce::Image::ARGB, 1460, 760, true, juce::SoftwareImageType());

    int frameIndex = 0;
    for (auto _ : state)
    {
        // Readings move between frames as they would while audio plays, and
        // the history gains an entry every sixth frame (10 Hz against 60 Hz).
        processor.processBlock (cursor.next(), midi);
        if (++frameIndex % 6 == 0)
            processor.history.append (processor.momentary.load(), processor.shortTerm.load(),
                                      processor.integrated.load(), processor.truePeakMax.load());
        editor.timerCallback();
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (700, 100));
    }
}
BENCHMARK (BM_EditorFrame)->Unit (benchmark::kMillisecond);
