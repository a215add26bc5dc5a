// The gadget base: controllers follow the gadget's visibility, notices reach
// its function objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "ui/tests/input_test_support.h"

namespace {

using namespace input_test;
namespace cid = vxp::cursor_id;

// The counters live at namespace scope because a zVoidFunc is built from a plain function here,
// which can carry no state of its own.
int calls_activate = 0;
int calls_deactivate = 0;
int calls_event = 0;
void count_activate() {
    ++calls_activate;
}
void count_deactivate() {
    ++calls_deactivate;
}
void count_event() {
    ++calls_event;
}

class GadgetBaseTest : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        // The counters outlive each test object, so without this reset a test would start with the
        // counts of the one before it.
        calls_activate = calls_deactivate = calls_event = 0;
    }
};

TEST_F(GadgetBaseTest, JoiningAndLeavingTheWindowEnablesAndDisablesTheControllers) {
    // Created outside the tree, so add_mouse starts the mouse control disabled and the keyboard
    // control is asked for as not focusable. Both must change only when the gadget joins the
    // window.
    auto* gadget = new TestGadget("g", 0, 0, 50, 50, &log);
    RecordingMouse* mouse = gadget->add_mouse();
    RecordingKeys* keys = gadget->add_keys(false);
    // In the first round the gadget has no parent yet and neither branch runs, so the state
    // straight after creation is checked. The later rounds join, leave and join again.
    for (bool in_window : {false, true, false, true}) {
        SCOPED_TRACE(in_window);
        if (in_window) {
            tree->root.add_child(gadget);
        } else if (gadget->get_parent() != nullptr) {
            tree->root.remove_child(gadget);
        }
        EXPECT_EQ(mouse->is_enabled(), in_window);
        EXPECT_EQ(keys->is_enabled(), in_window);
        // The one entry is the keyboard control, which was made with focusable false: joining the
        // window puts it in the Tab queue, and leaving takes it out.
        EXPECT_EQ(zKeyboardControl::get_focus_queue().size(), in_window ? 1u : 0u);
        move(10, 10);
        EXPECT_EQ(zMouseControl::get_hot(), in_window ? mouse : nullptr);
        // This point lies outside the 50 by 50 gadget, so nothing is hot when the next round
        // begins.
        move(150, 90);
    }
    // The last round leaves the gadget in the tree. remove_child hands it back, and the test then
    // has to delete it.
    delete tree->root.remove_child(gadget);
}

TEST_F(GadgetBaseTest, HidingAGadgetWhoseControlIsHotEndsItAndPopsItsCursor) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 50, 50, &log));
    gadget->add_mouse(cid::hand);
    move(10, 10);
    ASSERT_EQ(vxp::get_window_cursor(handle()), cid::hand);
    ASSERT_TRUE(gadget->has_active_controller());
    gadget->hide();
    EXPECT_EQ(zMouseControl::get_hot(), nullptr);
    EXPECT_EQ(vxp::get_window_cursor(handle()), cid::arrow);
    EXPECT_TRUE(zMouse::get_cursor_stack().empty());
    EXPECT_FALSE(gadget->has_active_controller());
    EXPECT_EQ(log.back(), "g leave");
    // Shown again, it is found by the next move.
    gadget->show();
    move(11, 11);
    EXPECT_EQ(zMouseControl::get_hot(), gadget->find_mouse_control());
}

TEST_F(GadgetBaseTest, ANoticeDuringHideMayDeleteAnotherController) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 50, 50, &log));
    // Attached before the mouse control, so hide has not reached it yet when the leave notice
    // deletes it. The walk over the controllers must cope with a list that shrinks under it.
    RecordingKeys* keys = gadget->add_keys();
    RecordingMouse* mouse = gadget->add_mouse();
    // The mouse control goes first (last first) and ends the keyboard control.
    mouse->action = [&](const std::string& e) {
        if (e == "g leave") delete keys;
    };
    move(10, 10);
    gadget->hide();
    EXPECT_EQ(gadget->get_controllers(), std::vector<zInputBase*>{mouse});
    EXPECT_FALSE(mouse->is_enabled());
}

TEST_F(GadgetBaseTest, HidingTheFocusedGadgetHandsTheFocusOn) {
    TestGadget* first = add(new TestGadget("first", 0, 0, 50, 50, &log));
    TestGadget* second = add(new TestGadget("second", 60, 0, 100, 50, &log));
    first->add_keys();
    second->add_keys();
    // The first gadget's control takes the focus and the second's is left waiting in the queue,
    // ready to follow.
    first->set_keyboard_focus(true);
    ASSERT_TRUE(first->has_keyboard_focus());
    first->hide();
    EXPECT_FALSE(first->has_keyboard_focus());
    EXPECT_TRUE(second->has_keyboard_focus());
    // The second control left the queue when it took the focus, and the hidden one, now disabled,
    // did not join it.
    EXPECT_TRUE(zKeyboardControl::get_focus_queue().empty());
}

