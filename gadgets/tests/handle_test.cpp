/*
 * Drives a zHandle with scripted mouse input in a test window and checks where it ends up and
 * which hooks it calls, in what order. zLoggedHandle turns its hooks into log entries and can then
 * run an action, which is how a test deletes the handle from inside its own report. Handles built
 * by the fixture's make share one log, so tests that loop over cases clear it and take the old
 * handle out of the window before the next round. The scripts cover moving inside a parent, moving
 * the whole window, cancelling, hiding, deleting and copying.
 */
#include "gadgets/handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "gadgets/tests/gadget_harness.h"
#include "ui/draw_group.h"

namespace {

using Log = std::vector<std::string>;

// The overrides do not call zHandle's own hooks, so the movement the tests see does not depend on
// them.
class zLoggedHandle : public zHandle {
public:
    using zHandle::zHandle;
    void on_double_click() override { note("double", "double"); }
    void on_drag_start() override { note("start", "start"); }
    void on_drag(int x, int y) override {
        note("drag " + std::to_string(x) + "," + std::to_string(y), "drag");
    }
    void on_drag_end() override { note("end", "end"); }

    Log* log = nullptr;
    // Runs after the hook of that name has logged.
    std::function<void(const std::string& hook)> after;

private:
    // The entry carries the coordinates while hook is the bare name, so an action can wait for
    // "drag" whatever the position. The action comes last because it may delete the handle, and no
    // member may be touched after that.
    void note(const std::string& entry, const std::string& hook) {
        if (log != nullptr) log->push_back(entry);
        if (after) after(hook);
    }
};

class HandleTest : public gadget_test::GadgetHarness {
protected:
    template <class... A>
    zLoggedHandle* make(A... args) {
        auto* handle = new zLoggedHandle(args...);
        // Set before the handle reaches the window, so no hook can run unlogged.
        handle->log = &log;
        return handle;
    }
    vxp::Rect window_rect() {
        vxp::Rect rect;
        EXPECT_TRUE(vxp::get_window_rect(handle(), rect));
        return rect;
    }
    Log log;
};

TEST_F(HandleTest, DraggingMovesTheHandleInsideItsParent) {
    // In a group at (100, 50): the handle's parent coordinates are not the window's.
    auto* group = add(new zDrawGroup(100, 50));
    // At (10, 10) in the group the handle is at (110, 60) in the window, so the press at 115,65
    // grabs it 5,5 from its corner. The move to 125,70 then gives 125 - 100 - 5 = 20 and 70 - 50 -
    // 5 = 15.
    zLoggedHandle* h = make(10, 10, 20, 10);
    group->add_child(h);
    run("move 115,65; press left; move 125,70; move 135,80; release left");
    EXPECT_EQ(log, (Log{"start", "drag 20,15", "drag 30,25", "end"}));
    EXPECT_EQ(h->get_bounding_box(), zRectangle(30, 25, 50, 35));
    EXPECT_FALSE(h->is_dragging());
    // The pointer now finds it at its new place.
    log.clear();
    // Now the grab is 15,10 from the corner: 140 - 100 - 15 = 25 and 80 - 50 - 10 = 20.
    run("move 145,85; press left; move 140,80; release left");
    EXPECT_EQ(log, (Log{"start", "drag 25,20", "end"}));
}

TEST_F(HandleTest, DragScripts) {
    struct Case {
        const char* script;
        Log expected;
        int x, y;
    };
    // Every left press on the handle reports a start, so a double click logs two before its
    // double. An end is reported just when the handle finishes somewhere else than it began. The
    // presses at 15,15 grab it 5,5 in, hence 30,30 gives 25,25, and positions are not clamped:
    // 400,-20 gives 395,-25.
    const std::vector<Case> cases{
        {"move 15,15; click left", {"start"}, 10, 10},
        // Back where it began: no end reported.
        {"move 15,15; press left; move 30,30; move 15,15; release left",
         {"start", "drag 25,25", "drag 10,10"},
         10,
         10},
        {"move 15,15; double left", {"start", "start", "double"}, 10, 10},
        {"move 15,15; double down left; move 20,17; release left",
         {"start", "start", "double", "drag 15,12", "end"},
         15,
         12},
        // Out of the window while held: the moves still come.
        {"move 15,15; press left; move 400,-20; release left",
         {"start", "drag 395,-25", "end"},
         395,
         -25},
        {"move 100,100; press left; move 15,15; release left", {}, 10, 10},
        {"move 15,15; press right; move 30,30; release right", {}, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        zLoggedHandle* h = add(make(10, 10, 20, 10));
        run(c.script);
        // With nothing held any more, another release must add nothing to the log compared next.
        run("release left");
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(h->get_x(), c.x);
        EXPECT_EQ(h->get_y(), c.y);
        // Takes the pointer away, so that the next handle, put at the same place, is entered from
        // outside.
        run("move 300,190");
        delete window().remove_drawable(h);
        log.clear();
    }
}

TEST_F(HandleTest, InWindowModeTheWholeWindowFollowsThePointerOnTheScreen) {
    // The last argument turns on window mode, in which the window is moved and the handle keeps
    // its place in it.
    zLoggedHandle* h = add(make(0, 0, window_width, 20, true));
    EXPECT_EQ(h->get_moved_window(), &window());
    // Client (10, 5) is screen (50, 35).
    run("move 10,5; press left; move screen 150,135");
    // The pointer went from screen (50, 35) to (150, 135), so the window moves by 100 both ways.
    // The logged drag is the window's new origin: 150 - 10 and 135 - 5.
    EXPECT_EQ(window_rect().left, window_x + 100);
    EXPECT_EQ(window_rect().top, window_y + 100);
    // Far outside the window where it now stands.
    run("move screen 10,300");
    EXPECT_EQ(window_rect().left, window_x - 40);
    EXPECT_EQ(window_rect().top, window_y + 265);
    EXPECT_EQ(window_rect().right - window_rect().left, window_width);
    run("release left");
    EXPECT_EQ(log, (Log{"start", "drag 140,130", "drag 0,295", "end"}));
    EXPECT_FALSE(h->is_dragging());
}

TEST_F(HandleTest, ACancelledDragPutsBackWhatItMoved) {
    for (bool window_mode : {false, true}) {
        SCOPED_TRACE(window_mode ? "window" : "drawable");
        zLoggedHandle* h = add(make(10, 10, 20, 10, window_mode));
        run("move 15,15; press left; move screen 200,200");
        ASSERT_TRUE(h->is_dragging());
        h->end_drag(true);
        EXPECT_FALSE(h->is_dragging());
        EXPECT_EQ(h->get_bounding_box(), zRectangle(10, 10, 30, 20));
        EXPECT_EQ(window_rect().left, window_x);
        EXPECT_EQ(window_rect().top, window_y);
        // Both modes end at screen (200, 200). The window's origin would be 200 - 15 = 185; the
        // drawable is counted inside the window, whose origin is at (40, 30): 200 - 40 - 5 = 155
        // and 200 - 30 - 5 = 165. A cancelled drag logs no end.
        EXPECT_EQ(log, (Log{"start", window_mode ? "drag 185,185" : "drag 155,165"}));
        run("release left; move 300,190");
        delete window().remove_drawable(h);
        log.clear();
    }
}

TEST_F(HandleTest, HiddenDuringADragItCancelsAndForgetsThePress) {
    zLoggedHandle* h = add(make(10, 10, 20, 10));
    run("move 15,15; press left; move 30,30");
    // Removing it in mid-drag, when it stands at 25,25, has to put it back at 10,10.
    window().remove_drawable(h);
    EXPECT_FALSE(h->is_dragging());
    EXPECT_FALSE(h->get_mouse_control()->is_pressed());
    EXPECT_EQ(h->get_x(), 10);
    add(h);
    log.clear();
    // Moves over it with the button still down do not drag.
    run("move 16,16; move 25,25; release left; move 20,12");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(h->get_x(), 10);
}

TEST_F(HandleTest, EachHookMayDeleteTheHandle) {
    struct Case {
        const char* hook;
        const char* script;
    };
    const std::vector<Case> cases{
        {"start", "move 15,15; press left"},
        {"drag", "move 15,15; press left; move 20,20"},
        {"end", "move 15,15; press left; move 20,20; release left"},
        {"double", "move 15,15; double left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        zLoggedHandle* h = add(make(10, 10, 20, 10));
        int deletions = 0;
        h->after = [&, hook = std::string(c.hook)](const std::string& which) {
            if (which != hook) return;
            ++deletions;
            // This has to be the last step: h->after holds this very closure and is destroyed with
            // the handle.
            delete window().remove_drawable(h);
        };
        run(c.script);
        // The rest of the gesture arrives with the handle gone; none of it may reach the handle or
        // call the hook again.
        run("move 25,25; release left; move 300,190");
        EXPECT_EQ(deletions, 1);
        log.clear();
    }
}

TEST_F(HandleTest, ACopyHasItsOwnController) {
    zLoggedHandle* h = add(make(10, 10, 20, 10));
    auto* copy = static_cast<zHandle*>(h->new_instance(1));
    ASSERT_NE(copy->get_mouse_control(), nullptr);
    EXPECT_NE(copy->get_mouse_control(), h->get_mouse_control());
    EXPECT_EQ(copy->get_mouse_control()->get_owner(), copy);
    ASSERT_EQ(copy->get_controllers().size(), 1u);
    // The original goes first, so the drag below shows that the copy leans on nothing of it.
    delete window().remove_drawable(h);
    copy->set_position(50, 50);
    add(copy);
    run("move 55,55; press left; move 65,60; release left");
    EXPECT_EQ(copy->get_bounding_box(), zRectangle(60, 55, 80, 65));
    EXPECT_THROW(copy->new_instance(0), zSimpleEx);
}

TEST_F(HandleTest, TheFaceIsARaisedBevelOverTheButtonFace) {
    add(make(10, 10, 20, 10));
    const gadget_test::Face face = frame_face(10, 10, 20, 10);
    EXPECT_EQ(face.at(0, 0), packed(zColour::button_highlight_colour)) << face;
    EXPECT_EQ(face.at(19, 9), packed(zColour::button_shadow_colour)) << face;
    // A bevel one pixel wide leaves 18 x 8 = 144 pixels of the 20 x 10 face in the plain colour.
    EXPECT_EQ(face.count(packed(zColour::button_face_colour)), 18 * 8) << face;
}

}  // namespace
