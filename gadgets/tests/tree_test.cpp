/*
 * Builds outline trees from short strings, drives them with calls and scripted input in a test
 * window, and compares the outcome with strings again. The fixture keeps one current tree and a
 * map from names to the items it appended. Its text helpers turn records, shown rows, selection
 * and focus into strings, and its point helpers turn rows and latches into script coordinates. A
 * consistency check recomputes counts, depths and shown rows from the superitem links; the random
 * tests run it after each step. The first frame gives an untouched tree its focus and selection,
 * so tests draw one before they send input.
 */
#include "gadgets/tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "gadgets/edit_line.h"
#include "gadgets/tests/gadget_harness.h"
#include "ui/draw_rectangle.h"
#include "ui/text.h"

namespace {

using gadget_test::GadgetHarness;
using gadget_test::zCall;

// The tree at (10, 10) in the window with the test font: rows 10 pixels apart,
// a depth-d row's label starting at 10 + 20 + 10 d + 3, characters 6 wide.
constexpr int tree_x = 10;
constexpr int tree_y = 10;

std::string text_of(const zString& s) {
    return std::string(s.c_str(), s.length());
}

// Builds an outline such as "A(B(D) C) E": a name, then its subitems in brackets.
class TreeTest : public GadgetHarness {
protected:
    // Replaces tree_ without removing or deleting the tree it pointed to, and leaves items_ alone.
    // A test that builds a second tree has to get rid of the first and clear the map itself.
    zTree* make(int width = 200, int height = 100) {
        tree_ = add(new zTree(tree_x, tree_y, width, height, 8));
        tree_->set_font(gadget_test::test_font());
        return tree_;
    }
    // Names stay in the map after the tree deletes their items, so a name may be looked up only
    // while its item lives. A name that was not built gives null.
    zString* item(const std::string& name) {
        auto it = items_.find(name);
        return it == items_.end() ? nullptr : it->second;
    }
    // Keeps a stack of open superitems while scanning. In "A(B(D) C) E" A goes in as a root, B
    // under A and D under B; the first closing bracket leaves A on top for C, and the second
    // empties the stack, so E is a root again.
    void build(const std::string& outline) {
        std::vector<zString*> parents;
        zString* last = nullptr;
        std::string name;
        // Ends the current name, if there is one, and appends it under the innermost open bracket.
        // The empty check lets a blank follow a closing bracket without adding an item.
        auto flush = [&] {
            if (name.empty()) return;
            auto* object = new zString(name.c_str());
            items_[name] = object;
            if (parents.empty()) {
                tree_->append(object);
            } else {
                tree_->append(object, parents.back());
            }
            last = object;
            name.clear();
        };
        for (char c : outline) {
            if (c == '(') {
                flush();
                // An opening bracket must follow its name directly, since last is simply the item
                // appended most recently.
                parents.push_back(last);
            } else if (c == ')') {
                flush();
                parents.pop_back();
            } else if (c == ' ') {
                flush();
            } else {
                name += c;
            }
        }
        // The final name may have no delimiter behind it.
        flush();
    }
    // The records in display order, "name" or "name+" (expanded) with a "*"
    // when selected, indented by depth with dots.
    std::string records() const {
        // Order and nesting end up in one string: D at depth 2 becomes "..D", and blanks separate
        // the records.
        std::string out;
        for (zTreeItem* r : tree_->get_records()) {
            if (!out.empty()) out += ' ';
            out += std::string(r->depth, '.') + text_of(r->label);
        }
        return out;
    }
    std::string shown() const {
        std::string out;
        for (zTreeItem* r : tree_->get_shown_records()) {
            if (!out.empty()) out += ' ';
            out += text_of(r->label);
        }
        return out;
    }
    // Joins the names in record order, whatever the order of selection, and includes selected
    // records hidden in a collapsed superitem.
    std::string selected() const {
        std::string out;
        for (zTreeItem* r : tree_->get_records())
            if (r->selected) out += text_of(r->label);
        return out;
    }
    // Reads the item itself rather than its label, so a rename does not change the name given
    // here.
    std::string focus() const {
        zObjectBase* f = tree_->get_focus_item();
        return f == nullptr ? std::string("-") : text_of(f->to_string());
    }
    // A point inside the label of the shown row at index i.
    std::string at_row(int i) const {
        // The index counts shown rows, so it shifts when something above expands or collapses. For
        // the first row without scrolling the point is 10 + 0 + 20 + 5 = 35 across and 10 + 0 + 0
        // + 5 = 15 down.
        zTreeItem* r = tree_->get_shown_records()[static_cast<std::size_t>(i)];
        int x = tree_x + tree_->get_scroll_x() + r->row_x + 5;
        int y = tree_y + tree_->get_scroll_y() + r->row_y;
        return std::to_string(x) + "," + std::to_string(y + 5);
    }
    std::string at_row(int i, int dy) const {
        // The same place across, but dy pixels below the row's top, which lets a drag aim at the
        // upper, middle or lower part of a 10-pixel row.
        zTreeItem* r = tree_->get_shown_records()[static_cast<std::size_t>(i)];
        int x = tree_x + tree_->get_scroll_x() + r->row_x + 5;
        int y = tree_y + tree_->get_scroll_y() + r->row_y + dy;
        return std::to_string(x) + "," + std::to_string(y);
    }
    std::string latch_of(const std::string& name) const {
        int l = 0, t = 0, r = 0, b = 0;
        // The box comes back in window coordinates, as the scripts need them; the point is two
        // pixels in from its top left corner.
        tree_->get_latch_bounding_box(items_.at(name), l, t, r, b);
        return std::to_string(l + 2) + "," + std::to_string(t + 2);
    }
    // Every record reachable once, parents before their subitems, counts that
    // add up, the shown list exactly what expansion says, selection and focus
    // only on items in the tree.
    void check_invariants() const {
        // A failed ASSERT returns from this helper only, so a caller that goes on afterwards has
        // to ask HasFatalFailure, as the random loops do.
        const auto& all = tree_->get_records();
        std::vector<zTreeItem*> expected_shown;
        zUInt32 roots = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            zTreeItem* r = all[i];
            for (std::size_t j = 0; j < i; ++j) ASSERT_NE(all[j], r);
            zUInt32 subitems = 0, descendants = 0;
            // The items below r must follow it in one unbroken run. Walking up the superitem links
            // tells whether a record belongs to r, and the first that does not ends the count. For
            // A in "A(B(D) C) E" that gives three descendants, of which B and C are subitems. A
            // descendant stored further on would be missed, and the counts would disagree.
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                bool below = false;
                for (zTreeItem* s = all[j]->superitem; s != nullptr; s = s->superitem)
                    below = below || s == r;
                if (!below) break;
                ++descendants;
                if (all[j]->superitem == r) ++subitems;
            }
            ASSERT_EQ(r->descendant_count, descendants) << text_of(r->label);
            ASSERT_EQ(r->subitem_count, subitems) << text_of(r->label);
            if (r->superitem == nullptr) {
                ++roots;
                ASSERT_EQ(r->depth, 0u);
            } else {
                ASSERT_EQ(r->depth, r->superitem->depth + 1);
                ASSERT_TRUE(r->superitem->has_subitems);
            }
            // One collapsed superitem at any height hides the record, even if those between are
            // expanded.
            bool shown = true;
            for (zTreeItem* s = r->superitem; s != nullptr; s = s->superitem)
                shown = shown && s->expanded;
            if (shown) expected_shown.push_back(r);
        }
        ASSERT_EQ(tree_->get_root_count(), roots);
        ASSERT_EQ(tree_->get_shown_records(), expected_shown);
        // Each of the four may be null; anything else must still have a record, or the tree has
        // kept a pointer to an item that is gone.
        for (zObjectBase* o : {tree_->get_focus_item(), tree_->get_anchor(),
                               tree_->get_pending_item(), tree_->get_rename_item()})
            if (o != nullptr) {
                ASSERT_NE(tree_->find_record(o), nullptr);
            }
    }

    // Null before the first tree is made, which lets the loops that rebuild it skip the removal in
    // their first round.
    zTree* tree_ = nullptr;
    std::map<std::string, zString*> items_;
};

