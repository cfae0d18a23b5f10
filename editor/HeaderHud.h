#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn::legacy
{
/** The header's transient confirmation box: shows "TITLE  value" for a hold
    time, then fades the box out over 700 ms and hides. It never takes clicks
    and is hidden whenever it shows nothing. Message thread only. */
class HeaderHud final : public juce::Component,
                        private juce::Timer
{
public:
    static constexpr double kFadeMs = 700.0;

    HeaderHud();
    ~HeaderHud() override;

    /** Message thread: shows the title upper-cased and the value, replacing any
        message on show, at full strength for `holdMs`, then fades out. */
    void show (const juce::String& title, const juce::String& value, double holdMs);
    /** Message thread: the same, as if called at `nowMs` of the hi-res
        millisecond counter (the clock the fade runs on). */
    void show (const juce::String& title, const juce::String& value, double holdMs, double nowMs);

    /** Message thread: the colour of the outline and the title. */
    void setAccent (juce::Colour c) { accent = c; repaint(); }

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getValue() const noexcept { return value; }
    /** Current strength of the box, 0 (gone) .. 1. */
    float getAlpha() const noexcept { return alpha; }

    /** The font the texts are drawn in for a box `boxWidth` wide: mono 18 bold,
        made just small enough for both parts to fit the box less 10 on each side. */
    static juce::Font fittedFont (const juce::String& title, const juce::String& value, float boxWidth);

    void paint (juce::Graphics&) override;

    /** Message thread: one fade step at the given time (the timer passes the
        hi-res millisecond counter). Public so the fade can be driven directly. */
    void advance (double nowMs);

private:
    void timerCallback() override;

    juce::Colour accent = cvn::shell::colours::kAccent;
    juce::String title, value;
    float alpha = 0.0f;
    double hideAt = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderHud)
};
} // namespace cvn::legacy
