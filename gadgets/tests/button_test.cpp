/*
 * Plays scripted mouse, keyboard and clock input against real buttons in a test window and
 * compares what they report with an expected sequence. The fixture hooks a logging function object
 * to the report slots and a subclass logs the repeated presses, so one shared log shows the order
 * of events across both routes. The table tests build a fresh button per case, run the script,
 * check the log and the pressed state, then take the button out and clear the log so that nothing
 * carries over. Other tests read pixels back from the drawn frame to check sizes, faces and the
 * focus mark.
 */
#include "gadgets/button.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "gadgets/tests/gadget_harness.h"
#include "ui/draw_group.h"
#include "ui/draw_rectangle.h"

namespace {

using gadget_test::Face;
using gadget_test::zCall;
using Log = std::vector<std::string>;

// Logs its repeated presses as well as what the function objects report.
class zLoggedButton : public zButton {
public:
    using zButton::zButton;
    // Overrides the virtual call instead of using a function object, and does not pass the call on
    // to zButton. A copy made with new_instance is a plain zButton, so this entry is missing from
    // a copy's log.
    void after_press() override {
        if (log != nullptr) log->push_back("after");
    }
    // Null until add_button sets it, which is why after_press tests it first. It points into the
    // fixture and is not owned.
    Log* log = nullptr;
};

class ButtonTest : public gadget_test::GadgetHarness {
protected:
    // "OK" in the fixed font: 12 x 10, so the button is 20 x 16 at (20, 20).
    zLoggedButton* add_button(int x = 20, int y = 20, const char* text = "OK") {
        // The window holds the button from here on; a test that wants it gone takes it out with
        // remove_drawable and deletes it. With the default place, (25, 25) in the scripts is
        // inside the button and (100, 100) is outside.
        auto* button =
            add(new zLoggedButton(zString(text), x, y, nullptr, gadget_test::test_font()));
        button->log = &log;
        watch(button);
        return button;
    }
    // Each slot gets an object of its own, and the button takes it over. A test may later replace
    // a single slot, as the deletion and focus tests do, and the other four go on logging.
    void watch(zButton* button) {
        button->set_on_press(note("press"));
        button->set_on_double_click(note("double"));
        button->set_action(note("click"));
        button->set_on_mouse_over(note("over"));
        button->set_on_mouse_out(note("out"));
    }
    zFuncBase* note(std::string what) {
        // The text is captured by value because the object runs long after this call has returned.
        return new zCall([this, what] { log.push_back(what); });
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const std::string& entry : log) n += entry == what;
        return n;
    }
    Log log;
};

TEST_F(ButtonTest, TheTextButtonTakesItsSizeFromTheText) {
    zButton* button = add_button();
    EXPECT_EQ(button->get_width(), 20);
    EXPECT_EQ(button->get_height(), 16);
    // The box runs from the position to position plus size: 20 + 20 = 40 across and 20 + 16 = 36
    // down. The mouse scripts rely on the point (40, 36) still belonging to the button.
    EXPECT_EQ(button->get_bounding_box(), zRectangle(20, 20, 40, 36));
    EXPECT_EQ(button->get_class_id(), 279);
    EXPECT_TRUE(button->is_kind_of(zGadgetBase::class_id));
}

