#include "FileMeter.h"
#include "TruePeakWorker.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace zarnell::meter
{
namespace
{
/** Decodes the programme on a thread of its own, a few chunks ahead of the
    measurement, so that decoding (costly for FLAC, Vorbis and MP3) overlaps
    with metering instead of adding to it. */
class ReadAhead final
{
public:
    struct Chunk
    {
        juce::AudioBuffer<float> audio;
        int numSamples = 0;
    };

    ReadAhead (Programme& p, int chunkSize, int depth)
        : programme (p), chunkLength (chunkSize), chunks ((size_t) depth)
    {
        for (auto& c : chunks)
            c.audio.setSize (p.channels, chunkSize);
        thread = std::thread ([this] { run(); });
    }

    ~ReadAhead()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    /** The next chunk in order, or null at the end (or after a read error). */
    const Chunk* next()
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return filled > used || finished; });
        return filled > used ? &chunks[(size_t) (used % (int64_t) chunks.size())] : nullptr;
    }

    /** The chunk from next() is measured: its slot may be filled again. */
    void release()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            ++used;
        }
        changed.notify_all();
    }

    /** After next() returned null: the sample where reading failed, or -1. */
    int64_t failedAt() const { return failure; }

private:
    void run()
    {
        const auto slots = (int64_t) chunks.size();

        for (int64_t start = 0; start < programme.length; start += chunkLength)
        {
            int64_t index;
            {
                std::unique_lock<std::mutex> guard (lock);
                changed.wait (guard, [&] { return filled - used < slots || stopping; });
                if (stopping)
                    break;
                index = filled;
            }

            auto& chunk = chunks[(size_t) (index % slots)];
            chunk.numSamples = (int) std::min<int64_t> (chunkLength, programme.length - start);

            if (! programme.read (chunk.audio, start, chunk.numSamples))
            {
                failure = start;
                break;
            }

            {
                std::lock_guard<std::mutex> guard (lock);
                ++filled;
            }
            changed.notify_all();
        }

        {
            std::lock_guard<std::mutex> guard (lock);
            finished = true;
        }
        changed.notify_all();
    }

    Programme& programme;
    const int chunkLength;
    std::vector<Chunk> chunks;
    std::mutex lock;
    std::condition_variable changed;
    int64_t filled = 0, used = 0;
    bool finished = false, stopping = false;
    int64_t failure = -1; // written before `finished`, read after it
    std::thread thread;
};

} // namespace

bool measureProgramme (Programme& programme, const Options& options, Measurement& out, std::string& error)
{
    cvn::master::MeterReadings readings;
    const cvn::master::MeterSettings settings;
    cvn::meters::PhaseFeed phaseFeed;
    cvn::master::MeteringChain chain (readings, settings, phaseFeed);

    cvn::master::MeteringChain::Configuration config;
    config.numChannels = programme.channels;
    config.lfeChannel = programme.lfeChannel;
    config.wholeProgramme = true;
    config.expectedSamples = programme.length;
    config.tenMillisecondSteps = true;
    config.seriesStepSeconds = options.series ? options.seriesStep : 0.0;
    config.measureTruePeak = ! options.truePeakThreads; // else on threads of its own, below
    chain.configure (config);
    chain.prepare (programme.sampleRate, options.blockSize);
    std::optional<TruePeakThreads> truePeak;
    if (options.truePeakThreads)
        truePeak.emplace (chain.getConfiguration().numChannels);

    // Whole host blocks per chunk, so that every block but the last has the
    // size asked for.
    const int block = options.blockSize;
    const int chunkSize = block * std::max (1, 16384 / block);
    ReadAhead reader (programme, chunkSize, 4);

    while (const auto* chunk = reader.next())
    {
        for (int offset = 0; offset < chunk->numSamples; offset += block)
        {
            const int n = std::min (block, chunk->numSamples - offset);
            std::array<float*, 6> pointers {};
            for (int ch = 0; ch < programme.channels; ++ch)
                pointers[(size_t) ch] = const_cast<float*> (chunk->audio.getReadPointer (ch, offset));

            const juce::AudioBuffer<float> view (pointers.data(), programme.channels, n);
            chain.process (view);
            if (truePeak)
                truePeak->append (view);
        }

        if (out.onChunk)
            out.onChunk (chunk->audio, chunk->numSamples);
        reader.release();
    }

    if (reader.failedAt() >= 0)
    {
        error = "read error at " + juce::String ((double) reader.failedAt() / programme.sampleRate, 2).toStdString() + " s";
        return false;
    }

    out.readings = chain.getFigures();
    if (truePeak)
        out.readings.truePeakMax = truePeak->finish();
    out.momentary = chain.getMomentarySeries();
    out.shortTerm = chain.getShortTermSeries();
    return true;
}
} // namespace zarnell::meter
