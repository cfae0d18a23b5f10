/*
 * A two-channel VU panel. setLevels stores the readings and lights the peak lamps, and timerTick
 * counts the lamps' hold down. resized lays out every area from one scale factor. paint draws the
 * title row, both dials through drawSlateVU, the lamps and the RMS readouts, and mouseDown routes
 * clicks to the callbacks. Painting and hit testing both use the rectangles from the last resized
 * call.
 */
#include "displays/VUMeter.h"

#include "displays/SlateVU.h"
#include "editor/Palette.h"

#include <cmath>

namespace
{
using cvn::shell::colours::kAccent;
using cvn::shell::colours::kInk;
const juce::Colour kCream { 0xfff3f0e8 };
const juce::Colour kCyan { 0xff00e5ff };

juce::Font font (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace

VUMeterComponent::VUMeterComponent()
{
    // Clicks land on the panel itself, and no child receives them.
    setInterceptsMouseClicks (true, false);
}

VUMeterComponent::~VUMeterComponent() = default;

//==============================================================================
void VUMeterComponent::setLevels (float vuL, float vuR, float peakL, float peakR, float reference, float rmsL, float rmsR)
{
    vu[0] = vuL;
    vu[1] = vuR;
    referenceLevel = reference;
    rmsDb[0] = rmsL;
    rmsDb[1] = rmsR;

    const float peaks[2] { peakL, peakR };
    for (int ch = 0; ch < 2; ++ch)
    {
        // Peaks arrive as linear amplitudes. 1.0 gives 0 dB and lights the lamp, while 0.5 gives
        // about -6 dB and leaves it alone. Zero or negative input becomes a -100 dB floor instead
        // of a log of zero.
        peakDb[ch] = peaks[ch] > 0.0f ? 20.0f * std::log10 (peaks[ch]) : -100.0f;
        // Every peak at or above full scale reloads the hold, so a lamp stays lit for as long as
        // such peaks keep arriving.
        if (peakDb[ch] >= 0.0f)
        {
            lampLit[ch] = true;
            peakHold[ch] = kLampHoldSecs;
        }
    }
}

void VUMeterComponent::setSwitches (bool traditionalFaceOn, bool traditionalSpeedOn)
{
    traditionalFace = traditionalFaceOn;
    traditionalSpeed = traditionalSpeedOn;
}

void VUMeterComponent::timerTick()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        if (peakHold[ch] > 0.0f)
        {
            // Each tick takes 1/60 off the hold, so kLampHoldSecs lasts that many seconds only at
            // 60 ticks a second. The lamp goes out on the tick that reaches zero.
            peakHold[ch] -= 1.0f / 60.0f;
            if (peakHold[ch] <= 0.0f)
                lampLit[ch] = false;
        }
    }
}

//==============================================================================
void VUMeterComponent::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Below 0.55 of the design the text would be unreadable: the panel stops
    // shrinking and is clipped instead.
    const float s = juce::jmax (0.55f, juce::jmin (W / kDesignWidth, H / kDesignHeight));
    scale = s;

    // The two dials share the width: 10 units of margin on each side and 12 between, hence W - 32s
    // split in two. For W = 432 at s = 1, each face is 200 wide.
    const float fw = (W - 32.0f * s) / 2.0f;
    titleRow = { 10.0f * s, 6.0f * s, W - 20.0f * s, 24.0f * s };
    face[0] = { 10.0f * s, 34.0f * s, fw, 222.0f * s };
    face[1] = { 22.0f * s + fw, 34.0f * s, fw, 222.0f * s };
    rmsBox[0] = { 10.0f * s, 262.0f * s, fw, 32.0f * s };
    rmsBox[1] = { 22.0f * s + fw, 262.0f * s, fw, 32.0f * s };
    // Each lamp is an 18-unit square, 33 units in from its face's right edge and 9 down, so it
    // lies on the dial itself.
    for (int ch = 0; ch < 2; ++ch)
        lamp[ch] = { face[ch].getRight() - 33.0f * s, face[ch].getY() + 9.0f * s, 18.0f * s, 18.0f * s };
    // Both switches lie inside the title row, which mouseDown tests only after them.
    faceButton = { 128.0f * s, 7.0f * s, 112.0f * s, 22.0f * s };
    speedButton = { 248.0f * s, 7.0f * s, 124.0f * s, 22.0f * s };
}

