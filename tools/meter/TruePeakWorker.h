#pragma once

#include "metering/TruePeakUpsampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <memory>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zarnell::meter
{
/** One channel's true peak, measured on a thread of its own behind the caller.

    Offline measurement only (it allocates, locks and waits): a file is read far
    faster than real time, and the 4x upsampling is the costliest part of the
    measurement, so each channel gets a thread of its own. Its upsampler
    computes the in-line oversampler's samples exactly, each channel
    independently of the others and of the block sizes, so the peak is the
    same number the in-line measurement finds.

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

    static constexpr int kChunk = 4096;

private:
    void run();

    static constexpr int kQueueSize = 1 << 16; // about 1.4 s at 48 kHz

    std::mutex lock;
    std::condition_variable dataReady, spaceFree;
    std::vector<float> queue;
    int64_t written = 0, taken = 0; // sample counters; the queue index is the counter mod its size
    bool working = false, stopping = false, draining = false;
    float peak = 0.0f;

    cvn::master::TruePeakUpsampler upsampler;
    std::vector<float> chunk;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (TruePeakWorker)
};

/** A programme's true peak, each channel measured by a TruePeakWorker of its
    own: the costliest part of a file measurement, spread over the cores. */
class TruePeakThreads final
{
public:
    explicit TruePeakThreads (int channels);

    /** Queues a block (as many channels as constructed for, or fewer). */
    void append (const juce::AudioBuffer<float>& block);

    /** Waits until everything queued is measured; the programme's true-peak
        maximum in dBTP, the figure the in-line measurement gives (its floor
        is -100). */
    float finish();

private:
    std::vector<std::unique_ptr<TruePeakWorker>> workers;
};
} // namespace zarnell::meter
