#pragma once

// Records every area a component asks to have repainted, as JUCE reports it to
// a component's cached image before it passes the request on to the window.

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace zarnell::test
{
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    /** Starts recording on `c` (which must not have a cached image of its
        own); the component owns the recorder from then on. With `passOn` false
        the requests stop here: nothing reaches a window, and whoever reads
        the areas paints them. */
    static RepaintRecorder& attachTo (juce::Component& c, bool passOn = true)
    {
        auto* recorder = new RepaintRecorder (c, passOn, false);
        c.setCachedComponentImage (recorder);
        recorder->take();
        return *recorder;
    }

    /** Records as attachTo does, and makes every paint of the component's
        window start from its top-left corner, as a full paint of it does.
        JUCE's software renderer places each glyph through a float sum with
        the paint's origin in the window's image, so a text repainted with a
        region that starts elsewhere can land 1/256 pixel away from where a
        full paint puts it, and its edges differ by a level or two. With the
        window's corner in every paint, what differs is what was painted. */
    static RepaintRecorder& attachAnchoredTo (juce::Component& c)
    {
        auto* recorder = new RepaintRecorder (c, true, true);
        c.setCachedComponentImage (recorder);
        recorder->take();
        return *recorder;
    }

    /** The areas asked for since the last call, and forgets them. */
    juce::RectangleList<int> take() { return std::exchange (areas, {}); }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area.getIntersection (component.getLocalBounds()));
        if (anchored)
            if (auto* peer = component.getPeer())
                peer->repaint ({ 0, 0, 1, 1 });
        return passRequestsOn;
    }
    void releaseResources() override {}

private:
    RepaintRecorder (juce::Component& c, bool passOn, bool anchorAtCorner)
        : component (c), passRequestsOn (passOn), anchored (anchorAtCorner)
    {
    }

    juce::Component& component;
    bool passRequestsOn, anchored;
    juce::RectangleList<int> areas;
};
} // namespace zarnell::test
