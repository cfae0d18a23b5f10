/*
 * Draws a scrolling loudness-history panel from a LoudnessHistory, which may be null. The frame,
 * legend, chips, level and time grids and the dashed target line are cached in a background image.
 * That image is rebuilt only when a BackgroundKey field changes. The momentary, short-term and
 * integrated traces are painted into a second image over a copy of that background. timerTick
 * polls the entry count, rebuilds the trace paths through the key-cached makeTracePaths, compares
 * them with the paths paintTraces last drew, and repaints only the region they cover. Mouse
 * handling picks a window from the chips, opens a text box for a typed m:ss length, drags the
 * target line or asks for a QR code, and reports each through its callback.
 */
#include "displays/HistoryGraph.h"

#include "displays/KeptImage.h"

#include "editor/Palette.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
// The editor's own colours.
using cvn::shell::colours::kAccent;
using cvn::shell::colours::kInk;
// Fill of the plot rectangle itself, drawn over the panel's own darker grey.
const juce::Colour kPanelBg { 0xff0a0a0a };

const juce::Colour kShortTermColour { 0xffcccc33 };
const juce::Colour kIntegratedColour = kInk;
const juce::Colour kTargetColour { 0xffff5722 };
const juce::Colour kLabelColour { 0xff9fb0a5 };
const juce::Colour kMutedColour { 0xff666666 };

const juce::String kHistoryPath { "/m/history" };
const juce::String kTitle { "HISTORY" };
const juce::String kNow { "NOW" };
const juce::String kWaiting { "WAITING FOR AUDIO" };
const juce::String kNoReading { "---" };

// Levels, in LUFS, of the horizontal grid lines; lufsToY spans -40 to 0, so every line falls
// inside the plot. levelLabels keeps the same order.
constexpr int kLevelLines[] = { 0, -6, -12, -18, -24, -30, -36 };
// Also sets traceReach, so the partial repaints cover the thickest stroke's joints.
constexpr float kWidestTrace = 2.2f;   // the integrated trace's width, in units of the scale

struct LegendItem
{
    const char* text;
    juce::Colour colour;
};
// Exactly four entries: paintChrome lays the legend out in four equal columns indexed 0 to 3.
const LegendItem kLegend[] = { { "MOMENTARY", kAccent }, { "SHORT-TERM", kShortTermColour },
                               { "INTEGRATED", kIntegratedColour }, { "TARGET", kTargetColour } };

// The chip captions: "30s" for the first, m:ss for the rest.
const std::array<juce::String, 6>& chipLabels()
{
    // Built once on first use and reused by every chrome paint. The first chip shows its seconds
    // with "s", the others go through formatMMSS, e.g. 120 gives "2:00".
    static const std::array<juce::String, 6> labels = []
    {
        std::array<juce::String, 6> l;
        for (size_t k = 0; k < l.size(); ++k)
            l[k] = k == 0 ? juce::String (HistoryGraph::kChipSecs[k]) + "s" : HistoryGraph::formatMMSS (HistoryGraph::kChipSecs[k]);
        return l;
    }();
    return labels;
}

const std::array<juce::String, 7>& levelLabels()
{
    // Text of each grid level, e.g. -6 gives "-6", built once so paintGrids makes no strings per
    // paint.
    static const std::array<juce::String, 7> labels = []
    {
        std::array<juce::String, 7> l;
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = juce::String (kLevelLines[i]);
        return l;
    }();
    return labels;
}

// A linear scan of the chip values; paintChrome uses it to light the type-in outline and text
// fully only for a length no chip offers.
bool isChipValue (int secs) noexcept
{
    for (int c : HistoryGraph::kChipSecs)
        if (c == secs)
            return true;
    return false;
}

// Equal within the float's own precision (relative to the larger magnitude).
bool nearlyEqual (float a, float b) noexcept
{
    // A relative test: for values near -23 the allowed difference is about 23 float epsilons, so a
    // drag that rounds to the same half-LU step does not report again.
    return std::abs (a - b) <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}
} // namespace

