/*
 * Computes momentary, short-term, integrated, loudness range and maximum momentary loudness in
 * double precision as a plain yardstick. process runs each channel through two cascaded biquads,
 * sums weighted squares, and every hop samples (100 ms, rounded) hands the mean energy to
 * pushBlock; tests may also call pushBlock directly with block energies. pushBlock appends to
 * three histories (blocks, 400 ms gating values, 3 s short-term values), each trimmed by halves
 * past 36000 entries, and re-evaluates the gates over the whole gating and short-term histories.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zarnell::test
{
/** The loudness measurement written the plain way, for tests only: every block
    kept in a vector and trimmed by erasing, every gate compared in the loudness
    domain block by block, a full sort for the loudness range. It is the yardstick
    for cvn::master::Loudness, which computes the same numbers incrementally.

    Non-finite samples are measured as silence, as in the engine. No true peak. */
class LoudnessReference final
{
public:
    // Channels are clamped to 1..6 and the hop to at least one sample: 4800 at 48 kHz, 4410 at
    // 44.1 kHz.
    explicit LoudnessReference (double sampleRate = 48000.0, int channels = 2)
        : numChannels (std::clamp (channels, 1, 6)),
          hop (std::max (1, (int) std::round (sampleRate * 0.1))),
          states ((size_t) numChannels, std::vector<double> (4, 0.0))
    {
        {
            // Both filters use a tangent-prewarped bilinear design; coefficients are stored as b0,
            // b1, b2, a1, a2, each divided by a0, the order the engine test reads them in.
            const double k = std::tan (M_PI * 1681.974450955533 / sampleRate);
            const double vh = 1.5848647011308556, vb = 1.2587209302325617, q = 0.7071752369554196;
            const double a0 = 1.0 + k / q + k * k;
            pre[0] = (vh + vb * k / q + k * k) / a0;
            pre[1] = 2.0 * (k * k - vh) / a0;
            pre[2] = (vh - vb * k / q + k * k) / a0;
            pre[3] = 2.0 * (k * k - 1.0) / a0;
            pre[4] = (1.0 - k / q + k * k) / a0;
        }
        {
            const double k = std::tan (M_PI * 38.13547087602444 / sampleRate);
            const double q = 0.5003270373238773;
            const double a0 = 1.0 + k / q + k * k;
            // The high-pass numerator is 1, -2, 1 scaled by 1/a0.
            hp[0] = 1.0 / a0;
            hp[1] = -2.0 / a0;
            hp[2] = 1.0 / a0;
            hp[3] = 2.0 * (k * k - 1.0) / a0;
            hp[4] = (1.0 - k / q + k * k) / a0;
        }
    }

    // The 1e-20 floor keeps zero energy finite: silence reads 10·log10(1e-20) - 0.691 = -200.691.
    static double loudness (double z) { return 10.0 * std::log10 (z + 1e-20) - 0.691; }

