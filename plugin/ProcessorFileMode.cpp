#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>

// The processor measuring a file rather than a host's live signal. Everything
// here configures the same engines the plug-in runs; the plug-in itself never
// gets here, so a processor that is not configured behaves exactly as before.

struct ZarnellProcessor::FileMode final : cvn::master::Loudness::EvaluationListener
{
    FileMeasurement settings;
    float samplePeak = 0.0f; // linear, every channel
    int64_t samples = 0;

    // The series: one point every stepsPerPoint evaluations.
    int stepsPerPoint = 0, stepsToGo = 0;
    std::vector<float> momentary, shortTerm;

    void loudnessEvaluated (float m, float s) noexcept override
    {
        if (stepsPerPoint <= 0 || --stepsToGo > 0)
            return;

        stepsToGo = stepsPerPoint;
        momentary.push_back (m); // reserved for the expected length; grows past it if need be
        shortTerm.push_back (s);
    }
};

void ZarnellProcessor::FileModeDeleter::operator() (FileMode* mode) const noexcept
{
    delete mode;
}

void ZarnellProcessor::configureForFileMeasurement (const FileMeasurement& settings)
{
    fileMode.reset (new FileMode());
    auto& mode = *fileMode;
    mode.settings = settings;
    mode.settings.numChannels = std::clamp (settings.numChannels, 1, 6);

    cvn::master::Loudness::Configuration config;
    config.wholeProgramme = settings.wholeProgramme;
    config.expectedSamples = std::max<int64_t> (0, settings.totalSamplesPerChannel);
    config.evaluationsPerBlock = settings.tenMillisecondSteps ? 10 : 1;
    config.excludedChannel = settings.lfeChannel;
    config.truePeakThreads = settings.truePeakThreads;
    loudness.configure (config);

    // Series points are whole numbers of 10 ms evaluations.
    if (settings.tenMillisecondSteps && settings.seriesStepSeconds > 0.0)
    {
        mode.stepsPerPoint = std::max (1, (int) std::lround (settings.seriesStepSeconds / 0.01));
        mode.stepsToGo = mode.stepsPerPoint;
        const auto expected = (size_t) (std::max<int64_t> (0, settings.totalSamplesPerChannel) / 480 / mode.stepsPerPoint + 16);
        mode.momentary.reserve (expected);
        mode.shortTerm.reserve (expected);
    }

    loudness.setEvaluationListener (&mode);
    loudnessChannels = mode.settings.numChannels;
}

void ZarnellProcessor::processFileBlock (const juce::AudioBuffer<float>& block)
{
    const int n = block.getNumSamples();
    const int channels = std::min (block.getNumChannels(), 6);

    if (n == 0 || channels == 0)
        return;

    // The block is only read. A mono file appears on both sides of the stereo
    // meters; the loudness engine, prepared for one channel, measures it once.
    std::array<float*, 6> pointers {};
    for (int ch = 0; ch < channels; ++ch)
        pointers[(size_t) ch] = const_cast<float*> (block.getReadPointer (ch));
    if (channels == 1)
        pointers[1] = pointers[0];

    juce::AudioBuffer<float> view (pointers.data(), std::max (2, channels), n);
    juce::MidiBuffer midi;
    processBlock (view, midi);

    // The sample peak of every channel: the processor has just taken those of
    // channels 0 and 1.
    if (fileMode != nullptr)
    {
        float peak = std::max (peakL.load(), peakR.load());
        for (int ch = 2; ch < channels; ++ch)
            peak = std::max (peak, cvn::master::blockPeak (block.getReadPointer (ch), n));
        fileMode->samplePeak = std::max (fileMode->samplePeak, peak);
        fileMode->samples += n;
    }
}

ZarnellProcessor::FileReadings ZarnellProcessor::finishFileMeasurement()
{
    loudness.flushTruePeak();
    truePeakMax.store (loudness.truePeakMax.load());

    FileReadings r {};
    r.integrated = loudness.integrated.load();
    r.lra = loudness.lra.load();
    r.momentaryMax = loudness.momentaryMax.load();
    r.shortTermMax = loudness.shortTermMax.load();
    r.shortTerm = loudness.shortTerm.load();
    r.truePeakMax = loudness.truePeakMax.load();
    r.samplePeakMax = -180.0f;
    r.samplesPerChannel = 0;

    if (fileMode != nullptr)
    {
        if (fileMode->samplePeak > 0.0f)
            r.samplePeakMax = 20.0f * std::log10 (fileMode->samplePeak);
        r.samplesPerChannel = fileMode->samples;
    }

    return r;
}

const std::vector<float>& ZarnellProcessor::getMomentarySeries() const noexcept
{
    static const std::vector<float> none;
    return fileMode != nullptr ? fileMode->momentary : none;
}

const std::vector<float>& ZarnellProcessor::getShortTermSeries() const noexcept
{
    static const std::vector<float> none;
    return fileMode != nullptr ? fileMode->shortTerm : none;
}
