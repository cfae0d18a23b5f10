/*
 * Keeps 10 Hz loudness snapshots in a fixed ring of atomic entries, with each value cleaned to
 * -100 .. 60 on the way in. The one writer fills the slot at count modulo capacity, then publishes
 * the new count with release ordering. Readers turn an age into a slot using a count they have
 * already seen, where age 0 is the newest entry.
 */
#include "metering/LoudnessHistory.h"

#include <algorithm>
#include <cmath>

namespace cvn::master
{
// Every slot starts at the floor, so a slot never written reads the same as a missing entry.
LoudnessHistory::LoudnessHistory()
{
    for (auto& e : ring)
        for (auto& v : e.values)
            v.store (-100.0f, std::memory_order_relaxed);
}

float LoudnessHistory::toStored (float value) noexcept
{
    // A NaN would pass through std::clamp unchanged, so non-finite values go to the floor first.
    if (! std::isfinite (value))
        return -100.0f;
    return std::clamp (value, -100.0f, 60.0f);
}

void LoudnessHistory::append (float momentary, float shortTerm, float integrated, float truePeakMax) noexcept
{
    const auto n = historyCount.load (std::memory_order_relaxed);
    // Once 18000 entries exist, n % kCapacity overwrites the oldest one.
    auto& e = ring[(size_t) (n % kCapacity)];
    e.values[0].store (toStored (momentary), std::memory_order_relaxed);
    e.values[1].store (toStored (shortTerm), std::memory_order_relaxed);
    e.values[2].store (toStored (integrated), std::memory_order_relaxed);
    e.values[3].store (toStored (truePeakMax), std::memory_order_relaxed);
    // Release: a reader that sees the new count also sees the entry it covers.
    historyCount.store (n + 1, std::memory_order_release);
}

HistoryEntry LoudnessHistory::slot (int index) const noexcept
{
    const auto& e = ring[(size_t) index];
    return { e.values[0].load (std::memory_order_relaxed), e.values[1].load (std::memory_order_relaxed),
             e.values[2].load (std::memory_order_relaxed), e.values[3].load (std::memory_order_relaxed) };
}

HistoryEntry LoudnessHistory::entryAtAge (int64_t age, int64_t countSeen) const noexcept
{
    // Only the last min(countSeen, kCapacity) entries exist. For example, with countSeen 18005 and
    // age 0, the slot read is 18004 % 18000 = 4.
    if (age < 0 || age >= std::min<int64_t> (countSeen, kCapacity))
        return {};
    return slot ((int) ((countSeen - 1 - age) % kCapacity));
}
} // namespace cvn::master
