#include "editor/PluginEditor.h"

#include "editor/Palette.h"
#include "editor/Taglines.h"
#include "editor/Zoom.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
using cvn::shell::colours::kAccent;
using cvn::shell::colours::kBackdrop;

namespace layout = cvn::shell::layout;
} // namespace

ZarnellEditor::ZarnellEditor (ZarnellProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), historyGraph (&p.history)
{
    tagline = cvn::legacy::pickTagline (juce::Random::getSystemRandom());

    addChildComponent (vuPanel);
    addChildComponent (loudnessPanel);
    wireHiddenPanels();

    addAndMakeVisible (historyGraph);
    createTiles();

    // The history graph reports every user change back here.
    historyGraph.onQrRequest = [this] (const juce::String& path) { showQrFor (path, "HISTORY"); };
    historyGraph.onWindowSecsChanged = [this] (int secs)
    {
        settings.historyWindowChange (secs, HistoryGraph::formatMMSS (secs));   // kept in the UI state file
    };
    historyGraph.onTargetChanged = [this] (float lufs) { settings.targetChange (lufs); };
    historyGraph.onHoverText = [this] (const juce::String& text) { hud.show ("HISTORY", text, 250.0); };
    historyGraph.setWindowSecs (loadHistorySecs(), false);   // the one place the saved window is read
    historyGraph.setBackdrop (kBackdrop);

    auto setUpKnob = [this] (juce::Slider& knob, double lo, double hi, double skewMidPoint, double value)
    {
        CVNKnobLAF::configureKnob (knob);
        knob.setRange (lo, hi, 1.0);
        if (skewMidPoint > 0.0)
            knob.setSkewFactorFromMidPoint (skewMidPoint);
        knob.setValue (value, juce::dontSendNotification);
        knob.setLookAndFeel (&knobLaf);
        knob.setColour (juce::Slider::textBoxTextColourId, kAccent);
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        knob.setWantsKeyboardFocus (true);
        addAndMakeVisible (knob);
    };
    speedCaption.text = "SPEED";
    calCaption.text = "CAL";
    addAndMakeVisible (speedCaption);
    addAndMakeVisible (calCaption);

    using cvn::legacy::SettingsActions;
    setUpKnob (calKnob, cvn::master::MeterSettings::kReferenceMin, cvn::master::MeterSettings::kReferenceMax, 0.0,
               processor.referenceLevel.load());
    calKnob.onValueChange = [this] { settings.referenceChange ((float) calKnob.getValue()); };
    calStepper = std::make_unique<cvn::legacy::detail::ArrowKeyStepper> (calKnob);
    calKnob.addKeyListener (calStepper.get());
    calReadout = std::make_unique<LegacyAtomicReadout> (calKnob, SettingsActions::calInfo(), kAccent);
    addAndMakeVisible (*calReadout);

    setUpKnob (speedKnob, 50.0, 600.0, 200.0, processor.vuSpeedMs.load());
    speedKnob.onValueChange = [this] { settings.ballisticsChange ((float) speedKnob.getValue()); };
    speedStepper = std::make_unique<cvn::legacy::detail::ArrowKeyStepper> (speedKnob);
    speedKnob.addKeyListener (speedStepper.get());
    speedReadout = std::make_unique<LegacyAtomicReadout> (speedKnob, SettingsActions::speedInfo(), kAccent);
    addAndMakeVisible (*speedReadout);

    hud.setAccent (kAccent);
    addChildComponent (hud);
    // Added last, so that it covers everything when shown.
    addChildComponent (qrOverlay);

    // Inspection hooks for quality checks of a running build: they show what
    // is otherwise transient or hidden long enough to be looked at.
    const juce::Component::SafePointer<ZarnellEditor> safeThis (this);
    if (juce::SystemStats::getEnvironmentVariable ("CVN_QC_HUD", {}).isNotEmpty())
        juce::Timer::callAfterDelay (600, [safeThis]
        {
            if (auto* editor = safeThis.getComponent())
                editor->hud.show ("HISTORY", HistoryGraph::formatMMSS (editor->historyGraph.getWindowSecs()), 6000.0);
        });
    if (juce::SystemStats::getEnvironmentVariable ("CVN_QC_TYPEIN", {}).isNotEmpty())
        juce::Timer::callAfterDelay (600, [safeThis]
        {
            if (auto* editor = safeThis.getComponent(); editor != nullptr && editor->calReadout != nullptr)
                editor->calReadout->openTypeIn();
        });

    // The editor fills its whole area itself: nothing beneath it is painted.
    setOpaque (true);
    setResizable (true, true);
    setResizeLimits (730, 380, 4380, 2280);
    setScaleFactor ((float) cvn::legacy::Zoom::resolve (nullptr, layout::kDesignWidth, layout::kDesignHeight));
    setSize (layout::kDesignWidth, layout::kDesignHeight);
}

