/*
 * Drives a gadget harness with short text scripts and compares what a recording gadget logged, in
 * order, with the expected lines. The pointer, tick and key tests nest a gadget in a group, give
 * it mouse or key handling, run a script and check the log. The log keeps growing across runs, so
 * it is cleared wherever a check should cover only the latest script. The parser is also called
 * directly, for scripts it must refuse and for the steps it yields, and the last test reads pixels
 * instead of the log.
 */
#include "gadgets/tests/gadget_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/draw_group.h"
#include "ui/draw_rectangle.h"
#include "ui/tests/input_test_support.h"
#include "ui/text.h"

namespace {

using gadget_test::GadgetHarness;
using input_test::Log;
using input_test::TestGadget;

class HarnessTest : public GadgetHarness {
protected:
    // A gadget at (20, 10)-(60, 30) in a group at (100, 50): window (120, 60)-(160, 80).
    TestGadget* add_nested_gadget(const std::string& name) {
        auto* group = add(new zDrawGroup(100, 50));
        auto* gadget = new TestGadget(name, 20, 10, 60, 30, &log);
        group->add_child(gadget);
        return gadget;
    }
    // Shared by the gadgets of one test; the name at the front of an entry tells which gadget
    // wrote it.
    Log log;
};

TEST_F(HarnessTest, PointerStepsReachTheControlInItsGadgetsParentCoordinates) {
    TestGadget* gadget = add_nested_gadget("g");
    gadget->add_mouse();
    run("move 130,65; press left; move 300,150; release left; move 10,10");
    // The group's origin is taken off: 130,65 becomes 30,15. While the button is held, moves still
    // arrive at 200,100, far outside the gadget, and the leave comes only after the release.
    const Log expected{"g enter",        "g move 30,15",      "g left down 30,15",
                       "g move 200,100", "g left up 200,100", "g leave"};
    EXPECT_EQ(log, expected);
}

TEST_F(HarnessTest, ButtonStepsTable) {
    struct Case {
        const char* script;
        Log expected;
    };
    const std::vector<Case> cases{
        {"click left 125,70", {"g left down 25,20", "g left up 25,20"}},
        {"press left 125,70; move 400,300; release left",
         {"g left down 25,20", "g move 300,250", "g left up 300,250"}},
        {"double left 125,70",
         {"g left down 25,20", "g left up 25,20", "g left double 25,20", "g left up 25,20"}},
        {"double down left 125,70; release left",
         {"g left down 25,20", "g left up 25,20", "g left double 25,20", "g left up 25,20"}},
        {"click right 125,70", {"g right down 25,20", "g right up 25,20"}},
        {"press middle 125,70; release middle", {"g middle down 25,20", "g middle up 25,20"}},
        // Presses of separate steps never pair up into a double click.
        {"click left 125,70; click left 125,70",
         {"g left down 25,20", "g left up 25,20", "g left down 25,20", "g left up 25,20"}},
    };
    TestGadget* gadget = add_nested_gadget("g");
    gadget->add_mouse();
    // Gets the enter logged before the first case, so that the clear in the loop drops it.
    run("move 125,70");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        log.clear();
        run(c.script);
        EXPECT_EQ(log, c.expected);
        // The second case ends at 400,300, off the gadget. Coming back here keeps the resulting
        // entries out of the next case, which clears the log first.
        run("move 125,70");
    }
}

TEST_F(HarnessTest, TicksStepTheClockAndReachTheHotControl) {
    TestGadget* gadget = add_nested_gadget("g");
    gadget->add_mouse();
    run("move 130,65");
    log.clear();
    run("tick 40; tick 0; frame; tick 15");
    // The frame step shows up as a tick of 0, so it passes no time.
    EXPECT_EQ(log, (Log{"g tick 40", "g tick 0", "g tick 0", "g tick 15"}));
}