// A null history is allowed: the count is then taken as 0 and the plot shows the waiting text.
HistoryGraph::HistoryGraph (const cvn::master::LoudnessHistory* historyToShow)
    : history (historyToShow)
{
    // The open text box gets keys, but clicks on it come here, so that its
    // area keeps working like the closed one.
    setInterceptsMouseClicks (true, false);
    // Only the type-in box takes keys; the graph itself never holds focus.
    setWantsKeyboardFocus (false);

    // Storage is reserved up front so rebuilding the three paths on each tick does not have to
    // grow them at first.
    for (auto* p : { &momentaryTrace, &shortTermTrace, &integratedTrace })
        p->preallocateSpace (3 * 1600);
    // Starting from the current count, the first tick reacts only to new entries; the first paint
    // draws the traces anyway because the trace image is still null.
    shownCount = history != nullptr ? history->count() : 0;
}

HistoryGraph::~HistoryGraph()
{
    closeTypeIn();
}

//==============================================================================
void HistoryGraph::setWindowSecs (int secs, bool notify)
{
    // Clamped first. Without notify, an unchanged value returns without a repaint; with notify,
    // the callback runs even when the value is the same.
    secs = juce::jlimit (kMinSecs, kMaxSecs, secs);
    if (! notify && secs == windowSecs)
        return;

    windowSecs = secs;
    if (notify && onWindowSecsChanged)
        onWindowSecsChanged (secs);
    repaint();
}

bool HistoryGraph::timerTick()
{
    const int64_t count = history != nullptr ? history->count() : 0;
    // No new entry means no change to draw; false tells the caller nothing was scheduled.
    if (count == shownCount)
        return false;
    shownCount = count;

    // A partial repaint is possible only when the trace image exists and was made for this window
    // length and plot rectangle. Otherwise the whole plot's dirty area is repainted.
    if (! traces.isNull() && tracedWindow == windowSecs && tracedPlot == plotArea)
    {
        // True when at least two entries can be drawn, as makeTracePathsAfresh decides.
        const bool any = makeTracePaths (count);
        if (any == drawnAnyTrace
            && (! any || (momentaryTrace == drawnMomentary && shortTermTrace == drawnShortTerm && integratedTrace == drawnIntegrated)))
        {
            // Recording the count here stops paint from seeing it as stale and redrawing an
            // identical picture.
            tracedCount = count;   // the same picture: nothing to draw
            return false;
        }
        if (any && drawnAnyTrace)
        {
            // Only where the traces were or now are: a level that moves
            // within a few LU, or a history that fills a part of the window,
            // leaves most of the plot as it is.
            // (A flat trace has bounds of no height, which a union of
            // rectangles would drop: the extremes are taken one by one.)
            float left = plotArea.getRight(), top = plotArea.getBottom(), right = plotArea.getX(), bottom = plotArea.getY();
            // The old drawn paths and the new ones together, so the repaint both erases where the
            // traces were and draws where they now are.
            for (auto* trace : { &drawnMomentary, &drawnShortTerm, &drawnIntegrated, &momentaryTrace, &shortTermTrace, &integratedTrace })
            {
                if (trace->isEmpty())
                    continue;
                const auto b = trace->getBounds();
                left = juce::jmin (left, b.getX());
                top = juce::jmin (top, b.getY());
                right = juce::jmax (right, b.getRight());
                bottom = juce::jmax (bottom, b.getBottom());
            }
            // Grown by the stroke reach, rounded out to whole pixels and kept inside the plot's
            // own dirty area.
            const auto area = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom)
                                  .expanded (traceReach())
                                  .getSmallestIntegerContainer()
                                  .getIntersection (plotDirtyArea());
            // Areas from several ticks pile up until a paint uses them; paint then resets this to
            // empty.
            pendingTraceArea = pendingTraceArea.isEmpty() ? area : pendingTraceArea.getUnion (area);
            repaint (area);
            return true;
        }
    }
    // Traces appearing or vanishing, or a stale image, need the whole plot with its margin.
    pendingTraceArea = plotDirtyArea();
    repaint (pendingTraceArea);
    return true;
}

// At scale 1 this is 3.2 × 2.2 + 1 = 8.04 units around every point.
float HistoryGraph::traceReach() const noexcept
{
    // A stroke's mitred joint may reach three of its thicknesses past its
    // point (the widest is 2.2s), and the antialiasing a pixel more.
    return 3.2f * kWidestTrace * scale + 1.0f;
}

// Both images are dropped together; the next paint rebuilds the background and then the traces
// from it.
void HistoryGraph::dropKeptImages() noexcept
{
    background = {};
    traces = {};
}