    void process (const juce::AudioBuffer<float>& buffer)
    {
        const int c = std::min (numChannels, buffer.getNumChannels());

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            double e = 0.0;

            for (int j = 0; j < c; ++j)
            {
                const float raw = buffer.getSample (j, i);
                // Non-finite samples become 0 before filtering, so they never reach the filter
                // state.
                const double x = std::isfinite (raw) ? (double) raw : 0.0;
                auto& s = states[(size_t) j];
                // Transposed direct form II: s[0] and s[1] hold the first biquad's state, s[2] and
                // s[3] the second's, and y1 feeds the second biquad.
                const double y1 = pre[0] * x + s[0];
                s[0] = pre[1] * x - pre[3] * y1 + s[1];
                s[1] = pre[2] * x - pre[4] * y1;
                const double y2 = hp[0] * y1 + s[2];
                s[2] = hp[1] * y1 - hp[3] * y2 + s[3];
                s[3] = hp[2] * y1 - hp[4] * y2;
                // Channels 3 and 4 weigh 1.41 only when at least five channels are processed;
                // otherwise every channel weighs 1.
                const double w = (c >= 5 && (j == 3 || j == 4)) ? 1.41 : 1.0;
                e += w * y2 * y2;
            }

            blockEnergy += e;

            // A partial hop carries over between calls, so host block sizes do not change the
            // blocks formed.
            if (++blockFill == hop)
            {
                const double z = blockEnergy / hop;
                blockEnergy = 0.0;
                blockFill = 0;
                pushBlock (z);
            }
        }
    }

    /** Completes one 100 ms block. With evaluateGates false the integrated
        loudness and LRA are not recomputed (the histories still grow), which
        lets long comparisons evaluate the expensive part only where they look. */
    void pushBlock (double z, bool evaluateGates = true)
    {
        blocks.push_back (z);
        trim (blocks);
        const size_t n = blocks.size();

        // Until four (or thirty) blocks exist, momentary (or short-term) averages all blocks so
        // far; momentaryMax is updated from the first block on.
        const double m = meanOfLast (std::min<size_t> (n, 4));
        const double s = meanOfLast (std::min<size_t> (n, 30));
        momentary = loudness (m);
        shortTerm = loudness (s);
        momentaryMax = std::max (momentaryMax, momentary);

        // Gating values start at the fourth block and short-term values at the thirtieth, so each
        // entry covers a full 400 ms or 3 s.
        if (n < 4)
            return;

        gating.push_back (m);
        trim (gating);

        if (evaluateGates)
            evaluateIntegrated();

        if (n < 30)
            return;

        shortTermBlocks.push_back (s);
        trim (shortTermBlocks);

        if (evaluateGates)
            evaluateRange();
    }

    // Clears the histories, the gated values and the maximum, but leaves momentary, shortTerm, the
    // filter states and any partial hop as they are.
    void reset()
    {
        blocks.clear();
        gating.clear();
        shortTermBlocks.clear();
        integrated = -100.0;
        lra = 0.0;
        momentaryMax = -100.0;
    }

    double integrated = -100.0, momentary = -100.0, shortTerm = -100.0, lra = 0.0, momentaryMax = -100.0;
    std::vector<double> blocks, gating, shortTermBlocks;

private:
    static void trim (std::vector<double>& v)
    {
        // Past 36000 entries the oldest 18000 go at once, leaving 18001.
        if (v.size() > 36000)
            v.erase (v.begin(), v.begin() + 18000);
    }

    double meanOfLast (size_t k) const
    {
        double sum = 0.0;
        // Callers pass 1 <= k <= blocks.size(); pushBlock ensures this by appending first.
        for (size_t i = blocks.size() - k; i < blocks.size(); ++i)
            sum += blocks[i];
        return sum / (double) k;
    }

    // Absolute gate at -70, then a relative gate 10 LU below the mean energy of passing blocks.
    // Example: equal numbers of -20 and -40 LUFS blocks average about -23.0, the gate falls near
    // -33.0, only the -20 blocks count, and integrated reads -20. With no block above -70,
    // integrated keeps its previous value.
    void evaluateIntegrated()
    {
        double sum = 0.0;
        size_t count = 0;
        for (double z : gating)
            if (loudness (z) > -70.0)
            {
                sum += z;
                ++count;
            }

        if (count == 0)
            return;

        const double relativeGate = loudness (sum / (double) count) - 10.0;
        double gatedSum = 0.0;
        size_t gatedCount = 0;
        for (double z : gating)
            if (loudness (z) > -70.0 && loudness (z) > relativeGate)
            {
                gatedSum += z;
                ++gatedCount;
            }

        if (gatedCount > 0)
            integrated = loudness (gatedSum / (double) gatedCount);
    }

    // Needs ten short-term values above -70 and ten above a relative gate 20 LU below their mean,
    // else lra keeps its previous value. With k = 11 sorted values lra is values[9] - values[1],
    // the floors of 9.5 and 1.0.
    void evaluateRange()
    {
        std::vector<double> candidates;
        for (double z : shortTermBlocks)
            if (loudness (z) > -70.0)
                candidates.push_back (z);

        if (candidates.size() < 10)
            return;

        double sum = 0.0;
        for (double z : candidates)
            sum += z;
        const double relativeGate = loudness (sum / (double) candidates.size()) - 20.0;

        std::vector<double> values;
        for (double z : candidates)
            if (loudness (z) > relativeGate)
                values.push_back (loudness (z));

        if (values.size() < 10)
            return;

        std::sort (values.begin(), values.end());
        const size_t k = values.size();
        lra = values[(size_t) std::floor (0.95 * (double) (k - 1))] - values[(size_t) std::floor (0.10 * (double) (k - 1))];
    }

    int numChannels, hop;
    double pre[5] {}, hp[5] {};
    // One four-value state per channel, two values for each biquad.
    std::vector<std::vector<double>> states;
    // blockEnergy and blockFill accumulate the current incomplete hop.
    double blockEnergy = 0.0;
    int blockFill = 0;
};
} // namespace zarnell::test
