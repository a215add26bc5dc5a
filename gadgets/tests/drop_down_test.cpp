/*
 * Checks a drop-down edit line as a whole: the line, its list, its arrow button and a scroll bar
 * that can be attached. The fixture puts one drop-down with three items into a test window, gives
 * it the focus and records the choices it reports; scripts of keys and clicks then open, walk and
 * close the list. The tests follow the text and the focus as they pass between line and list, and
 * the scroll position as it passes between list and bar. A derived fixture also logs the arrow
 * button's events. Copies and deletion from inside a report are covered too.
 */
#include "gadgets/drop_down.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gadgets/button.h"
#include "gadgets/slider.h"
#include "gadgets/tests/gadget_harness.h"

namespace {

using gadget_test::GadgetHarness;
using gadget_test::zCall;

// Makes a std::string of the text, so it can be compared with literals and kept after the
// drop-down is gone.
std::string text_of(const zEditLine& line) {
    return line.get_text().c_str();
}

zDropDownEditLine* make_drop_down(bool button_right = true) {
    // The caller owns the result until it is added to the window. The line is 150 wide and takes
    // its height from the gadget's own choice (-1), and the list is 60 high. The second flag from
    // the end puts the arrow button right or left of the edit part.
    return new zDropDownEditLine(nullptr, nullptr, 10, 10, 150, -1, 60, -1,
                                 zColour::window_text_colour, zColour::highlight_colour,
                                 zColour::window_text_colour, gadget_test::test_font(), false, true,
                                 button_right, true);
}

// A drop-down at (10, 10), 150 wide, holding "alpha", "beta", "gamma" in a
// sorted list whose rows are the font's height + 1 high.
class DropDownTest : public GadgetHarness {
protected:
    // The harness is set up first because add needs its window. The items go in out of order on
    // purpose: the list sorts them, so row 0 is "alpha", row 1 "beta" and row 2 "gamma".
    void SetUp() override {
        GadgetHarness::SetUp();
        drop = add(make_drop_down());
        for (const char* t : {"gamma", "alpha", "beta"}) drop->append(new zString(t));
        // Reads the line's text at the moment of the report, so the recorded entry shows what the
        // line held then. It goes through the fixture's drop, which must still point to a living
        // gadget when the report comes.
        drop->set_enter_callback(new zCall([this] { entered.push_back(text_of(*drop)); }));
        drop->set_choose_callback(new zCall([this] { ++chosen; }));
        drop->set_keyboard_focus(true);
        int left, top, right, bottom;
        drop->get_bounds(left, top, right, bottom);
        // The list opens directly below the line. Tests that build another drop-down of the same
        // form in the same place can go on using this value.
        list_top = bottom;
    }
    // A y inside the given row: rows are font height + 1 apart, and 5 more leads away from the
    // row's upper edge. With the font 10 high, row 2 is hit at list_top + 2 * 11 + 5 = list_top +
    // 27.
    int row_y(int row) const { return list_top + row * (gadget_test::font_height + 1) + 5; }

