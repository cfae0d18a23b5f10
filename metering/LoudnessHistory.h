#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace cvn::master
{
/** One tenth of a second of loudness: momentary, short-term, integrated (LUFS)
    and true-peak maximum (dBTP). Stored values lie in -100 .. 60. */
struct HistoryEntry
{
    float momentary = -100.0f;
    float shortTerm = -100.0f;
    float integrated = -100.0f;
    float truePeakMax = -100.0f;
};

/** Thirty minutes of loudness at 10 Hz: a ring of 18000 entries and the count
    of entries ever written.

    One writer (the processor's 10 Hz timer on the message thread) and lock-free
    readers on any thread. Every value and the count are atomics, so a reader
    never sees a torn or undefined value; a reader racing the writer may see the
    newest entry in the place of the oldest, or a count that moved on between two
    of its reads, which shifts its answer by at most one entry. */
class LoudnessHistory final
{
public:
    static constexpr int kRateHz = 10;
    static constexpr int kSeconds = 1800;
    static constexpr int kCapacity = kSeconds * kRateHz;

    LoudnessHistory();

    /** Message thread (the single writer): stores one entry, non-finite values
        as -100 and every value clamped to -100 .. 60. Constant time, no allocation. */
    void append (float momentary, float shortTerm, float integrated, float truePeakMax) noexcept;

    /** Any thread: entries written since construction. Never reset. */
    int64_t count() const noexcept { return historyCount.load (std::memory_order_acquire); }

    /** Any thread: the entry of age `age` (0 = newest) as seen from `countSeen`;
        an entry that does not exist reads as all -100. */
    HistoryEntry entryAtAge (int64_t age, int64_t countSeen) const noexcept;

    /** Any thread: reads `count()` afresh and returns the entry of that age. */
    HistoryEntry entryAtAge (int64_t age) const noexcept { return entryAtAge (age, count()); }

    /** Any thread: the raw ring slot. */
    HistoryEntry slot (int index) const noexcept;

    static float toStored (float value) noexcept;

private:
    struct AtomicEntry
    {
        std::atomic<float> values[4];
    };

    std::array<AtomicEntry, kCapacity> ring;
    std::atomic<int64_t> historyCount { 0 };
};
} // namespace cvn::master