ZarnellEditor::~ZarnellEditor()
{
    calKnob.setLookAndFeel (nullptr);
    speedKnob.setLookAndFeel (nullptr);
}

void ZarnellEditor::createTiles()
{
    vuLeftTile = std::make_unique<cvn::meters::LabVuMeter> ("VU L", &processor.vuL);
    vuRightTile = std::make_unique<cvn::meters::LabVuMeter> ("VU R", &processor.vuR);

    rmsTile = std::make_unique<cvn::meters::LabNumberMeter> ("RMS", "dBFS true RMS", &processor.rmsCombined, 2);
    rmsTile->firstSubLabel = "L";
    rmsTile->firstSubValue = &processor.rmsL;
    rmsTile->secondSubLabel = "R";
    rmsTile->secondSubValue = &processor.rmsR;

    loudnessTile = std::make_unique<cvn::meters::LabNumberMeter> ("LUFS SHORT-TERM", "BS.1770-4", &processor.shortTerm, 1);
    loudnessTile->firstSubLabel = "INTEGRATED";
    loudnessTile->firstSubValue = &processor.integrated;
    loudnessTile->secondSubLabel = "LRA";
    loudnessTile->secondSubValue = &processor.lra;

    peakTile = std::make_unique<cvn::meters::LabNumberMeter> ("PEAK", "dBFS", &processor.samplePeakHold, 1);
    peakTile->firstSubLabel = "TP MAX";
    peakTile->firstSubValue = &processor.truePeakMax;

    phaseTile = std::make_unique<cvn::meters::LabPhaseMeter> ("PHASE", &processor.phaseFeed);
    rtaTile = std::make_unique<cvn::meters::LabRtaMeter> ("RTA", &processor.phaseFeed, processor.getSampleRateInUse());

    for (auto* tile : tiles())
    {
        if (tile == nullptr)
            continue;
        addAndMakeVisible (tile);
        tile->setPalette (&cvn::shell::palettes()[0]);
        // Opaque on the window's backdrop: a tile that changes repaints
        // itself alone, without the editor beneath it.
        tile->setBackdrop (kBackdrop);
    }

    for (auto* vu : { vuLeftTile.get(), vuRightTile.get() })
    {
        vu->setTraditionalFace (cvn::master::isTraditional (processor.meterFace.load()));
        vu->setReferenceLevel (processor.referenceLevel.load());
    }
    rtaTile->setSampleRate (processor.getSampleRateInUse());

    // The first picture shows the readings as they are, not as they were
    // before the first tick.
    for (auto* tile : tiles())
        if (tile != nullptr)
            tile->timerTick();

    // Each tile's click shows the QR link of the close-up page of its meter.
    auto qrRequest = [this] (const char* path, const char* title)
    {
        return [this, path, title] { showQrFor (path, title); };
    };
    vuLeftTile->onClick = qrRequest ("/m/vu", "VU L / R");
    vuRightTile->onClick = qrRequest ("/m/vu", "VU L / R");
    rmsTile->onClick = qrRequest ("/m/rms", "TRUE RMS");
    loudnessTile->onClick = qrRequest ("/m/lufs", "LOUDNESS");
    peakTile->onClick = qrRequest ("/m/peak", "PEAK");
    phaseTile->onClick = qrRequest ("/m/all", "ALL METERS");
    rtaTile->onClick = qrRequest ("/m/all", "ALL METERS");
}