    // The window owns the gadget. A test that deletes it sets this to null or to its replacement.
    zDropDownEditLine* drop = nullptr;
    std::vector<std::string> entered;
    int chosen = 0;
    int list_top = 0;
};

TEST_F(DropDownTest, DownOpensOnTheFirstItemAndEnterPutsItsTextInBeforeReporting) {
    run("key Down");
    ASSERT_TRUE(drop->is_open());
    EXPECT_EQ(drop->get_list().get_focus_index(), 0);
    EXPECT_TRUE(drop->get_list().has_keyboard_focus());
    // The first Down only opened the list on "alpha"; this one moves to "beta" and Enter takes it.
    // That "beta" was recorded shows that the text was in the line before the report was made.
    run("key Down; key Enter");
    EXPECT_FALSE(drop->is_open());
    EXPECT_EQ(text_of(*drop), "beta");
    EXPECT_EQ(entered, (std::vector<std::string>{"beta"}));
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(drop->has_focus());
    // The Enter's release reached the line, which did not see its press: no second report.
    run("tick 20");
    EXPECT_EQ(entered.size(), 1u);
}

TEST_F(DropDownTest, KeysThatOpenTheList) {
    struct Case {
        const char* keys;
        bool open;
    };
    const Case cases[] = {
        {"key Down", true},
        {"key Up", true},
        {"key PageDown", true},
        {"key PageUp", true},
        {"key shift+Down", false},
        {"key ctrl+Up", false},
        {"key Left; key Home", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A list that was opened holds the keyboard focus itself, so the line is given the focus
        // again before the next keys.
        drop->set_keyboard_focus(true);
        ASSERT_FALSE(drop->is_open());
        run(c.keys);
        EXPECT_EQ(drop->is_open(), c.open);
        drop->close_list();
    }
}

TEST_F(DropDownTest, TypedTextStaysWhenTheListOpensAndCloses) {
    const char* closings[] = {"key Escape", "click left 300,190"};
    for (const char* closing : closings) {
        SCOPED_TRACE(closing);
        drop->set_text(zString(""));
        drop->set_keyboard_focus(true);
        // The first Down opens the list and the second moves its focus to another item. Neither
        // touches the line, and closing by Escape or by a click elsewhere does not take the
        // focused item over.
        run("text 'ab'; key Down; key Down");
        ASSERT_TRUE(drop->is_open());
        EXPECT_EQ(text_of(*drop), "ab");
        run(closing);
        EXPECT_FALSE(drop->is_open());
        EXPECT_EQ(text_of(*drop), "ab");
        EXPECT_TRUE(entered.empty());
    }
}

TEST_F(DropDownTest, ADoubleClickOnAnItemChoosesIt) {
    run("key Down; frame");
    ASSERT_TRUE(drop->is_open());
    // The frame drawn before this puts the open list on the screen at its place. Row 2 is "gamma"
    // in sorted order.
    run("double left 20," + std::to_string(row_y(2)));
    EXPECT_FALSE(drop->is_open());
    EXPECT_EQ(text_of(*drop), "gamma");
    EXPECT_EQ(entered, (std::vector<std::string>{"gamma"}));
    EXPECT_EQ(chosen, 1);
}

TEST_F(DropDownTest, SelectAppendsOnlyNewItems) {
    // Not in the list yet, so the list takes it over and the caller must not delete it. The order
    // becomes alpha, beta, delta, gamma, which gives index 2.
    auto* delta = new zString("delta");
    // In order: after "beta".
    EXPECT_EQ(drop->select(delta), 2);
    EXPECT_EQ(text_of(*drop), "delta");
    EXPECT_EQ(drop->get_list().get_focus_index(), 2);
    drop->set_text(zString("typed"));
    // May live on the stack because an equal item is already there: select then gives that item's
    // index and does not keep the object. Neither the line's text nor the list's focus moves in
    // this case.
    zString beta("beta");
    EXPECT_EQ(drop->select(&beta), 1);
    EXPECT_EQ(drop->get_count(), 4);
    EXPECT_EQ(text_of(*drop), "typed");
    EXPECT_EQ(drop->get_list().get_focus_index(), 2);
}

TEST_F(DropDownTest, TheOpenListIsDrawnUnderTheLine) {
    gadget_test::Face closed = frame_face(10, list_top, 150, 30);
    run("key Down; frame");
    gadget_test::Face open = frame_face(10, list_top, 150, 30);
    EXPECT_NE(closed.picture(), open.picture());
    run("key Escape; frame");
    // Compared pixel for pixel with the picture from before the opening, so closing has to restore
    // what was under the list.
    EXPECT_EQ(frame_face(10, list_top, 150, 30).picture(), closed.picture());
}

}  // namespace

namespace {

TEST_F(DropDownTest, ADropDownDeletedWhenAnItemIsChosenIsLeftAlone) {
    const char* scripts[] = {"key Down; key Enter", "key Down; frame; double left 20,"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // The first round deleted the fixture's drop-down, so the second builds its own. It has a
        // single item, which makes row 0 "alpha" again.
        if (drop == nullptr) {
            drop = add(make_drop_down());
            drop->append(new zString("alpha"));
            drop->set_keyboard_focus(true);
        }
        zDropDownEditLine* doomed = drop;
        // The pointer is captured by value, since the report also sets drop to null. The gadget is
        // deleted while it is still handling the key or the double click that chose the item, and
        // must not touch itself afterwards.
        drop->set_choose_callback(new zCall([this, doomed] {
            delete window().remove_drawable(doomed);
            drop = nullptr;
        }));
        std::string s = script;
        // A script that ends in a comma lacks its y coordinate. It is added here because row_y
        // depends on where the list opens.
        if (s.back() == ',') s += std::to_string(row_y(0));
        run("move 300,190");
        run(s);
        run("tick 20");
        EXPECT_EQ(drop, nullptr);
    }
}

}  // namespace

namespace {

// The arrow button's middle, in window coordinates.
void button_centre(const zDropDownEditLine& drop, int& x, int& y) {
    const zButton* button = drop.get_button();
    // The button's position is relative to the drop-down, so both positions are added before half
    // the size.
    x = drop.get_x() + button->get_x() + button->get_width() / 2;
    y = drop.get_y() + button->get_y() + button->get_height() / 2;
}

std::string click_on_button(const zDropDownEditLine& drop) {
    // The place is worked out when the string is built. Build it again after the drop-down has
    // moved.
    int x, y;
    button_centre(drop, x, y);
    return "click left " + std::to_string(x) + "," + std::to_string(y);
}

TEST_F(DropDownTest, TheArrowButtonOpensAndClosesTheList) {
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "button right" : "button left");
        delete window().remove_drawable(drop);
        drop = add(make_drop_down(right));
        for (const char* t : {"gamma", "alpha", "beta"}) drop->append(new zString(t));
        int presses = 0;
        drop->set_button_press_callback(new zCall([&presses] { ++presses; }));
        drop->set_text(zString("typed"));
        drop->set_keyboard_focus(true);
        int x, y;
        button_centre(*drop, x, y);
        // The button is a child with a mouse control of its own. The line does not claim the
        // point, so the click goes to the button and not to the caret.
        EXPECT_FALSE(drop->hit_test(x, y));
        run("frame; " + click_on_button(*drop));
        ASSERT_TRUE(drop->is_open());
        EXPECT_TRUE(drop->get_list().has_keyboard_focus());
        // The arrow button is a child at all times and the list is one while it is open, so there
        // are two now and one after closing.
        EXPECT_EQ(drop->get_children().length(), 2u);
        EXPECT_EQ(text_of(*drop), "typed");
        // Down moves the list's focus from "alpha" to "beta". Closing with the button then copies
        // that item into the line, but unlike Enter it makes no enter report.
        run("key Down; frame; " + click_on_button(*drop));
        EXPECT_FALSE(drop->is_open());
        EXPECT_TRUE(drop->has_focus());
        EXPECT_EQ(drop->get_children().length(), 1u);
        // Closing with the button takes the focused item's text.
        EXPECT_EQ(text_of(*drop), "beta");
        EXPECT_EQ(presses, 2);
        EXPECT_TRUE(entered.empty());
    }
}

