/*
 * Shows one main reading and up to two secondary readings, turning the atomics into text once per
 * tick and repainting only the text that changed. takeReadings loads the atomics, stops early when
 * the raw readings or their formatted texts are unchanged, and otherwise works out the damage line
 * by line with textDamage, keeping each new layout in a KeptText. paintContent then draws those
 * kept layouts. linesFor is the one source of the three rows, so the damage worked out in
 * takeReadings and the drawing in paintStatic and paintContent use the same rectangles.
 */
#include "displays/LabNumberMeter.h"

#include "displays/FixedText.h"
#include "displays/TextDamage.h"

namespace cvn::meters
{
namespace
{
// Each of x, y, w and h is rounded on its own, so a line's end can miss the next line's start by a
// pixel: y 0.4 with height 0.4 gives a line from 0 to 0, while the next line starts at round (0.8)
// = 1.
juce::Rectangle<int> rounded (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}
} // namespace

LabNumberMeter::LabNumberMeter (const juce::String& title, const juce::String& unitText, std::atomic<float>* valueToShow,
                                int decimalPlaces)
    : LabTile (title, 9.0f), unit (unitText), value (valueToShow), decimals (decimalPlaces)
{
}

LabNumberMeter::~LabNumberMeter() = default;

juce::String LabNumberMeter::formatNumber (float x, int decimalPlaces)
{
    // The main reading of a null value loads as -100, so it shows "--.-".
    return x <= -99.0f ? juce::String ("--.-") : fixedText (x, decimalPlaces);
}

LabNumberMeter::Lines LabNumberMeter::linesFor (juce::Rectangle<float> body) const noexcept
{
    Lines l;
    float y = body.getY();
    float r = body.getHeight();
    const float x = body.getX(), w = body.getWidth();

    const float h1 = r * (firstSubValue != nullptr ? 0.52f : 0.7f);
    // The main figure keeps a readable height on small tiles and is squeezed
    // sideways instead when it does not fit.
    l.mainFontHeight = juce::jlimit (28.0f, 36.0f, 0.95f * h1);
    l.main = rounded (x, y, w, h1);
    y += h1;
    r -= h1;

    if (firstSubValue != nullptr)
    {
        // The secondary line is at most 19 px; the unit line takes what is left, which is never
        // negative.
        const float h2 = juce::jmin (r, 19.0f);
        l.secondary = rounded (x, y, w, h2);
        y += h2;
        r -= h2;
    }
    l.unit = rounded (x, y, w, r);
    return l;
}

LabNumberMeter::Readings LabNumberMeter::load() const
{
    // Absent secondary readings load as 0, but textsOf never formats them because it checks the
    // same pointers.
    return { value != nullptr ? value->load() : -100.0f, firstSubValue != nullptr ? firstSubValue->load() : 0.0f,
             secondSubValue != nullptr ? secondSubValue->load() : 0.0f };
}

LabNumberMeter::Shown LabNumberMeter::textsOf (const Readings& r) const
{
    Shown s;
    s.main = formatNumber (r[0], decimals);
    // The warning follows the raw reading, not its text: -0.4 warns and -0.5 does not. Shown
    // compares the flag as well, so a change in colour alone still counts as a change.
    s.warn = r[0] > -0.5f;
    if (firstSubValue != nullptr)
    {
        s.secondary = firstSubLabel + " " + formatNumber (r[1], decimals);
        if (secondSubValue != nullptr)
            s.secondary << "  " << secondSubLabel << " " << formatNumber (r[2], decimals);
    }
    return s;
}

bool LabNumberMeter::takeReadings()
{
    // Readings that have not moved at all give the same texts: not even formatted.
    const auto readings = load();
    // The arrays are compared exactly. shownReadings is updated before the text check, so the next
    // tick compares against the latest reading even when the text did not change.
    if (taken && readings == shownReadings)
        return false;
    shownReadings = readings;

    auto now = textsOf (readings);
    // Readings that moved by less than the last decimal land here and cause no repaint.
    if (taken && now == shown)
        return false;

    const auto body = bodyArea();
    if (! taken || getPalette() == nullptr)
    {
        shown = std::move (now);
        taken = true;
        // The old ink is dropped, so the next partial repaint does not rely on ink measured for a
        // layout that was never drawn with the kept text.
        mainInk = secondaryInk = {};
        // The whole body: on a small tile the main figure is taller than its line.
        repaint (body.getSmallestIntegerContainer());
        return true;
    }

    // Only the rows of a line whose text changes, across its ink: a reading
    // that moves repaints its figures, not the tile.
    namespace td = textDamage;
    const auto lines = linesFor (body);
    const auto bodyPixels = body.getSmallestIntegerContainer();
    bool repainted = false;
    // Lays out the new text fitted to its line and lets td::replace return the region that covers
    // the old and new ink, clipped to the body. The old text is only laid out if replace calls the
    // lambda. laidOut is used by replace before it is moved into the KeptText.
    const auto replaceLine = [&] (td::ShownInk& ink, KeptText& kept, juce::Rectangle<int> line, float fontHeight,
                                  const juce::String& before, const juce::String& after)
    {
        const auto font = cvn::shell::mono (fontHeight, true);
        const auto layOut = [&] (const juce::String& text) { return td::fitted (font, text, line, juce::Justification::centred); };
        auto laidOut = layOut (after);
        repaint (td::replace (ink, line, fontHeight, laidOut, [&] { return layOut (before); }).getIntersection (bodyPixels));
        // The paint draws the line as laid out here.
        kept.keep (font, after, line.toFloat(), juce::Justification::centred, KeptText::Fit::fitted, std::move (laidOut));
        repainted = true;
    };
    // A warning flip with the same text still repaints the main line, so that its colour changes.
    if (now.warn != shown.warn || now.main != shown.main)
        replaceLine (mainInk, mainText, lines.main, lines.mainFontHeight, shown.main, now.main);
    if (firstSubValue != nullptr && now.secondary != shown.secondary)
        replaceLine (secondaryInk, secondaryText, lines.secondary, kSecondaryFontHeight, shown.secondary, now.secondary);

    // This runs only after both lines are replaced, because each replaceLine reads the old texts
    // from shown as its "before".
    shown = std::move (now);
    return repainted;
}

void LabNumberMeter::paintStatic (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    g.setColour (p.textDim);
    g.setFont (cvn::shell::mono (13.0f, false));
    // The unit never changes with the readings, so it is drawn here and not in paintContent.
    g.drawFittedText (unit, linesFor (body).unit, juce::Justification::centred, 1, 0.0f);
}

void LabNumberMeter::paintContent (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    const auto lines = linesFor (body);
    g.setColour (shown.warn ? p.warn : p.text);
    g.setFont (cvn::shell::mono (lines.mainFontHeight, true));
    // The layout kept by takeReadings is used, so the glyphs match the region that was repainted.
    mainText.drawFitted (g, shown.main, lines.main, juce::Justification::centred);

    if (firstSubValue != nullptr)
    {
        g.setColour (p.textDim);
        g.setFont (cvn::shell::mono (kSecondaryFontHeight, true));
        secondaryText.drawFitted (g, shown.secondary, lines.secondary, juce::Justification::centred);
    }
}
} // namespace cvn::meters