void ZarnellEditor::wireHiddenPanels()
{
    vuPanel.onQrRequest = [this] (const juce::String& path)
    {
        const auto title = path == "/m/vul"    ? "VU LEFT"
                           : path == "/m/vur"  ? "VU RIGHT"
                           : path == "/m/rms"  ? "TRUE RMS"
                           : path == "/m/peak" ? "PEAK"
                                               : "VU METERS";
        showQrFor (path, title);
    };
    vuPanel.onFaceClick = [this] { settings.faceToggle(); };
    vuPanel.onSpeedClick = [this] { settings.speedToggle(); };

    loudnessPanel.onQrRequest = [this] (const juce::String& path) { showQrFor (path, "LOUDNESS"); };
    loudnessPanel.onReset = [this] { settings.integratedReset(); };
    loudnessPanel.onAutoToggle = [this] { settings.autoResetToggle(); };
}

std::array<cvn::meters::LabTile*, layout::numTiles> ZarnellEditor::tiles() const noexcept
{
    return { vuLeftTile.get(), vuRightTile.get(), rmsTile.get(), loudnessTile.get(),
             peakTile.get(),   phaseTile.get(),   rtaTile.get() };
}

cvn::meters::LabTile* ZarnellEditor::getTile (layout::Tile slot) const noexcept
{
    return slot >= 0 && slot < layout::numTiles ? tiles()[(size_t) slot] : nullptr;
}

//==============================================================================
void ZarnellEditor::resized()
{
    // A host (or setScaleFactor) that scales the editor with a transform is
    // turned into a real window size, so that everything is drawn sharp at its
    // final resolution instead of being scaled as a bitmap.
    const auto t = getTransform();
    const float hostScale = std::sqrt (std::abs (t.getDeterminant()));
    if (hostScale > 1.001f || hostScale < 0.999f)
    {
        zoom = hostScale < 0.4f ? 0.4f : juce::jmin (3.0f, hostScale);
        // Through the base class, so that its record of the host's scale is
        // cleared too and stays in step with the component's transform.
        juce::AudioProcessorEditor::setScaleFactor (1.0f);
        transformAbsorbed = true;
    }

    if (transformAbsorbed && ! applyingZoomSize)
    {
        const int w = juce::roundToInt ((float) layout::kDesignWidth * zoom);
        const int h = juce::roundToInt ((float) layout::kDesignHeight * zoom);
        if (w != getWidth() || h != getHeight())
        {
            // The resize re-enters here. A host that answers it at once with a
            // size of its own is obeyed rather than argued with: insisting would
            // recurse without end.
            const juce::ScopedValueSetter<bool> once (applyingZoomSize, true);
            setSize (w, h);
            return;
        }
    }

    layoutContent();
}

void ZarnellEditor::layoutContent()
{
    const float s = layout::scaleFor (getWidth(), getHeight());
    layoutScale = s;

    qrOverlay.setBounds (getLocalBounds());

    const auto header = layout::header (s, getWidth());
    copyLinkButtonArea = header.copyLink;
    qrButtonArea = header.qr;
    meterButtonArea = header.meter;
    hud.setBounds (header.hud);

    layout::TilePresence present {};
    const auto all = tiles();
    for (size_t i = 0; i < all.size(); ++i)
        present[i] = all[i] != nullptr;

    const auto row = layout::tileRow (s, present);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] != nullptr)
            all[i]->setBounds (row[i]);

    historyGraph.setBounds (layout::scaled (s, 10.0f, 308.0f, 1440.0f, 442.0f));

    vuPanel.setBounds (layout::scaled (s, 10.0f, 62.0f, 852.0f, 396.0f));
    loudnessPanel.setBounds (layout::scaled (s, 872.0f, 62.0f, 578.0f, 396.0f));

    // The knob strip keeps its place under the tile row but is not shown.
    for (auto* caption : { &speedCaption, &calCaption })
    {
        caption->captionSize = juce::jmax (12.0f, 14.5f * s);
        caption->repaint();
    }
    speedCaption.text = "SPEED";
    calCaption.text = "CAL";
    speedCaption.setBounds (layout::scaled (s, 340.0f, 304.0f, 96.0f, 20.0f));
    calCaption.setBounds (layout::scaled (s, 436.0f, 304.0f, 96.0f, 20.0f));

    const int knobSide = juce::roundToInt (56.0f * s);
    speedKnob.setBounds (layout::scaled (s, 360.0f, 322.0f, 56.0f, 56.0f).withSize (knobSide, knobSide));
    calKnob.setBounds (layout::scaled (s, 456.0f, 322.0f, 56.0f, 56.0f).withSize (knobSide, knobSide));

    speedReadout->setBounds (layout::scaled (s, 346.0f, 380.0f, 84.0f, 20.0f));
    calReadout->setBounds (layout::scaled (s, 442.0f, 380.0f, 84.0f, 20.0f));
    for (auto* readout : { speedReadout.get(), calReadout.get() })
        readout->setTextSize (juce::jmax (12.0f, 15.0f * s));

    juce::Component* const strip[] { &speedKnob, &calKnob, &speedCaption, &calCaption, speedReadout.get(), calReadout.get() };
    for (auto* c : strip)
        c->setVisible (false);
}

