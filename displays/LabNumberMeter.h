#pragma once

#include "displays/KeptText.h"
#include "displays/LabTile.h"
#include "displays/TextDamage.h"

#include <array>
#include <atomic>

namespace cvn::meters
{
/** A lab tile showing one large reading with up to two secondary readings and
    a unit line (the RMS, loudness and peak tiles). Every reading is loaded once
    per tick; the tile repaints only when a text it shows (or the main
    value's warning colour) changes, and then only the glyphs that change.
    Message thread only. */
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

    /** The main text, the secondary line and whether the main value is drawn
        in the warning colour, for the readings last taken. */
    struct Shown
    {
        juce::String main, secondary;
        bool warn = false;

        bool operator== (const Shown& o) const { return warn == o.warn && main == o.main && secondary == o.secondary; }
    };
    const Shown& getShown() const noexcept { return shown; }

private:
    bool takeReadings() override;
    void paintStatic (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;
    void paintContent (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;

    // The three lines of the body: main value, secondary line (empty without
    // a first secondary reading), unit line.
    struct Lines
    {
        juce::Rectangle<int> main, secondary, unit;
        float mainFontHeight = 28.0f;
    };
    Lines linesFor (juce::Rectangle<float> body) const noexcept;
    static constexpr float kSecondaryFontHeight = 14.0f;
    // The main, first and second readings (0 for an absent one).
    using Readings = std::array<float, 3>;
    Readings load() const;
    Shown textsOf (const Readings&) const;

    juce::String unit;
    std::atomic<float>* value;
    int decimals;
    Shown shown;
    Readings shownReadings {};
    textDamage::ShownInk mainInk, secondaryInk;   // the ink of the texts shown
    KeptText mainText, secondaryText;             // and their layouts
    bool taken = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabNumberMeter)
};
} // namespace cvn::meters
