#include "DemoProgramme.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace zarnell::meter
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

/** A small deterministic noise source, so that the demo is the same every run. */
struct Noise
{
    uint32_t state;
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double) state / 2147483648.0 - 1.0;
    }
};

/** One-pole low-pass and high-pass, enough to colour noise. */
struct OnePole
{
    double a = 0.0, y = 0.0;
    OnePole (double cutoff, double rate) : a (std::exp (-kTwoPi * cutoff / rate)) {}
    double low (double x) { return y = (1.0 - a) * x + a * y; }
};

double midiToHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

/** A plucked-then-held note: four harmonics, fast attack, slow decay. */
double note (double hz, double t, double length)
{
    if (t < 0.0 || t > length)
        return 0.0;
    const double env = std::min (1.0, t / 0.015) * std::exp (-1.6 * t) * std::min (1.0, (length - t) / 0.05);
    double v = 0.0;
    for (int k = 1; k <= 4; ++k)
        v += std::sin (kTwoPi * hz * k * t) / k;
    return 0.5 * env * v;
}

using Section = std::function<void (double t, double& left, double& right)>;

/** Renders a section over [from, to) seconds with 30 ms fades at both ends, added into the buffer. */
void render (juce::AudioBuffer<float>& out, double rate, double from, double to, const Section& section)
{
    const auto first = (int) std::lround (from * rate), last = std::min (out.getNumSamples(), (int) std::lround (to * rate));
    const double fade = 0.03;
    for (int i = first; i < last; ++i)
    {
        const double t = (double) i / rate - from, length = to - from;
        const double env = std::min ({ 1.0, t / fade, (length - t) / fade });
        double l = 0.0, r = 0.0;
        section (t, l, r);
        out.getWritePointer (0)[i] += (float) (env * l);
        out.getWritePointer (1)[i] += (float) (env * r);
    }
}

/** Four chords of 3.75 s each, voiced over three octaves. */
const double kChords[4][4] = { { 48, 60, 64, 67 }, { 45, 60, 64, 69 }, { 41, 60, 65, 69 }, { 43, 59, 62, 67 } };

/** Chords with a bass and a hi-hat; `spread` moves the upper voices apart in
    the stereo field, and the bass stays in the middle so that both VU needles
    read much the same. */
void chords (double t, double spread, Noise& noise, OnePole& hatFilter, double& l, double& r)
{
    const double chordLength = 3.75;
    const auto& chord = kChords[(int) (t / chordLength) % 4];
    const double tc = std::fmod (t, chordLength);

    for (int v = 0; v < 4; ++v)
    {
        // Each voice restrikes every beat (0.4688 s, 128 BPM) for movement.
        const double beat = 60.0 / 128.0;
        const double s = note (midiToHz (chord[v]), std::fmod (tc, beat * (v == 0 ? 2 : 4)), beat * (v == 0 ? 2 : 4));
        const double pan = v == 0 ? 0.5 : 0.5 + spread * ((double) (v - 1) / 2.0 - 0.5);
        l += s * std::sqrt (1.0 - pan) * (v == 0 ? 1.4 : 0.7);
        r += s * std::sqrt (pan) * (v == 0 ? 1.4 : 0.7);
    }

    // Hi-hat: high-passed noise bursts on every eighth note.
    const double eighth = 60.0 / 128.0 / 2.0;
    const double th = std::fmod (t, eighth);
    const double n = noise.next();
    const double hat = (n - hatFilter.low (n)) * std::exp (-th * 60.0) * 0.25;
    l += hat * 0.8;
    r += hat;
}
} // namespace

