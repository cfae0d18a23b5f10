#include "FeedUtils.h"
#include "RenderUtils.h"
#include "../TestSignals.h"
#include "displays/LabRtaMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zarnell::test;
using cvn::meters::LabRtaMeter;
using cvn::meters::PhaseFeed;
using cvn::meters::RtaAnalysis;

namespace
{
float sine1k (int i) { return sine (1.0, 1000.0, 48000.0, i); }

// The column whose frequency band holds f, for n columns over 20 Hz .. 20 kHz.
int columnOf (double hz, int n) { return (int) std::floor (n * std::log (hz / 20.0) / std::log (1000.0)); }

size_t loudestColumn (const std::vector<float>& cols)
{
    return (size_t) (std::max_element (cols.begin(), cols.end()) - cols.begin());
}
} // namespace

TEST (RtaMaths, SilenceReadsTheFloor)
{
    PhaseFeed feed;
    RtaAnalysis rta;
    EXPECT_FLOAT_EQ (rta.getWindowGain(), 1.0f / 512.0f);
    rta.analyse (feed, 100);

    for (float level : rta.getBinLevels())
        ASSERT_NEAR (level, -180.0f, 0.01f);
    ASSERT_EQ (rta.getRawColumns().size(), 100u);
    for (const auto* cols : { &rta.getRawColumns(), &rta.getSmoothedColumns(), &rta.getPeakColumns() })
        for (float v : *cols)
            ASSERT_EQ (v, -72.0f);
}

TEST (RtaMaths, MidSignalLevelsAtTheOneKilohertzColumn)
{
    struct Row
    {
        const char* name;
        float leftGain, rightGain;
        float lowestDb, highestDb;   // of the loudest column; a silent mid leaves everything at the floor
    };
    // A 1 kHz sine falls between two bins at 48 kHz: the Hann window's
    // scalloping costs up to 1.42 dB.
    const Row rows[] = { { "both channels", 1.0f, 1.0f, -1.5f, 0.05f },
                         { "left only", 1.0f, 0.0f, -6.02f - 1.5f, -6.0f },
                         { "pure side", 1.0f, -1.0f, -72.0f, -72.0f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PhaseFeed feed;
        fill (feed, [&] (int ch, int i) { return (ch == 0 ? row.leftGain : row.rightGain) * sine1k (i); });
        RtaAnalysis rta;
        rta.analyse (feed, 100);

        const auto& cols = rta.getRawColumns();
        const float loudest = *std::max_element (cols.begin(), cols.end());
        EXPECT_GE (loudest, row.lowestDb);
        EXPECT_LE (loudest, row.highestDb);
        if (row.highestDb > -72.0f)
        {
            EXPECT_NEAR ((int) loudestColumn (cols), columnOf (1000.0, 100), 1);
        }
    }
}

TEST (RtaMaths, TheFrequencyAxisFollowsTheSampleRate)
{
    // A 1 kHz sine lands on the 1k column at the rate it was sampled at; read
    // as 48 kHz audio, 96 kHz material would show it an octave low.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        PhaseFeed feed;
        fill (feed, [&] (int, int i) { return sine (1.0, 1000.0, rate, i); });
        RtaAnalysis rta (rate);
        rta.analyse (feed, 200);
        EXPECT_NEAR ((int) loudestColumn (rta.getRawColumns()), columnOf (1000.0, 200), 1);
    }
    PhaseFeed feed;
    fill (feed, [&] (int, int i) { return sine (1.0, 1000.0, 96000.0, i); });
    RtaAnalysis misread (48000.0);
    misread.analyse (feed, 200);
    EXPECT_NEAR ((int) loudestColumn (misread.getRawColumns()), columnOf (500.0, 200), 1);

    // The bins each column reads are worked out once per column count and
    // rate: a new rate or count on the same analysis takes new ones.
    PhaseFeed at48k;
    fill (at48k, [&] (int, int i) { return sine (1.0, 1000.0, 48000.0, i); });
    RtaAnalysis follows (48000.0);
    struct Step
    {
        double rate;
        int columns;
    };
    for (const auto& step : { Step { 48000.0, 200 }, Step { 96000.0, 200 }, Step { 96000.0, 120 }, Step { 48000.0, 120 } })
    {
        SCOPED_TRACE (juce::String (step.rate) + " Hz, " + juce::String (step.columns) + " columns");
        follows.setSampleRate (step.rate);
        follows.analyse (step.rate == 48000.0 ? at48k : feed, step.columns);
        EXPECT_NEAR ((int) loudestColumn (follows.getRawColumns()), columnOf (1000.0, step.columns), 1);
    }
}

