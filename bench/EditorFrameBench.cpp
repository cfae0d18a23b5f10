#include "BenchSignal.h"
#include "editor/RepaintRecorder.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

// One full editor frame (header, every tile with the phase and spectrum tiles'
// analysis, the slate faces, the history graph's traces) drawn with the
// software renderer at the design size, as the 60 Hz timer asks for it, with
// live readings of a music-like signal. Reported in milliseconds per frame;
// a frame should stay well under 4 ms. A full frame still matters: every
// resize draws one.
static void editorFrames (benchmark::State& state, bool afresh)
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
        editor.tick();
        if (afresh)
            editor.dropKeptImages();
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (700, 100));
    }
}
static void BM_EditorFrame (benchmark::State& state) { editorFrames (state, false); }
BENCHMARK (BM_EditorFrame)->Unit (benchmark::kMillisecond);

// The same with every kept image (tile faces and frames, the graph's
// background and traces) drawn afresh, as after a resize.
static void BM_EditorFrameAfresh (benchmark::State& state) { editorFrames (state, true); }
BENCHMARK (BM_EditorFrameAfresh)->Unit (benchmark::kMillisecond);

// One second of the open editor at 60 Hz as its window draws it: on each tick
// only the areas the editor asks to have repainted are painted, into an image
// of the window's size clipped to those areas (what the window's own paint
// does, less the copy to the screen). The first argument is the signal:
// 1 the music-like one, 0 digital silence after everything has come to rest.
// Reported in milliseconds per second of display: a tenth of it is the
// editor's share of one core in percent (the goals: 5 % with music, 1 % at rest).
static void BM_EditorIncrementalSecond (benchmark::State& state)
{
    const bool music = state.range (0) != 0;
    constexpr int kFrameSamples = 800;   // one 60 Hz tick at 48 kHz
    ZarnellProcessor processor;
    processor.prepareToPlay (48000.0, kFrameSamples);
    zarnell::bench::BlockCursor cursor (kFrameSamples);
    juce::AudioBuffer<float> silence (2, kFrameSamples);
    silence.clear();
    juce::MidiBuffer midi;
    for (int i = 0; i < 48000 * 3 / kFrameSamples; ++i)
        processor.processBlock (cursor.next(), midi);
    for (int i = 0; i < cvn::master::LoudnessHistory::kCapacity; ++i)
        processor.history.append (-18.0f + 6.0f * std::sin (i * 0.01f), -20.0f + 3.0f * std::sin (i * 0.002f), -21.0f, -1.0f);

    ZarnellEditor editor (processor);
    editor.setSize (1460, 760);
    editor.setVisible (true);
    auto& recorder = zarnell::test::RepaintRecorder::attachTo (editor, false);
    juce::Image frame (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    int tick = 0;
    int64_t pixels = 0;
    auto step = [&] (bool timed) {
        // The audio is the processor's cost, not the editor's: left out of the timing.
        if (timed)
            state.PauseTiming();
        processor.processBlock (music ? cursor.next() : silence, midi);
        if (timed)
            state.ResumeTiming();
        if (++tick % 6 == 0 && music)
            processor.history.append (processor.momentary.load(), processor.shortTerm.load(),
                                      processor.integrated.load(), processor.truePeakMax.load());
        editor.tick();
        auto areas = recorder.take();
        areas.clipTo (frame.getBounds());
        if (areas.isEmpty())
            return false;
        if (timed)
            for (const auto& r : areas)
                pixels += (int64_t) r.getWidth() * r.getHeight();
        juce::LowLevelGraphicsSoftwareRenderer context (frame, {}, areas);
        juce::Graphics g (context);
        editor.paintEntireComponent (g, true);
        return true;
    };

    // The window's first paint, then ten seconds for the signal to settle (at
    // rest the held peak takes longest: 1.5 s of hold, then 20 dB/s).
    recorder.invalidateAll();
    for (int i = 0; i < 600; ++i)
        step (false);

    int64_t painted = 0;
    for (auto _ : state)
        for (int i = 0; i < 60; ++i)
            painted += step (true) ? 1 : 0;
    state.counters["frames_painted_per_s"] = benchmark::Counter ((double) painted / (double) state.iterations());
    // How much of the window those paints cover: what the window clears,
    // paints and sends to the screen.
    state.counters["kpixels_painted_per_s"] = benchmark::Counter ((double) pixels / 1000.0 / (double) state.iterations());
}
BENCHMARK (BM_EditorIncrementalSecond)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);