// The plot grown by the stroke reach and clipped to the component: the most any trace change can
// touch.
juce::Rectangle<int> HistoryGraph::plotDirtyArea() const noexcept
{
    return plotArea.expanded (traceReach()).getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

// One pixel wide at the truncated x, the same column drawVerticalLine uses for the hover line. It
// spans the plot's height rounded outwards.
juce::Rectangle<int> HistoryGraph::hoverColumn (float x) const noexcept
{
    const int top = (int) std::floor (plotArea.getY()), bottom = (int) std::ceil (plotArea.getBottom());
    return { (int) x, top, 1, bottom - top };
}

void HistoryGraph::setTarget (float lufs)
{
    // An exact comparison; a new target repaints everything because the target is part of the
    // background key.
    if (lufs == target)
        return;
    target = lufs;
    repaint();
}

juce::String HistoryGraph::formatMMSS (int secs)
{
    // Negative input clamps to zero: 125 gives "2:05" and 3600 gives "60:00".
    secs = juce::jmax (0, secs);
    return juce::String (secs / 60) + ":" + juce::String (secs % 60).paddedLeft ('0', 2);
}

int HistoryGraph::parseMMSS (const juce::String& text)
{
    const auto t = text.trim();
    // -1 for blank text. Text with no digits parses to 0 through getIntValue, and commitTypeIn
    // ignores both.
    if (t.isEmpty())
        return -1;

    // Minutes and seconds from either side of the first colon, with the seconds not limited:
    // "1:30" gives 90 and "1:75" gives 135.
    if (t.containsChar (':'))
        return t.upToFirstOccurrenceOf (":", false, false).getIntValue() * 60
               + t.fromFirstOccurrenceOf (":", false, false).getIntValue();

    // Decimal minutes: "2.5m" gives 150.
    if (t.endsWithIgnoreCase ("m"))
        return (int) std::nearbyint (t.dropLastCharacters (1).getFloatValue() * 60.0f);   // halves to even

    // Plain seconds, e.g. "45".
    return t.getIntValue();
}

// Counting from 0 up to the window: 30 s with a 5 s step gives 7 lines, 300 s with a 60 s step
// gives 6, 3600 s with a 600 s step gives 7.
int HistoryGraph::timeGridStep (int secs) noexcept
{
    // About five to nine lines whatever the window.
    if (secs < 45) return 5;
    if (secs < 90) return 10;
    if (secs < 135) return 15;
    if (secs < 270) return 30;
    if (secs < 540) return 60;
    if (secs < 1080) return 120;
    if (secs < 2700) return 300;
    return 600;
}

float HistoryGraph::lufsToY (float lufs) const noexcept
{
    const float h = plotArea.getHeight();
    // -40 LUFS maps to the bottom and 0 to the top, clamped. For -23 the fraction is 0.425, so y
    // lies 0.575 of the height below the top.
    return plotArea.getY() + h - juce::jlimit (0.0f, 1.0f, (lufs + 40.0f) / 40.0f) * h;
}

float HistoryGraph::targetForY (float y) const noexcept
{
    // The inverse of lufsToY, with the height floored at 1 so a collapsed plot cannot divide by
    // zero.
    const float r = (plotArea.getBottom() - y) / juce::jmax (plotArea.getHeight(), 1.0f);
    // Rounded to half an LU. Halfway up the plot gives -20; below the plot gives -40; above the
    // plot the value caps at 0. The result is then clamped to the target range.
    const float v = r < 0.0f ? -40.0f : std::round ((juce::jmin (r, 1.0f) * 40.0f - 40.0f) * 2.0f) / 2.0f;
    return juce::jlimit (kTargetLowest, kTargetHighest, v);
}

int64_t HistoryGraph::windowEntries() const noexcept
{
    // Ten entries per second, so 30 s spans 300 entries. The floor of 2 keeps the n - 1 divisors
    // in hoverTextAt and makeTracePathsAfresh above zero.
    const int64_t n = (int64_t) windowSecs * 10;
    return n < 3 ? 2 : n;
}

juce::String HistoryGraph::hoverTextAt (float x) const
{
    const int64_t span = windowEntries() - 1;
    // The right edge is age 0 and the left edge the oldest entry in the window. For a 30 s window
    // the midpoint gives age 149, shown as "-0:14".
    const double fromRight = (double) (plotArea.getRight() - x) / juce::jmax (plotArea.getWidth(), 1.0f);
    const int64_t age = juce::jlimit ((int64_t) 0, span, (int64_t) ((double) span * fromRight));

    juce::String value = kNoReading;
    if (history != nullptr)
    {
        const int64_t count = history->count();
        // The age must exist in the history and still be inside its ring of kCapacity entries.
        if (age < count && age < cvn::master::LoudnessHistory::kCapacity)
        {
            const float m = history->entryAtAge (age, count).momentary;
            // A momentary value of -100 or lower is shown as no reading, "---".
            if (m > -100.0f)
                value = juce::String (m, 1) + " LUFS";
        }
    }
    return "-" + formatMMSS ((int) (age / 10)) + "  " + value;
}

//==============================================================================
void HistoryGraph::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Scaled against a 1440 × 284 design, limited by the tighter axis and floored at 0.55. For 720
    // × 284, min(1.0, 0.5) = 0.5 is raised to 0.55.
    const float s = juce::jmax (0.55f, juce::jmin (h / 284.0f, w / 1440.0f));
    scale = s;

    titleArea = { 10 * s, 8 * s, 120 * s, 30 * s };
    for (size_t k = 0; k < chipAreas.size(); ++k)
        chipAreas[k] = { 142 * s + 74 * s * (float) k, 9 * s, 66 * s, 28 * s };
    typeInArea = { 596 * s, 9 * s, 112 * s, 28 * s };
    legendArea = { w - 440 * s, 9 * s, 430 * s, 28 * s };
    // The plot keeps at least 186 scaled units of height and never a negative width; the time axis
    // sits directly below it.
    plotArea = { 58 * s, 52 * s, juce::jmax (0.0f, w - 68 * s), juce::jmax (h - 96 * s, 186 * s) };
    axisArea = { plotArea.getX(), plotArea.getBottom(), plotArea.getWidth(), 26 * s };

    titleFont = juce::Font (17 * s, juce::Font::bold);
    chipFont = juce::Font (13.5f * s, juce::Font::bold);
    smallFont = juce::Font (12.5f * s, juce::Font::bold);
    waitingFont = juce::Font (14 * s, juce::Font::bold);
    monoFont = cvn::shell::mono (14 * s, true);

    // An open text box follows its area when the graph is resized.
    if (typeIn != nullptr)
        typeIn->setBounds (typeInArea.toNearestInt());
}

