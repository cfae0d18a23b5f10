/*
 * Builds the fixed palette table and picks the monospaced typeface, each once, in function-local
 * statics. The palettes differ only in their accent. mono builds fonts from the typeface chosen
 * then.
 */
#include "editor/Palette.h"

namespace cvn::shell
{
namespace
{
Palette makePalette (const char* name, juce::uint32 accentArgb)
{
    // Statics shared by every palette, made once.
    static const juce::Colour kBg { 0xff050806 };
    static const juce::Colour kPanel { 0xff0d130f };
    static const juce::Colour kTextDim { 0xff6b7a71 };
    static const juce::Colour kWarn { 0xffff4d4d };

    const juce::Colour accent { accentArgb };
    // The braces follow Palette's field order, with the name last.
    return { kBg, kPanel, accent.withAlpha (0.35f), accent, accent.withAlpha (0.45f), colours::kInk, kTextDim, kWarn, name };
}

std::array<Palette, kNumPalettes> buildPalettes()
{
    // The order here sets each palette's index. "Green" reuses the chrome accent.
    return { makePalette ("Green", colours::kAccent.getARGB()), makePalette ("Gold", 0xffd9b64a), makePalette ("Cyan", 0xff33e6ff),
             makePalette ("Amber", 0xffffb000), makePalette ("Red", 0xffff3b3b), makePalette ("White", 0xfff4f4f2),
             makePalette ("Violet", 0xffb266ff), makePalette ("Blue", 0xff3d8bff), makePalette ("Ice", 0xffcdf3ff),
             makePalette ("Pink", 0xffff5fa8) };
}

juce::String chooseMonoTypeface()
{
    const auto installed = juce::Font::findAllTypefaceNames();
    // The first preferred face that is installed wins, in list order.
    for (const char* preferred : { "IBM Plex Mono", "Menlo" })
        if (installed.contains (preferred))
            return preferred;
    return juce::Font::getDefaultMonospacedFontName();
}
} // namespace

const std::array<Palette, kNumPalettes>& palettes()
{
    // A function-local static, so the table is built on first call.
    static const std::array<Palette, kNumPalettes> table = buildPalettes();
    return table;
}

juce::String monoTypefaceName()
{
    static const juce::String name = chooseMonoTypeface();
    return name;
}

juce::Font mono (float height, bool bold)
{
    return juce::Font (monoTypefaceName(), height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace cvn::shell
