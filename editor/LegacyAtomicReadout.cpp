/*
 * Shows a knob's formatted value and runs a small text field for typing one. The readout hears
 * presses on itself, and through a mouse listener on the knob too. A press starts a hold wait,
 * which opens the field only if the press is neither released nor dragged 5 units first. A
 * double-click opens it at once. pendingTypeIn is the one flag shared by the press handlers and
 * the delayed callback. The field's callbacks reach the readout only through a SafePointer, commit
 * through the slider so its listeners run, and close the field through closeTypeIn.
 */
#include "editor/LegacyAtomicReadout.h"

#include "editor/Palette.h"
#include "editor/ValueReadout.h"

#include <cmath>

namespace
{
const juce::Colour kFieldBackground { 0xff050806 };
} // namespace

LegacyAtomicReadout::LegacyAtomicReadout (juce::Slider& s, cvn::legacy::ControlInfo i, juce::Colour c)
    : slider (s), info (std::move (i)), colour (c)
{
    // The readout takes clicks itself, while any children it has get none.
    setInterceptsMouseClicks (true, false);
    slider.addListener (this);
    // Presses and double-clicks on the knob open the field just as on the readout.
    slider.addMouseListener (this, false);
}

LegacyAtomicReadout::~LegacyAtomicReadout()
{
    slider.removeMouseListener (this);
    slider.removeListener (this);

    if (typeIn != nullptr)
    {
        // Cleared before removal, so the focus leaving the removed field runs no commit.
        typeIn->onFocusLost = nullptr;
        if (auto* parent = typeIn->getParentComponent())
            parent->removeChildComponent (typeIn.get());
        typeIn.reset();
    }
}

void LegacyAtomicReadout::setTextSize (float size)
{
    textSize = size;
    repaint();
}

//==============================================================================
void LegacyAtomicReadout::mouseDown (const juce::MouseEvent& e)
{
    // While a field is open, further presses do nothing here.
    if (typeIn != nullptr)
        return;

    // Right-clicks and Ctrl-clicks belong to the host's and the system's menus.
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;

    // The flag is cleared by release, by a drag of 5 or more, or by a double-click. The delayed
    // callback opens the field only if it is still set. The SafePointer covers a readout that is
    // deleted within the wait.
    pendingTypeIn = true;
    auto afterHold = [weak = juce::Component::SafePointer<LegacyAtomicReadout> (this)]
    {
        if (auto* readout = weak.getComponent(); readout != nullptr && readout->pendingTypeIn)
        {
            readout->pendingTypeIn = false;
            readout->openTypeIn();
        }
    };
    if (callAfterDelay)
        callAfterDelay (kHoldToTypeMs, afterHold);
    else
        juce::Timer::callAfterDelay (kHoldToTypeMs, afterHold);
}

void LegacyAtomicReadout::mouseDrag (const juce::MouseEvent& e)
{
    // Turning the knob is not a request to type.
    if (pendingTypeIn && e.getDistanceFromDragStart() >= 5)
        pendingTypeIn = false;
}

void LegacyAtomicReadout::mouseUp (const juce::MouseEvent&)
{
    // A release before the wait ends turns a plain click into nothing.
    pendingTypeIn = false;
}

void LegacyAtomicReadout::mouseDoubleClick (const juce::MouseEvent&)
{
    // Cleared so that the hold wait started by the second press does not also try to open the
    // field.
    pendingTypeIn = false;
    openTypeIn();
}

void LegacyAtomicReadout::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (cvn::shell::mono (textSize, true));
    // The value is formatted fresh from the slider on every paint, and sliderValueChanged repaints
    // on each change.
    g.drawFittedText (cvn::legacy::ValueReadout::formatValue (info, (float) slider.getValue()), getLocalBounds(),
                      juce::Justification::centred, 1);
}

void LegacyAtomicReadout::sliderValueChanged (juce::Slider*)
{
    repaint();
}

