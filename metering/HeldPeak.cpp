#include "metering/HeldPeak.h"
#include "metering/NonFinite.h"

#include <algorithm>
#include <cmath>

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
    float m = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        m = std::max (m, std::abs (measurable (samples[i])));
    return m;
}
} // namespace cvn::master