TEST_F(DropDownTest, TheButtonSitsBesideTheEditPart) {
    int left, top, right, bottom;
    drop->get_bounds(left, top, right, bottom);
    const zButton* button = drop->get_button();
    EXPECT_EQ(button->get_width(), bottom - top);
    EXPECT_EQ(button->get_height(), bottom - top);
    // The drop-down's bounds cover the edit part alone. The button starts where they end and is a
    // square as high as the line.
    EXPECT_EQ(drop->get_x() + button->get_x(), right);
}

TEST_F(DropDownTest, TheScrollBarFollowsTheListsScrolling) {
    for (int i = 0; i < 10; ++i) drop->append(new zString(("item " + std::to_string(i)).c_str()));
    zSlider* bar = add(new zSlider(200, 10, 60, 16, 0, 0, 100, 1, 10, false, zSlider::tick_none));
    // Connecting sets up the bar for the list and replaces the range and step it was made with.
    // The maximum becomes the number of items that do not fit and the step becomes the number of
    // visible rows, so the bar's value can stand for the first visible row.
    drop->set_scroll_bar(bar);
    const int visible = drop->get_list().get_visible_count();
    ASSERT_GT(visible, 0);
    EXPECT_EQ(bar->get_maximum(), drop->get_count() - visible);
    EXPECT_EQ(bar->get_step(), visible);
    run("key Down; frame");
    ASSERT_TRUE(drop->is_open());
    // Button, list and bar: an attached bar is a child of the drop-down while the list is open.
    EXPECT_EQ(drop->get_children().length(), 3u);
    run("key PageDown; key PageDown; frame");
    ASSERT_GT(drop->get_list().get_first_visible(), 0);
    EXPECT_EQ(bar->get_value(), drop->get_list().get_first_visible());
    run("key Home; frame");
    EXPECT_EQ(bar->get_value(), drop->get_list().get_first_visible());
    // And the other way: moving the bar scrolls the list.
    bar->set_value(3);
    EXPECT_EQ(drop->get_list().get_first_visible(), 3);
    // The connection ends before the bar is deleted here. A test further down deletes the bar
    // while it is still connected.
    drop->set_scroll_bar(nullptr);
    delete window().remove_drawable(bar);
}