// ---- structure

TEST_F(TreeTest, AppendsUnderSuperitemsInDisplayOrder) {
    make();
    build("A(B(D) C) E");
    EXPECT_EQ(records(), "A .B ..D .C E");
    EXPECT_EQ(tree_->find_record(item("A"))->descendant_count, 3u);
    EXPECT_EQ(tree_->get_root_count(), 2u);
    EXPECT_EQ(shown(), "A E");
    // B is still collapsed at this point, so D stays hidden and E comes at index 3.
    tree_->expand(item("A"));
    EXPECT_EQ(shown(), "A B C E");
    EXPECT_EQ(tree_->get_shown_index(item("E")), 3u);
    tree_->expand(item("B"));
    EXPECT_EQ(shown(), "A B D C E");
    // Collapsing A takes its whole block out of the shown list, including D under the still
    // expanded B.
    tree_->toggle_expanded(item("A"));
    EXPECT_EQ(shown(), "A E");
    EXPECT_EQ(tree_->get_shown_index(item("E")), 1u);
    check_invariants();
}

TEST_F(TreeTest, RemoveTakesTheWholeBlockAndMovesTheFocusOn) {
    make();
    build("A(B(D) C) E");
    // The first frame gives the focus to the first row; the test needs it there to see it move on.
    draw_frame();
    EXPECT_EQ(focus(), "A");
    // The four records of the block, A, B, D and C, are handed back to the caller instead of being
    // deleted, hence the loop at the end.
    std::vector<zTreeItem*> block = tree_->remove(item("A"));
    ASSERT_EQ(block.size(), 4u);
    EXPECT_EQ(focus(), "E");
    EXPECT_EQ(records(), "E");
    EXPECT_EQ(tree_->get_root_count(), 1u);
    check_invariants();
    for (zTreeItem* r : block) delete r;
}

TEST_F(TreeTest, LookupsOfUnknownItemsThrowWithTheirMessage) {
    make();
    build("A");
    zString stranger("x");
    try {
        tree_->get_index(&stranger);
        FAIL();
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(text_of(e.get_message()),
                  "zTree::get_index(zString):Specified item not found in tree.");
    }
    // A refused item stays the caller's.
    zString orphan("y");
    // A null superitem is refused, not read as a request for a root; roots go in through the
    // append with one argument.
    EXPECT_THROW(tree_->append(&orphan, nullptr), zSimpleEx);
    EXPECT_THROW(tree_->append(&orphan, &stranger), zSimpleEx);
    EXPECT_THROW(tree_->get_at(5), zSimpleEx);
}

