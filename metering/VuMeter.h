#pragma once

#include "metering/Biquad.h"
#include "metering/MeterReadings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace cvn::master
{
/** VU needle ballistics: a full-wave rectifier followed by a second-order
    low-pass that models the needle's mass and damping, read in dB relative to
    a reference so that a steady sine whose RMS equals the reference reads 0 VU.

    Two modes exist (1 "TRADITIONAL", anything else "MD"); a speed in ms scales
    either of them, 150 ms being neutral. All methods are audio-thread only. */
class VuMeter final
{
public:
    struct Chan
    {
        Biquad::State filter; // filter.y1: the needle's position
        // The last two rectified inputs and the output before filter.y1: with
        // them the state is re-derived when the ballistics change (see
        // updateCoefficients).
        double x1 = 0.0, x2 = 0.0, y2 = 0.0;
    };

    static constexpr double kTraditionalOmega = 14.1, kTraditionalZeta = 0.826;
    static constexpr double kMdOmega = 5.6, kMdZeta = 0.9;
    // pi / (2 sqrt 2): a sine's RMS over its rectified mean.
    static constexpr double kFormFactor = 1.1107207345420211;

    VuMeter();

    /** Allocates the channel state; clears the filters and sets every reading to -60. */
    void prepare (double sampleRate, int channels);

    /** Filters min(channel count, buffer channels) channels; never allocates. */
    void process (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Loads the base ballistics of a mode (1 = TRADITIONAL, else MD). */
    void setMode (int vuSpeed) noexcept;
    void setReference (float referenceDbfs) noexcept { reference = referenceDbfs; }
    /** Derives the natural frequency from the base and the speed and recomputes the filter. */
    void setSpeedMs (float speedMs) noexcept;

    static float speedFactor (float speedMs) noexcept;

    int getNumChannels() const noexcept { return channelCount; }
    float getReading (int channel) const noexcept;

    double getOmega() const noexcept { return omega; }
    double getZeta() const noexcept { return zeta; }
    void getCoefficients (double& b0Out, double& b1Out, double& b2Out, double& a1Out, double& a2Out) const noexcept;

private:
    void updateCoefficients() noexcept;

    double sampleRate = 48000.0;
    double omega = kMdOmega;
    double zeta = kMdZeta;
    double omegaBase = kMdOmega;
    Biquad filter { 0.0, 0.0, 0.0, 0.0, 0.0 };
    double coefficientsOmega = 0.0, coefficientsZeta = 0.0, coefficientsRate = 0.0; // what b/a were computed for
    float reference = -10.0f;
    std::vector<Chan> channels;
    std::vector<float> readings;
    int channelCount = 0;
};
} // namespace cvn::master
