// zarnell_ebur128_peer: the yardstick for zarnell-meter's speed. A plain
// libebur128 measurement of a WAV file (integrated loudness, loudness range,
// true peak and sample peak), reading the file with a minimal WAV parser so
// that the figures time libebur128 and the disk, nothing else.
//
// usage: zarnell_ebur128_peer FILE.wav
// prints: integrated LUFS, LRA LU, true peak dBTP, sample peak dBFS on one line

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Assembles a little-endian 32-bit value from four bytes. The top byte is cast to uint32_t before
// its shift so that a byte of 0x80 or more never shifts into the sign bit of int. Example: bytes
// 44 AC 00 00 give 44100.
uint32_t le32 (const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t) p[3] << 24); }
uint16_t le16 (const unsigned char* p) { return (uint16_t) (p[0] | (p[1] << 8)); }

// What the fmt chunk states. channels and rate stay 0 until an fmt chunk has been read, and
// openWav relies on that to reject a data chunk that comes first.
struct Format
{
    int channels = 0, bits = 0;
    unsigned long rate = 0;
    bool isFloat = false;
};

/** Finds the fmt and data chunks; leaves the file at the start of the data. */
bool openWav (std::FILE* f, Format& format, uint64_t& dataBytes)
{
    unsigned char header[12];
    if (std::fread (header, 1, 12, f) != 12 || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return false;

    // Walks the chunks after the 12-byte RIFF header: each is an 8-byte header (four-letter id,
    // little-endian body size) followed by a body padded to an even length.
    for (unsigned char chunk[8]; std::fread (chunk, 1, 8, f) == 8;)
    {
        const uint32_t size = le32 (chunk + 4);
        if (std::memcmp (chunk, "fmt ", 4) == 0)
        {
            std::vector<unsigned char> fmt (size);
            // The fields read below reach offset 16, so a shorter fmt body is refused.
            if (std::fread (fmt.data(), 1, size, f) != size || size < 16)
                return false;
            uint16_t tag = le16 (&fmt[0]);
            format.channels = le16 (&fmt[2]);
            format.rate = le32 (&fmt[4]);
            format.bits = le16 (&fmt[14]);
            // For WAVE_FORMAT_EXTENSIBLE the real tag is the first two bytes of the sub-format
            // GUID, at offset 24.
            if (tag == 0xfffe && size >= 26)
                tag = le16 (&fmt[24]); // WAVE_FORMAT_EXTENSIBLE: the sub-format's tag
            format.isFloat = tag == 3;
            // The body was read in full, so only the pad byte of an odd size is left to skip.
            if (size & 1)
                std::fseek (f, 1, SEEK_CUR);
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            // Returns with the file positioned at the first sample byte, which the read loop in
            // main depends on.
            dataBytes = size;
            return format.channels > 0 && format.rate > 0;
        }
        else
        {
            // Skips an unknown chunk's body plus its pad byte, e.g. size 7 skips 8.
            std::fseek (f, (long) (size + (size & 1)), SEEK_CUR);
        }
    }
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FILE.wav\n", argv[0]);
        return 2;
    }

    std::FILE* f = std::fopen (argv[1], "rb");
    Format format;
    uint64_t dataBytes = 0;
    if (f == nullptr || ! openWav (f, format, dataBytes))
    {
        std::fprintf (stderr, "%s: not a WAV file this peer reads\n", argv[1]);
        return 2;
    }

    const int bytes = format.bits / 8;
    // Accepted: 32-bit float and 16-, 24- or 32-bit integer samples.
    if (! ((format.isFloat && bytes == 4) || (! format.isFloat && (bytes == 2 || bytes == 3 || bytes == 4))))
    {
        std::fprintf (stderr, "%s: unsupported sample format (%d bits%s)\n", argv[1], format.bits, format.isFloat ? " float" : "");
        return 2;
    }

    auto* st = ebur128_init ((unsigned) format.channels, format.rate,
                             EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK);
    // For six channels the fourth (index 3, LFE in WAV order) is left out of the loudness sum.
    if (format.channels == 6)
        ebur128_set_channel (st, 3, EBUR128_UNUSED); // WAV 5.1: L R C LFE Ls Rs

    const size_t frameBytes = (size_t) bytes * (size_t) format.channels;
    const size_t framesPerRead = 65536;
    std::vector<unsigned char> raw (framesPerRead * frameBytes);
    std::vector<short> shorts;
    std::vector<int> ints;

    // Counts whole frames only; a trailing partial frame is ignored, and a short read of 0 frames
    // ends the loop early.
    for (uint64_t left = dataBytes / frameBytes; left > 0;)
    {
        const size_t want = (size_t) std::min<uint64_t> (left, framesPerRead);
        const size_t got = std::fread (raw.data(), frameBytes, want, f);
        if (got == 0)
            break;
        left -= got;
        const size_t samples = got * (size_t) format.channels;

        if (format.isFloat)
            ebur128_add_frames_float (st, reinterpret_cast<const float*> (raw.data()), got);
        else if (bytes == 2)
        {
            shorts.resize (samples);
            std::memcpy (shorts.data(), raw.data(), samples * 2);
            ebur128_add_frames_short (st, shorts.data(), got);
        }
        else
        {
            ints.resize (samples);
            for (size_t i = 0; i < samples; ++i)
            {
                const unsigned char* p = &raw[i * (size_t) bytes];
                // A 24-bit sample goes into the top three bytes of an int, so its sign lands in
                // bit 31 and its scale matches a 32-bit sample: bytes 00 00 80 give 0x80000000.
                ints[i] = bytes == 3 ? (int) ((uint32_t) p[0] << 8 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 24) : (int) le32 (p);
            }
            ebur128_add_frames_int (st, ints.data(), got);
        }
    }
    std::fclose (f);

    double integrated = 0.0, range = 0.0, truePeak = 0.0, samplePeak = 0.0;
    ebur128_loudness_global (st, &integrated);
    ebur128_loudness_range (st, &range);
    // True and sample peaks are per channel; the line reports the largest over all channels,
    // starting from 0.
    for (unsigned c = 0; c < (unsigned) format.channels; ++c)
    {
        double t = 0.0, s = 0.0;
        ebur128_true_peak (st, c, &t);
        ebur128_sample_peak (st, c, &s);
        truePeak = std::max (truePeak, t);
        samplePeak = std::max (samplePeak, s);
    }
    ebur128_destroy (&st);

    // Linear peaks become decibels as 20 log10: a peak of 0.5 prints -6.02, and an all-zero file
    // prints -inf.
    std::printf ("integrated %.2f LUFS  lra %.2f LU  true_peak %.2f dBTP  sample_peak %.2f dBFS\n", integrated, range,
                 20.0 * std::log10 (truePeak), 20.0 * std::log10 (samplePeak));
    return 0;
}
