/*
 * Draws popup menus and combo boxes in the palette's colours and the mono font, on top of the knob
 * look. getIdealPopupMenuItemSize and drawPopupMenuItem share one row layout: a square for the
 * icon or tick at the left, as tall as the row, then the text, with an optional submenu arrow at
 * the far right. popupUnder builds the options for combo box popups, and it is also available for
 * other menus that should open under a component.
 */
#include "editor/CVNMenuLookAndFeel.h"

#include <cmath>

namespace cvn::shell
{
CVNMenuLookAndFeel::CVNMenuLookAndFeel() = default;
CVNMenuLookAndFeel::~CVNMenuLookAndFeel() = default;

juce::PopupMenu::Options CVNMenuLookAndFeel::popupUnder (juce::Component& c, int minWidth)
{
    // Targeting the component's screen bounds makes the menu open next to it. The minimum width
    // keeps the menu at least as wide as the component.
    return juce::PopupMenu::Options()
        .withTargetScreenArea (c.getScreenBounds())
        .withMinimumWidth (juce::jmax (c.getWidth(), minWidth))
        .withStandardItemHeight (24);
}

int CVNMenuLookAndFeel::getPopupMenuBorderSize() { return 6; }

juce::Font CVNMenuLookAndFeel::getPopupMenuFont() { return mono (15.5f, false); }

void CVNMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The half-unit inset puts the 1-unit outline on pixel centres, so it stays inside the menu's
    // bounds.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (palette.bg.withAlpha (0.99f));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (palette.accent.withAlpha (0.55f));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
}

void CVNMenuLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& name)
{
    g.setFont (mono (13.0f, true));
    g.setColour (palette.textDim);
    // The header is inset 10 units on each side. jmax keeps the size from going negative in a
    // narrow area. Bottom-left justification sets the header text on the line just above the
    // items.
    g.drawFittedText (name.toUpperCase(), area.getX() + 10, area.getY(), juce::jmax (0, area.getWidth() - 20),
                      juce::jmax (0, area.getHeight()), juce::Justification::bottomLeft, 1);
}

void CVNMenuLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardHeight,
                                                    int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 40;
        idealHeight = 9;
        return;
    }

    idealHeight = juce::jmax (24, standardHeight);
    // The width is the text measured in the 13.5 mono font, plus the row height for the icon
    // square, plus 28 for margins. For example, text 100 wide with a standard height of 24 gives
    // 100 + 24 + 28 = 152.
    idealWidth = (int) std::ceil (mono (13.5f, false).getStringWidthFloat (text)) + idealHeight + 28;
}

void CVNMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isSeparator)
    {
        g.setColour (palette.accentDim);
        g.fillRect (x + 10, y + h / 2, juce::jmax (0, w - 20), 1);
        return;
    }

    // H is the row height less one unit at the top and one at the bottom. The highlight, the icon
    // square and the text all use it.
    const int H = juce::jmax (0, h - 2);
    if (isHighlighted && isActive)
    {
        g.setColour (palette.accent.withAlpha (0.18f));
        g.fillRoundedRectangle (juce::Rectangle<int> (x + 2, y + 1, juce::jmax (0, w - 4), H).toFloat(), 3.0f);
    }

    // The order of precedence is: a disabled item is always dim, then an explicit text colour
    // wins, then a ticked item shows the accent colour.
    const juce::Colour c = ! isActive ? palette.textDim
                           : textColour != nullptr ? *textColour
                           : isTicked ? palette.accent
                                      : palette.text;

    const int contentX = x + 12;
    // R is the content width: w less 4, then less 20 for the margins, and never below 0. For
    // example, w = 200 gives R = 176, while w = 10 gives max(20, 6) - 20 = 0.
    const int R = juce::jmax (20, w - 4) - 20;
    // The icon square is as tall as the row, but never wider than the content. For example, h = 24
    // gives H = 22 and I = min(176, 22) = 22.
    const int I = juce::jmin (R, H);
    // The icon square sits at the content's left, centred in the row's height.
    const auto iconArea = juce::Rectangle<int> (contentX, y + 1, I, H).withSizeKeepingCentre (I, I).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.setColour (palette.accent);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (0.22f * (float) I), true));
    }

    // The gap is capped by the space left after the icon, so T never goes negative. For example, R
    // = 176 and I = 22 give a gap of 4 and T = 150.
    const int gap = juce::jmin (4, R - I);
    int T = R - I - gap;

    if (hasSubMenu)
    {
        const float a = 0.55f * getPopupMenuFont().getAscent();
        // The arrow is sized from the font's ascent and capped at T. It sits at the right end of
        // the content, and the text area is then reduced by the arrow's width.
        const int aw = juce::jmin (T, (int) a + 6);
        const float ax = (float) (contentX + R - aw);
        const float cy = (float) (y + 1 + H / 2);
        juce::Path arrow;
        arrow.startNewSubPath (ax, cy - 0.5f * a);
        arrow.lineTo (ax + 0.6f * a, cy);
        arrow.lineTo (ax, cy + 0.5f * a);
        g.setColour (c);
        g.strokePath (arrow, juce::PathStrokeType (1.6f));
        T -= aw;
    }

    const juce::Rectangle<int> textArea (contentX + I + gap, y + 1, T, H);
    g.setColour (c);
    g.setFont (mono (15.5f, false));
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutText.isNotEmpty())
    {
        g.setColour (palette.textDim);
        g.setFont (mono (12.5f, false));
        // The shortcut shares the text area and is right-aligned within it.
        g.drawText (shortcutText, textArea, juce::Justification::centredRight, true);
    }
}

void CVNMenuLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();
    // jmax keeps the rectangle's size from going negative when the box is under one unit wide or
    // tall.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1));

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (palette.accentDim.withAlpha (enabled ? 0.9f : 0.3f));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    // The chevron takes the rightmost 22 units, or the whole width if the box is narrower. Both
    // the outline and the chevron fade when the box is disabled.
    const float aw = (float) juce::jmin (22, width);
    const float ax = (float) width - aw;
    const float midY = (float) height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (ax + 4.0f, midY - 2.5f);
    chevron.lineTo (ax + aw / 2.0f, midY + 3.0f);
    chevron.lineTo (ax + aw - 4.0f, midY - 2.5f);
    g.setColour (palette.accent.withAlpha (enabled ? 0.9f : 0.25f));
    g.strokePath (chevron, juce::PathStrokeType (1.8f));
}

juce::Font CVNMenuLookAndFeel::getComboBoxFont (juce::ComboBox&) { return mono (15.0f, false); }

void CVNMenuLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label starts 8 units in and ends at width - 22, which is exactly where the chevron's
    // 22-unit strip begins, so the text never runs under it.
    label.setBounds (8, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, palette.text);
}

juce::PopupMenu::Options CVNMenuLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label&)
{
    // A minimum width of 0 means the popup is exactly as wide as the box.
    return popupUnder (box, 0);
}

void CVNMenuLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    g.setColour (palette.textDim);
    g.setFont (getComboBoxFont (box));
    // Drawing in the label's bounds and justification puts the placeholder where the selected text
    // would appear.
    g.drawFittedText (box.getTextWhenNothingSelected(), label.getBounds(), label.getJustificationType(), 1);
}
} // namespace cvn::shell
