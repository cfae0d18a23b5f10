/*
 * Checks cvn::master::Loudness against the EBU Tech 3341 and 3342 tone cases, libebur128 and
 * LoudnessReference, and pins down its gating, one-hour history caps, streaming, lifecycle and
 * file-measurement behaviour. Most tests build audio from generators of (channel, sample index)
 * and push it through feed or forEachBlock; some push 100 ms block energies straight into
 * pushBlock to reach the caps quickly. Results are read from the meter's atomics after processing.
 * Each meter is prepared before it measures, and file measurements call configure before prepare.
 */
#include "LoudnessReference.h"
#include "TestSignals.h"
#include "metering/Loudness.h"
#include "metering/TruePeakUpsampler.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <cstring>
#include <limits>
#include <random>

using namespace zarnell::test;
using cvn::master::Loudness;

namespace
{
constexpr double kRate = 48000.0;
using Generator = std::function<float (int, int64_t)>;

// Rounds to the nearest sample, e.g. 0.1 s gives 4800.
int64_t samplesOf (double seconds) { return (int64_t) std::llround (seconds * kRate); }

// Inverse of the loudness formula: energyOf(-0.691) is 1, and every 10 LU is a factor of ten in
// energy.
double energyOf (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); }

void run (Loudness& meter, const Generator& gen, double seconds, int block = 512, int64_t start = 0)
{
    // start offsets the sample index handed to the generator, so successive runs continue one
    // signal.
    feed (2, samplesOf (seconds), block, gen, [&] (juce::AudioBuffer<float>& b) { meter.process (b); }, start);
}

/** A stereo tone whose level (dBFS in each channel) steps through the segments;
    the phase runs on across the steps. */
struct Segment
{
    double seconds, dbfs;
};

// Steps hold cumulative end samples: {20 s, -20}, {20 s, -30} gives ends 960000 and 1920000. Since
// sine takes the absolute index, the phase stays continuous across level steps; past the last end
// the signal is 0.
Generator toneSteps (const std::vector<Segment>& segments, double freq = 1000.0)
{
    std::vector<std::pair<int64_t, double>> steps; // end sample, gain
    int64_t end = 0;
    for (const auto& s : segments)
        steps.push_back ({ end += samplesOf (s.seconds), dbToGain (s.dbfs) });

    return [steps, freq] (int, int64_t i)
    {
        for (const auto& [stepEnd, gain] : steps)
            if (i < stepEnd)
                return sine (gain, freq, kRate, i);
        return 0.0f;
    };
}

double totalSeconds (const std::vector<Segment>& segments)
{
    double t = 0.0;
    for (const auto& s : segments)
        t += s.seconds;
    return t;
}

/** Hands `f` consecutive views into `source`, cycling through the block sizes. */
template <typename F>
void forEachBlock (juce::AudioBuffer<float>& source, const std::vector<int>& sizes, F&& f)
{
    size_t next = 0;
    for (int start = 0; start < source.getNumSamples();)
    {
        // The final view is shortened to whatever is left of the source.
        const int n = std::min (sizes[next++ % sizes.size()], source.getNumSamples() - start);
        // The view refers to the source's channel data from start onwards, without copying.
        juce::AudioBuffer<float> view (source.getArrayOfWritePointers(), source.getNumChannels(), start, n);
        f (view);
        start += n;
    }
}

/** libebur128 in every mode, fed the same buffers as the engine. */
class Ebur128 final
{
public:
    Ebur128()
        : state (ebur128_init (2, (unsigned long) kRate,
                               EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA
                                   | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK))
    {
    }

    ~Ebur128() { ebur128_destroy (&state); }

    void process (const juce::AudioBuffer<float>& b)
    {
        // libebur128 takes interleaved frames, so the two channels are woven into L, R pairs.
        frames.resize ((size_t) b.getNumSamples() * 2);
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                frames[(size_t) (2 * i + c)] = b.getSample (c, i);
        ebur128_add_frames_float (state, frames.data(), (size_t) b.getNumSamples());
    }

    double integrated() const { double v = 0.0; ebur128_loudness_global (state, &v); return v; }
    double range() const { double v = 0.0; ebur128_loudness_range (state, &v); return v; }
    /** Largest true peak of both channels, whole stream (or last call only), in dBTP. */
    double truePeak (bool lastCallOnly = false) const
    {
        double peak = 0.0;
        for (unsigned c = 0; c < 2; ++c)
        {
            double v = 0.0;
            (lastCallOnly ? ebur128_prev_true_peak : ebur128_true_peak) (state, c, &v);
            peak = std::max (peak, v);
        }
        return 20.0 * std::log10 (peak);
    }

private:
    ebur128_state* state;
    std::vector<float> frames;
};

//==============================================================================
// Generated programmes for the comparisons, 48 kHz stereo.

/** Speech-like: words of two to six noise syllables (band-limited to about
    200 Hz .. 3 kHz, raised-sine envelopes) with pauses and word-to-word level changes. */
juce::AudioBuffer<float> speechLike (double seconds, uint32_t seed)
{
    const auto n = (int) samplesOf (seconds);
    juce::AudioBuffer<float> b (2, n);
    b.clear();
    std::mt19937 rng (seed);
    std::normal_distribution<double> white;
    auto uniform = [&] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (rng); };

    double hpIn = 0.0, hpOut = 0.0, lp1 = 0.0, lp2 = 0.0;
    // One-pole coefficients: a high-pass near 200 Hz and two cascaded low-passes near 3 kHz
    // band-limit the white noise.
    const double hpA = std::exp (-kTwoPi * 200.0 / kRate), lpA = std::exp (-kTwoPi * 3000.0 / kRate);

    for (int i = 0; i < n;)
    {
        const double wordGain = dbToGain (uniform (-30.0, -14.0));
        // uniform(2, 7) truncated gives 2 to 6 syllables.
        const int syllables = (int) uniform (2.0, 7.0);

        for (int s = 0; s < syllables && i < n; ++s)
        {
            const int len = (int) (uniform (0.08, 0.25) * kRate);
            for (int k = 0; k < len && i < n; ++k, ++i)
            {
                const double x = white (rng);
                hpOut = hpA * (hpOut + x - hpIn);
                hpIn = x;
                lp1 += (1.0 - lpA) * (hpOut - lp1);
                lp2 += (1.0 - lpA) * (lp1 - lp2);
                // A half-sine over the syllable's length shapes each syllable, and the right
                // channel is 0.8 of the left; the buffer was cleared, so the skipped gaps stay
                // silent.
                const auto v = (float) (wordGain * 3.0 * std::sin (M_PI * k / len) * lp2);
                b.setSample (0, i, v);
                b.setSample (1, i, 0.8f * v);
            }
            i += (int) (uniform (0.02, 0.06) * kRate);
        }
        i += (int) (uniform (0.15, 0.7) * kRate);
    }
    return b;
}

