/*
 * Tests the slate VU face: the scale law that takes a VU reading to a scale fraction and then to a
 * needle angle, the traditional and cvn palettes, the geometry and drawing of the needle in the
 * hanging and mirrored forms, and the label layout that drops labels colliding with ones already
 * drawn. Faces are drawn through renderWith, and their pixels are checked with colourDistance and
 * countPixels.
 */
#include "RenderUtils.h"
#include "displays/SlateVU.h"

#include <gtest/gtest.h>

#include <set>

using namespace zarnell::test;
using namespace cvn::master::faces;

TEST (SlateFace, ScaleLaw)
{
    struct Row
    {
        float vu, degrees;
    };
    // Readings below -20 or above +3 pin the needle to the ends of a 63.2-degree arc, -31.6 and
    // +31.6 degrees.
    const Row rows[] = { { -60.0f, -31.6f }, { -20.0f, -31.6f }, { 0.0f, 11.74f }, { 3.0f, 31.6f }, { 10.0f, 31.6f } };
    for (const auto& r : rows)
        EXPECT_NEAR (juce::radiansToDegrees (slateAngle (slateScaleFraction (r.vu))), r.degrees, 0.01f) << r.vu;

    // Consistent with the rows above: -31.6 + 0.685695 × 63.2 ≈ 11.74 degrees for 0 VU, with -20
    // at fraction 0 and +3 at fraction 1.
    EXPECT_NEAR (slateScaleFraction (0.0f), 0.685695f, 1.0e-5f);
    EXPECT_FLOAT_EQ (slateScaleFraction (-20.0f), 0.0f);
    EXPECT_NEAR (slateScaleFraction (3.0f), 1.0f, 1.0e-5f);
}

TEST (SlateFace, Palettes)
{
    const SlatePalette traditional;
    // Exact ARGB values pin the traditional palette, which is the only one here that is not
    // backlit.
    EXPECT_EQ (traditional.face.getARGB(), 0xfff3f0e8u);
    EXPECT_EQ (traditional.needle.getARGB(), 0xff262626u);
    EXPECT_FALSE (traditional.backlit);

    const auto md = cvnPalette();
    EXPECT_EQ (md.face.getARGB(), 0xff0c120cu);
    EXPECT_EQ (md.needle.getARGB(), 0xfff3c85au);
    EXPECT_TRUE (md.backlit);
    // With no argument, cvnPalette gives the same palette as the tint 0xff00ff41.
    EXPECT_EQ (cvnPalette (juce::Colour (0xff00ff41)), md);

    const juce::Colour cyan (0xff00e5ff);
    const auto tinted = cvnPalette (cyan);
    EXPECT_EQ (tinted.scale, cyan);
    EXPECT_EQ (tinted.bezel.getARGB(), 0xff000000u);
    EXPECT_EQ (tinted.redZone.getARGB(), 0xffe83b3bu);
    EXPECT_TRUE (tinted.backlit);
    // Face and needle are derived from the tint by these rules, while bezel and red zone stay
    // fixed whatever the tint.
    EXPECT_EQ (tinted.face, cyan.withMultipliedSaturation (0.6f).withMultipliedBrightness (0.07f));
    EXPECT_EQ (tinted.needle, cyan.interpolatedWith (juce::Colours::white, 0.55f));
}