TEST_F(ButtonTest, MouseScripts) {
    struct Case {
        const char* script;
        Log expected;
        // Whether the script leaves the button held. This is true just for the last case, which
        // ends without a release.
        bool pressed_after;
    };
    const std::vector<Case> cases{
        {"move 25,25; press left; release left", {"over", "press", "after", "click"}, false},
        // The bottom-right edge belongs to the button.
        {"move 40,36; click left", {"over", "press", "after", "click"}, false},
        {"move 25,25; press left; move 100,100; release left",
         {"over", "press", "after", "out"},
         false},
        // Back in before the release: pressed again, and the release clicks.
        {"move 25,25; press left; move 100,100; move 26,26; release left",
         {"over", "press", "after", "out", "over", "press", "after", "click"},
         false},
        // Pressed elsewhere and released over the button: not the button's press.
        {"move 100,100; press left; move 25,25; release left", {}, false},
        {"move 25,25; double left",
         {"over", "press", "after", "click", "press", "after", "double", "click"},
         false},
        {"move 25,25; press right; release right; press middle; release middle", {"over"}, false},
        // Leaving a button that is not pressed tells once.
        {"move 25,25; move 100,100; move 110,110", {"over", "out"}, false},
        {"move 25,25; press left", {"over", "press", "after"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        zButton* button = add_button();
        run(c.script);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(button->is_pressed(), c.pressed_after);
        // The last case still holds the mouse button, so it is let go before the button is
        // deleted. The pointer is moved away because the next button stands in the same place and
        // must get its own "over". Whatever this logs is dropped by the clear below.
        run("release left; move 300,190");
        delete window().remove_drawable(button);
        log.clear();
    }
}

TEST_F(ButtonTest, KeyboardScripts) {
    struct Case {
        const char* script;
        Log expected;
    };
    const std::vector<Case> cases{
        {"key Enter", {"press", "after", "click"}},
        {"key down Enter; key repeat Enter; key up Enter", {"press", "after", "after", "click"}},
        {"key down Enter; key Escape; key up Enter", {"press", "after"}},
        {"key Escape", {}},
        {"key shift+Enter", {}},
        {"key ctrl+Enter", {}},
        {"key Space", {}},
        // Enter released that went down before the button had the focus.
        {"key Tab; key down Enter; key Tab; key up Enter", {}},
    };
    // Two buttons are needed so that Tab has somewhere to go. In the last case Tab moves the focus
    // to the neighbour, Enter goes down there, Tab returns, and the release arrives at a button
    // that never saw the press. The neighbour has no function objects, so its own press leaves the
    // log empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        zButton* button = add_button();
        // An untouched neighbour before it in the focus order.
        zButton* other =
            add(new zButton(zString("X"), 100, 100, nullptr, gadget_test::test_font()));
        run("key Tab");
        ASSERT_TRUE(button->has_keyboard_focus());
        log.clear();
        run(c.script);
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(button->is_pressed());
        delete window().remove_drawable(other);
        delete window().remove_drawable(button);
        log.clear();
    }
}

TEST_F(ButtonTest, HoldingRepeatsAfterTheDelayThenEveryInterval) {
    // A static setting and not one of this button, so a test that counts milliseconds sets it
    // before it starts.
    zKeyboard::set_repeat_settings(1, 31);  // 500 ms, then 31 ms
    add_button();
    run("move 25,25; press left");
    ASSERT_EQ(count("after"), 1);
    // The counts in this test fit repeats due at 500, 531 and 562 ms of holding, each given once
    // the held time has gone past its due time. At exactly 500 nothing comes yet; at 531 the first
    // one does, and at 546 the second, 15 ms late. At 562 the third is still waiting, and at 563
    // it comes.
    run("tick 499; tick 1");
    EXPECT_EQ(count("after"), 1);
    run("tick 31");
    EXPECT_EQ(count("after"), 2);
    // 15 ms late: the next is due 16 ms on.
    run("tick 15");
    EXPECT_EQ(count("after"), 3);
    run("tick 15; tick 1");
    EXPECT_EQ(count("after"), 3);
    run("tick 1");
    EXPECT_EQ(count("after"), 4);
    // Out of the button nothing repeats.
    run("move 100,100; tick 100; tick 100");
    EXPECT_EQ(count("after"), 4);
    run("release left");
    EXPECT_EQ(count("press"), 1);
    EXPECT_EQ(count("click"), 0);
}

TEST_F(ButtonTest, LosingItsHoldWhilePressedReleasesWithoutAClick) {
    struct Case {
        const char* name;
        const char* press;
        std::function<void(zButton*)> lose;
    };
    const std::vector<Case> cases{
        {"hidden while the mouse holds it", "move 25,25; press left",
         [this](zButton* b) { window().remove_drawable(b); }},
        {"hidden while Enter holds it", "key Tab; key down Enter",
         [this](zButton* b) { window().remove_drawable(b); }},
        {"mouse control disabled", "move 25,25; press left",
         [](zButton* b) { b->get_mouse_control()->set_enabled(false); }},
        {"focus taken while Enter holds it", "key Tab; key down Enter",
         [](zButton* b) { b->set_keyboard_focus(false); }},
        {"focus taken while the mouse holds it", "move 25,25; key Tab; press left",
         [](zButton* b) { b->set_keyboard_focus(false); }},
    };
    // Each way of losing the hold must clear three states together: the pressed look, the mouse
    // control's hold and the keyboard control's hold. A hold left behind in one of them would turn
    // a later release into a click.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zButton* button = add_button();
        run(c.press);
        ASSERT_TRUE(button->is_pressed());
        c.lose(button);
        EXPECT_FALSE(button->is_pressed());
        EXPECT_FALSE(button->get_mouse_control()->is_holding());
        EXPECT_FALSE(button->get_keyboard_control()->is_held());
        // Two of the cases took the button out of the window without deleting it. It goes back in
        // so that the following input can reach it and would show a leftover hold.
        if (button->get_parent() == nullptr) add(button);
        button->get_mouse_control()->set_enabled(true);
        // Nothing stale: the release that follows does not click, and the
        // pointer moving on does not press again.
        run("move 26,26; release left; key up Enter; move 27,27");
        EXPECT_EQ(count("click"), 0);
        // The one press is from the start of the case. A second would mean that moving over the
        // button with the mouse button still down had started a new press.
        EXPECT_EQ(count("press"), 1);
        EXPECT_FALSE(button->is_pressed());
        run("release left; move 300,190");
        delete window().remove_drawable(button);
        log.clear();
    }
}

