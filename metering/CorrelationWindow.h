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
    /** The three sums of a block, or of several. */
    struct Sums
    {
        double lr = 0.0, ll = 0.0, rr = 0.0;

        Sums& operator+= (const Sums& other) noexcept
        {
            lr += other.lr;
            ll += other.ll;
            rr += other.rr;
            return *this;
        }
    };

    int oldest() const noexcept { return (writeIndex - blockCount + kMaxBlocks) % kMaxBlocks; }
    void dropOldest() noexcept;

    // The window's total without subtracting (which would leave rounding
    // residue where silence follows a loud passage, and a random correlation
    // with it): the oldest `frontCount` blocks carry sums from themselves up
    // to the newest of them, precomputed in one pass when the front runs out;
    // the newer blocks are added up as they arrive. Each block enters one
    // front pass, so a push costs a constant amount on average.
    Sums block[kMaxBlocks] {};
    Sums suffix[kMaxBlocks] {};
    int blockSamples[kMaxBlocks] {};
    Sums back;
    int frontCount = 0;
    int writeIndex = 0;
    int blockCount = 0;
    int windowSamples = 0;
    int windowLength = 14400;
};
} // namespace cvn::meters
