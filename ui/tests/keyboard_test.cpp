// Keyboard handlers and focus, driven through the window procedure.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "ui/tests/input_test_support.h"

namespace {

using namespace input_test;

// The cast is unchecked, so every control in the queue must be a RecordingKeys when this is
// called.
std::vector<std::string> queue_names() {
    std::vector<std::string> names;
    for (zKeyboardControl* control : zKeyboardControl::get_focus_queue())
        names.push_back(static_cast<RecordingKeys*>(control)->name());
    return names;
}

// The active list also holds plain handlers, so the checked cast picks out the controls and skips
// the rest. Names come in the order of the list.
std::vector<std::string> focused_names() {
    std::vector<std::string> names;
    for (zKeyboard* handler : zKeyboard::get_active_list())
        if (auto* keys = dynamic_cast<RecordingKeys*>(handler)) names.push_back(keys->name());
    return names;
}

// Matches any part of an entry: "key 9" also finds "key 9 repeat" and would find "key 90", but not
// "key up 9".
Log entries_with(const Log& log, const std::string& part) {
    Log out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out),
                 [&](const std::string& e) { return e.find(part) != std::string::npos; });
    return out;
}

class KeyboardTest : public InputFixture {
protected:
    // Gadgets F, A, B, C side by side, each with one focusable control, F focused.
    void make_row() {
        const char* names[] = {"F", "A", "B", "C"};
        // The gadgets span x 0 to 30, 40 to 70, 80 to 110 and 120 to 150, so none overlaps
        // another.
        for (int i = 0; i < 4; ++i) {
            TestGadget* gadget = add(new TestGadget(names[i], i * 40, 0, i * 40 + 30, 30, &log));
            keys.push_back(gadget->add_keys());
        }
        // Taking the focus removes F from the queue, which leaves A, B, C waiting in the order
        // they were added.
        keys[0]->set_active(true);
        // Drops the entry for F getting the focus, so a test sees only what it causes itself.
        log.clear();
    }
    // Not owned: each control belongs to its gadget, and a pointer here goes stale when either is
    // deleted.
    std::vector<RecordingKeys*> keys;
};

TEST_F(KeyboardTest, TabAndShiftTabWalkTheQueueBothWays) {
    struct Case {
        bool shift;
        std::string focused;
        std::vector<std::string> queue;
    };
    // From F focused with A, B, C queued, Tab takes A from the front and puts F at the end: B, C,
    // F. Shift+Tab takes C from the end and puts F at the front: F, A, B.
    for (const Case& c : {Case{false, "A", {"B", "C", "F"}}, Case{true, "C", {"F", "A", "B"}}}) {
        SCOPED_TRACE(c.shift ? "shift+tab" : "tab");
        make_row();
        ASSERT_EQ(queue_names(), (std::vector<std::string>{"A", "B", "C"}));
        if (c.shift) key(vxp::vk::shift);
        press_key(vxp::vk::tab);
        if (c.shift) key(vxp::vk::shift, false);
        EXPECT_EQ(focused_names(), std::vector<std::string>{c.focused});
        EXPECT_EQ(queue_names(), c.queue);
        // The owner heard of both changes, the key still reached the focused control.
        EXPECT_EQ(entries_with(log, "blur"), Log{"F blur"});
        // The focus moves before the key is handed out, so the press goes to the newly focused
        // control and F never logs it.
        EXPECT_EQ(entries_with(log, "key 9"), Log{c.focused + " key 9"});
        // Takes the gadgets out without deleting them, so the loop below can do it. Deleting an
        // owner also deletes its control, so the pointers must be cleared before make_row fills
        // the list again.
        tree->root.remove_all(nullptr);
        for (RecordingKeys* k : keys) delete k->get_owner();
        keys.clear();
    }
}

TEST_F(KeyboardTest, RepeatedTabWrapsAroundInEitherDirection) {
    make_row();
    std::vector<std::string> forward;
    for (int i = 0; i < 4; ++i) {
        press_key(vxp::vk::tab);
        // at(0) throws when nobody has the focus, which fails the test instead of reading past the
        // end.
        forward.push_back(focused_names().at(0));
    }
    // Four steps lead back to F with A, B, C queued again, so the backward walk starts from the
    // same state.
    EXPECT_EQ(forward, (std::vector<std::string>{"A", "B", "C", "F"}));
    std::vector<std::string> backward;
    key(vxp::vk::shift);
    for (int i = 0; i < 4; ++i) {
        press_key(vxp::vk::tab);
        backward.push_back(focused_names().at(0));
    }
    key(vxp::vk::shift, false);
    EXPECT_EQ(backward, (std::vector<std::string>{"C", "B", "A", "F"}));
}

