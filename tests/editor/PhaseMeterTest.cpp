/*
 * These tests cover the phase tile. Goniometer dots must land on the expected axis and reach, the
 * correlation bar must place its marker and colour its value text by sign, and a tile too short
 * for a target must draw only its frame. Each test fills a PhaseFeed and builds a LabPhaseMeter on
 * it with the first palette at the editor's PHASE size. It then calls timerTick so the tile draws
 * from the feed, and inspects the afterglow image or a full render. LabPhaseMeter::layoutFor on
 * the shared body rectangle supplies the geometry every measurement is made against.
 */
#include "FeedUtils.h"
#include "RenderUtils.h"
#include "../TestSignals.h"
#include "displays/LabPhaseMeter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zarnell::test;
using cvn::meters::LabPhaseMeter;
using cvn::meters::PhaseFeed;

namespace
{
// The first palette supplies the panel, warn, accent and textDim colours that the renders are
// compared with.
const cvn::shell::Palette& green() { return cvn::shell::palettes()[0]; }

// The body of a tile of the editor's PHASE size (215 x 236): below the title row.
const juce::Rectangle<float> kBody { 6, 23, 203, 208 };
} // namespace

TEST (Goniometer, SignalsPlotAlongTheirAxes)
{
    struct Row
    {
        const char* name;
        float rightFromLeft;   // R = this x L, or 0 with the left channel alone
        int axis;              // 0: vertical (mid), 1: horizontal (side), 2: the upper-left diagonal
    };
    // A right channel equal to the left plots vertically, an inverted copy plots horizontally, and
    // a right channel of 0 plots on the diagonal.
    const Row rows[] = { { "mono", 1.0f, 0 }, { "anti-phase", -1.0f, 1 }, { "left only", 0.0f, 2 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PhaseFeed feed;
        // The fill callback returns one sample for each channel and index: a 0.5-amplitude 440 Hz
        // sine at 48 kHz on the left, and a scaled copy of it on the right.
        fill (feed, [&] (int ch, int i)
              {
                  const float l = sine (0.5, 440.0, 48000.0, i);
                  return ch == 0 ? l : row.rightFromLeft * l;
              });
        LabPhaseMeter tile ("PHASE", &feed);
        tile.setPalette (&green());
        tile.setSize (215, 236);
        // timerTick returns true when a target was drawn. Compare the too-small tile, where it
        // returns false.
        EXPECT_TRUE (tile.timerTick());
        saveArtefact (render (tile, juce::Colours::black), juce::String ("tile_phase_") + juce::String (row.name).replace (" ", "_"));

        const auto& glow = tile.getAfterglow();
        const auto layout = LabPhaseMeter::layoutFor (kBody);
        // The afterglow is the target square, one pixel for each unit of the layout's target
        // width.
        ASSERT_EQ (glow.getWidth(), juce::roundToInt (layout.target.getWidth()));
        // half is the centre coordinate of the square, and r is the outer ring's radius, 8 inside
        // the square's edge.
        const float half = layout.target.getWidth() / 2.0f, r = half - 8.0f;

        int dots = 0;
        float offAxis = 0.0f, reach = 0.0f;
        for (int y = 0; y < glow.getHeight(); ++y)
            for (int x = 0; x < glow.getWidth(); ++x)
            {
                if (glow.getPixelAt (x, y).getAlpha() == 0)
                    continue;
                ++dots;
                // Offsets are measured from the pixel centres (+0.5) to the middle of the square.
                // On the diagonal dx equals dy, so dx - dy measures how far a dot lies off it.
                const float dx = (float) x + 0.5f - half, dy = (float) y + 0.5f - half;
                offAxis = juce::jmax (offAxis, std::abs (row.axis == 0 ? dx : row.axis == 1 ? dy : dx - dy));
                // reach is the extent along the plotted axis: dx for the horizontal axis, dy for
                // the vertical axis and the diagonal.
                reach = juce::jmax (reach, std::abs (row.axis == 1 ? dx : dy));
            }
        EXPECT_GT (dots, 20);
        // No lit dot may lie more than 2 pixels off its axis.
        EXPECT_LE (offAxis, 2.0f);
        // Scaled to the peak: mono and anti-phase reach the outer ring, one
        // channel 0.707 of it along the diagonal (half of it on either axis).
        EXPECT_GT (reach, (row.axis == 2 ? 0.45f : 0.9f) * r);
    }
}

TEST (CorrelationBar, MarkerValueAndColour)
{
    const auto layout = LabPhaseMeter::layoutFor (kBody);
    ASSERT_TRUE (layout.hasTarget);
    // The marker runs between ends 2 units inside the bar on each side.
    const float leftEnd = layout.barLeft + 2.0f, rightEnd = layout.barLeft + layout.barWidth - 2.0f;

    struct Row
    {
        float c;
        float markerX;
        const char* text;
        bool warn;
    };
    // The marker sits at barCentre + c x (barWidth / 2 - 2). Values past -1 clamp to the left end,
    // so -3 lands where -1 does. Any negative value warns, even -0.04, which prints as "-0.0".
    // Zero and positive values use the accent colour.
    const Row rows[] = { { -1.0f, leftEnd, "-1.0", true },     { 0.0f, layout.barCentre, "+0.0", false },
                         { 1.0f, rightEnd, "+1.0", false },     { -0.04f, layout.barCentre - 0.04f * (layout.barWidth / 2 - 2), "-0.0", true },
                         { -3.0f, leftEnd, "-3.0", true },      { 0.8f, layout.barCentre + 0.8f * (layout.barWidth / 2 - 2), "+0.8", false } };

    PhaseFeed feed;
    LabPhaseMeter tile ("PHASE", &feed);
    tile.setPalette (&green());
    tile.setSize (215, 236);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.c);
        EXPECT_NEAR (LabPhaseMeter::markerX (layout, row.c), row.markerX, 1.0e-4f);
        EXPECT_EQ (LabPhaseMeter::formatCorrelation (row.c), row.text);

        feed.correlation = row.c;
        tile.timerTick();
        const auto image = render (tile);
        const int mx = (int) std::round (row.markerX);
        const auto expected = row.warn ? green().warn : green().accent;
        // The pixel read is one left of the rounded marker position and 5 below the bar's top, and
        // must be within 10 of the expected colour.
        EXPECT_LE (colourDistance (image.getPixelAt (mx - 1, (int) layout.barTop + 5), expected), 10) << "marker";
        // The value under the bar is drawn in the same colour.
        const juce::Rectangle<int> value ((int) layout.columnLeft, (int) layout.barTop + 28, (int) layout.columnWidth, 20);
        EXPECT_GT (countPixels (image, value, expected, 30), 20) << "value";
    }
}

TEST (PhaseTile, TooSmallForATargetDrawsOnlyTheFrame)
{
    PhaseFeed feed;
    fill (feed, [] (int, int i) { return sine (0.5, 440.0, 48000.0, i); });
    feed.correlation = 1.0f;
    LabPhaseMeter tile ("PHASE", &feed);
    tile.setPalette (&green());
    tile.setSize (215, 50);   // 22 units below the title: a target needs 24
    EXPECT_FALSE (tile.timerTick());
    const auto image = render (tile);

    // Without a target, no afterglow image is made at all.
    EXPECT_FALSE (tile.getAfterglow().isValid());
    // Every pixel of the 22-unit strip under the title must be the panel colour, within a
    // tolerance of 2.
    EXPECT_EQ (countPixels (image, { 6, 23, 203, 22 }, green().panel, 2), 203 * 22) << "nothing but the panel below the title";
    // The title is still drawn in the dim text colour above the body.
    EXPECT_GT (countPixels (image, { 6, 5, 190, 18 }, green().textDim, 30), 10) << "title";
}