/** Independent low-passed noise in both channels, its level stepping every 6 s over
    18 dB. Long steps put the range percentiles on plateaus rather than on transitions, and a span
    well inside 20 LU keeps every plateau clear of the relative gate: the meters may space their
    3 s blocks differently without a knife-edge decision. */
juce::AudioBuffer<float> noiseSteps (double seconds, uint32_t seed)
{
    const double levels[] = { -20.0, -26.0, -15.0, -28.0, -18.0, -22.0, -12.0, -30.0, -24.0, -16.0 };
    const auto n = (int) samplesOf (seconds);
    juce::AudioBuffer<float> b (2, n);
    std::mt19937 rng (seed);
    std::normal_distribution<double> white;
    const double a = std::exp (-kTwoPi * 6000.0 / kRate);
    double state[2] = { 0.0, 0.0 };

    for (int i = 0; i < n; ++i)
    {
        // The level index advances every 288000 samples (6 s) and cycles through the ten levels;
        // every sample is written, so the buffer needs no clear.
        const double gain = dbToGain (levels[(size_t) (i / samplesOf (6.0)) % std::size (levels)]);
        for (int c = 0; c < 2; ++c)
        {
            state[c] += (1.0 - a) * (white (rng) - state[c]);
            b.setSample (c, i, (float) (gain * 2.0 * state[c]));
        }
    }
    return b;
}

/** Tones of several frequencies and levels with 20 ms fades and short gaps. */
juce::AudioBuffer<float> toneMix (double seconds)
{
    struct Tone
    {
        double freq, dbfs;
    };
    const Tone tones[] = { { 100.0, -20.0 }, { 1000.0, -12.0 }, { 5000.0, -25.0 }, { 12000.0, -18.0 },
                           { 440.0, -30.0 }, { 3000.0, -8.0 },  { 60.0, -15.0 },  { 8000.0, -22.0 } };
    const auto n = (int) samplesOf (seconds);
    const auto toneLen = (int) samplesOf (5.0), gap = (int) samplesOf (0.5), fade = (int) samplesOf (0.02);
    juce::AudioBuffer<float> b (2, n);
    b.clear();

    for (int i = 0, t = 0; i < n; i += toneLen + gap, ++t)
    {
        const auto& tone = tones[(size_t) t % std::size (tones)];
        for (int k = 0; k < toneLen && i + k < n; ++k)
        {
            // ramp rises over the first 960 samples and falls over the last 960, and the raised
            // cosine turns it into a smooth 20 ms fade. The right channel sits 3 dB lower with a
            // phase offset of 0.7, and each tone restarts its phase at k = 0.
            const double ramp = std::min ({ 1.0, (double) k / fade, (double) (toneLen - k) / fade });
            const double env = 0.5 - 0.5 * std::cos (M_PI * ramp);
            b.setSample (0, i + k, sine (dbToGain (tone.dbfs) * env, tone.freq, kRate, k));
            b.setSample (1, i + k, sine (dbToGain (tone.dbfs - 3.0) * env, tone.freq, kRate, k, 0.7));
        }
    }
    return b;
}
} // namespace

//==============================================================================
TEST (LoudnessKWeighting, CoefficientsAt48kHzMatchTheStandardsDigits)
{
    Loudness meter;
    meter.prepare (kRate, 512, 2);
    const auto& p = meter.getPreFilter();
    const auto& h = meter.getHighPass();

    struct Row
    {
        const char* name;
        double got, want;
    };
    for (const auto& r : { Row { "pre b0", p.b0, 1.53512486 }, Row { "pre b1", p.b1, -2.69169619 },
                           Row { "pre b2", p.b2, 1.19839281 }, Row { "pre a1", p.a1, -1.69065929 },
                           Row { "pre a2", p.a2, 0.73248077 }, Row { "hp b0", h.b0, 0.99502993 },
                           Row { "hp b1", h.b1, -1.99005985 }, Row { "hp b2", h.b2, 0.99502993 },
                           Row { "hp a1", h.a1, -1.99004745 }, Row { "hp a2", h.a2, 0.99007225 } })
        EXPECT_NEAR (r.got, r.want, 5e-9) << r.name; // the table's eight decimals

    // The hop is 100 ms: 4800 samples at 48 kHz, and 4410 after re-preparing at 44.1 kHz.
    EXPECT_EQ (meter.getHop(), 4800);
    meter.prepare (44100.0, 512, 2);
    EXPECT_EQ (meter.getHop(), 4410);
}

TEST (LoudnessEbu3341, StereoToneSequencesReadTheirIntegratedLoudness)
{
    struct Case
    {
        const char* name;
        std::vector<Segment> segments;
        float expected;
        bool steady;
    };
    // With -23 dBFS reading -23 LUFS, the -36 segments lie 13 LU below, under the relative gate,
    // and the -72 segments under the -70 absolute gate, so cases 3 and 4 read -23. In case 5 all
    // three parts pass: (2·10^-2.6 + 10^-2)/3 in energy is about -23.0.
    const Case cases[] = {
        { "1: -23 dBFS, 20 s", { { 20.0, -23.0 } }, -23.0f, true },
        { "2: -33 dBFS, 20 s", { { 20.0, -33.0 } }, -33.0f, true },
        { "3: -36/-23/-36", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0f, false },
        { "4: -72/-36/-23/-36/-72", { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }, -23.0f, false },
        { "5: -26/-20/-26", { { 20.0, -26.0 }, { 20.0, -20.0 }, { 20.0, -26.0 } }, -23.0f, false },
    };

    for (const auto& c : cases)
    {
        Loudness meter;
        meter.prepare (kRate, 512, 2);
        run (meter, toneSteps (c.segments), totalSeconds (c.segments));
        std::printf ("[ tech 3341] %-24s I %+7.3f  M %+7.3f  S %+7.3f\n", c.name, meter.integrated.load(),
                     meter.momentary.load(), meter.shortTerm.load());

        EXPECT_NEAR (meter.integrated.load(), c.expected, 0.1f) << c.name; // Tech 3341: +-0.1 LU
        // Only the steady cases check momentary and short-term, because the stepped cases end on a
        // segment at another level.
        if (c.steady)
        {
            EXPECT_NEAR (meter.momentary.load(), c.expected, 0.1f) << c.name;
            EXPECT_NEAR (meter.shortTerm.load(), c.expected, 0.1f) << c.name;
        }
    }
}