//==============================================================================
void ZarnellEditor::paint (juce::Graphics& g)
{
    const float s = layoutScale;
    const float w = (float) getWidth();

    g.fillAll (kBackdrop);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1a1a), 0.0f, 0.0f, juce::Colour (0xff0a0a0a), 0.0f, 58.0f * s, false));
    g.fillRect (0.0f, 0.0f, w, 58.0f * s);

    g.setColour (kAccent);
    g.setFont (juce::Font (30.0f * s, juce::Font::bold));
    g.drawText ("ZARNELL", juce::Rectangle<float> (22.0f * s, 8.0f * s, 300.0f * s, 42.0f * s), juce::Justification::centredLeft, true);

    g.setColour (kAccent.withAlpha (0.75f));
    g.setFont (juce::Font (13.0f * s, juce::Font::bold));
    g.drawText (juce::String ("Corvane  v") + JucePlugin_VersionString,
                juce::Rectangle<float> (w - 158.0f * s, 9.0f * s, 136.0f * s, 40.0f * s), juce::Justification::centredRight, true);

    g.setColour (kAccent.withAlpha (0.6f));
    g.drawLine (10.0f * s, 58.0f * s, w - 10.0f * s, 58.0f * s, 2.0f * s);

    paintHeaderButton (g, copyLinkButtonArea, "COPY iOS LINK");
    paintHeaderButton (g, qrButtonArea, "QR");
    paintHeaderButton (g, meterButtonArea, "METER");

    cvn::legacy::drawTagline (g, tagline, taglineAlpha, kAccent, s, hud.getX());
}

void ZarnellEditor::paintHeaderButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text) const
{
    const float s = layoutScale;
    g.setColour (juce::Colour (0xff11221a));
    g.fillRoundedRectangle (area, 5.0f * s);
    g.setColour (kAccent.withAlpha (0.8f));
    g.drawRoundedRectangle (area, 5.0f * s, 1.2f * s);
    g.setColour (kAccent);
    g.setFont (juce::Font (13.5f * s, juce::Font::bold));
    g.drawText (text, area, juce::Justification::centred, true);
}

//==============================================================================
void ZarnellEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.position;

    if (copyLinkButtonArea.contains (pos))
    {
        juce::SystemClipboard::copyTextToClipboard (processor.getServerAddress() + "/m/all");
        hud.show ("iOS LINK", "COPIED", 1500.0);
    }
    else if (qrButtonArea.contains (pos))
    {
        showQrFor ("/m/all", "ALL METERS");
    }
    else if (meterButtonArea.contains (pos))
    {
        showMeterMenu();
    }
}

void ZarnellEditor::showMeterMenu()
{
    // JUCE places a popup on a display and dereferences it unchecked: with no
    // display at all (a headless test run) there is nowhere to open it.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    using cvn::legacy::MeterMenu;
    const MeterMenu::Current current { processor.meterFace.load(), processor.vuSpeed.load(),
                                       processor.referenceLevel.load(), processor.vuSpeedMs.load() };

    // The host may close the editor while the menu is open: the result must
    // then find no editor rather than a dangling one.
    MeterMenu::build (current, &menuLaf)
        .showMenuAsync (MeterMenu::options (*this, meterButtonArea, layoutScale),
                        [safeThis = juce::Component::SafePointer<ZarnellEditor> (this)] (int id)
                        {
                            if (auto* editor = safeThis.getComponent())
                                editor->handleMeterMenuResult (id);
                        });
}

