/*
 * Converts a window size into the layout scale, then places the tile row and the header controls.
 * Each position is a design-unit figure multiplied by the scale and rounded to whole pixels.
 */
#include "editor/EditorLayout.h"

namespace cvn::shell::layout
{
float scaleFor (int width, int height) noexcept
{
    // For example, 730 x 380 gives min(0.5, 0.5) = 0.5, while 400 x 200 gives min(0.274, 0.263) =
    // 0.263, which is raised to 0.4.
    return juce::jmax (0.4f, juce::jmin ((float) width / (float) kDesignWidth, (float) height / (float) kDesignHeight));
}

juce::Rectangle<int> scaled (float s, float x, float y, float w, float h) noexcept
{
    return { juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s), juce::roundToInt (h * s) };
}

TileBounds tileRow (float s, const TilePresence& present) noexcept
{
    TileBounds out {};
    auto row = scaled (s, 10.0f, 62.0f, 1440.0f, 236.0f);
    const int gap = juce::roundToInt (8.0f * s);

    // A present tile takes its width and then one gap from the remaining row. A missing tile takes
    // neither.
    auto fromLeft = [&] (Tile t, int w)
    {
        if (! present[(size_t) t])
            return;
        out[(size_t) t] = row.removeFromLeft (juce::jmax (0, w));
        row.removeFromLeft (gap);
    };
    auto fromRight = [&] (Tile t, int w)
    {
        if (! present[(size_t) t])
            return;
        out[(size_t) t] = row.removeFromRight (juce::jmax (0, w));
        row.removeFromRight (gap);
    };

    // Each VU tile takes a fifth of the row less 208 scaled units, minus one gap, and never less
    // than 128. At s = 1: 1232 / 5 - 8 = 238.
    const int tileW = juce::jmax (128, (row.getWidth() - juce::roundToInt (208.0f * s)) / 5 - gap);
    fromLeft (vuLeft, tileW);
    fromLeft (vuRight, tileW);
    // The RTA tile takes a quarter of what is left, capped at 200 * s and raised to at least 120,
    // but never wider than the remaining row. At s = 1 the row is down to 948, so the tile is 200.
    fromRight (rta, juce::jmin (row.getWidth(), juce::jmax (120, juce::jmin (row.getWidth() / 4, juce::roundToInt (200.0f * s)))));

    // p scales the fixed proportions to the space left. At s = 1 with every tile present, p = 740
    // / 708 ≈ 1.045, so the RMS tile is round(156.8) = 157.
    const float p = (float) row.getWidth() / 708.0f;
    fromLeft (rms, juce::roundToInt (150.0f * p));
    fromLeft (loudness, juce::roundToInt (190.0f * p));
    fromRight (phase, juce::roundToInt (206.0f * p));

    // The PEAK tile takes whatever is left, which can be empty.
    if (present[peak])
        out[peak] = row;

    return out;
}

Header header (float s, int width) noexcept
{
    Header h;
    h.copyLink = { 300.0f * s, 14.0f * s, 196.0f * s, 32.0f * s };
    h.qr = { 506.0f * s, 14.0f * s, 66.0f * s, 32.0f * s };
    h.meter = { 582.0f * s, 14.0f * s, 92.0f * s, 32.0f * s };
    // The HUD is 420 * s wide and its right edge sits 172 * s from the window's right edge. For
    // example, s = 1 and width = 1460 give x = 868.
    h.hud = { juce::roundToInt ((float) width - 158.0f * s - 14.0f * s - 420.0f * s), juce::roundToInt (9.0f * s),
              juce::roundToInt (420.0f * s), juce::roundToInt (40.0f * s) };
    return h;
}
} // namespace cvn::shell::layout