juce::String VUMeterComponent::formatRms (float dB)
{
    // Anything at or below -100 dB shows dashes. Other values get one decimal, e.g. -12.34 shows
    // as "-12.3 dBFS".
    return dB > -100.0f ? juce::String (dB, 1) + " dBFS" : juce::String ("-- dBFS");
}

void VUMeterComponent::paint (juce::Graphics& g)
{
    const float s = scale;

    g.setColour (juce::Colour (0xff0a0a0a));
    const auto panel = getLocalBounds().toFloat();
    // The inset is capped at half the size, so a tiny component never gets a negative rectangle.
    g.fillRoundedRectangle (panel.reduced (juce::jmin (4.0f * s, panel.getWidth() / 2.0f),
                                           juce::jmin (4.0f * s, panel.getHeight() / 2.0f)),
                            6.0f * s);

    g.setColour (kAccent);
    g.setFont (font (17.0f * s, true));
    g.drawText ("VU METER", titleRow, juce::Justification::centredLeft, true);

    const auto drawSwitch = [&g, s] (juce::Rectangle<float> area, const juce::String& text, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawRoundedRectangle (area, 4.0f * s, 1.0f * s);
        g.setFont (font (12.0f * s, true));
        // Squeezed a little rather than cut short where the system's sans-serif
        // runs wide: "FACE: TRADITIONAL" must stay readable.
        g.drawFittedText (text, area.toNearestInt(), juce::Justification::centred, 1, 0.8f);
    };
    const auto dimGreen = kAccent.withAlpha (0.8f);
    // The FACE switch is cream when TRADITIONAL and dim green otherwise. The SPEED switch is cyan
    // when TRADITIONAL and otherwise takes the FACE switch's colour.
    drawSwitch (faceButton, traditionalFace ? "FACE: TRADITIONAL" : "FACE: MD", traditionalFace ? kCream : dimGreen);
    drawSwitch (speedButton, traditionalSpeed ? "SPEED: TRADITIONAL" : "SPEED: MD",
                traditionalSpeed ? kCyan : (traditionalFace ? kCream : dimGreen));

    g.setColour (juce::Colour (0xff999999));
    g.setFont (font (14.0f * s, true));
    g.drawText ("0 VU = " + juce::String (juce::roundToInt (referenceLevel)) + " dBFS", titleRow,
                juce::Justification::centredRight, true);

    // The hint sits between the SPEED switch and the reference readout.
    const float hintLeft = speedButton.getRight() + 10.0f * s;
    g.setColour (kAccent.withAlpha (0.45f));
    g.setFont (font (11.0f * s, false));
    // The hint ends 170 scaled units short of the title row's right edge, which leaves room for
    // the reference readout.
    g.drawText ("click a face / digits / lamp -> QR",
                juce::Rectangle<float> (hintLeft, titleRow.getY(), titleRow.getRight() - 170.0f * s - hintLeft, titleRow.getHeight()),
                juce::Justification::centredLeft, true);

    namespace faces = cvn::master::faces;
    // The default palette gives the cream paper face. Otherwise the stock green backlit face is
    // used, untinted by any accent.
    const auto palette = traditionalFace ? faces::SlatePalette {} : faces::cvnPalette();
    faces::drawSlateVU (g, face[0], vu[0], "L", referenceLevel, palette, true);
    faces::drawSlateVU (g, face[1], vu[1], "R", referenceLevel, palette, true);

    // Lamps and readouts are drawn after the dials, so they appear on top of the faces they
    // overlap.
    drawPeakLamp (g, lamp[0], lampLit[0]);
    drawPeakLamp (g, lamp[1], lampLit[1]);

    drawRmsDigits (g, rmsBox[0], "L", rmsDb[0]);
    drawRmsDigits (g, rmsBox[1], "R", rmsDb[1]);
}