//==============================================================================
void LegacyAtomicReadout::openTypeIn()
{
    auto* parent = getParentComponent();
    if (typeIn != nullptr || parent == nullptr)
        return;

    // A password character of 0 means the typed text is shown as typed.
    auto field = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
    field->setMultiLine (false, true);
    field->setReturnKeyStartsNewLine (false);
    field->setJustification (juce::Justification::centred);
    field->setSelectAllWhenFocused (true);
    field->setEscapeAndReturnKeysConsumed (true);
    field->setBorder (juce::BorderSize<int> (1));
    field->setFont (cvn::shell::mono (textSize, true));

    field->setColour (juce::TextEditor::backgroundColourId, kFieldBackground);
    field->setColour (juce::TextEditor::textColourId, colour);
    field->setColour (juce::TextEditor::outlineColourId, colour.withAlpha (0.6f));
    field->setColour (juce::TextEditor::focusedOutlineColourId, colour);
    field->setColour (juce::TextEditor::highlightColourId, colour.withAlpha (0.35f));
    field->setColour (juce::TextEditor::highlightedTextColourId, kFieldBackground);
    field->setColour (juce::CaretComponent::caretColourId, colour);

    // Example: info.decimals 1 and value -18 show "-18.0". The limit keeps the places between 0
    // and 6.
    const int decimals = juce::jlimit (0, 6, info.decimals);
    field->setText (juce::String ((float) slider.getValue(), decimals), juce::dontSendNotification);

    // Centred on the readout, a little larger, and never narrower than a
    // five-character number needs.
    const auto r = getBounds();
    // Example: an 84 x 20 readout gives a 96 x 24 field, while a 50-wide readout gives 76.
    // getBounds is in the parent's space, which is the field's space too.
    const int w = r.getWidth() < 65 ? 76 : r.getWidth() + 12;
    const int h = r.getHeight() < -3 ? 0 : r.getHeight() + 4;
    field->setBounds (r.getX() + r.getWidth() / 2 - w / 2, r.getY() + r.getHeight() / 2 - h / 2, w, h);

    using Weak = juce::Component::SafePointer<LegacyAtomicReadout>;
    // Each callback closes (deletes) the field that owns it: it touches nothing
    // of its own after that.
    field->onReturnKey = [weak = Weak (this)]
    {
        if (auto* readout = weak.getComponent())
        {
            // The commit comes first: it reads the field's text, which closing destroys.
            readout->commitTypeIn();
            readout->closeTypeIn();
        }
    };
    field->onEscapeKey = [weak = Weak (this)]
    {
        if (auto* readout = weak.getComponent())
            readout->closeTypeIn();
    };
    field->onFocusLost = [weak = Weak (this)]
    {
        // Deferred: the focus may be leaving because Return or Escape is
        // closing the field, and a field that is gone by then is not committed.
        juce::MessageManager::callAsync ([weak]
        {
            // The typeIn check makes a focus loss caused by closeTypeIn do nothing.
            if (auto* readout = weak.getComponent(); readout != nullptr && readout->typeIn != nullptr)
            {
                readout->commitTypeIn();
                readout->closeTypeIn();
            }
        });
    };

    // The readout keeps ownership in typeIn, and the parent only holds it as a child.
    typeIn = std::move (field);
    parent->addAndMakeVisible (*typeIn);
    typeIn->toFront (true);
    typeIn->grabKeyboardFocus();
    // Everything is selected, so the first key typed replaces the shown value.
    typeIn->selectAll();
}

void LegacyAtomicReadout::commitTypeIn()
{
    if (typeIn == nullptr)
        return;

    const float typed = cvn::legacy::ValueReadout::parseTypedValue (typeIn->getText());
    // A non-finite result leaves the knob as it was, and the field stays open.
    if (! std::isfinite (typed))
        return;

    // The value is limited to the slider's range. Example: 900 typed on a 50..600 knob sets 600.
    const auto v = (float) juce::jlimit (slider.getMinimum(), slider.getMaximum(), (double) typed);
    // The notification is synchronous, so the knob's value-change handler runs before the field
    // closes.
    slider.setValue (v, juce::sendNotificationSync);
    repaint();
}

void LegacyAtomicReadout::closeTypeIn()
{
    if (typeIn == nullptr)
        return;

    // typeIn is moved out first, so it is already null while the field is removed. Re-entered
    // calls then return early and the deferred focus check finds no field.
    auto field = std::move (typeIn);
    field->onFocusLost = nullptr;
    if (auto* parent = field->getParentComponent())
        parent->removeChildComponent (field.get());
    field.reset();

    repaint();
    // Focus returns to the knob, so it does not vanish with the field.
    slider.grabKeyboardFocus();
}