TEST_F(DropDownTest, ACopyWorksOnItsOwn) {
    drop->set_text(zString("original"));
    int original_presses = 0;
    drop->set_button_press_callback(new zCall([&original_presses] { ++original_presses; }));
    // 1 asks for a copy. The items, the text and the function objects come along, while the button
    // and the controllers are new, so input to one gadget never opens the other.
    auto* copy = static_cast<zDropDownEditLine*>(drop->new_instance(1));
    add(copy);
    copy->set_position(10, 100);
    EXPECT_EQ(copy->get_class_id(), zDropDownEditLine::class_id);
    EXPECT_EQ(text_of(*copy), "original");
    EXPECT_EQ(copy->get_count(), 3);
    EXPECT_NE(copy->get_button(), drop->get_button());
    EXPECT_NE(copy->get_mouse(), drop->get_mouse());
    EXPECT_NE(copy->get_keyboard(), drop->get_keyboard());
    ASSERT_NE(copy->get_keyboard(), nullptr);
    copy->set_keyboard_focus(true);
    run("key End; text 'x'; key Down");
    EXPECT_TRUE(copy->is_open());
    EXPECT_FALSE(drop->is_open());
    EXPECT_EQ(text_of(*copy), "originalx");
    EXPECT_EQ(text_of(*drop), "original");
    run("key Escape; frame; " + click_on_button(*copy));
    EXPECT_TRUE(copy->is_open());
    EXPECT_FALSE(drop->is_open());
    // The copy's reports went to a copy of the function object, which counts the same.
    EXPECT_EQ(original_presses, 1);
    // The copied Enter report speaks of the original, which goes now.
    std::vector<std::string> copy_entered;
    // The copied enter object reads the fixture's drop, which becomes null below. It has to be
    // replaced before Enter is pressed in the copy.
    copy->set_enter_callback(new zCall([&] { copy_entered.push_back(text_of(*copy)); }));
    delete window().remove_drawable(drop);
    drop = nullptr;
    run("key Enter; frame");
    EXPECT_EQ(copy_entered, (std::vector<std::string>{"alpha"}));
    EXPECT_FALSE(copy->is_open());
    EXPECT_EQ(text_of(*copy), "alpha");
}

TEST_F(DropDownTest, ADefaultMadeByNewInstanceIsNotACopy) {
    drop->set_text(zString("original"));
    // Anything other than 1 gives a default drop-down, with no text and no items. It is never
    // added to a window, so the test owns it.
    std::unique_ptr<zObjectBase> made(drop->new_instance(0));
    auto* fresh = static_cast<zDropDownEditLine*>(made.get());
    EXPECT_EQ(text_of(*fresh), "");
    EXPECT_EQ(fresh->get_count(), 0);
    EXPECT_EQ(fresh->get_list_height(), 164);
    ASSERT_NE(fresh->get_button(), nullptr);
}

TEST_F(DropDownTest, ADropDownDeletedFromItsButtonReportIsLeftAlone) {
    zDropDownEditLine* doomed = drop;
    // The report comes from the button, which is itself a child of the gadget being deleted, in
    // the middle of its own press. The click's release and the frames after it must then find
    // neither of them.
    drop->set_button_press_callback(new zCall([this, doomed] {
        delete window().remove_drawable(doomed);
        drop = nullptr;
    }));
    run("frame; " + click_on_button(*drop) + "; frame; tick 20; move 300,190");
    EXPECT_EQ(drop, nullptr);
}

}  // namespace