TEST (LoudnessEbu3342, ToneSequencesReadTheirLoudnessRange)
{
    struct Case
    {
        const char* name;
        std::vector<Segment> segments;
        float expected;
    };
    // LRA is the spread between the 10th and 95th percentiles of short-term values, so two equal
    // plateaus read their level difference; in case 3 the -40 half still clears the relative gate
    // 20 LU below the mean (about -23), so the range is 20.
    const Case cases[] = {
        { "1: -20/-30", { { 20.0, -20.0 }, { 20.0, -30.0 } }, 10.0f },
        { "2: -20/-15", { { 20.0, -20.0 }, { 20.0, -15.0 } }, 5.0f },
        { "3: -40/-20", { { 20.0, -40.0 }, { 20.0, -20.0 } }, 20.0f },
        { "4: -50/-35/-20/-35/-50", { { 20.0, -50.0 }, { 20.0, -35.0 }, { 20.0, -20.0 }, { 20.0, -35.0 }, { 20.0, -50.0 } }, 15.0f },
    };

    for (const auto& c : cases)
    {
        Loudness meter;
        meter.prepare (kRate, 512, 2);
        run (meter, toneSteps (c.segments), totalSeconds (c.segments));
        std::printf ("[ tech 3342] %-24s LRA %6.3f\n", c.name, meter.lra.load());
        EXPECT_NEAR (meter.lra.load(), c.expected, 1.0f) << c.name; // Tech 3342: +-1 LU
    }
}

TEST (LoudnessTruePeak, SinesBetweenTheirSamplesReadTheirCrest)
{
    // The ideal is the sine's own analytic crest, its amplitude. libebur128
    // measures the same signals with its own 4x interpolator.
    struct Case
    {
        const char* name;
        double freq, phaseDegrees, dbfs;
    };
    // Phases put the samples off the crest: at fs/4 and 45 degrees every sample is ±sin 45°, 3 dB
    // below the amplitude the meter must recover.
    const Case cases[] = {
        { "fs/4 at 45 deg, 0 dBFS", kRate / 4.0, 45.0, 0.0 },
        { "fs/4 at 45 deg", kRate / 4.0, 45.0, -6.0 },
        { "fs/4 at 0 deg", kRate / 4.0, 0.0, -6.0 },
        { "fs/6 at 0 deg", kRate / 6.0, 0.0, -6.0 },
        { "fs/8 at 22.5 deg", kRate / 8.0, 22.5, -6.0 },
        { "997 Hz", 997.0, 10.0, -1.0 },
        { "fs/3 at 0 deg", kRate / 3.0, 0.0, -6.0 },
        { "20 kHz", 20000.0, 30.0, -6.0 },
    };

    for (const auto& c : cases)
    {
        Loudness meter;
        meter.prepare (kRate, 480, 2);
        Ebur128 peer;
        float samplePeak = 0.0f;
        const double phase = c.phaseDegrees * M_PI / 180.0;

        // One second in 480-sample blocks; read the last block's true peak, well
        // clear of the filters' response to the onset.
        feed (2, samplesOf (1.0), 480, [&] (int, int64_t i) { return sine (dbToGain (c.dbfs), c.freq, kRate, i, phase); },
              [&] (juce::AudioBuffer<float>& b)
              {
                  meter.process (b);
                  peer.process (b);
                  samplePeak = b.getMagnitude (0, b.getNumSamples());
              });

        // truePeak is the meter's current value and peer.truePeak(true) covers the last 480-sample
        // block only.
        const double ours = meter.truePeak.load(), theirs = peer.truePeak (true);
        std::printf ("[ true peak] %-24s sample %+7.3f  ideal %+7.3f  ours %+7.3f (%+.3f)  libebur128 %+7.3f (%+.3f)\n",
                     c.name, 20.0 * std::log10 (samplePeak), c.dbfs, ours, ours - c.dbfs, theirs, theirs - c.dbfs);

        EXPECT_LE (ours - c.dbfs, 0.2) << c.name;  // Tech 3341 true-peak tolerance +0.2 ..
        EXPECT_GE (ours - c.dbfs, -0.4) << c.name; // .. -0.4 dB
        EXPECT_NEAR (ours, theirs, 0.3) << c.name;
    }
}

TEST (GatedHistoryQueries, RanksAndTalliesMatchASortedCopyOfWhatIsKept)
{
    // Small capacities so that trims come often and both halves hold entries;
    // few distinct values so that ties between and within the halves abound.
    for (const int capacity : { 2, 8, 50 })
    {
        cvn::master::GatedHistory history;
        // allocate(capacity) sets the size at which a push first drops the oldest half.
        history.allocate (capacity);
        std::deque<double> kept;
        std::mt19937 random (11);
        std::uniform_int_distribution<int> level (0, 6);

        for (int k = 0; k < 600; ++k)
        {
            // Entries are powers of ten from 1 down to 1e-6, with an exact 0 every 97th push, so
            // ties are frequent.
            const double entry = k % 97 == 0 ? 0.0 : std::pow (10.0, -level (random));
            history.push (entry);
            // The mirror follows the same rule: when full, erase the oldest capacity/2 before
            // appending, which at capacity 2 drops one entry per push.
            if ((int) kept.size() == capacity)
                kept.erase (kept.begin(), kept.begin() + capacity / 2);
            kept.push_back (entry);
            ASSERT_EQ (history.size(), (int) kept.size());

            std::vector<double> sorted (kept.begin(), kept.end());
            std::sort (sorted.begin(), sorted.end());
            for (int r = 0; r < (int) sorted.size(); ++r)
                ASSERT_EQ (history.select (r), sorted[(size_t) r]) << "capacity " << capacity << ", entry " << k << ", rank " << r;

            const cvn::master::GatedHistory::Gate gate (-30.0);
            int count = 0;
            for (double x : sorted)
                count += cvn::master::energyToLoudness (x) > -30.0 ? 1 : 0;
            // above(gate).count must equal the number of kept entries whose loudness exceeds -30.
            ASSERT_EQ (history.above (gate).count, count);
        }
    }
}

