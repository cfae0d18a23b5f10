/*
 * Recomputes the meter figures for the cases in FigureCases.h and compares them, text for text,
 * with the golden file. liveFigures runs a MeteringChain as the plug-in does, at each block size,
 * and writes one line every half second. fileFigures sets the chain up for a whole-programme file
 * measurement and writes its final figures and series digests. keyOf reduces a line to its case,
 * which goldenLines uses as its index and each test uses to find the kept line to compare.
 */
#include "FigureCases.h"
#include "metering/MeteringChain.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace zarnell::test;
using namespace zarnell::test::figures;
using cvn::master::MeteringChain;

namespace
{
std::string liveLine (const cvn::master::MeterReadings& r, const cvn::meters::PhaseFeed& feed)
{
    // Each value is written in hexadecimal float form, so equal text means equal bits, not equal
    // rounding.
    std::string s;
    auto add = [&] (const char* key, const std::atomic<float>& v)
    {
        s += " ";
        s += key;
        s += "=";
        s += hex (v.load());
    };
    add ("peakL", r.peakL);
    add ("peakR", r.peakR);
    add ("vuL", r.vuL);
    add ("vuR", r.vuR);
    add ("rmsL", r.rmsL);
    add ("rmsR", r.rmsR);
    add ("rmsCombined", r.rmsCombined);
    add ("samplePeakHold", r.samplePeakHold);
    add ("momentary", r.momentary);
    add ("shortTerm", r.shortTerm);
    add ("integrated", r.integrated);
    add ("rolling", r.rolling);
    add ("lra", r.lra);
    add ("truePeakL", r.truePeakL);
    add ("truePeakR", r.truePeakR);
    add ("truePeakMax", r.truePeakMax);
    add ("lufsMaxM", r.lufsMaxM);
    add ("correlation", feed.correlation);
    return s;
}

/** The live meter as the plug-in runs it, with the settings changed and the
    measurement restarted part-way, as a user would. */
std::vector<std::string> liveFigures (int block)
{
    cvn::master::MeterReadings readings;
    cvn::master::MeterSettings settings;
    cvn::meters::PhaseFeed feed;
    MeteringChain chain (readings, settings, feed);
    chain.prepare (kLiveRate, block);

    Programme programme (kLiveRate);
    // There are 16 * 48000 = 768000 samples in total, with a report every 24000, which gives 32
    // lines.
    const auto total = (int64_t) (kLiveSeconds * kLiveRate), every = (int64_t) (0.5 * kLiveRate);
    juce::AudioBuffer<float> b (2, block);
    std::vector<std::string> lines;

    for (int64_t done = 0, nextReport = every; done < total;)
    {
        // The last block is cut down to the samples that remain.
        const int n = (int) std::min<int64_t> (block, total - done);
        // The arguments keep no old content and avoid reallocating, so the buffer can shrink to n
        // without a new allocation.
        b.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, programme (c, done + i));

        const double t = (double) done / kLiveRate, length = (double) n / kLiveRate;
        // The window is one block long, so exactly one block starts in it and the settings change
        // once at any block size.
        if (t >= 4.0 && t < 4.0 + length)
        {
            settings.vuSpeed.store ((int) cvn::master::VuMode::traditional);
            settings.referenceLevel.store (-18.0f);
        }
        if (t >= 9.0 && t < 9.0 + length)
        {
            settings.vuSpeedMs.store (300.0f);
            chain.requestReset();
            chain.showReset();
        }

        chain.process (b);
        done += n;
        // With 512-sample blocks, 24000 is not a multiple of 512, so the report comes at the end
        // of the block that passes the mark. The line carries nextReport rather than done, so the
        // keys are the same for every block size.
        if (done >= nextReport)
        {
            lines.push_back ("live block=" + std::to_string (block) + " t=" + std::to_string (nextReport)
                             + liveLine (readings, feed));
            nextReport += every;
        }
    }
    return lines;
}