TEST_F(KeyboardTest, TabWithOtherModifiersMovesNoFocusButReachesTheHandlers) {
    make_row();
    // Made after the row, so it comes behind F in the active list and logs each key second.
    RecordingHandler shortcuts("shortcuts", &log);
    // Shift alone would send the focus backward; the last entry shows that Control held with it
    // prevents that.
    const std::vector<std::vector<unsigned>> combinations = {
        {vxp::vk::control}, {vxp::vk::alt}, {vxp::vk::control, vxp::vk::shift}};
    for (const auto& modifiers : combinations) {
        log.clear();
        for (unsigned m : modifiers) key(m);
        press_key(vxp::vk::tab);
        for (unsigned m : modifiers) key(m, false);
        EXPECT_EQ(focused_names(), std::vector<std::string>{"F"});
        EXPECT_EQ(entries_with(log, "key 9"), (Log{"F key 9", "shortcuts key 9"}));
    }
}

TEST_F(KeyboardTest, TabWithAnEmptyQueueChangesNothing) {
    TestGadget* only = add(new TestGadget("F", 0, 0, 10, 10, &log));
    RecordingKeys* control = only->add_keys();
    control->set_active(true);
    ASSERT_TRUE(zKeyboardControl::get_focus_queue().empty());
    log.clear();
    press_key(vxp::vk::tab);
    EXPECT_TRUE(control->is_active());
    // No blur at all means that F kept the focus throughout and did not lose it and get it back.
    EXPECT_EQ(entries_with(log, "blur"), Log{});
}

TEST_F(KeyboardTest, OnlyPrintableCharactersReachHandlersAndEveryOneIsConsumed) {
    RecordingHandler handler("h", &log);
    struct Case {
        std::uint32_t msg;
        unsigned code;
        bool reaches;
    };
    // The pairs 31 and 32, and 126 and 127, sit on both sides of the limits. The last three
    // messages carry a printable 97 and still reach no handler, so the message counts as well as
    // the code.
    const Case cases[] = {
        {vxp::msg::character, 31, false},
        {vxp::msg::character, 127, false},
        {vxp::msg::character, 9, false},
        {vxp::msg::character, 0, false},
        {vxp::msg::character, 200, false},
        {vxp::msg::character, 32, true},
        {vxp::msg::character, 126, true},
        {vxp::msg::sys_char, 97, true},
        {0x0103, 97, false},
        {0x0107, 97, false},
        {0x0108, 97, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.msg) + " " + std::to_string(c.code));
        log.clear();
        core->seen.clear();
        vxp::send_message(handle(), c.msg, c.code, 0);
        EXPECT_EQ(log, c.reaches ? Log{"h char " + std::to_string(c.code)} : Log{});
        // Holds for the rejected characters too: they are swallowed before the window object sees
        // them.
        EXPECT_TRUE(core->seen.empty());
    }
}

TEST_F(KeyboardTest, KeysReachEveryActiveHandlerInOrderAndNeverTheWindow) {
    RecordingHandler first("first", &log);
    RecordingHandler second("second", &log);
    core->seen.clear();
    key(vxp::vk::letter_a);
    key(vxp::vk::letter_a, true, true);
    key(vxp::vk::letter_a, true, true);
    key(vxp::vk::letter_a, false);
    // The filter "key" finds presses and releases but leaves out the character entries. For each
    // message both handlers are called before the next message is handed out.
    EXPECT_EQ(entries_with(log, "key"),
              (Log{"first key 65", "second key 65", "first key 65 repeat", "second key 65 repeat",
                   "first key 65 repeat", "second key 65 repeat", "first key up 65",
                   "second key up 65"}));
    // Key 65 without Shift produces character 97, once for the press and once for each repeat,
    // with none for the release.
    EXPECT_EQ(entries_with(log, "first char"),
              (Log{"first char 97", "first char 97 repeat", "first char 97 repeat"}));
    // Other messages may still arrive at the window, so only the range from key_down to 0x0108 is
    // forbidden.
    for (std::uint32_t code : core->seen) {
        EXPECT_FALSE(code >= vxp::msg::key_down && code <= 0x0108) << code;
    }
    // An inactive handler hears nothing.
    second.set_active(false);
    log.clear();
    press_key(vxp::vk::letter_a);
    EXPECT_EQ(entries_with(log, "second"), Log{});
}

