/*
 * Drives radio groups with scripted mouse, keyboard and timer input and checks the choice, the
 * reports and the drawn pixels. A logging subclass and the change callback write to one shared
 * log, so a test can compare the order of clicks and changes as well as their number. The fixture
 * owns the log, the callback and the two marks; radios are handed to add and, where a test deletes
 * one, first taken back with remove_drawable. The callback reads the state through current, which
 * must point at the radio under test before input runs.
 */
#include "gadgets/radio.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "gadgets/tests/gadget_harness.h"
#include "ui/draw_group.h"
#include "ui/draw_rectangle.h"
#include "ui/text.h"

namespace {

using gadget_test::zCall;
using Log = std::vector<std::string>;

// Three distinct colours let pixel counts tell a chosen mark, an unchosen mark and item text
// apart.
const zColour chosen(0, 200, 0);
const zColour unchosen(120, 120, 120);
const zColour ink(0, 0, 200);

class zLoggedRadio : public zRadio {
public:
    using zRadio::zRadio;
    // The state passed in is the one from before the click takes effect: choosing item 1 from item
    // 0 logs "click 0", then "change 1".
    void on_click(zUInt32 state) override {
        if (log != nullptr) log->push_back("click " + std::to_string(state));
    }
    Log* log = nullptr;
};

// Items "one", "two", "three" 14 pixels apart (10 high in the fixed font);
// marks 8 x 8. The mark column is 12, the marks sit 1 lower than the items.
class RadioTest : public gadget_test::GadgetHarness {
protected:
    // The radios are given pointers to the marks and do not delete them, so the marks go after the
    // harness has been torn down.
    void TearDown() override {
        GadgetHarness::TearDown();
        delete selected_mark;
        delete unselected_mark;
    }
    // The name table has three entries, so items must be 0 to 3; 0 builds an empty radio. The
    // result is unattached until the caller adds it to a window or group.
    zLoggedRadio* make(int x, int y, int items = 3) {
        static const char* const names[] = {"one", "two", "three"};
        zDynamicArray list;
        for (int i = 0; i < items; ++i)
            list.add(new zText(zString(names[i]), 0, 14 * i, ink, gadget_test::test_font()));
        auto* radio = new zLoggedRadio(list, selected_mark, unselected_mark, x, y);
        radio->log = &log;
        radio->set_change_callback(change.get());
        return radio;
    }
    // A match at position 0 is a prefix test, so "change 2" adds 1 and "click 0" adds nothing.
    int changes() const {
        int n = 0;
        for (const std::string& entry : log) n += entry.rfind("change", 0) == 0;
        return n;
    }

