/*
 * Tests text helpers against what JUCE itself does. fixedText must format like juce::String
 * (float, decimals). The textDamage areas must cover the pixels actually drawn. KeptText must
 * paint exactly what Graphics::drawText and drawFittedText paint. The checks draw with the
 * software renderer and compare pixels, so a layout that is wrong, or kept after its inputs
 * change, shows up as a difference.
 */
#include "displays/FixedText.h"
#include "displays/KeptText.h"
#include "displays/TextDamage.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace cvn::meters;

TEST (FixedText, WritesWhatJuceWrites)
{
    // The values cover negative zero, digits halfway between roundings, large and tiny magnitudes,
    // and both infinities.
    const float values[] = { 0.0f, -0.0f, -0.04f, 0.05f, -0.05f, 0.25f, -18.25f, -18.255f, -27.015f, 5.2f, 99.95f,
                             -99.0f, -100.0f, 1.0e6f, -200.691f, 0.999f, -0.999f, 3.0e-8f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (int decimals : { 1, 2, 3 })
        for (float v : values)
            EXPECT_EQ (fixedText (v, decimals), juce::String (v, decimals)) << v << " to " << decimals << " places";
}

namespace
{
// Draws an arrangement in white on black; the bounds of every pixel touched.
juce::Rectangle<int> drawnInk (const juce::GlyphArrangement& arrangement, juce::Rectangle<int> canvas)
{
    // The image reaches 40 pixels past the canvas's right and bottom, so ink spilling out of the
    // line box is still seen. Being RGB and cleared, it starts black, and any brightness counts as
    // ink.
    juce::Image image (juce::Image::RGB, canvas.getRight() + 40, canvas.getBottom() + 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        arrangement.draw (g);
    }
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.0f)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    // The rectangle stays empty if nothing was drawn.
    return ink;
}
} // namespace

TEST (TextDamage, TheTilesTextsInkStaysWithinTheirBounds)
{
    // The tiles' fonts and every character their readings and captions use.
    const juce::String texts[] = { "-0123456789.+", "--.-", "L -27.21  R -26.84", "INTEGRATED -23.0  LRA 5.2",
                                   "TP MAX -10.8", "-20.0 VU", "+0.7", "WMQ@#%" };
    // The line starts 20 pixels in, so ink spilling to its left or top also lands inside the
    // image.
    const juce::Rectangle<int> line (20, 20, 160, 60);
    // Every height, weight and text is laid out both ways: fitted into the integer box and
    // curtailed in the float box.
    for (float height : { 13.0f, 14.0f, 16.0f, 28.0f, 30.4f, 36.0f })
        for (bool bold : { true, false })
            for (const auto& text : texts)
            {
                const auto font = cvn::shell::mono (height, bold);
                for (const auto& arrangement : { textDamage::fitted (font, text, line, juce::Justification::centred),
                                                 textDamage::curtailed (font, text, line.toFloat(), juce::Justification::centred) })
                {
                    const auto ink = drawnInk (arrangement, line);
                    ASSERT_FALSE (ink.isEmpty()) << text;
                    // inkBounds predicts the ink from the arrangement and font height alone. It
                    // must hold every lit pixel, so repainting that area covers all of the text.
                    EXPECT_TRUE (textDamage::inkBounds (arrangement, height).contains (ink))
                        << text << " at " << height << (bold ? " bold" : "") << ": ink " << ink.toString() << " outside "
                        << textDamage::inkBounds (arrangement, height).toString();
                }
            }
}

