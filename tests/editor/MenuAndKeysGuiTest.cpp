// The METER menu as a real popup, and arrow keys as a window delivers them
// (needs a display).

#include "EditorFixture.h"
#include "../MessagePump.h"
#include "editor/ArrowKeyStepper.h"
#include "editor/CVNKnobLAF.h"

#include <gtest/gtest.h>

using namespace zarnell::test;

namespace
{
/** The open popup menu's window, or null. */
juce::Component* menuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}

/** Puts an editor on screen, away from the pointer. Hovering the history
    graph would put its own text into the header display, and where the
    pointer is when a window maps or a menu closes is the X server's business,
    so the graph's hover text is also kept out of the header here. */
void showOnScreen (ZarnellEditor& editor)
{
    editor.getHistoryGraph().onHoverText = [] (const juce::String&) {};
    juce::Desktop::setMousePosition ({ 0, 0 });
    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (0);
    editor.setVisible (true);
    pumpMessages (50);
}

/** Highlights the first choosable item of the open menu and picks it. */
void chooseFirstItem()
{
    auto* menu = menuWindow();
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpUntil ([] { return menuWindow() == nullptr; });
    drainPostedMessages();   // the menu's result is delivered asynchronously
}
} // namespace

using MenuOnScreen = EditorSuite;

TEST_F (MenuOnScreen, OpensUnderTheMeterButtonAndActsOnTheChoice)
{
    processor->meterFace = 1;
    auto editor = openEditor();
    showOnScreen (*editor);

    editor->showMeterMenu();
    pumpUntil ([] { return menuWindow() != nullptr; });
    auto* menu = menuWindow();
    ASSERT_NE (menu, nullptr);
    const auto button = editor->localAreaToGlobal (editor->getMeterButtonArea().toNearestInt());
    EXPECT_GE (menu->getWidth(), 200);
    EXPECT_TRUE (menu->getScreenBounds().getHorizontalRange().intersects (button.getHorizontalRange()));

    chooseFirstItem();   // FACE: MD
    EXPECT_EQ (menuWindow(), nullptr);
    EXPECT_EQ (processor->meterFace.load(), 0);
    EXPECT_EQ (editor->getHud().getTitle(), "FACE");
    EXPECT_EQ (editor->getHud().getValue(), "MD");

    editor->removeFromDesktop();
}

TEST_F (MenuOnScreen, DismissingDoesNothing)
{
    processor->meterFace = 1;
    auto editor = openEditor();
    showOnScreen (*editor);

    editor->showMeterMenu();
    pumpUntil ([] { return menuWindow() != nullptr; });
    ASSERT_NE (menuWindow(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([] { return menuWindow() == nullptr; });
    drainPostedMessages();

    EXPECT_EQ (menuWindow(), nullptr);
    EXPECT_EQ (processor->meterFace.load(), 1);
    EXPECT_FALSE (editor->getHud().isVisible());
    editor->removeFromDesktop();
}

TEST_F (MenuOnScreen, AChoiceAfterTheEditorClosedIsIgnored)
{
    processor->meterFace = 1;
    auto editor = openEditor();
    showOnScreen (*editor);

    editor->showMeterMenu();
    pumpUntil ([] { return menuWindow() != nullptr; });
    editor->removeFromDesktop();
    editor.reset();   // the host closes the window while the menu is open

    chooseFirstItem();
    EXPECT_EQ (processor->meterFace.load(), 1);
}

TEST (KnobKeys, EachArrowKeyStepsTheFocusedKnobOnce)
{
    struct Row
    {
        int key;
        double expected;
    };
    const Row rows[] = { { juce::KeyPress::upKey, -9 },
                         { juce::KeyPress::rightKey, -9 },
                         { juce::KeyPress::downKey, -11 },
                         { juce::KeyPress::leftKey, -11 } };

    juce::Component window;
    window.setSize (200, 200);
    juce::Slider knob;
    CVNKnobLAF::configureKnob (knob);
    knob.setRange (-24.0, 0.0, 1.0);
    // Both listeners are on the knob, as in the editor: the first to take a key ends it.
    cvn::legacy::detail::ArrowKeyStepper stepper (knob);
    knob.addKeyListener (&stepper);
    knob.setBounds (20, 20, 56, 56);
    window.addAndMakeVisible (knob);
    window.addToDesktop (0);
    window.setVisible (true);
    pumpMessages (50);

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.key);
        knob.setValue (-10.0, juce::dontSendNotification);
        int notifications = 0;
        knob.onValueChange = [&] { ++notifications; };
        knob.grabKeyboardFocus();
        ASSERT_TRUE (knob.hasKeyboardFocus (false));

        EXPECT_TRUE (window.getPeer()->handleKeyPress (juce::KeyPress (r.key)));
        EXPECT_EQ (knob.getValue(), r.expected);
        EXPECT_EQ (notifications, 1);
    }
    window.removeFromDesktop();
}
