/*
 * Checks a zList through scripted clicks and keys and through direct calls: the order of its
 * items, selection, focus, scrolling and activation. The fixture builds a list with two columns
 * and keeps the columns and rows itself, since the list is handed bare pointers; a test that
 * builds several lists must therefore have the old list deleted before it clears the rows or makes
 * new columns. Most checks are tables of scripts with the state they should leave, and one long
 * random run compares the list with a plain vector and set. The last tests take lists with nothing
 * to show and lists deleted from inside their own callbacks.
 */
#include "gadgets/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "gadgets/list_control.h"
#include "gadgets/tests/gadget_harness.h"

namespace {

using gadget_test::GadgetHarness;

// An item ordered by its key; its name tells equal keys apart.
class Row : public zObjectBase {
public:
    Row(int key, std::string name) : key(key), name(std::move(name)) {}
    // Looks at the key alone, so rows with different names can be equal. That is what the ties in
    // the sorting tests and the nth argument of remove rest on.
    int compare(const zObjectBase& other) const override {
        int k = static_cast<const Row&>(other).key;
        return key < k ? -1 : (key > k ? 1 : 0);
    }
    zString to_string() const override { return zString(name.c_str()); }
    int key;
    std::string name;
};

int by_name(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    const std::string& x = static_cast<const Row&>(a).name;
    const std::string& y = static_cast<const Row&>(b).name;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int by_name_down(const zObjectBase& a, const zObjectBase& b, zCompare* c) {
    // Swapped arguments rather than a negated result; equal names give 0 either way.
    return by_name(b, a, c);
}

class RecordingList : public zList {
public:
    using zList::zList;
    void on_activate() override {
        // Counted before the base call, because the activate callback may delete the list and the
        // counter with it.
        ++activations;
        zList::on_activate();
    }
    void on_focus(zObjectBase* item) override {
        // A copy: the action may delete the list and with it this member.
        if (auto action = focus_action) action(item);
    }
    int activations = 0;
    std::function<void(zObjectBase*)> focus_action;
};

// Keeps each value it is told in order, so a test can check how often the list reported as well as
// the last value.
struct ScrollListener {
    void first(int v) { firsts.push_back(v); }
    void range(int v) { ranges.push_back(v); }
    void page(int v) { pages.push_back(v); }
    std::vector<int> firsts, ranges, pages;
};

// A list at (10, 10), 200 x 50: a header band of 10 over rows of 10, so 4 rows
// show. Column 0 (x 10-109) orders by key, column 1 (x 110-189) by name. Row r
// of the view is at y 25 + 10 r, the header at y 15.
class ListTest : public GadgetHarness {
protected:
    static constexpr int row_x = 20;
    static int row_y(int visible_row) { return 25 + 10 * visible_row; }

    // Replacing the two columns destroys those of the previous call, so a list still using them
    // must be gone by now. Rows made here get rising keys and names, so both columns put them in
    // the same ascending order.
    RecordingList* make(bool multi, bool sorted, int count, int height = 50) {
        list = add(new RecordingList(10, 10, 200, height, multi, true, sorted, 1, 0));
        key_column = std::make_unique<zColumn>(
            zString("Key"), 100, 10, 10, zColour::highlight_colour, zColour::window_text_colour,
            zColour::highlight_colour, zColour::window_text_colour, gadget_test::test_font(),
            gadget_test::test_font(), nullptr);
        name_column = std::make_unique<zColumn>(
            zString("Name"), 80, 10, 10, zColour::highlight_colour, zColour::window_text_colour,
            zColour::highlight_colour, zColour::window_text_colour, gadget_test::test_font(),
            gadget_test::test_font(), nullptr);
        // The key column keeps the compare functions it was made with; this one swaps them for
        // by_name at order 0 and by_name_down at order 1.
        name_column->clear_compares();
        name_column->add_compare(new zCompare(by_name, nullptr));
        name_column->add_compare(new zCompare(by_name_down, nullptr));
        list->append_column(key_column.get());
        list->append_column(name_column.get());
        // Starting at 100 keeps the numbers at three digits, so that text order agrees with number
        // order.
        for (int i = 0; i < count; ++i) add_row(i, "r" + std::to_string(100 + i));
        // The key scripts need the focus on the list.
        list->set_keyboard_focus(true);
        return list;
    }
    // rows owns the item and the list gets the bare pointer. In a sorted list append places the
    // item by its order, not at the end.
    Row* add_row(int key, const std::string& name) {
        rows.push_back(std::make_unique<Row>(key, name));
        list->append(rows.back().get());
        return rows.back().get();
    }
    std::vector<zObjectBase*> items() const {
        std::vector<zObjectBase*> v;
        for (int i = 0; i < list->get_count(); ++i) v.push_back(list->get_at(i));
        return v;
    }
    // Turns the selected indices into items, so that selections can be compared across a change of
    // order.
    std::set<zObjectBase*> selected_items() const {
        std::set<zObjectBase*> s;
        for (int i : list->get_selected_indices()) s.insert(list->get_at(i));
        return s;
    }

    RecordingList* list = nullptr;
    std::unique_ptr<zColumn> key_column;
    std::unique_ptr<zColumn> name_column;
    std::vector<std::unique_ptr<Row>> rows;
};

// ---- sorting and the selection following its items

TEST_F(ListTest, SortingIsStableAndTheSelectionFollowsItsItems) {
    make(true, true, 0);
    // Keys with repeats, names out of key order.
    const int keys[] = {3, 1, 3, 2, 1, 3};
    const char* names[] = {"f", "b", "a", "e", "d", "c"};
    for (int i = 0; i < 6; ++i) add_row(keys[i], names[i]);
    auto names_in_order = [&] {
        std::string s;
        for (zObjectBase* o : items()) s += static_cast<Row*>(o)->name;
        return s;
    };
    // Equal keys keep the order they came in.
    EXPECT_EQ(names_in_order(), "bdefac");
    // Indices into "bdefac", not into the order the rows were added.
    list->select(2);     // e
    list->select(4);     // a
    list->set_focus(5);  // c
    std::set<zObjectBase*> chosen = selected_items();
    zObjectBase* focus = list->get_focus_item();

    struct Step {
        const char* script;
        const char* order;
    };
    // A click on the header already sorting flips its order; a click on the other one sorts by
    // that column in the order it last had. The last step shows both that and the stability:
    // "hfedcba" sorted by key, still descending, keeps f, c, a for key 3, then h, e for 2 and d, b
    // for 1.
    const Step steps[] = {
        {"click left 20,15", "facehbd"},   // key descending: equal keys keep their order
        {"click left 120,15", "abcdefh"},  // by name
        {"click left 120,15", "hfedcba"},  // name descending
        {"click left 20,15", "fcahedb"},   // by key again, still descending
    };
    // Key 2 puts h behind e, the other 2, and ahead of the 3s.
    add_row(2, "h");
    EXPECT_EQ(names_in_order(), "bdehfac");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.script);
        run(s.script);
        EXPECT_EQ(names_in_order(), s.order);
        EXPECT_EQ(selected_items(), chosen);
        EXPECT_EQ(list->get_focus_item(), focus);
        EXPECT_EQ(list->get_selection().size(), 2u);
    }
}