TEST (TextDamage, AChangeCoversTheTextBeforeAndAfter)
{
    const auto font = cvn::shell::mono (36.0f, true);
    const juce::Rectangle<int> line (10, 10, 139, 108);
    // Two readings of different lengths in the same line, so that neither one's ink holds the
    // other's.
    const auto shorter = textDamage::fitted (font, "-8.2", line, juce::Justification::centred);
    const auto longer = textDamage::fitted (font, "-18.23", line, juce::Justification::centred);
    const auto area = textDamage::change (shorter, longer, 36.0f);
    EXPECT_TRUE (area.contains (textDamage::inkBounds (shorter, 36.0f)));
    EXPECT_TRUE (area.contains (textDamage::inkBounds (longer, 36.0f)));
    // The line is 108 high, but the area must stay within the figures' rows rather than the whole
    // box.
    EXPECT_LT (area.getHeight(), line.getHeight()) << "only the rows of the figures";
    // With nothing shown before, the change is just the new text's ink.
    EXPECT_EQ (textDamage::change ({}, longer, 36.0f), textDamage::inkBounds (longer, 36.0f));
    EXPECT_TRUE (textDamage::inkBounds ({}, 36.0f).isEmpty());
}

TEST (TextDamage, AReplacedLineKeepsTheNewInkAndLaysOutTheOldTextOnlyWhenItMust)
{
    const auto font = cvn::shell::mono (16.0f, true);
    // The second line is the same size, moved 40 pixels lower.
    const juce::Rectangle<int> line (10, 100, 200, 20), moved (10, 140, 200, 20);
    const auto layOut = [&] (const char* text, juce::Rectangle<int> where)
    {
        return textDamage::fitted (font, text, where, juce::Justification::centred);
    };
    // Counts how often the callback that lays out the old text is called.
    int layouts = 0;
    // Holds the ink of the text last shown and the line it was in, between calls to replace.
    textDamage::ShownInk shown;

    // Nothing kept yet: the old text is laid out.
    auto area = textDamage::replace (shown, line, 16.0f, layOut ("-3.0 VU", line), [&] { ++layouts; return layOut ("-20.0 VU", line); });
    // Nothing is kept on the first call, so the callback runs once and the area covers the old and
    // the new ink.
    EXPECT_EQ (layouts, 1);
    EXPECT_EQ (area, textDamage::change (layOut ("-20.0 VU", line), layOut ("-3.0 VU", line), 16.0f));

    // The same line: the kept ink stands for the old text.
    area = textDamage::replace (shown, line, 16.0f, layOut ("-13.0 VU", line), [&] { ++layouts; return layOut ("-3.0 VU", line); });
    // In the same line, the kept ink of "-3.0 VU" stands for the old text, so the callback is not
    // called.
    EXPECT_EQ (layouts, 1);
    EXPECT_EQ (area, textDamage::change (layOut ("-3.0 VU", line), layOut ("-13.0 VU", line), 16.0f));

    // Another place (a resize): the kept ink is of no use there.
    area = textDamage::replace (shown, moved, 16.0f, layOut ("-1.0 VU", moved), [&] { ++layouts; return layOut ("-13.0 VU", moved); });
    // At a new place the kept ink does not apply, so the old text is laid out there again.
    EXPECT_EQ (layouts, 2);
    EXPECT_EQ (area, textDamage::change (layOut ("-13.0 VU", moved), layOut ("-1.0 VU", moved), 16.0f));
}

