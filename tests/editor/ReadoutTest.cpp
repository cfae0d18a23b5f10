// Value readouts: the text rules, and typing a value into a knob.

#include "EditorFixture.h"
#include "../MessagePump.h"
#include "../MouseEvents.h"
#include "ScopedEnv.h"
#include "editor/LegacyAtomicReadout.h"
#include "editor/ValueReadout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

using namespace zarnell::test;
using cvn::legacy::ControlInfo;
using cvn::legacy::ValueReadout;

namespace
{
/** A knob with its readout in a parent, as the editor has them. */
struct KnobWithReadout
{
    // ControlInfo holds the name, the unit, the number of decimals and an optional custom
    // formatter, as the formatting rows show. The knob steps by 1, so every typed value these
    // tests expect is a whole number.
    KnobWithReadout (double lo, double hi, double value, ControlInfo info = { "CAL", "dBFS", 1, {} })
    {
        parent.setSize (300, 200);
        knob.setRange (lo, hi, 1.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.setBounds (100, 40, 56, 56);
        parent.addAndMakeVisible (knob);
        // The readout shows the knob it is given and sends typed values back to it.
        readout = std::make_unique<LegacyAtomicReadout> (knob, std::move (info), juce::Colour (0xff00ff41));
        readout->setBounds (86, 100, 84, 20);
        // The hold is driven by hand: the waiting call is kept, not timed.
        readout->callAfterDelay = [this] (int ms, std::function<void()> f)
        {
            // The requested delay is recorded so the hold test can compare it with kHoldToTypeMs.
            holdMs = ms;
            held = std::move (f);
        };
        parent.addAndMakeVisible (*readout);
    }

    /** The hold's time has passed. */
    void runHold()
    {
        // std::exchange empties held before the call, so a second runHold does nothing, and a
        // callback that waits again is stored afresh.
        if (auto f = std::exchange (held, nullptr))
            f();
    }

    int openFields() const
    {
        int n = 0;
        // The readout puts its type-in field into this parent, so counting TextEditor children
        // counts the open fields.
        for (auto* child : parent.getChildren())
            n += dynamic_cast<juce::TextEditor*> (child) != nullptr ? 1 : 0;
        return n;
    }

    juce::Component parent;
    juce::Slider knob;
    std::unique_ptr<LegacyAtomicReadout> readout;
    int holdMs = 0;
    std::function<void()> held;
};
} // namespace

TEST (ValueReadoutText, FormatValue)
{
    struct Row
    {
        ControlInfo info;
        float value;
        const char* text;
    };
    // Positive values get a "+" and zero gets no sign. Hz with 0 decimals switches to kHz with
    // digits that depend on size: 2500 gives "2.50 kHz" and 12500 gives "12.5 kHz". With 2
    // decimals it stays in Hz. "%" has no space before it, "semi" rounds to a signed whole number
    // whatever the decimals, and a custom formatter replaces the unit.
    const Row rows[] = {
        { { "CAL", "dBFS", 1, {} }, -18.0f, "-18.0 dBFS" },
        { { "CAL", "dBFS", 1, {} }, 3.0f, "+3.0 dBFS" },
        { { "CAL", "dBFS", 1, {} }, 0.0f, "0.0 dBFS" },
        { { "SPEED", "ms", 1, {} }, 300.0f, "300.0 ms" },
        { { "F", "Hz", 0, {} }, 12500.0f, "12.5 kHz" },
        { { "F", "Hz", 0, {} }, 2500.0f, "2.50 kHz" },
        { { "F", "Hz", 0, {} }, 950.0f, "950 Hz" },
        { { "F", "Hz", 2, {} }, 2500.0f, "2500.00 Hz" },
        { { "T", "s", 2, {} }, 1.5f, "1.50 s" },
        { { "MIX", "%", 0, {} }, 50.0f, "50%" },
        { { "G", "dB", 1, {} }, -12.5f, "-12.5 dB" },
        { { "P", "semi", 1, {} }, 2.6f, "+3 semi" },
        { { "P", "semi", 1, {} }, -2.4f, "-2 semi" },
        { { "X", "LU", 1, {} }, 7.0f, "7.0 LU" },
        { { "X", "", 2, {} }, 0.5f, "0.50" },
        { { "X", "", 9, {} }, 0.5f, "0.500000" },   // decimals held to 0 .. 6
        { { "X", "dB", 1, [] (float v) { return "custom " + juce::String (v, 1); } }, 1.0f, "custom 1.0" },
    };
    for (const auto& r : rows)
        EXPECT_EQ (ValueReadout::formatValue (r.info, r.value), juce::String (r.text)) << r.text;
}

TEST (ValueReadoutText, ParseTypedValue)
{
    struct Row
    {
        const char* text;
        float value;   // NaN: no number
    };
    const float none = std::nanf ("");
    // A comma counts as the decimal point. A k suffix multiplies by 1000, and an exponent is read,
    // but a bare trailing "e" is ignored, so "2e" gives 2. A lone "." gives 0. Text must begin
    // with a number, so "k5" and a lone sign give NaN, as do empty and blank text.
    const Row rows[] = {
        { "-12,5 dB", -12.5f }, { "2.5k", 2500.0f }, { "2.5 kHz", 2500.0f }, { "1e3ms", 1000.0f }, { "+6", 6.0f },
        { ".", 0.0f },          { "  -18  ", -18.0f }, { "2e", 2.0f },       { "3e+2", 300.0f },   { "1,5k", 1500.0f },
        { "abc", none },        { "-", none },       { "", none },           { "   ", none },      { "k5", none },
    };
    for (const auto& r : rows)
    {
        const float v = ValueReadout::parseTypedValue (r.text);
        if (std::isnan (r.value))
            EXPECT_TRUE (std::isnan (v)) << '"' << r.text << "\" gave " << v;
        else
            EXPECT_FLOAT_EQ (v, r.value) << '"' << r.text << '"';
    }
}

TEST (TypeIn, CommitsClampedNumbersAndKeepsTheValueOtherwise)
{
    enum class Close { returnKey, escapeKey, focusLost };
    struct Row
    {
        double lo, hi, start;
        const char* typed;
        Close close;
        double expected;
    };
    const Row rows[] = {
        { -24, 0, -10, "-30", Close::returnKey, -24 },   // limited to the range
        { -24, 0, -10, "5", Close::returnKey, 0 },
        { -24, 0, -10, "abc", Close::returnKey, -10 },   // no number: the value stays
        { -24, 0, -10, "-14", Close::escapeKey, -10 },   // Escape never commits
        { -24, 0, -10, "-14", Close::focusLost, -14 },   // leaving the field commits
        { 0, 20000, 100, "1,5k", Close::returnKey, 1500 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.typed);
        KnobWithReadout k (r.lo, r.hi, r.start);
        int notifications = 0;
        k.knob.onValueChange = [&] { ++notifications; };

        k.readout->openTypeIn();
        auto* field = k.readout->getTypeIn();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getParentComponent(), &k.parent);
        field->setText (r.typed, false);

        if (r.close == Close::returnKey)
            field->onReturnKey();
        else if (r.close == Close::escapeKey)
            field->onEscapeKey();
        else
        {
            field->onFocusLost();
            // The focus-loss commit is posted as a message, so the queue is drained before the
            // value is checked.
            drainPostedMessages();
        }

        // Every way of closing removes the field from the parent.
        EXPECT_EQ (k.readout->getTypeIn(), nullptr);
        EXPECT_EQ (k.openFields(), 0);
        EXPECT_EQ (k.knob.getValue(), r.expected);
        // The knob notifies exactly once when the value changes, including a clamped commit such
        // as -30 to -24, and not at all when it stays.
        EXPECT_EQ (notifications, r.expected != r.start ? 1 : 0);
    }
}

