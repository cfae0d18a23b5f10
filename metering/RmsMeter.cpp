#include "metering/RmsMeter.h"
#include "metering/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace cvn::master
{
void RmsMeter::prepare (double newSampleRate, int numChannels, double windowSeconds)
{
    sampleRate = newSampleRate;
    window = std::max (16, (int) std::lround (windowSeconds * newSampleRate));
    channelCount = std::max (1, numChannels);
    channels.resize ((size_t) channelCount);
    for (auto& c : channels)
    {
        c.ring.assign ((size_t) window, 0.0);
        c.sum = 0.0;
        c.index = 0;
    }
    readings.assign ((size_t) channelCount, -100.0f);
}

void RmsMeter::process (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChans = std::min (channelCount, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    for (int ch = 0; ch < numChans; ++ch)
    {
        auto& c = channels[(size_t) ch];
        const float* x = buffer.getReadPointer (ch);
        double* ring = c.ring.data();
        double sum = c.sum;
        int index = c.index;

        for (int i = 0; i < n; ++i)
        {
            const double v = (double) measurable (x[i]);
            const double q = v * v;
            sum = q - ring[index] + sum;
            ring[index] = q;

            if (++index == window)
            {
                // Re-add the whole window once per period so that the running
                // sum cannot drift from rounding.
                sum = 0.0;
                for (int k = 0; k < window; ++k)
                    sum += ring[k];
                index = 0;
            }
        }

        c.sum = sum;
        c.index = index;
        readings[(size_t) ch] = (float) (10.0 * std::log10 (std::max (sum, 0.0) / window + 1e-20));
    }
}

float RmsMeter::getReading (int channel) const noexcept
{
    return channel >= 0 && channel < channelCount ? readings[(size_t) channel] : -100.0f;
}

float combineRms (float rmsLeftDb, float rmsRightDb) noexcept
{
    const float p = (std::pow (10.0f, 0.1f * rmsLeftDb) + std::pow (10.0f, 0.1f * rmsRightDb)) * 0.5f;
    return p > 1e-10f ? 10.0f * std::log10 (p) : -100.0f;
}
} // namespace cvn::master
