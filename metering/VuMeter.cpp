#include "metering/VuMeter.h"
#include "metering/DoublePair.h"
#include "metering/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace cvn::master
{
VuMeter::VuMeter()
{
    updateCoefficients();
}

void VuMeter::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    channelCount = std::max (1, numChannels);
    channels.assign ((size_t) channelCount, Chan {});
    readings.assign ((size_t) channelCount, -60.0f);
    updateCoefficients();
}

void VuMeter::setMode (int vuSpeed) noexcept
{
    if (isTraditional (vuSpeed))
    {
        omegaBase = kTraditionalOmega;
        zeta = kTraditionalZeta;
    }
    else
    {
        omegaBase = kMdOmega;
        zeta = kMdZeta;
    }
}

float VuMeter::speedFactor (float speedMs) noexcept
{
    // Single precision on purpose: the factor is part of the published ballistics.
    const float ms = std::isnan (speedMs) ? 150.0f : std::clamp (speedMs, 50.0f, 600.0f);
    float k = ms <= 150.0f ? 2.0f - (ms - 50.0f) / 100.0f
                           : 1.0f - 0.5f * (ms - 150.0f) / 450.0f;
    return std::clamp (k, 0.25f, 4.0f);
}

void VuMeter::setSpeedMs (float speedMs) noexcept
{
    omega = (double) speedFactor (speedMs) * omegaBase;
    updateCoefficients();
}

void VuMeter::updateCoefficients() noexcept
{
    // Bilinear transform of w^2 / (s^2 + 2 zeta w s + w^2), prewarped at w.
    // Settings rarely change between blocks: skip the tan() when nothing did.
    if (omega == coefficientsOmega && zeta == coefficientsZeta && sampleRate == coefficientsRate)
        return;
    coefficientsOmega = omega;
    coefficientsZeta = zeta;
    coefficientsRate = sampleRate;

    const double w = omega;
    const double c = w / std::tan (w * 0.5 / sampleRate);
    const double w2 = w * w;
    const double c2 = c * c;
    const double a0 = c2 + 2.0 * zeta * w * c + w2;
    const double nb0 = w2 / a0, nb1 = 2.0 * w2 / a0, nb2 = w2 / a0;
    const double na1 = (2.0 * w2 - 2.0 * c2) / a0, na2 = (c2 - 2.0 * zeta * w * c + w2) / a0;

    if (nb0 == filter.b0 && nb1 == filter.b1 && nb2 == filter.b2 && na1 == filter.a1 && na2 == filter.a2)
        return;

    filter = { nb0, nb1, nb2, na1, na2 };

    // The filter's state variables mean something different under
    // other coefficients: kept as they are, a mode change mid-tone dips the
    // needle by several dB. Re-deriving them from the last inputs and outputs
    // continues the filter as if the new ballistics had always been in use on
    // the same past, so the needle moves on smoothly from where it was.
    for (auto& ch : channels)
    {
        ch.filter.s = filter.b2 * ch.x1 - filter.a2 * ch.filter.y1;
        ch.filter.w = filter.b1 * ch.x1 + (filter.b2 * ch.x2 - filter.a2 * ch.y2);
    }
}

namespace
{
/** Filter state in registers while a buffer is filtered: Value is double for
    one channel, DoublePair for the two channels of a stereo pair. */
template <typename Value>
struct Running
{
    Biquad::StateOf<Value> filter;
    Value x1, x2, y2;
};

Running<double> load (const VuMeter::Chan& c) noexcept
{
    return { c.filter, c.x1, c.x2, c.y2 };
}

Running<DoublePair> load (const VuMeter::Chan& l, const VuMeter::Chan& r) noexcept
{
    return { Biquad::pack (l.filter, r.filter), DoublePair { l.x1, r.x1 }, DoublePair { l.x2, r.x2 },
             DoublePair { l.y2, r.y2 } };
}

void store (const Running<double>& v, VuMeter::Chan& c) noexcept
{
    c = { v.filter, v.x1, v.x2, v.y2 };
}

void store (const Running<DoublePair>& v, VuMeter::Chan& l, VuMeter::Chan& r) noexcept
{
    Biquad::unpack (v.filter, l.filter, r.filter);
    l.x1 = v.x1[0];
    r.x1 = v.x1[1];
    l.x2 = v.x2[0];
    r.x2 = v.x2[1];
    l.y2 = v.y2[0];
    r.y2 = v.y2[1];
}

double rectified (float sample) noexcept
{
    return std::abs ((double) measurable (sample));
}
} // namespace

void VuMeter::process (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChans = std::min (channelCount, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    const Biquad f = filter;
    auto step = [&f] (auto& c, auto r) noexcept
    {
        c.y2 = c.filter.y1;
        f.process (r, c.filter);
        c.x2 = c.x1;
        c.x1 = r;
    };

    int ch = 0;

    // The two channels of a stereo pair are filtered at once in a vector
    // register; each channel's arithmetic is exactly the single-channel loop's.
    for (; ch + 1 < numChans; ch += 2)
    {
        auto& cl = channels[(size_t) ch];
        auto& cr = channels[(size_t) ch + 1];
        auto pair = load (cl, cr);
        const float* xl = buffer.getReadPointer (ch);
        const float* xr = buffer.getReadPointer (ch + 1);
        for (int i = 0; i < n; ++i)
            step (pair, DoublePair { rectified (xl[i]), rectified (xr[i]) });
        store (pair, cl, cr);
    }

    for (; ch < numChans; ++ch)
    {
        auto one = load (channels[(size_t) ch]);
        const float* x = buffer.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            step (one, rectified (x[i]));
        store (one, channels[(size_t) ch]);
    }

    for (ch = 0; ch < numChans; ++ch)
        readings[(size_t) ch] = (float) (20.0 * std::log10 (std::max (channels[(size_t) ch].filter.y1, 0.0) * kFormFactor + 1e-9)
                                         - (double) reference);
}

float VuMeter::getReading (int channel) const noexcept
{
    return channel >= 0 && channel < channelCount ? readings[(size_t) channel] : -60.0f;
}

void VuMeter::getCoefficients (double& b0Out, double& b1Out, double& b2Out, double& a1Out, double& a2Out) const noexcept
{
    b0Out = filter.b0;
    b1Out = filter.b1;
    b2Out = filter.b2;
    a1Out = filter.a1;
    a2Out = filter.a2;
}
} // namespace cvn::master
