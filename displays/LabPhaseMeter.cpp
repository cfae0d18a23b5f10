/*
 * Draws the PHASE tile: a goniometer of the feed's sample pairs, kept in an afterglow image, and a
 * correlation bar with a marker and a signed value. On each tick takeReadings works out the layout
 * and calls advanceAfterglow, which copies the whole feed once, fades the image and plots scaled
 * mid/side dots. It then repaints the target square when the image changed and the correlation
 * column when the marker, text or sign changed. paintStatic draws the parts that never change with
 * the readings: grid, caption, bar frame and tick labels. paintContent draws the afterglow,
 * channel labels, marker and value from the state that takeReadings last stored.
 */
#include "displays/LabPhaseMeter.h"

#include "displays/FixedText.h"

#include <cmath>

namespace cvn::meters
{
const juce::Colour LabPhaseMeter::kPhosphor { 0xff39ff88 };

namespace
{
const juce::String kCorr { "CORR" }, kMinusOne { "-1" }, kZero { "0" }, kPlusOne { "+1" };
const juce::String kMid { "M" }, kLeft { "L" }, kRight { "R" }, kSide { "S" };

constexpr float kDiagonal = 0.7071f;   // cos 45 degrees: where the L and R ticks sit
constexpr float kFade = 0.66f;         // afterglow kept per frame: under 2 % after ten frames
constexpr int kDotStride = 6;          // every sixth pair: 342 dots a frame
constexpr float kMaxGain = 12.5f;      // a quiet signal is enlarged at most this much
} // namespace

LabPhaseMeter::LabPhaseMeter (const juce::String& title, const PhaseFeed* feedToRead)
    : LabTile (title, 6.0f), feed (feedToRead),
      font13 (cvn::shell::mono (13.0f, true)), font14 (cvn::shell::mono (14.0f, true)), font16 (cvn::shell::mono (16.0f, true))
{
}

LabPhaseMeter::~LabPhaseMeter() = default;

LabPhaseMeter::Layout LabPhaseMeter::layoutFor (juce::Rectangle<float> body) noexcept
{
    Layout l;
    // The target is a square of side min (55 % of the width, full height). For a 200 x 120 body, e
    // = 110, the column starts 118 px in and is 82 px wide, and the bar is 78 px wide. blockTop =
    // 25 centres the 70 px block, and the bar sits at 45.
    const float e = juce::jmin (0.55f * body.getWidth(), body.getHeight());
    if (e < 24.0f)
        return l;

    l.hasTarget = true;
    l.target = { body.getX(), body.getY() + (body.getHeight() - e) / 2.0f, e, e };

    const float gap = juce::jmin (8.0f, body.getWidth() - e);
    l.columnLeft = body.getX() + e + gap;
    l.columnWidth = body.getWidth() - e - gap;
    // The 70 px block holds the caption (0 to 16), the bar (20 to 30), its -1 / 0 / +1 labels (32
    // to 46) and the value (48 to 68).
    l.blockTop = body.getY() + (body.getHeight() - 70.0f) / 2.0f;
    l.barTop = l.blockTop + 20.0f;
    l.barLeft = l.columnLeft + 2.0f;
    l.barWidth = l.columnWidth - 4.0f;
    l.barCentre = l.barLeft + l.barWidth / 2.0f;
    return l;
}

float LabPhaseMeter::markerX (const Layout& l, float correlation) noexcept
{
    // With a 78 px bar the marker moves up to 37 px either side of the centre, so a correlation of
    // 0.5 sits 18.5 px right of it. Values past ±1 stop at the ends.
    return l.barCentre + (l.barWidth / 2.0f - 2.0f) * juce::jlimit (-1.0f, 1.0f, correlation);
}

juce::String LabPhaseMeter::formatCorrelation (float c)
{
    // The sign comes from the value itself, so -0.04 shows "-0.0" and 0.04 shows "+0.0".
    return (c >= 0.0f ? "+" : "-") + fixedText (std::abs (c), 1);
}

juce::Colour LabPhaseMeter::accent() const noexcept
{
    const auto* colours = getPalette();
    return colours != nullptr ? colours->accent : kPhosphor;
}

bool LabPhaseMeter::takeReadings()
{
    const auto l = layoutFor (bodyArea());
    // Without a target or a palette nothing is read, and the afterglow neither fades nor gains
    // dots.
    if (! l.hasTarget || getPalette() == nullptr)
        return false;

    bool repainted = false;
    if (advanceAfterglow (l))
    {
        // This matches where drawTargetGlow places the image: at the target's rounded origin, with
        // the image's own size.
        repaint (juce::Rectangle<int> (juce::roundToInt (l.target.getX()), juce::roundToInt (l.target.getY()),
                                       afterglow.getWidth(), afterglow.getHeight()));
        repainted = true;
    }

    const float c = feed != nullptr ? feed->correlation.load() : 0.0f;
    // shownCorrelation is only updated when the column repaints, so a slow drift adds up against
    // the old value until it crosses the step. The text and sign checks catch changes the marker
    // cannot show, such as 0.001 to -0.001, which changes both the text and the colour.
    const bool moved = std::abs (markerX (l, c) - markerX (l, shownCorrelation)) >= kMarkerStepPx;
    if (moved || formatCorrelation (c) != formatCorrelation (shownCorrelation) || (c < 0.0f) != (shownCorrelation < 0.0f))
    {
        shownCorrelation = c;
        // The marker, its triangle and the value below the bar.
        repaint (juce::Rectangle<float> (l.columnLeft, l.blockTop, l.columnWidth, 70.0f).expanded (1.0f).getSmallestIntegerContainer());
        repainted = true;
    }
    return repainted;
}

bool LabPhaseMeter::advanceAfterglow (const Layout& l)
{
    const float e = l.target.getWidth();
    // The side is rounded and is at least 1 px. A new, cleared image is empty, so it starts
    // settled but still counts as a change, so that the target is repainted.
    const int q = juce::jmax (1, juce::roundToInt (e));
    bool changed = false;
    if (! afterglow.isValid() || afterglow.getWidth() != q)
    {
        afterglow = juce::Image (juce::Image::ARGB, q, q, true, juce::SoftwareImageType());
        settled = true;
        changed = true;
    }

    // One read of every slot, so that the gain and the dots agree.
    float peak = 0.0f;
    // With no feed the peak stays 0, so no dots are drawn and the image only fades.
    if (feed != nullptr)
        for (int i = 0; i < PhaseFeed::kSize; ++i)
        {
            left[(size_t) i] = feed->leftAt (i);
            right[(size_t) i] = feed->rightAt (i);
            peak = juce::jmax (peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]));
        }
    const bool dots = peak > 1.0e-6f;
    if (settled && ! dots)
        return changed;   // a clear image stays clear: nothing to fade or draw

    // The fade comes before the new dots, so this tick's dots keep their full 0.8 alpha.
    afterglow.multiplyAllAlphas (kFade);
    if (dots)
    {
        const float r = e / 2.0f - 8.0f;
        // The dots are scaled so the loudest sample reaches the outer ring, with the gain capped:
        // a peak of 0.5 gives k = 2, and a peak of 0.01 gives 1 / 0.08 = 12.5.
        const float k = 1.0f / juce::jmax (1.0f / kMaxGain, peak);
        juce::Graphics ig (afterglow);
        ig.setColour (kPhosphor.withAlpha (0.8f));
        const float half = e / 2.0f;
        for (size_t i = 0; i < (size_t) PhaseFeed::kSize; i += kDotStride)
        {
            // Side (R - L) / 2 goes right and mid (L + R) / 2 goes up. A left-only sample gives
            // side -0.5k and mid +0.5k, which is on the upper-left diagonal where the L tick is
            // drawn.
            const float side = (right[i] - left[i]) * 0.5f * k;
            const float mid = (left[i] + right[i]) * 0.5f * k;
            if (side * side + mid * mid > 1.02f)
                continue;
            // A 1.4 px square is centred on the point. The radius e / 2 - 8 is the same as the
            // grid's outer ring.
            ig.fillRect (half + side * r - 0.7f, half - mid * r - 0.7f, 1.4f, 1.4f);
        }
        settled = false;
    }
    else
    {
        // The 8-bit alphas reach exactly 0 after a dozen fades.
        const juce::Image::BitmapData data (afterglow, juce::Image::BitmapData::readOnly);
        settled = true;
        // The outer condition ends the scan at the first visible pixel, which the inner break
        // finds. Only a fully transparent image leaves settled true, and after that later silent
        // ticks return early.
        for (int y = 0; y < data.height && settled; ++y)
            for (int x = 0; x < data.width; ++x)
                if (data.getPixelColour (x, y).getAlpha() != 0)
                {
                    settled = false;
                    break;
                }
    }
    // This is true on every fade, even when the fade changed no pixel's alpha.
    return true;
}

