#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace cvn::master
{
/** True RMS: the plain mean of squares over a sliding window of fixed length,
    unweighted and without a sine correction (a full-scale sine reads -3.01 dBFS).
    prepare() allocates; process() is audio-thread only and never allocates. */
class RmsMeter final
{
public:
    struct Chan
    {
        std::vector<double> ring;
        double sum = 0.0;
        int index = 0;
    };

    /** Sizes the window (never under 16 samples) and sets every reading to -100. */
    void prepare (double sampleRate, int channels, double windowSeconds);

    /** Advances min(channel count, buffer channels) channels and refreshes their readings. */
    void process (const juce::AudioBuffer<float>& buffer) noexcept;

    int getNumChannels() const noexcept { return channelCount; }
    int getWindowLength() const noexcept { return window; }
    /** The last reading of a channel in dBFS; -100 for a channel that is not prepared. */
    float getReading (int channel) const noexcept;

private:
    double sampleRate = 48000.0;
    int window = 14400;
    int channelCount = 0;
    std::vector<Chan> channels;
    std::vector<float> readings;
};

/** Power mean of two RMS readings in dBFS; -100 when the mean power is negligible. */
float combineRms (float rmsLeftDb, float rmsRightDb) noexcept;
} // namespace cvn::master
