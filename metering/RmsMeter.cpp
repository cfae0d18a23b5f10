#include "metering/RmsMeter.h"
#include "metering/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace cvn::master
{
namespace
{
/** Puts the square of a sample into its ring slot; returns how much that
    changes the window's sum. */
inline double replaceSquare (double& slot, float sample) noexcept
{
    const double v = (double) measurable (sample);
    const double q = v * v;
    const double change = q - slot;
    slot = q;
    return change;
}
} // namespace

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

        for (int i = 0; i < n;)
        {
            // Up to the ring's end: the change of the sum, gathered in four
            // independent partial sums so that the loop is not one long chain
            // of dependent additions.
            const int len = std::min (n - i, window - index);
            const float* in = x + i;
            double* slot = ring + index;
            double d[4] {};
            int k = 0;
            for (; k + 4 <= len; k += 4)
                for (int j = 0; j < 4; ++j)
                    d[j] += replaceSquare (slot[k + j], in[k + j]);
            for (; k < len; ++k)
                d[0] += replaceSquare (slot[k], in[k]);
            sum += (d[0] + d[1]) + (d[2] + d[3]);
            i += len;
            index += len;

            if (index == window)
            {
                // Re-add the whole window once per period so that the running
                // sum cannot drift from rounding.
                double w[4] {};
                int r = 0;
                for (; r + 4 <= window; r += 4)
                    for (int j = 0; j < 4; ++j)
                        w[j] += ring[r + j];
                for (; r < window; ++r)
                    w[0] += ring[r];
                sum = (w[0] + w[1]) + (w[2] + w[3]);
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
