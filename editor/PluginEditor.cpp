#include "editor/PluginEditor.h"

#include "editor/Palette.h"
#include "editor/Taglines.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
const juce::Colour kAccent { 0xff00ff41 };

namespace layout = cvn::shell::layout;

// The zoom the window opens at, before any host scaling.
double initialZoom()
{
    return 1.0;
}
} // namespace

ZarnellEditor::ZarnellEditor (ZarnellProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    tagline = cvn::legacy::pickTagline (juce::Random::getSystemRandom());

    createTiles();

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
    setUpKnob (calKnob, -24.0, 0.0, 0.0, processor.referenceLevel.load());
    setUpKnob (speedKnob, 50.0, 600.0, 200.0, processor.vuSpeedMs.load());

    hud.setAccent (kAccent);
    addChildComponent (hud);
    // Added last, so that it covers everything when shown.
    addChildComponent (qrOverlay);

    startTimerHz (60);
    setResizable (true, true);
    setResizeLimits (730, 380, 4380, 2280);
    setScaleFactor ((float) initialZoom());
    setSize (layout::kDesignWidth, layout::kDesignHeight);
}

ZarnellEditor::~ZarnellEditor()
{
    calKnob.setLookAndFeel (nullptr);
    speedKnob.setLookAndFeel (nullptr);
    stopTimer();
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

    for (auto* tile : tiles())
    {
        if (tile == nullptr)
            continue;
        addAndMakeVisible (tile);
        tile->setPalette (&cvn::shell::palettes()[0]);
    }

    for (auto* vu : { vuLeftTile.get(), vuRightTile.get() })
        vu->setReferenceLevel (processor.referenceLevel.load());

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
    for (auto* tile : { phaseTile.get(), rtaTile.get() })
        if (tile != nullptr)
            tile->onClick = qrRequest ("/m/all", "ALL METERS");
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

    // The knobs keep their place under the tile row but are not shown.
    const int knobSide = juce::roundToInt (56.0f * s);
    speedKnob.setBounds (layout::scaled (s, 360.0f, 322.0f, 56.0f, 56.0f).withSize (knobSide, knobSide));
    calKnob.setBounds (layout::scaled (s, 456.0f, 322.0f, 56.0f, 56.0f).withSize (knobSide, knobSide));
    speedKnob.setVisible (false);
    calKnob.setVisible (false);
}

//==============================================================================
void ZarnellEditor::paint (juce::Graphics& g)
{
    const float s = layoutScale;
    const float w = (float) getWidth();

    g.fillAll (juce::Colour (0xff080808));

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
    // The meter menu (face, speed, calibration and ballistics) opens here.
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
void ZarnellEditor::timerCallback()
{
    transformAbsorbed = false;
    taglineAlpha = cvn::legacy::fadeTaglineStep (taglineAlpha);

    const bool traditional = processor.meterFace.load() == 1;
    for (auto* vu : { vuLeftTile.get(), vuRightTile.get() })
    {
        if (vu == nullptr)
            continue;
        vu->traditionalFace = traditional;
        vu->repaint();
        vu->setReferenceLevel (processor.referenceLevel.load());
    }

    repaint();
}
