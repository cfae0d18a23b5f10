#include "metering/TruePeakUpsampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    first.design (0.10f * 0.5f, -90.0f);
    second.design (0.10f, -90.0f + 10.0f);
}

void TruePeakUpsampler::prepare (int largestBlock)
{
    const int n = std::max (1, largestBlock);
    first.prepare (n);
    second.prepare (2 * n);
    middle.reserve ((size_t) n * 2);
    output.reserve ((size_t) n * 4);
}

void TruePeakUpsampler::Stage::design (float transitionWidth, float stopbandDb)
{
    const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    length = (int) design->getFilterOrder() + 1;
    fir.assign (design->getRawCoefficients(), design->getRawCoefficients() + length);
    history = (length - 1) / 2;
    line.assign ((size_t) history, 0.0f);
}

void TruePeakUpsampler::Stage::prepare (int largestInput)
{
    line.assign ((size_t) history, 0.0f);
    line.reserve ((size_t) (history + largestInput + kSpare));
    even.reserve ((size_t) (largestInput + kSpare));
}

namespace
{
using Lanes8 = float __attribute__ ((vector_size (32)));
using Lanes16 = float __attribute__ ((vector_size (64)));

/** Adds (older[0 .. lanes) + newer[0 .. lanes)) * tap to the lanes of `sum`
    (the loads unaligned). */
template <typename Lanes>
inline void addTap (Lanes& sum, const float* older, const float* newer, float tap) noexcept
{
    Lanes o, n;
    std::memcpy (&o, older, sizeof (o));
    std::memcpy (&n, newer, sizeof (n));
    sum += (o + n) * tap;
}

/** 32 outputs from i0 on, in two groups of 16 so that two chains of
    additions are in flight at once. */
inline void sum32 (const float* x, const float* c, int length, int i0, float* even)
{
    const int half = length / 2;
    Lanes16 a {}, b {};
    for (int k = 0; k < half; k += 2)
    {
        const float* older = x + i0 - (length - 1 - k) / 2;
        const float* newer = x + i0 - k / 2;
        const float tap = c[k];
        addTap (a, older, newer, tap);
        addTap (b, older + 16, newer + 16, tap);
    }
    std::memcpy (even, &a, sizeof (a));
    std::memcpy (even + 16, &b, sizeof (b));
}

inline void sum8 (const float* x, const float* c, int length, int i0, float* even)
{
    const int half = length / 2;
    Lanes8 a {};
    for (int k = 0; k < half; k += 2)
    {
        const float* older = x + i0 - (length - 1 - k) / 2;
        const float* newer = x + i0 - k / 2;
        addTap (a, older, newer, c[k]);
    }
    std::memcpy (even, &a, sizeof (a));
}

/** The even outputs of a half-band stage for `n` doubled inputs x[0 .. n)
    (x[-history .. 0) the past ones; x[n .. n + 8) readable). Output i is the
    sum over k = 0, 2, .. < half of (x[i - (length - 1 - k) / 2] + x[i - k / 2])
    * c[k], added in that order, as the oversampler adds it.

    Outputs are summed side by side, 32 at a time while there are that many
    (8 for the rest, so a short block does not pay for 32): the lanes are
    independent, so each keeps the exact order of operations of the
    one-at-a-time sum. The function is built once per instruction set and
    picked when the library loads: wider vectors compute more lanes per
    instruction, never different results (contraction is off for this file,
    so no build fuses a multiply and an add). */
#if defined(__x86_64__) && ! defined(__SANITIZE_THREAD__) // ThreadSanitizer's runtime starts after the clones are picked
__attribute__ ((target_clones ("avx512f", "avx2", "default")))
#endif
void sumEvenOutputs (const float* x, const float* c, int length, int n, float* even)
{
    int i0 = 0;
    for (; i0 + 32 <= n; i0 += 32)
        sum32 (x, c, length, i0, even + i0);
    for (; i0 < n; i0 += 8)
        sum8 (x, c, length, i0, even + i0);
}
} // namespace

void TruePeakUpsampler::Stage::process (const float* in, int n, float* out)
{
    // The oversampler's stage keeps its doubled inputs in the even slots of a
    // delay line of `length` slots, newest last: slot length - 1 - 2m holds
    // 2 x[i - m]. Here line[history + i] holds 2 x[i], the history before it.
    line.resize ((size_t) (history + n + kSpare)); // room for the last group's spare lanes
    float* const x = line.data() + history;
    for (int i = 0; i < n; ++i)
        x[i] = 2 * in[i];
    std::fill (x + n, x + n + kSpare, 0.0f);

    even.resize ((size_t) (n + kSpare));
    sumEvenOutputs (x, fir.data(), length, n, even.data());

    const int half = length / 2;
    const int oddTap = half + 1; // the slot the odd output reads
    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = even[(size_t) i];
        // Odd outputs: one slot times the centre tap (an odd slot is never written: zero).
        out[2 * i + 1] = (oddTap % 2 == 0 ? x[i - (length - 1 - oddTap) / 2] : 0.0f) * fir[(size_t) half];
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