// Appends a chain, each item below the last, until the tree refuses. With one item per level the
// item count is also the number of levels, so it can be compared with maximum_depth. The limit of
// 1000 ends the loop if no refusal comes.
TEST_F(TreeTest, DepthIsBoundedWhereInputSetsIt) {
    make();
    zObjectBase* parent = new zString("0");
    tree_->append(parent);
    bool refused = false;
    for (zUInt32 depth = 1; depth < 1000 && !refused; ++depth) {
        auto* child = new zString("n");
        try {
            tree_->append(child, parent);
            parent = child;
        } catch (const zSimpleEx&) {
            // The tree did not take the refused child, so it has to be deleted here.
            delete child;
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_LE(tree_->get_count(), zTree::maximum_depth);
    check_invariants();
}

TEST_F(TreeTest, RandomOperationsKeepTheTreeConsistent) {
    make(200, 60);
    // The fixed seed replays the same operations on each run, so the step number in a failure is
    // enough to find it again.
    std::mt19937 random(20261227);
    int next = 0;
    // An empty tree gives null, which also avoids a remainder by zero.
    auto pick = [&]() -> zObjectBase* {
        if (tree_->get_count() == 0) return nullptr;
        return tree_->get_at(static_cast<zUInt32>(random() % tree_->get_count()));
    };
    for (int step = 0; step < 3000; ++step) {
        zObjectBase* a = pick();
        zObjectBase* b = pick();
        switch (random() % 8) {
            case 0:
            case 1: {
                auto* object = new zString(std::to_string(next++).c_str());
                // Roots come from an empty tree or from one draw in three; otherwise the new item
                // goes under a random one.
                if (a == nullptr || random() % 3 == 0) {
                    tree_->append(object);
                } else {
                    tree_->append(object, a);
                }
                break;
            }
            case 2:
                // Deletion falls to about one step in sixteen and appending to one in four, so
                // there is usually something to work on.
                if (a != nullptr && random() % 2 == 0) tree_->delete_item(a);
                break;
            case 3:
                if (a != nullptr) tree_->toggle_expanded(a);
                break;
            case 4:
                // The two items are drawn independently, so they can be the same one, or one can
                // lie below the other. Such moves must leave the tree consistent too.
                if (a != nullptr && b != nullptr) tree_->move(a, b, random() % 2 == 0);
                break;
            case 5:
                if (a != nullptr && b != nullptr) tree_->move(a, b);
                break;
            case 6:
                if (a != nullptr) tree_->select(a, static_cast<int>(random() % 3), true);
                break;
            case 7:
                if (a != nullptr) tree_->ensure_visible(a);
                break;
        }
        check_invariants();
        if (HasFatalFailure()) {
            ADD_FAILURE() << "step " << step;
            return;
        }
        // Frames come only now and then, so that many operations pile up between two of them.
        if (step % 100 == 0) draw_frame();
    }
}

// The same churn, with everything a user can do coming in as input through the
// window: latches, keys, clicks, drags and renames; inserts and removals stay calls.
TEST_F(TreeTest, RandomInputKeepsTheTreeConsistent) {
    make(200, 60);
    tree_->set_multi_select(true);
    tree_->set_ctrl_toggles(true);
    tree_->set_drag_enabled(true);
    tree_->set_delete_key(true);
    std::mt19937 random(20261228);
    int next = 0;
    for (; next < 12; ++next) tree_->append(new zString(std::to_string(next).c_str()));
    draw_frame();
    // The tree only reports a double click; this hook turns the report into a rename of the
    // focused item, which later steps then run into.
    tree_->set_hook(zTree::hook_double_click, new zCall([&] {
                        if (zObjectBase* f = tree_->get_focus_item()) tree_->rename(f);
                    }));
    // Deletes an item from inside the tree's own report of the Delete key, so the key handler has
    // to cope with a record vanishing under it.
    tree_->set_hook(zTree::hook_delete, new zCall([&] {
                        if (zObjectBase* f = tree_->get_focus_item()) tree_->delete_item(f);
                    }));
    // The input must land, or the churn would check only the calls.
    int drops = 0, expansions = 0, renames = 0, focus_moves = 0;
    tree_->set_hook(zTree::hook_drop, new zCall([&] { ++drops; }));
    tree_->set_hook(zTree::hook_expanded, new zCall([&] { ++expansions; }));
    tree_->set_hook(zTree::hook_rename_end, new zCall([&] { ++renames; }));
    tree_->set_hook(zTree::hook_focus_item, new zCall([&] { ++focus_moves; }));
    auto pick = [&]() -> zObjectBase* {
        if (tree_->get_count() == 0) return nullptr;
        return tree_->get_at(static_cast<zUInt32>(random() % tree_->get_count()));
    };
    // A shown row inside the view, as an index into the shown list, or -1.
    auto visible_row = [&]() -> int {
        std::vector<int> rows;
        const auto& all = tree_->get_shown_records();
        // Rows scrolled out of the view are left out, since a click at their coordinates would
        // miss them.
        for (std::size_t i = 0; i < all.size(); ++i)
            if (tree_->is_visible(all[i]->item)) rows.push_back(static_cast<int>(i));
        if (rows.empty()) return -1;
        return rows[random() % rows.size()];
    };
    const char* keys[] = {"Left",     "Right",      "Up",       "Down",  "Home",
                          "End",      "PageUp",     "PageDown", "space", "shift+Down",
                          "shift+Up", "ctrl+space", "Delete",   "Enter"};
    for (int step = 0; step < 3000; ++step) {
        const unsigned kind = random() % 11;
        switch (kind) {
            case 0:
            case 10: {
                auto* object = new zString(std::to_string(next++).c_str());
                zObjectBase* a = pick();
                if (a == nullptr || random() % 3 == 0) {
                    tree_->append(object);
                } else {
                    tree_->append(object, a);
                }
                break;
            }
            case 1:
                // An item under rename goes as often as any other.
                if (zObjectBase* a = tree_->get_rename_item(); a != nullptr && random() % 2 == 0) {
                    tree_->delete_item(a);
                } else if (zObjectBase* b = pick(); b != nullptr && random() % 2 == 0) {
                    tree_->delete_item(b);
                }
                break;
            case 2: {
                int row = visible_row();
                if (row < 0) break;
                zTreeItem* r = tree_->get_shown_records()[static_cast<std::size_t>(row)];
                if (!r->has_subitems) break;
                int l = 0, t = 0, right = 0, b = 0;
                tree_->get_latch_bounding_box(r->item, l, t, right, b);
                run("click left " + std::to_string(l + 2) + "," + std::to_string(t + 2));
                break;
            }
            case 3:
            case 4:
                // Giving the tree the typing focus would end a rename under way, so during one the
                // key goes to the edit line instead.
                if (tree_->get_rename_item() == nullptr) tree_->set_keyboard_focus(true);
                run(std::string("key ") + keys[random() % std::size(keys)]);
                break;
            case 5: {
                int row = visible_row();
                if (row < 0) break;
                const char* how[] = {"click left ", "double left "};
                const char* with[] = {"", "shift", "ctrl"};
                const char* modifier = with[random() % 3];
                std::string script = std::string(how[random() % 2]) + at_row(row);
                // The modifier has to be held across the whole click and let go afterwards, so
                // that later steps start without it.
                if (*modifier != '\0')
                    script = std::string("key down ") + modifier + "; " + script + "; key up " +
                             modifier;
                run(script);
                break;
            }
            case 6:
            case 7: {
                int from = visible_row();
                int to = visible_row();
                if (from < 0 || to < 0) break;
                // A drag starts once the pointer leaves the pressed row, so the path goes by way
                // of a row that may be another. With dy from 0 to 9 the release can then hit each
                // part of the drop row.
                int away = visible_row();
                int dy = static_cast<int>(random() % 10);
                // All points are worked out before the script starts. If the tree scrolls during
                // the drag, the release lands on whatever is there by then.
                run("press left " + at_row(from) + "; move " + at_row(away, 1) + "; move " +
                    at_row(to, dy) + "; frame; release left " + at_row(to, dy));
                break;
            }
            case 8:
                if (zObjectBase* a = pick(); a != nullptr && tree_->get_rename_item() == nullptr) {
                    tree_->rename(a);
                    // The rename is left open after typing, so that the following steps meet it
                    // half done.
                    run("text 'r" + std::to_string(step) + "'");
                }
                break;
            case 9:
                // Escape puts the old text back but leaves the line open, so both scripts finish
                // with Enter.
                if (tree_->get_rename_item() != nullptr)
                    run(random() % 2 == 0 ? "key Enter" : "key Escape; key Enter");
                break;
        }
        check_invariants();
        if (HasFatalFailure()) {
            ADD_FAILURE() << "step " << step << ", kind " << kind;
            return;
        }
        if (step % 50 == 0) draw_frame();
    }
    EXPECT_GT(drops, 0);
    EXPECT_GT(expansions, 0);
    EXPECT_GT(renames, 0);
    EXPECT_GT(focus_moves, 0);
}

// ---- layout

TEST_F(TreeTest, RowsAreLaidOutFromDepthAndShownIndex) {
    make();
    build("A(B(D) C) E");
    struct Case {
        const char* expand;
        const char* rows;  // name:x,y per shown row
    };
    // The toggles add up from case to case: A opens, then B inside it, then A closes again. A
    // row's x is 20 plus 10 times its depth and its y is 10 times its shown index, so D at depth 2
    // and index 2 is at 40,20.
    const Case cases[] = {
        {"", "A:20,0 E:20,10"},
        {"A", "A:20,0 B:30,10 C:30,20 E:20,30"},
        {"B", "A:20,0 B:30,10 D:40,20 C:30,30 E:20,40"},
        {"A", "A:20,0 E:20,10"},
    };
    for (const Case& c : cases) {
        if (*c.expand) tree_->toggle_expanded(item(c.expand));
        std::string rows;
        for (zTreeItem* r : tree_->get_shown_records()) {
            if (!rows.empty()) rows += ' ';
            rows +=
                text_of(r->label) + ":" + std::to_string(r->row_x) + "," + std::to_string(r->row_y);
        }
        EXPECT_EQ(rows, c.rows) << "after toggling " << c.expand;
    }
    // After the last case A is collapsed, so D has no row.
    EXPECT_EQ(tree_->get_item_height(item("D")), zTree::not_shown_height);
    EXPECT_EQ(tree_->get_latch_width(item("A")), 8);
    EXPECT_EQ(tree_->get_latch_height(item("A")), 9);
    // Two rows take 20 of the tree's 100 pixels, so there is nothing to scroll and both offsets
    // are held at 0.
    tree_->set_scroll(50, 50);
    EXPECT_EQ(tree_->get_scroll_x(), 0);
    EXPECT_EQ(tree_->get_scroll_y(), 0);
    tree_->scroll_to(1, zTree::no_change);
    EXPECT_EQ(tree_->get_scroll_y(), 0) << "a short tree stays at the top";
}

// Like a picture from a file: no size until a surface has loaded it.
class LatePicture : public zDrawRectangle {
public:
    LatePicture(int width, int height)
        : zDrawRectangle(0, 0, 0, 0, zColour(200, 0, 0), true), width_(width), height_(height) {}
    bool attach_surface(zSurfaceBase* surface) override {
        // The size is set before the base class sees the surface. A null surface leaves the size
        // as it was.
        if (surface != nullptr) set_size(width_, height_);
        return zDrawRectangle::attach_surface(surface);
    }
    void draw(zSurfaceBase& surface, int argument) override {
        // Sets the size again, so that drawing does not depend on an attach having come first.
        set_size(width_, height_);
        zDrawRectangle::draw(surface, argument);
    }

private:
    int width_, height_;
};

// Latches, pictures and labels at every depth, the pictures set before the tree has a surface
// (as the views fill their trees): each latch is centred on its centre and ends before its row's
// group, each picture ends before its label, and the connector ends at the row's group.
TEST_F(TreeTest, IconsAndLabelsStandSideBySideAtEveryDepth) {
    // Built without make(), which would add the tree to the window at once. Here that happens only
    // after the latches and pictures are set, while their sizes are still 0.
    tree_ = new zTree(tree_x, tree_y, 300, 200, 8);
    tree_->set_font(gadget_test::test_font());
    build("A(B(C(D E) F) G)");
    tree_->set_root_latches(new LatePicture(11, 11), new LatePicture(11, 11));
    for (const char* name : {"B", "C"})
        tree_->set_item_latches(item(name), new LatePicture(11, 11), new LatePicture(11, 11));
    for (const char* name : {"C", "D", "E", "F", "G"})
        tree_->set_item_picture(item(name), new LatePicture(9, 10));
    for (const char* name : {"A", "B", "C"}) tree_->expand(item(name));
    add(tree_);
    draw_frame();
    ASSERT_EQ(shown(), "A B C D E F G");
    for (zTreeItem* r : tree_->get_shown_records()) {
        const std::string name = text_of(r->label);
        const int group_left = r->row_x + 3;
        ASSERT_NE(r->text, nullptr) << name;
        const int label_left = group_left + r->text->get_x();
        if (r->picture != nullptr) {
            EXPECT_EQ(r->picture->get_width(), 9) << name;
            EXPECT_EQ(label_left, group_left + r->picture->get_x() + 9 + 5)
                << name << ": the label starts 5 pixels after its picture";
        } else {
            EXPECT_EQ(label_left, group_left) << name;
        }
        EXPECT_EQ(r->connector_x2, r->row_x) << name;
        EXPECT_LT(r->connector_x2, group_left) << name;
        if (!r->has_subitems) continue;
        const int latch_width = tree_->get_latch_width(r->item);
        EXPECT_EQ(latch_width, 11) << name;
        // The division rounds down, so an 11-pixel latch starts 5 pixels before its centre and has
        // 5 after it.
        EXPECT_EQ(r->latch_x, r->latch_centre_x - latch_width / 2) << name;
        EXPECT_EQ(r->latch_y, r->latch_centre_y - 11 / 2) << name;
        EXPECT_LE(r->latch_x + latch_width, group_left) << name << ": the latch ends before";
        // The bounding box is in window coordinates while the connector is in the tree's own,
        // which is why tree_x is added before the two are compared.
        int left = 0, top = 0, right = 0, bottom = 0;
        tree_->get_latch_bounding_box(r->item, left, top, right, bottom);
        EXPECT_LE(right, r->window_x + 3) << name;
        EXPECT_GT(right, r->connector_x1 + tree_x) << name << ": the connector meets the latch";
    }
    // A subitem's connector starts at the foot of its superitem's latch.
    zTreeItem* b = tree_->find_record(item("B"));
    // 11 / 2 is 5, so with A's latch running from 5 above its centre to 5 below, the line starts
    // on its last pixel row.
    EXPECT_EQ(b->connector_y1, b->superitem->latch_centre_y + 11 / 2);
}

TEST_F(TreeTest, DrawsRowsLatchesAndTheSelection) {
    make();
    build("A(B) C");
    // With nothing selected beforehand this frame selects the first row, and the last check needs
    // that. It compares x 35 at y 15 and at y 25, the same place in the label cells of A and C.
    const vxp::Raster& frame = draw_frame();
    (void)frame;
    // The drawn latch of A: a 9 x 9 box in the button shadow colour.
    EXPECT_EQ(pixel(tree_x + 6 + 1, tree_y + 3 + 1), packed(zColour::button_shadow_colour));
    // The first row is selected: its label cell is inverted.
    EXPECT_NE(pixel(tree_x + 23 + 2, tree_y + 5), pixel(tree_x + 23 + 2, tree_y + 15));
}

TEST_F(TreeTest, FocusAndSelectionGivenBeforeTheFirstFrameHold) {
    struct Case {
        const char* name;
        std::function<void()> before;
        const char* focus;
        const char* selected;
    };
    // The steps are functions because item() finds B and C only after build; each runs between
    // build and the first frame. Where two items are toggled the focus goes to the later one, B,
    // while selected() still gives "BC" in record order.
    const Case cases[] = {
        {"nothing given: the first row", [] {}, "A", "A"},
        {"a selection", [this] { tree_->select(item("B"), zTree::single, true); }, "B", "B"},
        {"two selected",
         [this] {
             tree_->set_multi_select(true);
             tree_->select(item("C"), zTree::toggle, true);
             tree_->select(item("B"), zTree::toggle, true);
         },
         "B", "BC"},
        {"a focus alone", [this] { tree_->move_focus(item("C")); }, "C", "C"},
        {"a focus and another selection",
         [this] {
             tree_->move_focus(item("C"));
             tree_->select(item("B"), zTree::single, true);
         },
         "C", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (tree_ != nullptr) {
            window().remove_drawable(tree_);
            delete tree_;
        }
        // The names still refer to the previous tree's items.
        items_.clear();
        make();
        build("A B C");
        c.before();
        draw_frame();
        EXPECT_EQ(focus(), c.focus);
        EXPECT_EQ(selected(), c.selected);
        // The first-row default belongs to the first frame; a second one must not override what
        // was given.
        draw_frame();
        EXPECT_EQ(focus(), c.focus);
        EXPECT_EQ(selected(), c.selected);
    }
}

// ---- keyboard and scrolling

TEST_F(TreeTest, KeyboardKeepsTheFocusVisible) {
    make(200, 50);  // five rows
    build("r0 r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11");
    draw_frame();
    tree_->set_keyboard_focus(true);
    // Seven steps down from r0 give r7. The view holds five rows and scrolls just far enough, so
    // r7 becomes its last row.
    run("key Down; key Down; key Down; key Down; key Down; key Down; key Down");
    EXPECT_EQ(focus(), "r7");
    EXPECT_EQ(selected(), "r7");
    EXPECT_TRUE(tree_->is_visible(item("r7")));
    EXPECT_EQ(tree_->get_last_visible(), item("r7"));
    run("key End");
    EXPECT_EQ(focus(), "r11");
    EXPECT_TRUE(tree_->is_visible(item("r11")));
    run("key Home");
    EXPECT_EQ(focus(), "r0");
    EXPECT_EQ(tree_->get_scroll_y(), 0);
    // From r0 the view shows r0 to r4, so the first PageDown goes to r4. Already on the last
    // visible row, the second moves on by a page of five, to r9. PageUp mirrors this: first to r5,
    // the top of the view, then five rows up to r0.
    run("key PageDown");
    EXPECT_EQ(focus(), "r4") << "first to the last visible row";
    run("key PageDown");
    EXPECT_EQ(focus(), "r9");
    run("key PageUp");
    EXPECT_EQ(focus(), "r5") << "first to the first visible row";
    run("key PageUp");
    EXPECT_EQ(focus(), "r0");
    EXPECT_EQ(tree_->get_first_visible(), item("r0"));
}

TEST_F(TreeTest, KeysAtTheEnds) {
    make();
    build("A(B) C");
    draw_frame();
    tree_->set_keyboard_focus(true);
    struct Case {
        const char* script;
        const char* focus;
        const char* shown;
    };
    // Each case goes on from the one before. Right does not expand: it does nothing on the
    // collapsed A and moves to B only once Space has opened it. Left goes from B up to A, which
    // stays open. Keys past either end leave the focus where it is.
    const Case cases[] = {
        {"key Up", "A", "A C"},
        {"key Left", "A", "A C"},
        {"key Right", "A", "A C"},
        {"key Space", "A", "A B C"},
        {"key Right", "B", "A B C"},
        {"key Right", "B", "A B C"},
        {"key Left", "A", "A B C"},
        {"key End; key Down", "C", "A B C"},
        {"key Space", "C", "A B C"},
        {"key Home; key Up", "A", "A B C"},
        {"key Down; key Left; key Space", "A", "A C"},
    };
    for (const Case& c : cases) {
        run(c.script);
        EXPECT_EQ(focus(), c.focus) << c.script;
        EXPECT_EQ(shown(), c.shown) << c.script;
        check_invariants();
    }
}

TEST_F(TreeTest, KeysOnAnEmptyTreeDoNothing) {
    make();
    draw_frame();
    tree_->set_keyboard_focus(true);
    // Each key meets a null focus here, so a handler that used the focused record without asking
    // would fail.
    run("key Up; key Down; key Left; key Right; key Home; key End; key PageUp; key PageDown; "
        "key Space; key Enter; key Delete");
    draw_frame();
    EXPECT_EQ(tree_->get_focus_item(), nullptr);
    EXPECT_EQ(tree_->get_first_visible(), nullptr);
    EXPECT_EQ(tree_->item_at(20, 20, nullptr, false), nullptr);
}

// ---- mouse

TEST_F(TreeTest, SingleSelectionFocusesOnReleaseAndLatchesToggle) {
    make();
    build("A(B) C");
    draw_frame();
    int clicked = 0;
    tree_->set_hook(zTree::hook_clicked, new zCall([&] { ++clicked; }));
    // The script stops between press and release because the two have different effects: the hook
    // and the selection belong to the press, the focus to the release.
    run("press left " + at_row(1));
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(selected(), "C");
    EXPECT_EQ(focus(), "A") << "the focus waits for the release";
    run("release left");
    EXPECT_EQ(focus(), "C");
    // The latch is separate from the label: a click on it opens A, while focus and selection stay
    // on C.
    run("click left " + latch_of("A"));
    EXPECT_EQ(shown(), "A B C");
    EXPECT_EQ(focus(), "C");
    EXPECT_EQ(selected(), "C");
}

TEST_F(TreeTest, MultipleSelectionWithShiftAndCtrl) {
    make();
    build("a b c d");
    tree_->set_multi_select(true);
    tree_->set_ctrl_toggles(true);
    draw_frame();
    // The plain click makes b the anchor, and the shift click selects from there to d.
    run("click left " + at_row(1) + "; key down shift; click left " + at_row(3) + "; key up shift");
    EXPECT_EQ(selected(), "bcd");
    // Ctrl takes c alone out of the selection and leaves its neighbours in.
    run("key down ctrl; click left " + at_row(2) + "; key up ctrl");
    EXPECT_EQ(selected(), "bd");
    // The item d is selected already, yet a plain click on it must still drop b.
    run("click left " + at_row(3));
    EXPECT_EQ(selected(), "d") << "a click without dragging keeps one item";
}

// ---- rename

TEST_F(TreeTest, RenameCommitsOnEnterAndRevertsOnEscape) {
    make();
    build("Alpha Beta");
    draw_frame();
    std::vector<std::string> ended;
    // Pairs the item's own text with the text the tree shows for it. After a rename they differ,
    // as in "Beta=Gamma": the item is not changed, only what the tree shows.
    tree_->set_hook(zTree::hook_rename_end, new zCall([&] {
                        ended.push_back(text_of(tree_->get_report_item()->to_string()) + "=" +
                                        text_of(tree_->get_item_text(tree_->get_report_item())));
                    }));
    tree_->rename(item("Beta"));
    draw_frame();
    ASSERT_EQ(tree_->get_rename_item(), item("Beta"));
    // Typing replaces the old text instead of adding to it. The ticks between the moves give
    // anything timed a chance to run while the pointer is elsewhere.
    run("text 'Gamma'; move 40,25; tick 10; move 150,90; tick 10; move 5,5; tick 10");
    EXPECT_EQ(tree_->get_rename_item(), item("Beta")) << "the pointer leaving does not end it";
    run("key Enter");
    EXPECT_EQ(text_of(tree_->get_item_text(item("Beta"))), "Gamma");
    EXPECT_EQ(tree_->get_rename_item(), nullptr);
    EXPECT_EQ(ended, std::vector<std::string>{"Beta=Gamma"});
    EXPECT_TRUE(tree_->has_keyboard_focus());

    ended.clear();
    tree_->rename(item("Alpha"));
    // Escape restores the line's text without ending the rename. The Enter after it does that, and
    // the hook still reports once, with the old name.
    run("text 'Zed'; key Escape");
    EXPECT_EQ(text_of(tree_->get_rename_line()->get_text()), "Alpha");
    run("key Enter");
    EXPECT_EQ(text_of(tree_->get_item_text(item("Alpha"))), "Alpha");
    EXPECT_EQ(ended, std::vector<std::string>{"Alpha=Alpha"});

    ended.clear();
    tree_->rename(item("Alpha"));
    // One BackSpace is enough to empty the line, just as typing replaced the whole name before.
    // The rename still counts as ended, so the hook runs here too.
    run("key BackSpace; key Enter");
    EXPECT_EQ(text_of(tree_->get_item_text(item("Alpha"))), "Alpha") << "empty text restores";
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(TreeTest, RenameEndsOnceWhenTheLineLosesTheFocus) {
    make();
    build("Alpha Beta");
    draw_frame();
    int ended = 0;
    tree_->set_hook(zTree::hook_rename_end, new zCall([&] { ++ended; }));
    tree_->rename(item("Alpha"));
    run("text 'X'");
    // Taking the typing focus from the edit line ends the rename and keeps the typed text, as
    // Enter would. The exact count guards against a second report while the line is being closed.
    tree_->set_keyboard_focus(true);
    pump();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(text_of(tree_->get_item_text(item("Alpha"))), "X");
    EXPECT_EQ(tree_->get_rename_item(), nullptr);
}

// ---- drag and drop

struct DropCase {
    // Also used as the suffix of the generated test name, so it has to be unique and made of
    // letters, digits or underscores.
    const char* name;
    const char* expanded;  // items expanded first, blank-separated
    const char* drag;      // the item pressed on
    const char* onto;      // the drop row
    // Rows are 10 pixels high: 1 is near the top, 5 the middle, 9 near the bottom, and 30 lies
    // below the row.
    int dy;                // pointer offset into the drop row
    const char* after;     // records after the drop
};

// The fixture already has gtest's Test as a base, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second one.
class TreeDropTest : public TreeTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(TreeDropTest, DropsAsTheRowPartSays) {
    const DropCase& c = GetParam();
    make();
    build("A(a1 a2) B(b1) C");
    tree_->set_drag_enabled(true);
    // Reads one character per name, so only items with single-letter names can be listed.
    for (const char* p = c.expanded; *p; ++p)
        if (*p != ' ') tree_->expand(item(std::string(1, *p)));
    draw_frame();
    int drops = 0;
    tree_->set_hook(zTree::hook_drop, new zCall([&] { ++drops; }));
    // Row numbers are taken after the expansion, which shifts them: with A open, C is at index 4
    // instead of 2.
    int from = static_cast<int>(tree_->get_shown_index(item(c.drag)));
    int to = static_cast<int>(tree_->get_shown_index(item(c.onto)));
    // The pointer leaves the pressed row first, so that the drag starts.
    int away = from == to ? (to + 1) % static_cast<int>(tree_->get_shown_count()) : to;
    run("press left " + at_row(from) + "; move " + at_row(away, 1) + "; move " + at_row(to, c.dy) +
        "; frame; release left " + at_row(to, c.dy));
    EXPECT_EQ(records(), c.after);
    // The hook runs once even when the drop is refused or changes nothing, as in the last three
    // cases.
    EXPECT_EQ(drops, 1);
    EXPECT_FALSE(tree_->get_mouse()->is_dragging());
    // No request to scroll may be left over once the button is up.
    EXPECT_EQ(tree_->get_scroll_requests(true) + tree_->get_scroll_requests(false), 0);
    check_invariants();
}

// The part of the row decides. Near the top of a leaf drops before it, near the bottom after it,
// and the middle of a parent appends as its last subitem. The bottom of an expanded parent puts
// the item first among its subitems, so C lands before b1. On A's row, the first, even the top
// part drops after A's whole block.
INSTANTIATE_TEST_SUITE_P(
    Drops, TreeDropTest,
    ::testing::Values(DropCase{"BeforeALeaf", "A", "C", "a2", 1, "A .a1 .C .a2 B .b1"},
                      DropCase{"AfterALeaf", "A", "C", "a1", 9, "A .a1 .C .a2 B .b1"},
                      DropCase{"IntoAParent", "", "C", "B", 5, "A .a1 .a2 B .b1 .C"},
                      DropCase{"AfterAnExpandedParent", "B", "C", "B", 9, "A .a1 .a2 B .C .b1"},
                      DropCase{"AfterTheFirstRecordAlways", "", "C", "A", 1, "A .a1 .a2 C B .b1"},
                      DropCase{"OntoItsOwnSubitemRefused", "B", "B", "b1", 5, "A .a1 .a2 B .b1 C"},
                      DropCase{"BackOntoItselfRefused", "", "B", "B", 5, "A .a1 .a2 B .b1 C"},
                      DropCase{"BelowTheLastRowNothing", "", "B", "C", 30, "A .a1 .a2 B .b1 C"}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return info.param.name; });

TEST_F(TreeTest, DraggingMovesOnlyTheTopmostSelectedItems) {
    make();
    build("A(a1 a2) B C");
    tree_->set_multi_select(true);
    tree_->set_ctrl_toggles(true);
    tree_->set_drag_enabled(true);
    // A is the first record, and the drag below starts on it.
    tree_->set_first_item_draggable(true);
    tree_->expand(item("A"));
    draw_frame();
    // A and its subitem a1 selected, then both dragged into C's row: a1 stays under A.
    run("click left " + at_row(0) + "; key down ctrl; click left " + at_row(1) + "; key up ctrl");
    ASSERT_EQ(selected(), "Aa1");
    std::vector<std::string> dragged;
    tree_->set_hook(zTree::hook_drag_start, new zCall([&] {
                        for (zObjectBase* o : tree_->get_report_items())
                            dragged.push_back(text_of(o->to_string()));
                    }));
    // With A open the rows are A, a1, a2, B and C, so index 4 is C. Eight pixels down is its lower
    // part, which places A after it.
    run("press left " + at_row(0) + "; move " + at_row(4, 2) + "; move " + at_row(4, 8) +
        "; release left");
    // The selected a1 is left out because it travels with its superitem; moving it on its own
    // would take it out of A.
    EXPECT_EQ(dragged, std::vector<std::string>{"A"});
    EXPECT_EQ(records(), "B C A .a1 .a2");
    EXPECT_EQ(selected(), "");
    check_invariants();
}

TEST_F(TreeTest, AnItemDeletedWhileDraggedIsNotDropped) {
    make();
    build("A B C D");
    tree_->set_drag_enabled(true);
    draw_frame();
    // C is the item being dragged, and it is deleted just as the drag starts. The moves and the
    // release after that must work without it.
    tree_->set_hook(zTree::hook_drag_start, new zCall([&] { tree_->delete_item(item("C")); }));
    run("press left " + at_row(2) + "; move " + at_row(0, 2) + "; move " + at_row(1, 2) +
        "; frame; release left");
    EXPECT_EQ(records(), "A B D");
    check_invariants();
}

TEST_F(TreeTest, DragNearTheBottomEdgeScrollsAndStopsOnRelease) {
    make(200, 50);
    build("r0 r1 r2 r3 r4 r5 r6 r7 r8 r9");
    tree_->set_drag_enabled(true);
    draw_frame();
    // The tree spans y 10 to 60, so 57 is close to its bottom edge. The move to r2 starts the drag
    // first, and the ticks let the scrolling advance.
    run("press left " + at_row(1) + "; move " + at_row(2) + "; move 40,57; tick 20; tick 20");
    // The offset starts at 0 and goes negative as the rows move up.
    EXPECT_LT(tree_->get_scroll_y(), 0);
    run("release left 40,57");
    EXPECT_EQ(tree_->get_scroll_requests(true), 0);
    int y = tree_->get_scroll_y();
    run("tick 20; tick 20");
    EXPECT_EQ(tree_->get_scroll_y(), y);
}

// ---- deletion from inside reports

TEST_F(TreeTest, DeletedFromInsideItsOwnReports) {
    // hook_count stands for no report here; it marks the extra case in which a rename ends through
    // loss of the focus.
    const zTree::Hook hooks[] = {zTree::hook_drop,       zTree::hook_clicked,
                                 zTree::hook_focus_item, zTree::hook_expanded,
                                 zTree::hook_rename_end, zTree::hook_count};
    for (zTree::Hook hook : hooks) {
        items_.clear();
        make();
        build("A(a1) B C");
        tree_->set_drag_enabled(true);
        draw_frame();
        zTree* victim = tree_;
        bool gone = false;
        // Makes an action that deletes the tree from inside the tree's own report, so the tree
        // must not touch its members once the action returns. The action refers to victim and gone
        // by reference, and both live until the end of the round.
        auto killer = [&] {
            return new zCall([&] {
                window().remove_drawable(victim);
                delete victim;
                gone = true;
            });
        };
        if (hook != zTree::hook_count) tree_->set_hook(hook, killer());
        switch (hook) {
            case zTree::hook_drop:
                run("press left " + at_row(2) + "; move " + at_row(0, 2) + "; move " +
                    at_row(1, 2) + "; release left");
                break;
            case zTree::hook_expanded:
                run("click left " + latch_of("A"));
                break;
            case zTree::hook_rename_end:
                tree_->rename(item("B"));
                run("key Enter");
                break;
            case zTree::hook_count:
                // The rename ends because the line lost the typing focus.
                tree_->rename(item("B"));
                run("text 'x'");
                tree_->set_hook(zTree::hook_rename_end, killer());
                tree_->set_keyboard_focus(true);
                break;
            default:
                // One click serves both remaining hooks: the clicked report comes on the press and
                // the focus report on the release, so the tree goes at a different point for each.
                run("click left " + at_row(2));
                break;
        }
        EXPECT_TRUE(gone) << hook;
        // A timer or pointer target left behind by the deleted tree would be used here.
        run("move 100,100; tick 20");
        if (!gone) {
            window().remove_drawable(victim);
            delete victim;
        }
        // The tree is deleted by now, by the action or by the branch above, so the fixture must
        // not keep the pointer.
        tree_ = nullptr;
    }
}

TEST_F(TreeTest, RemoveSelectedDeletesRecordsNotRoots) {
    make();
    build("A(a1(x) a2) B");
    tree_->set_multi_select(true);
    tree_->set_delete_key(true);
    tree_->expand(item("A"));
    tree_->expand(item("a1"));
    draw_frame();
    // The single selection replaces the first row, which the frame had selected. x lies below a1
    // and goes with it, so it must not be deleted a second time. B is selected as well but stays,
    // being a root.
    tree_->select(item("a1"), zTree::single, true);
    tree_->select(item("x"), zTree::toggle, true);
    tree_->select(item("B"), zTree::toggle, true);
    tree_->set_keyboard_focus(true);
    run("key Delete");
    EXPECT_EQ(records(), "A .a2 B");
    check_invariants();
}

// Deleting the focused last row of a list: the focus goes to its neighbour, not up to the
// parent, and the row that took it is selected, so that Delete can go on.
TEST_F(TreeTest, DeletingTheLastRowsFocusesAndSelectsTheNeighbour) {
    struct Case {
        const char* selected;  // toggled in this order, the focus on the last
        const char* records;
        const char* focus;
    };
    // Deleting c passes the focus to b before it, and deleting a passes it to b after it. With "b
    // c" both go and a is left. When no subitem remains, the focus goes up to R.
    const Case cases[] = {
        {"c", "R .a .b", "b"}, {"b c", "R .a", "a"}, {"a", "R .b .c", "b"},
        {"b", "R .a .c", "c"}, {"a b c", "R", "R"},
    };
    for (const Case& c : cases) {
        items_.clear();
        if (tree_ != nullptr) {
            window().remove_drawable(tree_);
            delete tree_;
        }
        make();
        build("R(a b c)");
        tree_->set_multi_select(true);
        tree_->set_delete_key(true);
        tree_->expand(item("R"));
        draw_frame();
        // The first frame selected R, which would otherwise still be selected next to the items
        // under test.
        tree_->clear_selection();
        std::string name;
        // The loop has no end condition because the terminating zero also has to close a name: in
        // "b c" the blank handles b, the zero handles c, and only then does the loop break.
        for (const char* p = c.selected;; ++p) {
            if (*p != ' ' && *p != '\0') {
                name += *p;
                continue;
            }
            tree_->move_focus(item(name));
            tree_->select(item(name), zTree::toggle, true);
            name.clear();
            if (*p == '\0') break;
        }
        tree_->set_keyboard_focus(true);
        run("key Delete");
        EXPECT_EQ(records(), c.records) << c.selected;
        EXPECT_EQ(focus(), c.focus) << c.selected;
        EXPECT_EQ(selected(), c.focus) << c.selected;
        check_invariants();
    }
}

// Building a large tree item by item must not lay it out once per item.
TEST_F(TreeTest, AppendingLaysOutOncePerReader) {
    make();
    draw_frame();
    // Counting starts here, so layouts done for the empty tree are left out.
    const zUInt32 before = tree_->get_layout_count();
    std::vector<zObjectBase*> roots;
    for (int i = 0; i < 50; ++i) {
        auto* root = new zString("root");
        tree_->append(root);
        for (int j = 0; j < 40; ++j) tree_->append(new zString("child"), root);
        roots.push_back(root);
    }
    for (zObjectBase* root : roots) tree_->toggle_expanded(root);
    draw_frame();
    // 50 roots with 40 subitems each give 50 x 41 = 2050 records, all shown once each root is
    // expanded.
    EXPECT_EQ(tree_->get_count(), 2050u);
    EXPECT_EQ(tree_->get_shown_count(), 2050u);
    // The limit leaves room for one layout per expansion, 50 in all, and a few more. One per
    // append would give over 2000.
    EXPECT_LE(tree_->get_layout_count() - before, 60u);
    check_invariants();
}

}  // namespace
