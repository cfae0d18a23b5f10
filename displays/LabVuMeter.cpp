#include "displays/LabVuMeter.h"

#include "displays/SlateVU.h"

namespace cvn::meters
{
LabVuMeter::LabVuMeter (const juce::String& label, std::atomic<float>* valueToShow)
    : LabTile (label, 6.0f), value (valueToShow)
{
}

LabVuMeter::~LabVuMeter() = default;

juce::String LabVuMeter::formatReading (float vu)
{
    return vu <= -20.0f ? juce::String ("-20.0 VU") : juce::String (vu, 1) + " VU";
}

void LabVuMeter::paintContent (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    const float r = body.getHeight();
    const float n = juce::jmin (r, 20.0f);
    const float f = juce::jmax (0.0f, r - n - 4.0f);
    if (f < 12.0f)
        return;

    const float v = value != nullptr ? value->load() : -60.0f;
    const auto slate = traditionalFace ? cvn::master::faces::SlatePalette() : cvn::master::faces::cvnPalette (p.accent);
    const auto label = getLabel();

    cvn::master::faces::drawSlateVU (g, { body.getX(), body.getY() + 2.0f, body.getWidth(), f }, juce::jmax (v, -20.0f),
                                     label.substring (label.length() - 1), referenceLevel, slate, true);

    g.setColour (p.text);
    g.setFont (cvn::shell::mono (16.0f, true));
    g.drawText (formatReading (v),
                juce::Rectangle<int> (juce::roundToInt (body.getX()), juce::roundToInt (body.getBottom() - n),
                                      juce::roundToInt (body.getWidth()), juce::roundToInt (n)),
                juce::Justification::centred, true);
}
} // namespace cvn::meters
