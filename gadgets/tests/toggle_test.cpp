/*
 * Drives a toggle button in a test window with scripted mouse and keyboard input, then checks its
 * state, its log and its drawn pixels. The logging subclass and the action set by the fixture
 * write into one shared log, so a single comparison covers both which hooks ran and in what order.
 * Loops that reuse the window have the old toggle taken out and deleted before the next round.
 */
#include "gadgets/toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "gadgets/tests/gadget_harness.h"
#include "ui/draw_rectangle.h"

namespace {

using gadget_test::zCall;
using Log = std::vector<std::string>;

const zColour red(200, 0, 0);
const zColour green(0, 200, 0);
const zColour blue(0, 0, 200);
const zColour yellow(200, 200, 0);

class zLoggedToggle : public zToggle {
public:
    using zToggle::zToggle;
    void on_switched_on() override {
        if (log != nullptr) log->push_back("on");
    }
    void on_switched_off() override {
        if (log != nullptr) log->push_back("off");
    }
    Log* log = nullptr;
};

zDrawBase* square(const zColour& colour) {
    return new zDrawRectangle(0, 0, 10, 10, colour, true);
}

class ToggleTest : public gadget_test::GadgetHarness {
protected:
    // At (20, 20); faces 10 x 10: off red, on green, pressed blue, on-pressed yellow.
    zLoggedToggle* add_toggle(bool on_faces = true, bool pressed_faces = true) {
        auto* toggle = add(new zLoggedToggle(
            square(red), on_faces ? square(green) : nullptr, pressed_faces ? square(blue) : nullptr,
            on_faces && pressed_faces ? square(yellow) : nullptr, 20, 20));
        toggle->log = &log;
        // The action reads the state when it runs, not when it is set, so "click sees 1" after
        // "on" proves that the flip came first.
        toggle->set_action(new zCall([this, toggle] {
            log.push_back("click sees " + std::to_string(toggle->get_state()));
        }));
        return toggle;
    }
    Log log;
};

TEST_F(ToggleTest, EveryCompletedClickFlipsTheStateBeforeTheAction) {
    struct Case {
        const char* script;
        int state;
        Log expected;
    };
    // A click counts when press and release both land on the toggle: pressing at 25,25 and
    // releasing at 100,100 leaves the state at 0 and the log empty, and so does the reverse.
    // Escape while Enter is held cancels in the same way.
    const std::vector<Case> cases{
        {"move 25,25; click left", 1, {"on", "click sees 1"}},
        {"move 25,25; click left; click left", 0, {"on", "click sees 1", "off", "click sees 0"}},
        {"move 25,25; press left; move 100,100; release left", 0, {}},
        {"move 100,100; press left; move 25,25; release left", 0, {}},
        {"key Tab; key Enter", 1, {"on", "click sees 1"}},
        {"key Tab; key down Enter; key Escape; key up Enter", 0, {}},
        // Both clicks of a double click count.
        {"move 25,25; double left", 0, {"on", "click sees 1", "off", "click sees 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        zToggle* toggle = add_toggle();
        run(c.script);
        EXPECT_EQ(toggle->get_state(), c.state);
        EXPECT_EQ(log, c.expected);
        // Parks the pointer away from (20, 20), so that the next toggle does not appear under it.
        run("move 300,190");
        delete window().remove_drawable(toggle);
        log.clear();
    }
}

TEST_F(ToggleTest, SetStateCallsItsHookEvenWithoutAChange) {
    zToggle* toggle = add_toggle();
    toggle->set_state(1);
    toggle->set_state(1);
    toggle->set_state(0);
    toggle->toggle();
    EXPECT_EQ(log, (Log{"on", "on", "off", "on"}));
    EXPECT_EQ(toggle->get_state(), 1);
}

TEST_F(ToggleTest, TheFaceFollowsStateAndPress) {
    struct Case {
        int state;
        bool pressed;
        bool pressed_faces;
        zColour colour;
        int shift;
    };
    // Faces start one pixel in from (20, 20). Pressed without pressed faces, the ordinary face
    // moves one pixel further, so off and pressed then gives red from (22, 22).
    const std::vector<Case> cases{
        {1, false, true, green, 1}, {1, true, true, yellow, 1}, {1, true, false, green, 2},
        {0, false, true, red, 1},   {0, true, true, blue, 1},   {0, true, false, red, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + (c.pressed ? " pressed" : "") +
                     (c.pressed_faces ? "" : " without pressed faces"));
        zToggle* toggle = add_toggle(true, c.pressed_faces);
        toggle->set_state(c.state);
        if (c.pressed) run("move 25,25; press left");
        const gadget_test::Face face = frame_face(20 + c.shift, 20 + c.shift, 10, 10);
        // All 100 pixels of the 10 x 10 area must match and the pixel diagonally before its corner
        // must not, which pins the face to that exact offset.
        EXPECT_EQ(face.count(packed(c.colour)), 100) << face;
        EXPECT_NE(pixel(20 + c.shift - 1, 20 + c.shift - 1), packed(c.colour));
        run("release left; move 300,190");
        delete window().remove_drawable(toggle);
    }
}

TEST_F(ToggleTest, WithoutOnFacesBothStatesLookAlike) {
    zToggle* toggle = add_toggle(false, false);
    const gadget_test::Face off = frame_face(18, 18, 20, 20);
    toggle->set_state(1);
    EXPECT_EQ(frame_face(18, 18, 20, 20), off);
}

TEST_F(ToggleTest, ControllersAreBuiltOnceAndACopyHasItsOwn) {
    zToggle* toggle = add_toggle();
    ASSERT_EQ(toggle->get_controllers().size(), 2u);
    auto* copy = static_cast<zToggle*>(toggle->new_instance(1));
    ASSERT_EQ(copy->get_controllers().size(), 2u);
    for (zInputBase* mine : copy->get_controllers())
        for (zInputBase* theirs : toggle->get_controllers()) EXPECT_NE(mine, theirs);
    EXPECT_NE(copy->get_on_content(), toggle->get_on_content());
    EXPECT_EQ(copy->get_on_content()->get_parent(), copy);
    EXPECT_EQ(copy->get_children().length(), 4u);
    // Set apart from the original at (20, 20), so that the click at (105, 25) lands on the copy
    // alone.
    copy->set_position(100, 20);
    add(copy);
    // One click, one flip: a second set of controllers would flip it twice.
    run("move 105,25; click left");
    EXPECT_EQ(copy->get_state(), 1);
    EXPECT_EQ(toggle->get_state(), 0);
    EXPECT_THROW(copy->new_instance(2), zSimpleEx);
}

TEST_F(ToggleTest, TheActionMayDeleteTheToggle) {
    for (const char* script : {"move 25,25; click left", "key Tab; key Enter"}) {
        SCOPED_TRACE(script);
        zToggle* toggle = add_toggle();
        int runs = 0;
        // The toggle is gone when this action returns, so the rest of the click must not touch it.
        // The later click and Enter check that nothing still reaches it.
        toggle->set_action(new zCall([&] {
            ++runs;
            delete window().remove_drawable(toggle);
        }));
        run(script);
        run("move 200,150; click left; key Enter");
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(ToggleTest, HiddenWhilePressedItNeitherFlipsNorClicks) {
    zToggle* toggle = add_toggle();
    run("move 25,25; press left");
    // Taking the toggle out drops the press and adding it again does not restore it, so the
    // release at (26, 26) completes nothing.
    window().remove_drawable(toggle);
    EXPECT_FALSE(toggle->is_pressed());
    add(toggle);
    run("move 26,26; release left");
    EXPECT_EQ(toggle->get_state(), 0);
    EXPECT_TRUE(log.empty());
}

}  // namespace
