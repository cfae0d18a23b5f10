#pragma once

#include "plugin/BusLayout.h"
#include "metering/LoudnessHistory.h"
#include "metering/MeterReadings.h"
#include "metering/MeteringChain.h"
#include "metering/PhaseFeed.h"
#include "remote/MeterSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class MeterHttpServer;

/** The plug-in: passes mono, stereo, 5.0 or 5.1 audio through untouched and measures it.

    The processor is its published readings and its settings (the structs the
    displays, the web page and the saved state read, under the names of the
    JSON snapshot); a MeteringChain measures each block and publishes to the
    readings. It also owns the 30-minute loudness history, which its 10 Hz
    timer appends to, and the instance's meter service.

    Threads: the host's audio thread runs prepareToPlay/processBlock and writes
    the readings (resetIntegrated shows the floors at once from the message
    thread); the message thread writes the settings (editor, presets, saved
    state, the service's commands) and runs the timer. Every reading and
    setting is a single lock-free atomic, so a reader may see values of two
    consecutive blocks mixed, never a torn value. */
class ZarnellProcessor final : public juce::AudioProcessor,
                               public cvn::master::MeterReadings,
                               public cvn::master::MeterSettings,
                               private cvn::remote::MeterCommands,
                               private juce::Timer
{
public:
    struct Preset
    {
        const char* name;
        float referenceLevel;
        float targetLUFS;
    };

    static constexpr int kNumPresets = 32;
    static const Preset kPresets[kNumPresets];

    ZarnellProcessor();
    ~ZarnellProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Zarnell"; }
    /** Input equal to output, one of mono, stereo, 5.0 and 5.1 (see
        MeteredLayout); or a stereo input into a mono output (a mono track in
        some hosts), metered as stereo. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** Audio thread (or while no block runs): sets the meters up for the bus
        layout, the host's rate and block size (allocates). */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    /** Audio thread: measures the block and publishes the readings; the buffer is never modified. */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** Message thread: the 32 factory presets. */
    int getNumPrograms() override { return kNumPresets; }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    /** Message thread: the six settings as a value tree "Zarnell". */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Message thread: applies a saved state; damaged or foreign data changes nothing. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Message thread: starts the meter service (nothing while one exists) and
        waits up to about half a second for it to claim a port. */
    void startHttpServer();
    /** Message thread: stops the meter service, ending its connections. */
    void stopHttpServer();
    /** Message thread: the port the service listens on; 9880 when it has none. */
    int getServerPort() const;
    /** Message thread: "http://" + the best LAN address + ":" + the port, no path. */
    juce::String getServerAddress() const;
    /** Any thread: the running service, or null. */
    MeterHttpServer* getServer() const noexcept { return meterServer.get(); }

    /** Message thread: asks the audio thread to restart the loudness measurement
        at its next block and shows the floors at once. */
    void resetIntegrated();

    // The correlation and the last 2048 sample pairs for the phase and spectrum tiles.
    cvn::meters::PhaseFeed phaseFeed;

    // Thirty minutes of loudness at 10 Hz, appended by the processor's timer.
    cvn::master::LoudnessHistory history;

    /** Any thread: the rate of the last prepareToPlay (48 kHz before any). The
        editor follows it on its timer while the audio thread may change it. */
    double getSampleRateInUse() const noexcept { return sampleRateInUse.load (std::memory_order_relaxed); }

    /** The meters the host's blocks go through. A caller that feeds them
        itself instead of a host (the command-line meter serving a file)
        configures, prepares and runs them while no host block runs. */
    cvn::master::MeteringChain& getMeteringChain() noexcept { return chain; }

private:
    void timerCallback() override;
    /** The host's transport state for this block: stopped without a play
        head; `lastKnown` when the play head has no position for this block. */
    bool hostTransportIsPlaying (bool lastKnown);

    // The meter service's commands: posted to the message thread, where they
    // find the processor only if it still exists.
    void setReferenceLevel (float dbfs) override;
    void setTargetLoudness (float lufs) override;
    void resetIntegratedLoudness() override;

    cvn::master::MeteringChain chain { *this, *this, phaseFeed };
    MeteredLayout layout; // of the bus, as prepared; read by processBlock
    std::atomic<double> sampleRateInUse { 48000.0 };
    int currentProgram = 0;
    juce::WeakReference<ZarnellProcessor> weakThis;

    std::unique_ptr<MeterHttpServer> meterServer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZarnellProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarnellProcessor)
};