void LabPhaseMeter::paintStatic (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    const auto l = layoutFor (body);
    if (! l.hasTarget)
        return;

    drawTargetGrid (g, l.target);

    g.setColour (kPhosphor);
    g.setFont (font14);
    g.drawText (kCorr, juce::Rectangle<float> (l.columnLeft, l.blockTop, l.columnWidth, 16.0f), juce::Justification::centredLeft, false);

    const float bt = l.barTop;
    g.setColour (kPhosphor.withAlpha (0.3f));
    g.drawRect (l.barLeft, bt, l.barWidth, 10.0f, 1.0f);
    g.setColour (p.accent.withAlpha (0.3f));
    g.drawLine (l.barCentre, bt, l.barCentre, bt + 10.0f, 1.0f);

    g.setColour (p.accent);
    g.setFont (font13);
    const float labelTop = bt + 12.0f;
    g.drawText (kMinusOne, juce::Rectangle<float> (l.barLeft, labelTop, 24.0f, 14.0f), juce::Justification::centredLeft, false);
    g.drawText (kZero, juce::Rectangle<float> (l.barCentre - 12.0f, labelTop, 24.0f, 14.0f), juce::Justification::centred, false);
    g.drawText (kPlusOne, juce::Rectangle<float> (l.barLeft + l.barWidth - 24.0f, labelTop, 24.0f, 14.0f),
                juce::Justification::centredRight, false);
}

