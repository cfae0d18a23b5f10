#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A self-contained loudness panel: short-term and momentary bars on a
    -45..0 LUFS scale with the target as a dashed line, the short-term,
    integrated and LRA readouts, the AUTO (reset on play) switch, a play
    indicator, RESET, the maximum momentary loudness and the true-peak maximum
    with its over warning. It reads nothing itself: the owner feeds it on its
    own timer (setValues, then timerTick, at 60 Hz) and repaints.
    Message thread only. */
class LUFSMeterComponent final : public juce::Component
{
public:
    static constexpr float kDesignWidth = 578.0f;
    static constexpr float kDesignHeight = 396.0f;

    LUFSMeterComponent();
    ~LUFSMeterComponent() override;

    /** The RESET button or the integrated box was clicked. */
    std::function<void()> onReset;
    /** The AUTO switch was clicked. */
    std::function<void()> onAutoToggle;
    /** Anywhere else: asks for the QR link of "/m/lufs". */
    std::function<void (const juce::String&)> onQrRequest;

    /** Message thread: the readings (LUFS, LU, dBTP), the target and the two
        flags. Note the order: LRA before the maxima, true peak before the
        maximum momentary loudness. Does not repaint. */
    void setValues (float momentary, float shortTerm, float integrated, float lra, float truePeakMax,
                    float maxMomentary, float target, bool autoReset, bool playing);
    /** Message thread: one step of the over warning's pulse (1/30 rad). */
    void timerTick();

    /** The y of a loudness on the bars' scale: -45 LUFS and below at the
        bottom, 0 and above at the top. */
    float lufsToY (float lufs) const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Read-only views, for inspection and tests.
    float getScale() const noexcept { return scale; }
    float getPulsePhase() const noexcept { return pulsePhase; }
    juce::Rectangle<float> getShortTermBar() const noexcept { return shortTermBar; }
    juce::Rectangle<float> getMomentaryBar() const noexcept { return momentaryBar; }
    juce::Rectangle<float> getShortTermBox() const noexcept { return shortTermBox; }
    juce::Rectangle<float> getIntegratedBox() const noexcept { return integratedBox; }
    juce::Rectangle<float> getLraBox() const noexcept { return lraBox; }
    juce::Rectangle<float> getAutoButton() const noexcept { return autoButton; }
    juce::Rectangle<float> getResetButton() const noexcept { return resetButton; }
    juce::Rectangle<float> getTruePeakRow() const noexcept { return truePeakRow; }

    /** What the readouts show for the current values. */
    juce::String shortTermText() const;
    juce::Colour shortTermColour() const;
    juce::String integratedText() const;
    juce::String lraText() const;
    juce::String truePeakText() const;
    juce::Colour truePeakColour() const;
    bool truePeakOver() const noexcept;

private:
    void drawBar (juce::Graphics&, juce::Rectangle<float> r, float value, const juce::String& label);
    void drawBox (juce::Graphics&, juce::Rectangle<float> r, const juce::String& valueText, const juce::String& label,
                  float fontHeight, juce::Colour valueColour);

    float momentary = -100.0f, shortTerm = -100.0f, integrated = -100.0f;
    float maxMomentary = -100.0f;
    float lra = 0.0f;
    float truePeakMax = -100.0f;
    float target = -23.0f;
    bool autoReset = true;
    bool playing = false;
    float pulsePhase = 0.0f;
    float scale = 1.0f;
    juce::Rectangle<float> titleRow, modeLabel, barHeaderRow, shortTermBar, momentaryBar, scaleColumn, shortTermBox,
        integratedBox, lraBox, autoButton, playingIndicator, resetButton, maxMomentaryRow, truePeakRow, hintRow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LUFSMeterComponent)
};
