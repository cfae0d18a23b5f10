#pragma once

namespace cvn::meters
{
/** Stereo phase correlation over the last 0.3 s, kept as per-block sums so the
    cost per block does not depend on the window length. Audio thread only. */
class CorrelationWindow final
{
public:
    static constexpr int kMaxBlocks = 1024;


    /** Audio thread (or while no block runs): empties the window and sets the
        least number of samples it must cover. */
    void reset (int windowLengthSamples) noexcept;

    /** Audio thread: adds one block of n pairs and returns the correlation
        (-1 .. 1, 0 for silence in either channel). Non-finite samples count as 0. */
    float push (const float* left, const float* right, int n) noexcept;

    int getBlockCount() const noexcept { return blockCount; }
    int getWindowSamples() const noexcept { return windowSamples; }
    int getWindowLength() const noexcept { return windowLength; }

private:
    /** Sums the three block sums over `count` ring slots from `first` (in two
        contiguous runs, when the range wraps). */
    void sumRange (int first, int count, double& sLr, double& sLl, double& sRr) const noexcept;

    // One record per pushed block, as parallel arrays (a ring).
    double blockLr[kMaxBlocks] {}, blockLl[kMaxBlocks] {}, blockRr[kMaxBlocks] {};
    int blockSamples[kMaxBlocks] {};
    int writeIndex = 0;
    int blockCount = 0;
    int windowSamples = 0;
    int windowLength = 14400;
};
} // namespace cvn::meters
