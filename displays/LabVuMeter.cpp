#include "displays/LabVuMeter.h"

namespace cvn::meters
{
LabVuMeter::LabVuMeter (const juce::String& title, std::atomic<float>* valueToShow)
    : LabTile (title, 6.0f), value (valueToShow)
{
}

LabVuMeter::~LabVuMeter() = default;

juce::String LabVuMeter::formatReading (float vu)
{
    return vu <= -20.0f ? juce::String ("-20.0 VU") : juce::String (vu, 1) + " VU";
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
    const auto face = faceArea (bodyArea());
    if (face.isEmpty() || getPalette() == nullptr)
    {
        shown = v;   // nothing of it is drawn
        return false;
    }

    // The needle glides: any move of its tip that a pixel would show
    // repaints, a needle at rest or a reading that only jitters does not.
    using cvn::master::faces::slateNeedleTip;
    const auto before = slateNeedleTip (face, juce::jmax (shown, -20.0f), true);
    const auto after = slateNeedleTip (face, juce::jmax (v, -20.0f), true);
    if (before.getDistanceFrom (after) < kNeedleStepPx && formatReading (v) == formatReading (shown))
        return false;

    shown = v;
    repaint (bodyArea().getSmallestIntegerContainer());   // needle, pivot cap and readout
    return true;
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

    const float n = juce::jmin (body.getHeight(), 20.0f);
    g.setColour (p.text);
    g.setFont (cvn::shell::mono (16.0f, true));
    g.drawText (formatReading (shown),
                juce::Rectangle<int> (juce::roundToInt (body.getX()), juce::roundToInt (body.getBottom() - n),
                                      juce::roundToInt (body.getWidth()), juce::roundToInt (n)),
                juce::Justification::centred, true);
}
} // namespace cvn::meters
