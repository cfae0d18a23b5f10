#include "editor/Zoom.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>

namespace cvn::legacy
{
double Zoom::fitToDisplay (std::optional<juce::Rectangle<int>> userArea, int baseWidth, int baseHeight)
{
    const double bw = baseWidth < 2 ? 1.0 : (double) baseWidth;
    const double bh = baseHeight < 2 ? 1.0 : (double) baseHeight;

    // Room is left for the host's own window frame and toolbars around the editor.
    double f = 1.5;
    if (userArea.has_value())
        f = juce::jmin (0.9 * userArea->getHeight() / bh, 0.94 * userArea->getWidth() / bw, 1.5);

    // Never smaller than the design: below it text gets hard to read, and the
    // user can still shrink the window by hand.
    const double z = std::round (20.0 * f) / 20.0;
    return z < 1.0 ? 1.0 : juce::jmin (1.5, z);
}

double Zoom::resolve (juce::AudioProcessorValueTreeState* state, int baseWidth, int baseHeight)
{
    std::optional<juce::Rectangle<int>> userArea;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;

    return resolve (state, baseWidth, baseHeight, userArea);
}

double Zoom::resolve (juce::AudioProcessorValueTreeState* state, int baseWidth, int baseHeight,
                      std::optional<juce::Rectangle<int>> userArea)
{
    double z = fitToDisplay (userArea, baseWidth, baseHeight);

    if (state != nullptr && state->state.hasProperty ("uiScale"))
        z = (double) state->state.getProperty ("uiScale", z);

    if (z < kMinZoom || z > kMaxZoom)
        z = fitToDisplay (userArea, baseWidth, baseHeight);

    if (const char* env = std::getenv ("CVN_UI_ZOOM"))
    {
        const double v = juce::String (env).getDoubleValue() / 100.0;
        if (v >= kMinZoom && v <= kMaxZoom)
            return v;
    }

    return z;
}
} // namespace cvn::legacy
