/*
 * Paints a loudness meter panel: short-term and momentary bars on a -45 .. 0 LUFS scale with a
 * dashed target line, boxes for the short-term, integrated and range readings, an auto toggle, a
 * play indicator, a reset button, and max-momentary and true-peak rows. setValues only stores the
 * latest readings and timerTick only advances the phase that pulses the true-peak warning; neither
 * repaints. resized lays out every area from one scale factor, so paint and mouseDown share the
 * same rectangles. A press on the auto area, on the reset button or integrated box, or anywhere
 * else raises onAutoToggle, onReset or onQrRequest.
 */
#include "displays/LUFSMeter.h"
#include "editor/Palette.h"

#include <cmath>

namespace
{
using cvn::shell::colours::kAccent;
using cvn::shell::colours::kInk;
const juce::Colour kRed { 0xffe83b3b };
const juce::Colour kTarget { 0xff00e5ff };
const juce::Colour kPlay { 0xffe6e600 };

// Every text in the panel goes through this at a height already multiplied by the scale, so all
// sizes follow the layout.
juce::Font font (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

// Readings at or below -60 are the silence floor, not a level worth reading.
juce::String reading (float v)
{
    // -14.23 reads "-14.2" (one decimal), while -60.0 reads "--".
    return v > -60.0f ? juce::String (v, 1) : juce::String ("--");
}
} // namespace

LUFSMeterComponent::LUFSMeterComponent()
{
    // The component takes clicks itself, and none go to its children.
    setInterceptsMouseClicks (true, false);
}

LUFSMeterComponent::~LUFSMeterComponent() = default;

//==============================================================================
void LUFSMeterComponent::setValues (float m, float st, float i, float range, float tp, float maxM, float t, bool autoOn,
                                    bool isPlaying)
{
    momentary = m;
    shortTerm = st;
    integrated = i;
    lra = range;
    truePeakMax = tp;
    maxMomentary = maxM;
    target = t;
    autoReset = autoOn;
    playing = isPlaying;
}

void LUFSMeterComponent::timerTick()
{
    // Each tick adds 1/30 rad. Wrapping by a full 2π keeps sin (3 * phase) in paint continuous,
    // since 2π is three of its periods; the pulse repeats about every 63 ticks (2π/3 divided by
    // 1/30).
    pulsePhase += 1.0f / 30.0f;
    if (pulsePhase > juce::MathConstants<float>::twoPi)
        pulsePhase -= juce::MathConstants<float>::twoPi;
}

float LUFSMeterComponent::lufsToY (float lufs) const
{
    // Maps -45 LUFS to the bar's bottom and 0 to its top, clamped to the bar. For example, -18
    // gives t = 27/45 = 0.6, 60% of the way up. Both bars share shortTermBar's vertical extent, so
    // this also places the momentary bar, the grid and the target line.
    const float t = juce::jlimit (0.0f, 1.0f, (lufs + 45.0f) / 45.0f);
    return shortTermBar.getBottom() - t * shortTermBar.getHeight();
}

//==============================================================================
void LUFSMeterComponent::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // The smaller of the width and height ratios keeps the layout's proportions, and the scale
    // never drops below 0.55 even in a tiny component.
    const float s = juce::jmax (0.55f, juce::jmin (W / kDesignWidth, H / kDesignHeight));
    scale = s;

