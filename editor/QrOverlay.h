#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn::shell
{
/** A full-window dark overlay showing a QR code of a meter's web address, the
    address as text and a hint to close it. Any click or the escape key hides
    it; other keys pass on to the owner. Message thread only. */
class CVNQrOverlay final : public juce::Component
{
public:
    CVNQrOverlay();
    ~CVNQrOverlay() override;

    /** Message thread: what to show; takes effect at the next paint. */
    void setContent (const juce::String& urlToEncode, const juce::String& heading, juce::Colour accentColour);

    const juce::String& getUrl() const noexcept { return url; }
    const juce::String& getTitle() const noexcept { return title; }

    /** The overlay's four horizontal strips for a size: title, matrix, address, footer. */
    struct Strips
    {
        juce::Rectangle<int> title, matrix, address, footer;
    };
    static Strips stripsFor (juce::Rectangle<int> bounds) noexcept;

    /** Where the matrix goes: module size and the top-left of module (0, 0). */
    struct MatrixPlacement
    {
        int cell = 0;
        juce::Point<int> origin;
    };
    /** Places an n-module matrix in `area` of an overlay `overlayHeight` high:
        about 0.6 of that height including a one-module quiet zone, centred. */
    static MatrixPlacement placeMatrix (int modules, juce::Rectangle<int> area, int overlayHeight) noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Draws the QR matrix of the current address centred in `area`; draws
        nothing for an empty address or one too long for any QR version. */
    void drawQr (juce::Graphics& g, juce::Rectangle<int> area) const;

private:
    juce::String url, title;
    juce::Colour accent = cvn::shell::colours::kAccent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVNQrOverlay)
};
} // namespace cvn::shell
