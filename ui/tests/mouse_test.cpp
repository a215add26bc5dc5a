// Mouse routing, hover, capture and the cursor stack, driven through the window
// procedure with scripted input.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/clock.h"
#include "ui/tests/input_test_support.h"

namespace {

using namespace input_test;
using vxp::MouseButton;
namespace cid = vxp::cursor_id;

// Drops the entries holding " move " with a space on both sides and keeps the rest in order, so a
// test about enter, leave and clicks need not list each position the pointer passed.
Log without_moves(const Log& log) {
    Log out;
    for (const std::string& e : log)
        if (e.find(" move ") == std::string::npos) out.push_back(e);
    return out;
}

class MouseTest : public InputFixture {
protected:
    // Reads the shape the platform window really has. The tests set it against
    // zMouse::get_current_cursor(), which only tells what the cursor stack believes.
    int shown() const { return vxp::get_window_cursor(handle()); }
};

// The gadgets overlap, and the one added later lies on top: 60,60 is inside both areas and goes to
// upper, while 30,80 is left of upper and goes to lower.
TEST_F(MouseTest, TheTopmostVisibleControlUnderThePointerIsHot) {
    TestGadget* lower = add(new TestGadget("lower", 0, 0, 100, 100, &log));
    TestGadget* upper = add(new TestGadget("upper", 50, 50, 150, 100, &log));
    TestGadget* hidden = add(new TestGadget("hidden", 0, 0, 200, 100, &log));
    RecordingMouse* lower_mouse = lower->add_mouse();
    RecordingMouse* upper_mouse = upper->add_mouse();
    hidden->add_mouse();
    // This one was added last and covers the whole area, so if hiding did not take it out of the
    // search it would win every case, even 180,90 where nothing may be hot.
    hidden->hide();
    struct Case {
        int x, y;
        zMouseControl* hot;
    };
    // The point 100,100 is the corner of lower and also lies on the bottom edge of upper, so it
    // checks the inclusive edges and the order from the top at once.
    const Case cases[] = {
        {10, 10, lower_mouse},   {60, 60, upper_mouse}, {70, 70, upper_mouse},
        {120, 60, upper_mouse},  {30, 80, lower_mouse}, {180, 90, nullptr},
        {100, 100, upper_mouse},  // edges belong to the area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        move(c.x, c.y);
        EXPECT_EQ(zMouseControl::get_hot(), c.hot);
    }
}

TEST_F(MouseTest, HoverEntersAndLeavesAndTellsTheOwners) {
    TestGadget* lower = add(new TestGadget("lower", 0, 0, 100, 100, &log));
    TestGadget* upper = add(new TestGadget("upper", 50, 50, 150, 100, &log));
    lower->add_mouse();
    upper->add_mouse();
    move(10, 10);
    move(60, 60);
    move(61, 61);
    // No control lies here, so the old one gets its leave and nobody gets a move.
    move(180, 90);
    // The leave of the old control comes before the enter of the new one, and the enter comes
    // before the first move. The step from 60,60 to 61,61 stays inside upper and adds no second
    // enter.
    EXPECT_EQ(log, (Log{"lower enter", "lower move 10,10", "lower leave", "upper enter",
                        "upper move 60,60", "upper move 61,61", "upper leave"}));
    EXPECT_EQ(lower->activations, 1);
    EXPECT_EQ(lower->deactivations, 1);
    EXPECT_EQ(upper->activations, 1);
}

// Two controls on one gadget share its height. Which of them wins first is left open, but the
// winner must stay hot while the pointer moves inside the area, otherwise hover would flicker
// between them.
TEST_F(MouseTest, AControlOfEqualHeightNeverStealsTheHotState) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 100, 100, &log));
    RecordingMouse* first = gadget->add_mouse();
    RecordingMouse* second = gadget->add_mouse();
    move(10, 10);
    zMouseControl* hot = zMouseControl::get_hot();
    ASSERT_TRUE(hot == first || hot == second);
    for (int i = 0; i < 3; ++i) {
        move(20 + i, 20);
        EXPECT_EQ(zMouseControl::get_hot(), hot);
    }
    // Counts what the owner was told: a switch between the two controls would have activated the
    // gadget again.
    EXPECT_EQ(gadget->activations, 1);
}