// Random inserts, removes, header clicks and toggles against a plain model.
TEST_F(ListTest, SelectionAndOrderMatchAPlainModel) {
    make(true, true, 0, 200);
    // A fixed seed makes a failing step come back at the same number.
    std::mt19937 random(1234);
    std::vector<zObjectBase*> model;
    // The model is the items in order plus the set of selected ones. order is 0 for ascending and
    // 1 for descending.
    std::set<zObjectBase*> selected;
    int column = 0;
    int order = 0;
    // Descending swaps the operands instead of negating the result, which would call equal items
    // less than each other and break both upper_bound and stable_sort.
    auto less = [&](zObjectBase* a, zObjectBase* b) {
        const Row& x = *static_cast<Row*>(a);
        const Row& y = *static_cast<Row*>(b);
        bool down = order == 1;
        const Row& p = down ? y : x;
        const Row& q = down ? x : y;
        return column == 0 ? p.key < q.key : p.name < q.name;
    };
    for (int step = 0; step < 600; ++step) {
        int op = static_cast<int>(random() % 5);
        int n = static_cast<int>(model.size());
        // Forcing an insert below three items also keeps the random() % n further down from
        // dividing by zero.
        if (op == 0 || n < 3) {
            // Five possible keys make ties common, while the step number makes the names unique.
            Row* r = add_row(static_cast<int>(random() % 5), "n" + std::to_string(step));
            // upper_bound puts the new item behind its equals, where a sorted list has to put it
            // too.
            model.insert(std::upper_bound(model.begin(), model.end(), r, less), r);
        } else if (op == 1) {
            zObjectBase* victim = model[random() % n];
            // remove takes the nth equal item: find which one it is.
            int nth = 0;
            // Counts from 1, up to and including the victim, in the order now shown. Equal means
            // equal keys even while the names do the sorting: with keys 2, 1, 2 the last item is
            // number 2.
            for (zObjectBase* o : model) {
                if (o->compare(*victim) == 0) ++nth;
                if (o == victim) break;
            }
            EXPECT_EQ(list->remove(*victim, nth), victim);
            model.erase(std::find(model.begin(), model.end(), victim));
            selected.erase(victim);
        } else if (op == 2) {
            int c = static_cast<int>(random() % 2);
            run(c == 0 ? "click left 20,15" : "click left 120,15");
            if (c == column) {
                order = 1 - order;
            } else {
                column = c;
                // A column remembers its order while the other one sorts, so the model asks for it
                // rather than assuming ascending.
                order = c == 0 ? key_column->get_sort_order() : name_column->get_sort_order();
            }
            // Sorts from the current order, not from the order of insertion, since ties keep the
            // places the last sort gave them.
            std::stable_sort(model.begin(), model.end(), less);
        } else {
            int i = static_cast<int>(random() % n);
            list->select_toggle(i);
            // erase returns how many it took out, so 0 means the item was not selected and now
            // becomes so.
            if (!selected.erase(model[i])) selected.insert(model[i]);
        }
        // Asserts, so the run stops at the first step where list and model part; later steps would
        // merely repeat the difference.
        ASSERT_EQ(items(), model) << "step " << step;
        ASSERT_EQ(selected_items(), selected) << "step " << step;
        ASSERT_EQ(list->get_selection().size(), selected.size()) << "step " << step;
    }
}

