#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

namespace zarnell::test
{
/** A software-rendered picture of a component and its children. */
inline juce::Image render (juce::Component& c, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    c.paintEntireComponent (g, true);
    return image;
}

/** Renders a drawing function into a fresh image of the given size. */
inline juce::Image renderWith (int w, int h, const std::function<void (juce::Graphics&)>& draw,
                               juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    draw (g);
    return image;
}

/** The largest per-channel difference of two colours, alpha included. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

/** Pixels of `area` within `tolerance` of `colour` (alpha ignored unless the colour is transparent). */
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    area = area.getIntersection (image.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            const bool match = colour.isTransparent() ? p.getAlpha() == 0
                                                      : juce::jmax (std::abs (p.getRed() - colour.getRed()),
                                                                    std::abs (p.getGreen() - colour.getGreen()),
                                                                    std::abs (p.getBlue() - colour.getBlue()))
                                                            <= tolerance;
            n += match ? 1 : 0;
        }
    return n;
}

/** True when no pixel of the image has any alpha. */
inline bool isBlank (const juce::Image& image)
{
    return countPixels (image, image.getBounds(), juce::Colours::transparentBlack) == image.getWidth() * image.getHeight();
}

/** Saves a PNG under the build's artefact folder for people to look at. */
inline juce::File saveArtefact (const juce::Image& image, const juce::String& name)
{
    const juce::File dir (ZARNELL_ARTEFACT_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
    return file;
}
} // namespace zarnell::test
