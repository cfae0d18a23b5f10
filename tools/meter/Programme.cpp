/*
 * Opens an audio file and maps its channels onto the engine's fixed order L R C Ls Rs LFE,
 * wrapping the result as a Programme that fills buffers from any sample position. `openAudioFile`
 * checks the path, makes a JUCE reader and works out the layout from the file's channel types,
 * rejecting layouts the engine cannot take. It then hands the reader and map to a file-backed
 * Programme. That Programme's `read` passes the reader one destination pointer per file channel. A
 * second Programme serves audio already in memory, padding with silence outside its length.
 */
#include "Programme.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <vector>

namespace zarnell::meter
{
namespace
{
using CT = juce::AudioChannelSet::ChannelType;

/** Where each of the file's channels goes in the engine's order. */
struct ChannelMap
{
    // Engine channel index for each file channel. After mapChannels succeeds none of them is -1,
    // because the layout checks require every file channel to have a place.
    std::vector<int> destination; // per file channel
    // Engine channels, which can be more than the file's: quad fills five.
    int channels = 0;
    // Engine index of the LFE, -1 when there is none; only 5.1 sets it.
    int lfe = -1;
    const char* layout = "";
};

// Side and rear surrounds both land on the engine's single surround pair.
bool isLeftSurround (CT t) { return t == CT::leftSurround || t == CT::leftSurroundSide || t == CT::leftSurroundRear; }
bool isRightSurround (CT t) { return t == CT::rightSurround || t == CT::rightSurroundSide || t == CT::rightSurroundRear; }

/** The engine's position of a channel type: L R C Ls Rs LFE = 0 .. 5; -1 for anything else. */
int enginePosition (CT t)
{
    if (t == CT::left) return 0;
    if (t == CT::right) return 1;
    if (t == CT::centre) return 2;
    if (isLeftSurround (t)) return 3;
    if (isRightSurround (t)) return 4;
    if (t == CT::LFE) return 5;
    return -1;
}

/** The channel types of the file, in its own order. Vorbis orders its
    multichannel layouts its own way (L C R ...), which JUCE's reader does not
    report; WAV says what it holds in its channel mask, and the other formats
    keep the WAV order. */
std::vector<CT> channelTypes (juce::AudioFormatReader& reader)
{
    const int n = (int) reader.numChannels;
    std::vector<CT> types;

    // The Vorbis table is indexed by count minus 3, so five channels take vorbis[2], L C R Ls Rs.
    // Other channel counts fall through to the reported layout.
    if (reader.getFormatName().containsIgnoreCase ("ogg") && n >= 3 && n <= 6)
    {
        static const std::array<std::vector<CT>, 4> vorbis { {
            { CT::left, CT::centre, CT::right },
            { CT::left, CT::right, CT::leftSurround, CT::rightSurround },
            { CT::left, CT::centre, CT::right, CT::leftSurround, CT::rightSurround },
            { CT::left, CT::centre, CT::right, CT::leftSurround, CT::rightSurround, CT::LFE },
        } };
        return vorbis[(size_t) (n - 3)];
    }

    const auto set = reader.getChannelLayout();
    for (int i = 0; i < n; ++i)
        types.push_back (set.size() == n ? set.getTypeOfChannel (i) : CT::unknown);
    return types;
}

bool mapChannels (juce::AudioFormatReader& reader, ChannelMap& map, std::string& error)
{
    const int n = (int) reader.numChannels;

    // Mono and stereo map straight through without asking for a layout.
    if (n == 1 || n == 2)
    {
        map.destination = n == 1 ? std::vector<int> { 0 } : std::vector<int> { 0, 1 };
        map.channels = n;
        map.layout = n == 1 ? "mono" : "stereo";
        return true;
    }

    const auto types = channelTypes (reader);
    // Counts per engine position. Two channels of one type give a count of 2, which fails the "==
    // 1" tests below.
    std::array<int, 6> seen {};
    map.destination.clear();

    for (const auto t : types)
    {
        const int at = enginePosition (t);
        if (at >= 0)
            ++seen[(size_t) at];
        map.destination.push_back (at);
    }

    const bool front = seen[0] == 1 && seen[1] == 1;
    const bool centre = seen[2] == 1, surrounds = seen[3] == 1 && seen[4] == 1, lfe = seen[5] == 1;

    if (front && n == 3 && centre)
    {
        map.channels = 3;
        map.layout = "3.0";
    }
    else if (front && n == 4 && surrounds)
    {
        // Four channels go into a five-channel engine, leaving the centre with no source; `read`
        // clears it.
        map.channels = 5; // the centre stays silent
        map.layout = "quad";
    }
    else if (front && n == 5 && centre && surrounds)
    {
        map.channels = 5;
        map.layout = "5.0";
    }
    else if (front && n == 6 && centre && surrounds && lfe)
    {
        map.channels = 6;
        map.lfe = 5;
        map.layout = "5.1";
    }
    else
    {
        error = "unsupported channel layout (" + std::to_string (n)
                + " channels); the meter takes mono, stereo, 3.0, quad, 5.0 and 5.1";
        return false;
    }

    return true;
}

juce::AudioFormatManager& formats()
{
    // A function-local static, built once on first use; C++ makes its initialisation thread-safe
    // when several files open at once.
    static const auto manager = []
    {
        auto m = std::make_unique<juce::AudioFormatManager>();
        m->registerBasicFormats();
        return m;
    }();
    return *manager;
}

class FileProgramme final : public Programme
{
public:
    FileProgramme (std::unique_ptr<juce::AudioFormatReader> r, ChannelMap m)
        : reader (std::move (r)), map (std::move (m))
    {
    }