TEST (RtaMaths, ColumnsFollowThePlotWidth)
{
    struct Row
    {
        float width;
        int columns;
    };
    for (const auto& r : { Row { 10, 24 }, Row { 100, 100 }, Row { 500, 320 }, Row { 23.6f, 24 }, Row { 187.4f, 187 } })
        EXPECT_EQ (RtaAnalysis::columnsForWidth (r.width), r.columns) << r.width;

    // In the tile: the plot is the tile less 6 on each side; a content width
    // under 30 or a plot under 20 high draws no plot and analyses nothing.
    struct TileRow
    {
        int w, h;
        size_t columns;
    };
    PhaseFeed feed;
    for (const auto& r : { TileRow { 112, 150, 100 }, TileRow { 512, 150, 320 }, TileRow { 41, 150, 0 }, TileRow { 200, 50, 0 } })
    {
        SCOPED_TRACE (juce::String (r.w) + " x " + juce::String (r.h));
        LabRtaMeter tile ("RTA", &feed);
        tile.setPalette (&cvn::shell::palettes()[0]);
        tile.setSize (r.w, r.h);
        tile.timerTick();
        EXPECT_EQ (tile.getAnalysis().getRawColumns().size(), r.columns);
    }
}

TEST (RtaMaths, InstantRiseThenReleaseAndFallingPeakLine)
{
    PhaseFeed feed;
    fill (feed, [] (int, int i) { return sine1k (i); });
    RtaAnalysis rta;
    rta.analyse (feed, 100);
    EXPECT_EQ (rta.getSmoothedColumns(), rta.getRawColumns()) << "the curve rises at once";
    EXPECT_EQ (rta.getPeakColumns(), rta.getRawColumns());

    const size_t k = loudestColumn (rta.getRawColumns());
    float curve = rta.getSmoothedColumns()[k];
    float peak = rta.getPeakColumns()[k];

    fill (feed, [] (int, int) { return 0.0f; });
    for (int step = 1; step <= 12; ++step)
    {
        SCOPED_TRACE (step);
        rta.analyse (feed, 100);
        curve += 0.35f * (-72.0f - curve);
        peak = std::max (peak - 13.0f / 6.0f, curve);
        EXPECT_NEAR (rta.getSmoothedColumns()[k], curve, 1.0e-4f);
        EXPECT_NEAR (rta.getPeakColumns()[k], peak, 1.0e-4f);
    }
    EXPECT_GT (rta.getPeakColumns()[k], rta.getSmoothedColumns()[k]) << "the peak line still above the curve";

    rta.analyse (feed, 120);
    EXPECT_EQ (rta.getPeakColumns(), std::vector<float> (120, -72.0f)) << "a new column count restarts at the floor";
}

TEST (RtaTile, SinePeakIsDrawnAtTheOneKilohertzLine)
{
    PhaseFeed feed;
    fill (feed, [] (int, int i) { return sine1k (i); });
    LabRtaMeter tile ("RTA", &feed);
    tile.setPalette (&cvn::shell::palettes()[0]);
    tile.setSize (200, 236);
    EXPECT_TRUE (tile.timerTick());
    const auto image = render (tile, juce::Colours::black);
    saveArtefact (image, "tile_rta_1k_sine");

    // Plot (6, 25, 188, 204): 0 dB lies 1/13 of its height below the top,
    // 1 kHz at log10(50) / 3 of its width.
    const auto plot = LabRtaMeter::plotArea ({ 6, 23, 188, 208 });
    ASSERT_EQ (plot, juce::Rectangle<float> (6, 25, 188, 204));
    int topY = -1, topX = -1;
    for (int y = (int) plot.getY() + 1; y < (int) plot.getBottom() - 16 && topY < 0; ++y)
        for (int x = (int) plot.getX() + 1; x < (int) plot.getRight() - 1; ++x)
            if (image.getPixelAt (x, y).getGreen() > 150)
            {
                topY = y;
                topX = x;
                break;
            }
    EXPECT_NEAR (topY, plot.getY() + plot.getHeight() / 13.0f, 3.0f);
    EXPECT_NEAR (topX, plot.getX() + plot.getWidth() * std::log10 (50.0f) / 3.0f, 4.0f);
}