TEST (LoudnessGating, A997HzSineInOneOrBothChannels)
{
    struct Case
    {
        const char* name;
        bool both;
        float expected;
    };
    // A full-scale 997 Hz sine reads -3.05 in one channel; the second channel doubles the energy,
    // adding about 3.01 LU to give -0.04.
    for (const auto& c : { Case { "left only", false, -3.05f }, Case { "both", true, -0.04f } })
    {
        Loudness meter;
        meter.prepare (kRate, 512, 2);
        run (meter, [&] (int ch, int64_t i) { return ch == 0 || c.both ? sine (1.0, 997.0, kRate, i) : 0.0f; }, 5.0);

        EXPECT_NEAR (meter.momentary.load(), c.expected, 0.01f) << c.name;
        EXPECT_NEAR (meter.shortTerm.load(), c.expected, 0.01f) << c.name;
        EXPECT_NEAR (meter.integrated.load(), c.expected, 0.01f) << c.name;
    }
}

TEST (LoudnessGating, AQuieterHalfFallsBelowTheRelativeGate)
{
    Loudness meter;
    meter.prepare (kRate, 512, 2);
    // Equal halves at -20 and -40: the relative gate sits near -33, so only the loud half counts.
    run (meter, toneSteps ({ { 20.0, -20.0 }, { 20.0, -40.0 } }), 40.0);
    EXPECT_NEAR (meter.integrated.load(), -20.0f, 0.1f);
}

TEST (LoudnessGating, MomentaryAfterAResetAveragesTheBlocksSoFar)
{
    Loudness meter;
    meter.prepare (kRate, 512, 2);
    for (int i = 0; i < 50; ++i)
        meter.pushBlock (energyOf (-10.0));
    // After reset, momentary averages only the blocks pushed since, and gating values start again
    // at the fourth block: k - 2 of them for k >= 3.
    meter.reset();

    const double e[] = { energyOf (-30.0), energyOf (-24.0), energyOf (-18.0), energyOf (-12.0), energyOf (-6.0) };
    for (int k = 0; k < 5; ++k)
    {
        meter.pushBlock (e[k]);
        double sum = 0.0;
        // Momentary is the mean of up to the last four blocks, e.g. at k = 4 the blocks 1..4.
        const int first = std::max (0, k - 3);
        for (int j = first; j <= k; ++j)
            sum += e[j];
        EXPECT_NEAR (meter.momentary.load(), cvn::master::energyToLoudness (sum / (k - first + 1)), 1e-4) << k;
        EXPECT_EQ (meter.getNumGatingBlocks(), std::max (0, k - 2)) << k;
    }
}

TEST (LoudnessGating, FirstRangeAfterThreePointNineSeconds)
{
    // A tone rising 0.5 dB per 100 ms block, so that the short-term values differ.
    Loudness meter;
    // A 4800-sample host block with 0.1 s runs makes each run complete exactly one 100 ms block.
    meter.prepare (kRate, 4800, 2);
    int firstBlockWithRange = 0;

    for (int b = 1; b <= 45 && firstBlockWithRange == 0; ++b)
    {
        // Run b starts at sample 4800(b - 1), so the tone's phase continues.
        run (meter, [b] (int, int64_t i) { return sine (dbToGain (-40.0 + 0.5 * b), 1000.0, kRate, i); }, 0.1, 4800,
             samplesOf (0.1 * (b - 1)));
        // Short-term values start at block 30, one more per block after that.
        EXPECT_EQ (meter.getNumShortTermBlocks(), std::max (0, b - 29)) << b;
        if (meter.lra.load() > 0.0f)
            firstBlockWithRange = b;
    }

    EXPECT_EQ (firstBlockWithRange, 39); // 3 s for the first short-term block, then nine more
}

TEST (LoudnessGating, AtTheOneHourCapTheOldestHalfDropsOutAtOnce)
{
    // Half an hour at -10 LUFS, then -18 LUFS: both pass the relative gate, so
    // integrated is their mix until the first 18000 gating blocks drop out.
    Loudness meter;
    meter.prepare (kRate, 512, 2);
    const double loud = energyOf (-10.0), quiet = energyOf (-18.0);

    for (int n = 1; n <= 36003; ++n)
        meter.pushBlock (n <= 18000 ? loud : quiet);

    // 18000 loud and 18000 quiet gating blocks (gating block j spans blocks j .. j+3).
    EXPECT_EQ (meter.getNumGatingBlocks(), 36000);
    // Gating block j spans blocks j..j+3, so gating blocks 1..17997 are all loud, 17998..18000 are
    // 3/4, 1/2 and 1/4 loud (1.5 loud plus 1.5 quiet in sum), and 18001..36000 are all quiet.
    EXPECT_NEAR (meter.integrated.load(), cvn::master::energyToLoudness ((17997 * loud + 1.5 * (loud + quiet) + 18000 * quiet) / 36000), 1e-3);

    meter.pushBlock (quiet); // block 36004: the 36001st gating block
    // Pushing past 36000 drops the oldest 18000 at once: 36001 - 18000 = 18001 remain, all wholly
    // quiet.
    EXPECT_EQ (meter.getNumGatingBlocks(), 18001);
    EXPECT_NEAR (meter.integrated.load(), -18.0f, 1e-3f);
    EXPECT_GT (meter.lra.load(), 7.0f); // the 3 s blocks still span both halves

    for (int n = 36005; n <= 36029; ++n)
        meter.pushBlock (quiet);
    // Short-term values trail the gating values by 26 blocks (they start at block 30, not 4), so
    // they reach 36000 at block 36029.
    EXPECT_EQ (meter.getNumShortTermBlocks(), 36000);
    EXPECT_GT (meter.lra.load(), 7.0f);

    meter.pushBlock (quiet); // 2.6 s later the 3 s blocks drop their oldest half
    EXPECT_EQ (meter.getNumShortTermBlocks(), 18001);
    EXPECT_NEAR (meter.lra.load(), 0.0f, 1e-3f);
    // The blocks were trimmed to 18001 at block 36001, then grew by 29 more pushes.
    EXPECT_EQ (meter.getNumBlocks(), 18030);
}

