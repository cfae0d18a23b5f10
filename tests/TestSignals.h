#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace zarnell::test
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

/** A stereo buffer filled by a per-sample function of (channel, sample index). */
inline juce::AudioBuffer<float> makeBuffer (int channels, int samples, const std::function<float (int, int)>& f)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, f (c, i));
    return b;
}

inline float sine (double amplitude, double freq, double rate, int64_t index, double phase = 0.0)
{
    return (float) (amplitude * std::sin (kTwoPi * freq * (double) index / rate + phase));
}

inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

/** Feeds `total` samples through `process` in blocks of `block`, generating each
    sample with `gen(channel, absoluteIndex)`. */
template <typename Process>
void feed (int channels, int64_t total, int block, const std::function<float (int, int64_t)>& gen, Process&& process, int64_t start = 0)
{
    juce::AudioBuffer<float> b (channels, block);
    for (int64_t done = 0; done < total;)
    {
        const int n = (int) std::min<int64_t> (block, total - done);
        b.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
        {
            auto* d = b.getWritePointer (c);
            for (int i = 0; i < n; ++i)
                d[i] = gen (c, start + done + i);
        }
        process (b);
        done += n;
    }
}

/** A deterministic "music-like" stereo signal: a few partials with slow
    amplitude movement and a little noise, different in both channels. */
class MusicLike
{
public:
    explicit MusicLike (double rate, uint32_t noiseSeed = 1234) : sampleRate (rate), seed (noiseSeed) {}

    float operator() (int channel, int64_t i)
    {
        const double t = (double) i / sampleRate;
        const double env = 0.6 + 0.4 * std::sin (kTwoPi * 0.37 * t);
        double v = 0.25 * std::sin (kTwoPi * 110.0 * t + channel)
                   + 0.15 * std::sin (kTwoPi * 220.5 * t)
                   + 0.08 * std::sin (kTwoPi * 659.3 * t + 0.5 * channel)
                   + 0.04 * std::sin (kTwoPi * 2637.0 * t);
        v = v * env + 0.02 * noise (channel, i);
        return (float) v;
    }

private:
    // Noise as a pure function of (channel, index), so that a signal is the same
    // whatever order or block size it is generated in.
    double noise (int channel, int64_t i) const
    {
        uint64_t z = ((uint64_t) i * 2u + (uint64_t) channel) ^ ((uint64_t) seed << 32);
        z += 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return (double) (z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

    double sampleRate;
    uint32_t seed;
};
} // namespace zarnell::test
