#pragma once

#include "metering/Biquad.h"
#include "metering/GatedHistory.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace cvn::master
{
/** Programme loudness after ITU-R BS.1770-4 and EBU R128 / Tech 3342: K-weighted
    momentary (400 ms), short-term (3 s) and gated integrated loudness, loudness
    range, momentary maximum, and true peak by 4x oversampling.

    The gated histories are bounded: integrated loudness and LRA cover everything
    since the last reset during the first hour, then the last 30 to 60 minutes.
    Momentary and short-term loudness are evaluated at the end of every 100 ms
    block. Both limits suit a live meter; a file measurement configures the
    engine otherwise (see Configuration): whole-programme histories, a 10 ms
    evaluation step for the maxima, and the true peak left to the caller.

    Threads: everything runs on the audio thread (prepare while no block runs).
    The results are atomics so that the processor can copy them out; the audio
    thread is their only writer. With the default configuration nothing
    allocates, locks or waits after prepare, at any age of the measurement. */
class Loudness final
{
public:
    /** Filter state of one channel: the pre-filter, then the high-pass. */
    struct ChanState
    {
        Biquad::State pre, high;
    };

    /** Blocks kept by each gated history before its oldest half is dropped: one
        hour of 100 ms blocks. */
    static constexpr int kDefaultHistoryCapacity = 36000;

    /** How the engine measures, beyond rate, block size and channels. The
        defaults are the live plug-in's; an offline file measurement changes
        them. Takes effect at the next prepare(). */
    struct Configuration
    {
        /** 100 ms blocks each gated history keeps before its oldest half drops. */
        int historyCapacity = kDefaultHistoryCapacity;

        /** Integrated loudness and LRA over the whole programme however long:
            the histories are sized at prepare for `expectedSamples` per channel
            (0 when unknown) and grow beyond it instead of dropping anything.
            Growing allocates while measuring. */
        bool wholeProgramme = false;
        int64_t expectedSamples = 0;

        /** Momentary and short-term evaluations per 100 ms block, 1 .. 10. On
            the 100 ms grid alone a burst that falls between two evaluations is
            never seen in a window of its own and the maxima underread it by up
            to about half an LU; ten evaluations (every 10 ms) follow EBU Tech
            3341. With more than one, the published momentary, short-term and
            their maxima come from these evaluations, and their windows count
            the time before the first sample as silence. The gated measurements
            keep their 100 ms step. */
        int evaluationsPerBlock = 1;

        /** A channel measured for true peak but left out of the loudness sum
            (an LFE channel: BS.1770 excludes it), or -1. */
        int excludedChannel = -1;

        /** False: process() measures loudness only, and the true-peak
            results stay at their floors (an offline caller measures the true
            peak itself, on threads of its own). */
        bool measureTruePeak = true;
    };

    /** Receives every evaluation when there are several per 100 ms block. */
    struct EvaluationListener
    {
        virtual ~EvaluationListener() = default;
        /** Audio thread: the loudness (LUFS) of the 400 ms and 3 s windows that end here. */
        virtual void loudnessEvaluated (float momentaryLufs, float shortTermLufs) noexcept = 0;
    };

    Loudness();
    ~Loudness();

    /** While no block runs: the configuration for the next prepare(). */
    void configure (const Configuration& newConfiguration);
    const Configuration& getConfiguration() const noexcept { return configuration; }

    /** While no block runs: who hears of every evaluation (null: nobody). */
    void setEvaluationListener (EvaluationListener* listener) noexcept { evaluationListener = listener; }

    /** Audio thread while no block runs (allocates): sets up the filters, the
        oversampler and the histories for this rate, block size and channel
        count (1 .. 6), and starts every measurement afresh except the momentary
        and short-term maxima. */
    void prepare (double sampleRate, int largestBlock, int channels);

    /** Audio thread: measures the buffer (true peak, then loudness). Any block
        size is fine; nothing happens before prepare or for an empty buffer. */
    void process (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Audio thread: starts the gated measurements afresh (histories emptied,
        integrated -100, LRA 0, true-peak and momentary maxima -100). Filter
        states, the partly filled 100 ms block, momentary, short-term and true
        peak carry on. */
    void reset() noexcept;

    /** Audio thread: completes one 100 ms block with the given mean weighted
        square, exactly as process() does when a block fills up. It lets a
        caller drive the gating directly, e.g. to bring the histories to their
        caps without an hour of audio. A non-finite value counts as silence. */
    void pushBlock (double meanSquare) noexcept;

    /** Results. Written by the audio thread only. shortTermMax, the largest
        short-term loudness since the last reset, survives a prepare like
        momentaryMax. */
    std::atomic<float> integrated { -100.0f }, momentary { -100.0f }, shortTerm { -100.0f }, lra { 0.0f },
                       truePeak { -100.0f }, truePeakMax { -100.0f }, momentaryMax { -100.0f },
                       shortTermMax { -100.0f };

    // Inspection; any thread while no block runs.
    const Biquad& getPreFilter() const noexcept { return preFilter; }
    const Biquad& getHighPass() const noexcept { return highPass; }
    int getNumChannels() const noexcept { return channelCount; }
    int getHop() const noexcept { return hop; }
    int getHistoryCapacity() const noexcept { return historyCapacity; }
    int getNumBlocks() const noexcept { return numBlocks; }
    int getNumGatingBlocks() const noexcept { return gatingBlocks.size(); }
    int getNumShortTermBlocks() const noexcept { return shortTermBlocks.size(); }
    int getEvaluationsPerBlock() const noexcept { return evaluations; }

private:
    void measureTruePeak (const juce::AudioBuffer<float>& buffer, int numChans, int numSamples) noexcept;
    void measureLoudness (const juce::AudioBuffer<float>& buffer, int numChans, int numSamples) noexcept;
    // withStep: also sum the energy into stepEnergy (several evaluations per block).
    template <bool withStep>
    double filterStereo (const float* left, const float* right, int numSamples, double energy) noexcept;
    template <bool withStep>
    double filterAny (const juce::AudioBuffer<float>& buffer, int numChans, int start, int numSamples, double energy) noexcept;
    void completeEvaluationStep() noexcept;
    void publishShortTerm (float value) noexcept;
    void updateMeters() noexcept;
    void updateIntegrated() noexcept;
    void updateRange() noexcept;
    double meanOfLastBlocks (int count) const noexcept;

    static constexpr int kRecentBlocks = 32; // >= 30, the short-term window

    double sampleRate = 48000.0;
    int channelCount = 2;
    int hop = 4800;
    int blockFill = 0;
    int largestBlock = 0;
    double blockEnergy = 0.0;
    Biquad preFilter, highPass;
    std::vector<ChanState> channelStates;

    // The 100 ms blocks: only the last thirty are ever read, so a small ring
    // holds them; numBlocks counts them with the histories' trimming rule.
    std::array<double, kRecentBlocks> recentBlocks {};
    int recentWrite = 0;
    int numBlocks = 0;

    Configuration configuration;
    int historyCapacity = kDefaultHistoryCapacity;
    GatedHistory gatingBlocks, shortTermBlocks;
    GatedHistory::Gate absoluteGate { -70.0 };

    // Several evaluations per block: the energy sums of the last 30 blocks'
    // worth of evaluation steps, newest at stepWrite - 1; zero before the start.
    int evaluations = 1;
    int evaluationIndex = 0;  // steps completed in the current 100 ms block
    int nextEvaluation = 0;   // block fill at which the current step ends
    double stepEnergy = 0.0;
    std::vector<double> stepEnergies;
    int stepWrite = 0;
    EvaluationListener* evaluationListener = nullptr;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    juce::AudioBuffer<float> scratch;

    JUCE_DECLARE_NON_COPYABLE (Loudness)
};
} // namespace cvn::master