void LabPhaseMeter::paintContent (juce::Graphics& g, const cvn::shell::Palette& p, juce::Rectangle<float> body)
{
    const auto l = layoutFor (body);
    if (! l.hasTarget)
        return;

    drawTargetGlow (g, l.target);

    const float c = shownCorrelation;
    const auto valueColour = c < 0.0f ? p.warn : p.accent;
    const float bt = l.barTop;
    const float mx = markerX (l, c);
    g.setColour (valueColour);
    // The bar is snapped to a whole pixel, 2 px wide. The triangle above it uses the unrounded x.
    g.fillRect ((float) std::round (mx) - 1.0f, bt + 1.0f, 2.0f, 8.0f);
    marker.clear();
    marker.addTriangle (mx - 3.0f, bt - 1.0f, mx + 3.0f, bt - 1.0f, mx, bt + 3.0f);
    g.fillPath (marker);

    g.setFont (font16);
    correlationText.draw (g, formatCorrelation (c), juce::Rectangle<float> (l.columnLeft, bt + 28.0f, l.columnWidth, 20.0f),
                          juce::Justification::centred, false);
}

void LabPhaseMeter::drawTargetGrid (juce::Graphics& g, juce::Rectangle<float> square) const
{
    const float e = square.getWidth();
    const float cx = square.getCentreX(), cy = square.getCentreY();
    const float r = e / 2.0f - 8.0f;

    g.setColour (kPhosphor.withAlpha (0.16f));
    // Three rings, at the full, two-thirds and one-third radius.
    for (float radius : { r, 2.0f * r / 3.0f, r / 3.0f })
        g.drawEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, 1.0f);

    g.setColour (kPhosphor.withAlpha (0.26f));
    g.drawLine (cx, cy - r, cx, cy + r, 1.0f);
    g.drawLine (cx - r, cy, cx + r, cy, 1.0f);

    // d = r cos 45°. The L and R ticks run from 0.8 d to d along the upper diagonals, which is
    // where left-only and right-only signals plot.
    const float d = kDiagonal * r;
    g.setColour (accent().withAlpha (0.55f));
    g.drawLine (cx - 0.8f * d, cy - 0.8f * d, cx - d, cy - d, 1.0f);
    g.drawLine (cx + 0.8f * d, cy - 0.8f * d, cx + d, cy - d, 1.0f);
}

void LabPhaseMeter::drawTargetGlow (juce::Graphics& g, juce::Rectangle<float> square) const
{
    const float e = square.getWidth();
    const float cx = square.getCentreX(), cy = square.getCentreY();
    const float r = e / 2.0f - 8.0f;
    const float d = kDiagonal * r;

    // An afterglow of another size belongs to the target before a resize: the
    // next tick starts a new one.
    if (afterglow.isValid() && afterglow.getWidth() == juce::jmax (1, juce::roundToInt (e)))
        g.drawImageAt (afterglow, juce::roundToInt (square.getX()), juce::roundToInt (square.getY()));

    g.setColour (accent());
    g.setFont (font13);
    // M sits at the top of the outer ring and S at the right end of the horizontal axis, matching
    // mid up and side to the right.
    targetLabels[0].draw (g, kMid, juce::Rectangle<float> (cx - 8.0f, cy - r - 1.0f, 16.0f, 14.0f), juce::Justification::centred, false);
    targetLabels[1].draw (g, kLeft, juce::Rectangle<float> (cx - d - 18.0f, cy - d - 16.0f, 16.0f, 14.0f),
                          juce::Justification::centredRight, false);
    targetLabels[2].draw (g, kRight, juce::Rectangle<float> (cx + d + 2.0f, cy - d - 16.0f, 16.0f, 14.0f),
                          juce::Justification::centredLeft, false);
    targetLabels[3].draw (g, kSide, juce::Rectangle<float> (cx + r - 16.0f, cy - 16.0f, 16.0f, 14.0f),
                          juce::Justification::centredRight, false);
}
} // namespace cvn::meters
