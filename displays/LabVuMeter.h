#pragma once

#include "displays/LabTile.h"

#include <atomic>

namespace cvn::meters
{
/** A lab tile showing one VU channel on a slate face, with the reading in
    numbers below it. The reading is loaded once per paint.
    Message thread only. */
class LabVuMeter final : public LabTile
{
public:
    /** Message thread. `value` (vuL or vuR of the processor) may be null,
        which reads as -60 VU; it must outlive the tile. */
    LabVuMeter (const juce::String& label, std::atomic<float>* value);
    ~LabVuMeter() override;

    /** Draw the cream TRADITIONAL face instead of the palette-tinted MD face. */
    bool traditionalFace = true;

    /** Message thread: the dBFS level that reads 0 VU, printed on the face. */
    void setReferenceLevel (float dbfs) noexcept { referenceLevel = dbfs; }
    float getReferenceLevel() const noexcept { return referenceLevel; }

    /** The readout text of a VU value: one decimal and " VU", held at -20.0. */
    static juce::String formatReading (float vu);

private:
    void paintContent (juce::Graphics&, const cvn::shell::Palette&, juce::Rectangle<float> body) override;

    std::atomic<float>* value;
    float referenceLevel = -10.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabVuMeter)
};
} // namespace cvn::meters
