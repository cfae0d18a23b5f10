/*
 * A transient title-and-value badge that sits on top and lets clicks pass through. show sets the
 * texts, arms a hide time and starts a 30 Hz timer. Each timer tick calls advance, which keeps the
 * badge opaque until the hide time, then fades it linearly over kFadeMs. Once it is nearly
 * transparent, advance hides the badge and stops the timer.
 */
#include "editor/HeaderHud.h"

#include "editor/Palette.h"

namespace cvn::legacy
{
HeaderHud::HeaderHud()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    setAlwaysOnTop (true);
}

HeaderHud::~HeaderHud()
{
    stopTimer();
}

void HeaderHud::show (const juce::String& newTitle, const juce::String& newValue, double holdMs)
{
    show (newTitle, newValue, holdMs, juce::Time::getMillisecondCounterHiRes());
}

// Taking the clock as a parameter lets a caller drive the time. Calling show again while the badge
// is up restarts the hold without restarting the timer.
void HeaderHud::show (const juce::String& newTitle, const juce::String& newValue, double holdMs, double nowMs)
{
    title = newTitle.toUpperCase();
    value = newValue;
    hideAt = nowMs + holdMs;
    alpha = 1.0f;
    setVisible (true);
    toFront (false);
    if (! isTimerRunning())
        startTimerHz (30);
    repaint();
}

void HeaderHud::timerCallback()
{
    advance (juce::Time::getMillisecondCounterHiRes());
}

void HeaderHud::advance (double now)
{
    // Halfway through the fade, (now - hideAt) / kFadeMs = 0.5, so alpha is 0.5. jlimit keeps
    // alpha within 0..1.
    alpha = now < hideAt ? 1.0f : (float) juce::jlimit (0.0, 1.0, 1.0 - (now - hideAt) / kFadeMs);
    repaint();

    // Any alpha at or below 0.002 counts as gone. paint uses the same threshold to skip drawing.
    if (alpha <= 0.002f)
    {
        alpha = 0.0f;
        setVisible (false);
        stopTimer();
    }
}

juce::Font HeaderHud::fittedFont (const juce::String& t, const juce::String& v, float boxWidth)
{
    auto font = cvn::shell::mono (18.0f, true);
    const float available = juce::jmax (0.0f, boxWidth - 20.0f);
    // The title is measured with the same two trailing spaces that paint draws, so the fit matches
    // what actually appears.
    const float total = font.getStringWidthFloat (t + "  ") + font.getStringWidthFloat (v);
    // The font height shrinks in proportion to the overflow. For example, a total of 500 against
    // 400 available gives 18 * 0.8 = 14.4. The check on total > 0 guards the division.
    if (total > available && total > 0.0f)
        font.setHeight (18.0f * available / total);
    return font;
}

void HeaderHud::paint (juce::Graphics& g)
{
    if (alpha <= 0.002f)
        return;

    const auto b = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff050806).withAlpha (alpha * 0.92f));
    g.fillRoundedRectangle (b, 6.0f);
    // The border's alpha is capped at 0.8, so even a fully shown badge has a softened outline.
    g.setColour (accent.withAlpha (juce::jmin (alpha, 0.8f)));
    g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                            juce::jmax (0.0f, b.getHeight() - 1.0f), 6.0f, 1.2f);

    const auto t1 = title + "  ";
    const auto font = fittedFont (title, value, b.getWidth());
    const float w1 = font.getStringWidthFloat (t1);
    const float w2 = font.getStringWidthFloat (value);
    const float available = juce::jmax (0.0f, b.getWidth() - 20.0f);
    // Centres the title and value together within the box's width less 10 units on each side.
    const float left = b.getX() + 10.0f + (available - (w1 + w2)) / 2.0f;
    const float h = juce::jmax (0.0f, b.getHeight());

    // The texts stay opaque during the fade: only the box dims.
    g.setFont (font);
    g.setColour (accent);
    g.drawText (t1, juce::Rectangle<float> (left, b.getY(), w1, h), juce::Justification::centredLeft, true);
    g.setColour (cvn::shell::colours::kInk);
    g.drawText (value, juce::Rectangle<float> (left + w1, b.getY(), w2 + 4.0f, h), juce::Justification::centredLeft, true);
}
} // namespace cvn::legacy
