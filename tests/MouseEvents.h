#pragma once

// Mouse events made up by tests, to call a component's handlers directly.

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarnell::test
{
/** An event on `c`: the pointer at `pos`, the button pressed at `downPos`. */
inline juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                                      juce::ModifierKeys mods = {}, int clicks = 1, bool dragged = false)
{
    const auto t = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, t,
             downPos, t, clicks, dragged };
}

/** An event with the pointer where the button went down: a click. */
inline juce::MouseEvent clickAt (juce::Component& c, juce::Point<float> p, int clicks = 1, juce::ModifierKeys mods = {})
{
    return mouseEventOn (c, p, p, mods, clicks);
}
} // namespace zarnell::test