TEST (LoudnessStreaming, BlockSizeDoesNotMatter)
{
    // Two generators with the same seed, one per meter, so each meter reads the same signal from
    // its own instance.
    MusicLike a (kRate, 99), b (kRate, 99);
    Loudness even, mixed;
    even.prepare (kRate, 512, 2);
    mixed.prepare (kRate, 512, 2);
    run (even, [&] (int c, int64_t i) { return a (c, i); }, 20.0, 512);

    int64_t done = 0;
    for (int k = 0; done < samplesOf (20.0); ++k)
    {
        // Runs alternate 512 and 37 samples, the last one shortened to end exactly at 20 s.
        const int block = (int) std::min<int64_t> (k % 2 == 0 ? 512 : 37, samplesOf (20.0) - done);
        run (mixed, [&] (int c, int64_t i) { return b (c, i); }, block / kRate, block, done);
        done += block;
    }

    // Bit for bit: filters and sums run in sample order whatever the slicing.
    EXPECT_EQ (mixed.momentary.load(), even.momentary.load());
    EXPECT_EQ (mixed.shortTerm.load(), even.shortTerm.load());
    EXPECT_EQ (mixed.integrated.load(), even.integrated.load());
    EXPECT_EQ (mixed.lra.load(), even.lra.load());
    EXPECT_EQ (mixed.truePeakMax.load(), even.truePeakMax.load());
    EXPECT_GT (even.lra.load(), 0.5f); // the comparison covers a real range value
}

TEST (LoudnessStreaming, NonFiniteSamplesMeasureAsSilence)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    Loudness poisoned, clean;
    poisoned.prepare (kRate, 512, 2);
    clean.prepare (kRate, 512, 2);
    // 480 samples cycling NaN, +inf and -inf, against 480 zeros in the other meter.
    run (poisoned, [&] (int, int64_t i) { return bad[i % 3]; }, 0.01, 480);
    run (clean, [] (int, int64_t) { return 0.0f; }, 0.01, 480);

    const auto tone = toneSteps ({ { 5.0, -10.0 } }, 997.0);
    // The tone resumes at sample 480 in both meters, so only the first 10 ms differ.
    run (poisoned, tone, 5.0, 512, samplesOf (0.01));
    run (clean, tone, 5.0, 512, samplesOf (0.01));

    for (auto member : { &Loudness::momentary, &Loudness::shortTerm, &Loudness::integrated, &Loudness::lra,
                         &Loudness::truePeak, &Loudness::truePeakMax, &Loudness::momentaryMax })
    {
        EXPECT_TRUE (std::isfinite ((poisoned.*member).load()));
        EXPECT_EQ ((poisoned.*member).load(), (clean.*member).load()); // the same arithmetic on the same zeros
    }
    EXPECT_NEAR (clean.integrated.load(), -10.04f, 0.02f); // the tone did register
}

TEST (LoudnessLifecycle, PrepareResetAndMaxima)
{
    Loudness meter;
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    block.setSample (0, 100, 1.0f);
    // Neither process nor pushBlock changes anything before prepare.
    meter.process (block); // before prepare: nothing happens
    meter.pushBlock (1.0);
    EXPECT_EQ (meter.momentary.load(), -100.0f);
    EXPECT_EQ (meter.truePeakMax.load(), -100.0f);
    EXPECT_EQ (meter.getNumBlocks(), 0);

    meter.prepare (kRate, 512, 2);
    run (meter, toneSteps ({ { 1.0, -6.0 }, { 1.0, -20.0 } }), 2.0);
    // truePeak follows the current block (-20 dBFS), while truePeakMax holds the -6 dBFS second.
    EXPECT_NEAR (meter.truePeak.load(), -20.0f, 0.2f);
    EXPECT_NEAR (meter.truePeakMax.load(), -6.0f, 0.2f); // held from the louder second
    EXPECT_NEAR (meter.momentaryMax.load(), -6.04f, 0.02f);

    const float momentary = meter.momentary, shortTerm = meter.shortTerm, truePeak = meter.truePeak;
    // reset clears integrated, lra, the maxima and the gating history, but leaves momentary,
    // short-term and true peak as they were.
    meter.reset();
    EXPECT_EQ (meter.integrated.load(), -100.0f);
    EXPECT_EQ (meter.lra.load(), 0.0f);
    EXPECT_EQ (meter.truePeakMax.load(), -100.0f);
    EXPECT_EQ (meter.momentaryMax.load(), -100.0f);
    EXPECT_EQ (meter.momentary.load(), momentary);
    EXPECT_EQ (meter.shortTerm.load(), shortTerm);
    EXPECT_EQ (meter.truePeak.load(), truePeak);
    EXPECT_EQ (meter.getNumGatingBlocks(), 0);

    run (meter, toneSteps ({ { 1.0, -20.0 } }), 1.0);
    const float maximum = meter.momentaryMax;
    // prepare clears every value this test reads except momentaryMax.
    meter.prepare (kRate, 256, 2);
    EXPECT_EQ (meter.momentaryMax.load(), maximum); // survives a prepare, unlike the rest
    EXPECT_EQ (meter.integrated.load(), -100.0f);
    EXPECT_EQ (meter.truePeakMax.load(), -100.0f);

    // Silence: momentary reads the floor of the formula, the gated values keep theirs.
    run (meter, [] (int, int64_t) { return 0.0f; }, 1.0);
    // -200.691 is 10·log10(1e-20) - 0.691, the same floor as in the reference's formula; the true
    // peak of silence reads -180.
    EXPECT_NEAR (meter.momentary.load(), -200.691f, 1e-3f);
    EXPECT_NEAR (meter.truePeak.load(), -180.0f, 1e-3f);
    EXPECT_EQ (meter.integrated.load(), -100.0f);
}