namespace {

// Counts the list's scroll notices that reach the gadget.
class zCountingDropDown : public zDropDownEditLine {
public:
    zCountingDropDown()
        : zDropDownEditLine(nullptr, nullptr, 10, 10, 150, -1, 40, -1, zColour::window_text_colour,
                            zColour::highlight_colour, zColour::window_text_colour,
                            gadget_test::test_font(), false, true, true, true) {}
    void on_list_scroll(int first_visible) override {
        seen.push_back(first_visible);
        // Passes the notice on. The base version keeps the scroll bar in step, so without this
        // call the bar would not reach 4.
        zDropDownEditLine::on_list_scroll(first_visible);
    }
    std::vector<int> seen;
};

TEST_F(DropDownTest, TheListsScrollingGoesThroughTheGadget) {
    delete window().remove_drawable(drop);
    auto* counting = add(new zCountingDropDown);
    drop = counting;
    for (int i = 0; i < 12; ++i) drop->append(new zString(("row " + std::to_string(i)).c_str()));
    zSlider* bar = add(new zSlider(200, 10, 60, 16, 0, 0, 100, 1, 10, false, zSlider::tick_none));
    drop->set_scroll_bar(bar);
    // Scrolls the list itself and not the drop-down. The notice still has to arrive through the
    // gadget's virtual method for the override to see it.
    drop->get_list().set_first_visible(4);
    ASSERT_FALSE(counting->seen.empty());
    EXPECT_EQ(counting->seen.back(), 4);
    EXPECT_EQ(bar->get_value(), 4);
    drop->set_scroll_bar(nullptr);
    delete window().remove_drawable(bar);
}

}  // namespace