TEST (TypeIn, FieldTextPlaceAndSecondDoubleClick)
{
    KnobWithReadout k (-24, 0, -10);
    const auto centre = k.readout->getLocalBounds().toFloat().getCentre();
    k.readout->mouseDoubleClick (mouseEventOn (*k.readout, centre, centre, juce::ModifierKeys::leftButtonModifier, 2));
    ASSERT_NE (k.readout->getTypeIn(), nullptr);
    // The field opens with the knob's value at the control's decimals, without the unit.
    EXPECT_EQ (k.readout->getTypeIn()->getText(), "-10.0");
    // Centred on the 84 x 20 readout, 12 wider and 4 higher.
    EXPECT_EQ (k.readout->getTypeIn()->getBounds(), juce::Rectangle<int> (80, 98, 96, 24));

    k.readout->mouseDoubleClick (mouseEventOn (*k.readout, centre, centre, juce::ModifierKeys::leftButtonModifier, 2));
    k.knob.mouseDoubleClick (mouseEventOn (k.knob, {}, {}, juce::ModifierKeys::leftButtonModifier, 2));
    // A second double-click on the readout, and one on the knob, still leave a single field open.
    EXPECT_EQ (k.openFields(), 1);

    // A narrow readout gets a field 76 wide; decimals beyond 6 are cut to 6.
    KnobWithReadout narrow (0, 10, 3, { "X", "", 9, {} });
    narrow.readout->setBounds (10, 10, 40, 20);
    narrow.readout->openTypeIn();
    // The field is centred on the narrow readout: 10 + (40 - 76) / 2 = -8. So it may reach past
    // the parent's left edge.
    EXPECT_EQ (narrow.readout->getTypeIn()->getBounds(), juce::Rectangle<int> (-8, 8, 76, 24));
    EXPECT_EQ (narrow.readout->getTypeIn()->getText(), "3.000000");
}

