#pragma once

#include "displays/LabNumberMeter.h"
#include "displays/LabVuMeter.h"
#include "editor/CVNKnobLAF.h"
#include "editor/CVNMenuLookAndFeel.h"
#include "editor/EditorLayout.h"
#include "editor/HeaderHud.h"
#include "editor/QrOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class ZarnellProcessor;

/** The plug-in's window: a header (title, COPY iOS LINK, QR and METER buttons,
    tagline, confirmation HUD, brand), the row of meter tiles and a full-window
    QR overlay. Everything is laid out from a 1460 x 760 design by one scale
    factor, so the window can be resized freely between 730 x 380 and
    4380 x 2280.

    It reads the processor only through its published atomics, on a 60 Hz
    timer. Message thread only; the processor must outlive the editor. */
class ZarnellEditor final : public juce::AudioProcessorEditor,
                            public juce::Timer
{
public:
    explicit ZarnellEditor (ZarnellProcessor&);
    ~ZarnellEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Message thread, 60 Hz: passes the face settings to the VU tiles, dims
        the tagline and repaints the editor. */
    void timerCallback() override;

    /** Message thread: covers the editor with the QR code of the server address
        followed by `path` (a meter route such as "/m/vu"), headed by `title`. */
    void showQrFor (const juce::String& path, const juce::String& title);

    /** Message thread: the METER button's action (opens the meter menu). */
    void showMeterMenu();

    //==============================================================================
    // Read-only views of the editor's state, for its owner's inspection and tests.

    /** The tile in a slot of the row, or null while that kind of tile does not exist. */
    cvn::meters::LabTile* getTile (cvn::shell::layout::Tile slot) const noexcept;
    float getLayoutScale() const noexcept { return layoutScale; }
    float getZoom() const noexcept { return zoom; }
    juce::Rectangle<float> getCopyLinkButtonArea() const noexcept { return copyLinkButtonArea; }
    juce::Rectangle<float> getQrButtonArea() const noexcept { return qrButtonArea; }
    juce::Rectangle<float> getMeterButtonArea() const noexcept { return meterButtonArea; }
    const juce::String& getTagline() const noexcept { return tagline; }
    float getTaglineAlpha() const noexcept { return taglineAlpha; }
    cvn::legacy::HeaderHud& getHud() noexcept { return hud; }
    cvn::shell::CVNQrOverlay& getQrOverlay() noexcept { return qrOverlay; }

private:
    void createTiles();
    void layoutContent();
    void paintHeaderButton (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text) const;
    std::array<cvn::meters::LabTile*, cvn::shell::layout::numTiles> tiles() const noexcept;

    ZarnellProcessor& processor;

    std::unique_ptr<cvn::meters::LabVuMeter> vuLeftTile, vuRightTile;
    std::unique_ptr<cvn::meters::LabNumberMeter> rmsTile, loudnessTile, peakTile;
    // The phase and spectrum tiles take their slots in the row as soon as they
    // are created; until then the row closes up without them.
    std::unique_ptr<cvn::meters::LabTile> phaseTile, rtaTile;

    cvn::shell::CVNQrOverlay qrOverlay;
    juce::Slider calKnob, speedKnob;
    CVNKnobLAF knobLaf;
    cvn::shell::CVNMenuLookAndFeel menuLaf;
    juce::Rectangle<float> meterButtonArea;
    cvn::legacy::HeaderHud hud;
    juce::Rectangle<float> copyLinkButtonArea, qrButtonArea;

    float layoutScale = 1.0f;
    float zoom = 1.0f;
    bool transformAbsorbed = false;
    bool applyingZoomSize = false;
    juce::String tagline;
    float taglineAlpha = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarnellEditor)
};
