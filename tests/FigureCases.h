#pragma once

#include "TestSignals.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

/* The signals and cases whose figures are kept in tests/golden/figures.txt.
   The file was written by the metering code as it stood before a change that
   was meant only to move code; the test recomputes every case and asks for the
   same text, so any figure that moves by one bit shows. */
namespace zarnell::test::figures
{
/** A float's exact value, as C99 hexadecimal. */
inline std::string hex (float v)
{
    char text[32];
    std::snprintf (text, sizeof text, "%a", (double) v);
    return text;
}

/** FNV-1a over the bit patterns of a series: its order and every bit count. */
inline std::string digest (const std::vector<float>& series)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const float v : series)
    {
        uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
    char text[64];
    std::snprintf (text, sizeof text, "n=%zu fnv=%016" PRIx64, series.size(), h);
    return text;
}

/** A programme with loud, quiet and silent passages, a short loud burst and
    an inter-sample peak, the same whatever block size it is cut into. */
class Programme
{
public:
    explicit Programme (double rate) : sampleRate (rate), music (rate, 77) {}

    float operator() (int channel, int64_t i)
    {
        const double t = (double) i / sampleRate;
        const int section = (int) (t / 2.5) % 6;
        static constexpr double gains[6] = { 1.0, 0.2, 0.0, 1.6, 0.05, 0.7 };
        double v = gains[section] * music (channel % 2, i);
        if (channel >= 2)
            v *= 0.5 + 0.1 * channel;
        // A burst near the full scale, with a sine at a quarter of the rate
        // whose samples miss its peaks: true peak above sample peak.
        if (t >= 6.0 && t < 6.05)
            v = 0.97 * std::sin (kTwoPi * 0.25 * (double) i + 0.785398 + 0.3 * channel);
        return (float) v;
    }

private:
    double sampleRate;
    MusicLike music;
};

/** The live meter: the plug-in's readings every half second, at these host block sizes. */
constexpr int kLiveBlockSizes[] = { 1, 64, 512 };
constexpr double kLiveRate = 48000.0;
constexpr double kLiveSeconds = 16.0;

/** The file measurements: as the command-line meter runs them. */
struct FileCase
{
    const char* name;
    double rate;
    int channels;
    int lfeChannel;
    double seconds;
    int block;
    double seriesStep;
};

constexpr FileCase kFileCases[] = {
    { "mono-44k1", 44100.0, 1, -1, 20.0, 512, 0.1 },
    { "stereo-44k1", 44100.0, 2, -1, 20.0, 512, 0.1 },
    { "stereo-48k", 48000.0, 2, -1, 20.0, 512, 0.05 },
    { "stereo-96k", 96000.0, 2, -1, 20.0, 4096, 0.1 },
    { "5.1-48k", 48000.0, 6, 5, 20.0, 512, 0.1 },
    { "mono-8k-70min", 8000.0, 1, -1, 70.0 * 60.0, 4096, 0.1 },
};
} // namespace zarnell::test::figures