// The group shifts its child by 40,30, so window point 45,35 arrives as 5,5. During the press the
// same shift applies to points far outside: -20,300 becomes -60,270 and 190,-7 becomes 150,-37.
TEST_F(MouseTest, APressedControlGetsEveryEventInItsCoordinatesUntilTheRelease) {
    auto* group = add(new zDrawGroup(40, 30));
    auto* pressed = new TestGadget("pressed", 0, 0, 50, 50, &log);
    group->add_child(pressed);
    TestGadget* other = add(new TestGadget("other", 150, 0, 200, 100, &log));
    pressed->add_mouse();
    other->add_mouse();
    move(45, 35);
    button(MouseButton::left, true, 45, 35);
    EXPECT_EQ(vxp::get_capture(), handle());
    move(-20, 300);  // outside the window
    move(170, 50);   // over another control
    button(MouseButton::left, false, 190, -7);
    EXPECT_EQ(vxp::get_capture(), vxp::null_window);
    // The release alone does not hand over the hot state in this log; the next move does. The
    // other gadget reports 171,50 and not 21,50, because positions are given in the coordinates of
    // the drawable's parent.
    move(171, 50);
    EXPECT_EQ(log, (Log{"pressed enter", "pressed move 5,5", "pressed left down 5,5",
                        "pressed move -60,270", "pressed move 130,20", "pressed left up 150,-37",
                        "pressed leave", "other enter", "other move 171,50"}));
}

// Each button is pressed inside the gadget, dragged out and released outside. The gadget must get
// all three events, and the capture must end with the release.
TEST_F(MouseTest, EveryButtonCapturesButOnlyTheLeftMovesTheFocus) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 100, 100, &log));
    gadget->add_mouse();
    RecordingKeys* keys = gadget->add_keys();
    struct Case {
        MouseButton button;
        const char* name;
        bool focuses;
    };
    // The left button comes last because the focus it gives would stay, and is_active() would then
    // be true for the buttons tested after it.
    const Case cases[] = {{MouseButton::right, "right", false},
                          {MouseButton::middle, "middle", false},
                          {MouseButton::left, "left", true}};
    move(10, 10);
    std::uint32_t time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        button(c.button, true, 10, 10, time);
        EXPECT_EQ(vxp::get_capture(), handle());
        EXPECT_TRUE(zMouse::is_pressed());
        EXPECT_EQ(keys->is_active(), c.focuses);
        move(-5, 120);
        button(c.button, false, -5, 120, time);
        EXPECT_EQ(vxp::get_capture(), vxp::null_window);
        EXPECT_FALSE(zMouse::is_pressed());
        std::string name = c.name;
        Log expected{"g " + name + " down 10,10", "g move -5,120", "g " + name + " up -5,120"};
        // The focus moves before the press is delivered, so its entry stands in front of the down
        // entry.
        if (c.focuses) expected.insert(expected.begin(), "g focus");
        EXPECT_EQ(log, expected);
        // Keeps the presses of two cases well apart in time, so that none can count as the second
        // half of a double click.
        time += 2000;
    }
}