// A press report that gives the keyboard focus to another gadget (a drop-down
// opening its list) keeps the mouse's hold, so that the release still clicks;
// a hold by Enter, whose release goes to the new focus, ends without one.
TEST_F(ButtonTest, APressReportThatHandsTheFocusOnKeepsOnlyTheMousesHold) {
    zKeyboard::set_repeat_settings(1, 31);  // 500 ms, then 31 ms
    struct Case {
        const char* script;
        Log expected;
    };
    const std::vector<Case> cases{
        {"move 25,25; press left; release left", {"over", "press", "after", "click"}},
        {"move 25,25; press left; tick 500; tick 31; release left",
         {"over", "press", "after", "after", "click"}},
        {"move 25,25; press left; move 100,100; release left", {"over", "press", "after", "out"}},
        {"key Tab; key down Enter; key up Enter", {"press", "after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        zButton* button = add_button();
        zButton* other =
            add(new zButton(zString("X"), 150, 150, nullptr, gadget_test::test_font()));
        // Replaces the "press" object set by add_button, so it logs the word itself before it
        // moves the focus. The timing matters: focus lost during the press report leaves the
        // mouse's hold alone, while focus taken later ends it, as the test before this one shows.
        button->set_on_press(new zCall([this, other] {
            log.push_back("press");
            other->set_keyboard_focus(true);
        }));
        run(c.script);
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(button->is_pressed());
        // The click that ends a mouse press does not bring the focus back to the button; it stays
        // where the report put it.
        EXPECT_TRUE(other->has_keyboard_focus());
        run("release left; move 300,190");
        delete window().remove_drawable(other);
        delete window().remove_drawable(button);
        log.clear();
    }
}

TEST_F(ButtonTest, EachReportMayDeleteTheButton) {
    struct Case {
        const char* report;
        const char* script;
    };
    const std::vector<Case> cases{
        {"over", "move 25,25"},
        {"press", "move 25,25; press left"},
        {"click", "move 25,25; click left"},
        {"double", "move 25,25; double left"},
        {"out", "move 25,25; move 100,100"},
        {"out", "move 25,25; press left; move 100,100"},
        {"over", "move 25,25; press left; move 100,100; move 25,25"},
        {"press", "key Tab; key Enter"},
        {"click", "key Tab; key Enter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report) + ": " + c.script);
        zButton* button = add_button();
        int deletions = 0;
        // Captures the locals of this round by reference, which works because the script that sets
        // it off also runs within the round. There is no delete at the end of the loop since the
        // report has already done it.
        auto* deleter = new zCall([&] {
            ++deletions;
            delete window().remove_drawable(button);
            // The running function object outlives its button to the end of the run.
            log.push_back("after delete");
        });
        const std::string which = c.report;
        if (which == "over") button->set_on_mouse_over(deleter);
        if (which == "out") button->set_on_mouse_out(deleter);
        if (which == "press") button->set_on_press(deleter);
        if (which == "click") button->set_action(deleter);
        if (which == "double") button->set_on_double_click(deleter);
        run(c.script);
        // Input that a deleted button might still be called for: the release of a held press,
        // pointer movement, Enter, and enough time for a held button to repeat. A second run of
        // the deleter would raise the count above 1.
        run("release left; move 200,150; key Enter; tick 600; tick 40");
        EXPECT_EQ(deletions, 1);
        // Being the last entry shows that no report followed the deletion, not even those that
        // normally come later in the same press.
        EXPECT_EQ(log.back(), "after delete");
        log.clear();
    }
}

TEST_F(ButtonTest, AnActionMayReplaceItselfWhileItRuns) {
    zButton* button = add_button();
    int first = 0, second = 0;
    // The old object must live until its own call returns, although the slot already holds the new
    // one: the line after the replacement still reads its captures. The first click raises first
    // to 1 and installs the second action, and the next click runs that one.
    button->set_action(new zCall([&] {
        ++first;
        button->set_action(new zCall([&] { ++second; }));
        // Still running after the replacement.
        log.push_back("first done");
    }));
    run("move 25,25; click left; click left");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(ButtonTest, MouseOverAndOutMayShareOneFunctionObject) {
    zButton* button = add_button();
    int calls = 0;
    // One object may sit in two slots, so it may be freed only when the last slot lets go of it.
    // After the "over" slot is emptied, a pass over the button adds one call instead of two, from
    // 2 to 3.
    auto* both = new zCall([&] { ++calls; });
    button->set_on_mouse_over(both);
    button->set_on_mouse_out(both);
    run("move 25,25; move 100,100");
    EXPECT_EQ(calls, 2);
    // Replacing one keeps the other; deleting the button deletes it once.
    button->set_on_mouse_over(nullptr);
    run("move 25,25; move 100,100");
    EXPECT_EQ(calls, 3);
}

TEST_F(ButtonTest, SizesFromTheContentOnceTheSurfaceIsAttached) {
    const zColour red(200, 0, 0);
    struct Case {
        bool pressed_face;
        int width, height;
    };
    for (const Case& c : {Case{false, 23, 13}, Case{true, 22, 12}}) {
        SCOPED_TRACE(c.pressed_face);
        auto* button = new zButton(
            new zDrawRectangle(0, 0, 20, 10, red, true),
            c.pressed_face ? new zDrawRectangle(0, 0, 20, 10, red, true) : nullptr, 5, 6);
        // INT_MAX stands for a size not yet known: content given as a drawable is measured when
        // the button joins a window. Nothing should calculate with the width before that.
        EXPECT_EQ(button->get_width(), INT_MAX);
        add(button);
        // With a pressed face the 20 x 10 content gains 2 each way and gives 22 x 12. Without one
        // there is a further pixel each way, giving 23 x 13. A button with no content keeps just
        // the 2 x 2.
        EXPECT_EQ(button->get_width(), c.width);
        EXPECT_EQ(button->get_height(), c.height);
        delete window().remove_drawable(button);
    }
    auto* empty = add(new zButton(nullptr, nullptr, 5, 6));
    EXPECT_EQ(empty->get_width(), 2);
    EXPECT_EQ(empty->get_height(), 2);
}

TEST_F(ButtonTest, ThePressedFaceIsSunkenWithTheTextOnePixelOn) {
    zButton* button = add_button();
    const std::uint32_t text = packed(zColour::window_text_colour);
    // Scans row by row and returns the first pixel in the text colour, which is the text's top
    // left corner because the test font fills its whole cell. If the colour is absent it gives
    // (-1, -1), which no expected value matches.
    auto text_origin = [&](const Face& face) {
        for (int y = 0; y < face.height; ++y)
            for (int x = 0; x < face.width; ++x)
                if (face.at(x, y) == text) return std::pair{x, y};
        return std::pair{-1, -1};
    };
    const Face up = frame_face(20, 20, 20, 16);
    // Leaves out the outermost ring of pixels, so 20 x 16 becomes 18 x 14. After the click the
    // focus mark lies on that ring, and the comparison at the end must not see it.
    const Face up_inside = face(21, 21, 18, 14);
    run("move 25,25; press left");
    const Face down = frame_face(20, 20, 20, 16);
    EXPECT_EQ(up.count(text), 12 * 10);
    EXPECT_EQ(down.count(text), 12 * 10);
    // Face at (1, 1) in the button, text 3 further on; pressed: 4.
    EXPECT_EQ(text_origin(up), (std::pair{4, 4})) << up;
    EXPECT_EQ(text_origin(down), (std::pair{5, 5})) << down;
    // Raised: light at the top left; sunken: dark there.
    EXPECT_EQ(up.at(1, 1), packed(zColour::button_highlight_colour)) << up;
    EXPECT_EQ(down.at(1, 1), packed(zColour::button_shadow_colour)) << down;
    // The click gave the button the focus: its mark is drawn round the face.
    run("release left");
    EXPECT_EQ(frame_face(21, 21, 18, 14), up_inside);
    EXPECT_FALSE(button->is_pressed());
}

TEST_F(ButtonTest, TheFocusMarkShowsWhileTheKeyboardControlHasTheFocus) {
    zButton* button = add_button();
    const std::uint32_t mark = packed(zColour::highlight_colour);
    // One pixel wider and higher than the button's size, since the far edge at 40 and 36 belongs
    // to it as well.
    EXPECT_FALSE(frame_face(20, 20, 21, 17).has(mark));
    run("key Tab");
    ASSERT_TRUE(button->has_keyboard_focus());
    EXPECT_TRUE(frame_face(20, 20, 21, 17).has(mark));
    button->set_focus_mark(false);
    EXPECT_FALSE(frame_face(20, 20, 21, 17).has(mark));
}

TEST_F(ButtonTest, ACopyHasControllersAndFunctionObjectsOfItsOwn) {
    zButton* original = add_button();
    auto* copy = static_cast<zButton*>(original->new_instance(1));
    copy->set_position(100, 20);
    add(copy);
    ASSERT_EQ(copy->get_controllers().size(), 2u);
    EXPECT_NE(copy->get_mouse_control(), original->get_mouse_control());
    EXPECT_NE(copy->get_keyboard_control(), original->get_keyboard_control());
    EXPECT_EQ(copy->get_mouse_control()->get_owner(), copy);
    EXPECT_NE(copy->get_content(), original->get_content());
    EXPECT_EQ(copy->get_content()->get_parent(), copy);
    // With the original gone, its function objects are gone too. The copy can go on logging only
    // if it has copies of them.
    delete window().remove_drawable(original);
    run("move 105,25; click left");
    // A plain zButton: no repeated presses logged.
    EXPECT_EQ(log, (Log{"over", "press", "click"}));
    // A button has no default form, so asking for anything but a copy throws.
    EXPECT_THROW(copy->new_instance(0), zSimpleEx);
}

TEST_F(ButtonTest, ContentsCanBeReplaced) {
    const zColour red(200, 0, 0), blue(0, 0, 200);
    auto* button = add(new zButton(new zDrawRectangle(0, 0, 10, 10, red, true), nullptr, 20, 20));
    // The new content goes to the button and the former one comes back without a parent, for the
    // caller to delete. The child count stays at 1, so the old content is really out.
    zDrawBase* old = button->set_content(new zDrawRectangle(0, 0, 10, 10, blue, true));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->get_parent(), nullptr);
    EXPECT_EQ(button->get_children().length(), 1u);
    delete old;
    EXPECT_EQ(frame_face(21, 21, 10, 10).count(packed(blue)), 100);
    // Pressed without a pressed face: the content two pixels on.
    run("move 25,25; press left");
    // A count of 100 in a 10 x 10 area needs the area to lie exactly on the content. Had the
    // content stayed at (21, 21), just 9 x 9 = 81 pixels would be blue.
    EXPECT_EQ(frame_face(22, 22, 10, 10).count(packed(blue)), 100);
    run("release left");
}

}  // namespace
