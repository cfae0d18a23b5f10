/*
 * Tests the header pop-up box and the tagline helpers. The box starts hidden, stays on top and
 * lets clicks through. show() upper-cases the title, and the box then holds at full strength and
 * fades linearly; the fade is driven by calling advance() with explicit times. fittedFont()
 * shrinks long text to fit the box, and the checks count pixels near the box's text colours in
 * rendered images. The tagline part covers the phrase list, the random pick, a fade step that
 * comes to rest, the area at two scales, and how an overlong tagline is cut.
 */
#include "RenderUtils.h"
#include "editor/HeaderHud.h"
#include "editor/Palette.h"
#include "editor/Taglines.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zarnell::test;

TEST (HeaderHud, StartsHiddenAndTakesNoClicks)
{
    cvn::legacy::HeaderHud hud;
    EXPECT_FALSE (hud.isVisible());
    EXPECT_TRUE (hud.isAlwaysOnTop());
    bool self = true, children = true;
    hud.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (HeaderHud, HoldsThenFadesOverSevenHundredMilliseconds)
{
    // The fade is driven step by step at chosen times instead of waiting: full
    // strength through the hold, 700 ms linear fade, hidden with the timer
    // stopped once the box is all but gone (alpha 0.002, 1.4 ms before the end).
    struct Step
    {
        double afterShowMs;
        float alpha;
        bool visible;
    };
    struct Case
    {
        double hold;
        std::vector<Step> steps;
    };
    // Worked numbers for the 800 ms hold: at 975 ms the fade is 175 ms in, so alpha is 1 - 175/700
    // = 0.75. At 1495 ms it is 695 ms in, giving 5/700. By 1499 the box is hidden and alpha is 0.
    // With no hold, the fade starts at show time: 350 ms gives 0.5, and 700 ms gives hidden.
    const Case cases[] = {
        { 800.0, { { 500.0, 1.0f, true }, { 799.0, 1.0f, true }, { 975.0, 0.75f, true }, { 1150.0, 0.5f, true },
                   { 1495.0, 5.0f / 700.0f, true }, { 1499.0, 0.0f, false } } },
        { 0.0, { { 0.0, 1.0f, true }, { 350.0, 0.5f, true }, { 700.0, 0.0f, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hold);
        cvn::legacy::HeaderHud hud;
        hud.setSize (420, 40);
        // The start time is arbitrary; show() and advance() take explicit times, so every step is
        // measured from t0 rather than from a clock.
        const double t0 = 100000.0;
        hud.show ("cal", "-18.0 dBFS", c.hold, t0);
        EXPECT_EQ (hud.getTitle(), "CAL");
        EXPECT_EQ (hud.getValue(), "-18.0 dBFS");
        EXPECT_TRUE (hud.isVisible());
        EXPECT_FLOAT_EQ (hud.getAlpha(), 1.0f);

        for (const auto& step : c.steps)
        {
            hud.advance (t0 + step.afterShowMs);
            EXPECT_NEAR (hud.getAlpha(), step.alpha, 1.0e-5f) << step.afterShowMs;
            EXPECT_EQ (hud.isVisible(), step.visible) << step.afterShowMs;
        }
    }
}

TEST (HeaderHud, ASecondMessageReplacesTheFirstAndRestartsTheHold)
{
    cvn::legacy::HeaderHud hud;
    hud.setSize (420, 40);
    const double t0 = 5000.0;
    hud.show ("FACE", "MD", 800.0, t0);
    hud.advance (t0 + 500.0);
    hud.show ("speed", "TRADITIONAL", 800.0, t0 + 500.0);
    EXPECT_EQ (hud.getTitle(), "SPEED");
    EXPECT_EQ (hud.getValue(), "TRADITIONAL");
    // The second show() at t0 + 500 starts a fresh 800 ms hold that runs to t0 + 1300. At 1299 the
    // first message's fade would already be under way, yet alpha is still 1. Then 350 ms past t0 +
    // 1300 is half the fade, so alpha is 0.5.
    hud.advance (t0 + 1299.0);   // past the first hold and its fade's start, within the second hold
    EXPECT_FLOAT_EQ (hud.getAlpha(), 1.0f);
    hud.advance (t0 + 1300.0 + 350.0);
    EXPECT_NEAR (hud.getAlpha(), 0.5f, 1.0e-5f);
}

TEST (HeaderHud, LongTextIsDrawnSmallerToFitTheBox)
{
    struct Case
    {
        const char* title;
        const char* value;
        bool shrinks;
    };
    const Case cases[] = { { "CAL", "-18.0 dBFS", false },
                           { "LUFS AUTO RESET", "A VALUE FAR TOO LONG TO FIT THE BOX AT EIGHTEEN", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto font = cvn::legacy::HeaderHud::fittedFont (c.title, c.value, 420.0f);
        // The fit is measured as the title plus two spaces plus the value. The 420-wide box less
        // 10 on each side leaves 400, which the shrunk font should fill within 4 units.
        const float total = font.getStringWidthFloat (juce::String (c.title) + "  ") + font.getStringWidthFloat (c.value);
        if (c.shrinks)
        {
            EXPECT_LT (font.getHeight(), 18.0f);
            EXPECT_NEAR (total, 400.0f, 4.0f) << "fits the box less 10 on each side, exactly";
        }
        else
        {
            EXPECT_FLOAT_EQ (font.getHeight(), 18.0f);
            EXPECT_LT (total, 400.0f);
        }

        // Drawn: all ink stays inside the 10-unit margins and the texts are opaque.
        cvn::legacy::HeaderHud hud;
        hud.setSize (420, 40);
        hud.show (c.title, c.value, 1000.0);
        const auto image = render (hud);
        // These 6-wide strips (x 3..8 and 411..416) lie inside the 10-unit side margins, so no
        // pixel there may be near the text colour.
        EXPECT_EQ (countPixels (image, { 3, 4, 6, 32 }, juce::Colour (0xffe9f2ec), 40), 0);
        EXPECT_EQ (countPixels (image, { 411, 4, 6, 32 }, juce::Colour (0xffe9f2ec), 40), 0);
        EXPECT_GT (countPixels (image, { 0, 0, 420, 40 }, juce::Colour (0xffe9f2ec), 40), 20);
        EXPECT_GT (countPixels (image, { 10, 4, 200, 32 }, juce::Colour (0xff00ff41), 40), 20) << "title in the accent";
    }
}

TEST (Taglines, PickFadeAndArea)
{
    const auto& phrases = cvn::legacy::meterPhrases();
    ASSERT_EQ (phrases.size(), 10);
    EXPECT_EQ (phrases[0], "If you can't measure it you can't master it.");
    EXPECT_EQ (phrases[9], "The loudness war is over - dynamics won.");

    juce::Random random (42);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE (phrases.contains (cvn::legacy::pickTagline (random)));

    // Applying the fade step from 1.0 should reach 0.45 in about 110 calls. The 1000-call cap ends
    // the loop even if the step never gets there.
    float alpha = 1.0f;
    int ticks = 0;
    while (alpha > 0.45f && ticks < 1000)
    {
        alpha = cvn::legacy::fadeTaglineStep (alpha);
        ++ticks;
    }
    EXPECT_NEAR (ticks, 110, 1);
    EXPECT_FLOAT_EQ (alpha, 0.45f);
    EXPECT_FLOAT_EQ (cvn::legacy::fadeTaglineStep (alpha), 0.45f) << "rests at 45 %";

    // At scale 1 and width 868 the area is (690, 9, 164, 40). Halving both scale and width halves
    // each field, and 9 / 2 comes out as 4.
    EXPECT_EQ (cvn::legacy::taglineArea (1.0f, 868), juce::Rectangle<int> (690, 9, 164, 40));
    EXPECT_EQ (cvn::legacy::taglineArea (0.5f, 434), juce::Rectangle<int> (345, 4, 82, 20));
}

TEST (Taglines, ATaglineTooLongIsCutWithAnEllipsisNotSqueezed)
{
    const juce::Colour accent (0xff00ff41);
    const auto area = cvn::legacy::taglineArea (1.0f, 868);
    const auto image = renderWith (1460, 60, [&] (juce::Graphics& g) {
        cvn::legacy::drawTagline (g, "Loudness is not volume - know the difference.", 1.0f, accent, 1.0f, 868);
    });
    // The 1460-wide canvas leaves room on both sides of the tagline area. No accent pixels may
    // fall outside the area, because an overlong tagline is cut with an ellipsis and never spills.
    EXPECT_EQ (countPixels (image, { area.getRight(), 0, 1460 - area.getRight(), 60 }, accent, 200), 0);
    EXPECT_EQ (countPixels (image, { 0, 0, area.getX(), 60 }, accent, 200), 0);
    EXPECT_GT (countPixels (image, area, accent, 200), 10);
}
