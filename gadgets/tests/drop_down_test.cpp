#include "gadgets/drop_down.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gadgets/tests/gadget_harness.h"

namespace {

using gadget_test::GadgetHarness;
using gadget_test::zCall;

std::string text_of(const zEditLine& line) {
    return line.get_text().c_str();
}

// A drop-down at (10, 10), 150 wide, holding "alpha", "beta", "gamma" in a
// sorted list whose rows are the font's height + 1 high.
class DropDownTest : public GadgetHarness {
protected:
    void SetUp() override {
        GadgetHarness::SetUp();
        drop = add(new zDropDownEditLine(10, 10, 150, -1, 60, -1, zColour::window_text_colour,
                                         zColour::highlight_colour, zColour::window_text_colour,
                                         gadget_test::test_font(), false, true, true));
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
            drop = add(new zDropDownEditLine(10, 10, 150, -1, 60, -1, zColour::window_text_colour,
                                             zColour::highlight_colour, zColour::window_text_colour,
                                             gadget_test::test_font(), false, true, true));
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
