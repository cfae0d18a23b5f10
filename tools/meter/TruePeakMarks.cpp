#include "TruePeakMarks.h"

#include "metering/TruePeakUpsampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zarnell::meter
{
namespace
{
// A 4x upsampled peak lies at most about 3 dB above the samples around it
// (a quarter-rate sine sampled 45 degrees off its crests); places whose sample
// peak is further than this below the level looked for cannot reach it.
constexpr double kHeadroomDb = 4.0;
constexpr int kMostPlacesUpsampled = 400; // 40 s of audio at most
constexpr int kMostMarks = 100;
constexpr int kLoudestFew = 3;

double toDb (double linear) { return linear > 0.0 ? 20.0 * std::log10 (linear) : -180.0; }

/** The upsampler's delay and reach, found from its impulse response: the
    upsampled sample 4 n + delay stands for input sample n, and depends only on
    the inputs within `reach` samples of it. */
struct Geometry
{
    int delay = 0, reach = 0;
};

Geometry measureGeometry()
{
    constexpr int length = 1024, at = 512;
    std::vector<float> impulse (length, 0.0f);
    impulse[at] = 1.0f;
    cvn::master::TruePeakUpsampler upsampler;
    upsampler.process (impulse.data(), length);
    const float* out = upsampler.getOutput();

    int first = -1, last = -1, loudest = 0;
    for (int j = 0; j < 4 * length; ++j)
    {
        if (std::abs (out[j]) > 1e-9f)
        {
            first = first < 0 ? j : first;
            last = j;
        }
        if (std::abs (out[j]) > std::abs (out[loudest]))
            loudest = j;
    }

    Geometry g;
    g.delay = loudest - 4 * at;
    g.reach = (last - first) / 4 + 2;
    return g;
}
} // namespace

PeakTimeline::PeakTimeline (double sampleRate, int numChannels)
    : slotSamples (std::max (1, (int) std::lround (sampleRate * 0.1))), channels (numChannels)
{
}

void PeakTimeline::add (const juce::AudioBuffer<float>& audio, int numSamples)
{
    for (int offset = 0; offset < numSamples;)
    {
        const auto slot = (size_t) (position / slotSamples);
        const int n = (int) std::min<int64_t> (numSamples - offset, slotSamples - position % slotSamples);
        if (peaks.size() <= slot)
            peaks.resize (slot + 1, 0.0f);

        for (int ch = 0; ch < std::min (channels, audio.getNumChannels()); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (ch, offset), n);
            const float peak = std::max (-range.getStart(), range.getEnd());
            if (peak > peaks[slot]) // false for NaN: a damaged sample marks nothing
                peaks[slot] = peak;
        }

        offset += n;
        position += n;
    }
}

TruePeakMarks findTruePeakMarks (Programme& programme, const PeakTimeline& timeline, std::optional<double> threshold,
                                 double truePeakMax)
{
    TruePeakMarks result;
    result.threshold = threshold;

    const auto& slots = timeline.slots();
    const double lookFor = threshold ? *threshold : truePeakMax;
    if (slots.empty() || ! std::isfinite (lookFor) || lookFor <= -100.0)
        return result;

    std::vector<size_t> order (slots.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    order.erase (std::remove_if (order.begin(), order.end(), [&] (size_t i) { return toDb (slots[i]) < lookFor - kHeadroomDb; }),
                 order.end());
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return slots[a] > slots[b]; });
    if ((int) order.size() > kMostPlacesUpsampled)
    {
        order.resize ((size_t) kMostPlacesUpsampled);
        result.capped = true;
    }

    static const Geometry geometry = measureGeometry();
    const int slot = timeline.slotLength(), reach = geometry.reach;
    const int span = reach + slot + reach;
    juce::AudioBuffer<float> audio (programme.channels, span);
    std::vector<float> channel ((size_t) (reach + span), 0.0f);
    cvn::master::TruePeakUpsampler upsampler;

    std::vector<TruePeakMarks::Mark> found;
    for (const auto index : order)
    {
        // The place with `reach` samples either side, so that its upsampled
        // samples come out exactly as they did in the measurement; zeros
        // before it clear what the upsampler held from the last place.
        const int64_t start = (int64_t) index * slot - reach;
        const int64_t from = std::max<int64_t> (0, start);
        audio.clear();
        if (! programme.read (audio, from, (int) (start + span - from)))
            break;

        float loudest = 0.0f;
        int64_t loudestAt = 0;
        for (int ch = 0; ch < programme.channels; ++ch)
        {
            std::fill (channel.begin(), channel.end(), 0.0f);
            std::copy_n (audio.getReadPointer (ch), (size_t) (start + span - from), channel.begin() + reach + (from - start));
            upsampler.process (channel.data(), (int) channel.size());
            const float* out = upsampler.getOutput();

            // Upsampled samples 4 n + delay for the place's own input samples n.
            const int first = 4 * (reach + reach) + geometry.delay;
            for (int j = first; j < first + 4 * slot; ++j)
            {
                const float v = std::abs (out[j]);
                if (v > loudest)
                {
                    loudest = v;
                    loudestAt = j - first;
                }
            }
        }

        const double db = toDb (loudest);
        if (threshold ? db > *threshold : true)
            found.push_back ({ ((double) index * slot + (double) loudestAt / 4.0) / programme.sampleRate, db });
    }

    std::stable_sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.dbtp > b.dbtp; });
    result.overCount = threshold ? (int) found.size() : 0;
    const int keep = threshold ? kMostMarks : kLoudestFew;
    if ((int) found.size() > keep)
    {
        found.resize ((size_t) keep);
        result.capped = result.capped || threshold.has_value();
    }
    std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    result.marks = std::move (found);
    return result;
}
} // namespace zarnell::meter
