#pragma once

#include <juce_dsp/juce_dsp.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cvn::master
{
/** The true-peak upsampler: two 2x half-band equiripple FIR stages (4x),
    maximum quality, fractional latency (never compensated: only the level
    matters). Every true-peak measurement builds it here, so that they all
    compute the same samples. */
std::unique_ptr<juce::dsp::Oversampling<float>> makeTruePeakOversampler (int channels, int largestBlock);

/** One channel's true peak, measured on a thread of its own behind the caller.

    Offline measurement only (it allocates, locks and waits): a file is read far
    faster than real time, and the 4x oversampler is the costliest part of the
    measurement, so each channel gets a core of its own. The oversampler is the
    same as the in-line one and each channel's samples are filtered
    independently of the others and of the block sizes, so the peak is the same
    number the in-line measurement finds.

    Threads: append(), drain() and resetPeak() belong to one caller thread. */
class TruePeakWorker final
{
public:
    TruePeakWorker();
    ~TruePeakWorker();

    /** Queues samples for measurement (null: that many samples of silence; a
        non-finite sample counts as silence). Waits while the queue is full. */
    void append (const float* samples, int numSamples);

    /** Waits until every queued sample is measured; returns the largest
        magnitude of the upsampled signal since construction or resetPeak(). */
    float drain();

    /** Drains, then forgets the peak. */
    void resetPeak();

private:
    void run();

    static constexpr int kChunk = 4096;
    static constexpr int kQueueSize = 1 << 16; // about 1.4 s at 48 kHz

    std::mutex lock;
    std::condition_variable dataReady, spaceFree;
    std::vector<float> queue;
    int64_t written = 0, taken = 0; // sample counters; the queue index is the counter mod its size
    bool working = false, stopping = false;
    float peak = 0.0f;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    std::vector<float> chunk;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (TruePeakWorker)
};
} // namespace cvn::master
