// The plug-in is a meter: whatever the host sends must come back bit for bit.

#include "HostFixture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zarnell::hosttest
{
namespace
{
using HostAudio = HostTest;

// Matches the rate and block size passed to prepareToPlay; the sizes below never exceed kMaxBlock.
constexpr double kSampleRate = 48000.0;
constexpr int kMaxBlock = 512;

/** Fills a stereo block with noise and two sines, then plants the values a
    careless copy or gain stage would alter: denormals, signed zeros and full
    scale. */
void fillBlock (juce::AudioBuffer<float>& buffer, juce::Random& random, int64_t startSample)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        // Different frequencies per channel make a channel swap show as a difference.
        const double hz = ch == 0 ? 997.0 : 61.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (double) (startSample + i) / kSampleRate;
            // The sine peaks at 0.5 and the noise at 0.25, so the planted specials are the only
            // values at full scale.
            d[i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * t)
                            + 0.25 * (random.nextDouble() * 2.0 - 1.0));
        }

        // 1.0e-39f and -3.0e-40f lie below min(), the smallest normal float, so they are
        // subnormal; nextafter gives the largest float below 1.
        const float specials[] = { 1.0f, -1.0f, 0.0f, -0.0f,
                                   std::numeric_limits<float>::denorm_min(),
                                   -std::numeric_limits<float>::denorm_min(),
                                   1.0e-39f, -3.0e-40f,
                                   std::numeric_limits<float>::min(),
                                   std::nextafter (1.0f, 0.0f) };
        for (size_t k = 0; k < std::size (specials); ++k)
        {
            // For 512 samples, channel 0 gets positions 0, 37, …, 333 and channel 1 those plus 5;
            // in a 1-sample block every value lands at 0, so only the last one remains.
            const int at = (int) (k * 37 + (size_t) ch * 5) % buffer.getNumSamples();
            d[at] = specials[k];
        }
    }
}

TEST_F (HostAudio, OutputEqualsInputBitForBit)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    instance->enableAllBuses();
    instance->prepareToPlay (kSampleRate, kMaxBlock);
    ASSERT_EQ (instance->getTotalNumInputChannels(), 2);
    ASSERT_EQ (instance->getTotalNumOutputChannels(), 2);

    // A fixed seed makes the noise, and so any failing block, the same on every run.
    juce::Random random (0x5a524e4c);
    juce::MidiBuffer midi;
    int64_t position = 0;

    // Full blocks, then shorter ones as hosts send around loop points.
    const int sizes[] = { 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 511, 64, 1, 512, 300, 512 };
    for (size_t b = 0; b < std::size (sizes); ++b)
    {
        juce::AudioBuffer<float> buffer (2, sizes[b]);
        fillBlock (buffer, random, position);

        // Runs of 8 alternate: subnormal multiples of denorm_min, then ±1, with the sign flipping
        // every 16 samples; i = 8..15 gives 1.0 and i = 24..31 gives -1.0.
        if (b == 5) // a block of nothing but denormals and full-scale square
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < sizes[b]; ++i)
                    buffer.setSample (ch, i, (i / 8) % 2 == 0 ? std::numeric_limits<float>::denorm_min() * (float) (i + 1)
                                                              : ((i / 16) % 2 == 0 ? 1.0f : -1.0f));

        juce::AudioBuffer<float> input;
        // The copy is taken before processing because processBlock overwrites the buffer in place.
        input.makeCopyOf (buffer);

        instance->processBlock (buffer, midi);
        // Carrying the position forward keeps the sines continuous across blocks of any size.
        position += sizes[b];

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* out = buffer.getReadPointer (ch);
            const auto* in = input.getReadPointer (ch);
            // memcmp compares bits, so 0.0 turning into -0.0 or a flushed denormal counts as a
            // difference, which == would miss.
            if (std::memcmp (out, in, sizeof (float) * (size_t) sizes[b]) != 0)
            {
                int first = 0;
                // This ends, because the whole-block compare already found at least one float that
                // differs.
                while (std::memcmp (out + first, in + first, sizeof (float)) == 0)
                    ++first;
                ADD_FAILURE() << "block " << b << " (" << sizes[b] << " samples), channel " << ch
                              << ": output differs from input, first at sample " << first
                              << " (in " << in[first] << ", out " << out[first] << ")";
            }
        }
    }

    // The buffer went in empty on every call, so any event means the plug-in added it.
    EXPECT_TRUE (midi.isEmpty()) << "the plug-in produced MIDI";
    instance->releaseResources();
}
} // namespace
} // namespace zarnell::hosttest