//==============================================================================
void HistoryGraph::setBackdrop (juce::Colour colour)
{
    backdrop = colour;
    // An opaque backdrop lets the component declare itself opaque, and the dropped background is
    // rebuilt filled with it.
    setOpaque (colour.isOpaque());
    background = {};
    repaint();
}

void HistoryGraph::paint (juce::Graphics& g)
{
    // Both images are made at physical pixel size so they stay sharp on scaled displays.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Any change in these fields rebuilds the background. The open-box flag is included because
    // the chrome omits the window text while the box is open.
    const BackgroundKey key { getWidth(), getHeight(), windowSecs, scale, pixelScale, target, typeIn != nullptr };
    // Opaque on a backdrop: copied without blending, which is most of the
    // cost of an image this size in the software renderer.
    const bool opaque = backdrop.isOpaque();
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    const int imageW = juce::jmax (1, juce::roundToInt ((float) getWidth() * pixelScale));
    const int imageH = juce::jmax (1, juce::roundToInt ((float) getHeight() * pixelScale));

    // A new background makes the traces image stale too, since it holds a copy of the background
    // under the traces.
    if (background.isNull() || ! (key == backgroundKey))
    {
        background = juce::Image (format, imageW, imageH, true, juce::SoftwareImageType());
        juce::Graphics bg (background);
        if (opaque)
            bg.fillAll (backdrop);
        bg.addTransform (juce::AffineTransform::scale (pixelScale));
        paintChrome (bg);
        paintGrids (bg);
        backgroundKey = key;
        traces = {};
    }

    // Redrawn when a tick brought new entries or the window or plot changed since the traces were
    // last drawn.
    if (traces.isNull() || shownCount != tracedCount || windowSecs != tracedWindow || plotArea != tracedPlot)
    {
        // Only the plot's part is drawn again: the rest of the image is the
        // background already, and the traces never leave the plot's margin.
        // Of that, only what the ticks since the last paint have changed.
        juce::Rectangle<int> area (imageW, imageH);
        if (traces.isNull())
            traces = juce::Image (format, imageW, imageH, true, juce::SoftwareImageType());
        else
            area = ((pendingTraceArea.isEmpty() ? plotDirtyArea() : pendingTraceArea).toFloat() * pixelScale)
                       .getSmallestIntegerContainer()
                       .getIntersection (area);
        // Consumed: later ticks start a fresh union.
        pendingTraceArea = {};

        if (! opaque)   // an opaque background replaces every pixel by itself
            traces.clear (area);
        juce::Graphics tg (traces);
        tg.reduceClipRegion (area);
        // The background is copied first inside the clip, so the traces are composited over a
        // clean copy rather than over old strokes.
        cvn::meters::drawKeptImage (tg, background, 1.0f);
        tg.addTransform (juce::AffineTransform::scale (pixelScale));
        paintTraces (tg);
        // Recording what the image now shows is what timerTick and the next paint compare against.
        tracedCount = shownCount;
        tracedWindow = windowSecs;
        tracedPlot = plotArea;
    }

    // The image is at physical resolution, so it is drawn back through pixelScale to map its
    // pixels onto logical units.
    cvn::meters::drawKeptImage (g, traces, pixelScale);

    // The hover line is drawn live over the cached image, so moving it costs only its two columns.
    if (hovering && plotArea.getWidth() > 1.0f)
    {
        g.setColour (kAccent.withAlpha (0.55f));
        g.drawVerticalLine ((int) hoverX, plotArea.getY(), plotArea.getBottom());
    }
}

