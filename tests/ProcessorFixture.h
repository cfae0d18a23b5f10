/*
 * Helpers shared by the processor tests. FakePlayHead lets a test set whether the transport plays,
 * or withhold the position altogether. Readings snapshots every value the processor publishes so
 * two runs can be compared bit for bit. run passes a generator to the processor in host-sized
 * blocks at the processor's current rate.
 */
#pragma once

#include "TestSignals.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>
#include <optional>

namespace zarnell::test
{
/** A play head whose transport state the test sets. */
struct FakePlayHead final : juce::AudioPlayHead
{
    bool playing = false;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        // With no position the play head returns an empty Optional, as some hosts do in some
        // blocks.
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

/** Every published reading of the processor, for comparing two runs. */
struct Readings
{
    // Nineteen slots; the last is always 0.0f and operator<< prints only the first 18.
    float values[19] {};
    bool playing = false;

    static Readings of (const ZarnellProcessor& p)
    {
        Readings r;
        const float v[] = { p.peakL.load(), p.peakR.load(), p.vuL.load(), p.vuR.load(), p.rmsL.load(), p.rmsR.load(),
                            p.rmsCombined.load(), p.samplePeakHold.load(), p.momentary.load(), p.shortTerm.load(),
                            p.integrated.load(), p.rolling.load(), p.lra.load(), p.truePeakL.load(), p.truePeakR.load(),
                            p.truePeakMax.load(), p.lufsMaxM.load(), p.phaseFeed.correlation.load(), 0.0f };
        std::memcpy (r.values, v, sizeof (v));
        r.playing = p.transportPlaying.load();
        return r;
    }

    bool operator== (const Readings& o) const
    {
        // A byte comparison: a NaN reading equals an identical NaN, and -0.0 differs from 0.0,
        // which == on floats would treat the other way.
        return std::memcmp (values, o.values, sizeof (values)) == 0 && playing == o.playing;
    }
};

inline std::ostream& operator<< (std::ostream& os, const Readings& r)
{
    static const char* names[] = { "peakL", "peakR", "vuL", "vuR", "rmsL", "rmsR", "rmsCombined", "samplePeakHold",
                                   "momentary", "shortTerm", "integrated", "rolling", "lra", "truePeakL", "truePeakR",
                                   "truePeakMax", "lufsMaxM", "correlation", "-" };
    for (int i = 0; i < 18; ++i)
        os << names[i] << "=" << r.values[i] << " ";
    return os << "playing=" << r.playing;
}

/** Runs `seconds` of a generator through a processor in host-sized blocks. */
inline void run (ZarnellProcessor& p, double seconds, int block, const std::function<float (int, int64_t)>& gen,
                 int64_t start = 0, int channels = 2)
{
    juce::MidiBuffer midi;
    // One second at 48000 Hz gives 48000 samples; the MidiBuffer stays empty, and start is the
    // index passed to the generator for the first sample.
    feed (channels, (int64_t) (seconds * p.getSampleRateInUse()), block, gen,
          [&] (juce::AudioBuffer<float>& b) { p.processBlock (b, midi); }, start);
}
} // namespace zarnell::test