TEST (TypeIn, APressHeldStillOpensTheField)
{
    struct Row
    {
        const char* what;
        juce::ModifierKeys mods;
        float drag;
        bool onKnob;
        bool opens;
    };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    // A press held still, or moved up to 4 pixels, opens the field; 5 pixels on the knob counts as
    // turning it. The right button or Ctrl never opens it. Knob rows pass events that come from
    // the knob to the readout's handlers.
    const Row rows[] = {
        { "held still", left, 0.0f, false, true },
        { "held still on the knob", left, 0.0f, true, true },
        { "held, moved 4 px", left, 4.0f, false, true },
        { "turned 5 px", left, 5.0f, true, false },
        { "right button", juce::ModifierKeys::rightButtonModifier, 0.0f, false, false },
        { "ctrl", juce::ModifierKeys (left | juce::ModifierKeys::ctrlModifier), 0.0f, false, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        KnobWithReadout k (-24, 0, -10);
        juce::Component& target = r.onKnob ? (juce::Component&) k.knob : (juce::Component&) *k.readout;
        const juce::Point<float> down (10.0f, 10.0f);
        k.readout->mouseDown (mouseEventOn (target, down, down, r.mods));
        if (r.drag > 0.0f)
            k.readout->mouseDrag (mouseEventOn (target, down + juce::Point<float> (r.drag, 0.0f), down, r.mods));
        EXPECT_EQ (k.readout->getTypeIn(), nullptr); // not before the hold's time
        k.runHold();
        EXPECT_EQ (k.readout->getTypeIn() != nullptr, r.opens);
        if (r.opens)
        {
            EXPECT_EQ (k.holdMs, LegacyAtomicReadout::kHoldToTypeMs);
        }
    }

    // A short click (released before the hold's time) never opens it.
    KnobWithReadout k (-24, 0, -10);
    k.readout->mouseDown (mouseEventOn (*k.readout, {}, {}, left));
    // Releasing before the hold's time cancels it, so the stored callback leaves the field closed
    // when it runs.
    k.readout->mouseUp (mouseEventOn (*k.readout, {}, {}, left));
    k.runHold();
    EXPECT_EQ (k.readout->getTypeIn(), nullptr);
}

TEST (TypeIn, ClosingTheReadoutWithAnOpenFieldDoesNotCommit)
{
    KnobWithReadout k (-24, 0, -10);
    k.readout->openTypeIn();
    k.readout->getTypeIn()->setText ("-3", false);
    // Destroying the readout with text typed in removes its field and leaves the knob untouched.
    k.readout.reset();
    EXPECT_EQ (k.openFields(), 0);
    EXPECT_EQ (k.knob.getValue(), -10.0);
    drainPostedMessages();   // a posted focus-loss commit finds nothing
    EXPECT_EQ (k.knob.getValue(), -10.0);
}

using EditorHooks = EditorSuite;

TEST_F (EditorHooks, TypeInHookOpensTheHiddenCalField)
{
    // With this variable set before the editor opens, the editor opens the CAL field by itself
    // once messages are pumped, even though the readout is hidden.
    ScopedEnv typeIn ("CVN_QC_TYPEIN", "1");
    auto editor = openEditor();
    auto* cal = editor->getCalReadout();
    ASSERT_NE (cal, nullptr);
    EXPECT_FALSE (cal->isVisible());
    EXPECT_EQ (cal->getTypeIn(), nullptr);

    pumpUntil ([&] { return cal->getTypeIn() != nullptr; });
    ASSERT_NE (cal->getTypeIn(), nullptr);
    EXPECT_TRUE (cal->getTypeIn()->isVisible());
    EXPECT_EQ (cal->getTypeIn()->getParentComponent(), editor.get());

    // Closed with the editor, without committing.
    const float before = processor->referenceLevel.load();
    cal->getTypeIn()->setText ("-3", false);
    editor.reset();
    drainPostedMessages();
    EXPECT_EQ (processor->referenceLevel.load(), before);
}

TEST_F (EditorHooks, HudHookShowsTheHistoryWindow)
{
    ScopedEnv window ("CVN_HISTORY_SECS", std::string ("65"));
    {
        // An empty value counts as off: after 800 ms of messages the HUD is still hidden.
        ScopedEnv off ("CVN_QC_HUD", std::string (""));   // empty: off
        auto editor = openEditor();
        pumpMessages (800);
        EXPECT_FALSE (editor->getHud().isVisible());
    }
    ScopedEnv hud ("CVN_QC_HUD", std::string ("1"));
    auto editor = openEditor();
    EXPECT_FALSE (editor->getHud().isVisible());
    pumpUntil ([&] { return editor->getHud().isVisible(); });
    EXPECT_TRUE (editor->getHud().isVisible());
    EXPECT_EQ (editor->getHud().getTitle(), "HISTORY");
    // A history window of 65 seconds is shown as 1:05.
    EXPECT_EQ (editor->getHud().getValue(), "1:05");

    // An editor closed before the hooks fire is not touched by them.
    auto early = openEditor();
    // This editor is destroyed before its hooks can fire; pumping afterwards must not reach the
    // destroyed editor.
    early.reset();
    pumpMessages (800);
}
