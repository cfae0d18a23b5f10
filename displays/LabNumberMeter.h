#pragma once

#include "displays/LabTile.h"

#include <atomic>

namespace cvn::meters
{
/** A lab tile showing one large reading with up to two secondary readings and
    a unit line (the RMS, loudness and peak tiles). Every reading is loaded once
    per paint. Message thread only. */
class LabNumberMeter final : public LabTile
{
public:
    /** Message thread. `value` may be null (reads as -100); readings must
        outlive the tile. `decimals` applies to all three numbers. */
    LabNumberMeter (const juce::String& label, const juce::String& unit, std::atomic<float>* value, int decimals);
    ~LabNumberMeter() override;

    /** Secondary readouts, assigned by the owner after construction; a null
        value leaves its readout out (the second one is only shown with the first). */
    juce::String firstSubLabel, secondSubLabel;
    std::atomic<float>* firstSubValue = nullptr;
    std::atomic<float>* secondSubValue = nullptr;

    /** "--.-" for readings at or below -99 (nothing measured), else the value
        with the given number of decimals. */
    static juce::String formatNumber (float x, int decimals);

private:
    void paintContent (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;

    juce::String unit;
    std::atomic<float>* value;
    int decimals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabNumberMeter)
};
} // namespace cvn::meters