    bool read (juce::AudioBuffer<float>& dest, int64_t start, int numSamples) override
    {
        // The reader writes each file channel straight into its place.
        std::array<float*, 6> pointers {};
        // At most six entries, matching the largest mapped layout, so file channel i is read
        // straight into engine channel destination[i].
        for (size_t i = 0; i < map.destination.size(); ++i)
            pointers[i] = dest.getWritePointer (map.destination[i]);

        // The quad case: no file channel writes the centre, so it is zeroed on every read.
        if (map.channels == 5 && map.destination.size() == 4)
            dest.clear (2, 0, numSamples);

        // The result is the reader's own success flag.
        return reader->read (pointers.data(), (int) map.destination.size(), start, numSamples);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    ChannelMap map;
};

class MemoryProgramme final : public Programme
{
public:
    explicit MemoryProgramme (juce::AudioBuffer<float> a) : audio (std::move (a)) {}

    bool read (juce::AudioBuffer<float>& dest, int64_t start, int numSamples) override
    {
        // Each channel is cleared, then only the part overlapping [0, length) is copied. For
        // example, start -100, 512 samples and length 1000 copy samples 0 to 411 into offset 100.
        // Reads past either end give silence and still return true.
        for (int ch = 0; ch < channels; ++ch)
        {
            dest.clear (ch, 0, numSamples);
            const int64_t from = std::max<int64_t> (0, start), to = std::min<int64_t> (length, start + numSamples);
            if (to > from)
                dest.copyFrom (ch, (int) (from - start), audio, ch, (int) from, (int) (to - from));
        }
        return true;
    }

private:
    juce::AudioBuffer<float> audio;
};
} // namespace

std::unique_ptr<Programme> openAudioFile (const std::string& path, std::string& error)
{
    // Relative paths are resolved against the current working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));

    if (file.isDirectory())
    {
        error = "is a folder, not an audio file";
        return nullptr;
    }
    if (! file.existsAsFile())
    {
        error = "no such file";
        return nullptr;
    }
    if (! file.hasReadAccess())
    {
        error = "cannot be read (permission denied)";
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));

    if (reader == nullptr)
    {
        error = "not an audio file this meter reads (WAV, AIFF, FLAC, Ogg Vorbis or MP3), or damaged";
        return nullptr;
    }
    // Written as a negated range so that a NaN rate is also refused.
    if (reader->numChannels == 0 || ! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
    {
        error = "no usable audio (" + std::to_string (reader->numChannels) + " channels at "
                + std::to_string ((int) reader->sampleRate) + " Hz)";
        return nullptr;
    }

    ChannelMap map;
    if (! mapChannels (*reader, map, error))
        return nullptr;

    // Taken before the reader is moved into the programme, after which `reader` is empty.
    const double rate = reader->sampleRate;
    const int fileChannels = (int) reader->numChannels;
    // A negative reported length is clamped to zero.
    const auto length = (int64_t) std::max<juce::int64> (0, reader->lengthInSamples);

    auto programme = std::make_unique<FileProgramme> (std::move (reader), map);
    programme->name = path;
    programme->layout = map.layout;
    programme->sampleRate = rate;
    programme->fileChannels = fileChannels;
    programme->channels = map.channels;
    programme->lfeChannel = map.lfe;
    programme->length = length;
    return programme;
}

std::unique_ptr<Programme> makeMemoryProgramme (std::string name, juce::AudioBuffer<float> audio, double sampleRate)
{
    const int channels = audio.getNumChannels();
    const auto length = (int64_t) audio.getNumSamples();
    auto p = std::make_unique<MemoryProgramme> (std::move (audio));
    p->name = std::move (name);
    p->layout = channels == 1 ? "mono" : "stereo";
    p->sampleRate = sampleRate;
    p->fileChannels = p->channels = channels;
    p->length = length;
    return p;
}
} // namespace zarnell::meter