// Three presses 100 ms apart must give down, double, down. The double uses up its pair, so the
// third press starts a new one instead of being a second double.
TEST_F(MouseTest, DoubleClicksComeInPairs) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 100, 100, &log));
    gadget->add_mouse();
    move(10, 10);
    struct Case {
        MouseButton button;
        std::string name;
    };
    std::uint32_t time = 10000;
    for (const Case& c : {Case{MouseButton::left, "left"}, Case{MouseButton::right, "right"},
                          Case{MouseButton::middle, "middle"}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        for (int i = 0; i < 3; ++i) {
            button(c.button, true, 10, 10, time + i * 100);
            // Holds for the double as well: it counts as a press and needs its own release.
            EXPECT_TRUE(zMouse::is_pressed());
            button(c.button, false, 10, 10, time + i * 100);
        }
        Log clicks;
        // Entries about the focus are left out so that one expected list fits all three buttons.
        for (const std::string& e : log)
            if (e.find("focus") == std::string::npos) clicks.push_back(e);
        EXPECT_EQ(clicks, (Log{"g " + c.name + " down 10,10", "g " + c.name + " up 10,10",
                               "g " + c.name + " double 10,10", "g " + c.name + " up 10,10",
                               "g " + c.name + " down 10,10", "g " + c.name + " up 10,10"}));
        time += 5000;
    }
}

// For each event the listener's entry comes first and has the window position, followed by the
// control's entry with the group's 40,30 taken off. The first move shows that even the enter of
// the control waits for the listener.
TEST_F(MouseTest, ListenersGetEveryEventInWindowCoordinatesBeforeTheControls) {
    auto* group = add(new zDrawGroup(40, 30));
    auto* gadget = new TestGadget("g", 0, 0, 50, 50, &log);
    group->add_child(gadget);
    gadget->add_mouse();
    RecordingListener listener("listener", &log);
    move(45, 35);
    button(MouseButton::left, true, 45, 35);
    // Released right of both gadget and window: the press still leads the event to the control, as
    // 300 - 40 = 260.
    button(MouseButton::left, false, 300, 35);
    EXPECT_EQ(log, (Log{"listener move 45,35", "g enter", "g move 5,5", "listener left down 45,35",
                        "g left down 5,5", "listener left up 300,35", "g left up 260,5"}));
}

// A message that the router does not consume goes on to the core, which notes it in seen. An empty
// list after sending therefore means that the message was consumed.
TEST_F(MouseTest, OnlyTheTenMouseMessagesAreConsumed) {
    struct Case {
        std::uint32_t code;
        bool consumed;
    };
    const Case cases[] = {
        {vxp::msg::mouse_move, true},      {vxp::msg::left_down, true},
        {vxp::msg::left_up, true},         {vxp::msg::left_double, true},
        {vxp::msg::right_down, true},      {vxp::msg::right_up, true},
        {vxp::msg::right_double, true},    {vxp::msg::middle_down, true},
        {vxp::msg::middle_up, true},       {vxp::msg::middle_double, true},
        {vxp::msg::mouse_wheel, false},    {vxp::msg::user + 1, false},
        {vxp::msg::mouse_move - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Notes of the case before would make a consumed message look as if it had been passed on.
        core->seen.clear();
        vxp::send_message(handle(), c.code, 0, vxp::make_lparam(5, 5));
        EXPECT_EQ(core->seen.empty(), c.consumed);
    }
    // The list ends in a double press with no release after it, so the capture is given back by
    // hand.
    vxp::release_capture();
    // Without a window object nothing is routed.
    EXPECT_FALSE(zMouse::route_message(vxp::msg::mouse_move, 0, 0, nullptr));
}

// The gadget in the fixture's window covers 10,10 too, but the event came through another window
// and must not reach it. The message still counts as consumed, since the listener was served.
TEST_F(MouseTest, AWindowThatDrawsNothingServesTheListenersOnly) {
    RecordingCore plain(window_class(), 300);  // no drawing window behind it
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 100, 100, &log));
    gadget->add_mouse();
    RecordingListener listener("listener", &log);
    vxp::input_mouse_move(plain.get_window(), 10, 10);
    pump();
    EXPECT_TRUE(plain.seen.empty());
    EXPECT_EQ(log, Log{"listener move 10,10"});
    // An event from a window without a drawing window leaves no current window behind; the next
    // move in the fixture's window sets it again.
    EXPECT_EQ(zMouse::get_current_window(), nullptr);
    move(10, 10);
    EXPECT_EQ(zMouse::get_current_window(), window_a);
}

