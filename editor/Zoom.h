#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace juce
{
class AudioProcessorValueTreeState;
}

namespace cvn::legacy
{
/** The zoom an editor window opens at. Message thread only (it asks the
    desktop for the primary display). */
struct Zoom
{
    static constexpr double kMinZoom = 0.4;
    static constexpr double kMaxZoom = 2.5;

    /** The zoom for an editor designed at baseWidth x baseHeight: fitted to
        the primary display's user area in steps of 0.05, between 1.0 and 1.5;
        then a "uiScale" property of the state tree's root (when a tree is
        given and the value lies in 0.4..2.5); then "CVN_UI_ZOOM", a
        percentage, wins when it lies in 40..250. */
    static double resolve (juce::AudioProcessorValueTreeState* state, int baseWidth, int baseHeight);

    /** The same against a given user area instead of the primary display's;
        no area stands for a machine without a display. */
    static double resolve (juce::AudioProcessorValueTreeState* state, int baseWidth, int baseHeight,
                           std::optional<juce::Rectangle<int>> userArea);

    /** The display fit alone (first step of resolve). */
    static double fitToDisplay (std::optional<juce::Rectangle<int>> userArea, int baseWidth, int baseHeight);
};
} // namespace cvn::legacy
