#include "displays/LabRtaMeter.h"

#include <cmath>

namespace cvn::meters
{
const juce::Colour LabRtaMeter::kPhosphor { 0xff39ff88 };

namespace
{
const juce::String kLabel100 { "100" }, kLabel1k { "1k" }, kLabel10k { "10k" };
constexpr float kCurveThickness = 1.2f;   // the thicker of the two lines

// x of a frequency on the 20 Hz .. 20 kHz axis (three decades).
float freqX (juce::Rectangle<float> plot, float hz) noexcept
{
    return plot.getX() + plot.getWidth() * std::log10 (hz / 20.0f) / 3.0f;
}

// y of a level on the +6 .. -72 dB axis.
float levelY (juce::Rectangle<float> plot, float db) noexcept
{
    const float v = juce::jlimit (RtaAnalysis::kFloorDb, RtaAnalysis::kTopDb, db);
    return plot.getY() + plot.getHeight() * (RtaAnalysis::kTopDb - v) / (RtaAnalysis::kTopDb - RtaAnalysis::kFloorDb);
}
} // namespace

LabRtaMeter::LabRtaMeter (const juce::String& title, const PhaseFeed* feedToRead, double sampleRate)
    : LabTile (title, 6.0f), feed (feedToRead), analysis (sampleRate), labelFont (cvn::shell::mono (13.0f, true))
{
    for (auto* p : { &area, &line, &peak })
        p->preallocateSpace (3 * (RtaAnalysis::kMaxColumns + 4));
    shownCurve.reserve ((size_t) RtaAnalysis::kMaxColumns);
    shownPeaks.reserve ((size_t) RtaAnalysis::kMaxColumns);
}

LabRtaMeter::~LabRtaMeter() = default;

void LabRtaMeter::analyse (int columns)
{
    if (feed != nullptr)
        analysis.analyse (*feed, columns);
}

juce::Rectangle<float> LabRtaMeter::plotArea (juce::Rectangle<float> body) noexcept
{
    // body = content rectangle less the title row: the plot keeps 2 units
    // clear below the title and at the bottom.
    const float ph = juce::jmax (0.0f, body.getHeight() - 4.0f);
    if (body.getWidth() < 30.0f || ph < 20.0f)
        return {};
    return { body.getX(), body.getY() + 2.0f, body.getWidth(), ph };
}

bool LabRtaMeter::takeReadings()
{
    const auto plot = plotArea (bodyArea());
    if (plot.isEmpty() || feed == nullptr)
        return false;

    const int columns = RtaAnalysis::columnsForWidth (plot.getWidth());
    // Digital silence gives the same levels on every step: once a step over it
    // has changed nothing, every later one would change nothing either.
    bool silent = true;
    for (int i = 0; i < PhaseFeed::kSize && silent; ++i)
        silent = feed->leftAt (i) == 0.0f && feed->rightAt (i) == 0.0f;
    if (silent && restingOnSilence && (int) shownCurve.size() == columns)
        return false;

    analyse (columns);

    // The curves change the picture only when a column moves: a silent feed
    // settles at the floor (the release converges in float) and then stops
    // repainting.
    const auto& smoothed = analysis.getSmoothedColumns();
    const auto& peaks = analysis.getPeakColumns();
    const bool unchanged = smoothed == shownCurve && peaks == shownPeaks;
    restingOnSilence = silent && unchanged;
    if (unchanged)
        return false;

    // Only the rows between the highest and the lowest point of the curves
    // as they were and as they are: above them there is nothing but the plot,
    // below them the area is filled in both. Across the whole plot, so that
    // no side of the area cuts through a curve (the renderer rounds a clipped
    // run's end pixel its own way).
    float top = plot.getBottom(), bottom = plot.getY();
    const std::vector<float>* const drawnAndNew[] { &shownCurve, &shownPeaks, &smoothed, &peaks };
    for (const auto* values : drawnAndNew)
        for (float v : *values)
        {
            const float y = levelY (plot, v);
            top = juce::jmin (top, y);
            bottom = juce::jmax (bottom, y);
        }
    const bool sameColumns = shownCurve.size() == smoothed.size() && shownPeaks.size() == peaks.size();
    shownCurve = smoothed;
    shownPeaks = peaks;
    // A stroke's mitred joint may reach three of its thicknesses past its
    // point (a sharp valley pointing below the floor), and the antialiasing
    // a pixel more.
    const float reach = 3.2f * kCurveThickness + 1.0f;
    auto changed = plot.expanded (reach);
    if (sameColumns && top <= bottom)
        changed = changed.withTop (juce::jmax (changed.getY(), top - reach)).withBottom (juce::jmin (changed.getBottom(), bottom + reach));
    repaint (changed.getSmallestIntegerContainer());
    return true;
}

void LabRtaMeter::paintStatic (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    const auto plot = plotArea (body);
    if (plot.isEmpty())
        return;

    g.setColour (juce::Colour (0xff050805).withAlpha (0.82f));
    g.fillRect (plot);

    g.setColour (p.accent.withAlpha (0.16f));
    for (float hz : { 100.0f, 1000.0f, 10000.0f })
        g.drawVerticalLine (juce::roundToInt (freqX (plot, hz)), plot.getY(), plot.getBottom());

    g.setColour (kPhosphor.withAlpha (0.1f));
    for (float db : { -18.0f, -42.0f, -66.0f })
        g.drawHorizontalLine (juce::roundToInt (levelY (plot, db)), plot.getX(), plot.getRight());
}

void LabRtaMeter::paintContent (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    const auto plot = plotArea (body);
    if (plot.isEmpty())
        return;

    const auto accent = p.accent;
    const int n = (int) juce::jmin (shownCurve.size(), shownPeaks.size());
    if (n >= 2)
    {
        area.clear();
        line.clear();
        peak.clear();
        const float step = plot.getWidth() / (float) (n - 1);
        area.startNewSubPath (plot.getX(), plot.getBottom());
        for (int i = 0; i < n; ++i)
        {
            const float x = plot.getX() + (float) i * step;
            const float y = levelY (plot, shownCurve[(size_t) i]);
            const float yp = levelY (plot, shownPeaks[(size_t) i]);
            area.lineTo (x, y);
            if (i == 0)
            {
                line.startNewSubPath (x, y);
                peak.startNewSubPath (x, yp);
            }
            else
            {
                line.lineTo (x, y);
                peak.lineTo (x, yp);
            }
        }
        area.lineTo (plot.getRight(), plot.getBottom());
        area.closeSubPath();

        g.setColour (kPhosphor.withAlpha (0.26f));
        g.fillPath (area);
        // What Graphics::strokePath does, into an outline kept between frames:
        // a curve of a point per pixel column makes a large one.
        const auto stroke = [&] (const juce::Path& path, float thickness)
        {
            juce::PathStrokeType (thickness).createStrokedPath (outline, path, {},
                                                                g.getInternalContext().getPhysicalPixelScaleFactor());
            g.fillPath (outline);
        };
        g.setColour (kPhosphor);
        stroke (line, kCurveThickness);
        g.setColour (accent.withAlpha (0.85f));
        stroke (peak, 1.0f);
    }

    g.setColour (kPhosphor.withAlpha (0.22f));
    g.drawRect (plot, 1.0f);

    g.setColour (accent.withAlpha (0.8f));
    g.setFont (labelFont);
    const float labelTop = plot.getBottom() - 14.0f;
    auto frequencyLabel = [&] (KeptText& kept, const juce::String& text, float hz, float width)
    {
        kept.draw (g, text, juce::Rectangle<float> (freqX (plot, hz) - width / 2.0f, labelTop, width, 13.0f),
                   juce::Justification::centred, false);
    };
    frequencyLabel (frequencyLabels[0], kLabel100, 100.0f, 32.0f);
    frequencyLabel (frequencyLabels[1], kLabel1k, 1000.0f, 28.0f);
    frequencyLabel (frequencyLabels[2], kLabel10k, 10000.0f, 32.0f);
}
} // namespace cvn::meters
