/*
 * Turns arrow keys into knob steps: arrowStep does the arithmetic, and two listeners route key
 * presses to it. The shared listener steps whichever slider the press came from and ignores
 * presses from any other component. The ArrowKeyStepper always steps the one slider it was built
 * with.
 */
#include "editor/ArrowKeyStepper.h"

#include <cmath>

namespace cvn::shell
{
bool arrowStep (juce::Slider& slider, const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool up = code == juce::KeyPress::upKey, down = code == juce::KeyPress::downKey;
    const bool left = code == juce::KeyPress::leftKey, right = code == juce::KeyPress::rightKey;
    if (! (up || down || left || right))
        return false;

    const double lo = slider.getMinimum(), hi = slider.getMaximum();
    const double span = hi - lo;
    // Written as a negated comparison so that a zero, reversed or NaN span all return false and
    // leave the key for other handlers.
    if (! (span > 0.0))
        return false;

    const double direction = (up || right) ? 1.0 : -1.0;
    const bool coarse = left || right;
    const double v = slider.getValue();

    double interval = slider.getInterval();
    // A continuous slider (interval 0) uses a thousandth of its span, both as the least step and
    // as the threshold for the proportional move.
    if (! (interval > 0.0))
        interval = span / 1000.0;

    // For example, with a range of 0..100 and an interval of 0.01, a fine step is max(0.01, 0.05)
    // = 0.05 and a coarse step is max(0.01, 0.5) = 0.5.
    const double step = juce::jmax (interval, coarse ? span / 200.0 : span / 2000.0);
    double result = juce::jlimit (lo, hi, v + direction * step);

    // Near the ends a share of the travel can be far from a share of the value
    // (a skewed knob), so the linear step takes over there.
    const double p = slider.valueToProportionOfLength (v);
    if (p > 0.05 && p < 0.95)
    {
        // A coarse press moves 2% of the knob's travel and a fine press 0.5%.
        const double shifted = juce::jlimit (0.0, 1.0, p + direction * (coarse ? 0.02 : 0.005));
        const double u = slider.proportionOfLengthToValue (shifted);
        // A proportional move of under half an interval would snap back to v, so the linear step
        // is kept instead.
        if (std::abs (u - v) >= interval / 2.0)
            result = u;
    }

    slider.setValue (result, juce::sendNotificationSync);
    // When the press came from another component, this moves the focus so that the next arrow keys
    // go to the slider.
    slider.grabKeyboardFocus();
    return true;
}

bool SharedArrowListener::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (originatingComponent))
        return arrowStep (*slider, key);
    return false;
}

SharedArrowListener& sharedArrowListener()
{
    static SharedArrowListener listener;
    return listener;
}
} // namespace cvn::shell

namespace cvn::legacy::detail
{
ArrowKeyStepper::~ArrowKeyStepper()
{
    slider->removeKeyListener (this);
}

bool ArrowKeyStepper::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return cvn::shell::arrowStep (*slider, key);
}
} // namespace cvn::legacy::detail