    // bx is where the right-hand column starts and bw its width up to a 12-unit right margin; hw
    // is the width of each of the two side-by-side boxes with a 12-unit gap between them.
    const float bx = 122.0f * s, bw = W - 134.0f * s, hw = (bw - 12.0f * s) / 2.0f;
    titleRow = { 12.0f * s, 6.0f * s, W - 24.0f * s, 26.0f * s };
    modeLabel = { 124.0f * s, 9.0f * s, 118.0f * s, 20.0f * s };
    barHeaderRow = { 46.0f * s, 42.0f * s, 60.0f * s, 14.0f * s };
    // The bars and the scale column share y 58 and height 290, so one lufsToY lines all three up.
    shortTermBar = { 46.0f * s, 58.0f * s, 26.0f * s, 290.0f * s };
    momentaryBar = { 80.0f * s, 58.0f * s, 26.0f * s, 290.0f * s };
    scaleColumn = { 12.0f * s, 58.0f * s, 34.0f * s, 290.0f * s };
    shortTermBox = { bx, 42.0f * s, bw, 118.0f * s };
    integratedBox = { bx, 166.0f * s, hw, 78.0f * s };
    lraBox = { bx + hw + 12.0f * s, 166.0f * s, hw, 78.0f * s };
    autoButton = { bx, 252.0f * s, 72.0f * s, 30.0f * s };
    playingIndicator = { bx + 86.0f * s, 252.0f * s, 30.0f * s, 30.0f * s };
    resetButton = { bx + bw - 110.0f * s, 252.0f * s, 110.0f * s, 30.0f * s };
    maxMomentaryRow = { bx, 290.0f * s, bw, 24.0f * s };
    truePeakRow = { bx, 318.0f * s, bw, 24.0f * s };
    hintRow = { bx, 350.0f * s, bw, 20.0f * s };
}

//==============================================================================
juce::String LUFSMeterComponent::shortTermText() const { return reading (shortTerm); }

juce::Colour LUFSMeterComponent::shortTermColour() const
{
    // Red only for a real reading (above the silence floor) at or over the target; at -60 or below
    // it stays white even when the target is lower.
    return shortTerm > -60.0f && shortTerm >= target ? kRed : juce::Colours::white;
}

juce::String LUFSMeterComponent::integratedText() const { return reading (integrated); }

// The range means nothing before there is an integrated loudness to gate it.
juce::String LUFSMeterComponent::lraText() const { return integrated > -60.0f ? juce::String (lra, 1) : "--"; }

// -0.04 dBTP counts as over, -0.05 does not.
bool LUFSMeterComponent::truePeakOver() const noexcept { return truePeakMax > -0.05f; }

juce::String LUFSMeterComponent::truePeakText() const
{
    return "TRUE PEAK MAX  " + reading (truePeakMax) + " dBTP" + (truePeakOver() ? "   OVER" : "");
}

juce::Colour LUFSMeterComponent::truePeakColour() const
{
    // Three bands: over is red, above -1 dBTP is yellow, and anything lower is plain ink. For
    // example, -0.5 is yellow and -1.0 plain.
    if (truePeakOver())
        return kRed;
    if (truePeakMax > -1.0f)
        return juce::Colour (0xffcccc33);
    return kInk.withAlpha (0.85f);
}

