#pragma once

#include "TestSignals.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace zarnell::bench
{
/** Ten seconds of the music-like stereo test signal at 48 kHz, generated once
    and shared by every benchmark so that they all measure the same samples. */
inline const juce::AudioBuffer<float>& musicLike48k()
{
    static const juce::AudioBuffer<float> buffer = [] {
        juce::AudioBuffer<float> b (2, 480000);
        zarnell::test::MusicLike music (48000.0, 1234);
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, music (c, i));
        return b;
    }();
    return buffer;
}

/** The yardstick of the processor's cost: the true-peak oversampler alone
    (two half-band equiripple FIR stages, maximum quality, as the loudness
    engine configures it), upsampling a stereo block and taking its peak. */
class OversamplerYardstick
{
public:
    explicit OversamplerYardstick (int blockSize)
        : oversampler (2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false)
    {
        oversampler.initProcessing ((size_t) blockSize);
    }

    /** The largest magnitude of the upsampled block. */
    float peakOf (const juce::dsp::AudioBlock<const float>& block)
    {
        const auto up = oversampler.processSamplesUp (block);
        float peak = 0.0f;
        for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (up.getChannelPointer (ch), (int) up.getNumSamples());
            peak = std::max (peak, std::max (-range.getStart(), range.getEnd()));
        }
        return peak;
    }

private:
    juce::dsp::Oversampling<float> oversampler;
};

/** CPU seconds per hour of audio, from the audio seconds one iteration processes. */
inline void setCpuPerAudioHour (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["cpu_s_per_audio_hour"] = benchmark::Counter (audioSecondsPerIteration / 3600.0,
                                                                 benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
}

/** Hands out consecutive blocks of the shared signal, wrapping at its end, as
    a buffer that refers to the signal's memory (no copy in the timed loop). */
class BlockCursor
{
public:
    explicit BlockCursor (int blockSize) : block (blockSize) {}

    juce::AudioBuffer<float>& next()
    {
        const auto& src = musicLike48k();
        if (pos + block > src.getNumSamples())
            pos = 0;
        channels[0] = const_cast<float*> (src.getReadPointer (0, pos));
        channels[1] = const_cast<float*> (src.getReadPointer (1, pos));
        view.setDataToReferTo (channels, 2, block);
        pos += block;
        return view;
    }

private:
    int block;
    int pos = 0;
    float* channels[2] {};
    juce::AudioBuffer<float> view;
};
} // namespace zarnell::bench