namespace {

using Log = std::vector<std::string>;

// A drop-down whose arrow button reports every event into a log.
class DropDownButtonTest : public DropDownTest {
protected:
    void SetUp() override {
        DropDownTest::SetUp();
        // Runs after the base SetUp, which creates the drop-down. It fills the button's five slots
        // and leaves the enter and choose callbacks alone.
        watch(drop);
    }
    void watch(zDropDownEditLine* d) {
        d->set_button_over_callback(note("over"));
        d->set_button_out_callback(note("out"));
        d->set_button_press_callback(note("press"));
        d->set_button_after_press_callback(note("after"));
        d->set_button_click_callback(note("click"));
    }
    zFuncBase* note(std::string what) {
        return new zCall([this, what] { log.push_back(what); });
    }
    std::string at_button() const {
        // Asks for the centre of the fixture's own drop-down as it stands at the call.
        int x, y;
        button_centre(*drop, x, y);
        return std::to_string(x) + "," + std::to_string(y);
    }
    Log log;
};

TEST_F(DropDownButtonTest, TheArrowButtonsEventsReachTheGadgetsSlots) {
    struct Case {
        std::string script;
        Log expected;
        bool open_after;
    };
    // Worked out once, since the same drop-down serves all the cases and does not move.
    const std::string in = at_button();
    const std::vector<Case> cases{
        {"move " + in + "; press left; release left", {"over", "press", "after", "click"}, true},
        // Released outside: no click, and the list stays open.
        {"move " + in + "; press left; move 300,190; release left",
         {"over", "press", "after", "out"},
         true},
        // Back in before the release: pressed again (which closes), and the release clicks.
        {"move " + in + "; press left; move 300,190; move " + in + "; release left",
         {"over", "press", "after", "out", "over", "press", "after", "click"},
         false},
        {"move " + in + "; move 300,190; move 310,190", {"over", "out"}, false},
        {"move " + in + "; press right; release right", {"over"}, false},
        // A press elsewhere dragged over the button is not the button's.
        {"move 300,190; press left; move " + in + "; release left", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        drop->close_list();
        run("frame");
        // Cleared after closing the list and drawing, so the log begins with the case's own
        // script. The release and the move away at the end of a round give the next case a button
        // that is neither hot nor pressed.
        log.clear();
        run(c.script);
        EXPECT_EQ(log, c.expected);
        // The press toggles the list, not the click. One press released outside leaves it open,
        // while coming back in with the button down counts as a second press and closes it.
        EXPECT_EQ(drop->is_open(), c.open_after);
        EXPECT_EQ(drop->get_list().has_keyboard_focus(), c.open_after);
        run("release left; move 300,190");
    }
}

TEST_F(DropDownButtonTest, HoldingTheArrowButtonRepeatsOnlyTheAfterPress) {
    zKeyboard::set_repeat_settings(1, 31);  // 500 ms, then 31 ms
    run("frame; move " + at_button() + "; press left");
    EXPECT_EQ(log, (Log{"over", "press", "after"}));
    run("tick 499");
    EXPECT_EQ(log.size(), 3u);
    // At exactly 500 ms nothing has come yet. The first repeat appears at 531 and the next at 562,
    // matching due times of 500 and 531 that must be gone past.
    run("tick 1; tick 31");
    EXPECT_EQ(log, (Log{"over", "press", "after", "after"}));
    run("tick 31");
    EXPECT_EQ(log, (Log{"over", "press", "after", "after", "after"}));
    // The repeats do not toggle the list.
    EXPECT_TRUE(drop->is_open());
    run("release left");
    EXPECT_EQ(log.back(), "click");
}

TEST_F(DropDownButtonTest, ACopysButtonReportsToTheCopy) {
    auto* copy = add(static_cast<zDropDownEditLine*>(drop->new_instance(1)));
    copy->set_position(10, 100);
    Log copy_log;
    // Takes the place of the copied press object on the copy alone. The other copied objects still
    // write to the fixture's log, which is why that log holds the remaining three words and no
    // "press".
    copy->set_button_press_callback(new zCall([&] { copy_log.push_back("press"); }));
    int x, y;
    button_centre(*copy, x, y);
    run("frame; click left " + std::to_string(x) + "," + std::to_string(y));
    EXPECT_TRUE(copy->is_open());
    EXPECT_FALSE(drop->is_open());
    EXPECT_EQ(copy_log, (Log{"press"}));
    // The original's over, after and click objects were copied; its own log got them.
    EXPECT_EQ(log, (Log{"over", "after", "click"}));
    run("move 300,190");
}

// The drop-down's keys: ends of the list, and an empty list. The list holds
// "alpha", "beta", "gamma" in order, or nothing.
TEST_F(DropDownTest, TheKeysAtTheEndsOfTheListAndOnAnEmptyList) {
    struct Case {
        bool empty;
        const char* keys;
        bool open;
        int focus;  // in the list, while open
        const char* text;
        int entered;
    };
    const Case cases[] = {
        {false, "key Down", true, 0, "typed", 0},
        {false, "key Up", true, 0, "typed", 0},
        {false, "key PageUp", true, 0, "typed", 0},
        {false, "key Down; key Up", true, 0, "typed", 0},
        {false, "key Down; key Home; key Up; key PageUp", true, 0, "typed", 0},
        {false, "key Down; key Down; key Down; key Down", true, 2, "typed", 0},
        {false, "key Down; key End; key Down; key PageDown", true, 2, "typed", 0},
        {false, "key Down; key PageDown; key PageDown", true, 2, "typed", 0},
        {false, "key Down; key End; key Enter", false, 0, "gamma", 1},
        {false, "key Down; key Down; key Down; key Down; key Escape", false, 0, "typed", 0},
        {false, "key shift+Down; key ctrl+PageDown; key alt+Up", false, 0, "typed", 0},
        // Keys that are the edit line's still edit while the list is closed.
        {false, "key End; key Left; key Delete", false, 0, "type", 0},
        {true, "key Down", true, 0, "typed", 0},
        {true, "key Down; key Down; key Up; key PageDown; key PageUp; key Home; key End", true, 0,
         "typed", 0},
        {true, "key Down; key Enter", true, 0, "typed", 0},
        {true, "key Down; key Escape", false, 0, "typed", 0},
    };
    // The drop-down is shared by all the cases, so each round restores the items, the closed list
    // and the text. The key that opens the list only opens it: Up or PageUp also starts at index
    // 0. From there three Downs reach 2 and stop at the last item. On an empty list Enter chooses
    // nothing and leaves it open.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.empty ? "empty: " : "") + c.keys);
        if (c.empty) drop->remove_all();
        if (!c.empty && drop->get_count() == 0)
            for (const char* t : {"gamma", "alpha", "beta"}) drop->append(new zString(t));
        drop->close_list();
        drop->set_text(zString("typed"));
        entered.clear();
        run(c.keys);
        EXPECT_EQ(drop->is_open(), c.open);
        EXPECT_EQ(drop->get_list().has_keyboard_focus(), c.open);
        // Line and list share one keyboard focus: it is with the list while that is open and with
        // the line otherwise.
        EXPECT_EQ(drop->has_focus(), !c.open);
        if (c.open) {
            // An empty list also reports index 0, so 0 does not prove that there is an item. For
            // the cases that end closed the table's focus value is not used.
            EXPECT_EQ(drop->get_list().get_focus_index(), c.focus);
        }
        EXPECT_EQ(text_of(*drop), c.text);
        EXPECT_EQ(static_cast<int>(entered.size()), c.entered);
    }
}

TEST_F(DropDownTest, APressInTheEditPartClosesTheListAndPlacesTheCaret) {
    drop->set_text(zString("abcdef"));
    run("key Down; frame");
    ASSERT_TRUE(drop->is_open());
    // The third character of the line (border 1, text 2 in, 6 a character).
    const int x = drop->get_x() + 3 + 2 * gadget_test::font_advance + 2;
    run("click left " + std::to_string(x) + "," + std::to_string(drop->get_y() + 5));
    EXPECT_FALSE(drop->is_open());
    EXPECT_TRUE(drop->has_focus());
    // The text starts 3 pixels into the line, at x = 13, and the third character begins at 13 + 2
    // * 6 = 25. The click at 27 is in its left half, so the caret goes before it, at 2. The same
    // press closes the list, and its release ends the drag that a press in the line begins.
    EXPECT_EQ(drop->get_caret_position(), 2u);
    EXPECT_EQ(text_of(*drop), "abcdef");
    EXPECT_FALSE(drop->get_mouse()->is_dragging());
}

// Gives a text that differs from the item's own, so the tests can tell whether the function was
// used.
zString bracketed(const zObjectBase& item) {
    return zString("<") + item.to_string() + zString(">");
}

TEST_F(DropDownTest, TheItemTextFunctionGivesWhatTheListAndTheLineShow) {
    delete window().remove_drawable(drop);
    drop = add(new zDropDownEditLine(nullptr, nullptr, 10, 10, 150, -1, 60, -1,
                                     zColour::window_text_colour, zColour::highlight_colour,
                                     zColour::window_text_colour, gadget_test::test_font(), false,
                                     true, true, true, new zStringFunc(&bracketed)));
    for (const char* t : {"gamma", "alpha", "beta"}) drop->append(new zString(t));
    drop->set_enter_callback(new zCall([this] { entered.push_back(text_of(*drop)); }));
    drop->set_keyboard_focus(true);
    EXPECT_EQ(std::string(drop->item_text(zString("x")).c_str()), "<x>");

    // The list's second row, "<beta>" in the item colour: six cells of text.
    run("key Down; frame");
    ASSERT_TRUE(drop->is_open());
    const int row_height = gadget_test::font_height + 1;
    const gadget_test::Face row = frame_face(10, list_top + row_height, 150, row_height);
    // The focus is on row 0, so row 1 is drawn in the ordinary item colour. The test font fills
    // its cells, which gives 6 characters * 6 * 10 = 360 pixels. The bare "beta" would give 240.
    EXPECT_EQ(row.count(packed(zColour::window_text_colour)),
              6 * gadget_test::font_advance * gadget_test::font_height)
        << row;
    run("key Escape");

    run("key Down; key Down; key Enter");
    EXPECT_EQ(text_of(*drop), "<beta>");
    EXPECT_EQ(entered, (std::vector<std::string>{"<beta>"}));
    // Opens with the button, goes to "gamma" and closes with the button. The text taken over on
    // closing goes through the function as well, just as it does with Enter and with select.
    run("frame; " + click_on_button(*drop) + "; key End; frame; " + click_on_button(*drop));
    EXPECT_EQ(text_of(*drop), "<gamma>");
    drop->select(new zString("delta"));
    EXPECT_EQ(text_of(*drop), "<delta>");
}

TEST_F(DropDownTest, AScrollBarDeletedWhileConnectedIsForgotten) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "deleted while open" : "deleted while closed");
        if (drop != nullptr) delete window().remove_drawable(drop);
        // This test works with its own d. The fixture's pointer is cleared so that it does not
        // keep the address of a deleted gadget.
        drop = nullptr;
        auto* d = add(make_drop_down());
        for (int i = 0; i < 12; ++i) d->append(new zString(("row " + std::to_string(i)).c_str()));
        zSlider* bar =
            add(new zSlider(200, 10, 60, 16, 0, 0, 100, 1, 10, false, zSlider::tick_none));
        d->set_scroll_bar(bar);
        d->set_keyboard_focus(true);
        if (open) run("key Down; frame");
        ASSERT_EQ(d->is_open(), open);
        // A connected bar joins the children when the list opens: button, list and bar make 3.
        // While the list is closed the button is alone, so the two rounds delete the bar in two
        // different states.
        EXPECT_EQ(d->get_children().length(), open ? 3u : 1u);
        delete window().remove_drawable(bar);
        // Deleting the bar clears the drop-down's pointer to it. The scrolling that follows would
        // otherwise pass its position to a freed slider.
        EXPECT_EQ(d->get_scroll_bar(), nullptr);
        EXPECT_EQ(d->get_children().length(), open ? 2u : 1u);
        // Scrolling, drawing, closing and opening go on without it.
        run("key Down; key PageDown; key PageDown; frame");
        EXPECT_GT(d->get_list().get_first_visible(), 0);
        run("key Escape; frame; key Down; frame");
        EXPECT_TRUE(d->is_open());
        // May be called when there is no bar to disconnect.
        d->set_scroll_bar(nullptr);
        delete window().remove_drawable(d);
    }
}

}  // namespace