TEST (SlateFace, NeedleLandsOnTheScaleInBothForms)
{
    struct Case
    {
        bool hanging;
        SlatePalette palette;
        const char* name;
    };
    const Case cases[] = { { true, SlatePalette(), "slate_traditional" },
                           { true, cvnPalette(), "slate_md" },
                           { false, SlatePalette(), "slate_mirrored" } };

    // The bounds match the 400 × 240 image, so geometry points can be used directly as pixel
    // coordinates.
    const juce::Rectangle<float> bounds (0.0f, 0.0f, 400.0f, 240.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const SlateGeometry geo (bounds, c.hanging);
        const float ph = geo.plate.getHeight();
        // The apex sits 0.74 of the plate height down when hanging and 0.26 when mirrored, so the
        // two forms are vertical flips of each other.
        EXPECT_NEAR (geo.point (0.5f, geo.radius).y, geo.plate.getY() + (c.hanging ? 0.74f : 0.26f) * ph, 0.01f) << "scale apex";

        auto draw = [&] (float vu) {
            return renderWith (400, 240, [&] (juce::Graphics& g) { drawSlateVU (g, bounds, vu, "L", -18.0f, c.palette, c.hanging); });
        };
        const auto atZero = draw (0.0f);
        const auto atBottom = draw (-20.0f);
        saveArtefact (atZero, juce::String (c.name) + "_0vu");

        // Between the scale and the needle's tip, on the 0 VU ray (11.74 degrees right of the vertical).
        const auto onNeedle = geo.point (slateScaleFraction (0.0f), geo.radius + 0.07f * ph).roundToInt();
        // The probe lies on the 0 VU ray, 7% of the plate height beyond the scale radius. It must
        // be near the needle colour at 0 VU and clearly away from it at -20, where the needle
        // points elsewhere.
        EXPECT_LE (colourDistance (atZero.getPixelAt (onNeedle.x, onNeedle.y), c.palette.needle), 60);
        EXPECT_GT (colourDistance (atBottom.getPixelAt (onNeedle.x, onNeedle.y), c.palette.needle), 60);

        // The probe is four pixels from the top at the pivot's x. A hanging face draws a
        // near-black cap there, and a mirrored one leaves the exact bezel colour.
        const auto capPixel = atZero.getPixelAt ((int) geo.cx, 4);
        if (c.hanging)
            EXPECT_LE (colourDistance (capPixel, juce::Colours::black), 10) << "pivot cap";
        else
            EXPECT_EQ (capPixel, c.palette.bezel) << "no pivot cap when mirrored";

        // The 0 label is always there, in the red zone colour.
        const auto labels = layoutSlateLabels (geo);
        // The first label is 0. More than five pixels of its box must be in the red zone colour,
        // with a per-channel tolerance of 40.
        ASSERT_FALSE (labels.empty());
        EXPECT_EQ (labels.front().value, 0);
        EXPECT_GT (countPixels (atZero, labels.front().box.toNearestInt(), c.palette.redZone, 40), 5);
    }
}

TEST (SlateFace, LabelCollisionDropsTheLowerPriorityLabel)
{
    // Label values in the order layoutSlateLabels returns them, which is also the order they are
    // given room in.
    const int priority[] = { 0, 3, -20, -10, -3, -7, -5, -1, 1, 2, -2 };
    // Counts the faces where -3 and -2 collide, so that the drop rule is shown to act at least
    // once.
    int facesDroppingMinus2ForMinus3 = 0;

    // The sizes run from a very wide face down to a small one, so that more labels collide as the
    // face shrinks.
    for (const auto& size : { juce::Point<float> (4000, 300), juce::Point<float> (400, 240), juce::Point<float> (240, 150),
                              juce::Point<float> (160, 100), juce::Point<float> (120, 70) })
    {
        SCOPED_TRACE (size.toString());
        const auto labels = layoutSlateLabels (SlateGeometry ({ 0.0f, 0.0f, size.x, size.y }, true));
        ASSERT_EQ (labels.size(), std::size (priority));
        EXPECT_TRUE (labels.front().drawn) << "0 is always drawn";

        // The rule is greedy: a label is drawn exactly when its box meets no box of an earlier
        // label that was drawn.
        for (size_t i = 0; i < labels.size(); ++i)
        {
            EXPECT_EQ (labels[i].value, priority[i]);
            bool hitsEarlierDrawn = false;
            for (size_t j = 0; j < i; ++j)
                hitsEarlierDrawn |= labels[j].drawn && labels[j].box.intersects (labels[i].box);
            EXPECT_EQ (labels[i].drawn, ! hitsEarlierDrawn) << labels[i].text;
        }

        // Index 4 holds -3 and index 10 holds -2 in the priority order.
        const auto& minus3 = labels[4];
        const auto& minus2 = labels[10];
        if (minus3.drawn && minus3.box.intersects (minus2.box))
        {
            EXPECT_FALSE (minus2.drawn);
            ++facesDroppingMinus2ForMinus3;
        }
    }
    // Without at least one such collision, the -3 over -2 check above would prove nothing.
    EXPECT_GT (facesDroppingMinus2ForMinus3, 0);

    // A face wide enough for all eleven labels draws them all.
    for (const auto& l : layoutSlateLabels (SlateGeometry ({ 0.0f, 0.0f, 4000.0f, 300.0f }, true)))
        EXPECT_TRUE (l.drawn) << l.text;
}
