#include "displays/LabNumberMeter.h"

namespace cvn::meters
{
namespace
{
juce::Rectangle<int> rounded (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}
} // namespace

LabNumberMeter::LabNumberMeter (const juce::String& label, const juce::String& unitText, std::atomic<float>* valueToShow,
                                int decimalPlaces)
    : LabTile (label, 9.0f), unit (unitText), value (valueToShow), decimals (decimalPlaces)
{
}

LabNumberMeter::~LabNumberMeter() = default;

juce::String LabNumberMeter::formatNumber (float x, int decimalPlaces)
{
    return x <= -99.0f ? juce::String ("--.-") : juce::String (x, decimalPlaces);
}

void LabNumberMeter::paintContent (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    float y = body.getY();
    float r = body.getHeight();
    const float x = body.getX(), w = body.getWidth();

    const float v = value != nullptr ? value->load() : -100.0f;
    const float h1 = r * (firstSubValue != nullptr ? 0.52f : 0.7f);
    g.setColour (v > -0.5f ? p.warn : p.text);
    // The main figure keeps a readable height on small tiles and is squeezed
    // sideways instead when it does not fit.
    g.setFont (cvn::shell::mono (juce::jlimit (28.0f, 36.0f, 0.95f * h1), true));
    g.drawFittedText (formatNumber (v, decimals), rounded (x, y, w, h1), juce::Justification::centred, 1, 0.0f);
    y += h1;
    r -= h1;

    if (firstSubValue != nullptr)
    {
        auto line = firstSubLabel + " " + formatNumber (firstSubValue->load(), decimals);
        if (secondSubValue != nullptr)
            line << "  " << secondSubLabel << " " << formatNumber (secondSubValue->load(), decimals);

        const float h2 = juce::jmin (r, 19.0f);
        g.setColour (p.textDim);
        g.setFont (cvn::shell::mono (14.0f, true));
        g.drawFittedText (line, rounded (x, y, w, h2), juce::Justification::centred, 1, 0.0f);
        y += h2;
        r -= h2;
    }

    g.setColour (p.textDim);
    g.setFont (cvn::shell::mono (13.0f, false));
    g.drawFittedText (unit, rounded (x, y, w, r), juce::Justification::centred, 1, 0.0f);
}
} // namespace cvn::meters
