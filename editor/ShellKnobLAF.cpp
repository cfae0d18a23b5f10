/*
 * Colours the standard JUCE look from a public palette: applyPalette copies it into the colour
 * table for sliders, combo boxes, menus, buttons and labels. The two draw overrides read palette
 * directly at paint time. After assigning a new palette, applyPalette must be called, or the
 * colour table keeps the old colours while the toggles and knobs already show the new ones.
 */
#include "editor/ShellKnobLAF.h"

#include "editor/KnobDrawing.h"

namespace cvn::shell
{
CVNKnobLAF::CVNKnobLAF() : palette (palettes()[0])
{
    // Fills the colour table from the first palette at construction.
    applyPalette();
}

CVNKnobLAF::~CVNKnobLAF() = default;

void CVNKnobLAF::applyPalette()
{
    // One fixed outline shade, the same in every palette.
    const juce::Colour outline { 0xff0a1a10 };

    setColour (juce::Slider::rotarySliderFillColourId, palette.accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, outline);
    setColour (juce::Slider::thumbColourId, palette.accent);
    setColour (juce::Slider::textBoxOutlineColourId, outline);
    setColour (juce::ComboBox::backgroundColourId, palette.panel);
    setColour (juce::ComboBox::textColourId, palette.text);
    setColour (juce::ComboBox::outlineColourId, palette.accentDim);
    setColour (juce::ComboBox::arrowColourId, palette.accent);
    setColour (juce::PopupMenu::backgroundColourId, palette.panel);
    setColour (juce::PopupMenu::textColourId, palette.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette.accent.withAlpha (0.25f));
    setColour (juce::PopupMenu::highlightedTextColourId, palette.accent);
    setColour (juce::TextButton::buttonColourId, palette.panel);
    setColour (juce::TextButton::textColourOffId, palette.accent);
    setColour (juce::TextButton::textColourOnId, palette.bg);
    setColour (juce::ToggleButton::textColourId, palette.text);
    setColour (juce::ToggleButton::tickColourId, palette.accent);
    setColour (juce::Label::textColourId, palette.text);
}

void CVNKnobLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto local = button.getLocalBounds().toFloat();
    // Inset by 2 on each side, clamped to zero so a button narrower or shorter than 4 pixels gets
    // an empty rectangle rather than a negative one.
    const juce::Rectangle<float> r (local.getX() + 2.0f, local.getY() + 2.0f, juce::jmax (0.0f, local.getWidth() - 4.0f),
                                    juce::jmax (0.0f, local.getHeight() - 4.0f));
    const bool on = button.getToggleState();

    // An on button gets a faint accent fill and an accent outline; an off button gets a fixed dark
    // fill and the dim text colour.
    g.setColour (on ? palette.accent.withAlpha (0.16f) : juce::Colour (0xff11160f));
    g.fillRoundedRectangle (r, 4.0f);

    const auto outline = on ? palette.accent : palette.textDim;
    g.setColour (outline);
    g.drawRoundedRectangle (r, 4.0f, 1.5f);

    // The hover tint is laid over the fill and outline that are already drawn.
    if (highlighted)
    {
        g.setColour (juce::Colour (0x22ffffff));
        g.fillRoundedRectangle (r, 4.0f);
    }

    g.setColour (outline);
    // The label uses the outline colour. Its height is at most 14 and at most half the inset
    // height: a 20-pixel button gives 16 inside and an 8-point font.
    g.setFont (mono (juce::jmin (14.0f, r.getHeight() * 0.5f), false));
    g.drawText (button.getButtonText(), r, juce::Justification::centred, true);
}

void CVNKnobLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    // Each knob is drawn by the shared drawKnob in the palette's accent colour.
    drawKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, palette.accent);
}
} // namespace cvn::shell
