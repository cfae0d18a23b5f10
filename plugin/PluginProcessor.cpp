#include "plugin/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "remote/MeterHttpServer.h"
#include "remote/ServerAddress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
/** Publishes a reading from the audio thread. Storing the value that a
    reading already holds changes nothing any reader can observe, so only a
    changed value (compared bit for bit: -0 and NaN patterns count) pays for
    the sequentially consistent store. Most loudness readings change ten
    times a second, while blocks can come 750 times a second. */
inline void publish (std::atomic<float>& reading, float value) noexcept
{
    const float current = reading.load (std::memory_order_relaxed);
    uint32_t a, b;
    std::memcpy (&a, &current, sizeof a);
    std::memcpy (&b, &value, sizeof b);
    if (a != b)
        reading.store (value);
}
} // namespace

ZarnellProcessor::ZarnellProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    startHttpServer();
    startTimerHz (10);
}

ZarnellProcessor::~ZarnellProcessor()
{
    stopTimer();
    stopHttpServer();
}

void ZarnellProcessor::startHttpServer()
{
    if (meterServer != nullptr)
        return;

    meterServer = std::make_unique<MeterHttpServer> (*this, 9880);
    meterServer->startThread (juce::Thread::Priority::low);

    for (int i = 0; i < 100 && meterServer->getBoundPort() == 0; ++i)
        juce::Thread::sleep (5);
}

void ZarnellProcessor::stopHttpServer()
{
    if (meterServer == nullptr)
        return;

    meterServer->signalThreadShouldExit();
    meterServer.reset();
}

int ZarnellProcessor::getServerPort() const
{
    if (meterServer != nullptr && meterServer->getBoundPort() > 0)
        return meterServer->getBoundPort();
    return 9880;
}

juce::String ZarnellProcessor::getServerAddress() const
{
    return cvn::makeServerAddress (cvn::findLanHost(), getServerPort());
}

void ZarnellProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    correlationWindow.reset (std::max (1, (int) std::lround (newSampleRate * 0.3)));
    heldPeak.reset();

    // The engines always measure two channels, whatever the host's layout
    // (only a file measurement gives the loudness engine the file's channels).
    vuMeter.prepare (newSampleRate, 2);
    rmsMeter.prepare (newSampleRate, 2, 0.3);
    loudness.prepare (newSampleRate, maximumExpectedSamplesPerBlock, loudnessChannels);
}

void ZarnellProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // Mono or empty blocks pass through; every reading keeps its last value.
    if (buffer.getNumChannels() < 2 || n == 0)
        return;

    // 1. Block peaks.
    const float pL = cvn::master::blockPeak (buffer.getReadPointer (0), n);
    const float pR = cvn::master::blockPeak (buffer.getReadPointer (1), n);
    publish (peakL, pL);
    publish (peakR, pR);

    // 2. VU ballistics follow the settings from this block on, without touching
    //    the filter state, so the needle moves on smoothly.
    const int speedMode = vuSpeed.load();
    if (speedMode != lastVuSpeed)
    {
        lastVuSpeed = speedMode;
        vuMeter.setMode (speedMode);
    }
    vuMeter.setReference (referenceLevel.load());
    vuMeter.setSpeedMs (vuSpeedMs.load());

    // 3. VU readings.
    vuMeter.process (buffer);
    publish (vuL, vuMeter.getNumChannels() > 0 ? vuMeter.getReading (0) : -60.0f);
    publish (vuR, vuMeter.getNumChannels() > 1 ? vuMeter.getReading (1) : -60.0f);

    // 4. True RMS.
    rmsMeter.process (buffer);
    const float rL = rmsMeter.getNumChannels() > 0 ? rmsMeter.getReading (0) : -100.0f;
    const float rR = rmsMeter.getNumChannels() > 1 ? rmsMeter.getReading (1) : -100.0f;
    publish (rmsL, rL);
    publish (rmsR, rR);
    publish (rmsCombined, cvn::master::combineRms (rL, rR));

    // 5. Held sample peak.
    publish (samplePeakHold, heldPeak.update (std::max (pL, pR), n, getSampleRateInUse()));

    // 6. Correlation and the phase/spectrum feed.
    publish (phaseFeed.correlation, correlationWindow.push (buffer.getReadPointer (0), buffer.getReadPointer (1), n));
    phaseFeed.write (buffer.getReadPointer (0), buffer.getReadPointer (1), n);

    // 7. Transport. Only this thread writes the flag, so a load and a store on
    //    change do what an exchange would, without its cost on every block.
    const bool wasPlaying = transportPlaying.load (std::memory_order_relaxed);
    const bool playing = hostTransportIsPlaying (wasPlaying);
    if (playing != wasPlaying)
        transportPlaying.store (playing);

    // 8. Loudness reset, on request or when the transport starts with auto reset on.
    const bool resetNow = (resetRequested.load() && resetRequested.exchange (false))
                          || (playing && ! wasPlaying && lufsAutoReset.load());
    if (resetNow)
        loudness.reset();

    // 9. Loudness and true peak, published in this order.
    loudness.process (buffer);
    const float integratedNow = loudness.integrated.load();
    const float blockTruePeak = loudness.truePeak.load();
    publish (lufsMaxM, loudness.momentaryMax.load());
    publish (momentary, loudness.momentary.load());
    publish (shortTerm, loudness.shortTerm.load());
    publish (integrated, integratedNow);
    publish (rolling, integratedNow);
    publish (lra, loudness.lra.load());
    publish (truePeakL, blockTruePeak);
    publish (truePeakR, blockTruePeak);
    publish (truePeakMax, loudness.truePeakMax.load());
}

bool ZarnellProcessor::hostTransportIsPlaying (bool lastKnown)
{
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return false;

    // A play head that has no position for this block keeps the last known
    // state: JUCE's LV2 client only has one in the cycles where the host sent a
    // time position (hosts send it when the transport changes), and reading
    // the other cycles as "stopped" made every such message a transport start,
    // so auto reset cleared the measurement again and again during playback.
    if (auto position = playHead->getPosition())
        return position->getIsPlaying();
    return lastKnown;
}

void ZarnellProcessor::resetIntegrated()
{
    resetRequested.store (true);
    // Displays show the reset at once; the audio thread clears the engine at its next block.
    integrated.store (-100.0f);
    rolling.store (-100.0f);
    truePeakMax.store (-100.0f);
    lufsMaxM.store (-100.0f);
    lra.store (0.0f);
}

void ZarnellProcessor::timerCallback()
{
    history.append (momentary.load(), shortTerm.load(), integrated.load(), truePeakMax.load());
}

juce::AudioProcessorEditor* ZarnellProcessor::createEditor()
{
    return new ZarnellEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZarnellProcessor();
}
