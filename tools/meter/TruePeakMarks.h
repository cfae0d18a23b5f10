#pragma once

#include "Programme.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zarnell::meter
{
/** The sample peak of every 100 ms of a programme, gathered while it is
    measured: a map of where the true peak may be high, so that the report
    upsamples only those places again instead of the whole file. */
class PeakTimeline final
{
public:
    PeakTimeline (double sampleRate, int channels);

    /** Measuring thread: the next `numSamples` samples of every channel. */
    void add (const juce::AudioBuffer<float>& audio, int numSamples);

    int slotLength() const noexcept { return slotSamples; }
    const std::vector<float>& slots() const noexcept { return peaks; } // linear

private:
    int slotSamples, channels;
    int64_t position = 0;
    std::vector<float> peaks;
};

/** Where the report marks the true peak: every place over the threshold (the
    most true-peak maximum a target allows), or without one the loudest few. */
struct TruePeakMarks
{
    struct Mark
    {
        double seconds; // where the largest upsampled sample of the place lies
        double dbtp;
    };

    std::vector<Mark> marks;         // in time order
    std::optional<double> threshold; // dBTP; none: the loudest few
    int overCount = 0;               // places over the threshold, each 100 ms
    bool capped = false;             // more places than the report marks
};

/** Upsamples again, as the measurement did (the same upsampler, so the same
    numbers), the 100 ms places whose sample peak comes near the threshold or
    near `truePeakMax`, the loudest first and at most a few hundred of them.
    The measuring thread, after the measurement; reads `programme` again. */
TruePeakMarks findTruePeakMarks (Programme& programme, const PeakTimeline& timeline, std::optional<double> threshold,
                                 double truePeakMax);
} // namespace zarnell::meter