namespace {

// A line of a given height without a border, as the search view makes them: its
// list's rows are as high as the line, so a list of five lines' height shows five
// whole rows, and a walk down it keeps them filled up to the focused one.
TEST_F(DropDownTest, AKeyWalkDownTheOpenListShowsWholeRowsUpToTheFocusedOne) {
    delete window().remove_drawable(drop);
    // With the font 10 high this is 12, which makes the list 60 high and leaves room for exactly
    // five rows.
    constexpr int line = gadget_test::font_height + 2;
    constexpr int list_height = 5 * line;
    drop = add(new zDropDownEditLine(nullptr, nullptr, 10, 10, 150, line, list_height, -1,
                                     zColour::window_text_colour, zColour::highlight_colour,
                                     zColour::window_text_colour, gadget_test::test_font(), false,
                                     false, true, false));
    for (int i = 0; i < 20; ++i) {
        // The numbers are padded to two digits because the list sorts by text: "item 2" would come
        // after "item 10", and the row numbers expected below would no longer fit.
        const std::string name = "item " + std::string(i < 10 ? "0" : "") + std::to_string(i);
        drop->append(new zString(name.c_str()));
    }
    zSlider* bar =
        add(new zSlider(200, 10, 16, list_height, 0, 0, 0, 1, 1, false, zSlider::tick_none));
    drop->set_scroll_bar(bar);
    drop->set_keyboard_focus(true);
    const int top = 10 + line;
    EXPECT_EQ(drop->get_list().get_row_height(), line);
    const int visible = drop->get_list().get_visible_count();
    EXPECT_EQ(visible, 5);
    const std::uint32_t focus = packed(zColour::highlight_colour);
    const std::uint32_t item = packed(zColour::window_text_colour);
    // Equal colours would make the letters 'F' and 'i' mean the same, and the comparison of the
    // columns would prove nothing.
    ASSERT_NE(focus, item);
    // One letter per pixel row down a line through the rows' text: 'F' the focus
    // item's colour, 'i' the other items', '.' anything else. The focus frame's
    // lower edge is the row's last pixel row but one.
    auto expected = [&](int focus_slot) {
        std::string column;
        for (int slot = 0; slot < 5; ++slot) {
            std::string row(line, '.');
            for (int y = 0; y < gadget_test::font_height; ++y) row[y] = 'i';
            // An ordinary row reads as ten 'i' and two '.'. For the focused row the first 11
            // letters become 'F', which covers the text and the frame's lower edge and leaves one
            // '.'.
            if (slot == focus_slot) row.replace(0, line - 1, line - 1, 'F');
            column += row;
        }
        return column;
    };
    auto shown = [&] {
        // Draws first, so the pixels show the state after the last key. The column at x = 12 runs
        // down from the lower edge of the line through the whole height of the list.
        draw_frame();
        std::string column;
        for (int y = top; y < top + list_height; ++y) {
            const std::uint32_t p = pixel(12, y);
            column += p == focus ? 'F' : p == item ? 'i' : '.';
        }
        return column;
    };
    for (int steps : {0, 3, 4, 5, 7, 13, 19, 25}) {
        SCOPED_TRACE("Down x " + std::to_string(steps));
        drop->close_list();
        // Down opens the list and Home puts the focus on the first item, so the steps are counted
        // from 0 whatever the round before left behind.
        std::string keys = "key Down; key Home";
        for (int i = 0; i < steps; ++i) keys += "; key Down";
        run(keys);
        ASSERT_TRUE(drop->is_open());
        const int focused = std::min(steps, drop->get_count() - 1);
        EXPECT_EQ(drop->get_list().get_focus_index(), focused);
        // The list scrolls just far enough to keep the focused row as the last of the five. Seven
        // steps give focus 7, first row 3 and slot 4; three steps give focus 3, first row 0 and
        // slot 3. With 25 steps the focus stops at 19 and the first row at 15.
        const int first = std::max(0, focused - 4);
        EXPECT_EQ(drop->get_list().get_first_visible(), first);
        EXPECT_EQ(bar->get_value(), first);
        EXPECT_EQ(shown(), expected(focused - first));
    }
    drop->set_scroll_bar(nullptr);
    delete window().remove_drawable(bar);
}

}  // namespace