//==============================================================================
void LUFSMeterComponent::paint (juce::Graphics& g)
{
    const float s = scale;

    // Inset by 4 units at the current scale so the rounded border stays inside the component.
    const auto panel = getLocalBounds().toFloat().reduced (4.0f * s);
    g.setColour (juce::Colour (0xff121212));
    g.fillRoundedRectangle (panel, 6.0f * s);
    g.setColour (juce::Colour (0xff262626));
    g.drawRoundedRectangle (panel, 6.0f * s, 1.0f * s);

    g.setColour (kAccent);
    g.setFont (font (17.0f * s, true));
    g.drawText ("LOUDNESS", titleRow, juce::Justification::centredLeft, true);

    g.setColour (kInk.withAlpha (0.55f));
    g.setFont (font (12.0f * s, true));
    g.drawRoundedRectangle (modeLabel, 3.0f * s, 1.0f * s);
    g.drawText ("EBU MODE  G10", modeLabel, juce::Justification::centred, true);

    g.setColour (kTarget.withAlpha (0.9f));
    g.setFont (font (14.0f * s, true));
    g.drawText ("TARGET " + juce::String (juce::roundToInt (target)) + " LUFS", titleRow,
                juce::Justification::centredRight, true);

    // The grid goes under the bars, so it only shows in the gap between them.
    g.setFont (font (11.0f * s, true));
    // Each grid line reaches from the short-term bar's left edge to the momentary bar's right
    // edge. Its label sits right-aligned in the scale column, in a 16-unit box centred on the
    // line, with 0 and -6 in red.
    for (const int v : { 0, -6, -12, -18, -23, -30, -40 })
    {
        const float y = lufsToY ((float) v);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRect (shortTermBar.getX(), y, momentaryBar.getRight() - shortTermBar.getX(), 1.0f);

        g.setColour (v >= -6 ? kRed.withAlpha (0.9f) : kInk.withAlpha (0.55f));
        g.drawText (juce::String (v),
                    juce::Rectangle<float> (scaleColumn.getX(), y - 8.0f * s,
                                            juce::jmax (0.0f, scaleColumn.getWidth() - 4.0f * s), 16.0f * s),
                    juce::Justification::centredRight, false);
    }

    drawBar (g, shortTermBar, shortTerm, "S");
    drawBar (g, momentaryBar, momentary, "M");

    // Drawn after the bars so the dashed line stays visible over their fill; it reaches 2 units
    // past them on each side.
    const float yT = lufsToY (target);
    const float dashes[] { 6.0f * s, 4.0f * s };
    g.setColour (kTarget);
    g.drawDashedLine (juce::Line<float> (shortTermBar.getX() - 2.0f * s, yT, momentaryBar.getRight() + 2.0f * s, yT),
                      dashes, 2, 2.2f * s, 0);

    // The short-term value gets the large 54-unit font and the target-dependent colour; the other
    // two boxes use 30 units in white.
    drawBox (g, shortTermBox, shortTermText(), "SHORT-TERM  LUFS", 54.0f * s, shortTermColour());
    drawBox (g, integratedBox, integratedText(), "INTEGRATED  LUFS", 30.0f * s, juce::Colours::white);
    drawBox (g, lraBox, lraText(), "LRA  LU", 30.0f * s, juce::Colours::white);

    g.setFont (font (13.0f * s, true));
    // The outline and the label share one colour that shows whether auto reset is on.
    g.setColour (autoReset ? kAccent : kInk.withAlpha (0.35f));
    g.drawRoundedRectangle (autoButton, 4.0f * s, 1.2f * s);
    g.drawText ("AUTO", autoButton, juce::Justification::centred, true);

    {
        const auto r = playingIndicator;
        juce::Path triangle;
        // A right-pointing triangle inset 8 units from the left and 6 from the other edges, yellow
        // while playing.
        triangle.addTriangle (r.getX() + 8.0f * s, r.getY() + 6.0f * s, r.getX() + 8.0f * s, r.getBottom() - 6.0f * s,
                              r.getRight() - 6.0f * s, r.getCentreY());
        g.setColour (playing ? kPlay : kInk.withAlpha (0.35f));
        g.fillPath (triangle);
    }

    g.setColour (kAccent.withAlpha (0.12f));
    g.fillRoundedRectangle (resetButton, 4.0f * s);
    g.setColour (kAccent);
    g.drawRoundedRectangle (resetButton, 4.0f * s, 1.5f * s);
    g.drawText ("RESET", resetButton, juce::Justification::centred, true);

    g.setFont (font (14.0f * s, true));
    g.setColour (kInk.withAlpha (0.85f));
    g.drawText ("MAX M  " + reading (maxMomentary) + " LUFS", maxMomentaryRow, juce::Justification::centredLeft, true);

    if (truePeakOver())
    {
        // The alpha swings between (0.7 - 0.3) * 0.15 = 0.06 and 1.0 * 0.15 = 0.15 with the pulse
        // phase; it only moves if something repaints after timerTick.
        g.setColour (kRed.withAlpha ((0.7f + 0.3f * std::sin (3.0f * pulsePhase)) * 0.15f));
        g.fillRoundedRectangle (truePeakRow, 4.0f * s);
    }
    g.setColour (truePeakColour());
    g.drawText (truePeakText(), truePeakRow, juce::Justification::centredLeft, true);

    g.setColour (kAccent.withAlpha (0.45f));
    g.setFont (font (12.0f * s, false));
    g.drawText ("click panel -> QR /m/lufs", hintRow, juce::Justification::centredRight, true);
}

