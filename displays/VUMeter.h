#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A self-contained stereo VU panel: two slate faces with a peak lamp each, a
    true-RMS box under each face, a title row with the reference level and the
    FACE and SPEED switches. It reads nothing itself: the owner feeds it on its
    own timer (setLevels, setSwitches, then timerTick, at 60 Hz) and repaints.
    Clicks on a meter ask for the QR link of its route. Message thread only. */
class VUMeterComponent final : public juce::Component
{
public:
    static constexpr float kDesignWidth = 852.0f;
    static constexpr float kDesignHeight = 396.0f;
    /** How long a lamp stays lit after the last over, in seconds. */
    static constexpr float kLampHoldSecs = 2.0f;

    VUMeterComponent();
    ~VUMeterComponent() override;

    /** A meter region was clicked: called with its route ("/m/vul", "/m/vur",
        "/m/rms", "/m/peak" or "/m/vu"). */
    std::function<void (const juce::String&)> onQrRequest;
    std::function<void()> onFaceClick;
    std::function<void()> onSpeedClick;

    /** Message thread: VU readings, linear sample peaks (an over, 1.0 or more,
        lights that channel's lamp and re-arms its hold), the reference level in
        dBFS and the true-RMS readings in dBFS. Does not repaint. */
    void setLevels (float vuL, float vuR, float peakL, float peakR, float referenceLevel, float rmsL, float rmsR);
    /** Message thread: the FACE and SPEED settings (true = TRADITIONAL). */
    void setSwitches (bool traditionalFace, bool traditionalSpeed);
    /** Message thread: one 1/60 s step of the lamp holds. */
    void timerTick();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Read-only views, for inspection and tests. Channel 0 is left, 1 right.
    bool isLampLit (int channel) const noexcept { return lampLit[channel != 0]; }
    float getPeakHold (int channel) const noexcept { return peakHold[channel != 0]; }
    float getScale() const noexcept { return scale; }
    juce::Rectangle<float> getTitleRow() const noexcept { return titleRow; }
    juce::Rectangle<float> getFace (int channel) const noexcept { return face[channel != 0]; }
    juce::Rectangle<float> getRmsBox (int channel) const noexcept { return rmsBox[channel != 0]; }
    juce::Rectangle<float> getLamp (int channel) const noexcept { return lamp[channel != 0]; }
    juce::Rectangle<float> getFaceButton() const noexcept { return faceButton; }
    juce::Rectangle<float> getSpeedButton() const noexcept { return speedButton; }

    /** The text of an RMS box's reading: one decimal and " dBFS", or "-- dBFS"
        at -100 and below. */
    static juce::String formatRms (float dB);

private:
    void drawPeakLamp (juce::Graphics&, juce::Rectangle<float> r, bool lit);
    void drawRmsDigits (juce::Graphics&, juce::Rectangle<float> r, const juce::String& label, float dB);

    float vu[2] { -60.0f, -60.0f };
    bool lampLit[2] { false, false };
    float peakHold[2] { 0.0f, 0.0f };
    float peakDb[2] { -100.0f, -100.0f };
    float rmsDb[2] { -100.0f, -100.0f };
    float referenceLevel = -10.0f;
    bool traditionalFace = true;
    bool traditionalSpeed = false;
    float scale = 1.0f;
    juce::Rectangle<float> titleRow, face[2], rmsBox[2], lamp[2], faceButton, speedButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeterComponent)
};
