#include "metering/Loudness.h"
#include "metering/DoublePair.h"
#include "metering/NonFinite.h"
#include "metering/TruePeakUpsampler.h"

#include <algorithm>
#include <cmath>

namespace cvn::master
{
Loudness::Loudness() = default;
Loudness::~Loudness() = default;

void Loudness::configure (const Configuration& newConfiguration)
{
    configuration = newConfiguration;
}

void Loudness::prepare (double newSampleRate, int newLargestBlock, int channels)
{
    sampleRate = newSampleRate;
    channelCount = juce::jlimit (1, 6, channels);

    // K-weighting. These analogue-prototype constants reproduce the BS.1770-4
    // 48 kHz coefficient tables exactly and give the same response at any rate.
    {
        const double k = std::tan (5284.078578647628 / sampleRate); // pi * 1681.97 Hz / rate
        const double vh = 1.5848647011308556;
        const double vb = 1.2587209302325617;
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;
        preFilter.b0 = (vh + vb * k / q + k * k) / a0;
        preFilter.b1 = 2.0 * (k * k - vh) / a0;
        preFilter.b2 = (vh - vb * k / q + k * k) / a0;
        preFilter.a1 = 2.0 * (k * k - 1.0) / a0;
        preFilter.a2 = (1.0 - k / q + k * k) / a0;
    }

    {
        // The RLB high-pass. Its numerator is divided by a0 as well, giving unity
        // gain in the pass band where the standard's table has 1, -2, 1: every
        // reading sits about 0.04 dB below a meter that uses the table's numerator.
        const double k = std::tan (119.8061151453059 / sampleRate); // pi * 38.14 Hz / rate
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        highPass.b0 = 1.0 / a0;
        highPass.b1 = -2.0 / a0;
        highPass.b2 = 1.0 / a0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }

    channelStates.assign ((size_t) channelCount, ChanState {});

    hop = std::max (1, (int) std::round (sampleRate * 0.1));
    blockFill = 0;
    blockEnergy = 0.0;
    recentBlocks.fill (0.0);
    recentWrite = 0;
    numBlocks = 0;

    // A whole-programme history is sized for the programme (plus the blocks a
    // length estimate may have missed) and grows if that was not enough.
    historyCapacity = configuration.historyCapacity;
    if (configuration.wholeProgramme)
        historyCapacity = (int) std::clamp<int64_t> (configuration.expectedSamples / hop + 64, 64, 1 << 29);
    historyCapacity = std::max (2, historyCapacity);
    gatingBlocks.allocate (historyCapacity, configuration.wholeProgramme);
    shortTermBlocks.allocate (historyCapacity, configuration.wholeProgramme);

    // Evaluation steps: step k of a block ends at floor (k * hop / evaluations),
    // so the steps tile the blocks exactly and a window of 4 (30) blocks' worth
    // of steps always spans exactly 4 (30) hops.
    evaluations = std::clamp (configuration.evaluationsPerBlock, 1, std::min (10, hop));
    evaluationIndex = 0;
    nextEvaluation = hop / evaluations;
    stepEnergy = 0.0;
    stepEnergies.assign (evaluations > 1 ? (size_t) (30 * evaluations) : 0, 0.0);
    stepWrite = 0;

    // The momentary and short-term maxima deliberately survive a prepare.
    integrated.store (-100.0f);
    momentary.store (-100.0f);
    shortTerm.store (-100.0f);
    truePeak.store (-100.0f);
    truePeakMax.store (-100.0f);
    lra.store (0.0f);

    largestBlock = std::max (1, newLargestBlock);

    // True peak: two 2x half-band FIR stages (4x), maximum quality, fractional
    // latency, one upsampler per channel. The latency is never compensated;
    // only the level matters.
    upsamplers.resize ((size_t) channelCount);
    for (auto& upsampler : upsamplers)
        upsampler.prepare (largestBlock);
    scratch.assign ((size_t) largestBlock, 0.0f);
    prepared = true;
}

void Loudness::reset() noexcept
{
    gatingBlocks.clear();
    shortTermBlocks.clear();
    numBlocks = 0;
    integrated.store (-100.0f);
    lra.store (0.0f);
    truePeakMax.store (-100.0f);
    momentaryMax.store (-100.0f);
    shortTermMax.store (-100.0f);
}

void Loudness::process (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (! prepared || numSamples <= 0 || largestBlock <= 0)
        return;

    const int numChans = std::min (channelCount, buffer.getNumChannels());

    if (numChans > 0 && configuration.measureTruePeak)
        measureTruePeak (buffer, numChans, numSamples);

    measureLoudness (buffer, numChans, numSamples);
}

//==============================================================================
void Loudness::measureTruePeak (const juce::AudioBuffer<float>& buffer, int numChans, int numSamples) noexcept
{
    const bool silent = buffer.hasBeenCleared();
    float peak = 0.0f;

    for (int ch = 0; ch < numChans; ++ch)
    {
        auto& upsampler = upsamplers[(size_t) ch];
        const float* src = buffer.getReadPointer (ch);

        // At most the prepared block size per call: the upsampler allocates nothing then.
        for (int start = 0; start < numSamples; start += largestBlock)
        {
            const int len = std::min (largestBlock, numSamples - start);

            // A NaN or infinity would ring through the FIR stages; measure it as silence.
            if (silent)
                std::fill (scratch.begin(), scratch.begin() + len, 0.0f);
            else
                for (int i = 0; i < len; ++i)
                    scratch[(size_t) i] = measurable (src[start + i]);

            peak = std::max (peak, upsampler.process (scratch.data(), len));
        }
    }

    const float db = truePeakToDb (peak);
    truePeak.store (db);

    if (db > truePeakMax.load())
        truePeakMax.store (db);
}

void Loudness::measureLoudness (const juce::AudioBuffer<float>& buffer, int numChans, int numSamples) noexcept
{
    // Filter runs end at the 100 ms boundaries (and at the evaluation steps when
    // there are several per block); within a block the energy is summed sample
    // by sample in time order, so the readings do not depend on how the host
    // slices its buffers, nor on the evaluation steps.
    const bool stereo = numChans == 2 && configuration.excludedChannel < 0;

    for (int start = 0; start < numSamples;)
    {
        if (evaluations > 1)
        {
            const int len = std::min (numSamples - start, nextEvaluation - blockFill);

            if (stereo)
                blockEnergy = filterStereo<true> (buffer.getReadPointer (0, start), buffer.getReadPointer (1, start), len, blockEnergy);
            else if (numChans > 0)
                blockEnergy = filterAny<true> (buffer, numChans, start, len, blockEnergy);

            start += len;
            blockFill += len;

            if (blockFill >= nextEvaluation)
                completeEvaluationStep();
        }
        else
        {
            const int len = std::min (numSamples - start, hop - blockFill);

            if (stereo)
                blockEnergy = filterStereo<false> (buffer.getReadPointer (0, start), buffer.getReadPointer (1, start), len, blockEnergy);
            else if (numChans > 0)
                blockEnergy = filterAny<false> (buffer, numChans, start, len, blockEnergy);

            start += len;
            blockFill += len;
        }

        if (blockFill >= hop)
        {
            const double meanSquare = blockEnergy / hop;
            blockEnergy = 0.0;
            blockFill = 0;
            evaluationIndex = 0;
            nextEvaluation = hop / evaluations;

            // Ten times a second: keep the recursive states finite and out of the
            // denormal range (a decaying tail would otherwise crawl through
            // denormals for thousands of samples). A state under 1e-30 is far
            // below anything the 1e-20 floor of the loudness can show.
            for (auto& state : channelStates)
                for (auto* section : { &state.pre, &state.high })
                    for (auto* v : { &section->y1, &section->w, &section->s })
                        if (! std::isfinite (*v) || std::abs (*v) < 1.0e-30)
                            *v = 0.0;

            pushBlock (meanSquare);
        }
    }
}

void Loudness::completeEvaluationStep() noexcept
{
    const int ring = (int) stepEnergies.size();
    stepEnergies[(size_t) stepWrite] = stepEnergy;
    stepWrite = (stepWrite + 1) % ring;
    stepEnergy = 0.0;
    ++evaluationIndex;
    nextEvaluation = (int) ((int64_t) (evaluationIndex + 1) * hop / evaluations);

    // The windows end here and span exactly 4 and 30 hops of steps; steps
    // before the first sample hold zeros, i.e. silence.
    const int momentarySteps = 4 * evaluations;
    double momentarySum = 0.0, shortTermSum = 0.0;
    for (int k = 1; k <= ring; ++k)
    {
        shortTermSum += stepEnergies[(size_t) ((stepWrite - k + ring) % ring)];
        if (k == momentarySteps)
            momentarySum = shortTermSum;
    }

    const auto m = (float) energyToLoudness (momentarySum / (4.0 * hop));
    const auto s = (float) energyToLoudness (shortTermSum / (30.0 * hop));
    momentary.store (m);
    if (m > momentaryMax.load())
        momentaryMax.store (m);
    publishShortTerm (s);

    if (evaluationListener != nullptr)
        evaluationListener->loudnessEvaluated (m, s);
}

void Loudness::publishShortTerm (float value) noexcept
{
    shortTerm.store (value);
    if (value > shortTermMax.load())
        shortTermMax.store (value);
}

template <bool withStep>
double Loudness::filterStereo (const float* left, const float* right, int numSamples, double energy) noexcept
{
    double step = stepEnergy;
    const Biquad p = preFilter, h = highPass;
    // Both channels at once, each exactly as the one-channel code filters it.
    using Pair = DoublePair;
    auto& cl = channelStates[0];
    auto& cr = channelStates[1];
    auto pre = Biquad::pack (cl.pre, cr.pre);
    auto high = Biquad::pack (cl.high, cr.high);

    for (int i = 0; i < numSamples; ++i)
    {
        const Pair y = h.process (p.process (Pair { (double) measurable (left[i]), (double) measurable (right[i]) }, pre), high);
        const Pair squares = y * y;
        const double e = squares[0] + squares[1];
        energy += e;
        if constexpr (withStep)
            step += e;
    }

    Biquad::unpack (pre, cl.pre, cr.pre);
    Biquad::unpack (high, cl.high, cr.high);
    if constexpr (withStep)
        stepEnergy = step;
    return energy;
}

template <bool withStep>
double Loudness::filterAny (const juce::AudioBuffer<float>& buffer, int numChans, int start, int numSamples, double energy) noexcept
{
    // BS.1770 weights the surround channels (indices 3 and 4 of a 5 or more
    // channel layout) by 1.41; with four channels or fewer every weight is 1.
    // An excluded channel (an LFE) is filtered but weighs nothing.
    std::array<const float*, 6> src {};
    std::array<double, 6> weight {};
    for (int ch = 0; ch < numChans; ++ch)
    {
        src[(size_t) ch] = buffer.getReadPointer (ch, start);
        weight[(size_t) ch] = ch == configuration.excludedChannel ? 0.0
                              : (numChans >= 5 && (ch == 3 || ch == 4)) ? 1.41 : 1.0;
    }

    const Biquad p = preFilter, h = highPass;
    double step = stepEnergy;

    for (int i = 0; i < numSamples; ++i)
    {
        double e = 0.0;

        for (int ch = 0; ch < numChans; ++ch)
        {
            auto& st = channelStates[(size_t) ch];
            const double y2 = h.process (p.process ((double) measurable (src[(size_t) ch][i]), st.pre), st.high);
            e += weight[(size_t) ch] * y2 * y2;
        }

        energy += e;
        if constexpr (withStep)
            step += e;
    }

    if constexpr (withStep)
        stepEnergy = step;
    return energy;
}

//==============================================================================
void Loudness::pushBlock (double meanSquare) noexcept
{
    if (! prepared)
        return;

    // A NaN would break the ordering of the histories for good.
    if (! std::isfinite (meanSquare))
        meanSquare = 0.0;

    recentBlocks[(size_t) recentWrite] = meanSquare;
    recentWrite = (recentWrite + 1) % kRecentBlocks;

    // The block count follows the same trimming rule as the gated histories;
    // once trimmed it never falls below thirty again.
    if (++numBlocks > historyCapacity && ! configuration.wholeProgramme)
        numBlocks -= historyCapacity / 2;

    updateMeters();
}

double Loudness::meanOfLastBlocks (int count) const noexcept
{
    double sum = 0.0;
    for (int k = count; k >= 1; --k)
        sum += recentBlocks[(size_t) ((recentWrite - k + kRecentBlocks) % kRecentBlocks)];
    return sum / count;
}

void Loudness::updateMeters() noexcept
{
    // Right after a reset, momentary and short-term are means of what exists.
    const int n = numBlocks;
    const double momentaryEnergy = meanOfLastBlocks (std::min (n, 4));
    const double shortTermEnergy = meanOfLastBlocks (std::min (n, 30));

    // With several evaluations per block, the steps publish these instead.
    if (evaluations == 1)
    {
        const auto m = (float) energyToLoudness (momentaryEnergy);
        momentary.store (m);
        publishShortTerm ((float) energyToLoudness (shortTermEnergy));

        if (m > momentaryMax.load())
            momentaryMax.store (m);
    }

    if (n < 4)
        return;

    // A new 400 ms gating block every 100 ms (75 % overlap).
    gatingBlocks.push (momentaryEnergy);
    updateIntegrated();

    if (n < 30)
        return;

    shortTermBlocks.push (shortTermEnergy);
    updateRange();
}

void Loudness::updateIntegrated() noexcept
{
    // BS.1770-4: absolute gate at -70 LUFS, then a relative gate 10 LU below
    // the loudness of what passed it; a block counts if it passes both. The
    // two gates pass up-sets of energies, so "both" is simply the higher one.
    const auto absolute = gatingBlocks.above (absoluteGate);

    if (absolute.count == 0)
        return; // nothing above -70: keep the last value

    const double relative = energyToLoudness (absolute.sum / absolute.count) - 10.0;
    const auto gated = gatingBlocks.above (GatedHistory::Gate (std::max (relative, absoluteGate.lufs)));

    if (gated.count > 0)
        integrated.store ((float) energyToLoudness (gated.sum / gated.count));
}

void Loudness::updateRange() noexcept
{
    // EBU Tech 3342: short-term values above -70 LUFS and above a relative gate
    // 20 LU below their mean; LRA is the spread between their 10th and 95th
    // percentiles, taken as the values at indices floor(0.10 (k - 1)) and
    // floor(0.95 (k - 1)) of the ascending order, without interpolation.
    const auto candidates = shortTermBlocks.above (absoluteGate);

    if (candidates.count < 10)
        return;

    const double relative = energyToLoudness (candidates.sum / candidates.count) - 20.0;
    const int k = shortTermBlocks.above (GatedHistory::Gate (std::max (relative, absoluteGate.lufs))).count;

    if (k < 10)
        return;

    // The k values are the k largest entries, so the first of them sits at
    // rank size - k of the whole history.
    const int first = shortTermBlocks.size() - k;
    const auto low = (int) std::floor (0.10 * (double) (k - 1));
    const auto high = (int) std::floor (0.95 * (double) (k - 1));

    lra.store ((float) (energyToLoudness (shortTermBlocks.select (first + high))
                        - energyToLoudness (shortTermBlocks.select (first + low))));
}
} // namespace cvn::master