//==============================================================================
TEST (LoudnessVsReference, BlockLevelPastTheOneHourCaps)
{
    // 56000 blocks (93 minutes) of segments at random levels with jitter and
    // some silent blocks, through both meters. The reference's gating costs
    // milliseconds per block at this age, so it is evaluated every 500 blocks,
    // densely around the trims, and throughout the first 100 blocks; the
    // programme keeps enough above the gates that a value is always published.
    Loudness meter;
    meter.prepare (kRate, 512, 2);
    LoudnessReference ref;
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> uniform (0.0, 1.0);

    // A trim happens on the push after a history reaches 36000: gating at blocks 36004 and 54004
    // (18001 plus 17999 later), short-term 26 blocks after each.
    auto nearTrim = [] (int n)
    {
        for (int trim : { 36004, 36030, 54004, 54030 })
            if (std::abs (n - trim) <= 20)
                return true;
        return false;
    };

    double level = -20.0;
    int segmentLeft = 0, checks = 0;

    for (int n = 1; n <= 56000; ++n)
    {
        if (segmentLeft-- <= 0)
        {
            // Segments of 50..599 blocks at -60..-5 LUFS, with ±3 LU of per-block jitter and 2%
            // silent blocks.
            level = -60.0 + 55.0 * uniform (rng);
            segmentLeft = 50 + (int) (550.0 * uniform (rng));
        }
        const double z = uniform (rng) < 0.02 ? 0.0 : energyOf (level + 6.0 * (uniform (rng) - 0.5));

        const bool check = n <= 100 || n % 500 == 0 || nearTrim (n);
        meter.pushBlock (z);
        // The reference evaluates its gates only on checked blocks, but its histories grow on
        // every push, so the counts still compare.
        ref.pushBlock (z, check);

        if (check)
        {
            ++checks;
            ASSERT_EQ ((size_t) meter.getNumGatingBlocks(), ref.gating.size()) << n;
            ASSERT_EQ ((size_t) meter.getNumShortTermBlocks(), ref.shortTermBlocks.size()) << n;
            ASSERT_EQ ((size_t) meter.getNumBlocks(), ref.blocks.size()) << n;
            EXPECT_NEAR (meter.momentary.load(), ref.momentary, 1e-3) << n;
            EXPECT_NEAR (meter.shortTerm.load(), ref.shortTerm, 1e-3) << n;
            EXPECT_NEAR (meter.integrated.load(), ref.integrated, 1e-3) << n;
            EXPECT_NEAR (meter.lra.load(), ref.lra, 1e-3) << n;
        }
    }

    EXPECT_GT (checks, 300);
    EXPECT_GT (ref.lra, 5.0); // a range worth comparing
}

TEST (LoudnessVsReference, AudioAtMixedBlockSizes)
{
    // Two minutes of music-like audio whose level moves through loud, quiet and
    // silent stretches, in host blocks of assorted sizes.
    const auto n = (int) samplesOf (120.0);
    juce::AudioBuffer<float> audio (2, n);
    MusicLike music (kRate, 5);
    // Gains change every 15 s across eight segments (120 s in all), including silence and a factor
    // of 0.0003, about -70 dB.
    const double gains[] = { 1.0, 0.1, 0.0, 0.5, 0.02, 1.2, 0.0003, 0.3 };
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, (float) (gains[(size_t) (i / samplesOf (15.0)) % 8]) * music (c, i));

    Loudness meter;
    meter.prepare (kRate, 1024, 2);
    LoudnessReference ref;
    int compared = 0;
    double worst[5] {};

    // The sizes cycle through 6414 samples per six blocks, about 898 cycles over 5760000 samples,
    // roughly 5390 host blocks, which the final count check relies on.
    forEachBlock (audio, { 64, 512, 37, 4800, 1000, 1 }, [&] (juce::AudioBuffer<float>& b)
    {
        meter.process (b);
        ref.process (b);
        ++compared;
        // Values are compared after every host block, including blocks of a single sample that
        // complete no new 100 ms block.
        const double diffs[] = { meter.momentary - ref.momentary, meter.shortTerm - ref.shortTerm, meter.integrated - ref.integrated,
                                 meter.lra - ref.lra, meter.momentaryMax - ref.momentaryMax };
        for (size_t k = 0; k < 5; ++k)
            worst[k] = std::max (worst[k], std::abs (diffs[k]));
    });

    const char* names[] = { "momentary", "short-term", "integrated", "LRA", "momentary max" };
    for (size_t k = 0; k < 5; ++k)
        EXPECT_LT (worst[k], 1e-3) << names[k]; // LU, after every host block

    EXPECT_GT (ref.lra, 3.0);
    EXPECT_GT (compared, 5000);
}

TEST (LoudnessVsReference, MonoAndSurroundLayouts)
{
    // The general filter path, with the 1.41 weight of channels 3 and 4 in a
    // five-channel layout.
    for (const int channels : { 1, 5 })
    {
        Loudness meter;
        meter.prepare (kRate, 512, channels);
        LoudnessReference ref (kRate, channels);
        MusicLike music (kRate, 21);
        // Channel c carries (c + 1) × 0.2 of the music's left or right channel, so the channels
        // differ in level and the 1.41 weighting shows.
        feed (channels, samplesOf (10.0), 512, [&] (int c, int64_t i) { return (float) (c + 1) * 0.2f * music (c % 2, i); },
              [&] (juce::AudioBuffer<float>& b)
              {
                  meter.process (b);
                  ref.process (b);
              });

        EXPECT_EQ (meter.getNumChannels(), channels);
        EXPECT_NEAR (meter.momentary.load(), ref.momentary, 1e-3) << channels; // LU
        EXPECT_NEAR (meter.integrated.load(), ref.integrated, 1e-3) << channels;
        EXPECT_NEAR (meter.lra.load(), ref.lra, 1e-3) << channels;
    }
}

