#include "plugin/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "remote/MeterHttpServer.h"
#include "remote/ServerAddress.h"

ZarnellProcessor::ZarnellProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Made here, on the message thread: the service's connection threads only
    // copy it (making the first weak reference is not thread-safe).
    weakThis = this;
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

    meterServer = std::make_unique<MeterHttpServer> (cvn::remote::MeterSource { *this, *this, history, *this },
                                                    MeterHttpServer::kPreferredPort);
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
    return MeterHttpServer::kPreferredPort;
}

juce::String ZarnellProcessor::getServerAddress() const
{
    return cvn::makeServerAddress (cvn::findLanHost(), getServerPort());
}

bool ZarnellProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();

    // A stereo input into a mono output is what Ardour offers on a mono track
    // with strict I/O: refused, JUCE's wrapper falls back to mono while the
    // host goes on sending stereo, and the track falls silent. Accepted, the
    // input is metered and its first channel passes through untouched.
    if (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono())
        return true;

    return in == out && MeteredLayout::isSupported (in);
}

void ZarnellProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host changes the layout only between prepares: the chain is set up
    // for it here, so that processBlock never allocates.
    layout = MeteredLayout::of (getChannelLayoutOfBus (true, 0));
    sampleRateInUse.store (newSampleRate, std::memory_order_relaxed);

    cvn::master::MeteringChain::Configuration config;
    config.numChannels = layout.numChannels;
    config.lfeChannel = layout.lfeChannel;
    chain.configure (config);
    chain.prepare (newSampleRate, maximumExpectedSamplesPerBlock);
}

void ZarnellProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // The meters' channels in the loudness engine's order, read in place. A
    // block without the bus's channels (which a host should never send)
    // passes through, and every reading keeps its last value.
    std::array<float*, 6> channels {};
    for (int k = 0; k < layout.numChannels; ++k)
    {
        const int index = layout.busChannel[(size_t) k];
        if (index < 0 || index >= buffer.getNumChannels() || n == 0)
            return;
        channels[(size_t) k] = const_cast<float*> (buffer.getReadPointer (index));
    }
    const juce::AudioBuffer<float> view (channels.data(), layout.numChannels, n);

    // Only this thread writes the transport flag, so a load and a store on
    // change do what an exchange would, without its cost on every block.
    const bool wasPlaying = transportPlaying.load (std::memory_order_relaxed);
    const bool playing = hostTransportIsPlaying (wasPlaying);
    if (playing != wasPlaying)
        transportPlaying.store (playing);

    chain.process (view, playing && ! wasPlaying);
}

bool ZarnellProcessor::hostTransportIsPlaying (bool lastKnown)
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return false;

    // A play head that has no position for this block keeps the last known
    // state: JUCE's LV2 client only has one in the cycles where the host sent a
    // time position (hosts send it when the transport changes), and reading
    // the other cycles as "stopped" made every such message a transport start,
    // so auto reset cleared the measurement again and again during playback.
    if (auto position = head->getPosition())
        return position->getIsPlaying();
    return lastKnown;
}

void ZarnellProcessor::resetIntegrated()
{
    // Displays show the reset at once; the audio thread clears the engine at its next block.
    chain.requestReset();
    chain.showReset();
}

void ZarnellProcessor::setReferenceLevel (float dbfs)
{
    juce::MessageManager::callAsync ([weak = weakThis, dbfs] {
        if (auto* p = weak.get())
            p->referenceLevel.store (dbfs);
    });
}

void ZarnellProcessor::setTargetLoudness (float lufs)
{
    juce::MessageManager::callAsync ([weak = weakThis, lufs] {
        if (auto* p = weak.get())
            p->targetLUFS.store (lufs);
    });
}

void ZarnellProcessor::resetIntegratedLoudness()
{
    juce::MessageManager::callAsync ([weak = weakThis] {
        if (auto* p = weak.get())
            p->resetIntegrated();
    });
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
