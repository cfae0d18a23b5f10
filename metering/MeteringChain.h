#pragma once

#include "metering/CorrelationWindow.h"
#include "metering/HeldPeak.h"
#include "metering/Loudness.h"
#include "metering/MeterReadings.h"
#include "metering/PhaseFeed.h"
#include "metering/RmsMeter.h"
#include "metering/VuMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace cvn::master
{
/** Every meter, in the order a block passes through them: block peaks, VU,
    true RMS, the held sample peak, correlation and the phase feed, loudness
    and true peak; each block's readings are published to a MeterReadings.

    The plug-in runs one on the host's audio thread, with the live meter's
    configuration; the command-line meter runs one per file, configured for a
    whole programme. The chain never modifies the audio it is given.

    Threads: configure and prepare while no block runs (they allocate); process
    on the audio thread (no allocation, lock or wait with the live
    configuration); requestReset and showReset from any thread. */
class MeteringChain final : private Loudness::EvaluationListener
{
public:
    /** How the chain measures, beyond rate and block size. The defaults are
        the live plug-in's. Takes effect at the next prepare(). */
    struct Configuration
    {
        /** Channels given to process(), in the loudness engine's order: 1 (mono,
            measured once), 2, or L R C Ls Rs and optionally the LFE (1 .. 6).
            The stereo meters see channels 0 and 1, a mono signal on both sides. */
        int numChannels = 2;
        /** The LFE's index among them, measured for peaks but not for loudness; -1: none. */
        int lfeChannel = -1;
        /** Integrated loudness and LRA over the whole programme, however long,
            instead of the live meter's last 30 to 60 minutes after the first
            hour; the histories are sized for `expectedSamples` per channel
            (0: unknown) and grow beyond it. Allocates while measuring. */
        bool wholeProgramme = false;
        int64_t expectedSamples = 0;
        /** Momentary and short-term (and their maxima) every 10 ms instead of every 100 ms. */
        bool tenMillisecondSteps = false;
        /** With 10 ms steps: record momentary and short-term every this many
            seconds, a multiple of 0.01 (0: no series). Point i is the reading
            at (i + 1) times the step. Allocates while measuring if the
            expected length was short. */
        double seriesStepSeconds = 0.0;
        /** False: leave the true peak to the caller (the command-line meter
            measures it on threads of its own); the true-peak readings stay at
            their floors. */
        bool measureTruePeak = true;
    };

    /** A programme's figures since prepare. Floors as the engines give them
        where there is no reading: -100 integrated and true peak, 0 LRA,
        -200.691 LUFS for silent windows, -180 dBFS sample peak for digital
        silence. */
    struct Figures
    {
        float integrated, lra, momentaryMax, shortTermMax, shortTerm; // LUFS, LU, LUFS, LUFS, LUFS (the last 3 s)
        float truePeakMax, samplePeakMax;                             // dBTP, dBFS over every channel
        int64_t samplesPerChannel;
    };

    /** The chain publishes to `readings` and the phase feed and reads the VU
        settings from `settings`; all three must outlive it. */
    MeteringChain (MeterReadings& readings, const MeterSettings& settings, cvn::meters::PhaseFeed& phaseFeed);

    /** While no block runs: the configuration for the next prepare(). */
    void configure (const Configuration& newConfiguration);
    const Configuration& getConfiguration() const noexcept { return configuration; }

    /** While no block runs (allocates): sizes every engine for this rate and
        block size and starts the programme's figures afresh. */
    void prepare (double sampleRate, int largestBlock);

    /** Audio thread: measures one block (as many channels as configured, or
        more: the rest are ignored; fewer than configured: only what there is)
        and publishes the readings. `transportStarted`: the host's transport
        has just started, which restarts the loudness measurement when auto
        reset is on. */
    void process (const juce::AudioBuffer<float>& buffer, bool transportStarted = false) noexcept;

    /** Any thread: the loudness measurement restarts at the next block. */
    void requestReset() noexcept { resetRequested.store (true); }

    /** Any thread: shows the floors of a restarted measurement at once, before
        the next block has measured anything. */
    void showReset() noexcept;

    /** After the last block: the figures of everything measured since prepare. */
    Figures getFigures() const noexcept;

    /** The recorded series (LUFS); empty without one. */
    const std::vector<float>& getMomentarySeries() const noexcept { return momentarySeries; }
    const std::vector<float>& getShortTermSeries() const noexcept { return shortTermSeries; }

    double getSampleRate() const noexcept { return sampleRate; }
    const Loudness& getLoudness() const noexcept { return loudness; }

private:
    void loudnessEvaluated (float momentaryLufs, float shortTermLufs) noexcept override;

    MeterReadings& readings;
    const MeterSettings& settings;
    cvn::meters::PhaseFeed& phaseFeed;

    Configuration configuration;
    double sampleRate = 48000.0;
    std::atomic<bool> resetRequested { false };
    int lastVuSpeed = -1;

    VuMeter vuMeter;
    RmsMeter rmsMeter;
    HeldPeak heldPeak;
    cvn::meters::CorrelationWindow correlationWindow;
    Loudness loudness;

    // The programme's figures beyond the loudness engine's.
    float samplePeak = 0.0f; // linear, every channel
    int64_t samplesMeasured = 0;

    // The series: one point every stepsPerPoint evaluations.
    int stepsPerPoint = 0, stepsToGo = 0;
    std::vector<float> momentarySeries, shortTermSeries;

    JUCE_DECLARE_NON_COPYABLE (MeteringChain)
};
} // namespace cvn::master