void HistoryGraph::paintChrome (juce::Graphics& g)
{
    const float s = scale;

    const auto panel = getLocalBounds().toFloat().reduced (4 * s);
    g.setColour (juce::Colour (0xff101010));
    g.fillRoundedRectangle (panel, 6 * s);
    g.setColour (juce::Colour (0xff262626));
    g.drawRoundedRectangle (panel, 6 * s, s);

    g.setColour (kAccent);
    g.setFont (titleFont);
    g.drawText (kTitle, titleArea, juce::Justification::centredLeft, true);

    g.setFont (chipFont);
    for (size_t k = 0; k < chipAreas.size(); ++k)
    {
        // The chip whose value equals the window is shown as selected; a typed length lights none.
        const bool selected = windowSecs == kChipSecs[k];
        g.setColour (selected ? kAccent.withAlpha (0.24f) : juce::Colour (0xff181818));
        g.fillRoundedRectangle (chipAreas[k], 5 * s);
        g.setColour (selected ? kAccent : kAccent.withAlpha (0.45f));
        g.drawRoundedRectangle (chipAreas[k], 5 * s, 1.2f * s);
        g.setColour (selected ? kInk : kLabelColour);
        g.drawText (chipLabels()[k], chipAreas[k], juce::Justification::centred, false);
    }

    // A typed length that is no chip value lights the box's outline fully.
    const bool chipValue = isChipValue (windowSecs);
    g.setColour (juce::Colour (0xff050806));
    g.fillRoundedRectangle (typeInArea, 5 * s);
    g.setColour (chipValue ? kAccent.withAlpha (0.5f) : kAccent);
    g.drawRoundedRectangle (typeInArea, 5 * s, 1.2f * s);
    // While the box is open, the TextEditor shows the text itself.
    if (typeIn == nullptr)
    {
        g.setFont (monoFont);
        g.setColour (chipValue ? kLabelColour : kInk);
        g.drawText (formatMMSS (windowSecs), typeInArea, juce::Justification::centred, false);
    }

    const float columnWidth = legendArea.getWidth() / 4.0f;
    g.setFont (smallFont);
    for (int i = 0; i < 4; ++i)
    {
        const float left = legendArea.getX() + columnWidth * (float) i;
        g.setColour (kLegend[i].colour);
        g.fillRect (left, legendArea.getCentreY() - 1.5f * s, 16 * s, 3 * s);
        g.setColour (kLabelColour);
        g.drawText (kLegend[i].text,
                    juce::Rectangle<float> (left + 22 * s, legendArea.getY(), juce::jmax (columnWidth - 22 * s, 0.0f), legendArea.getHeight()),
                    juce::Justification::centredLeft, false);
    }

    g.setColour (kPanelBg);
    g.fillRoundedRectangle (plotArea, 4 * s);
    g.setColour (juce::Colour (0xff242424));
    g.drawRoundedRectangle (plotArea, 4 * s, s);
}