TEST_F(KeyboardTest, AHandlerMayDeleteItselfOrAnotherWhileKeysAreHandedOut) {
    // Created with new because two of them are deleted during the hand-out.
    auto* first = new RecordingHandler("first", &log);
    auto* second = new RecordingHandler("second", &log);
    auto* third = new RecordingHandler("third", &log);
    // The first ends the second before it is called; the third ends itself.
    first->action = [&](const std::string& e) {
        // The exact text matches this one press only, neither a repeat nor the character that
        // follows, so the delete runs once.
        if (e == "first key 65") delete second;
    };
    third->action = [&](const std::string& e) {
        if (e == "third key 65") delete third;
    };
    key(vxp::vk::letter_a);
    // The second was deleted before its turn and must not be called, yet the third must not be
    // skipped because the list got shorter.
    EXPECT_EQ(entries_with(log, "key 65"), (Log{"first key 65", "third key 65"}));
    EXPECT_EQ(zKeyboard::get_active_list(), std::vector<zKeyboard*>{first});
    // Outside any tree, so the test has to delete it before TearDown checks the active list.
    delete first;
}

TEST_F(KeyboardTest, AClickFocusesTheUpperControlOrTellsTheFocusedOnesItWasElsewhere) {
    TestGadget* lower = add(new TestGadget("lower", 0, 0, 100, 100, &log));
    // Added later, so it lies on top where both gadgets cover the point, from 50,50 to 100,100.
    TestGadget* upper = add(new TestGadget("upper", 50, 50, 150, 100, &log));
    RecordingKeys* lower_keys = lower->add_keys();
    RecordingKeys* upper_keys = upper->add_keys();
    struct Case {
        int x, y;
        std::vector<std::string> focused;
        Log notices;
    };
    // Each case starts from the focus the one before it left. 60,60 is in both gadgets and goes to
    // the upper; a second click at 10,10 changes nothing, since lower has the focus; 180,10 hits
    // neither; and 50,50 shows that the left and top edges belong to the gadget.
    const Case cases[] = {
        {60, 60, {"upper"}, {"upper focus"}},
        {10, 10, {"lower"}, {"upper blur", "lower focus"}},
        {10, 10, {"lower"}, {}},
        {180, 10, {"lower"}, {"lower elsewhere"}},
        {50, 50, {"upper"}, {"lower blur", "upper focus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        log.clear();
        click(c.x, c.y);
        EXPECT_EQ(focused_names(), c.focused);
        Log notices;
        for (const std::string& e : log)
            if (e.find("focus") != std::string::npos || e.find("blur") != std::string::npos ||
                e.find("elsewhere") != std::string::npos)
                notices.push_back(e);
        EXPECT_EQ(notices, c.notices);
    }
    EXPECT_EQ(lower->events, 1);  // the click elsewhere
    EXPECT_TRUE(upper_keys->is_active());
    EXPECT_FALSE(lower_keys->is_active());
}

TEST_F(KeyboardTest, AFocusedControlThatGoesAwayHandsTheFocusToTheFirstQueued) {
    make_row();
    // The control drops out of its gadget's list, so the gadget will not delete it again. keys[0]
    // is stale from here on.
    delete keys[0];
    EXPECT_EQ(focused_names(), std::vector<std::string>{"A"});
    EXPECT_EQ(queue_names(), (std::vector<std::string>{"B", "C"}));
    // Disabling the focused control does the same, and keeps it out of the queue.
    keys[1]->set_enabled(false);
    EXPECT_EQ(focused_names(), std::vector<std::string>{"B"});
    // A was disabled and so does not go back into the queue, as a control that merely lost the
    // focus would.
    EXPECT_EQ(queue_names(), std::vector<std::string>{"C"});
    press_key(vxp::vk::tab);
    // C takes the focus and B goes to the end of the queue. A stays out, so Tab passes over it.
    EXPECT_EQ(queue_names(), std::vector<std::string>{"B"});
}

TEST_F(KeyboardTest, TheQueueHoldsEachEnabledControlOnce) {
    // The gadget is in the window before the control is added, so the control is not made
    // focusable on joining; the calls to show do that.
    TestGadget* gadget = add(new TestGadget("G", 0, 0, 10, 10, &log));
    RecordingKeys* control = gadget->add_keys(false);
    // Shown, the gadget made it focusable.
    gadget->show();
    // Showing a gadget twice must not queue its control twice.
    gadget->show();
    EXPECT_EQ(queue_names(), std::vector<std::string>{"G"});
    control->set_enabled(false);
    control->set_enabled(true);
    control->set_enabled(true);
    EXPECT_EQ(queue_names(), std::vector<std::string>{"G"});
    // A control outside the Tab order that had the focus does not join it on losing it.
    control->set_enabled(false);
    // A disabled control can still be given the focus by hand; being disabled only keeps it out of
    // the queue.
    control->set_active(true);
    control->set_active(false);
    EXPECT_TRUE(zKeyboardControl::get_focus_queue().empty());
    // Enabled while it has the focus, it joins the queue once, when it loses it.
    control->set_active(true);
    control->set_enabled(true);
    // The focused control is never in the queue itself, so enabling it now adds nothing yet.
    EXPECT_TRUE(zKeyboardControl::get_focus_queue().empty());
    control->set_active(false);
    EXPECT_EQ(queue_names(), std::vector<std::string>{"G"});
}

TEST_F(KeyboardTest, ControlsSharingADrawableKeepTheFocusTogether) {
    TestGadget* edit = add(new TestGadget("edit", 0, 0, 10, 10, &log));
    TestGadget* other = add(new TestGadget("other", 20, 0, 30, 10, &log));
    RecordingKeys* other_keys = other->add_keys();
    other_keys->set_active(true);
    edit->add_keys();
    edit->add_keys();
    // One call activates both controls, since they share the gadget as drawable, and the control
    // of the other gadget loses the focus.
    edit->set_keyboard_focus(true);
    EXPECT_EQ(focused_names(), (std::vector<std::string>{"edit", "edit"}));
    EXPECT_TRUE(edit->has_keyboard_focus());
    EXPECT_FALSE(other->has_keyboard_focus());
}

TEST_F(KeyboardTest, ModifiersAndRepeatSettings) {
    EXPECT_EQ(zKeyboard::get_modifiers(), 0);
    key(vxp::vk::shift);
    key(vxp::vk::alt);
    // 5 is 1 plus 4 and Control alone is 2 below, so the modifiers are bits that can be combined
    // without running into each other.
    EXPECT_EQ(zKeyboard::get_modifiers(), 5);
    key(vxp::vk::shift, false);
    key(vxp::vk::alt, false);
    key(vxp::vk::control);
    EXPECT_EQ(zKeyboard::get_modifiers(), 2);
    key(vxp::vk::control, false);

    EXPECT_EQ(zKeyboard::get_repeat_delay(), 500);
    EXPECT_EQ(zKeyboard::get_repeat_interval(), 31);
    // The arguments are steps, not milliseconds: step 3 gives a delay of 1000 and step 0 an
    // interval of 1000.
    zKeyboard::set_repeat_settings(3, 0);
    EXPECT_EQ(zKeyboard::get_repeat_delay(), 1000);
    EXPECT_EQ(zKeyboard::get_repeat_interval(), 1000);
    // The settings are static and would carry over into later tests, so they are set once more at
    // the end.
    zKeyboard::set_repeat_settings(1, 31);
}

TEST_F(KeyboardTest, ClassesAndCopies) {
    RecordingHandler handler("h", &log);
    EXPECT_TRUE(handler.is_kind_of(zInputBase::class_id));
    std::unique_ptr<zObjectBase> copy(handler.new_instance(1));
    EXPECT_TRUE(static_cast<zKeyboard*>(copy.get())->is_active());
    // The copy is active and listed too, so it has to go before the list is compared with the
    // original alone.
    copy.reset();
    EXPECT_EQ(zKeyboard::get_active_list(), std::vector<zKeyboard*>{&handler});

    TestGadget* gadget = add(new TestGadget("G", 0, 0, 10, 10, &log));
    RecordingKeys* control = gadget->add_keys();
    EXPECT_EQ(control->get_class_id(), 270);
    EXPECT_TRUE(control->is_kind_of(zKeyboard::class_id));
    // With argument 0 the call throws, and with 1 it makes a copy of this control.
    EXPECT_THROW(control->zKeyboardControl::new_instance(0), zExceptionBase);
    std::unique_ptr<zObjectBase> control_copy(control->zKeyboardControl::new_instance(1));
    // The copy of an enabled control joins the Tab queue beside the original. It is deleted at the
    // end of the test body, before TearDown expects an empty queue.
    EXPECT_EQ(zKeyboardControl::get_focus_queue().size(), 2u);
}

}  // namespace
