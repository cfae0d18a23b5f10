#pragma once

#include "metering/CorrelationWindow.h"
#include "metering/HeldPeak.h"
#include "metering/Loudness.h"
#include "metering/LoudnessHistory.h"
#include "metering/PhaseFeed.h"
#include "metering/RmsMeter.h"
#include "metering/VuMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MeterHttpServer;

/** The plug-in: passes stereo audio through untouched and measures it.

    Threads: the host's audio thread runs prepareToPlay/processBlock and is the
    only writer of the published readings; the message thread writes the
    settings (editor, presets, saved state) and runs the 10 Hz timer. Every
    reading and setting is a single lock-free atomic, so a reader may see values
    of two consecutive blocks mixed, never a torn value. */
class ZarnellProcessor final : public juce::AudioProcessor,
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
    /** Audio thread (or while no block runs): sizes every engine for the host's rate and block. */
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

    //==============================================================================
    // Published readings: written by the audio thread only, readable anywhere.
    std::atomic<float> peakL { 0.0f }, peakR { 0.0f };
    std::atomic<float> vuL { -60.0f }, vuR { -60.0f };
    std::atomic<float> rmsL { -100.0f }, rmsR { -100.0f }, rmsCombined { -100.0f };
    std::atomic<float> samplePeakHold { -100.0f };
    std::atomic<float> momentary { -100.0f }, shortTerm { -100.0f };
    std::atomic<float> integrated { -100.0f }, rolling { -100.0f };
    std::atomic<float> lra { 0.0f };
    std::atomic<float> truePeakL { -100.0f }, truePeakR { -100.0f }, truePeakMax { -100.0f };
    std::atomic<float> lufsMaxM { -100.0f };
    std::atomic<bool> transportPlaying { false };

    // Settings: written by the message thread, read by the audio thread every block.
    std::atomic<float> referenceLevel { -10.0f };
    std::atomic<float> vuSpeedMs { 150.0f };
    std::atomic<float> targetLUFS { -23.0f };
    std::atomic<int> meterFace { 1 };
    std::atomic<int> vuSpeed { 0 };
    std::atomic<bool> lufsAutoReset { true };

    // The correlation and the last 2048 sample pairs for the phase and spectrum tiles.
    cvn::meters::PhaseFeed phaseFeed;

    // Thirty minutes of loudness at 10 Hz, appended by the processor's timer.
    cvn::master::LoudnessHistory history;

    /** Any thread: the rate of the last prepareToPlay (48 kHz before any). The
        editor follows it on its timer while the audio thread may change it. */
    double getSampleRateInUse() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    //==============================================================================
    // File measurement: the command-line meter runs this same processor over
    // audio files, as fast as it can or at the file's own pace. The plug-in
    // never calls any of it and keeps its live behaviour exactly.

    struct FileMeasurement
    {
        /** The file's length per channel (an estimate will do; 0: unknown or endless). */
        int64_t totalSamplesPerChannel = 0;
        /** Integrated loudness and LRA over the whole programme, however long,
            instead of the live meter's last 30 to 60 minutes after the first hour. */
        bool wholeProgramme = true;
        /** Channels given to processFileBlock, in the loudness engine's order:
            1 (mono, measured once), 2, or L R C Ls Rs and optionally the LFE (1 .. 6). */
        int numChannels = 2;
        /** The LFE's index among them, measured for peaks but not for loudness; -1: none. */
        int lfeChannel = -1;
        /** Momentary and short-term (and their maxima) every 10 ms instead of every 100 ms. */
        bool tenMillisecondSteps = true;
        /** Record momentary and short-term every this many seconds, a multiple of
            0.01 (0: no series). Point i is the reading at (i + 1) times the step. */
        double seriesStepSeconds = 0.0;
        /** Faster than real time: each channel's true peak on a thread of its own. */
        bool truePeakThreads = false;
    };

    /** The file's figures. Floors as the engines give them where there is no
        reading: -100 integrated and true peak, 0 LRA, -200.691 LUFS for silent
        windows, -180 dBFS sample peak for digital silence. */
    struct FileReadings
    {
        float integrated, lra, momentaryMax, shortTermMax, shortTerm; // LUFS, LU, LUFS, LUFS, LUFS (the last 3 s)
        float truePeakMax, samplePeakMax;                             // dBTP, dBFS over every channel
        int64_t samplesPerChannel;
    };

    /** Message thread (or the feeding thread while no block runs), before
        prepareToPlay, which then sets the engines up for the file. */
    void configureForFileMeasurement (const FileMeasurement& settings);
    /** Feeding thread: measures one block of the file, laid out as configured.
        The stereo meters (VU, RMS, peaks, phase) see channels 0 and 1, a mono
        file on both sides. */
    void processFileBlock (const juce::AudioBuffer<float>& block);
    /** Feeding thread, after the last block: completes the true peak and returns
        the figures of everything measured since prepareToPlay. */
    FileReadings finishFileMeasurement();
    /** Feeding thread: the recorded series (LUFS). */
    const std::vector<float>& getMomentarySeries() const noexcept;
    const std::vector<float>& getShortTermSeries() const noexcept;

private:
    struct FileMode;
    struct FileModeDeleter
    {
        void operator() (FileMode*) const noexcept;
    };

    void timerCallback() override;
    /** The host's transport state for this block: stopped without a play
        head; `lastKnown` when the play head has no position for this block. */
    bool hostTransportIsPlaying (bool lastKnown);

    std::atomic<bool> resetRequested { false };
    int lastVuSpeed = -1;
    cvn::master::HeldPeak heldPeak;
    cvn::meters::CorrelationWindow correlationWindow;
    int currentProgram = 0;
    // Written by prepareToPlay (audio thread), read by the editor's timer.
    std::atomic<double> sampleRate { 48000.0 };

    cvn::master::VuMeter vuMeter;
    cvn::master::RmsMeter rmsMeter;
    cvn::master::Loudness loudness;
    int loudnessChannels = 2; // the plug-in's; a file measurement sets the file's
    std::unique_ptr<FileMode, FileModeDeleter> fileMode;

    std::unique_ptr<MeterHttpServer> meterServer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZarnellProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarnellProcessor)
};