/** A file measurement as the command-line meter configures it. */
std::string fileFigures (const FileCase& fc)
{
    cvn::master::MeterReadings readings;
    cvn::master::MeterSettings settings;
    cvn::meters::PhaseFeed phaseFeed;
    MeteringChain chain (readings, settings, phaseFeed);

    // Rounding gives exact totals, such as 70 * 60 * 8000 = 33600000 samples.
    const auto total = (int64_t) std::llround (fc.seconds * fc.rate);
    MeteringChain::Configuration config;
    config.numChannels = fc.channels;
    config.lfeChannel = fc.lfeChannel;
    config.wholeProgramme = true;
    config.expectedSamples = total;
    config.tenMillisecondSteps = true;
    config.seriesStepSeconds = fc.seriesStep;
    chain.configure (config);
    chain.prepare (fc.rate, fc.block);

    Programme programme (fc.rate);
    feed (fc.channels, total, fc.block, [&] (int c, int64_t i) { return programme (c, i); },
          [&] (juce::AudioBuffer<float>& b) { chain.process (b); });

    const auto f = chain.getFigures();
    std::ostringstream out;
    out << "file " << fc.name << " integrated=" << hex (f.integrated) << " lra=" << hex (f.lra)
        << " momentaryMax=" << hex (f.momentaryMax) << " shortTermMax=" << hex (f.shortTermMax)
        << " shortTerm=" << hex (f.shortTerm) << " truePeakMax=" << hex (f.truePeakMax)
        << " samplePeakMax=" << hex (f.samplePeakMax) << " samples=" << f.samplesPerChannel
        << " M[" << digest (chain.getMomentarySeries()) << "] S[" << digest (chain.getShortTermSeries()) << "]";
    return out.str();
}

/** A line's case: "live block=64 t=24000" or "file mono-44k1", the words before its figures. */
std::string keyOf (const std::string& line)
{
    // A live line's key is its first three words, as in "live block=64 t=24000", and a file line's
    // is its first two. For "file mono-44k1 ...", the first find stops at index 4 and the second
    // at the space after the name.
    const int words = line.rfind ("live", 0) == 0 ? 3 : 2;
    size_t end = 0;
    for (int w = 0; w < words && end != std::string::npos; ++w)
        end = line.find (' ', end + (w > 0 ? 1 : 0));
    return line.substr (0, end);
}

std::map<std::string, std::string> goldenLines()
{
    std::ifstream in (ZARNELL_GOLDEN_FIGURES);
    std::map<std::string, std::string> lines;
    // A missing file gives an empty map. When two lines share a key, the later one wins.
    for (std::string line; std::getline (in, line);)
        lines[keyOf (line)] = line;
    return lines;
}
} // namespace

TEST (GoldenFigures, LiveReadingsAtEveryBlockSizeAreThoseKept)
{
    const auto golden = goldenLines();
    ASSERT_FALSE (golden.empty()) << "missing " << ZARNELL_GOLDEN_FIGURES;

    for (const int block : kLiveBlockSizes)
    {
        const auto lines = liveFigures (block);
        // Each block size must give kLiveSeconds * 2 = 32 lines.
        ASSERT_EQ (lines.size(), (size_t) (kLiveSeconds * 2));
        for (const auto& line : lines)
        {
            const auto kept = golden.find (keyOf (line));
            ASSERT_NE (kept, golden.end()) << line;
            EXPECT_EQ (line, kept->second);
        }
    }
}

TEST (GoldenFigures, FileFiguresAndSeriesAreThoseKept)
{
    const auto golden = goldenLines();
    for (const auto& fc : kFileCases)
    {
        const auto line = fileFigures (fc);
        // This test does not check for an empty map; with no golden file it fails at the first
        // case's lookup.
        const auto kept = golden.find (keyOf (line));
        ASSERT_NE (kept, golden.end()) << line;
        EXPECT_EQ (line, kept->second);
    }
}
