#pragma once

#include <atomic>

namespace cvn::meters
{
/** The correlation and the last 2048 stereo sample pairs, carried from the
    audio thread to the phase and spectrum tiles.

    One writer (the audio thread) and lock-free readers. The slots and the write
    index are relaxed atomics: a reader may see some slots from the newest block
    and others up to 2048 samples older, which the tiles tolerate (each frame is
    a statistical picture), but never a torn value or a data race. */
class PhaseFeed final
{
public:
    static constexpr int kSize = 2048;

    std::atomic<float> correlation { 0.0f };

    PhaseFeed();

    /** Audio thread: appends every pair of a block; non-finite samples are stored as 0. */
    void write (const float* left, const float* right, int n) noexcept;

    /** Any thread: the slot the next pair goes to; it holds the oldest pair. */
    int getWriteIndex() const noexcept { return writeIndex.load (std::memory_order_acquire); }
    float leftAt (int slot) const noexcept { return left[slot].load (std::memory_order_relaxed); }
    float rightAt (int slot) const noexcept { return right[slot].load (std::memory_order_relaxed); }

    /** Any thread: copies the 2048 pairs oldest first, starting at the write index. */
    void copyOldestFirst (float* leftOut, float* rightOut) const noexcept;

private:
    std::atomic<float> left[kSize];
    std::atomic<float> right[kSize];
    std::atomic<int> writeIndex { 0 };
};
} // namespace cvn::meters
