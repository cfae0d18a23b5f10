// zarnell-meter, run as a user would: real files written into a temporary
// folder (with JUCE's writers, or ffmpeg for MP3), the built program run on
// them, its JSON read back, and its figures compared with libebur128's and
// ffmpeg's on the same files.

#include "HttpTestClient.h"
#include "ProcessorFixture.h"
#include "TestSignals.h"

#include <ebur128.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/wait.h>

using namespace zarnell::test;

namespace
{
const std::string kMeter = ZARNELL_METER_PATH;

/** A folder of its own under the temporary folder, removed afterwards. */
struct TempFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zarnell-meter-test", "");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    std::string path (const std::string& name) const { return dir.getChildFile (name).getFullPathName().toStdString(); }
};

std::string quote (const std::string& s) { return "'" + s + "'"; }

std::string readText (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Run
{
    int status = -1;
    std::string out, err;
};

/** Runs a command line through the shell, collecting its exit status and output. */
Run shell (const TempFolder& tmp, const std::string& command)
{
    const auto out = tmp.path ("stdout.txt"), err = tmp.path ("stderr.txt");
    const int raw = std::system ((command + " > " + quote (out) + " 2> " + quote (err) + " < /dev/null").c_str());
    return { WIFEXITED (raw) ? WEXITSTATUS (raw) : -1, readText (out), readText (err) };
}

Run meter (const TempFolder& tmp, const std::string& args) { return shell (tmp, quote (kMeter) + " " + args); }

std::vector<juce::var> jsonLines (const std::string& text)
{
    std::vector<juce::var> objects;
    std::istringstream lines (text);
    for (std::string line; std::getline (lines, line);)
        if (! line.empty())
            objects.push_back (juce::JSON::parse (juce::String (line)));
    return objects;
}

double number (const juce::var& object, const char* key) { return (double) object.getProperty (key, juce::var()); }
bool isNull (const juce::var& object, const char* key) { return object.hasProperty (key) && object.getProperty (key, 0).isVoid(); }

/** Writes audio with one of JUCE's writers. */
bool writeAudio (const std::string& path, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits,
                 int quality = 0, const juce::AudioChannelSet& layout = {})
{
    juce::File file (path);
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (layout.size() > 0)
        writer.reset (format.createWriterFor (stream.get(), rate, layout, bits, {}, quality));
    else
        writer.reset (format.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool writeWav (const std::string& path, const juce::AudioBuffer<float>& audio, double rate, int bits = 32,
               const juce::AudioChannelSet& layout = {})
{
    juce::WavAudioFormat wav;
    return writeAudio (path, wav, audio, rate, bits, 0, layout);
}

/** libebur128 over a file read with JUCE, channels mapped as given (WAV 5.1: L R C LFE Ls Rs). */
struct PeerFigures
{
    double integrated, lra, truePeak;
};

PeerFigures ebur128Of (const std::string& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
    const auto channels = (unsigned) reader->numChannels;
    auto* st = ebur128_init (channels, (unsigned long) reader->sampleRate,
                             EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (channels == 6)
    {
        const int types[] = { EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND };
        for (unsigned c = 0; c < 6; ++c)
            ebur128_set_channel (st, c, types[c]);
    }

    const int chunk = 65536;
    juce::AudioBuffer<float> buffer ((int) channels, chunk);
    std::vector<float> frames ((size_t) chunk * channels);
    for (juce::int64 pos = 0; pos < reader->lengthInSamples; pos += chunk)
    {
        const int n = (int) std::min<juce::int64> (chunk, reader->lengthInSamples - pos);
        reader->read (&buffer, 0, n, pos, true, true);
        for (int i = 0; i < n; ++i)
            for (unsigned c = 0; c < channels; ++c)
                frames[(size_t) i * channels + c] = buffer.getSample ((int) c, i);
        ebur128_add_frames_float (st, frames.data(), (size_t) n);
    }

    PeerFigures f {};
    ebur128_loudness_global (st, &f.integrated);
    ebur128_loudness_range (st, &f.lra);
    double peak = 0.0;
    for (unsigned c = 0; c < channels; ++c)
    {
        double v = 0.0;
        ebur128_true_peak (st, c, &v);
        peak = std::max (peak, v);
    }
    f.truePeak = 20.0 * std::log10 (peak);
    ebur128_destroy (&st);
    return f;
}

/** ffmpeg's ebur128 filter on the file: integrated and LRA from its last frame's
    metadata (three decimals), true peak from its summary (one decimal). */
PeerFigures ffmpegOf (const TempFolder& tmp, const std::string& path)
{
    const auto run = shell (tmp, "ffmpeg -nostats -hide_banner -i " + quote (path)
                                     + " -af ebur128=peak=true:framelog=verbose:metadata=1,ametadata=print:file=- -f null -");
    PeerFigures f { NAN, NAN, NAN };
    std::smatch m;
    std::string rest = run.out;
    for (std::regex re ("lavfi\\.r128\\.I=(-?[0-9.]+)"); std::regex_search (rest, m, re); rest = m.suffix())
        f.integrated = std::stod (m[1]);
    rest = run.out;
    for (std::regex re ("lavfi\\.r128\\.LRA=(-?[0-9.]+)"); std::regex_search (rest, m, re); rest = m.suffix())
        f.lra = std::stod (m[1]);
    if (std::regex_search (run.err, m, std::regex ("True peak:\\s*\\n\\s*Peak:\\s*(-?[0-9.]+)")))
        f.truePeak = std::stod (m[1]);
    return f;
}

/** Stereo programme material: music-like partials whose level steps every few seconds. */
juce::AudioBuffer<float> programme (double seconds, double rate, uint32_t seed, std::vector<double> gainsDb)
{
    MusicLike music (rate, seed);
    const auto n = (int) (seconds * rate);
    const auto step = (int) (rate * 4.0);
    return makeBuffer (2, n, [&] (int c, int i)
    {
        return (float) dbToGain (gainsDb[(size_t) (i / step) % gainsDb.size()]) * music (c, i);
    });
}

juce::AudioBuffer<float> tone (int channels, double seconds, double rate, double dbfs, double freq = 1000.0)
{
    return makeBuffer (channels, (int) (seconds * rate), [&] (int, int i) { return sine (dbToGain (dbfs), freq, rate, i); });
}
} // namespace

//==============================================================================
TEST (MeterTool, JsonKeysAndNullsForSilence)
{
    TempFolder tmp;
    const auto silent = tmp.path ("silence.wav"), toneFile = tmp.path ("tone.wav");
    ASSERT_TRUE (writeWav (silent, makeBuffer (2, 48000 * 3, [] (int, int) { return 0.0f; }), 48000.0, 16));
    ASSERT_TRUE (writeWav (toneFile, tone (2, 5.0, 48000.0, -20.0), 48000.0, 24));

    const auto run = meter (tmp, "--json " + quote (silent) + " " + quote (toneFile));
    ASSERT_EQ (run.status, 0) << run.err;
    const auto objects = jsonLines (run.out);
    ASSERT_EQ (objects.size(), 2u) << run.out;

    const char* keys[] = { "file", "duration_s", "sample_rate", "channels", "integrated", "lra", "momentary_max",
                           "short_term_max", "short_term", "true_peak_max", "sample_peak_max", "plr" };
    for (const auto& o : objects)
    {
        ASSERT_NE (o.getDynamicObject(), nullptr);
        EXPECT_EQ (o.getDynamicObject()->getProperties().size(), (int) std::size (keys)) << run.out; // no "pass" without a target
        for (const auto* key : keys)
            EXPECT_TRUE (o.hasProperty (key)) << key;
    }

    EXPECT_EQ (objects[0]["file"].toString().toStdString(), silent);
    EXPECT_DOUBLE_EQ (number (objects[0], "duration_s"), 3.0);
    EXPECT_EQ ((int) objects[0]["sample_rate"], 48000);
    EXPECT_EQ ((int) objects[0]["channels"], 2);
    for (const auto* key : { "integrated", "lra", "momentary_max", "short_term_max", "short_term", "true_peak_max", "sample_peak_max", "plr" })
        EXPECT_TRUE (isNull (objects[0], key)) << key;

    for (const auto* key : { "integrated", "momentary_max", "short_term_max", "short_term" })
        EXPECT_NEAR (number (objects[1], key), -20.04, 0.02) << key; // a 1 kHz sine at -20 dBFS in both channels
    EXPECT_NEAR (number (objects[1], "lra"), 0.0, 0.01);
    EXPECT_NEAR (number (objects[1], "sample_peak_max"), -20.0, 0.01);
    EXPECT_NEAR (number (objects[1], "true_peak_max"), -20.0, 0.1);
    EXPECT_NEAR (number (objects[1], "plr"), number (objects[1], "true_peak_max") - number (objects[1], "integrated"), 0.011);

    // The text report carries the same figures.
    const auto text = meter (tmp, quote (toneFile));
    EXPECT_EQ (text.status, 0);
    EXPECT_NE (text.out.find ("Integrated loudness      -20.0 LUFS"), std::string::npos) << text.out;
}

TEST (MeterTool, FormatsReadTheSameProgramme)
{
    // One programme written in every format the meter reads. Lossless formats
    // read what the float original reads; the lossy ones come close.
    TempFolder tmp;
    const double rate = 44100.0;
    const auto audio = programme (20.0, rate, 4, { -6.0, -12.0, -3.0, -18.0, -9.0 });
    const auto original = tmp.path ("original.wav");
    ASSERT_TRUE (writeWav (original, audio, rate, 32));

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    ASSERT_TRUE (writeAudio (tmp.path ("a16.wav"), wav, audio, rate, 16));
    ASSERT_TRUE (writeAudio (tmp.path ("a24.wav"), wav, audio, rate, 24));
    ASSERT_TRUE (writeAudio (tmp.path ("a.aiff"), aiff, audio, rate, 24));
    ASSERT_TRUE (writeAudio (tmp.path ("a.flac"), flac, audio, rate, 24));
    ASSERT_TRUE (writeAudio (tmp.path ("a.ogg"), ogg, audio, rate, 16, 8));
    ASSERT_EQ (shell (tmp, "ffmpeg -y -hide_banner -loglevel error -i " + quote (original) + " -c:a libmp3lame -b:a 256k " + quote (tmp.path ("a.mp3"))).status, 0);

    const auto reference = jsonLines (meter (tmp, "--json " + quote (original)).out);
    ASSERT_EQ (reference.size(), 1u);

    struct Case
    {
        const char* file;
        double loudness, peak, seconds; // tolerances: LU, dB, s
    };
    const Case cases[] = { { "a16.wav", 0.01, 0.01, 0.0 }, { "a24.wav", 0.001, 0.001, 0.0 }, { "a.aiff", 0.001, 0.001, 0.0 },
                           { "a.flac", 0.001, 0.001, 0.0 }, { "a.ogg", 0.3, 0.5, 0.0 }, { "a.mp3", 0.3, 0.5, 0.1 } };

    for (const auto& c : cases)
    {
        const auto run = meter (tmp, "--json " + quote (tmp.path (c.file)));
        ASSERT_EQ (run.status, 0) << c.file << ": " << run.err;
        const auto o = jsonLines (run.out).at (0);
        std::printf ("[ formats ] %-8s I %+7.2f  LRA %5.2f  M max %+7.2f  TP %+6.2f  SP %+6.2f  %.3f s\n", c.file, number (o, "integrated"),
                     number (o, "lra"), number (o, "momentary_max"), number (o, "true_peak_max"), number (o, "sample_peak_max"),
                     number (o, "duration_s"));

        EXPECT_EQ ((int) o["sample_rate"], 44100) << c.file;
        EXPECT_EQ ((int) o["channels"], 2) << c.file;
        EXPECT_NEAR (number (o, "duration_s"), 20.0, c.seconds + 1e-9) << c.file;
        for (const auto* key : { "integrated", "momentary_max", "short_term_max" })
            EXPECT_NEAR (number (o, key), number (reference[0], key), c.loudness + 0.005) << c.file << " " << key;
        EXPECT_NEAR (number (o, "lra"), number (reference[0], "lra"), 2 * c.loudness + 0.01) << c.file;
        for (const auto* key : { "true_peak_max", "sample_peak_max" })
            EXPECT_NEAR (number (o, key), number (reference[0], key), c.peak + 0.005) << c.file << " " << key;
    }

    // The lossy files lose a little level in coding; their decoding matches
    // ffmpeg's decoding of the same file.
    for (const auto* lossy : { "a.ogg", "a.mp3" })
    {
        const auto decoded = tmp.path (std::string (lossy) + ".wav");
        ASSERT_EQ (shell (tmp, "ffmpeg -y -hide_banner -loglevel error -i " + quote (tmp.path (lossy)) + " -c:a pcm_f32le " + quote (decoded)).status, 0);
        const auto ours = jsonLines (meter (tmp, "--json " + quote (tmp.path (lossy)) + " " + quote (decoded)).out);
        ASSERT_EQ (ours.size(), 2u);
        EXPECT_NEAR (number (ours[0], "integrated"), number (ours[1], "integrated"), 0.02) << lossy;
    }
}

TEST (MeterTool, MonoIsMeasuredOnceNotDuplicated)
{
    // A mono file is one channel: 3 dB under the same signal on both sides of
    // a stereo file, as BS.1770 and libebur128 have it.
    TempFolder tmp;
    const auto mono = tmp.path ("mono.wav"), dual = tmp.path ("dual.wav");
    ASSERT_TRUE (writeWav (mono, tone (1, 5.0, 48000.0, -6.0, 997.0), 48000.0));
    ASSERT_TRUE (writeWav (dual, tone (2, 5.0, 48000.0, -6.0, 997.0), 48000.0));

    const auto o = jsonLines (meter (tmp, "--json " + quote (mono) + " " + quote (dual)).out);
    ASSERT_EQ (o.size(), 2u);
    EXPECT_EQ ((int) o[0]["channels"], 1);
    EXPECT_NEAR (number (o[0], "integrated"), -9.05, 0.01);
    EXPECT_NEAR (number (o[1], "integrated"), -6.04, 0.01);
    EXPECT_NEAR (number (o[0], "integrated"), ebur128Of (mono).integrated, 0.1);
    EXPECT_NEAR (number (o[0], "true_peak_max"), -6.0, 0.1);
}

TEST (MeterTool, SurroundWeightsAndTheLfe)
{
    // 5.1 in WAV order (L R C LFE Ls Rs), a tone in one channel at a time: the
    // surrounds weigh 1.41 (+1.49 dB), the LFE is left out of the loudness but
    // not out of the peaks. Vorbis keeps its own order (L C R Ls Rs LFE).
    TempFolder tmp;
    const double rate = 48000.0;
    auto oneChannel = [&] (int channels, int which, bool lfe)
    {
        const double freq = lfe ? 60.0 : 1000.0; // what an LFE channel carries
        return makeBuffer (channels, (int) (4.0 * rate), [&] (int c, int i) { return c == which ? sine (0.1, freq, rate, i) : 0.0f; });
    };

    struct Case
    {
        const char* name;
        bool vorbis;
        int channel;
        double lufsOverFront; // NAN: no loudness at all
    };
    const Case cases[] = { { "L", false, 0, 0.0 }, { "R", false, 1, 0.0 }, { "C", false, 2, 0.0 }, { "LFE", false, 3, NAN },
                           { "Ls", false, 4, 1.49 }, { "Rs", false, 5, 1.49 }, { "ogg C", true, 1, 0.0 }, { "ogg Ls", true, 3, 1.49 },
                           { "ogg LFE", true, 5, NAN } };

    juce::OggVorbisAudioFormat ogg;
    double front = NAN;
    for (const auto& c : cases)
    {
        const auto path = tmp.path (std::string (c.name) + (c.vorbis ? ".ogg" : ".wav"));
        const bool lfe = std::isnan (c.lufsOverFront);
        if (c.vorbis)
            ASSERT_TRUE (writeAudio (path, ogg, oneChannel (6, c.channel, lfe), rate, 16, 9));
        else
            ASSERT_TRUE (writeWav (path, oneChannel (6, c.channel, lfe), rate, 24, juce::AudioChannelSet::create5point1()));

        const auto run = meter (tmp, "--json " + quote (path));
        ASSERT_EQ (run.status, 0) << c.name << ": " << run.err;
        const auto o = jsonLines (run.out).at (0);
        EXPECT_EQ ((int) o["channels"], 6) << c.name;
        // Vorbis codes an LFE channel loosely: only its presence is checked there.
        EXPECT_NEAR (number (o, "true_peak_max"), -20.0, ! c.vorbis ? 0.05 : lfe ? 3.0 : 0.3) << c.name;

        if (lfe)
        {
            EXPECT_TRUE (isNull (o, "integrated")) << c.name;
            continue;
        }
        if (c.channel == 0)
            front = number (o, "integrated");
        EXPECT_NEAR (number (o, "integrated") - front, c.lufsOverFront, c.vorbis ? 0.1 : 0.015) << c.name; // two decimals each
        if (! c.vorbis)
        {
            EXPECT_NEAR (number (o, "integrated"), ebur128Of (path).integrated, 0.1) << c.name;
        }
    }

    // All six at once, against both peers.
    MusicLike music (rate, 77);
    const auto all = makeBuffer (6, (int) (20.0 * rate), [&] (int c, int i) { return (0.15f + 0.05f * (float) c) * music (c % 2, i + 1000 * c); });
    const auto path = tmp.path ("all.wav");
    ASSERT_TRUE (writeWav (path, all, rate, 24, juce::AudioChannelSet::create5point1()));
    const auto o = jsonLines (meter (tmp, "--json " + quote (path)).out).at (0);
    const auto libebur128 = ebur128Of (path);
    const auto ffmpeg = ffmpegOf (tmp, path);
    std::printf ("[ 5.1 ] I %+7.3f  libebur128 %+7.3f  ffmpeg %+7.3f\n", number (o, "integrated"), libebur128.integrated, ffmpeg.integrated);
    EXPECT_NEAR (number (o, "integrated"), libebur128.integrated, 0.1);
    EXPECT_NEAR (number (o, "integrated"), ffmpeg.integrated, 0.1);
    EXPECT_NEAR (number (o, "true_peak_max"), libebur128.truePeak, 0.3);
}

TEST (MeterTool, AgreesWithLibebur128AndFfmpeg)
{
    struct Case
    {
        const char* name;
        double seconds, rate;
        std::vector<double> gainsDb;
    };
    const Case cases[] = { { "steps", 60.0, 48000.0, { -6.0, -20.0, -12.0, -30.0, -3.0, -15.0, -24.0 } },
                           { "loud", 30.0, 44100.0, { 0.0, -1.0, 1.0 } },
                           { "quiet", 40.0, 96000.0, { -30.0, -40.0, -35.0, -50.0 } } };

    TempFolder tmp;
    for (const auto& c : cases)
    {
        const auto path = tmp.path (std::string (c.name) + ".wav");
        ASSERT_TRUE (writeWav (path, programme (c.seconds, c.rate, 9, c.gainsDb), c.rate, 32));

        const auto run = meter (tmp, "--json " + quote (path));
        ASSERT_EQ (run.status, 0) << run.err;
        const auto o = jsonLines (run.out).at (0);
        const auto lib = ebur128Of (path);
        const auto ff = ffmpegOf (tmp, path);

        std::printf ("[ peers ] %-6s I %+7.3f / %+7.3f / %+7.3f  LRA %6.3f / %6.3f / %6.3f  TP %+6.2f / %+6.2f / %+5.1f"
                     "  (zarnell / libebur128 / ffmpeg)\n", c.name, number (o, "integrated"), lib.integrated, ff.integrated,
                     number (o, "lra"), lib.lra, ff.lra, number (o, "true_peak_max"), lib.truePeak, ff.truePeak);

        EXPECT_NEAR (number (o, "integrated"), lib.integrated, 0.1) << c.name;
        EXPECT_NEAR (number (o, "lra"), lib.lra, 1.0) << c.name;
        EXPECT_NEAR (number (o, "true_peak_max"), lib.truePeak, 0.3) << c.name;
        EXPECT_NEAR (number (o, "integrated"), ff.integrated, 0.1) << c.name;
        EXPECT_NEAR (number (o, "lra"), ff.lra, 1.0) << c.name;
        EXPECT_NEAR (number (o, "true_peak_max"), ff.truePeak, 0.3 + 0.05) << c.name; // ffmpeg prints one decimal
    }
}

TEST (MeterTool, MaximumMomentaryCatchesABurstBetweenTheGridPoints)
{
    // 400 ms of tone from 1.05 s: the file meter evaluates every 10 ms and reads
    // the burst's own level; the plug-in, evaluating every 100 ms, never sees a
    // window that holds all of it.
    TempFolder tmp;
    const double rate = 48000.0;
    const auto gen = [&] (int, int64_t i)
    {
        const double t = (double) i / rate;
        return t >= 1.05 && t < 1.45 ? sine (0.1, 1000.0, rate, i) : 0.0f;
    };
    juce::AudioBuffer<float> audio (2, (int) (3.0 * rate));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, gen (c, i));
    const auto path = tmp.path ("burst.wav");
    ASSERT_TRUE (writeWav (path, audio, rate));

    const auto o = jsonLines (meter (tmp, "--json " + quote (path)).out).at (0);

    ZarnellProcessor plugin;
    plugin.prepareToPlay (rate, 512);
    run (plugin, 3.0, 512, gen);

    std::printf ("[ burst ] file meter %+7.3f  plug-in %+7.3f\n", number (o, "momentary_max"), plugin.lufsMaxM.load());
    EXPECT_NEAR (number (o, "momentary_max"), -20.04, 0.03);
    EXPECT_LT (plugin.lufsMaxM.load(), -20.5f);
}

TEST (MeterTool, IntegratedCoversAProgrammeLongerThanAnHour)
{
    // 70 minutes, made cheap by an 8 kHz mono file: 35 minutes of a tone at
    // -20 dBFS, then 35 at -26. Both halves pass the gates, so the whole
    // programme reads their energy mean; the live meter's last 30 to 60 minutes
    // would read almost only the quieter half.
    TempFolder tmp;
    const double rate = 8000.0;
    const auto half = (int) (35 * 60 * rate);
    juce::AudioBuffer<float> audio (1, 2 * half);
    for (int i = 0; i < 2 * half; ++i)
        audio.setSample (0, i, sine (dbToGain (i < half ? -20.0 : -26.0), 1000.0, rate, i));
    const auto path = tmp.path ("long.wav");
    ASSERT_TRUE (writeWav (path, audio, rate, 16));

    const auto run = meter (tmp, "--json " + quote (path));
    ASSERT_EQ (run.status, 0) << run.err;
    const auto o = jsonLines (run.out).at (0);
    const auto peer = ebur128Of (path);

    // The level of each half, from a short file of each.
    const auto loudPath = tmp.path ("loud.wav"), quietPath = tmp.path ("quiet.wav");
    ASSERT_TRUE (writeWav (loudPath, tone (1, 10.0, rate, -20.0), rate, 16));
    ASSERT_TRUE (writeWav (quietPath, tone (1, 10.0, rate, -26.0), rate, 16));
    const auto halves = jsonLines (meter (tmp, "--json " + quote (loudPath) + " " + quote (quietPath)).out);
    ASSERT_EQ (halves.size(), 2u);
    const double loud = number (halves[0], "integrated"), quiet = number (halves[1], "integrated");
    const double whole = 10.0 * std::log10 ((std::pow (10.0, loud / 10.0) + std::pow (10.0, quiet / 10.0)) / 2.0);

    // The engine's RLB high-pass has unity gain in its pass band (its numerator
    // divided by a0), libebur128's the BS.1770 table's 1, -2, 1: the difference,
    // 0.04 dB at 48 kHz, is 20 log10 (a0) = 0.26 dB at 8 kHz.
    const double k = std::tan (M_PI * 38.13547087602444 / rate), q = 0.5003270373238773;
    const double numerator = 20.0 * std::log10 (1.0 + k / q + k * k);

    std::printf ("[ 70 min ] I %+7.3f  expected %+7.3f  libebur128 %+7.3f (%+.3f)  LRA %5.2f\n", number (o, "integrated"), whole,
                 peer.integrated, numerator, number (o, "lra"));
    EXPECT_NEAR (number (o, "duration_s"), 4200.0, 1e-6);
    EXPECT_NEAR (number (o, "integrated"), whole, 0.02);
    EXPECT_NEAR (number (o, "integrated") + numerator, peer.integrated, 0.1);
    EXPECT_NEAR (number (o, "lra"), 6.0, 0.1);
    EXPECT_GT (std::abs (number (o, "integrated") - quiet), 2.0);
}

TEST (MeterTool, TargetsPresetsAndExitCodes)
{
    TempFolder tmp;
    const auto ebu = tmp.path ("ebu.wav"), loud = tmp.path ("loud.wav");
    ASSERT_TRUE (writeWav (ebu, tone (2, 5.0, 48000.0, -23.0 + 0.04), 48000.0)); // -23.0 LUFS, -23 dBTP
    ASSERT_TRUE (writeWav (loud, tone (2, 5.0, 48000.0, -0.5), 48000.0));       // -0.5 LUFS, -0.5 dBTP

    struct Case
    {
        std::string args;
        int status;
        const char* pass; // "true", "false" or "" (no verdict)
    };
    const Case cases[] = {
        { "--target -23", 0, "true" },
        { "--target -14", 1, "false" },
        { "--target -20 --tolerance 3.5", 0, "true" },
        { "--target -20 --tolerance 2.5", 1, "false" },
        { "--preset 'Broadcast EBU -23'", 0, "true" },
        { "--preset 'broadcast ebu -23'", 0, "true" },
        { "--preset 'Spotify -14'", 1, "false" },
        { "--target -23 --max-true-peak -25", 1, "false" },
        { "", 0, "" },
        { "--preset 'No Such Preset'", 2, "" },
        { "--tolerance 1", 2, "" },
        { "--target -100", 2, "" },
        { "--block 0", 2, "" },
        { "--series-dt 0.015", 2, "" },
        { "--frobnicate", 2, "" },
        { "-j 2 --target -23", 0, "true" },
        { "--jobs=1 --target -23", 0, "true" },
        { "-j 0", 2, "" },
        { "--jobs 1.5", 2, "" },
        { "--csv", 2, "" }, // with --json
    };

    for (const auto& c : cases)
    {
        const auto run = meter (tmp, c.args + " --json " + quote (ebu));
        EXPECT_EQ (run.status, c.status) << c.args << "\n" << run.err;

        if (c.status == 2)
        {
            EXPECT_TRUE (run.out.empty()) << c.args;
            EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
            EXPECT_EQ (run.err.rfind ("zarnell-meter: ", 0), 0u) << run.err;
            continue;
        }

        const auto o = jsonLines (run.out).at (0);
        if (*c.pass == 0)
            EXPECT_FALSE (o.hasProperty ("pass")) << c.args;
        else
            EXPECT_EQ ((bool) o["pass"], std::string (c.pass) == "true") << c.args;
    }

    // Several files: one failure fails the run; the text report says why.
    auto both = meter (tmp, "--target -23 " + quote (ebu) + " " + quote (loud));
    EXPECT_EQ (both.status, 1);
    EXPECT_NE (both.out.find ("PASS"), std::string::npos) << both.out;
    EXPECT_NE (both.out.find ("FAIL: integrated -0.5 LUFS is 22.5 LU above the target; true peak -0.5 dBTP is over -1.0"),
               std::string::npos) << both.out;
}

TEST (MeterTool, UnreadableFilesAreNamedAndTheRestMeasured)
{
    TempFolder tmp;
    const auto good = tmp.path ("good.wav"), garbage = tmp.path ("garbage.wav"), missing = tmp.path ("missing.flac");
    ASSERT_TRUE (writeWav (good, tone (2, 2.0, 48000.0, -20.0), 48000.0));
    {
        std::ofstream out (garbage);
        out << "this is not audio, only text pretending to be a wave file\n";
    }
    ASSERT_TRUE (tmp.dir.getChildFile ("folder.wav").createDirectory());

    const auto run = meter (tmp, "--json " + quote (garbage) + " " + quote (good) + " " + quote (missing) + " "
                                     + quote (tmp.path ("folder.wav")) + " --target -20");
    EXPECT_EQ (run.status, 2);
    const auto objects = jsonLines (run.out);
    ASSERT_EQ (objects.size(), 1u) << run.out;
    EXPECT_EQ (objects[0]["file"].toString().toStdString(), good);
    EXPECT_TRUE ((bool) objects[0]["pass"]);

    std::istringstream lines (run.err);
    std::vector<std::string> errors;
    for (std::string line; std::getline (lines, line);)
        errors.push_back (line);
    ASSERT_EQ (errors.size(), 3u) << run.err;
    EXPECT_EQ (errors[0], "zarnell-meter: " + garbage + ": not an audio file this meter reads (WAV, AIFF, FLAC, Ogg Vorbis or MP3), or damaged");
    EXPECT_EQ (errors[1], "zarnell-meter: " + missing + ": no such file");
    EXPECT_EQ (errors[2], "zarnell-meter: " + tmp.path ("folder.wav") + ": is a folder, not an audio file");
}

TEST (MeterTool, SeriesTiming)
{
    // Five seconds: silence, then a 400 ms burst ending at 2.00 s, then silence.
    TempFolder tmp;
    const double rate = 48000.0;
    const auto audio = makeBuffer (2, (int) (5.0 * rate), [&] (int, int i)
    {
        const double t = i / rate;
        return t >= 1.6 && t < 2.0 ? sine (0.1, 1000.0, rate, i) : 0.0f;
    });
    const auto path = tmp.path ("series.wav");
    ASSERT_TRUE (writeWav (path, audio, rate));

    struct Case
    {
        const char* args;
        double dt;
        int points;
    };
    for (const auto& c : { Case { "--series", 0.1, 50 }, Case { "--series-dt 0.01", 0.01, 500 }, Case { "--series-dt 0.25", 0.25, 20 } })
    {
        const auto run = meter (tmp, std::string ("--json ") + c.args + " " + quote (path));
        ASSERT_EQ (run.status, 0) << run.err;
        const auto o = jsonLines (run.out).at (0);
        const auto series = o["series"];
        EXPECT_NEAR ((double) series["dt"], c.dt, 1e-9) << c.args;
        EXPECT_NEAR ((double) series["t0"], c.dt, 1e-9) << c.args;
        const auto* m = series["M"].getArray();
        const auto* s = series["S"].getArray();
        ASSERT_TRUE (m != nullptr && s != nullptr);
        ASSERT_EQ (m->size(), c.points) << c.args;
        ASSERT_EQ (s->size(), c.points) << c.args;

        // The loudest momentary reading is the window ending with the burst, at 2.00 s.
        int loudest = 0;
        for (int i = 0; i < m->size(); ++i)
            if (! (*m)[i].isVoid() && ((*m)[loudest].isVoid() || (double) (*m)[i] > (double) (*m)[loudest]))
                loudest = i;
        EXPECT_NEAR ((double) series["t0"] + loudest * c.dt, 2.0, 1e-9) << c.args;
        EXPECT_NEAR ((double) (*m)[loudest], number (o, "momentary_max"), 0.006) << c.args;
        EXPECT_TRUE ((*m)[0].isVoid()) << c.args; // silence: no reading

        // The 3 s window ending at 4.5 s holds the whole burst: its loudness less 10 log10 (3 / 0.4).
        const auto at = (int) std::lround (4.5 / c.dt) - 1;
        EXPECT_NEAR ((double) (*s)[at], (double) (*m)[loudest] - 10.0 * std::log10 (7.5), 0.02) << c.args;
        EXPECT_NEAR ((double) (*s)[at], number (o, "short_term_max"), 0.02) << c.args;
    }
}

//==============================================================================
// The HTML report, CSV and parallel batches.

namespace
{
/** Every element under `root` (itself included) with this tag whose class list holds `cls` (any class if empty). */
void collect (const juce::XmlElement& root, const char* tag, const std::string& cls, std::vector<const juce::XmlElement*>& out)
{
    if (root.hasTagName (tag) && (cls.empty() || juce::StringArray::fromTokens (root.getStringAttribute ("class"), " ", "").contains (cls)))
        out.push_back (&root);
    for (const auto* child : root.getChildIterator())
        collect (*child, tag, cls, out);
}

std::vector<const juce::XmlElement*> find (const juce::XmlElement& root, const char* tag, const std::string& cls = {})
{
    std::vector<const juce::XmlElement*> out;
    collect (root, tag, cls, out);
    return out;
}

const juce::XmlElement* byId (const juce::XmlElement& root, const std::string& id)
{
    if (root.getStringAttribute ("id").toStdString() == id)
        return &root;
    for (const auto* child : root.getChildIterator())
        if (const auto* found = byId (*child, id))
            return found;
    return nullptr;
}

/** "m:ss" or "h:mm:ss" in seconds. */
double clockSeconds (const juce::String& text)
{
    double seconds = 0.0;
    for (const auto& part : juce::StringArray::fromTokens (text, ":", ""))
        seconds = seconds * 60.0 + part.getDoubleValue();
    return seconds;
}

/** A plot's scales as a reader finds them: from where its axis labels sit. */
struct Scales
{
    double x0 = 0, xPerSecond = 0, y0 = 0, yPerLu = 0;
    std::vector<std::string> timeLabels;

    double x (double seconds) const { return x0 + xPerSecond * seconds; }
    double y (double lufs) const { return y0 + yPerLu * lufs; }
    double seconds (double px) const { return (px - x0) / xPerSecond; }
    double lufs (double py) const { return (py - y0) / yPerLu; }
};

Scales scalesOf (const juce::XmlElement& svg)
{
    Scales s;
    const auto times = find (svg, "text", "time"), levels = find (svg, "text", "level");
    if (times.size() < 2 || levels.size() < 2)
        return s;
    for (const auto* t : times)
        s.timeLabels.push_back (t->getAllSubText().toStdString());
    const double t0 = clockSeconds (times.front()->getAllSubText()), t1 = clockSeconds (times.back()->getAllSubText());
    s.xPerSecond = (times.back()->getDoubleAttribute ("x") - times.front()->getDoubleAttribute ("x")) / (t1 - t0);
    s.x0 = times.front()->getDoubleAttribute ("x") - s.xPerSecond * t0;
    const double l0 = levels.front()->getAllSubText().getDoubleValue(), l1 = levels.back()->getAllSubText().getDoubleValue();
    s.yPerLu = (levels.back()->getDoubleAttribute ("y") - levels.front()->getDoubleAttribute ("y")) / (l1 - l0);
    s.y0 = levels.front()->getDoubleAttribute ("y") - s.yPerLu * l0;
    return s;
}

/** The vertices of every polyline of a class, in order. */
std::vector<juce::Point<double>> vertices (const juce::XmlElement& svg, const char* cls)
{
    std::vector<juce::Point<double>> points;
    for (const auto* line : find (svg, "polyline", cls))
        for (const auto& pair : juce::StringArray::fromTokens (line->getStringAttribute ("points"), " ", ""))
            points.push_back ({ pair.upToFirstOccurrenceOf (",", false, false).getDoubleValue(),
                                pair.fromFirstOccurrenceOf (",", false, false).getDoubleValue() });
    return points;
}

/** A figures table's cells, by the JSON key of their column. */
std::map<std::string, const juce::XmlElement*> cellsByKey (const juce::XmlElement& table, const juce::XmlElement& row)
{
    std::map<std::string, const juce::XmlElement*> cells;
    const auto heads = find (table, "th");
    const auto data = find (row, "td");
    for (size_t i = 0; i < heads.size() && i < data.size(); ++i)
        if (const auto key = heads[i]->getStringAttribute ("class").toStdString(); ! key.empty())
            cells[key] = data[i];
    return cells;
}

/** A figure cell agrees with the JSON: its data-value is the JSON's number (or
    it is empty where the JSON has null), and it shows that rounded to 0.1. */
void expectFigure (const juce::XmlElement* cell, const juce::var& json, const std::string& key, const std::string& where)
{
    ASSERT_NE (cell, nullptr) << where << " " << key;
    const auto value = json.getProperty (juce::String (key), juce::var());
    if (value.isVoid())
    {
        EXPECT_FALSE (cell->hasAttribute ("data-value")) << where << " " << key;
        return;
    }
    EXPECT_NEAR (cell->getDoubleAttribute ("data-value"), (double) value, 1e-9) << where << " " << key;
    const auto shown = cell->getAllSubText();
    EXPECT_TRUE (std::regex_match (shown.toStdString(), std::regex ("[-+]?[0-9]+\\.[0-9]"))) << where << " " << key << ": " << shown;
    EXPECT_NEAR (shown.getDoubleValue(), (double) value, 0.05 + 1e-9) << where << " " << key;
}

const char* const kFigureKeys[] = { "integrated", "lra", "momentary_max", "short_term_max", "true_peak_max", "sample_peak_max", "plr" };

/** A 1 kHz tone at `quietDb` dBFS stepping up to `loudDb` at `stepAt` seconds,
    with 50 ms of a quarter-rate sine 45 degrees off its crests at `overAt`:
    sample peaks -2 dBFS, true peak +1 dBTP. */
juce::AudioBuffer<float> stepWithOver (double seconds, double rate, double quietDb, double loudDb, double stepAt, double overAt)
{
    return makeBuffer (2, (int) (seconds * rate), [&] (int, int i)
    {
        const double t = i / rate;
        if (t >= overAt && t < overAt + 0.05)
            return (float) (1.12 * std::sin (2.0 * M_PI * 0.25 * i + M_PI / 4.0));
        return sine (dbToGain (t < stepAt ? quietDb : loudDb), 1000.0, rate, i);
    });
}
} // namespace

TEST (MeterToolReport, FiguresAndCurvesAreTheMeasurementsOwn)
{
    // A batch: a step in loudness with a true-peak over, a file that cannot be
    // read, and a file on its target. The report is read as a reader would:
    // figures from the tables, scales from the axis labels.
    TempFolder tmp;
    const double rate = 48000.0;
    const auto step = tmp.path ("step.wav"), broken = tmp.path ("broken.wav"), onTarget = tmp.path ("on target.wav");
    ASSERT_TRUE (writeWav (step, stepWithOver (20.0, rate, -30.0, -15.0, 10.0, 14.0), rate));
    ASSERT_TRUE (writeWav (onTarget, tone (2, 8.0, rate, -23.0 + 0.04), rate));
    std::ofstream (broken) << "not audio";
    const auto html = tmp.path ("report.html");

    const auto run = meter (tmp, "--json --series --target -23 --report " + quote (html) + " " + quote (step) + " " + quote (broken) + " "
                                     + quote (onTarget));
    EXPECT_EQ (run.status, 2) << run.err;
    const auto json = jsonLines (run.out);
    ASSERT_EQ (json.size(), 2u) << run.out;

    const auto text = readText (html);
    EXPECT_EQ (text.find ("<script"), std::string::npos);
    EXPECT_EQ (text.find ("<link"), std::string::npos);
    EXPECT_EQ (text.find (" src="), std::string::npos);
    EXPECT_EQ (text.find ("url(h"), std::string::npos);
    juce::XmlDocument parser (juce::String::fromUTF8 (text.c_str()));
    const auto doc = parser.getDocumentElement();
    ASSERT_NE (doc, nullptr) << "the report is well-formed XML: " << parser.getLastParseError();
    for (const auto* link : find (*doc, "a"))
        EXPECT_TRUE (link->getStringAttribute ("href").startsWith ("#")) << "links stay inside the page";

    // The summary: a row per file in the order given, the unreadable one with its reason.
    const auto* summary = byId (*doc, "summary");
    ASSERT_NE (summary, nullptr);
    const auto rows = find (*find (*summary, "tbody").at (0), "tr");
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (find (*rows[0], "td").at (0)->getAllSubText().toStdString(), step);
    EXPECT_EQ (find (*rows[1], "td").at (0)->getAllSubText().toStdString(), broken);
    EXPECT_EQ (find (*rows[1], "td").at (1)->getAllSubText().toStdString(),
               "cannot be read: not an audio file this meter reads (WAV, AIFF, FLAC, Ogg Vorbis or MP3), or damaged");
    EXPECT_EQ (find (*rows[2], "td").at (0)->getAllSubText().toStdString(), onTarget);

    const std::pair<const juce::XmlElement*, size_t> measured[] = { { rows[0], 0 }, { rows[2], 1 } };
    for (const auto& [row, j] : measured)
    {
        const auto cells = cellsByKey (*summary, *row);
        for (const auto* key : kFigureKeys)
            expectFigure (cells.count (key) ? cells.at (key) : nullptr, json[j], key, "summary");
        EXPECT_EQ (find (*row, "td").back()->getAllSubText(), (bool) json[j]["pass"] ? "PASS" : "FAIL");
    }
    EXPECT_EQ (byId (*doc, "file-2"), nullptr) << "no section for the unreadable file";

    // Each file's own figures table and plot.
    const std::pair<const char*, size_t> sections[] = { { "file-1", 0 }, { "file-3", 1 } };
    for (const auto& [id, j] : sections)
    {
        const auto* section = byId (*doc, id);
        ASSERT_NE (section, nullptr) << id;
        const auto* table = find (*section, "table", "figures").at (0);
        const auto cells = cellsByKey (*table, *find (*find (*table, "tbody").at (0), "tr").at (0));
        for (const auto* key : kFigureKeys)
            expectFigure (cells.count (key) ? cells.at (key) : nullptr, json[j], key, id);

        const auto* svg = find (*section, "svg").at (0);
        const auto scales = scalesOf (*svg);
        ASSERT_GT (scales.xPerSecond, 0.0) << id;
        ASSERT_LT (scales.yPerLu, 0.0) << id << ": louder is higher";

        // Every vertex of the curves is a reading of the series, where the
        // series says, within a pixel (levels below the plot sit on its floor).
        const auto series = json[j]["series"];
        const double dt = series["dt"];
        const double floor = scales.lufs (find (*svg, "rect", "area").at (0)->getDoubleAttribute ("y")
                                          + find (*svg, "rect", "area").at (0)->getDoubleAttribute ("height"));
        for (const auto& [cls, key] : { std::pair { "momentary", "M" }, std::pair { "short-term", "S" } })
        {
            const auto* values = series[key].getArray();
            ASSERT_NE (values, nullptr);
            const auto points = vertices (*svg, cls);
            int readings = 0;
            for (const auto& v : *values)
                readings += v.isVoid() ? 0 : 1;
            EXPECT_EQ ((int) points.size(), readings) << id << " " << cls;

            for (const auto& p : points)
            {
                const auto i = (int) std::lround (scales.seconds (p.x) / dt) - 1;
                ASSERT_TRUE (i >= 0 && i < values->size()) << id << " " << cls << " x " << p.x;
                ASSERT_FALSE ((*values)[i].isVoid()) << id << " " << cls << " " << i;
                EXPECT_NEAR (p.x, scales.x ((i + 1) * dt), 1.0) << id << " " << cls << " " << i;
                EXPECT_NEAR (p.y, scales.y (std::max (floor, (double) (*values)[i])), 1.0) << id << " " << cls << " " << i;
            }
        }

        // The running integrated ends at the integrated loudness.
        const auto integrated = vertices (*svg, "integrated");
        ASSERT_FALSE (integrated.empty()) << id;
        EXPECT_NEAR (integrated.back().y, scales.y (number (json[j], "integrated")), 1.0) << id;
        EXPECT_NEAR (integrated.back().x, scales.x (number (json[j], "duration_s")), 1.0) << id;
    }

    // The step: at -30 until 10.0 s (the 400 ms window still all quiet), the
    // first reading over the middle at 10.1 s, at -15 from 10.4 s on.
    const auto* svg = find (*byId (*doc, "file-1"), "svg").at (0);
    const auto scales = scalesOf (*svg);
    const auto momentary = vertices (*svg, "momentary");
    const auto firstLoud = std::find_if (momentary.begin(), momentary.end(), [&] (auto p) { return scales.lufs (p.y) > -22.5; });
    ASSERT_NE (firstLoud, momentary.end());
    EXPECT_NEAR (firstLoud->x, scales.x (10.1), 1.0);
    for (const auto& p : momentary)
    {
        const double t = scales.seconds (p.x);
        if (t > 0.4 - 1e-6 && t < 10.0 + 1e-6) // before 0.4 s the window reaches back into silence
        {
            EXPECT_NEAR (p.y, scales.y (-30.04), 1.0) << t;
        }
        else if (t > 10.4 - 1e-6 && (t < 14.0 || t > 14.5))
        {
            EXPECT_NEAR (p.y, scales.y (-15.04), 1.0) << t;
        }
    }

    // The LRA band spans the LRA; the target line sits at the target.
    const auto* band = find (*svg, "rect", "lra").at (0);
    EXPECT_NEAR (band->getDoubleAttribute ("data-high") - band->getDoubleAttribute ("data-low"), number (json[0], "lra"), 0.05);
    EXPECT_NEAR (band->getDoubleAttribute ("y"), scales.y (band->getDoubleAttribute ("data-high")), 1.0);
    EXPECT_NEAR (band->getDoubleAttribute ("y") + band->getDoubleAttribute ("height"), scales.y (band->getDoubleAttribute ("data-low")), 1.0);
    EXPECT_NEAR (find (*svg, "line", "target").at (0)->getDoubleAttribute ("y1"), scales.y (-23.0), 1.0);

    // The true-peak over, marked above where it happened; none in the quiet file.
    const auto marks = find (*svg, "path", "true-peak");
    ASSERT_EQ (marks.size(), 1u) << "one place over -1 dBTP";
    EXPECT_GE (marks[0]->getDoubleAttribute ("data-seconds"), 14.0);
    EXPECT_LE (marks[0]->getDoubleAttribute ("data-seconds"), 14.05);
    EXPECT_NEAR (marks[0]->getDoubleAttribute ("data-dbtp"), number (json[0], "true_peak_max"), 0.011);
    const auto tip = juce::StringArray::fromTokens (marks[0]->getStringAttribute ("d"), " ", "")[2]; // "L x,y"
    EXPECT_NEAR (tip.substring (1).upToFirstOccurrenceOf (",", false, false).getDoubleValue(),
                 scales.x (marks[0]->getDoubleAttribute ("data-seconds")), 1.0);
    EXPECT_TRUE (find (*find (*byId (*doc, "file-3"), "svg").at (0), "path", "true-peak").empty());
}

TEST (MeterToolReport, LongProgrammeIsCutToThePlotKeepingEachColumnsLoudest)
{
    // 61 minutes (8 kHz mono keeps it cheap): -30 dBFS with two seconds at -10
    // half-way. Cut to the plot's width, the curves keep the burst; the time
    // axis reads h:mm:ss, and the report stays small.
    TempFolder tmp;
    const double rate = 8000.0, burstAt = 1830.0;
    juce::AudioBuffer<float> audio (1, (int) (61 * 60 * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / rate;
        audio.setSample (0, i, sine (dbToGain (t >= burstAt && t < burstAt + 2.0 ? -10.0 : -30.0), 1000.0, rate, i));
    }
    const auto path = tmp.path ("long.wav"), html = tmp.path ("long.html");
    ASSERT_TRUE (writeWav (path, audio, rate, 16));

    const auto run = meter (tmp, "--json --report " + quote (html) + " " + quote (path));
    ASSERT_EQ (run.status, 0) << run.err;
    const auto o = jsonLines (run.out).at (0);
    const auto text = readText (html);
    EXPECT_LT (text.size(), 200000u);
    const auto doc = juce::XmlDocument::parse (juce::String (text));
    ASSERT_NE (doc, nullptr);
    const auto* svg = find (*doc, "svg").at (0);
    const auto scales = scalesOf (*svg);
    for (const auto& label : scales.timeLabels)
        EXPECT_TRUE (std::regex_match (label, std::regex ("[0-9]:[0-5][0-9]:[0-5][0-9]"))) << label;

    const auto areaWidth = find (*svg, "rect", "area").at (0)->getDoubleAttribute ("width");
    for (const auto& [cls, key] : { std::pair { "momentary", "momentary_max" }, std::pair { "short-term", "short_term_max" } })
    {
        const auto points = vertices (*svg, cls);
        EXPECT_LE ((double) points.size(), areaWidth) << cls;
        EXPECT_GT ((double) points.size(), areaWidth * 0.9) << cls;
        const auto top = std::min_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
        EXPECT_NEAR (top->y, scales.y (number (o, key)), 1.0) << cls;
        EXPECT_NEAR (top->x, scales.x (burstAt + 1.0), 2.0) << cls;
    }
}

TEST (MeterTool, CsvRoundTripsTheJsonFigures)
{
    // Python's csv module reads the CSV back; every cell is the JSON's value.
    TempFolder tmp;
    const auto silent = tmp.path ("silence.wav"), named = tmp.path ("take, \"best\".wav");
    ASSERT_TRUE (tmp.dir.getChildFile ("other").createDirectory());
    const auto sameStem = tmp.path ("other/silence.flac");
    ASSERT_TRUE (writeWav (silent, makeBuffer (2, 48000 * 4, [] (int, int) { return 0.0f; }), 48000.0, 16));
    ASSERT_TRUE (writeWav (named, stepWithOver (12.0, 48000.0, -26.0, -18.0, 6.0, 3.0), 48000.0));
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (writeAudio (sameStem, flac, tone (1, 4.0, 44100.0, -12.0), 44100.0, 24));
    const auto files = quote (silent) + " " + quote (named) + " " + quote (sameStem);

    auto toJson = [&] (const std::string& csvPath)
    {
        const auto run = shell (tmp, "python3 -c 'import csv, json, sys; print(json.dumps(list(csv.DictReader(open(sys.argv[1], newline=\"\")))))' "
                                         + quote (csvPath));
        return juce::JSON::parse (juce::String (run.out));
    };

    for (const std::string target : { "", "--target -20 " })
    {
        const auto csv = meter (tmp, target + "--csv " + files), json = meter (tmp, target + "--json " + files);
        ASSERT_EQ (csv.status, json.status) << csv.err;
        EXPECT_EQ (csv.err, json.err);
        std::ofstream (tmp.path ("figures.csv")) << csv.out;
        const auto rows = toJson (tmp.path ("figures.csv"));
        const auto objects = jsonLines (json.out);
        ASSERT_TRUE (rows.isArray()) << csv.out;
        ASSERT_EQ ((size_t) rows.size(), objects.size()) << csv.out;

        for (size_t i = 0; i < objects.size(); ++i)
        {
            const auto& props = objects[i].getDynamicObject()->getProperties();
            const auto& cells = rows[(int) i].getDynamicObject()->getProperties();
            ASSERT_EQ (cells.size(), props.size()) << "the same keys " << target;
            for (int k = 0; k < props.size(); ++k)
                EXPECT_EQ (cells.getName (k).toString(), props.getName (k).toString()) << "in the same order";
            for (const auto& p : props)
            {
                const auto cell = rows[(int) i].getProperty (p.name, juce::var()).toString();
                if (p.value.isVoid())
                    EXPECT_TRUE (cell.isEmpty()) << p.name.toString();
                else if (p.value.isBool())
                    EXPECT_EQ (cell, (bool) p.value ? "true" : "false") << p.name.toString();
                else if (p.value.isString())
                    EXPECT_EQ (cell, p.value.toString()) << p.name.toString();
                else
                    EXPECT_DOUBLE_EQ (cell.getDoubleValue(), (double) p.value) << p.name.toString() << " " << target;
            }
        }
    }

    // The series, one CSV per file; two files of one name get two CSV files.
    const auto dir = tmp.path ("series");
    const auto json = meter (tmp, "--json --series-dt 0.25 --series-csv " + quote (dir) + " " + files);
    ASSERT_EQ (json.status, 0) << json.err;
    const auto objects = jsonLines (json.out);
    const char* csvNames[] = { "silence.csv", "take, \"best\".csv", "silence-2.csv" };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto csvPath = dir + "/" + csvNames[i];
        EXPECT_EQ (readText (csvPath).substr (0, 24), "t,momentary,short_term\r\n") << csvNames[i];
        const auto rows = toJson (csvPath);
        const auto series = objects[i]["series"];
        ASSERT_EQ (rows.size(), series["M"].size()) << csvNames[i];
        for (int k = 0; k < rows.size(); ++k)
        {
            EXPECT_DOUBLE_EQ (rows[k]["t"].toString().getDoubleValue(), 0.25 * (k + 1));
            for (const auto& [column, key] : { std::pair { "momentary", "M" }, std::pair { "short_term", "S" } })
            {
                const auto cell = rows[k].getProperty (column, {}).toString();
                const auto value = series[key][k];
                if (value.isVoid())
                    EXPECT_TRUE (cell.isEmpty()) << csvNames[i] << " " << k;
                else
                    EXPECT_DOUBLE_EQ (cell.getDoubleValue(), (double) value) << csvNames[i] << " " << k;
            }
        }
    }
}

TEST (MeterTool, ParallelJobsWriteWhatASerialRunWrites)
{
    // Files of different lengths, so that they finish out of order, and one
    // that cannot be read: every output the same bytes with -j 1 and -j 2
    // (true peak in-line) and with -j 8 (more cores than files: true peak on
    // threads of its own).
    TempFolder tmp;
    std::vector<std::string> paths;
    const double seconds[] = { 9.0, 1.0, 5.0, 0.0, 3.0, 2.0 };
    for (size_t i = 0; i < std::size (seconds); ++i)
    {
        paths.push_back (tmp.path ("f" + std::to_string (i) + ".wav"));
        if (seconds[i] == 0.0)
            std::ofstream (paths.back()) << "not audio";
        else
            ASSERT_TRUE (writeWav (paths.back(), programme (seconds[i], 48000.0, (uint32_t) i + 1, { -10.0 - 2.0 * (double) i }), 48000.0));
    }
    std::string files;
    for (const auto& p : paths)
        files += " " + quote (p);

    for (const std::string args : { "--target -16", "--json --series --target -16", "--csv" })
    {
        std::vector<::Run> runs;
        for (const std::string jobs : { "-j 1", "-j2", "--jobs 8" })
        {
            const auto dir = tmp.path ("out" + jobs);
            runs.push_back (meter (tmp, jobs + " " + args + " --report " + quote (dir + "/r.html") + " --series-csv " + quote (dir) + files));
            runs.back().out += readText (dir + "/r.html");
            for (size_t i = 0; i < paths.size(); ++i)
                runs.back().out += readText (dir + "/f" + std::to_string (i) + ".csv");
        }
        EXPECT_EQ (runs[0].status, 2) << args;
        for (size_t r = 1; r < runs.size(); ++r)
        {
            EXPECT_EQ (runs[r].status, runs[0].status) << args;
            EXPECT_EQ (runs[r].err, runs[0].err) << args;
            EXPECT_EQ (runs[r].out, runs[0].out) << args;
        }
        EXPECT_NE (runs[0].err.find ("f3.wav"), std::string::npos) << runs[0].err;
    }
}

//==============================================================================
// --serve runs the plug-in's meter server: it takes ports, so these run with
// the server tests, one at a time.

namespace
{
/** The program started with its standard output in a file. */
struct Child
{
    pid_t pid = -1;
    std::string outPath;

    /** `name` names the output file: each child needs its own, or a reader
        could take a finished child's address for the new one's. */
    Child (const TempFolder& tmp, const std::string& name, const std::vector<std::string>& args)
        : outPath (tmp.path (name + ".txt"))
    {
        pid = fork();
        if (pid == 0)
        {
            const int fd = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2 (fd, 1);
            std::vector<char*> argv { const_cast<char*> (kMeter.c_str()) };
            for (const auto& a : args)
                argv.push_back (const_cast<char*> (a.c_str()));
            argv.push_back (nullptr);
            execv (kMeter.c_str(), argv.data());
            _exit (127);
        }
    }

    ~Child()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    /** The port of the printed address, waiting up to 10 s for it. */
    int waitForPort()
    {
        for (int i = 0; i < 200; ++i)
        {
            std::smatch m;
            const auto text = readText (outPath);
            if (std::regex_search (text, m, std::regex ("Zarnell meters: http://[^:]+:([0-9]+)/m/all")))
                return std::stoi (m[1]);
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        return -1;
    }

    /** Exit status after SIGINT, or -1 if it is still running after 10 s. */
    int interrupt()
    {
        kill (pid, SIGINT);
        for (int i = 0; i < 200; ++i)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        return -1;
    }
};

bool portIsFree (int port)
{
    juce::StreamingSocket s;
    return s.createListener (port, "127.0.0.1");
}

std::string getData (int port)
{
    RawClient client (port);
    client.send ("GET /data HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const auto response = client.readAll (3000);
    const auto body = response.find ("\r\n\r\n");
    return body == std::string::npos ? std::string() : response.substr (body + 4);
}
} // namespace

TEST (MeterToolServe, PlaysServesAndStopsCleanlyOnSigint)
{
    TempFolder tmp;
    const auto path = tmp.path ("short.wav");
    ASSERT_TRUE (writeWav (path, tone (2, 1.0, 48000.0, -20.0), 48000.0));

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
    };
    for (const auto& c : { Case { "file", { "--serve", "--loop", path } }, Case { "demo", { "--demo" } } })
    {
        Child child (tmp, c.name, c.args);
        const int port = child.waitForPort();
        ASSERT_GT (port, 0) << c.name << ": " << readText (child.outPath);
        // The QR code follows the address line; a slow (sanitized) build may
        // still be printing it when the port is already known.
        for (int i = 0; i < 100 && readText (child.outPath).find ("\u2588") == std::string::npos; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_NE (readText (child.outPath).find ("\u2588"), std::string::npos) << "the QR code";

        // The meters move while the programme plays: the tone's momentary
        // loudness, once its first 400 ms have filled the window.
        const bool file = std::string (c.name) == "file";
        double momentary = -100.0;
        for (int i = 0; i < 300; ++i)   // up to 30 s: a loaded machine starts playback late
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            momentary = (double) juce::JSON::parse (juce::String (getData (port))).getProperty ("momentary", -100.0);
            if (file ? std::abs (momentary + 20.04) < 0.05 : momentary > -60.0)
                break;
        }
        if (file)
            EXPECT_NEAR (momentary, -20.04, 0.05);
        else
            EXPECT_GT (momentary, -60.0);

        EXPECT_EQ (child.interrupt(), 0) << c.name;
        EXPECT_TRUE (portIsFree (port)) << c.name;
    }
}

TEST (MeterToolServe, DemoNeedlesSwingAroundZeroVu)
{
    // What a newcomer sees in the first minute of --demo, read from /data
    // every 0.5 s: needles that spend much of it near 0 VU and touch the red,
    // and a loudness that passes through the default target.
    TempFolder tmp;
    Child child (tmp, "demo", { "--demo" });
    const int port = child.waitForPort();
    ASSERT_GT (port, 0) << readText (child.outPath);

    auto snapshot = [&] { return juce::JSON::parse (juce::String (getData (port))); };
    bool playing = false;
    for (int i = 0; i < 300 && ! playing; ++i) // up to 30 s: a loaded machine starts playback late
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        playing = (double) snapshot().getProperty ("momentary", -100.0) > -60.0;
    }
    ASSERT_TRUE (playing);

    struct Needle
    {
        const char* key;
        int nearZero = 0, red = 0;
    };
    Needle needles[] = { { "vuL" }, { "vuR" } };
    double quietestShortTerm = 0.0, loudestShortTerm = -100.0;
    constexpr int readings = 120;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < readings; ++i)
    {
        next += std::chrono::milliseconds (500);
        std::this_thread::sleep_until (next);
        const auto data = snapshot();
        for (auto& n : needles)
        {
            const double vu = data.getProperty (n.key, -60.0);
            n.nearZero += std::abs (vu) <= 3.0 ? 1 : 0;
            n.red += vu > 0.0 ? 1 : 0;
        }
        const double s = data.getProperty ("shortTerm", -100.0);
        quietestShortTerm = std::min (quietestShortTerm, s);
        loudestShortTerm = std::max (loudestShortTerm, s);
    }

    for (const auto& n : needles)
    {
        std::printf ("[ demo ] %s within 3 VU of 0: %d %%, over 0 VU: %d of %d readings\n", n.key, 100 * n.nearZero / readings, n.red, readings);
        EXPECT_GE (n.nearZero, readings * 35 / 100) << n.key;
        EXPECT_GE (n.red, 1) << n.key;
    }
    EXPECT_LT (quietestShortTerm, -23.0) << "the short-term loudness falls below the default target";
    EXPECT_GT (loudestShortTerm, -23.0) << "and rises above it";
    EXPECT_EQ (child.interrupt(), 0);
}
