#include "displays/LabVuMeter.h"

#include "displays/FixedText.h"
#include "displays/TextDamage.h"

#include <algorithm>

namespace cvn::meters
{
LabVuMeter::LabVuMeter (const juce::String& title, std::atomic<float>* valueToShow)
    : LabTile (title, 6.0f), value (valueToShow), readoutFont (cvn::shell::mono (kReadoutFontHeight, true))
{
}

LabVuMeter::~LabVuMeter() = default;

juce::String LabVuMeter::formatReading (float vu)
{
    return vu <= -20.0f ? juce::String ("-20.0 VU") : fixedText (vu, 1) + " VU";
}

void LabVuMeter::setTraditionalFace (bool traditional)
{
    if (traditional == traditionalFace)
        return;
    traditionalFace = traditional;
    staticLayerChanged();
}

void LabVuMeter::setReferenceLevel (float dbfs)
{
    // The face prints the level rounded: only a change of that redraws it.
    const bool printedChanges = juce::roundToInt (dbfs) != juce::roundToInt (referenceLevel);
    referenceLevel = dbfs;
    if (printedChanges)
        staticLayerChanged();
}

juce::Rectangle<float> LabVuMeter::faceArea (juce::Rectangle<float> body) noexcept
{
    const float r = body.getHeight();
    const float n = juce::jmin (r, 20.0f);
    const float f = juce::jmax (0.0f, r - n - 4.0f);
    if (f < 12.0f)
        return {};
    return { body.getX(), body.getY() + 2.0f, body.getWidth(), f };
}

cvn::master::faces::SlatePalette LabVuMeter::slatePalette (const cvn::shell::Palette& p) const
{
    return traditionalFace ? cvn::master::faces::SlatePalette() : cvn::master::faces::cvnPalette (p.accent);
}

bool LabVuMeter::takeReadings()
{
    const float v = value != nullptr ? value->load() : -60.0f;
    const auto body = bodyArea();
    const auto face = faceArea (body);
    if (face.isEmpty() || getPalette() == nullptr)
    {
        shown = v;   // nothing of it is drawn
        shownText = formatReading (v);
        shownInk = {};
        return false;
    }

    if (v == shown)
        return false;

    // The needle glides: any move of its tip that a pixel would show
    // repaints, a needle at rest or a reading that only jitters does not.
    using cvn::master::faces::slateNeedleTip;
    const auto before = slateNeedleTip (face, juce::jmax (shown, -20.0f), true);
    const auto after = slateNeedleTip (face, juce::jmax (v, -20.0f), true);
    const auto& textBefore = shownText;
    const auto textAfter = formatReading (v);
    const bool needleMoves = before.getDistanceFrom (after) >= kNeedleStepPx;
    if (! needleMoves && textAfter == textBefore)
        return false;

    // Whatever the reason to repaint, the needle is drawn where the new
    // reading puts it, however little it moved. One rectangle for the needle
    // and one for the readout: every rectangle more costs each drawing
    // operation of the paint a clip of its own.
    const auto bodyPixels = body.getSmallestIntegerContainer();
    if (before != after)
        repaint (needleSweep (face, before, after).getIntersection (bodyPixels));
    if (textAfter != textBefore)
    {
        const auto line = readoutArea (body);
        const auto layOut = [&] (const juce::String& text)
        {
            return textDamage::curtailed (readoutFont, text, line.toFloat(), juce::Justification::centred);
        };
        auto laidOut = layOut (textAfter);
        repaint (textDamage::replace (shownInk, line, kReadoutFontHeight, laidOut, [&] { return layOut (textBefore); })
                     .getIntersection (bodyPixels));
        // The paint draws the readout as laid out here.
        readout.keep (readoutFont, textAfter, line.toFloat(), juce::Justification::centred, KeptText::Fit::curtailedWithEllipsis,
                      std::move (laidOut));
    }

    shown = v;
    shownText = textAfter;
    return true;
}

juce::Rectangle<int> LabVuMeter::needleSweep (juce::Rectangle<float> face, juce::Point<float> tipBefore,
                                              juce::Point<float> tipAfter) noexcept
{
    // The needle is clipped to the plate, inside the face: what it leaves and
    // enters lies between where both needles cross the face's top and bottom.
    using namespace cvn::master::faces;
    const auto pivot = slateNeedlePivot (face, true);
    const auto xAt = [pivot] (juce::Point<float> tip, float y)
    {
        return pivot.x + (tip.x - pivot.x) * (y - pivot.y) / (tip.y - pivot.y);
    };
    const float top = face.getY(), bottom = face.getBottom();
    const auto [lo, hi] = std::minmax ({ xAt (tipBefore, top), xAt (tipBefore, bottom), xAt (tipAfter, top), xAt (tipAfter, bottom) });
    auto sweep = juce::Rectangle<float>::leftTopRightBottom (lo - kSlateNeedleReach, top, hi + kSlateNeedleReach, bottom)
                     .getSmallestIntegerContainer();

    // The sides of a repainted area must not cut through a shape drawn over
    // the face (the renderer rounds a clipped run's end pixel its own way):
    // an area that reaches the pivot cap takes all of it.
    const auto cap = slateNeedleCap (face, true).expanded (1.0f).getSmallestIntegerContainer();
    if (sweep.intersects (cap))
        sweep = sweep.getUnion (cap);
    return sweep;
}

juce::Rectangle<int> LabVuMeter::readoutArea (juce::Rectangle<float> body) noexcept
{
    // The bottom 20 units of the body, in whole pixels.
    const float n = juce::jmin (body.getHeight(), 20.0f);
    return { juce::roundToInt (body.getX()), juce::roundToInt (body.getBottom() - n), juce::roundToInt (body.getWidth()),
             juce::roundToInt (n) };
}

void LabVuMeter::paintStatic (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    const auto face = faceArea (body);
    if (face.isEmpty())
        return;
    const auto name = getLabel();
    cvn::master::faces::drawSlateFace (g, face, name.substring (name.length() - 1), referenceLevel, slatePalette (p), true);
}

void LabVuMeter::paintContent (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    const auto face = faceArea (body);
    if (face.isEmpty())
        return;

    cvn::master::faces::drawSlateNeedle (g, face, juce::jmax (shown, -20.0f), slatePalette (p), true);

    g.setColour (p.text);
    g.setFont (readoutFont);
    readout.draw (g, shownText, readoutArea (body).toFloat(), juce::Justification::centred, true);
}
} // namespace cvn::meters
