#include "metering/HeldPeak.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace cvn::master
{
float HeldPeak::update (float peak, int numSamples, double sampleRate) noexcept
{
    const float level = peak > 0.0f ? 20.0f * std::log10 (peak) : -100.0f;

    if (level >= holdLevel)
    {
        holdLevel = level;
        holdSamplesLeft = (int) (sampleRate * 1.5);
    }
    else
    {
        holdSamplesLeft -= numSamples;
        if (holdSamplesLeft <= 0)
            holdLevel = std::max (holdLevel - (float) (20.0 * numSamples / std::max (sampleRate, 1.0)), level);
    }

    return holdLevel;
}

float blockPeak (const float* samples, int numSamples) noexcept
{
    // Non-negative floats order as their bit patterns do, so the largest
    // magnitude is an integer maximum of the sign-cleared bits, with the
    // non-finite patterns (exponent all ones) counted as 0. Unlike a float
    // maximum under NaN rules, this loop vectorises.
    // Signed: the sign-cleared patterns fit, and x86's baseline vector set
    // compares signed integers only.
    constexpr int32_t magnitude = 0x7fffffff, infinity = 0x7f800000;
    int32_t m = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        int32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        bits &= magnitude;
        m = std::max (m, bits < infinity ? bits : 0);
    }
    float peak;
    std::memcpy (&peak, &m, sizeof peak);
    return peak;
}
} // namespace cvn::master
