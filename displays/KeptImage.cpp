#include "displays/KeptImage.h"

namespace cvn::meters
{
void drawKeptImage (juce::Graphics& g, const juce::Image& image, float pixelScale)
{
    if (pixelScale != 1.0f)
    {
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / pixelScale));
        return;
    }

    // Only the part within the clip's bounds. The renderer clips an image
    // to the paint's region by cutting every rectangle outside that region
    // from the image's whole area, line by line: with a small region in a
    // large image that cutting costs more than the copy itself.
    const auto part = g.getClipBounds().getIntersection (image.getBounds());
    if (! part.isEmpty())
        g.drawImageAt (image.getClippedImage (part), part.getX(), part.getY());
}
} // namespace cvn::meters
