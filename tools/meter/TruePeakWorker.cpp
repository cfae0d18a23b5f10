#include "TruePeakWorker.h"
#include "metering/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace zarnell::meter
{
using cvn::master::measurable;

TruePeakWorker::TruePeakWorker()
    : queue ((size_t) kQueueSize),
      chunk ((size_t) kChunk)
{
    upsampler.prepare (kChunk);
    thread = std::thread ([this] { run(); });
}

TruePeakWorker::~TruePeakWorker()
{
    {
        std::lock_guard<std::mutex> guard (lock);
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
        spaceFree.wait (guard, [this] { return written - taken < kQueueSize; });

        // Copy as much as fits before the end of the ring and into free space.
        const int at = (int) (written % kQueueSize);
        const int n = (int) std::min<int64_t> ({ (int64_t) (numSamples - done), kQueueSize - (written - taken),
                                                 (int64_t) (kQueueSize - at) });
        float* dst = queue.data() + at;

        if (samples == nullptr)
            std::fill (dst, dst + n, 0.0f);
        else
            for (int i = 0; i < n; ++i)
                dst[i] = measurable (samples[done + i]);

        const bool chunkReady = written - taken < kChunk && written + n - taken >= kChunk;
        written += n;
        done += n;
        guard.unlock();

        // Wake the measuring thread once a whole chunk waits, not for every
        // host block: a wake-up per small block costs more than it measures.
        if (chunkReady)
            dataReady.notify_one();
    }
}

float TruePeakWorker::drain()
{
    std::unique_lock<std::mutex> guard (lock);
    draining = true;
    dataReady.notify_one();
    spaceFree.wait (guard, [this] { return taken == written && ! working; });
    draining = false;
    return peak;
}

void TruePeakWorker::resetPeak()
{
    drain();
    std::lock_guard<std::mutex> guard (lock);
    peak = 0.0f;
}

void TruePeakWorker::run()
{
    for (;;)
    {
        std::unique_lock<std::mutex> guard (lock);
        dataReady.wait (guard, [this] { return stopping || written - taken >= kChunk || (draining && written > taken); });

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
        spaceFree.notify_all();

        const float found = upsampler.process (chunk.data(), n);

        guard.lock();
        peak = std::max (peak, found);
        working = false;
        guard.unlock();
        spaceFree.notify_all();
    }
}

//==============================================================================
TruePeakThreads::TruePeakThreads (int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        workers.push_back (std::make_unique<TruePeakWorker>());
}

void TruePeakThreads::append (const juce::AudioBuffer<float>& block)
{
    const bool silent = block.hasBeenCleared();
    const int channels = std::min ((int) workers.size(), block.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        workers[(size_t) ch]->append (silent ? nullptr : block.getReadPointer (ch), block.getNumSamples());
}

float TruePeakThreads::finish()
{
    float peak = 0.0f;
    for (auto& worker : workers)
        peak = std::max (peak, worker->drain());

    // The in-line measurement's conversion and floor: the decibel value of
    // the largest sample equals the largest of its blocks' values.
    const float db = cvn::master::truePeakToDb (peak);
    return db > -100.0f ? db : -100.0f;
}
} // namespace zarnell::meter
