#include "metering/MeteringChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace cvn::master
{
namespace
{
/** Publishes a reading. Storing the value that a reading already holds
    changes nothing any reader can observe, so only a changed value (compared
    bit for bit: -0 and NaN patterns count) pays for the sequentially
    consistent store. Most loudness readings change ten times a second, while
    blocks can come 750 times a second. */
inline void publish (std::atomic<float>& reading, float value) noexcept
{
    const float current = reading.load (std::memory_order_relaxed);
    uint32_t a, b;
    std::memcpy (&a, &current, sizeof a);
    std::memcpy (&b, &value, sizeof b);
    if (a != b)
        reading.store (value);
}

constexpr double kCorrelationSeconds = 0.3;
constexpr double kRmsWindowSeconds = 0.3;
constexpr double kEvaluationStepSeconds = 0.01;
} // namespace

MeteringChain::MeteringChain (MeterReadings& r, const MeterSettings& s, cvn::meters::PhaseFeed& feed)
    : readings (r), settings (s), phaseFeed (feed)
{
}

void MeteringChain::configure (const Configuration& newConfiguration)
{
    configuration = newConfiguration;
    configuration.numChannels = std::clamp (newConfiguration.numChannels, 1, 6);

    Loudness::Configuration engine;
    engine.wholeProgramme = configuration.wholeProgramme;
    engine.expectedSamples = std::max<int64_t> (0, configuration.expectedSamples);
    engine.evaluationsPerBlock = configuration.tenMillisecondSteps ? 10 : 1;
    engine.excludedChannel = configuration.lfeChannel;
    engine.measureTruePeak = configuration.measureTruePeak;
    loudness.configure (engine);
    loudness.setEvaluationListener (configuration.tenMillisecondSteps ? this : nullptr);
}

void MeteringChain::prepare (double newSampleRate, int largestBlock)
{
    sampleRate = newSampleRate;
    correlationWindow.reset (std::max (1, (int) std::lround (newSampleRate * kCorrelationSeconds)));
    heldPeak.reset();

    // The stereo meters always measure two channels (a mono signal on both
    // sides); the loudness engine measures the configured ones.
    vuMeter.prepare (newSampleRate, 2);
    rmsMeter.prepare (newSampleRate, 2, kRmsWindowSeconds);
    loudness.prepare (newSampleRate, largestBlock, configuration.numChannels);

    samplePeak = 0.0f;
    samplesMeasured = 0;

    // Series points are whole numbers of 10 ms evaluations.
    momentarySeries.clear();
    shortTermSeries.clear();
    stepsPerPoint = 0;
    if (configuration.tenMillisecondSteps && configuration.seriesStepSeconds > 0.0)
    {
        stepsPerPoint = std::max (1, (int) std::lround (configuration.seriesStepSeconds / kEvaluationStepSeconds));
        const auto expected = (size_t) (std::max<int64_t> (0, configuration.expectedSamples) / 480 / stepsPerPoint + 16);
        momentarySeries.reserve (expected);
        shortTermSeries.reserve (expected);
    }
    stepsToGo = stepsPerPoint;
}

void MeteringChain::process (const juce::AudioBuffer<float>& buffer, bool transportStarted) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), configuration.numChannels);

    if (n == 0 || channels == 0)
        return;

    // A mono signal appears on both sides of the stereo meters; the loudness
    // engine, prepared for one channel, measures it once. (A view of at most
    // six channels uses the buffer's own pointer space: no allocation.)
    std::array<float*, 6> pointers {};
    for (int ch = 0; ch < channels; ++ch)
        pointers[(size_t) ch] = const_cast<float*> (buffer.getReadPointer (ch));
    if (channels == 1)
        pointers[1] = pointers[0];
    const juce::AudioBuffer<float> view (pointers.data(), std::max (2, channels), n);
    const float* left = pointers[0];
    const float* right = pointers[1];

    // 1. Block peaks.
    const float pL = blockPeak (left, n);
    const float pR = blockPeak (right, n);
    publish (readings.peakL, pL);
    publish (readings.peakR, pR);

    // 2. VU ballistics follow the settings from this block on, without touching
    //    the filter state, so the needle moves on smoothly.
    const int speedMode = settings.vuSpeed.load();
    if (speedMode != lastVuSpeed)
    {
        lastVuSpeed = speedMode;
        vuMeter.setMode (speedMode);
    }
    vuMeter.setReference (settings.referenceLevel.load());
    vuMeter.setSpeedMs (settings.vuSpeedMs.load());

    // 3. VU readings.
    vuMeter.process (view);
    publish (readings.vuL, vuMeter.getNumChannels() > 0 ? vuMeter.getReading (0) : -60.0f);
    publish (readings.vuR, vuMeter.getNumChannels() > 1 ? vuMeter.getReading (1) : -60.0f);

    // 4. True RMS.
    rmsMeter.process (view);
    const float rL = rmsMeter.getNumChannels() > 0 ? rmsMeter.getReading (0) : -100.0f;
    const float rR = rmsMeter.getNumChannels() > 1 ? rmsMeter.getReading (1) : -100.0f;
    publish (readings.rmsL, rL);
    publish (readings.rmsR, rR);
    publish (readings.rmsCombined, combineRms (rL, rR));

    // 5. Held sample peak.
    publish (readings.samplePeakHold, heldPeak.update (std::max (pL, pR), n, sampleRate));

    // 6. Correlation and the phase/spectrum feed.
    publish (phaseFeed.correlation, correlationWindow.push (left, right, n));
    phaseFeed.write (left, right, n);

    // 7. Loudness restarts on request, or when the transport starts with auto reset on.
    const bool resetNow = (resetRequested.load() && resetRequested.exchange (false))
                          || (transportStarted && settings.lufsAutoReset.load());
    if (resetNow)
        loudness.reset();

    // 8. Loudness and true peak, published in this order.
    loudness.process (view);
    const float integratedNow = loudness.integrated.load();
    const float blockTruePeak = loudness.truePeak.load();
    publish (readings.lufsMaxM, loudness.momentaryMax.load());
    publish (readings.momentary, loudness.momentary.load());
    publish (readings.shortTerm, loudness.shortTerm.load());
    publish (readings.integrated, integratedNow);
    publish (readings.rolling, integratedNow);
    publish (readings.lra, loudness.lra.load());
    publish (readings.truePeakL, blockTruePeak);
    publish (readings.truePeakR, blockTruePeak);
    publish (readings.truePeakMax, loudness.truePeakMax.load());

    // 9. The programme's sample peak over every channel.
    float peak = std::max (pL, pR);
    for (int ch = 2; ch < channels; ++ch)
        peak = std::max (peak, blockPeak (pointers[(size_t) ch], n));
    samplePeak = std::max (samplePeak, peak);
    samplesMeasured += n;
}

void MeteringChain::showReset() noexcept
{
    readings.integrated.store (-100.0f);
    readings.rolling.store (-100.0f);
    readings.truePeakMax.store (-100.0f);
    readings.lufsMaxM.store (-100.0f);
    readings.lra.store (0.0f);
}

MeteringChain::Figures MeteringChain::getFigures() const noexcept
{
    Figures f {};
    f.integrated = loudness.integrated.load();
    f.lra = loudness.lra.load();
    f.momentaryMax = loudness.momentaryMax.load();
    f.shortTermMax = loudness.shortTermMax.load();
    f.shortTerm = loudness.shortTerm.load();
    f.truePeakMax = loudness.truePeakMax.load();
    f.samplePeakMax = samplePeak > 0.0f ? 20.0f * std::log10 (samplePeak) : -180.0f;
    f.samplesPerChannel = samplesMeasured;
    return f;
}

void MeteringChain::loudnessEvaluated (float m, float s) noexcept
{
    if (stepsPerPoint <= 0 || --stepsToGo > 0)
        return;

    stepsToGo = stepsPerPoint;
    momentarySeries.push_back (m); // reserved for the expected length; grows past it if need be
    shortTermSeries.push_back (s);
}
} // namespace cvn::master