TEST (LoudnessVsLibebur128, GeneratedProgrammes)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
    };
    Case cases[] = { { "speech-like", speechLike (60.0, 11) }, { "noise steps", noiseSteps (60.0, 12) }, { "tones", toneMix (60.0) } };

    for (auto& c : cases)
    {
        Loudness meter;
        meter.prepare (kRate, 512, 2);
        Ebur128 peer;
        forEachBlock (c.audio, { 512 }, [&] (juce::AudioBuffer<float>& b)
        {
            meter.process (b);
            peer.process (b);
        });

        std::printf ("[ libebur128] %-12s I %+7.3f vs %+7.3f  LRA %6.3f vs %6.3f  TP %+7.3f vs %+7.3f\n", c.name,
                     meter.integrated.load(), peer.integrated(), meter.lra.load(), peer.range(), meter.truePeakMax.load(),
                     peer.truePeak());
        // Tolerances: 0.1 LU for integrated, 0.3 dB for true peak, 1 LU for range.
        EXPECT_NEAR (meter.integrated.load(), peer.integrated(), 0.1) << c.name;
        EXPECT_NEAR (meter.truePeakMax.load(), peer.truePeak(), 0.3) << c.name;
        EXPECT_NEAR (meter.lra.load(), peer.range(), 1.0) << c.name;
    }
}

//==============================================================================
// The file measurement's configurations of the same engine.

namespace
{
// A whole programme sized from expectedSamples, with ten evaluations per 100 ms block, i.e. one
// every 10 ms.
Loudness::Configuration fileConfiguration (int64_t expectedSamples)
{
    Loudness::Configuration c;
    c.wholeProgramme = true;
    c.expectedSamples = expectedSamples;
    c.evaluationsPerBlock = 10;
    return c;
}

/** A 0.4 s tone burst (both channels) in silence, starting `onset` seconds in. */
Generator burst (double onset, double seconds, double dbfs)
{
    // Silence outside [onset, onset + seconds) and a 1 kHz tone at dbfs inside, its phase taken
    // from the absolute index.
    return [=] (int, int64_t i)
    {
        const double t = (double) i / kRate;
        return t >= onset && t < onset + seconds ? sine (dbToGain (dbfs), 1000.0, kRate, i) : 0.0f;
    };
}
} // namespace

TEST (LoudnessFileConfiguration, WithinTheFirstHourOnlyTheMaximaChange)
{
    // One second of silence, then music whose level steps every 5 s. The gated
    // figures and the true peak come out bit for bit as live; the maxima see
    // at least what the 100 ms grid sees.
    MusicLike music (kRate, 3);
    const double gains[] = { 1.0, 0.25, 0.6, 0.05, 1.3, 0.4 };
    const Generator gen = [&] (int c, int64_t i)
    {
        if (i < samplesOf (1.0))
            return 0.0f;
        return (float) gains[(size_t) (i / samplesOf (5.0)) % 6] * music (c, i);
    };

    Loudness live, file;
    live.prepare (kRate, 512, 2);
    // configure comes before prepare, as in every file-measurement test here.
    file.configure (fileConfiguration (samplesOf (31.0)));
    file.prepare (kRate, 512, 2);
    run (live, gen, 31.0);
    run (file, gen, 31.0);

    EXPECT_EQ (file.getEvaluationsPerBlock(), 10);
    EXPECT_EQ (file.integrated.load(), live.integrated.load());
    EXPECT_EQ (file.lra.load(), live.lra.load());
    EXPECT_EQ (file.truePeakMax.load(), live.truePeakMax.load());
    EXPECT_EQ (file.getNumGatingBlocks(), live.getNumGatingBlocks());
    // Maxima can only rise by evaluating between grid points: at least live's value less 1e-4, and
    // less than 0.5 LU above it.
    EXPECT_GE (file.momentaryMax.load(), live.momentaryMax.load() - 1e-4f);
    EXPECT_GE (file.shortTermMax.load(), live.shortTermMax.load() - 1e-4f);
    EXPECT_LT (file.momentaryMax.load() - live.momentaryMax.load(), 0.5f);
    EXPECT_GT (live.lra.load(), 3.0f);
}

TEST (LoudnessFileConfiguration, TheFastUpsamplerComputesTheOversamplersSamples)
{
    // Sample for sample, bit for bit, whatever the slicing on either side:
    // noise, full-scale quarter-rate sines and silence.
    auto oversampler = cvn::master::makeTruePeakOversampler (1, 4096);
    cvn::master::TruePeakUpsampler upsampler;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> input ((size_t) samplesOf (2.0));
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = i < 30000 ? uniform (rng) : i < 60000 ? sine (1.0, kRate / 4.0, kRate, (int64_t) i, M_PI / 4.0) : i < 70000 ? 0.0f : 0.3f * uniform (rng);

    std::vector<float> expected, got;
    // Each side is sliced differently: the oversampler sees 512, 37, 4096, 1 and the upsampler
    // 4096, 3, 1000, 8, 7.
    const int jucePieces[] = { 512, 37, 4096, 1 }, ourPieces[] = { 4096, 3, 1000, 8, 7 };
    for (size_t at = 0, p = 0; at < input.size(); ++p)
    {
        const auto n = std::min<size_t> ((size_t) jucePieces[p % 4], input.size() - at);
        float* channels[] = { input.data() + at };
        const auto up = oversampler->processSamplesUp (juce::dsp::AudioBlock<const float> (channels, 1, n));
        expected.insert (expected.end(), up.getChannelPointer (0), up.getChannelPointer (0) + up.getNumSamples());
        at += n;
    }
    float largest = 0.0f;
    for (size_t at = 0, p = 0; at < input.size(); ++p)
    {
        const auto n = std::min<size_t> ((size_t) ourPieces[p % 5], input.size() - at);
        // The maximum of process's return values over all blocks must equal the largest magnitude
        // in the reference output, and getOutput exposes the block's 4 × n upsampled samples.
        largest = std::max (largest, upsampler.process (input.data() + at, (int) n));
        got.insert (got.end(), upsampler.getOutput(), upsampler.getOutput() + 4 * n);
        at += n;
    }

    ASSERT_EQ (got.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i)
        differing += std::memcmp (&got[i], &expected[i], sizeof (float)) != 0;
    EXPECT_EQ (differing, 0u);

    float expectedLargest = 0.0f;
    for (const float y : expected)
        expectedLargest = std::max (expectedLargest, std::abs (y));
    EXPECT_EQ (largest, expectedLargest);
    EXPECT_GT (largest, 1.3f); // the sines' crests lie between their samples
}

