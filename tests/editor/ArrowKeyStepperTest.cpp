// Arrow-key stepping of the knobs.

#include "editor/ArrowKeyStepper.h"

#include <gtest/gtest.h>

namespace
{
// One interval of 1 is 1/24 of this range.
void makeCal (juce::Slider& s)
{
    s.setRange (-24.0, 0.0, 1.0);
}

// The skew puts 200 at proportion 0.5 of the 50 to 600 range.
void makeSpeed (juce::Slider& s)
{
    s.setRange (50.0, 600.0, 1.0);
    s.setSkewFactorFromMidPoint (200.0);
}

const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);
const juce::KeyPress left (juce::KeyPress::leftKey), right (juce::KeyPress::rightKey);
} // namespace

TEST (ArrowKeys, StepTable)
{
    struct Row
    {
        const char* knob;
        void (*setUp) (juce::Slider&);
        double start;
        juce::KeyPress key;
        double expected;
    };
    const Row rows[] = {
        { "CAL", makeCal, -10, up, -9 },     // proportional -9.88 is under half an interval: linear step
        { "CAL", makeCal, -10, right, -9 },  // proportional -9.52, linear coarse step max (1, 0.12)
        { "CAL", makeCal, -10, down, -11 },
        { "CAL", makeCal, -10, left, -11 },
        { "CAL", makeCal, -24, left, -24 },  // at the minimum it stays (and still counts as handled)
        { "CAL", makeCal, 0, right, 0 },
        { "SPEED", makeSpeed, 200, up, 203 },   // 202.8 snapped
        { "SPEED", makeSpeed, 200, right, 211 },  // 211.4 snapped
        { "SPEED", makeSpeed, 200, down, 197 },
        { "SPEED", makeSpeed, 200, left, 189 },
        { "SPEED", makeSpeed, 600, down, 599 },   // outside 0.05 .. 0.95: linear fine step
        { "SPEED", makeSpeed, 600, left, 597 },   // 597.25 snapped
        { "SPEED", makeSpeed, 50, left, 50 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.knob) + " " + juce::String (r.start) + " " + r.key.getTextDescription());
        juce::Slider slider;
        r.setUp (slider);
        slider.setValue (r.start, juce::dontSendNotification);
        int notifications = 0;
        slider.onValueChange = [&] { ++notifications; };

        // Every row counts as handled, even where the value sits at its limit and cannot move.
        EXPECT_TRUE (cvn::shell::arrowStep (slider, r.key));
        EXPECT_DOUBLE_EQ (slider.getValue(), r.expected);
        // A change notifies exactly once; a step clamped back to the same value sends nothing.
        EXPECT_EQ (notifications, r.expected != r.start ? 1 : 0);
    }
}

TEST (ArrowKeys, OtherKeysAndRangelessSlidersAreNotHandled)
{
    juce::Slider cal;
    makeCal (cal);
    cal.setValue (-10.0);
    // Keys other than the four arrows return false and leave the value at -10.
    EXPECT_FALSE (cvn::shell::arrowStep (cal, juce::KeyPress ('a')));
    EXPECT_FALSE (cvn::shell::arrowStep (cal, juce::KeyPress (juce::KeyPress::pageUpKey)));
    EXPECT_EQ (cal.getValue(), -10.0);

    juce::Slider flat;
    // A range whose ends are equal has nowhere to step, so even an arrow key is refused.
    flat.setRange (5.0, 5.0, 0.0);
    EXPECT_FALSE (cvn::shell::arrowStep (flat, up));
}

TEST (ArrowKeys, Listeners)
{
    juce::Slider knob;
    makeCal (knob);
    knob.setValue (-10.0, juce::dontSendNotification);

    // The shared listener steps whichever slider the key came from, and only sliders.
    juce::Component notASlider;
    auto& shared = cvn::shell::sharedArrowListener();
    // Every call hands back the same listener object.
    EXPECT_EQ (&shared, &cvn::shell::sharedArrowListener());
    // The originating component must be a juce::Slider; a plain component or null is refused.
    EXPECT_FALSE (shared.keyPressed (up, &notASlider));
    EXPECT_FALSE (shared.keyPressed (up, nullptr));
    EXPECT_TRUE (shared.keyPressed (up, &knob));
    EXPECT_EQ (knob.getValue(), -9.0);

    // A bound stepper ignores where the key came from.
    cvn::legacy::detail::ArrowKeyStepper stepper (knob);
    // The stepper moves the knob it was built with, from -9 back to -10, whatever component is
    // passed in.
    EXPECT_TRUE (stepper.keyPressed (down, &notASlider));
    EXPECT_EQ (knob.getValue(), -10.0);
    EXPECT_FALSE (stepper.keyPressed (juce::KeyPress ('x'), &knob));
}
