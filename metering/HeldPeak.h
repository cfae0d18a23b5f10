#pragma once

namespace cvn::master
{
/** Sample-peak hold over both channels: a new peak at or above the held value
    holds for 1.5 s, then the held value falls at 20 dB/s, never below the
    current level. Audio thread only. */
struct HeldPeak
{
    float holdLevel = -100.0f;
    int holdSamplesLeft = 0;

    void reset() noexcept
    {
        holdLevel = -100.0f;
        holdSamplesLeft = 0;
    }

    /** Feeds one block's linear peak (the larger of both channels); returns the held level in dBFS. */
    float update (float blockPeak, int numSamples, double sampleRate) noexcept;
};

/** Largest absolute sample of a channel, with non-finite samples measured as silence. */
float blockPeak (const float* samples, int numSamples) noexcept;
} // namespace cvn::master