TEST (LoudnessFileConfiguration, AWholeProgrammeKeepsEveryBlockPastTheHour)
{
    // Forty minutes at -10 LUFS, then forty at -18: live, the first half has
    // dropped out; for the whole programme both halves count equally, whether
    // the histories were sized for it up front or grew into it.
    const double loud = energyOf (-10.0), quiet = energyOf (-18.0);
    // 48000 blocks is 80 minutes; expectedSamples is blocks × 4800, one hop each.
    const int blocks = 48000;

    Loudness live, sized, grown;
    live.prepare (kRate, 512, 2);
    sized.configure (fileConfiguration ((int64_t) blocks * 4800));
    sized.prepare (kRate, 512, 2);
    grown.configure (fileConfiguration (0));
    grown.prepare (kRate, 512, 2);
    EXPECT_GE (sized.getHistoryCapacity(), blocks);
    // With expectedSamples 0 the histories start small and must grow to hold the programme.
    EXPECT_LT (grown.getHistoryCapacity(), 1000);

    for (int n = 1; n <= blocks; ++n)
        for (auto* meter : { &live, &sized, &grown })
            meter->pushBlock (n <= blocks / 2 ? loud : quiet);

    // Nothing is trimmed: there are blocks - 3 gating values and blocks - 29 short-term values.
    EXPECT_EQ (sized.getNumGatingBlocks(), blocks - 3);
    EXPECT_EQ (sized.getNumShortTermBlocks(), blocks - 29);
    EXPECT_EQ (sized.getNumBlocks(), blocks);
    // The three mixed gating blocks at the boundary are symmetric, so integrated is the plain mean
    // of loud and quiet energy, and LRA is the 8 LU between the plateaus.
    EXPECT_NEAR (sized.integrated.load(), cvn::master::energyToLoudness ((loud + quiet) / 2.0), 1e-3);
    EXPECT_NEAR (sized.lra.load(), 8.0f, 1e-3f);

    EXPECT_EQ (grown.getNumGatingBlocks(), sized.getNumGatingBlocks());
    EXPECT_EQ (grown.integrated.load(), sized.integrated.load());
    EXPECT_EQ (grown.lra.load(), sized.lra.load());

    // Live, the first 30 minutes dropped at the hour: 10 loud minutes and 40 quiet ones remain.
    EXPECT_EQ (live.getNumGatingBlocks(), blocks - 3 - 18000);
    // Live keeps gating blocks 18001..47997: 5997 loud, 3 mixed and 23997 quiet, close to the 6000
    // and 24000 in the formula, hence the 0.01 tolerance.
    EXPECT_NEAR (live.integrated.load(), cvn::master::energyToLoudness ((6000 * loud + 24000 * quiet) / 30000), 0.01);
}

TEST (LoudnessFileConfiguration, TenMillisecondStepsCatchABurstBetweenTheGridPoints)
{
    // A 400 ms burst from 1.05 s: on the 100 ms grid no window holds all of it
    // (the best holds 350 ms, 0.58 LU short); every 10 ms, one window does.
    struct Listener final : Loudness::EvaluationListener
    {
        // Counts every evaluation and keeps the largest momentary value reported.
        int count = 0;
        float largest = -300.0f;
        void loudnessEvaluated (float m, float) noexcept override
        {
            ++count;
            largest = std::max (largest, m);
        }
    } listener;

    Loudness steady, live, file;
    steady.prepare (kRate, 512, 2);
    run (steady, burst (0.0, 5.0, -20.0), 5.0);
    const float level = steady.momentary.load();

    live.prepare (kRate, 512, 2);
    // 3.45 s is 34.5 blocks; at ten evaluations per block that gives the 345 listener calls
    // expected below.
    file.configure (fileConfiguration (samplesOf (3.45)));
    file.setEvaluationListener (&listener);
    file.prepare (kRate, 512, 2);
    run (live, burst (1.05, 0.4, -20.0), 3.45);
    run (file, burst (1.05, 0.4, -20.0), 3.45);

    std::printf ("[ 10 ms max ] steady %+7.3f  file %+7.3f  live %+7.3f\n", level, file.momentaryMax.load(), live.momentaryMax.load());
    // The file meter must come within 0.05 of the steady level, while live's 0.4 LU margin sits
    // inside its 0.58 LU shortfall.
    EXPECT_NEAR (file.momentaryMax.load(), level, 0.05f);
    EXPECT_LT (live.momentaryMax.load(), level - 0.4f);
    EXPECT_EQ (listener.count, 345);
    EXPECT_EQ (listener.largest, file.momentaryMax.load());
    // The 3 s window holds the whole burst on either grid.
    EXPECT_NEAR (file.shortTermMax.load(), level - 10.0f * std::log10 (7.5f), 0.05f);
}

TEST (LoudnessFileConfiguration, AnExcludedChannelIsPeakMeasuredButWeighsNothing)
{
    struct Case
    {
        const char* name;
        int channel;
    };
    float front = 0.0f;
    for (const auto& c : { Case { "L", 0 }, Case { "Ls", 3 }, Case { "LFE", 5 } })
    {
        Loudness meter;
        Loudness::Configuration config;
        // Channel 5 of the six is excluded from the loudness sum only.
        config.excludedChannel = 5;
        meter.configure (config);
        meter.prepare (kRate, 512, 6);
        feed (6, samplesOf (3.0), 512, [&] (int ch, int64_t i) { return ch == c.channel ? sine (0.1, 1000.0, kRate, i) : 0.0f; },
              [&] (juce::AudioBuffer<float>& b) { meter.process (b); });

        // A 0.1-amplitude sine is -20 dBFS, and its true peak is read on every channel, the
        // excluded one included.
        EXPECT_NEAR (meter.truePeakMax.load(), -20.0f, 0.1f) << c.name;
        if (c.channel == 0)
            front = meter.integrated.load();
        else if (c.channel == 3)
            EXPECT_NEAR (meter.integrated.load() - front, 10.0f * std::log10 (1.41f), 0.01f) << c.name;
        else
            EXPECT_EQ (meter.integrated.load(), -100.0f) << c.name;
    }
}
