#include "gadgets/drop_down.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gadgets/button.h"
#include "gadgets/slider.h"
#include "gadgets/tests/gadget_harness.h"

namespace {

using gadget_test::GadgetHarness;
using gadget_test::zCall;

std::string text_of(const zEditLine& line) {
    return line.get_text().c_str();
}

zDropDownEditLine* make_drop_down(bool button_right = true) {
    return new zDropDownEditLine(nullptr, nullptr, 10, 10, 150, -1, 60, -1,
                                 zColour::window_text_colour, zColour::highlight_colour,
                                 zColour::window_text_colour, gadget_test::test_font(), false, true,
                                 button_right, true);
}

// A drop-down at (10, 10), 150 wide, holding "alpha", "beta", "gamma" in a
// sorted list whose rows are the font's height + 1 high.
class DropDownTest : public GadgetHarness {
protected:
    void SetUp() override {
        GadgetHarness::SetUp();
        drop = add(make_drop_down());
        for (const char* t : {"gamma", "alpha", "beta"}) drop->append(new zString(t));
        drop->set_enter_callback(new zCall([this] { entered.push_back(text_of(*drop)); }));
        drop->set_choose_callback(new zCall([this] { ++chosen; }));
        drop->set_keyboard_focus(true);
        int left, top, right, bottom;
        drop->get_bounds(left, top, right, bottom);
        list_top = bottom;
    }
    int row_y(int row) const { return list_top + row * (gadget_test::font_height + 1) + 5; }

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
    run("double left 20," + std::to_string(row_y(2)));
    EXPECT_FALSE(drop->is_open());
    EXPECT_EQ(text_of(*drop), "gamma");
    EXPECT_EQ(entered, (std::vector<std::string>{"gamma"}));
    EXPECT_EQ(chosen, 1);
}

TEST_F(DropDownTest, SelectAppendsOnlyNewItems) {
    auto* delta = new zString("delta");
    // In order: after "beta".
    EXPECT_EQ(drop->select(delta), 2);
    EXPECT_EQ(text_of(*drop), "delta");
    EXPECT_EQ(drop->get_list().get_focus_index(), 2);
    drop->set_text(zString("typed"));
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
    EXPECT_EQ(frame_face(10, list_top, 150, 30).picture(), closed.picture());
}

}  // namespace

namespace {

TEST_F(DropDownTest, ADropDownDeletedWhenAnItemIsChosenIsLeftAlone) {
    const char* scripts[] = {"key Down; key Enter", "key Down; frame; double left 20,"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        if (drop == nullptr) {
            drop = add(make_drop_down());
            drop->append(new zString("alpha"));
            drop->set_keyboard_focus(true);
        }
        zDropDownEditLine* doomed = drop;
        drop->set_choose_callback(new zCall([this, doomed] {
            delete window().remove_drawable(doomed);
            drop = nullptr;
        }));
        std::string s = script;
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
    x = drop.get_x() + button->get_x() + button->get_width() / 2;
    y = drop.get_y() + button->get_y() + button->get_height() / 2;
}

std::string click_on_button(const zDropDownEditLine& drop) {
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
        EXPECT_FALSE(drop->hit_test(x, y));
        run("frame; " + click_on_button(*drop));
        ASSERT_TRUE(drop->is_open());
        EXPECT_TRUE(drop->get_list().has_keyboard_focus());
        EXPECT_EQ(drop->get_children().length(), 2u);
        EXPECT_EQ(text_of(*drop), "typed");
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
    EXPECT_EQ(drop->get_x() + button->get_x(), right);
}

TEST_F(DropDownTest, TheScrollBarFollowsTheListsScrolling) {
    for (int i = 0; i < 10; ++i) drop->append(new zString(("item " + std::to_string(i)).c_str()));
    zSlider* bar = add(new zSlider(200, 10, 60, 16, 0, 0, 100, 1, 10, false, zSlider::tick_none));
    drop->set_scroll_bar(bar);
    const int visible = drop->get_list().get_visible_count();
    ASSERT_GT(visible, 0);
    EXPECT_EQ(bar->get_maximum(), drop->get_count() - visible);
    EXPECT_EQ(bar->get_step(), visible);
    run("key Down; frame");
    ASSERT_TRUE(drop->is_open());
    EXPECT_EQ(drop->get_children().length(), 3u);
    run("key PageDown; key PageDown; frame");
    ASSERT_GT(drop->get_list().get_first_visible(), 0);
    EXPECT_EQ(bar->get_value(), drop->get_list().get_first_visible());
    run("key Home; frame");
    EXPECT_EQ(bar->get_value(), drop->get_list().get_first_visible());
    // And the other way: moving the bar scrolls the list.
    bar->set_value(3);
    EXPECT_EQ(drop->get_list().get_first_visible(), 3);
    drop->set_scroll_bar(nullptr);
    delete window().remove_drawable(bar);
}

TEST_F(DropDownTest, ACopyWorksOnItsOwn) {
    drop->set_text(zString("original"));
    int original_presses = 0;
    drop->set_button_press_callback(new zCall([&original_presses] { ++original_presses; }));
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
    std::unique_ptr<zObjectBase> made(drop->new_instance(0));
    auto* fresh = static_cast<zDropDownEditLine*>(made.get());
    EXPECT_EQ(text_of(*fresh), "");
    EXPECT_EQ(fresh->get_count(), 0);
    EXPECT_EQ(fresh->get_list_height(), 164);
    ASSERT_NE(fresh->get_button(), nullptr);
}

TEST_F(DropDownTest, ADropDownDeletedFromItsButtonReportIsLeftAlone) {
    zDropDownEditLine* doomed = drop;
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
    drop->get_list().set_first_visible(4);
    ASSERT_FALSE(counting->seen.empty());
    EXPECT_EQ(counting->seen.back(), 4);
    EXPECT_EQ(bar->get_value(), 4);
    drop->set_scroll_bar(nullptr);
    delete window().remove_drawable(bar);
}

}  // namespace
