#pragma once

// Running the message loop in tests. A sanitized build on a busy machine can
// deliver a timer callback seconds late, so a test that expects something to
// happen waits for it (with a generous deadline) rather than for a fixed time.

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace zarnell::test
{
/** Runs the message loop for about `ms` milliseconds. */
inline void pumpMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Runs the message loop until `done()` holds or `timeoutMs` has passed;
    returns whether it holds. */
template <typename Predicate>
bool pumpUntil (Predicate&& done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        pumpMessages (5);
    }
    return true;
}

/** Runs the message loop until every message posted before this call has
    been delivered (messages are delivered in the order they were posted). */
inline bool drainPostedMessages (int timeoutMs = 10000)
{
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { reached->store (true); });
    return pumpUntil ([&] { return reached->load(); }, timeoutMs);
}
} // namespace zarnell::test