// The area that is tested against the pointer may differ from the owner. Both points used here lie
// outside the owner's 10 by 10 square and inside the area, so only the area can make the control
// hot.
TEST_F(MouseTest, AControlWaitsUntilItsDrawableReachesAWindow) {
    TestGadget* owner = add(new TestGadget("owner", 0, 0, 10, 10, &log));
    // The control's area is another node, not yet in any window.
    auto* area = new TestGadget("area", 100, 0, 150, 50);
    RecordingMouse* control = owner->add_mouse(zMouse::no_cursor, area);
    // Being enabled is not enough: until its area is in a window the control cannot be hit.
    ASSERT_TRUE(control->is_enabled());
    move(120, 20);
    EXPECT_EQ(zMouseControl::get_hot(), nullptr);
    add(area);
    move(121, 20);
    EXPECT_EQ(zMouseControl::get_hot(), control);
    // Converted by the owner, not by the area.
    EXPECT_EQ(log.back(), "owner move 121,20");
}

TEST_F(MouseTest, AWaitCursorAboveTheHotControlsShapesKeepsTheNewShapeBelow) {
    TestGadget* a = add(new TestGadget("a", 0, 0, 50, 50, &log));
    TestGadget* b = add(new TestGadget("b", 60, 0, 110, 50, &log));
    a->add_mouse(cid::hand);
    b->add_mouse(cid::cross);
    // Only the address matters: the cursor stack tells its entries apart by owner, and any
    // distinct pointer will do.
    int busy = 0;
    move(10, 10);
    EXPECT_EQ(shown(), cid::hand);
    zMouse::push_cursor(cid::wait, &busy, 1);
    EXPECT_EQ(shown(), cid::wait);
    // The hot control changes while the wait cursor covers its shape. The new shape must go in
    // below it, so that the pop brings back the cross and not the hand of the control just left.
    move(70, 10);
    EXPECT_EQ(zMouseControl::get_hot(), b->find_mouse_control());
    EXPECT_EQ(shown(), cid::wait);
    zMouse::pop_cursor(&busy);
    EXPECT_EQ(shown(), cid::cross);
    EXPECT_EQ(zMouse::get_current_cursor(), cid::cross);
    // With no hot control its entry goes as well, and the base arrow is left.
    move(150, 10);
    EXPECT_EQ(shown(), cid::arrow);
}

// The rows run on one stack, so each depends on those before it. After the third the order from
// the top is b (5), c (2), a (0), base, and the hand still shows because b has no shape of its
// own.
TEST_F(MouseTest, TheCursorStackFollowsItsPriorities) {
    int a = 0, b = 0, c = 0, unknown = 0;
    // For a pop only the owner counts; id and priority are filled with zeros.
    struct Op {
        bool push;
        int id;
        const void* owner;
        int priority;
        int current;        // the current entry's id afterwards
        std::size_t below;  // entries below it
    };
    const Op ops[] = {
        {true, cid::hand, &a, 0, cid::hand, 1},
        {true, zMouse::no_cursor, &b, 5, cid::hand, 2},  // keeps the shape
        {true, cid::wait, &c, 2, cid::hand, 3},          // below b: not shown
        {true, cid::cross, &c, 2, cid::hand, 3},         // only its id changes
        {false, 0, &unknown, 0, cid::hand, 3},
        {false, 0, zMouse::base_owner, 0, cid::hand, 3},
        {false, 0, &b, 0, cid::cross, 2},  // the shape below comes back
        {false, 0, &a, 0, cid::cross, 1},
        {false, 0, &c, 0, cid::arrow, 0},
        {false, 0, &c, 0, cid::arrow, 0},
    };
    for (std::size_t i = 0; i < std::size(ops); ++i) {
        SCOPED_TRACE(i);
        const Op& op = ops[i];
        // Popping an unknown owner or the base must leave the cursor alone altogether, and an
        // unchanged show count proves that it was not even set again to the same shape.
        unsigned shows = vxp::get_cursor_show_count();
        if (op.push) {
            zMouse::push_cursor(op.id, op.owner, op.priority);
        } else {
            zMouse::pop_cursor(op.owner);
        }
        EXPECT_EQ(zMouse::get_current_cursor(), op.current);
        EXPECT_EQ(shown(), op.current);
        // The stack holds the entries under the current one and not the current one itself, so it
        // is empty when only the base is left.
        EXPECT_EQ(zMouse::get_cursor_stack().size(), op.below);
        if (op.owner == &unknown || op.owner == zMouse::base_owner) {
            EXPECT_EQ(vxp::get_cursor_show_count(), shows);
        }
    }
    EXPECT_EQ(zMouse::get_current_cursor_entry().owner, zMouse::base_owner);
}

