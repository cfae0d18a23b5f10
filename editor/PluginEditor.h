#pragma once

#include "displays/HistoryGraph.h"
#include "displays/LabNumberMeter.h"
#include "displays/LabPhaseMeter.h"
#include "displays/LabRtaMeter.h"
#include "displays/LabVuMeter.h"
#include "displays/LUFSMeter.h"
#include "displays/VUMeter.h"
#include "editor/ArrowKeyStepper.h"
#include "editor/CVNKnobLAF.h"
#include "editor/CVNMenuLookAndFeel.h"
#include "editor/EditorLayout.h"
#include "editor/FramePacer.h"
#include "editor/HeaderHud.h"
#include "editor/KnobCaption.h"
#include "editor/LegacyAtomicReadout.h"
#include "editor/MeterMenu.h"
#include "editor/QrOverlay.h"
#include "editor/UiStateFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class ZarnellProcessor;

/** The plug-in's window: a header (title, COPY iOS LINK, QR and METER buttons,
    tagline, confirmation HUD, brand), the row of meter tiles, the loudness
    history graph and a full-window QR overlay. Everything is laid out from a
    1460 x 760 design by one scale factor, so the window can be resized freely
    between 730 x 380 and 4380 x 2280.

    It reads the processor only through its published atomics, 60 times a
    second, on the display's refreshes. Message thread only; the processor
    must outlive the editor. */
class ZarnellEditor final : public juce::AudioProcessorEditor
{
public:
    explicit ZarnellEditor (ZarnellProcessor&);
    ~ZarnellEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Message thread, 60 Hz: feeds the tiles, panels and graph, dims the
        tagline, and lets each of them repaint its own area when its picture
        changes (the editor is never repainted whole from here). Runs on the
        display's refreshes that `FramePacer` picks; tests call it directly. */
    void tick();
    /** Message thread: the display's refreshes no longer tick the editor (for
        tests that step the frames themselves). */
    void stopTicking() { refreshes = {}; }

    /** Message thread: forgets every kept image of the tiles and the graph, so
        that the next paint draws all of it afresh. */
    void dropKeptImages();

    /** Message thread: covers the editor with the QR code of the server address
        followed by `path` (a meter route such as "/m/vu"), headed by `title`. */
    void showQrFor (const juce::String& path, const juce::String& title);

    /** Message thread: the METER button's action (opens the meter menu). */
    void showMeterMenu();
    /** Message thread: what the meter menu's result does (0, a dismissed menu,
        does nothing at all). Public so that the result can be driven without
        a real popup. */
    void handleMeterMenuResult (int id);

    /** Message thread: the UI state file that keeps the history graph's window
        (see editor/UiStateFile.h), its load with the environment override, and
        its save. */
    juce::File uiStateFile() const { return cvn::legacy::uiStateFile(); }
    int loadHistorySecs() const { return cvn::legacy::loadHistorySecs(); }
    void saveHistorySecs (int seconds) const { cvn::legacy::saveHistorySecs (seconds); }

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
    HistoryGraph& getHistoryGraph() noexcept { return historyGraph; }
    VUMeterComponent& getVuPanel() noexcept { return vuPanel; }
    LUFSMeterComponent& getLoudnessPanel() noexcept { return loudnessPanel; }
    juce::Slider& getCalKnob() noexcept { return calKnob; }
    juce::Slider& getSpeedKnob() noexcept { return speedKnob; }
    LegacyAtomicReadout* getCalReadout() const noexcept { return calReadout.get(); }
    LegacyAtomicReadout* getSpeedReadout() const noexcept { return speedReadout.get(); }
    const KnobCaption& getCalCaption() const noexcept { return calCaption; }
    const KnobCaption& getSpeedCaption() const noexcept { return speedCaption; }

private:
    void createTiles();
    void wireHiddenPanels();
    void followProcessorSettings();
    void layoutContent();
    void paintHeaderButton (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text) const;
    std::array<cvn::meters::LabTile*, cvn::shell::layout::numTiles> tiles() const noexcept;

    ZarnellProcessor& processor;
    // Built, fed and laid out in full, but not part of this window's face.
    VUMeterComponent vuPanel;
    LUFSMeterComponent loudnessPanel;
    HistoryGraph historyGraph;

    std::unique_ptr<cvn::meters::LabVuMeter> vuLeftTile, vuRightTile;
    std::unique_ptr<cvn::meters::LabNumberMeter> rmsTile, loudnessTile, peakTile;
    std::unique_ptr<cvn::meters::LabPhaseMeter> phaseTile;
    std::unique_ptr<cvn::meters::LabRtaMeter> rtaTile;

    cvn::shell::CVNQrOverlay qrOverlay;
    juce::Slider calKnob, speedKnob;
    CVNKnobLAF knobLaf;
    cvn::shell::CVNMenuLookAndFeel menuLaf;
    juce::Rectangle<float> meterButtonArea;
    cvn::legacy::HeaderHud hud;
    cvn::legacy::SettingsActions settings { processor, hud };
    // The knob strip (knobs, captions, readouts) is laid out but kept hidden;
    // only the CAL readout's type-in field can appear, through a check hook.
    std::unique_ptr<LegacyAtomicReadout> calReadout, speedReadout;
    std::unique_ptr<cvn::legacy::detail::ArrowKeyStepper> calStepper, speedStepper;
    KnobCaption speedCaption, calCaption;
    juce::Rectangle<float> copyLinkButtonArea, qrButtonArea;

    float layoutScale = 1.0f;
    float zoom = 1.0f;
    bool transformAbsorbed = false;
    bool applyingZoomSize = false;
    juce::String tagline;
    float taglineAlpha = 1.0f;

    cvn::legacy::FramePacer pacer;
    // Last: detached before anything the tick feeds goes.
    juce::VBlankAttachment refreshes { this, [this] {
        if (pacer.isDue (juce::Time::getMillisecondCounterHiRes()))
            tick();
    } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarnellEditor)
};
