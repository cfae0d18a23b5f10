#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace cvn::shell
{
/** The editor's geometry at layout scale s: pure arithmetic on the
    1460 x 760 design, kept apart from the components so it can be checked
    to the pixel. */
namespace layout
{
constexpr int kDesignWidth = 1460;
constexpr int kDesignHeight = 760;

/** The seven tile slots of the meter row, in the order they are created. */
enum Tile
{
    vuLeft,
    vuRight,
    rms,
    loudness,
    peak,
    phase,
    rta,
    numTiles
};

using TileBounds = std::array<juce::Rectangle<int>, numTiles>;
using TilePresence = std::array<bool, numTiles>;

/** The scale of a window of this size: the design fitted into it, never below 0.4. */
float scaleFor (int width, int height) noexcept;

/** The tile row: the VU tiles and the RTA tile keep usable minimum widths and
    the RMS, LUFS and PHASE tiles share what is left in fixed proportions, the
    PEAK tile taking the rest. A tile that is not present takes neither space
    nor a gap, and its rectangle stays empty. */
TileBounds tileRow (float s, const TilePresence& present) noexcept;

/** The header's three buttons and the HUD for a window `width` wide. */
struct Header
{
    juce::Rectangle<float> copyLink, qr, meter;
    juce::Rectangle<int> hud;
};
Header header (float s, int width) noexcept;

/** A rectangle of design units at scale s, each coordinate rounded. */
juce::Rectangle<int> scaled (float s, float x, float y, float w, float h) noexcept;
} // namespace layout
} // namespace cvn::shell