TEST_F(ListTest, APlainListInsertsAtTheIndexAndTheSelectionMovesWithIt) {
    make(true, false, 5);
    list->select(1);
    list->select(3);
    zObjectBase* one = list->get_at(1);
    zObjectBase* three = list->get_at(3);
    Row extra(0, "x");
    list->insert(&extra, 2);
    EXPECT_EQ(list->get_at(2), &extra);
    // Inserting at 2 leaves item 1 alone and pushes item 3 to 4. Removing item 1 then brings that
    // one back to 3.
    EXPECT_EQ(list->get_selected_indices(), (std::vector<int>{1, 4}));
    EXPECT_EQ(list->get_at(4), three);
    EXPECT_EQ(list->remove(*one, 1), one);
    EXPECT_EQ(list->get_selected_indices(), (std::vector<int>{3}));
    EXPECT_EQ(list->get_at(3), three);
    list->remove(extra, 1);
}

// ---- mouse gestures

TEST_F(ListTest, MouseGesturesSelectAndActivate) {
    struct Case {
        const char* script;
        std::vector<int> selected;
        int focus;
        int activations;
    };
    // Row r covers y 20 + 10 r to 29 + 10 r, so 25, 35 and 45 are rows 0, 1 and 2. Shift selects
    // from the focus to the clicked row in either direction, ctrl toggles one row and leaves the
    // others, and in each case that lands on a row the focus goes there.
    const Case cases[] = {
        {"click left 20,35", {1}, 1, 0},
        {"click left 20,35; click left 20,45", {2}, 2, 0},
        {"click left 20,25; key down shift; click left 20,45; key up shift", {0, 1, 2}, 2, 0},
        {"click left 20,45; key down shift; click left 20,25; key up shift", {0, 1, 2}, 0, 0},
        {"click left 20,25; key down ctrl; click left 20,45; key up ctrl", {0, 2}, 2, 0},
        {"double left 20,35", {1}, 1, 1},
        // A plain click arms the double click with its own item, whatever was armed before.
        {"click left 20,25; double left 20,45", {2}, 2, 1},
        {"key down ctrl; click left 20,35; key up ctrl; double left 20,35", {1}, 1, 1},
        // Pressed on one item, released on another: the release's item.
        {"press left 20,25; release left 20,45", {2}, 2, 0},
        // Released outside the list: nothing.
        {"press left 20,25; release left 250,150", {}, 0, 0},
        // Below the last row of a short list.
        {"click left 20,58", {3}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The list goes before its rows, so it never points at items already freed.
        if (list != nullptr) delete window().remove_drawable(list);
        rows.clear();
        make(true, false, 10);
        // The pointer comes in from outside, as it would to a new list.
        run("move 300,190");
        run(c.script);
        EXPECT_EQ(list->get_selected_indices(), c.selected);
        EXPECT_EQ(list->get_focus_index(), c.focus);
        EXPECT_EQ(list->activations, c.activations);
    }
}

TEST_F(ListTest, SingleSelectKeepsOneItem) {
    make(false, false, 10);
    // In a single-select list a ctrl click replaces the selection instead of adding to it.
    run("click left 20,25; key down ctrl; click left 20,45; key up ctrl");
    EXPECT_EQ(list->get_selected_indices(), (std::vector<int>{2}));
    // Selecting the selected item again must not enter it twice.
    list->select(2);
    EXPECT_EQ(list->get_selection().size(), 1u);
}

TEST_F(ListTest, HoldingTheButtonAboveTheListScrollsUp) {
    make(true, false, 10);
    // Ten items with four showing put the last page at 6, which leaves six rows to scroll up
    // through.
    list->set_first_visible(6);
    ASSERT_EQ(list->get_first_visible(), 6);
    // 20 pixels above the list: the interval becomes 128 - 24 x 3.5 = 44 ms.
    run("press left 20,25; move 20,-10; move 20,-10");
    EXPECT_EQ(list->get_mouse()->get_interval(), 44);
    // One millisecond short of the interval nothing moves, and the next one scrolls a row. The 88
    // after that are two intervals, so two rows more: 5 to 3.
    run("tick 43");
    EXPECT_EQ(list->get_first_visible(), 6);
    run("tick 1");
    EXPECT_EQ(list->get_first_visible(), 5);
    run("tick 88");
    EXPECT_EQ(list->get_first_visible(), 3);
    // The release ends the scrolling even though the pointer is still above the list.
    run("release left 20,-10; tick 200");
    EXPECT_EQ(list->get_first_visible(), 3);
    EXPECT_FALSE(list->get_mouse()->is_pressed());
}

// ---- keys

TEST_F(ListTest, KeysMoveTheFocusWithTheSelection) {
    struct Case {
        int focus;
        std::vector<int> selected;
        const char* keys;
        int want_focus;
        std::vector<int> want_selected;
        int want_first;
    };
    // Four of ten rows show. PageDown goes to the last visible row, or a page on if already there:
    // 0 to 3, then 3 to 7. PageUp mirrors it with the first visible row. Shift joins the new focus
    // to the nearer end of the selection: from 2 with 5 and 6 selected it moves to 3 and selects 3
    // to 5; with nothing selected the old focus is the other end. Ctrl moves the focus alone, and
    // alt does nothing.
    const Case cases[] = {
        {0, {0}, "key Up", 0, {0}, 0},
        {9, {9}, "key Down", 9, {9}, 6},
        {4, {4}, "key Home", 0, {0}, 0},
        {0, {0}, "key End", 9, {9}, 6},
        {0, {}, "key Down", 1, {1}, 0},
        {3, {3}, "key Down", 4, {4}, 1},
        {0, {}, "key PageDown", 3, {3}, 0},
        {3, {}, "key PageDown", 7, {7}, 4},
        {7, {}, "key PageDown; key PageDown", 9, {9}, 6},
        {9, {}, "key PageUp", 6, {6}, 6},
        {6, {}, "key PageUp", 3, {3}, 3},
        {6, {}, "key PageUp; key PageUp", 0, {0}, 0},
        {9, {}, "key PageUp; key PageUp", 2, {2}, 2},
        {1, {}, "key PageUp", 0, {0}, 0},
        {2, {5, 6}, "key shift+Down", 3, {3, 4, 5}, 0},
        {5, {1, 2}, "key shift+Up", 4, {2, 3, 4}, 2},
        {2, {}, "key shift+Down", 3, {2, 3}, 0},
        {2, {2}, "key ctrl+Down", 3, {2}, 0},
        {2, {2}, "key ctrl+Space", 2, {}, 0},
        {2, {}, "key alt+Down", 2, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        if (list != nullptr) delete window().remove_drawable(list);
        rows.clear();
        make(true, false, 10);
        // The focus comes first and scrolls the view, 9 giving first row 6; selecting afterwards
        // leaves the focus alone.
        list->set_focus(c.focus);
        for (int i : c.selected) list->select(i);
        run(c.keys);
        EXPECT_EQ(list->get_focus_index(), c.want_focus);
        EXPECT_EQ(list->get_selected_indices(), c.want_selected);
        EXPECT_EQ(list->get_first_visible(), c.want_first);
    }
}

TEST_F(ListTest, KeysMoveAndResizeTheFocusColumn) {
    make(true, true, 3);
    // Left on the first column stays there, and the second Right below stays on the last.
    run("key Left");
    EXPECT_EQ(list->get_focus_column_index(), 0);
    run("key Right; key Right");
    EXPECT_EQ(list->get_focus_column_index(), 1);
    // Ctrl with an arrow changes the width by one pixel. It goes no narrower than 3 and no wider
    // than 32767.
    name_column->set_width(3);
    run("key ctrl+Left");
    EXPECT_EQ(name_column->get_width(), 3);
    run("key ctrl+Right; key ctrl+Right");
    EXPECT_EQ(name_column->get_width(), 5);
    name_column->set_width(32767);
    run("key ctrl+Right");
    EXPECT_EQ(name_column->get_width(), 32767);
    // Space flips the focus column's order.
    EXPECT_EQ(name_column->get_sort_order(), 0);
    run("key Space");
    EXPECT_EQ(name_column->get_sort_order(), 1);
    EXPECT_EQ(static_cast<Row*>(list->get_at(0))->name, "r102");
    run("key Enter");
    EXPECT_EQ(list->activations, 1);
}

// ---- the list's own rules

TEST_F(ListTest, IndexRulesAndScrolling) {
    make(true, false, 10);
    ScrollListener listener;
    list->set_scroll_listener(&listener, &ScrollListener::first);
    list->set_scroll_range_method(&ScrollListener::range);
    list->set_scroll_page_method(&ScrollListener::page);
    // The range is the largest first row, 10 - 4 = 6, and the page is the 4 visible rows. Setting
    // the methods tells the range twice and the page once.
    EXPECT_EQ(listener.ranges, (std::vector<int>{6, 6}));
    EXPECT_EQ(listener.pages, (std::vector<int>{4}));
    // 8 is a valid index but lies past the last page, so it is cut to 6, and the listener hears
    // the 6. Index 10 names no item and throws instead.
    list->set_first_visible(8);
    EXPECT_EQ(list->get_first_visible(), 6);
    EXPECT_EQ(listener.firsts, (std::vector<int>{6}));
    EXPECT_THROW(list->set_first_visible(10), zSimpleEx);
    EXPECT_THROW(list->set_focus(10), zSimpleEx);
    EXPECT_THROW(list->select_toggle(-1), zSimpleEx);
    EXPECT_THROW(list->get_at(10), zSimpleEx);
    EXPECT_THROW(list->set_focus_column(2), zSimpleEx);
    try {
        list->set_first_visible(10);
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(),
                     "Index out of range! in zList::set_first_visible(zUInt32 item_index)");
    }
    list->set_first_visible(0);
    // Scrolls just far enough to make item 7 the last of four rows: 7 - 3 = 4.
    list->set_focus(7);
    EXPECT_EQ(list->get_first_visible(), 4);
    EXPECT_EQ(list->get_last_visible_index(), 7);
    // Without a selection both ends are -1.
    EXPECT_EQ(list->get_first_selected_index(), -1);
    EXPECT_EQ(list->get_last_selected_index(), -1);
    list->select_toggle(3);
    list->select_toggle(3);
    EXPECT_FALSE(list->is_selected(3));
    // Removing items from the end keeps the last page full.
    for (int i = 0; i < 3; ++i) list->remove(*list->get_at(list->get_count() - 1), 1);
    EXPECT_EQ(list->get_first_visible(), 3);
}

TEST_F(ListTest, NoColumnsTellsTheWholeCountAsRange) {
    list = add(new RecordingList(10, 10, 200, 50, true, true, false, 1, 0));
    ScrollListener listener;
    list->set_scroll_listener(&listener, &ScrollListener::first);
    list->set_scroll_range_method(&ScrollListener::range);
    list->set_scroll_page_method(&ScrollListener::page);
    Row a(1, "a"), b(2, "b");
    list->append(&a);
    list->append(&b);
    // Without columns no row has a height, so no rows are taken off the count and the page is 0.
    EXPECT_EQ(listener.ranges.back(), 2);
    EXPECT_EQ(listener.pages.back(), 0);
    // a and b end with this function while the list stays in the window, so it has to let go of
    // them here.
    list->clear();
}

// Every gesture and key on lists with nothing to show: no throw, no division by zero.
TEST_F(ListTest, DegenerateListsTakeEveryInput) {
    struct Case {
        const char* name;
        int items;
        bool columns;
        int height;
        int row_height;
    };
    // At height 15 the header leaves 5 pixels, half a row. Of these cases the last is the one with
    // a whole row to show.
    const Case cases[] = {
        {"empty", 0, true, 50, 10},
        {"no columns", 5, false, 50, 10},
        {"shorter than a row", 5, true, 15, 10},
        {"row height 0", 5, true, 50, 0},
        {"one item", 1, true, 50, 10},
    };
    // Clicks on header and rows, a double click, a shift range, dragging above and below the list
    // long enough for timed scrolling, every key the list knows from the tests above, and a drawn
    // frame.
    const char* script =
        "click left 20,15; click left 20,25; double left 20,25; key down shift; click left 20,35; "
        "key up shift; press left 20,25; move 20,-10; move 20,-10; tick 300; move 20,80; "
        "move 20,80; tick 300; release left; key Up; key Down; key PageUp; key PageDown; "
        "key Home; key End; key Left; key Right; key ctrl+Left; key ctrl+Right; key Space; "
        "key ctrl+Space; key shift+Up; key shift+Down; key Enter; frame";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (list != nullptr) delete window().remove_drawable(list);
        rows.clear();
        // Made without items, so that the columns and row heights are in their odd state before
        // the first item arrives.
        make(true, true, 0, c.height);
        if (!c.columns) list->clear_columns();
        key_column->set_row_height(c.row_height);
        name_column->set_row_height(c.row_height);
        list->get_row_height(true);
        for (int i = 0; i < c.items; ++i) add_row(i, "r" + std::to_string(i));
        EXPECT_NO_THROW(run(script));
        // max keeps the bound at 0 for the empty list, where items - 1 would be -1.
        EXPECT_LE(list->get_first_visible(), std::max(0, c.items - 1));
        // Holds in both directions: the one-item list must have a last visible row and the others
        // must report a negative index.
        EXPECT_EQ(list->get_last_visible_index() >= 0, c.name == std::string("one item"));
    }
}

