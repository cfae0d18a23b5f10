#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zarnell::meter
{
/** Audio to measure, delivered in the loudness engine's channel order:
    mono as one channel; stereo as L R; 3.0 as L R C; quad, 5.0 and 5.1 as
    L R C Ls Rs and then the LFE (index 5), whatever order the file keeps them
    in. The engine weights Ls and Rs (indices 3 and 4) by 1.41 and leaves the
    LFE out of the loudness; a quad file gets a silent centre so that its
    surrounds sit where the weights are. */
class Programme
{
public:
    virtual ~Programme() = default;

    std::string name;       // as the user gave it
    std::string layout;     // "mono", "stereo", "3.0", "quad", "5.0", "5.1"
    double sampleRate = 0.0;
    int fileChannels = 0;   // as stored in the file
    int channels = 0;       // delivered, in the engine's order
    int lfeChannel = -1;    // index of the LFE among the delivered channels
    int64_t length = 0;     // samples per channel (an estimate for some MP3 files)

    /** Fills `dest` (channels x at least numSamples) from sample `start`;
        beyond the end it gives silence. False on a read error. */
    virtual bool read (juce::AudioBuffer<float>& dest, int64_t start, int numSamples) = 0;
};

/** Opens an audio file. On failure returns null and a one-line reason. */
std::unique_ptr<Programme> openAudioFile (const std::string& path, std::string& error);

/** A programme held in memory (channels already in the engine's order). */
std::unique_ptr<Programme> makeMemoryProgramme (std::string name, juce::AudioBuffer<float> audio, double sampleRate);
} // namespace zarnell::meter