TEST_F(GadgetBaseTest, ControllerListAndLookUps) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 50, 50, &log));
    EXPECT_EQ(gadget->find_mouse_control(), nullptr);
    gadget->set_keyboard_focus(true);  // no keyboard controls: nothing happens
    EXPECT_TRUE(zKeyboard::get_active_list().empty());
    RecordingMouse* first = gadget->add_mouse();
    RecordingKeys* keys = gadget->add_keys();
    RecordingMouse* last = gadget->add_mouse();
    // Attaching a controller twice, or attaching null, adds nothing: the list stays at three.
    gadget->attach_controller(first);
    gadget->attach_controller(nullptr);
    EXPECT_EQ(gadget->get_controllers().size(), 3u);
    // The search goes from the newest controller back, so the last mouse control attached wins,
    // and the first is found again once that one is deleted.
    EXPECT_EQ(gadget->find_mouse_control(), last);
    delete last;
    EXPECT_EQ(gadget->find_mouse_control(), first);
    gadget->set_keyboard_focus(true);
    EXPECT_TRUE(keys->is_active());
    gadget->set_keyboard_focus(false);
    EXPECT_FALSE(keys->is_active());
    EXPECT_FALSE(gadget->has_active_controller());
}

TEST_F(GadgetBaseTest, NoticesReachTheFunctionObjectsWhenSet) {
    TestGadget* gadget = add(new TestGadget("g", 0, 0, 50, 50, &log));
    gadget->add_mouse();
    gadget->add_keys();
    // Without function objects the notices are ignored.
    move(10, 10);
    move(150, 90);
    // The gadget counts this itself before the base looks for a function object, so the move into
    // it counts although none is set.
    EXPECT_EQ(gadget->activations, 1);

    zVoidFunc on_activate(&count_activate), on_deactivate(&count_deactivate),
        on_event(&count_event);
    EXPECT_EQ(gadget->set_on_activate(&on_activate), nullptr);
    gadget->set_on_deactivate(&on_deactivate);
    gadget->set_on_event(&on_event);
    move(10, 10);                       // hot: activate
    click(10, 10);                      // focus: activate
    click(150, 90);                     // elsewhere: event
    move(150, 90);                      // not hot: deactivate
    gadget->set_keyboard_focus(false);  // deactivate
    // Both controllers report to the same gadget. The mouse control and the keyboard control give
    // one activate and one deactivate each, and the click outside gives the single event.
    EXPECT_EQ(calls_activate, 2);
    EXPECT_EQ(calls_event, 1);
    EXPECT_EQ(calls_deactivate, 2);
    // The function objects are locals that end with this test, while the gadget stays in the tree
    // until TearDown. The pointers must be cleared, or a late notice would call a dead object.
    gadget->set_on_activate(nullptr);
    gadget->set_on_deactivate(nullptr);
    gadget->set_on_event(nullptr);
}

// A gadget that leaves its controllers to someone else.
class Leaver : public zGadgetBase {
public:
    void get_bounds(int& l, int& t, int& r, int& b) const override { l = t = r = b = 0; }
    void draw(zSurfaceBase&, int) override {}
};

TEST_F(GadgetBaseTest, ControllersOutlivingTheirGadgetForgetIt) {
    auto* gadget = new Leaver;
    auto* keys = new zKeyboardControl(gadget, gadget, true);
    auto* mouse = new zMouseControl(gadget, nullptr, 0, true, zMouse::no_cursor);
    gadget->attach_controller(keys);
    gadget->attach_controller(mouse);
    delete gadget;
    // Deleting the gadget must clear these back pointers, since the controllers live on and would
    // otherwise report to freed memory.
    EXPECT_EQ(keys->get_owner(), nullptr);
    EXPECT_EQ(mouse->get_owner(), nullptr);
    EXPECT_EQ(mouse->get_drawable(), nullptr);
    keys->set_active(true);  // nobody to tell
    delete keys;
    delete mouse;
}

TEST_F(GadgetBaseTest, TheClassIsAbstract) {
    // It never joins a tree. The qualified calls below run the zGadgetBase versions directly,
    // whatever a derived class overrides.
    TestGadget gadget("g", 0, 0, 1, 1);
    EXPECT_EQ(gadget.zGadgetBase::get_class_id(), 268);
    EXPECT_TRUE(gadget.is_kind_of(39));
    try {
        gadget.zGadgetBase::new_instance(1);
        FAIL() << "no exception";
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(std::string(e.get_message().c_str()),
                  "zGadgetBase - new_instance cannot be called for an abstract class!");
        EXPECT_EQ(e.get_severity(), 4);
    }
}

}  // namespace
