#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <vector>

namespace cvn::master
{
/** The true-peak upsampler: two 2x half-band equiripple FIR stages (4x),
    maximum quality, fractional latency (never compensated: only the level
    matters). Every true-peak measurement builds it here, so that they all
    compute the same samples. */
std::unique_ptr<juce::dsp::Oversampling<float>> makeTruePeakOversampler (int channels, int largestBlock);

/** An upsampled peak magnitude in dBTP, as every true-peak figure is given
    (digital silence: -180). */
inline float truePeakToDb (float peak) noexcept
{
    return 20.0f * std::log10 (peak + 1e-9f);
}

/** One channel of the true-peak upsampler, computing the very samples that
    makeTruePeakOversampler's processSamplesUp computes, faster.

    Each half-band stage there makes an output sample with one long chain of
    dependent additions (the FIR sum, in tap order) and then shifts its whole
    delay line by one. Here the delay line is a plain array, and eight output
    samples are summed side by side, each with the same operations in the same
    order: the same floating-point results, with the additions' latency hidden,
    in the widest vectors the processor has. (Like the oversampler, this relies
    on the compiler not fusing a multiply and an add.)

    Threads: prepare() allocates; after it, process() never allocates for up
    to the prepared number of samples per call, so it runs on the audio
    thread. (A larger call still works: it grows its buffers first.) */
class TruePeakUpsampler final
{
public:
    TruePeakUpsampler();

    /** While no block runs: room for calls of up to `largestBlock` samples,
        and a cleared filter state. */
    void prepare (int largestBlock);

    /** Upsamples `numSamples` samples (4x) and returns the largest magnitude
        among the upsampled ones. The filter state carries over between calls. */
    float process (const float* samples, int numSamples);

    /** The upsampled samples of the last call, 4 x numSamples of them. */
    const float* getOutput() const noexcept { return output.data(); }

private:
    static constexpr int kSpare = 8; // readable samples past a call's end, for the last group of 8 lanes

    struct Stage
    {
        std::vector<float> fir;    // the FIR's coefficients, order + 1 of them
        int length = 0;            // order + 1 (odd)
        int history = 0;           // (length - 1) / 2 past doubled inputs kept
        std::vector<float> line;   // the past doubled inputs, then this call's
        std::vector<float> even;   // this call's even outputs

        void design (float transitionWidth, float stopbandDb);
        void prepare (int largestInput);
        void process (const float* in, int n, float* out);
    };

    Stage first, second;
    std::vector<float> middle, output;
};
} // namespace cvn::master