    zDrawBase* selected_mark = new zDrawRectangle(0, 0, 8, 8, chosen, true);
    zDrawBase* unselected_mark = new zDrawRectangle(0, 0, 8, 8, unchosen, true);
    zLoggedRadio* current = nullptr;
    // Looks up current at the time of the report, so one callback serves each radio a looping test
    // builds.
    std::unique_ptr<zFuncBase> change{
        new zCall([this] { log.push_back("change " + std::to_string(current->get_state())); })};
    Log log;
};

TEST_F(RadioTest, ClicksChooseExactlyOneItem) {
    // Radio at (20, 30): item i's text from (32, 30 + 14 i), its mark at (20, 31 + 14 i).
    struct Case {
        const char* script;
        zUInt32 state;
        Log expected;
    };
    // A press has to begin on the radio to count. Once it has, a release off the items still logs
    // the click but leaves the choice alone.
    const std::vector<Case> cases{
        {"click left 35,47", 1, {"click 0", "change 1"}},
        {"click left 35,33", 0, {"click 0"}},
        // On the mark beside the item.
        {"click left 24,62", 2, {"click 0", "change 2"}},
        // The item under the pointer at the release counts.
        {"press left 35,33; move 35,61; release left", 2, {"click 0", "change 2"}},
        {"press left 35,47; move 200,150; release left", 0, {"click 0"}},
        {"press left 200,150; move 35,47; release left", 0, {}},
        // Beside the text "two", which is 18 wide.
        {"click left 60,47", 0, {}},
        {"click left 35,47; click left 35,61; click left 35,33",
         0,
         {"click 0", "change 1", "click 1", "change 2", "click 2", "change 0"}},
        // Enter presses and releases the group; it does not move the choice.
        {"key Tab; key Enter", 0, {"click 0"}},
        {"key Tab; key down Enter; key Escape; key up Enter", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        current = add(make(20, 30));
        run(c.script);
        EXPECT_EQ(current->get_state(), c.state);
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(current->is_pressed());
        // One chosen mark, beside the chosen item; the others unchosen.
        draw_frame();
        // A mark covers 8 x 8 = 64 pixels. Counting over the whole window also catches a second
        // chosen mark or a stale one left elsewhere.
        EXPECT_EQ(face(0, 0, window_width, window_height).count(packed(chosen)), 64);
        EXPECT_EQ(face(0, 0, window_width, window_height).count(packed(unchosen)), 2 * 64);
        // These two pixels are the mark's top left and bottom right corners; for state 2 they are
        // (20, 59) and (27, 66).
        EXPECT_EQ(pixel(20, 31 + 14 * static_cast<int>(c.state)), packed(chosen));
        EXPECT_EQ(pixel(27, 38 + 14 * static_cast<int>(c.state)), packed(chosen));
        // Parks the pointer away from the radio, so the next case does not start with it over an
        // item.
        run("move 300,190");
        delete window().remove_drawable(current);
        log.clear();
    }
}

// The taller of mark and item sets the row height and the other is centred in it: 13 against 9
// moves the item down (13 - 9) / 2 = 2, and 8 against 10 moves the mark down 1.
TEST_F(RadioTest, ItemsAndMarksLineUpAsTheirHeightsSay) {
    struct Case {
        int mark_height, item_height;
        int item_offset, mark_offset;
    };
    for (const Case& c : {Case{13, 9, 2, 0}, Case{8, 10, 0, 1}, Case{8, 8, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.mark_height) + " " + std::to_string(c.item_height));
        zDrawRectangle mark(0, 0, 10, c.mark_height, chosen, true);
        zDynamicArray items;
        items.add(new zDrawRectangle(0, 0, 30, c.item_height, ink, true));
        // One stack rectangle serves as both marks, so it has to outlive the radio, which is
        // deleted at the end of each pass.
        auto* radio = add(new zRadio(items, &mark, &mark, 0, 0));
        // The column is the mark's width plus a gap of 4: 10 + 4 here, 8 + 4 in the fixture.
        EXPECT_EQ(radio->get_mark_column(), 14);
        EXPECT_EQ(radio->get_item_offset(), c.item_offset);
        EXPECT_EQ(radio->get_mark_offset(), c.mark_offset);
        EXPECT_EQ(radio->get_items().get_y(), c.item_offset);
        // The size follows the items; set_size changes nothing.
        const int width = radio->get_width();
        radio->set_size(500, 500);
        EXPECT_EQ(radio->get_width(), width);
        delete window().remove_drawable(radio);
    }
}

// Direct calls take points relative to the group, while scripts use window points. Window (135,
// 97) less the group's (100, 50) is (35, 47), on item 1; (124, 112) becomes (24, 62), on the mark
// of item 2.
TEST_F(RadioTest, PointsAreInTheParentsCoordinatesWhereverTheRadioStands) {
    auto* group = add(new zDrawGroup(100, 50));
    current = make(20, 30);
    group->add_child(current);
    EXPECT_TRUE(current->hit_test(35, 47));
    // Here y is 97, the window's value for that item, which lies below the last item when read in
    // the group's coordinates.
    EXPECT_FALSE(current->hit_test(35, 47 + 50));
    EXPECT_EQ(current->item_at(24, 62), current->get_item(2));
    run("click left 135,97");
    EXPECT_EQ(current->get_state(), 1);
    run("click left 124,112");
    EXPECT_EQ(current->get_state(), 2);
    EXPECT_EQ(changes(), 2);
}

// Setting the state already held reports nothing, and a refused call leaves the state as it was.
// The final count of 2 covers the moves to 2 and then to 1, so neither refusal added a report.
TEST_F(RadioTest, SetStateAndSetSelectedRefuseWhatIsNotThere) {
    current = add(make(20, 30));
    current->set_state(0);
    EXPECT_EQ(changes(), 0);
    current->set_state(2);
    EXPECT_EQ(log, (Log{"change 2"}));
    try {
        current->set_state(3);
        ADD_FAILURE() << "no throw";
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(e.get_severity(), 1);
        EXPECT_STREQ(e.get_message().c_str(),
                     "zRadio::set_state: specified state value exceeds item count in the Radio");
    }
    // A valid drawable that is not among the items, so the lookup by pointer has to fail.
    zDrawRectangle stranger(0, 0, 1, 1, ink, true);
    try {
        current->set_selected(&stranger);
        ADD_FAILURE() << "no throw";
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(e.get_severity(), 1);
        EXPECT_STREQ(e.get_message().c_str(),
                     "zRadio::set_selected: specified drawbase does not exist in the Radio");
    }
    current->set_selected(current->get_item(1));
    EXPECT_EQ(current->get_state(), 1u);
    EXPECT_EQ(changes(), 2);
}

// With no items the bounding box shrinks to a point at the radio's position, and even state 0 is
// out of range.
TEST_F(RadioTest, ARadioWithoutItemsDoesNothing) {
    current = add(make(20, 30, 0));
    EXPECT_FALSE(current->hit_test(20, 30));
    EXPECT_EQ(current->item_at(20, 30), nullptr);
    EXPECT_EQ(current->get_bounding_box(), zRectangle(20, 30, 20, 30));
    run("click left 20,30; click left 24,34; key Tab; key Enter; tick 600; frame");
    EXPECT_THROW(current->set_state(0), zSimpleEx);
    EXPECT_EQ(changes(), 0);
    EXPECT_FALSE(current->is_pressed());
}

TEST_F(RadioTest, LosingItsHoldWhilePressedReleasesWithoutAClick) {
    current = add(make(20, 30));
    run("press left 35,47");
    ASSERT_TRUE(current->is_pressed());
    // Removed but not deleted: the test holds the radio until it is added again below. The later
    // release would choose item 1 if the press had survived.
    window().remove_drawable(current);
    EXPECT_FALSE(current->is_pressed());
    EXPECT_FALSE(current->get_mouse_control()->is_pressed());
    add(current);
    run("move 36,47; release left");
    EXPECT_EQ(current->get_state(), 0u);

    run("key Tab; key down Enter");
    ASSERT_TRUE(current->is_pressed());
    current->set_keyboard_focus(false);
    EXPECT_FALSE(current->is_pressed());
    EXPECT_FALSE(current->get_keyboard_control()->is_entered());
    run("key up Enter");
    // Covers both halves: neither the mouse nor the keyboard interruption may log a click or a
    // change.
    EXPECT_TRUE(log.empty());
}

// The callback runs inside the radio's own click handling, so that code must not touch the radio
// after reporting. The second click and the ticks then find nothing at the old place, and current
// is left dangling, so it is not read again.
TEST_F(RadioTest, TheChangeReportMayDeleteTheRadio) {
    current = add(make(20, 30));
    int deletions = 0;
    std::unique_ptr<zFuncBase> deleter(new zCall([&] {
        ++deletions;
        delete window().remove_drawable(current);
    }));
    current->set_change_callback(deleter.get());
    run("click left 35,47; click left 35,61; tick 600");
    EXPECT_EQ(deletions, 1);
}

TEST_F(RadioTest, HoldingRepeatsThePressAtThePointer) {
    // on_press counts repeats too, while on_first_press counts just the presses that start a hold
    // or resume it after the pointer has left.
    class zCountingRadio : public zRadio {
    public:
        using zRadio::zRadio;
        void on_press(zUInt32) override { ++presses; }
        void on_first_press(zUInt32) override { ++first_presses; }
        int presses = 0;
        int first_presses = 0;
    };
    // Fixes the repeat timing the ticks below rely on: no repeat through 500 ms of holding, then
    // one within the next 31 ms.
    zKeyboard::set_repeat_settings(1, 31);
    zDynamicArray items;
    items.add(new zText(zString("one"), 0, 0, ink, gadget_test::test_font()));
    auto* radio = add(new zCountingRadio(items, selected_mark, unselected_mark, 20, 30));
    run("press left 35,33; tick 499; tick 1");
    EXPECT_EQ(radio->presses, 1);
    run("tick 31");
    EXPECT_EQ(radio->presses, 2);
    // Off the item the repeat releases instead, and back on it presses again.
    run("move 200,150; tick 31");
    EXPECT_FALSE(radio->is_pressed());
    run("move 35,33; tick 31; release left");
    EXPECT_EQ(radio->presses, 3);
    EXPECT_EQ(radio->first_presses, 2);
}

TEST_F(RadioTest, ACopyHasItemsAndControllersOfItsOwn) {
    current = add(make(20, 30));
    auto* copy = static_cast<zRadio*>(current->new_instance(1));
    ASSERT_EQ(copy->get_item_count(), 3u);
    EXPECT_NE(copy->get_item(0), current->get_item(0));
    EXPECT_NE(copy->get_mouse_control(), current->get_mouse_control());
    // A controller still owned by the original would send the copy's input to the wrong radio.
    EXPECT_EQ(copy->get_mouse_control()->get_owner(), copy);
    EXPECT_EQ(copy->get_controllers().size(), 2u);
    copy->set_position(150, 30);
    add(copy);
    // The copy stands at x 150, so 165 is 15 to the right of its edge, as 35 is for the original
    // at 20. The click lands on the copy's item 1.
    run("click left 165,47");
    EXPECT_EQ(copy->get_state(), 1u);
    EXPECT_EQ(current->get_state(), 0u);
    EXPECT_THROW(copy->new_instance(0), zSimpleEx);
}

}  // namespace
