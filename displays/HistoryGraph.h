#pragma once

#include "metering/LoudnessHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The editor's loudness-history strip: momentary, short-term and integrated
    loudness over a window of 10 s to 30 min, with window chips, a typed window
    length, a draggable target line, a hover readout, and a click that asks for
    the QR code of the history page.

    It takes the history store's entry count on the editor's tick and repaints
    only the part of its plot where the traces were or now are when a new
    entry moves them (10 times a second), and only the
    hover line's columns when the pointer moves; a paint draws the entries up
    to the count last taken. The frame, chips, legend, grids and target line
    are kept in one image, the traces over them in another, each redrawn only
    when what it shows changes. Every user change is reported through the
    on... callbacks, which the editor wires. Message thread only (the store's
    writer, the processor's 10 Hz timer, runs there too). */
class HistoryGraph final : public juce::Component
{
public:
    /** The six window chips, in seconds, left to right. */
    static constexpr std::array<int, 6> kChipSecs { 30, 60, 120, 300, 600, 1800 };
    static constexpr int kMinSecs = 10;
    static constexpr int kMaxSecs = cvn::master::LoudnessHistory::kSeconds; // all the history holds
    /** How long a press on the type-in area must be held to open it. */
    static constexpr int kHoldMs = 350;
    static constexpr float kTargetLowest = -30.0f;
    static constexpr float kTargetHighest = -5.0f;

    /** Message thread. `history` (the processor's store) may be null, which
        reads as no entries; it must outlive the graph. */
    explicit HistoryGraph (const cvn::master::LoudnessHistory* history);
    ~HistoryGraph() override;

    /** Told the new window length after a chip click or a typed length (even when unchanged by a chip). */
    std::function<void (int)> onWindowSecsChanged;
    /** Told the new target after a drag of the target line, in 0.5 LU steps. */
    std::function<void (float)> onTargetChanged;
    /** Told the hover readout, e.g. "-1:05  -14.2 LUFS". */
    std::function<void (const juce::String&)> onHoverText;
    /** Told the route path whose QR code is wanted ("/m/history"). */
    std::function<void (const juce::String&)> onQrRequest;

    /** How a press on the type-in area waits out its hold: juce::Timer::callAfterDelay
        unless replaced (the tests drive the hold with a clock of their own). */
    std::function<void (int, std::function<void()>)> callAfterDelay;

    /** Message thread: the window length, held to 10 .. 1800 s. Without `notify`
        an unchanged value does nothing; with it the callback is always told. */
    void setWindowSecs (int secs, bool notify);
    int getWindowSecs() const noexcept { return windowSecs; }

    /** The colour the graph sits on. Given one, the graph paints it around its
        rounded panel and is opaque, so its parent need not paint beneath it
        and each frame copies its background without blending. */
    void setBackdrop (juce::Colour colour);

    /** Message thread, once per editor tick: takes the store's entry count and
        repaints the plot when it has changed. Returns whether it repainted. */
    bool timerTick();

    /** Message thread: forgets the kept images, so that the next paint draws
        everything afresh (which gives the same pixels). */
    void dropKeptImages() noexcept;

    /** Message thread: the target line's value (the editor passes `targetLUFS` every tick). */
    void setTarget (float lufs);
    float getTarget() const noexcept { return target; }

    /** A window length as m:ss ("2:00", "0:05", "30:00"); negative counts as 0. */
    static juce::String formatMMSS (int secs);
    /** Typed window text: "2:30" -> 150, "1.5m" -> 90, "45" -> 45, "abc" -> 0, "" -> -1. */
    static int parseMMSS (const juce::String& text);
    /** Seconds between the time grid's lines for a window length. */
    static int timeGridStep (int windowSecs) noexcept;

    /** y of a loudness in the plot: -40 LUFS at the bottom, 0 at the top, held to the edges. */
    float lufsToY (float lufs) const noexcept;
    /** The target a drag to height y sets: 0.5 LU steps, held to -30 .. -5. */
    float targetForY (float y) const noexcept;
    /** The hover readout for a pointer at x, or the age's text with "---" when there is no reading. */
    juce::String hoverTextAt (float x) const;

    /** Message thread: opens the window-length text box (nothing if open). */
    void openTypeIn();
    /** Message thread: removes the text box without applying it (nothing if closed). */
    void closeTypeIn();
    juce::TextEditor* getTypeIn() const noexcept { return typeIn.get(); }

    // Layout, as computed by resized().
    float getScale() const noexcept { return scale; }
    juce::Rectangle<float> getTitleArea() const noexcept { return titleArea; }
    juce::Rectangle<float> getChipArea (int index) const noexcept { return chipAreas[(size_t) index]; }
    juce::Rectangle<float> getTypeInArea() const noexcept { return typeInArea; }
    juce::Rectangle<float> getLegendArea() const noexcept { return legendArea; }
    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    juce::Rectangle<float> getAxisArea() const noexcept { return axisArea; }

    bool isHovering() const noexcept { return hovering; }
    bool isDraggingTarget() const noexcept { return draggingTarget; }
    bool isClickPending() const noexcept { return pendingClick; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** Entries a window of the current length holds (10 a second). */
    int64_t windowEntries() const noexcept;
    /** The plot and what the traces' strokes and the waiting text may reach. */
    juce::Rectangle<int> plotDirtyArea() const noexcept;
    /** How far a trace's stroke may reach from its points. */
    float traceReach() const noexcept;
    /** The one-pixel column of the hover line at x. */
    juce::Rectangle<int> hoverColumn (float x) const noexcept;
    void commitTypeIn();
    void paintChrome (juce::Graphics&);
    void paintGrids (juce::Graphics&);
    void paintTraces (juce::Graphics&);
    /** Builds the three traces' paths for the entries up to `count`; false
        (and empty paths) when there are too few entries to draw. */
    bool makeTracePaths (int64_t count);
    bool makeTracePathsAfresh (int64_t count);

    const cvn::master::LoudnessHistory* history;
    int windowSecs = 120;
    float target = -14.0f;
    float scale = 1.0f;
    juce::Rectangle<float> titleArea;
    std::array<juce::Rectangle<float>, 6> chipAreas;   // one per kChipSecs entry
    juce::Rectangle<float> typeInArea, plotArea, axisArea, legendArea;
    bool draggingTarget = false;
    bool hovering = false;
    float hoverX = 0.0f;
    bool pendingClick = false;
    std::unique_ptr<juce::TextEditor> typeIn;

    // Reused between paints; the fonts follow the scale.
    juce::Path momentaryTrace, shortTermTrace, integratedTrace;
    juce::Path momentaryOutline, shortTermOutline, integratedOutline;
    // What the three trace paths were last made for (the store does not
    // change between the tick that takes a count and the paint that draws it).
    struct TraceKey
    {
        int64_t count = -1;
        int windowSecs = 0;
        juce::Rectangle<float> plot;
        bool operator== (const TraceKey& o) const noexcept
        {
            return count == o.count && windowSecs == o.windowSecs && plot == o.plot;
        }
    };
    TraceKey madeFor;
    bool madeAny = false;
    int64_t shownCount = 0;   // the store's count as last taken on a tick
    // The paths the traces image was drawn from: a new entry that leaves them
    // as they are (a settled level across a full window) changes no pixel.
    juce::Path drawnMomentary, drawnShortTerm, drawnIntegrated;
    bool drawnAnyTrace = false;

    // The background with the traces over it, for the count, window and plot
    // it was drawn for; the traces' part is redrawn only when those change.
    juce::Image traces;
    juce::Rectangle<int> pendingTraceArea;   // what the ticks since the last paint changed
    int64_t tracedCount = -1;
    int tracedWindow = 0;
    juce::Rectangle<float> tracedPlot;
    juce::Font titleFont, chipFont, smallFont, waitingFont, monoFont;

    // The frame, chips, legend, grids and target line change only with what
    // this key holds: they are drawn into an image (at the screen's pixel
    // scale) when it changes and copied in the other frames.
    struct BackgroundKey
    {
        int width = 0, height = 0, windowSecs = 0;
        float scale = 0.0f, pixelScale = 0.0f, target = 0.0f;
        bool typing = false;

        bool operator== (const BackgroundKey& o) const noexcept
        {
            return width == o.width && height == o.height && windowSecs == o.windowSecs && scale == o.scale
                   && pixelScale == o.pixelScale && target == o.target && typing == o.typing;
        }
    };
    juce::Image background;
    BackgroundKey backgroundKey;
    juce::Colour backdrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryGraph)
};