TEST_F(HarnessTest, KeyStepsGoThroughTheFocusAndTheFilter) {
    TestGadget* first = add_nested_gadget("a");
    TestGadget* second = add_nested_gadget("b");
    first->add_keys();
    second->add_keys();
    // The focus moves before the key reaches the handlers.
    run("key Tab");
    ASSERT_EQ(log, (Log{"a focus", "a key 9", "a key up 9"}));
    log.clear();
    run("text 'x;y'; key down Enter; key repeat Enter; key up Enter");
    // The quoted semicolon arrives as character 59 instead of ending the step.
    EXPECT_EQ(log, (Log{"a char 120", "a char 59", "a char 121", "a key 13", "a key 13 repeat",
                        "a key up 13"}));
    log.clear();
    run("key Tab");
    EXPECT_EQ(log, (Log{"a blur", "b focus", "b key 9", "b key up 9"}));
    log.clear();
    // Shift goes down before the key and up after it.
    run("key shift+Tab");
    // Shift goes down while b still has the focus, but its release reaches a, because Tab moved
    // the focus in between.
    EXPECT_EQ(log, (Log{"b key 16", "b blur", "a focus", "a key 9", "a key up 9", "a key up 16"}));
    log.clear();
    run("key ctrl+shift+A");
    // Modifiers go down in the order written and come up in reverse, around the key itself.
    EXPECT_EQ(log, (Log{"a key 17", "a key 16", "a key 65", "a key up 65", "a key up 16",
                        "a key up 17"}));
    EXPECT_EQ(zKeyboard::get_modifiers(), 0);
}

TEST_F(HarnessTest, ScriptsThatCannotBeReadFailAndSayWhy) {
    const std::vector<std::string> bad{
        "wobble",  "move 10", "move 1,2,3", "press sideways", "key",     "key ctrl+Nope",
        "key A+B", "text ab", "tick -3",    "tick soon",      "frame 2",
    };
    for (const std::string& script : bad) {
        SCOPED_TRACE(script);
        EXPECT_THROW(gadget_test::parse_script(script), std::invalid_argument);
    }
    // Empty steps between or after semicolons are skipped, so this yields three steps, and double
    // quotes protect a semicolon too.
    const auto steps = gadget_test::parse_script(" move screen 5,6 ;; key up F12; text \"a;b\";");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, gadget_test::StepKind::move_screen);
    EXPECT_EQ(*steps[0].point, (vxp::Point{5, 6}));
    EXPECT_EQ(steps[1].key, vxp::vk::f1 + 11);
    EXPECT_EQ(steps[1].phase, gadget_test::KeyPhase::up);
    EXPECT_EQ(steps[2].text, "a;b");
}

TEST_F(HarnessTest, ScreenMovesFollowTheWindow) {
    TestGadget* gadget = add_nested_gadget("g");
    gadget->add_mouse();
    run("move screen 170,100");
    EXPECT_EQ(pointer(), (vxp::Point{170 - window_x, 100 - window_y}));
    // Window position 130,70 less the group's 100,50 gives 30,20.
    EXPECT_EQ(log, (Log{"g enter", "g move 30,20"}));
}

TEST_F(HarnessTest, FacesReadThePresentedFrame) {
    const zColour red(200, 0, 0);
    add(new zDrawRectangle(10, 10, 20, 5, red, true));
    add(new zText(zString("ab"), 50, 40, zColour(0, 0, 200), gadget_test::test_font()));
    const gadget_test::Face whole = frame_face(0, 0, window_width, window_height);
    // 20 x 5 pixels; the right and bottom edges are exclusive, so the last red pixel is 29,14.
    EXPECT_EQ(whole.count(packed(red)), 100);
    EXPECT_EQ(pixel(10, 10), packed(red));
    EXPECT_EQ(pixel(29, 14), packed(red));
    EXPECT_NE(pixel(30, 14), packed(red));
    // The fixed font: two cells 6 wide, 10 high.
    const gadget_test::Face text = face(49, 39, 14, 12);
    EXPECT_EQ(text.count(packed(zColour(0, 0, 200))), 12 * 10);
    // A row is 14 letters and a newline, hence the steps of 15. The face starts one pixel outside
    // the text, so the first row is all background and the second has 12 text pixels between two
    // background ones.
    EXPECT_EQ(text.picture().substr(0, 15), "aaaaaaaaaaaaaa\n");
    EXPECT_EQ(text.picture().substr(15, 15), "abbbbbbbbbbbba\n");
    EXPECT_EQ(whole, frame_face(0, 0, window_width, window_height));
}

}  // namespace
