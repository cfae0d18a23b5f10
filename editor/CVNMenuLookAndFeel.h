#pragma once

#include "editor/ShellKnobLAF.h"

namespace cvn::shell
{
/** Popup menus and combo boxes in the palette's colours and the mono font.
    Message thread only. */
class CVNMenuLookAndFeel final : public CVNKnobLAF
{
public:
    CVNMenuLookAndFeel();
    ~CVNMenuLookAndFeel() override;

    /** Message thread: menu options that open the menu under `c`, at least as
        wide as `c` and `minWidth`, with 24-unit items. */
    static juce::PopupMenu::Options popupUnder (juce::Component& c, int minWidth);

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardHeight, int& idealWidth,
                                    int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVNMenuLookAndFeel)
};
} // namespace cvn::shell
