#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace cvn::shell
{
/** One named colour set of the editor. Everything but the accent (and the two
    tints derived from it) is shared by all palettes, so a palette switch only
    recolours the parts that carry the accent. */
struct Palette
{
    juce::Colour bg;
    juce::Colour panel;
    juce::Colour accentDim;   // accent at alpha 0.35
    juce::Colour accent;
    juce::Colour accentGlow;  // accent at alpha 0.45
    juce::Colour text;
    juce::Colour textDim;
    juce::Colour warn;
    juce::String name;
};

/** The fixed colours of the editor's own chrome (header, history graph,
    panels, HUD, QR overlay): the green accent (palette "Green"'s), the text
    ink of every palette, and the window's backdrop. */
namespace colours
{
inline const juce::Colour kAccent { 0xff00ff41 };
inline const juce::Colour kInk { 0xffe9f2ec };
inline const juce::Colour kBackdrop { 0xff080808 };
} // namespace colours

inline constexpr int kNumPalettes = 10;

/** Any thread: the ten palettes, built once on first use and never changed, so
    callers may keep pointers to the entries. Entry 0 ("Green") is the default. */
const std::array<Palette, kNumPalettes>& palettes();

/** Any thread: the typeface of every numeric display, chosen once on first use
    from the installed typefaces: "IBM Plex Mono", else "Menlo", else the
    system's default monospaced face. */
juce::String monoTypefaceName();

/** Message thread: the monospaced font at the given height. */
juce::Font mono (float height, bool bold);
} // namespace cvn::shell