void LUFSMeterComponent::drawBar (juce::Graphics& g, juce::Rectangle<float> r, float value, const juce::String& label)
{
    const float s = scale;

    g.setColour (juce::Colour (0xff161616));
    g.fillRoundedRectangle (r, 3.0f * s);

    // A value of -100 or below draws an empty bar. Between -100 and -45, lufsToY clamps the top to
    // the bottom, so the fill has zero height.
    if (value > -100.0f)
    {
        // The gradient spans the whole bar, so a height always has the same colour.
        juce::ColourGradient gradient (kRed, 0.0f, r.getY(), kAccent, 0.0f, r.getBottom(), false);
        // Red at the top, orange 35% down, then the accent from 55% down to the bottom. On the -45
        // .. 0 scale, 35% down is -15.75 LUFS and 55% down is -24.75.
        gradient.addColour (0.35, juce::Colour (0xfff2a93b));
        gradient.addColour (0.55, kAccent);
        g.setGradientFill (gradient);
        const float top = lufsToY (value);
        // The fill runs from the value's height to the bar's bottom, with a smaller corner radius
        // than the bar so it sits inside the outline.
        g.fillRoundedRectangle (r.getX(), top, r.getWidth(), r.getBottom() - top, 2.0f * s);
    }

    g.setColour (juce::Colour (0xff2a2a2a));
    g.drawRoundedRectangle (r, 3.0f * s, 1.0f * s);

    g.setColour (kInk.withAlpha (0.8f));
    g.setFont (font (12.0f * s, true));
    // The label sits in the header row above its bar, centred across the bar's width.
    g.drawText (label, juce::Rectangle<float> (r.getX(), barHeaderRow.getY(), r.getWidth(), barHeaderRow.getHeight()),
                juce::Justification::centred, true);
}

void LUFSMeterComponent::drawBox (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& valueText,
                                  const juce::String& label, float fontHeight, juce::Colour valueColour)
{
    const float s = scale;

    g.setColour (juce::Colour (0xff161616));
    g.fillRoundedRectangle (r, 6.0f * s);
    g.setColour (kInk.withAlpha (0.6f));
    g.drawRoundedRectangle (r, 6.0f * s, 1.2f * s);

    g.setColour (valueColour);
    g.setFont (font (fontHeight, true));
    // The value takes the box's height less 16 units at the bottom, where the label goes; jmax
    // stops a box under 16 units high from giving a negative height.
    g.drawText (valueText, juce::Rectangle<float> (r.getX(), r.getY(), r.getWidth(), juce::jmax (0.0f, r.getHeight() - 16.0f * s)),
                juce::Justification::centred, true);

    // The label strip is 18 units high, or the whole box when the box is shorter.
    const float m = juce::jmin (r.getHeight(), 18.0f * s);
    g.setColour (kInk.withAlpha (0.7f));
    g.setFont (font (12.0f * s, true));
    g.drawText (label, juce::Rectangle<float> (r.getX(), r.getBottom() - m, r.getWidth(), m), juce::Justification::centred, true);
}

//==============================================================================
void LUFSMeterComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    // Areas are checked in order: auto, then reset or the integrated box, then anything else. An
    // unset callback is skipped, but the press still stops at its area.
    if (autoButton.contains (p))
    {
        if (onAutoToggle)
            onAutoToggle();
        return;
    }
    // The integrated box is the natural place to reset the integration.
    if (resetButton.contains (p) || integratedBox.contains (p))
    {
        if (onReset)
            onReset();
        return;
    }
    // Any other press, including one on the bars or the readouts, asks for the "/m/lufs" QR code.
    if (onQrRequest)
        onQrRequest ("/m/lufs");
}