void HistoryGraph::paintGrids (juce::Graphics& g)
{
    const float s = scale;
    const auto& plot = plotArea;
    g.setFont (smallFont);

    for (size_t i = 0; i < std::size (kLevelLines); ++i)
    {
        const int level = kLevelLines[i];
        const float y = lufsToY ((float) level);
        g.setColour (juce::Colour (0xff262626));
        g.drawHorizontalLine ((int) y, plot.getX(), plot.getRight());
        // 0 and -6 are the levels no programme should sit at: drawn in red.
        g.setColour (level >= -6 ? juce::Colour (0xffcc3333).withAlpha (0.9f) : kLabelColour);
        g.drawText (levelLabels()[i], juce::Rectangle<float> (plot.getX() - 46 * s, y - 9 * s, 42 * s, 18 * s),
                    juce::Justification::centredRight, false);
    }

    const int step = timeGridStep (windowSecs);
    // t counts seconds back from now at the right edge, one line per step, with labels "NOW" and
    // then "-m:ss".
    for (int t = 0; t <= windowSecs; t += step)
    {
        const float x = plot.getRight() - ((float) t / (float) windowSecs) * plot.getWidth();
        if (x < plot.getX() - 1.0f)
            break;

        g.setColour (juce::Colour (0xff1f1f1f));
        g.drawVerticalLine ((int) x, plot.getY(), plot.getBottom());
        g.setColour (kMutedColour);
        g.drawVerticalLine ((int) x, plot.getBottom(), plot.getBottom() + 5 * s);

        // Labels stay inside the plot on the right and may reach 30 units past it on the left.
        juce::Rectangle<float> box (x - 36 * s, plot.getBottom() + 5 * s, 72 * s, 18 * s);
        if (box.getRight() > plot.getRight())
            box.setX (plot.getRight() - box.getWidth());
        if (box.getX() < plot.getX() - 30 * s)
            box.setX (plot.getX() - 30 * s);
        g.setColour (kLabelColour);
        if (t == 0)
            g.drawText (kNow, box, juce::Justification::centredRight, false);
        else
            g.drawText ("-" + formatMMSS (t), box, juce::Justification::centred, false);
    }

    const float ty = lufsToY (target);
    // The target line is part of the background image, so a drag rebuilds the background on each
    // new value.
    juce::Path targetLine, targetDashes;   // drawn only when the background is redrawn
    targetLine.startNewSubPath (plot.getX(), ty);
    targetLine.lineTo (plot.getRight(), ty);
    const float dashes[] = { 5 * s, 4 * s };
    juce::PathStrokeType (1.8f * s).createDashedStroke (targetDashes, targetLine, dashes, 2);
    g.setColour (kTargetColour.withAlpha (0.9f));
    g.fillPath (targetDashes);
    g.drawText (juce::String (target, 1), juce::Rectangle<float> (plot.getRight() - 56 * s, ty - 18 * s, 52 * s, 16 * s),
                juce::Justification::centredRight, false);
}

bool HistoryGraph::makeTracePaths (int64_t count)
{
    // The tick that saw a new entry has usually made these paths already.
    const TraceKey key { count, windowSecs, plotArea };
    // The key is count, window and plot together. timerTick and paintTraces often ask for the same
    // key, and the second call reuses the paths.
    if (key == madeFor)
        return madeAny;
    madeFor = key;
    madeAny = makeTracePathsAfresh (count);
    return madeAny;
}

