/*
 * Measures the true peak of one channel on a thread of its own. The caller appends samples to a
 * ring queue under a mutex. run() copies contiguous runs of up to kChunk samples out of the ring,
 * upsamples them and keeps the largest magnitude. drain() and resetPeak() block until every
 * appended sample has been measured.
 */
#include "metering/TruePeakWorker.h"
#include "metering/NonFinite.h"

#include <algorithm>

namespace cvn::master
{
std::unique_ptr<juce::dsp::Oversampling<float>> makeTruePeakOversampler (int channels, int largestBlock)
{
    auto oversampler = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) channels, 2,
                                                                         juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                                         true, false);
    oversampler->initProcessing ((size_t) std::max (1, largestBlock));
    return oversampler;
}

TruePeakWorker::TruePeakWorker()
    : queue ((size_t) kQueueSize),
      oversampler (makeTruePeakOversampler (1, kChunk)),
      chunk ((size_t) kChunk)
{
    // The thread starts only after the queue, the oversampler and the chunk buffer exist, because
    // run() uses them at once.
    thread = std::thread ([this] { run(); });
}

TruePeakWorker::~TruePeakWorker()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        // Setting the flag under the lock means run() cannot check its predicate, miss the flag
        // and then sleep through the notification.
        stopping = true;
    }
    dataReady.notify_one();
    thread.join();
}

void TruePeakWorker::append (const float* samples, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        std::unique_lock<std::mutex> guard (lock);
        // written and taken are running totals, so their difference is the ring's fill level; a
        // full ring blocks the caller.
        spaceFree.wait (guard, [this] { return written - taken < kQueueSize; });

        // Copy as much as fits before the end of the ring and into free space.
        const int at = (int) (written % kQueueSize);
        // For example, with a ring of 8 and written 14, taken 10: at is 6 and 4 slots are free,
        // but only 2 remain before the end, so 2 samples go now and the next pass starts at slot
        // 0.
        const int n = (int) std::min<int64_t> ({ (int64_t) (numSamples - done), kQueueSize - (written - taken),
                                                 (int64_t) (kQueueSize - at) });
        float* dst = queue.data() + at;

        // A null pointer appends silence.
        if (samples == nullptr)
            std::fill (dst, dst + n, 0.0f);
        else
            for (int i = 0; i < n; ++i)
                dst[i] = measurable (samples[done + i]);

        written += n;
        done += n;
        guard.unlock();
        dataReady.notify_one();
    }
}

float TruePeakWorker::drain()
{
    std::unique_lock<std::mutex> guard (lock);
    // Waits for the chunk in flight as well as the queue; the peak returned is linear, not in dB.
    spaceFree.wait (guard, [this] { return taken == written && ! working; });
    return peak;
}

void TruePeakWorker::resetPeak()
{
    std::unique_lock<std::mutex> guard (lock);
    spaceFree.wait (guard, [this] { return taken == written && ! working; });
    peak = 0.0f;
}

void TruePeakWorker::run()
{
    for (;;)
    {
        std::unique_lock<std::mutex> guard (lock);
        dataReady.wait (guard, [this] { return stopping || written > taken; });

        // Stopping wins over pending data, so samples not yet taken are never measured.
        if (stopping)
            return;

        // Copy one contiguous run of the ring out, so that the writer can go on
        // filling while it is measured; `working` keeps drain() waiting.
        const int at = (int) (taken % kQueueSize);
        const int n = (int) std::min<int64_t> ({ written - taken, (int64_t) kChunk, (int64_t) (kQueueSize - at) });
        std::copy (queue.data() + at, queue.data() + at + n, chunk.data());
        taken += n;
        working = true;
        guard.unlock();
        // notify_all, because append(), drain() and resetPeak() all wait on spaceFree with
        // different conditions.
        spaceFree.notify_all();

        float* channels[] = { chunk.data() };
        const juce::dsp::AudioBlock<const float> in (channels, 1, (size_t) n);
        // The oversampler's filter state carries across chunks, so the runs are filtered as one
        // continuous signal.
        const auto up = oversampler->processSamplesUp (in);
        const auto range = juce::FloatVectorOperations::findMinAndMax (up.getChannelPointer (0), (int) up.getNumSamples());
        const float found = std::max (-range.getStart(), range.getEnd());

        guard.lock();
        peak = std::max (peak, found);
        working = false;
        guard.unlock();
        spaceFree.notify_all();
    }
}
} // namespace cvn::master