TEST (KeptText, DrawsWhatDrawTextAndDrawFittedTextDrawThroughEveryChange)
{
    // One kept line through a run of changes: each is drawn as drawText or
    // drawFittedText draws it, so a layout kept past a change of text, font,
    // box, justification or kind of layout shows as a difference.
    using Fit = KeptText::Fit;
    struct Step
    {
        const char* text;
        juce::Rectangle<float> box;
        float fontHeight;
        juce::Justification justification;
        Fit fit;
    };
    const juce::Rectangle<float> a (10.3f, 4.0f, 32.0f, 13.0f), b (57.75f, 20.5f, 28.0f, 13.0f), whole (20.0f, 8.0f, 60.0f, 28.0f);
    // Each step changes one thing from the step before: nothing, then the text, box, font height,
    // justification, ellipsis, kind of layout, height beyond the box, text, and finally an empty
    // text.
    const Step steps[] = {
        { "100", a, 13.0f, juce::Justification::centred, Fit::curtailed },
        { "100", a, 13.0f, juce::Justification::centred, Fit::curtailed },   // kept as it is
        { "1k", a, 13.0f, juce::Justification::centred, Fit::curtailed },
        { "1k", b, 13.0f, juce::Justification::centred, Fit::curtailed },
        { "1k", b, 16.0f, juce::Justification::centred, Fit::curtailed },
        { "1k", b, 16.0f, juce::Justification::centredRight, Fit::curtailed },
        { "-18.25 VU", b, 16.0f, juce::Justification::centredRight, Fit::curtailed },
        { "-18.25 VU", b, 16.0f, juce::Justification::centredRight, Fit::curtailedWithEllipsis },
        { "-18.25 VU", whole, 16.0f, juce::Justification::centredRight, Fit::fitted },
        { "-18.25 VU", whole, 30.0f, juce::Justification::centred, Fit::fitted },   // squeezed to fit
        { "-9.5", whole, 30.0f, juce::Justification::centred, Fit::fitted },
        { "", b, 16.0f, juce::Justification::centredRight, Fit::curtailedWithEllipsis },
    };
    // Paints into a cleared 100 × 40 RGB image in one colour, so both ways of drawing start from
    // identical pixels.
    const auto paint = [] (const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::RGB, 100, 40, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xffe0c040));
        draw (g);
        return image;
    };
    // Counts unequal pixels, reading y's pixels at x's size, so it is meant for images of the same
    // size.
    const auto differing = [] (const juce::Image& x, const juce::Image& y)
    {
        int n = 0;
        for (int row = 0; row < x.getHeight(); ++row)
            for (int col = 0; col < x.getWidth(); ++col)
                n += x.getPixelAt (col, row) != y.getPixelAt (col, row) ? 1 : 0;
        return n;
    };

    // One KeptText is used through every step, so any state carried over from an earlier step
    // would show.
    KeptText kept;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.text) + " in " + s.box.toString() + " at " + juce::String (s.fontHeight));
        const auto font = cvn::shell::mono (s.fontHeight, true);
        const auto viaKept = paint ([&] (juce::Graphics& g) {
            g.setFont (font);
            // The fitted kind takes the integer box, and the others take the float box with the
            // ellipsis flag.
            if (s.fit == Fit::fitted)
                kept.drawFitted (g, s.text, s.box.toNearestInt(), s.justification);
            else
                kept.draw (g, s.text, s.box, s.justification, s.fit == Fit::curtailedWithEllipsis);
        });
        const auto viaJuce = paint ([&] (juce::Graphics& g) {
            g.setFont (font);
            if (s.fit == Fit::fitted)
                g.drawFittedText (s.text, s.box.toNearestInt(), s.justification, 1, 0.0f);
            else
                g.drawText (s.text, s.box, s.justification, s.fit == Fit::curtailedWithEllipsis);
        });
        // Every pixel must match.
        EXPECT_EQ (differing (viaKept, viaJuce), 0);
        // A non-empty text must light some pixels and an empty one none, so that the match above
        // is not between two blank images.
        EXPECT_EQ (differing (viaJuce, paint ([] (juce::Graphics&) {})) > 0, juce::String (s.text).isNotEmpty());
    }

    // A layout made for its ink in the tick and handed over is what the
    // paint draws: the same as drawFittedText with those arguments.
    const auto font = cvn::shell::mono (28.0f, true);
    // drawFittedText and textDamage::fitted take an integer box.
    const auto line = whole.toNearestInt();
    // The arrangement made by textDamage::fitted is handed to keep. drawFitted with the same
    // arguments must then draw it exactly as drawFittedText does.
    kept.keep (font, "-23.4", whole, juce::Justification::centred, Fit::fitted,
               textDamage::fitted (font, "-23.4", line, juce::Justification::centred));
    const auto viaKept = paint ([&] (juce::Graphics& g) {
        g.setFont (font);
        kept.drawFitted (g, "-23.4", line, juce::Justification::centred);
    });
    const auto viaJuce = paint ([&] (juce::Graphics& g) {
        g.setFont (font);
        g.drawFittedText ("-23.4", line, juce::Justification::centred, 1, 0.0f);
    });
    EXPECT_EQ (differing (viaKept, viaJuce), 0);
}