bool HistoryGraph::makeTracePathsAfresh (int64_t count)
{
    const auto& plot = plotArea;
    const int64_t n = windowEntries();
    // Limited by what has been recorded, what the history still keeps and what the window spans.
    const int64_t available = std::min ({ count, (int64_t) cvn::master::LoudnessHistory::kCapacity, n });
    momentaryTrace.clear();
    shortTermTrace.clear();
    integratedTrace.clear();
    // Fewer than two entries cannot make a line; the caller then shows the waiting text.
    if (available < 2 || history == nullptr)
        return false;

    // Decimated by picking entries, never more points than the plot has pixels.
    const int64_t points = plot.getWidth() < 2.0f ? 2 : std::min (available, (int64_t) plot.getWidth());
    for (int64_t i = 0; i < points; ++i)
    {
        const int64_t age = (available - 1) * i / (points - 1);
        const auto entry = history->entryAtAge (age, count);
        // x is placed by age against the whole window's n - 1, so a history shorter than the
        // window ends before the left edge.
        const float x = plot.getRight() - (float) age / (float) (n - 1) * plot.getWidth();
        if (i == 0)
        {
            momentaryTrace.startNewSubPath (x, lufsToY (entry.momentary));
            shortTermTrace.startNewSubPath (x, lufsToY (entry.shortTerm));
            integratedTrace.startNewSubPath (x, lufsToY (entry.integrated));
        }
        else
        {
            momentaryTrace.lineTo (x, lufsToY (entry.momentary));
            shortTermTrace.lineTo (x, lufsToY (entry.shortTerm));
            integratedTrace.lineTo (x, lufsToY (entry.integrated));
        }
    }
    return true;
}

void HistoryGraph::paintTraces (juce::Graphics& g)
{
    const float s = scale;
    // The count taken on the last tick, so that every paint of one tick agrees.
    drawnAnyTrace = makeTracePaths (shownCount);
    drawnMomentary = momentaryTrace;
    drawnShortTerm = shortTermTrace;
    drawnIntegrated = integratedTrace;

    if (! drawnAnyTrace)
    {
        g.setColour (kMutedColour);
        g.setFont (waitingFont);
        g.drawText (kWaiting, plotArea, juce::Justification::centred, false);
        return;
    }

    // Stroked into outlines and then filled. The integrated trace goes first and the momentary
    // last, so momentary lies on top.
    juce::PathStrokeType (kWidestTrace * s).createStrokedPath (integratedOutline, integratedTrace);
    juce::PathStrokeType (1.8f * s).createStrokedPath (shortTermOutline, shortTermTrace);
    juce::PathStrokeType (1.8f * s).createStrokedPath (momentaryOutline, momentaryTrace);

    g.setColour (kIntegratedColour.withAlpha (0.85f));
    g.fillPath (integratedOutline);
    g.setColour (kShortTermColour.withAlpha (0.9f));
    g.fillPath (shortTermOutline);
    g.setColour (kAccent.withAlpha (0.95f));
    g.fillPath (momentaryOutline);
}

//==============================================================================
void HistoryGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    for (size_t k = 0; k < chipAreas.size(); ++k)
    {
        if (chipAreas[k].contains (p))
        {
            // A chip always reports, so a click on the current chip still confirms it.
            windowSecs = juce::jlimit (kMinSecs, kMaxSecs, kChipSecs[k]);
            if (onWindowSecsChanged)
                onWindowSecsChanged (windowSecs);
            repaint();
            return;
        }
    }

    if (typeInArea.contains (p))
    {
        // Opening on a held press (or a double click) keeps a stray click from
        // popping the text box open.
        pendingClick = true;
        // The delayed call may fire after the graph is destroyed; the SafePointer then yields
        // null.
        juce::Component::SafePointer<HistoryGraph> safe (this);
        auto afterHold = [safe]
        {
            if (auto* graph = safe.getComponent(); graph != nullptr && graph->pendingClick)
            {
                graph->pendingClick = false;
                graph->openTypeIn();
            }
        };
        // An injected delay hook is used when set; otherwise JUCE's timer is used.
        if (callAfterDelay)
            callAfterDelay (kHoldMs, afterHold);
        else
            juce::Timer::callAfterDelay (kHoldMs, afterHold);
        return;
    }

    // A drag starts only within 9 scaled units of the target line, measured vertically inside the
    // plot.
    if (plotArea.contains (p) && std::abs (p.y - lufsToY (target)) < 9 * scale)
    {
        draggingTarget = true;
        return;
    }

    // Any other click asks for the QR code of the history's path.
    if (onQrRequest)
        onQrRequest (kHistoryPath);
}

void HistoryGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double click cancels the pending hold and opens the box at once when it lands on the box
    // area.
    pendingClick = false;
    if (typeInArea.contains (e.position))
        openTypeIn();
}