void VUMeterComponent::drawPeakLamp (juce::Graphics& g, juce::Rectangle<float> r, bool lit)
{
    const float s = scale;

    g.setColour (lit ? juce::Colour (0xffcc3333).withAlpha (0.30f) : kAccent.withAlpha (0.15f));
    // Draws a soft halo (wider when lit), then the lamp body, a highlight 0.4 of its width at the
    // centre, and a dark outline.
    g.fillEllipse (r.expanded (lit ? 6.0f * s : 4.0f * s));

    g.setColour (lit ? juce::Colour (0xffff2222) : kAccent);
    g.fillEllipse (r);

    const auto c = r.getCentre();
    const float w = r.getWidth();
    g.setColour (lit ? juce::Colour (0xffff8888) : juce::Colour (0xff66ff88));
    g.fillEllipse (c.x - 0.2f * w, c.y - 0.2f * w, 0.4f * w, 0.4f * w);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (r, 1.0f * s);

    g.setColour (traditionalFace ? juce::Colour (0xff5a5a5a) : juce::Colour (0xff999999));
    g.setFont (font (12.0f * s, true));
    // "PEAK" is right-aligned in a 50-unit box that ends 6 units left of the lamp.
    g.drawText ("PEAK", juce::Rectangle<float> (r.getX() - 56.0f * s, r.getY() - 2.0f * s, 50.0f * s, 20.0f * s),
                juce::Justification::centredRight, true);
}

void VUMeterComponent::drawRmsDigits (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, float dB)
{
    const float s = scale;

    g.setColour (juce::Colour (0xff0d0d0d));
    g.fillRoundedRectangle (r, 5.0f * s);
    g.setColour (kAccent.withAlpha (0.22f));
    g.drawRoundedRectangle (r, 5.0f * s, 1.0f * s);

    // The label and the value share this area, inset 10 units on each side, one left-aligned and
    // one right-aligned.
    const juce::Rectangle<float> inner (r.getX() + 10.0f * s, r.getY(), juce::jmax (0.0f, r.getWidth() - 20.0f * s), r.getHeight());

    g.setColour (kAccent.withAlpha (0.75f));
    g.setFont (font (14.0f * s, true));
    g.drawText (label + " TRUE RMS", inner, juce::Justification::centredLeft, true);

    g.setColour (kInk);
    g.setFont (font (22.0f * s, true));
    g.drawText (formatRms (dB), inner, juce::Justification::centredRight, true);
}

//==============================================================================
void VUMeterComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    // The switches never fall through to a route, even without a callback.
    if (faceButton.contains (p))
    {
        if (onFaceClick)
            onFaceClick();
        return;
    }
    if (speedButton.contains (p))
    {
        if (onSpeedClick)
            onSpeedClick();
        return;
    }
    // Without a QR callback, clicks anywhere but the switches do nothing.
    if (! onQrRequest)
        return;

    // The lamps are small: a margin around them still counts as the lamp,
    // even though it lies on the face.
    const float margin = 8.0f * scale;
    // The order matters. The lamps lie on the faces, so they are tested first, with their margin,
    // and the title row that holds the switches comes last.
    if (lamp[0].expanded (margin).contains (p) || lamp[1].expanded (margin).contains (p))
        onQrRequest ("/m/peak");
    else if (rmsBox[0].contains (p) || rmsBox[1].contains (p))
        onQrRequest ("/m/rms");
    else if (face[0].contains (p))
        onQrRequest ("/m/vul");
    else if (face[1].contains (p))
        onQrRequest ("/m/vur");
    else if (titleRow.contains (p))
        onQrRequest ("/m/vu");
}