void ZarnellEditor::handleMeterMenuResult (int id)
{
    if (cvn::legacy::MeterMenu::apply (id, settings, calKnob, speedKnob))
        repaint();
}

void ZarnellEditor::showQrFor (const juce::String& path, const juce::String& title)
{
    qrOverlay.setBounds (getLocalBounds());
    qrOverlay.setContent (processor.getServerAddress() + path, "ZARNELL  " + title, kAccent);
    qrOverlay.setVisible (true);
    qrOverlay.toFront (true);
    qrOverlay.grabKeyboardFocus();
    qrOverlay.repaint();

    hud.show ("QR", title, 1500.0);
}

//==============================================================================
void ZarnellEditor::tick()
{
    // Every part decides for itself whether this tick changes its picture and
    // repaints only its own area then: with nothing changing on screen,
    // nothing is painted at all.
    transformAbsorbed = false;

    const float alphaBefore = taglineAlpha;
    taglineAlpha = cvn::legacy::fadeTaglineStep (taglineAlpha);
    if (taglineAlpha != alphaBefore)   // italic glyphs lean a little past the tagline's area
        repaint (cvn::legacy::taglineArea (layoutScale, hud.getX()).expanded (juce::roundToInt (6.0f * layoutScale) + 1));

    vuPanel.setLevels (processor.vuL.load(), processor.vuR.load(), processor.peakL.load(), processor.peakR.load(),
                       processor.referenceLevel.load(), processor.rmsL.load(), processor.rmsR.load());
    vuPanel.setSwitches (cvn::master::isTraditional (processor.meterFace.load()), cvn::master::isTraditional (processor.vuSpeed.load()));
    vuPanel.timerTick();

    const bool traditional = cvn::master::isTraditional (processor.meterFace.load());
    for (auto* vu : { vuLeftTile.get(), vuRightTile.get() })
    {
        if (vu == nullptr)
            continue;
        vu->setTraditionalFace (traditional);
        vu->setReferenceLevel (processor.referenceLevel.load());
    }

    loudnessPanel.setValues (processor.momentary.load(), processor.shortTerm.load(), processor.integrated.load(),
                             processor.lra.load(), processor.truePeakMax.load(), processor.lufsMaxM.load(),
                             processor.targetLUFS.load(), processor.lufsAutoReset.load(),
                             processor.transportPlaying.load());
    loudnessPanel.timerTick();

    // The two panels are hidden in this window; should one be shown, it
    // follows every tick as before (a hidden component ignores a repaint).
    vuPanel.repaint();
    loudnessPanel.repaint();

    // A device may change its rate with the editor open (a standalone set
    // from 48 to 96 kHz): the spectrum's frequency axis follows it.
    if (rtaTile != nullptr)
        rtaTile->setSampleRate (processor.getSampleRateInUse());

    for (auto* tile : tiles())
        if (tile != nullptr)
            tile->timerTick();

    historyGraph.setTarget (processor.targetLUFS.load());
    historyGraph.timerTick();

    followProcessorSettings();
}

void ZarnellEditor::dropKeptImages()
{
    for (auto* tile : tiles())
        if (tile != nullptr)
            tile->dropStaticLayer();
    historyGraph.dropKeptImages();
}

void ZarnellEditor::followProcessorSettings()
{
    // A preset, a restored state or the web page may change these while the
    // editor is open. The knobs follow silently, so that they never re-send a
    // value, and so that a later menu choice equal to the knob's old value is
    // still a change that reaches the processor.
    const auto follow = [] (juce::Slider& knob, LegacyAtomicReadout* readout, float value)
    {
        const double before = knob.getValue();
        knob.setValue (value, juce::dontSendNotification);
        if (knob.getValue() != before && readout != nullptr)
            readout->repaint();
    };
    follow (calKnob, calReadout.get(), processor.referenceLevel.load());
    follow (speedKnob, speedReadout.get(), processor.vuSpeedMs.load());
}