void HistoryGraph::mouseDrag (const juce::MouseEvent& e)
{
    // Any drag cancels a pending hold, so pressing and moving off the box does not open it.
    pendingClick = false;
    if (! draggingTarget)
        return;

    const float value = targetForY (e.position.y);
    // Only a value that really moved reports and repaints; a drag within one half-LU step does
    // neither.
    if (! nearlyEqual (value, target))
    {
        target = value;
        if (onTargetChanged)
            onTargetChanged (value);
        repaint();
    }
}

void HistoryGraph::mouseUp (const juce::MouseEvent&)
{
    // Release ends a target drag and cancels a hold that has not yet fired.
    draggingTarget = false;
    pendingClick = false;
}

void HistoryGraph::mouseMove (const juce::MouseEvent& e)
{
    if (plotArea.contains (e.position))
    {
        // Only the line's old and new columns change.
        if (hovering)
            repaint (hoverColumn (hoverX));
        hovering = true;
        hoverX = e.position.x;
        repaint (hoverColumn (hoverX));
        if (onHoverText)
            onHoverText (hoverTextAt (e.position.x));
    }
    else if (hovering)
    {
        hovering = false;
        repaint (hoverColumn (hoverX));
    }
}

void HistoryGraph::mouseExit (const juce::MouseEvent&)
{
    if (hovering)
    {
        hovering = false;
        repaint (hoverColumn (hoverX));
    }
}

//==============================================================================
void HistoryGraph::openTypeIn()
{
    if (typeIn != nullptr)
        return;

    auto box = std::make_unique<juce::TextEditor>();
    box->setMultiLine (false);
    box->setReturnKeyStartsNewLine (false);
    box->setJustification (juce::Justification::centred);
    box->setSelectAllWhenFocused (true);
    box->setEscapeAndReturnKeysConsumed (true);
    box->setBorder (juce::BorderSize<int> (1));
    box->setFont (cvn::shell::mono (14 * scale, true));
    box->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff050806));
    box->setColour (juce::TextEditor::textColourId, kAccent);
    box->setColour (juce::TextEditor::outlineColourId, kAccent.withAlpha (0.6f));
    box->setColour (juce::TextEditor::focusedOutlineColourId, kAccent);
    box->setColour (juce::TextEditor::highlightColourId, kAccent.withAlpha (0.35f));
    box->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff050806));
    box->setColour (juce::CaretComponent::caretColourId, kAccent);
    // Starts with the current window as m:ss; select-all means typing replaces it.
    box->setText (formatMMSS (windowSecs), false);

    // Every path back here may run after the graph is gone (the editor closed).
    juce::Component::SafePointer<HistoryGraph> safe (this);
    box->onReturnKey = [safe]
    {
        if (auto* graph = safe.getComponent())
            graph->commitTypeIn();
    };
    box->onEscapeKey = [safe]
    {
        if (auto* graph = safe.getComponent())
            graph->closeTypeIn();
    };
    // Return and Escape close the box, which takes its focus too: the posted
    // commit then finds no box and does nothing.
    box->onFocusLost = [safe]
    {
        // Posted rather than run at once, so the commit runs after the focus change. If Return or
        // Escape already closed the box, it finds no box.
        juce::MessageManager::callAsync ([safe]
        {
            if (auto* graph = safe.getComponent())
                graph->commitTypeIn();
        });
    };

    typeIn = std::move (box);
    addAndMakeVisible (*typeIn);
    typeIn->setBounds (typeInArea.toNearestInt());
    typeIn->toFront (false);
    typeIn->grabKeyboardFocus();
    typeIn->selectAll();
    repaint();
}

void HistoryGraph::commitTypeIn()
{
    if (typeIn == nullptr)
        return;

    const int v = parseMMSS (typeIn->getText());
    // Zero, -1 or text with no digits leaves the window as it was, but the box still closes.
    if (v > 0)
    {
        // Clamped, and the callback runs even when the value equals the current window.
        windowSecs = juce::jlimit (kMinSecs, kMaxSecs, v);
        if (onWindowSecsChanged)
            onWindowSecsChanged (windowSecs);
        repaint();
    }
    closeTypeIn();
}

void HistoryGraph::closeTypeIn()
{
    if (typeIn == nullptr)
        return;

    // Moved out first, so that anything the removal sets off sees the box closed.
    auto box = std::move (typeIn);
    removeChildComponent (box.get());
    // The editor is destroyed here after it has left the component tree.
    box.reset();
    repaint();
}