// Who owns the current entry and which shape is shown are separate matters: an entry pushed with
// no_cursor becomes current by its priority but leaves the shape to the entries below.
TEST_F(MouseTest, AnIntMaxEntryKeepsTheShapeAndPoppingItBringsBackTheShapeBelow) {
    int top = 0, wait = 0, keep = 0;
    zMouse::push_cursor(cid::hand, &top, 0);
    zMouse::push_cursor(zMouse::no_cursor, &top, 0);  // its own entry: nothing applied
    EXPECT_EQ(shown(), cid::hand);
    zMouse::push_cursor(zMouse::no_cursor, &keep, 3);
    EXPECT_EQ(shown(), cid::hand);
    EXPECT_EQ(zMouse::get_current_cursor_entry().owner, &keep);
    zMouse::pop_cursor(&keep);
    EXPECT_EQ(shown(), cid::hand);
    EXPECT_EQ(zMouse::get_current_cursor_entry().owner, &top);

    // Stored below a wait cursor, an entry without a shape takes the nearest one.
    zMouse::push_cursor(cid::wait, &wait, 5);
    // The order from the top is now wait (5), keep (3), top (0). Popping wait makes keep current,
    // and as keep has no shape the hand of top shows.
    zMouse::push_cursor(zMouse::no_cursor, &keep, 3);
    EXPECT_EQ(shown(), cid::wait);
    zMouse::pop_cursor(&wait);
    EXPECT_EQ(shown(), cid::hand);
    EXPECT_EQ(zMouse::get_current_cursor_entry().owner, &keep);
    zMouse::pop_cursor(&keep);
    zMouse::pop_cursor(&top);
    EXPECT_EQ(shown(), cid::arrow);
    EXPECT_TRUE(zMouse::get_cursor_stack().empty());
}

// The router still has work to do after the handler returns, and must not touch the deleted
// control then. The release and the move that follow find nothing, so the log ends with the press.
TEST_F(MouseTest, AControlMayDeleteItselfInsideItsOwnHandler) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 100, 100, &log));
    RecordingMouse* control = gadget->add_mouse(cid::hand);
    control->action = [&](const std::string& e) {
        // The text is compared whole, so the delete runs for this one press only.
        if (e == "g left down 10,10") delete control;
    };
    move(10, 10);
    button(MouseButton::left, true, 10, 10);
    button(MouseButton::left, false, 10, 10);
    move(11, 11);
    EXPECT_EQ(without_moves(log), (Log{"g enter", "g left down 10,10"}));
    EXPECT_EQ(zMouseControl::get_hot(), nullptr);
    EXPECT_EQ(shown(), cid::arrow);
    // The control's hand cursor entry must go with it, or it would stay on the stack for good.
    EXPECT_EQ(zMouse::get_current_cursor_entry().owner, zMouse::base_owner);
    EXPECT_TRUE(gadget->get_controllers().empty());
}