TEST_F(ListTest, AnEmptyListDrawsNothingNotEvenItsHeader) {
    make(true, true, 0);
    gadget_test::Face before = frame_face(10, 10, 200, 50);
    EXPECT_EQ(before.picture().find('b'), std::string::npos) << before;
    add_row(1, "a");
    // The same area with one item does contain the 'b', so the first check cannot pass just
    // because that letter is never drawn.
    gadget_test::Face after = frame_face(10, 10, 200, 50);
    EXPECT_NE(after.picture().find('b'), std::string::npos) << after;
}

// ---- a list deleted from inside its own reports

TEST_F(ListTest, AListDeletedFromItsOwnReportsIsLeftAlone) {
    const char* scripts[] = {"double left 20,35", "key Enter",      "click left 20,45",
                             "key Down",          "key shift+Down", "key End"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // The list of the last round deleted itself, so its rows can go.
        rows.clear();
        make(true, false, 10);
        RecordingList* doomed = list;
        // May be called again in the same script; once list no longer matches doomed it does
        // nothing, so the list is deleted once.
        auto kill = [this, doomed] {
            if (list != doomed) return;
            delete window().remove_drawable(doomed);
            list = nullptr;
        };
        // Double click and Enter delete the list from the activate callback, the other scripts
        // from on_focus. The two are kept apart because the first click of a double click already
        // moves the focus and would delete the list before it got to activate.
        list->set_activate_callback(new gadget_test::zCall([kill] { kill(); }));
        if (std::string(script) != "double left 20,35" && std::string(script) != "key Enter")
            list->focus_action = [kill](zObjectBase*) { kill(); };
        run(script);
        // Lets time pass with the list gone, so that a timer still aimed at it would show up here.
        run("tick 20");
        EXPECT_EQ(list, nullptr);
    }
}

}  // namespace
