#include "metering/TruePeakUpsampler.h"

#include <algorithm>
#include <cmath>

namespace cvn::master
{
std::unique_ptr<juce::dsp::Oversampling<float>> makeTruePeakOversampler (int channels, int largestBlock)
{
    auto oversampler = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) channels, 2,
                                                                         juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                                         true, false);
    oversampler->initProcessing ((size_t) std::max (1, largestBlock));
    return oversampler;
}

//==============================================================================
TruePeakUpsampler::TruePeakUpsampler()
{
    // The stages makeTruePeakOversampler builds: factor 2 (two 2x stages) at
    // maximum quality, transition width 0.10 halved for the first stage, stop
    // bands -90 and -80 dB. The same design calls give the same coefficients.
    first.prepare (0.10f * 0.5f, -90.0f);
    second.prepare (0.10f, -90.0f + 10.0f);
}

void TruePeakUpsampler::Stage::prepare (float transitionWidth, float stopbandDb)
{
    const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    length = (int) design->getFilterOrder() + 1;
    fir.assign (design->getRawCoefficients(), design->getRawCoefficients() + length);
    history = (length - 1) / 2;
    line.assign ((size_t) history, 0.0f);
}

void TruePeakUpsampler::Stage::process (const float* in, int n, float* out)
{
    // The oversampler's stage keeps its doubled inputs in the even slots of a
    // delay line of `length` slots, newest last: slot length - 1 - 2m holds
    // 2 x[i - m]. Here line[history + i] holds 2 x[i], the history before it.
    constexpr int lanes = 8;
    line.resize ((size_t) (history + n + lanes)); // room for the last group's spare lanes
    float* const x = line.data() + history;
    for (int i = 0; i < n; ++i)
        x[i] = 2 * in[i];
    std::fill (x + n, x + n + lanes, 0.0f);

    const int half = length / 2;
    const int oddTap = half + 1; // the slot the odd output reads
    const float* const c = fir.data();

    for (int i0 = 0; i0 < n; i0 += lanes)
    {
        // Even outputs: out = sum over k = 0, 2, .. < half of
        // (slot k + slot length - 1 - k) * c[k], added in that order.
        float sum[lanes] = {};
        for (int k = 0; k < half; k += 2)
        {
            const float* older = x + i0 - (length - 1 - k) / 2;
            const float* newer = x + i0 - k / 2;
            const float tap = c[k];
            for (int j = 0; j < lanes; ++j)
                sum[j] += (older[j] + newer[j]) * tap;
        }

        const int count = std::min (lanes, n - i0);
        for (int j = 0; j < count; ++j)
        {
            const int i = i0 + j;
            out[2 * i] = sum[j];
            // Odd outputs: one slot times the centre tap (an odd slot is never written: zero).
            out[2 * i + 1] = (oddTap % 2 == 0 ? x[i - (length - 1 - oddTap) / 2] : 0.0f) * c[half];
        }
    }

    // Keep the newest `history` doubled inputs for the next call.
    std::copy (line.begin() + n, line.begin() + n + history, line.begin());
    line.resize ((size_t) history);
}

float TruePeakUpsampler::process (const float* samples, int numSamples)
{
    if (numSamples <= 0)
        return 0.0f;

    middle.resize ((size_t) numSamples * 2);
    output.resize ((size_t) numSamples * 4);
    first.process (samples, numSamples, middle.data());
    second.process (middle.data(), numSamples * 2, output.data());

    // As the in-line measurement takes it: the larger of -minimum and maximum.
    const auto range = juce::FloatVectorOperations::findMinAndMax (output.data(), (int) output.size());
    return std::max (-range.getStart(), range.getEnd());
}
} // namespace cvn::master