// Here the handler deletes the owner, which takes both its controllers along while the press is
// being delivered. They still report blur and leave, and the listener must get the release
// although the pressed control is gone.
TEST_F(MouseTest, AClickMayDeleteTheGadgetThatHoldsTheControl) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 100, 100, &log));
    RecordingMouse* control = gadget->add_mouse(cid::hand);
    gadget->add_keys();
    control->action = [&](const std::string& e) {
        if (e == "g left down 10,10") tree->root.delete_child(gadget);
    };
    RecordingListener after("listener", &log);
    move(10, 10);
    button(MouseButton::left, true, 10, 10);
    button(MouseButton::left, false, 10, 10);
    // The focus is given before the listener hears of the press, while the press itself reaches
    // the listener before the control.
    EXPECT_EQ(without_moves(log),
              (Log{"g enter", "g focus", "listener left down 10,10", "g left down 10,10", "g blur",
                   "g leave", "listener left up 10,10"}));
    EXPECT_EQ(shown(), cid::arrow);
    EXPECT_EQ(tree->root.get_count(), 0u);
}

// The list changes while it is being walked: first removes an entry still to come and third
// removes itself. The walk must skip second, still reach third and leave only first for the next
// move.
TEST_F(MouseTest, AListenerMayDeleteAnotherOneBeforeItIsCalled) {
    auto* first = new RecordingListener("first", &log);
    auto* second = new RecordingListener("second", &log);
    auto* third = new RecordingListener("third", &log);
    first->action = [&](const std::string& e) {
        if (e == "first move 1,1") delete second;
    };
    third->action = [&](const std::string& e) {
        if (e == "third move 1,1") delete third;
    };
    move(1, 1);
    move(2, 2);
    EXPECT_EQ(log, (Log{"first move 1,1", "third move 1,1", "first move 2,2"}));
    // The other two have been deleted by the handlers; this one is still owned by the test.
    delete first;
}

// Two ways a press can end without a release: the focus goes away, or the router is told to forget
// the window.
TEST_F(MouseTest, LosingTheFocusOrTheWindowEndsThePress) {
    TestGadget* a = add(new TestGadget("a", 0, 0, 50, 50, &log));
    TestGadget* b = add(new TestGadget("b", 60, 0, 110, 50, &log));
    a->add_mouse();
    b->add_mouse();
    vxp::set_focus(handle());
    move(10, 10);
    button(MouseButton::left, true, 10, 10);
    vxp::input_focus(vxp::null_window);  // another program took the focus
    pump();
    EXPECT_FALSE(zMouse::is_pressed());
    EXPECT_EQ(vxp::get_capture(), vxp::null_window);
    // Were the press still on, this move would go to a; that b becomes hot shows that it ended.
    move(70, 10);
    EXPECT_EQ(zMouseControl::get_hot(), b->find_mouse_control());

    button(MouseButton::left, true, 70, 10);
    // Forgetting the window also ends the hot state, and the control still gets its leave.
    zMouse::forget_window(window_a);
    EXPECT_FALSE(zMouse::is_pressed());
    EXPECT_EQ(zMouseControl::get_hot(), nullptr);
    EXPECT_EQ(log.back(), "b leave");
}

TEST_F(MouseTest, MovingIntoAnotherWindowEndsTheHotStateOfTheFirst) {
    zWindowClass second_class(true);
    RecordingCore second_core(&second_class, 300);
    // The link from core to drawing window is what lets the router find window_b; without it only
    // listeners would be served.
    links()[&second_core] = window_b;
    WindowTree second(window_b);
    TestGadget* a = add(new TestGadget("a", 0, 0, 100, 100, &log));
    auto* b = new TestGadget("b", 0, 0, 100, 100, &log);
    second.root.add_child(b);
    a->add_mouse();
    b->add_mouse();
    move(10, 10);
    vxp::input_mouse_move(second_core.get_window(), 20, 20);
    pump();
    // The leave in the first window comes before the enter in the second, so two controls are
    // never hot at once, even across windows.
    EXPECT_EQ(without_moves(log), (Log{"a enter", "a leave", "b enter"}));
    // Takes b out of the tree without deleting it, so the test deletes it itself. The window is
    // then forgotten and the link erased, because both refer to objects that end with this test.
    second.root.remove_all(nullptr);
    delete b;
    zMouse::forget_window(window_b);
    links().erase(&second_core);
}