juce::AudioBuffer<float> synthesiseDemo (double rate)
{
    juce::AudioBuffer<float> out (2, (int) std::lround (kDemoSeconds * rate));
    out.clear();

    // 0 .. 12 s: speech-like words of noise syllables, centred, with pauses.
    {
        Noise noise { 0x2468aceu };
        OnePole lowA (3000.0, rate), lowB (3000.0, rate), high (250.0, rate);
        render (out, rate, 0.0, 12.0, [&] (double t, double& l, double& r)
        {
            // Words of 0.9 s: three syllables of 0.22 s, then a pause; the level
            // changes from word to word.
            const double word = std::fmod (t, 1.25), syllable = std::fmod (word, 0.3);
            const int wordIndex = (int) (t / 1.25);
            const double gain = 0.63 * std::pow (10.0, (-2.0 * ((wordIndex * 7) % 4)) / 20.0);
            const double env = word < 0.9 && syllable < 0.22 ? std::sin (M_PI * syllable / 0.22) : 0.0;
            const double n = noise.next();
            const double lowPassed = lowB.low (lowA.low (n));
            const double band = lowPassed - high.low (lowPassed); // about 250 Hz .. 3 kHz
            const double voiced = std::sin (kTwoPi * (120.0 + 20.0 * std::sin (kTwoPi * 0.7 * t)) * t);
            const double v = gain * env * (2.5 * band + 0.25 * voiced);
            l = v;
            r = 0.95 * v;
        });
    }

    // 12 .. 27 s: chords, moderately wide.
    {
        Noise noise { 0x13579bdu };
        OnePole hat (7000.0, rate);
        render (out, rate, 12.0, 27.0, [&] (double t, double& l, double& r)
        {
            chords (t, 0.8, noise, hat, l, r);
            l *= 0.44;
            r *= 0.44;
        });
    }

    // 27 .. 37 s: loud and soft-clipped, with 30 ms bursts of a quarter-rate
    // sine sampled 45 degrees off its crests: sample peaks about -2 dBFS, true
    // peaks about +1 dBTP.
    {
        Noise noise { 0xfeedbeeu };
        OnePole hat (7000.0, rate);
        render (out, rate, 27.0, 37.0, [&] (double t, double& l, double& r)
        {
            chords (t, 0.5, noise, hat, l, r);
            l = 0.38 * std::tanh (2.0 * l);
            r = 0.38 * std::tanh (2.0 * r);

            if (std::fmod (t, 1.5) > 1.47)
            {
                const double i = std::round (t * rate);
                const double burst = 1.12 * std::sin (kTwoPi * 0.25 * i + M_PI / 4.0);
                l = burst;
                r = burst;
            }
        });
    }

    // 37 .. 42 s: a quiet pad, more than 20 LU down, with a slow tremolo: long
    // enough for the short-term loudness to fall well under the target, short
    // enough that the needles rest at the stop for only a few seconds.
    render (out, rate, 37.0, 42.0, [&] (double t, double& l, double& r)
    {
        const auto& chord = kChords[(int) (t / 5.0) % 4];
        double v = 0.0;
        for (int k = 1; k < 4; ++k)
            v += std::sin (kTwoPi * midiToHz (chord[k]) * t);
        v *= 0.006 * (0.7 + 0.3 * std::sin (kTwoPi * 0.5 * t));
        l = v;
        r = v * 0.9;
    });

    // 42 .. 48 s: the same signal on both sides with opposite polarity.
    render (out, rate, 42.0, 48.0, [&] (double t, double& l, double& r)
    {
        const double v = 0.21 * (std::sin (kTwoPi * 220.0 * t) + 0.5 * std::sin (kTwoPi * 330.0 * t))
                         * (0.75 + 0.25 * std::sin (kTwoPi * 2.0 * t));
        l = v;
        r = -v;
    });

    // 48 .. 60 s: wide: independent noise beds and pings panned hard left and
    // right in turn, fading out into the loop's start.
    {
        Noise left { 0x1111111u }, right { 0x7777777u };
        OnePole lowL (1500.0, rate), lowR (1500.0, rate);
        render (out, rate, 48.0, 60.0, [&] (double t, double& l, double& r)
        {
            const double fadeOut = std::min (1.0, (12.0 - t) / 2.0);
            l = 0.57 * lowL.low (left.next()) * fadeOut;
            r = 0.57 * lowR.low (right.next()) * fadeOut;
            const double tp = std::fmod (t, 0.5);
            const double ping = 0.38 * std::sin (kTwoPi * 1760.0 * tp) * std::exp (-tp * 9.0) * fadeOut;
            ((int) (t / 0.5) % 2 == 0 ? l : r) += ping;
        });
    }

    return out;
}
} // namespace zarnell::meter