// Stands outside the test because the clock source is a plain function and can carry no state of
// its own.
std::uint32_t fake_now = 0;
std::uint32_t fake_clock() {
    return fake_now;
}

// The first tick has nothing to measure from and passes 0; after the clock goes from 5000 to 5040
// the second passes 40. The drag image is drawn at the last known position, 70,20, with no new
// move needed.
TEST_F(MouseTest, TicksPassTheElapsedTimeAndDrawTheDragImageAtThePointer) {
    vxp::ClockSource previous = vxp::set_clock_source(&fake_clock);
    fake_now = 5000;
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 100, 100, &log));
    gadget->add_mouse(zMouse::no_cursor, nullptr, 1);
    RecordingListener listener("listener", &log);
    move(70, 20);
    log.clear();
    zMouse::tick(&tree->surface, 0);
    fake_now += 40;
    zMouse::tick(&tree->surface, 0);
    // The source is shared by all who read the clock, so it is put back before the results are
    // compared.
    vxp::set_clock_source(previous);
    EXPECT_EQ(log, (Log{"listener tick 0", "g tick 0", "g drag at 70,20 origin -3,-4",
                        "listener tick 40", "g tick 40", "g drag at 70,20 origin -3,-4"}));
    // Each origin and clip pushed for the drag image must have been popped again, or later drawing
    // would be shifted or cut.
    EXPECT_EQ(tree->surface.origin_depth(), 0u);
    EXPECT_EQ(tree->surface.clip_depth(), 0u);
}

// A listener shows its cursor while it is active, and a new shape applies at once. Disabling it
// ends the activity, takes it off the list and removes its cursor entry.
TEST_F(MouseTest, ListenerCursorsAndActivation) {
    RecordingListener listener("listener", &log, cid::cross);
    listener.set_active(true);
    EXPECT_EQ(shown(), cid::cross);
    listener.set_cursor(cid::hand);
    EXPECT_EQ(shown(), cid::hand);
    listener.set_enabled(false);
    EXPECT_FALSE(listener.is_active());
    EXPECT_TRUE(zMouse::get_listeners().empty());
    EXPECT_EQ(shown(), cid::arrow);
    listener.set_enabled(true);
    // Enabling it twice must not list it twice, or each event would reach it two times.
    listener.set_enabled(true);
    EXPECT_EQ(zMouse::get_listeners().size(), 1u);
}

TEST_F(MouseTest, ControlsHaveNoDefaultForm) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 10, 10, &log));
    RecordingMouse* control = gadget->add_mouse();
    EXPECT_EQ(control->get_class_id(), 269);
    EXPECT_TRUE(control->is_kind_of(zMouse::class_id));
    EXPECT_TRUE(control->is_kind_of(zInputBase::class_id));
    EXPECT_EQ(control->get_drawable(), gadget);
    EXPECT_EQ(control->get_drag_extent_x(), 11);
    EXPECT_EQ(control->get_drag_extent_y(), 18);
    // The qualified call runs the version of zMouseControl itself, past any override in
    // RecordingMouse. The argument 0 throws, while 1 gives an object that the caller owns.
    EXPECT_THROW(control->zMouseControl::new_instance(0), zExceptionBase);
    std::unique_ptr<zObjectBase> copy(control->zMouseControl::new_instance(1));
    EXPECT_TRUE(static_cast<zMouse*>(copy.get())->is_enabled());
}

}  // namespace
