/*
 * Exercises the drawing tree: child lists and ownership, bounds and hit tests, coordinate
 * conversion, stacking and drawing order, surfaces, and the show and hide calls as nodes enter and
 * leave windows. Box is the instrumented leaf, CountingGroup the instrumented group, and
 * WindowTree ties a root group to a recording surface that belongs to a window. A group deletes
 * the children it still holds, so nodes made with new are left to their group, and a test deletes
 * only what it has taken out or copied. Nodes on the stack are never successfully added to a
 * group, because the group would delete them too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "ui/draw_base.h"
#include "ui/draw_group.h"
#include "ui/tests/recording_surface.h"

namespace {

using Log = std::vector<std::string>;

// Two stand-in windows: only their addresses are compared.
char window_a_storage, window_b_storage;
// No zWindow lives at these addresses, so the pointers must not be dereferenced. Two separate
// objects guarantee two different, non-null values.
zWindow* const window_a = reinterpret_cast<zWindow*>(&window_a_storage);
zWindow* const window_b = reinterpret_cast<zWindow*>(&window_b_storage);

// A leaf with fixed bounds that counts its shows, hides and copies alive.
class Box : public zDrawBase {
public:
    // Both name and log are kept as pointers, so they must outlive the box and its copies. A null
    // log records nothing.
    Box(int left, int top, int right, int bottom, const char* name = "box", Log* log = nullptr)
        : left_(left), top_(top), right_(right), bottom_(bottom), name_(name), log_(log) {
        ++alive;
    }
    // A copy counts in alive too, which lets a test see that a group was copied deeply. The
    // counters, attached, ready and throw_on_draw are not copied: left out of the initialiser
    // list, they start from their defaults.
    Box(const Box& other)
        : zDrawBase(other),
          left_(other.left_),
          top_(other.top_),
          right_(other.right_),
          bottom_(other.bottom_),
          name_(other.name_),
          log_(other.log_) {
        ++alive;
    }
    ~Box() override { --alive; }

    // A box has no default form, so the argument is ignored and the caller gets a copy to delete.
    zObjectBase* new_instance(int) const override { return new Box(*this); }
    void get_bounds(int& l, int& t, int& r, int& b) const override {
        l = left_;
        t = top_;
        r = right_;
        b = bottom_;
    }
    void draw(zSurfaceBase& surface, int argument) override {
        // Thrown before anything is logged, while the groups above the box are still in the middle
        // of their own drawing.
        if (throw_on_draw) throw zSimpleEx(zString("drawing failed"), 3);
        zPoint2d o = surface.get_origin();
        zRectangle c = surface.get_clip();
        // The clip comes relative to the origin, so adding the origin turns it into surface
        // coordinates: with the origin at 15,26 a clip of 0,0,30,40 is logged as 15,26,45,66.
        if (log_) {
            log_->push_back(std::string(name_) + " " + std::to_string(o.get_x()) + "," +
                            std::to_string(o.get_y()) + " arg " + std::to_string(argument) +
                            " clip " + std::to_string(c.get_left() + o.get_x()) + "," +
                            std::to_string(c.get_top() + o.get_y()) + "," +
                            std::to_string(c.get_right() + o.get_x()) + "," +
                            std::to_string(c.get_bottom() + o.get_y()));
        }
    }
    // The answer is whatever the test put in ready, so a node that fails to attach can be played
    // without a real failure.
    bool attach_surface(zSurfaceBase* surface) override {
        attached = surface;
        return ready;
    }
    void show() override { ++shows; }
    void hide() override { ++hides; }

    // Shared by all tests in the process, so a test compares it with the value it read at its
    // start, not with 0.
    static int alive;
    int shows = 0;
    int hides = 0;
    zSurfaceBase* attached = nullptr;
    bool ready = true;
    bool throw_on_draw = false;

private:
    int left_, top_, right_, bottom_;
    const char* name_;
    Log* log_;
};
int Box::alive = 0;

// A group that counts its own shows and hides and passes them on.
class CountingGroup : public zDrawGroup {
public:
    using zDrawGroup::zDrawGroup;
    void show() override {
        ++shows;
        zDrawGroup::show();
    }
    void hide() override {
        ++hides;
        zDrawGroup::hide();
    }
    int shows = 0;
    int hides = 0;
};

// A failed check is reported at the line in here, not at the caller's, because EXPECT_EQ records
// its own place in the source.
void expect_bounds(const zDrawBase& node, int l, int t, int r, int b) {
    int left, top, right, bottom;
    node.get_bounds(left, top, right, bottom);
    EXPECT_EQ(left, l);
    EXPECT_EQ(top, t);
    EXPECT_EQ(right, r);
    EXPECT_EQ(bottom, b);
}

// The root group of a window: its window is the one its surface belongs to.
struct WindowTree {
    explicit WindowTree(zWindow* window) : surface(window) {
        // Both calls are needed for the nodes to count as in the window: the window named here
        // must be the one the attached surface belongs to.
        root.set_root_window(window);
        root.attach_surface(&surface);
    }
    // Declared before root so that it is destroyed after it: the nodes go while the surface they
    // are attached to still exists.
    RecordingSurface surface;
    zDrawGroup root;
};

TEST(DrawTree, ClassIdentityAndNewInstance) {
    EXPECT_EQ(zDrawBase::class_id, 39);
    zDrawGroup group(3, 4);
    zViewport viewport;
    EXPECT_EQ(group.get_class_id(), 28);
    EXPECT_EQ(viewport.get_class_id(), 278);
    // is_kind_of also accepts the ids of base classes: a group answers to 39, the id of zDrawBase,
    // and a viewport to 28, the id of zDrawGroup.
    EXPECT_TRUE(group.is_kind_of(39));
    EXPECT_TRUE(viewport.is_kind_of(28));
    EXPECT_TRUE(viewport.is_kind_of(3));
    EXPECT_EQ(std::string(viewport.get_class_name().c_str()), "zViewport");

    Box box(0, 0, 1, 1);
    try {
        // The qualified name bypasses Box's override. A plain box.new_instance(0) would return a
        // copy and throw nothing.
        box.zDrawBase::new_instance(0);
        // Without this line a call that does not throw would skip the catch block and the test
        // would pass.
        ADD_FAILURE() << "no exception";
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(std::string(e.get_message().c_str()),
                  "zDrawBase - new_instance cannot be called for an abstract class!");
        EXPECT_EQ(e.get_severity(), 4);
    }

    // new_instance answers a base pointer that the caller owns. The cast down is valid because the
    // receiver's own class is known here. With 0 the receiver's position 3, 4 is dropped, with 1
    // it is kept.
    std::unique_ptr<zDrawGroup> fresh(static_cast<zDrawGroup*>(group.new_instance(0)));
    EXPECT_EQ(fresh->get_x(), 0);
    std::unique_ptr<zDrawGroup> copy(static_cast<zDrawGroup*>(group.new_instance(1)));
    EXPECT_EQ(copy->get_x(), 3);
    EXPECT_EQ(copy->get_y(), 4);
    std::unique_ptr<zViewport> plain(static_cast<zViewport*>(viewport.new_instance(0)));
    expect_bounds(*plain, 0, 0, 100, 100);
    zViewport placed(1, 2, 3, 4);
    std::unique_ptr<zViewport> same(static_cast<zViewport*>(placed.new_instance(1)));
    // The constructor takes a position and a size, while bounds are edges: 1 + 3 gives right 4 and
    // 2 + 4 gives bottom 6.
    expect_bounds(*same, 1, 2, 4, 6);
}

TEST(DrawTree, GroupBoundsAndHitTests) {
    zDrawGroup empty(10, 20);
    // Without children the bounds shrink to the position itself, and not even that point is a hit.
    expect_bounds(empty, 10, 20, 10, 20);
    EXPECT_EQ(empty.get_width(), 0);
    EXPECT_FALSE(empty.hit_test(10, 20));

    zDrawGroup group(5, 5);
    group.add_child(new Box(0, 0, 10, 10));
    expect_bounds(group, 5, 5, 15, 15);
    struct Hit {
        int x, y;
        bool hit;
    };
    // The right and bottom edges belong to the area: the box's 0 to 10 moved by the group's 5
    // covers 5 to 15, so 15 hits and 16 misses.
    const Hit hits[] = {{15, 15, true}, {16, 15, false}, {5, 5, true},
                        {4, 5, false},  {15, 16, false}, {10, 10, true}};
    for (const Hit& h : hits) EXPECT_EQ(group.hit_test(h.x, h.y), h.hit) << h.x << "," << h.y;

    // Bounds span every child, wherever they lie; the position stays the group's.
    group.add_child(new Box(-7, 3, 2, 30));
    // The two boxes together span -7 to 10 across and 0 to 30 down. Moved by 5, 5 that is -2, 5 to
    // 15, 35, which keeps the height at 30.
    expect_bounds(group, -2, 5, 15, 35);
    int x, y;
    group.get_position(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(group.get_height(), 30);
    EXPECT_TRUE(group.get_bounding_box().contains(-2, 35));
}

TEST(DrawTree, ViewportIsHitOnItsRectangleOnly) {
    zViewport viewport(10, 10, 20, 10);
    auto* inside = new Box(0, 0, 5, 5);
    auto* outside = new Box(50, 50, 60, 60);
    viewport.add_child(inside);
    viewport.add_child(outside);
    expect_bounds(viewport, 10, 10, 30, 20);
    struct Hit {
        int x, y;
        bool hit;
    };
    // Children play no part in the answer: 25, 18 is over no child and still hits, while 65, 65 is
    // over the outer box, which covers 60 to 70, and misses.
    const Hit hits[] = {{10, 10, true}, {30, 20, true}, {31, 20, false},
                        {9, 15, false}, {25, 18, true}, {65, 65, false}};
    for (const Hit& h : hits) EXPECT_EQ(viewport.hit_test(h.x, h.y), h.hit) << h.x << "," << h.y;
    // Its children are found relative to its rectangle.
    int index = -1;
    // The viewport's corner is subtracted first, so 12, 13 becomes 2, 3, inside the first box. The
    // search is not limited to the rectangle: 62, 62 becomes 52, 52 and finds the second box,
    // although hit_test would refuse that point.
    EXPECT_EQ(viewport.find_child_at(12, 13, index), inside);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(viewport.find_child_at(62, 62, index), outside);
    EXPECT_EQ(viewport.find_child_at(2, 3, index), nullptr);

    viewport.set_position(0, 0);
    viewport.set_size(5, 5);
    expect_bounds(viewport, 0, 0, 5, 5);
}

TEST(DrawTree, TheLaterOfOverlappingSiblingsIsFoundAndAbove) {
    zDrawGroup group(0, 0);
    auto* earlier = new Box(0, 0, 10, 10);
    auto* later = new Box(5, 5, 15, 15);
    group.add_child(earlier);
    group.add_child(later);
    int index = -1;
    // The point 7, 7 lies in both boxes and the last match in the child list wins, which is also
    // the one drawn on top. The index reported is the place in that list.
    EXPECT_EQ(group.find_child_at(7, 7, index), later);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(group.find_child_at(2, 2, index), earlier);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(group.find_child_at(20, 20, index), nullptr);
    EXPECT_TRUE(later->is_above(earlier));
    EXPECT_FALSE(earlier->is_above(later));
}

TEST(DrawTree, IsAboveFollowsTheDrawingOrder) {
    // root: [low: [low_child: [deep]], high: [high_child]]
    zDrawGroup root;
    auto* low = new zDrawGroup;
    auto* high = new zDrawGroup;
    root.add_child(low);
    root.add_child(high);
    auto* low_child = new zDrawGroup;
    low->add_child(low_child);
    auto* deep = new Box(0, 0, 1, 1);
    low_child->add_child(deep);
    auto* high_child = new Box(0, 0, 1, 1);
    high->add_child(high_child);
    zDrawGroup other_root;
    auto* other = new Box(0, 0, 1, 1);
    other_root.add_child(other);

    struct Case {
        const char* what;
        const zDrawBase* a;
        const zDrawBase* b;
        bool above;
    };
    // Two nodes are compared where their paths from the root part. For deep and high that is the
    // root itself, where low has index 0 and high has index 1, so high is above deep although deep
    // lies three levels down. When one path contains the other, the descendant is above. Without a
    // common root neither node is above the other.
    const Case cases[] = {
        {"later sibling", high, low, true},
        {"earlier sibling", low, high, false},
        {"child over its parent", low_child, low, true},
        {"descendant over its ancestor", deep, &root, true},
        {"ancestor under its descendant", &root, deep, false},
        {"parent under its child", low, low_child, false},
        {"deep node under a later branch", deep, high, false},
        {"later branch over a deep node", high, deep, true},
        {"cousins by their branches", high_child, deep, true},
        {"cousins reversed", deep, high_child, false},
        {"itself", deep, deep, false},
        {"two roots", &root, &other_root, false},
        {"other tree, one way", other, deep, false},
        {"other tree, the other way", deep, other, false},
        {"null", deep, nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a->is_above(c.b), c.above) << c.what;

    // Depth counts the parents up to the root: low_child, low and root make 3.
    EXPECT_EQ(deep->get_depth(), 3);
    EXPECT_EQ(root.get_depth(), 0);
    EXPECT_TRUE(root.is_ancestor_of(deep));
    EXPECT_TRUE(low->is_ancestor_of(deep));
    EXPECT_FALSE(high->is_ancestor_of(deep));
    // The relation is strict: a node is not its own ancestor.
    EXPECT_FALSE(deep->is_ancestor_of(deep));
}

TEST(DrawTree, NodesOfTwoWindowsAreNeverAboveOneAnother) {
    WindowTree first(window_a), second(window_b);
    auto* a = new Box(0, 0, 5, 5);
    auto* b = new Box(0, 0, 5, 5);
    first.root.add_child(a);
    second.root.add_child(b);
    // Both directions are checked, because any made-up order between the trees, by address for
    // example, would answer true for one of them.
    EXPECT_FALSE(a->is_above(b));
    EXPECT_FALSE(b->is_above(a));
    EXPECT_EQ(a->get_window(), window_a);
    EXPECT_EQ(b->get_window(), window_b);
}

TEST(DrawTree, InWindowOnlyUnderTheRootGroupOfTheSurfacesWindow) {
    WindowTree tree(window_a);
    auto* group = new zDrawGroup(1, 1);
    auto* leaf = new Box(0, 0, 1, 1);
    tree.root.add_child(group);
    group->add_child(leaf);
    // Membership is decided at the top of the parent chain: the topmost group must be marked as
    // root of the window that its surface belongs to.
    EXPECT_TRUE(tree.root.is_in_window());
    EXPECT_TRUE(leaf->is_in_window());
    EXPECT_EQ(leaf->get_window(), window_a);
    EXPECT_EQ(leaf->get_surface(), &tree.surface);

    // A detached group with a surface of the window is not the window's root.
    zDrawGroup detached;
    detached.attach_surface(&tree.surface);
    EXPECT_FALSE(detached.is_in_window());
    // get_window asks for less than is_in_window: the surface alone is enough to name a window,
    // even for a group that is not part of it.
    EXPECT_EQ(detached.get_window(), window_a);
    // Nor is a group that calls itself a window's root on another window's surface.
    RecordingSurface other_surface(window_b);
    zDrawGroup pretender;
    pretender.set_root_window(window_a);
    pretender.attach_surface(&other_surface);
    EXPECT_FALSE(pretender.is_in_window());
    Box loose(0, 0, 1, 1);
    EXPECT_FALSE(loose.is_in_window());
    EXPECT_EQ(loose.get_window(), nullptr);
    EXPECT_EQ(loose.get_surface(), nullptr);
}

TEST(DrawTree, ShowAndHideFollowJoiningAndLeavingAWindow) {
    WindowTree tree(window_a), other(window_b);
    auto* left = new zDrawGroup;
    auto* right = new zDrawGroup;
    tree.root.add_child(left);
    tree.root.add_child(right);
    auto* gadget = new CountingGroup;
    auto* part = new Box(0, 0, 1, 1);
    // Added while the gadget is still outside any window, so the part's counters start at 0
    // together with the gadget's and can be held against the same numbers.
    gadget->add_child(part);
    zDrawGroup detached;

    struct Step {
        const char* what;
        zDrawGroup* to;  // null: removed from its group
        int shows, hides;
    };
    // The counters are running totals and each row starts where the last one left the gadget, so
    // rows cannot be reordered or dropped alone. Going straight to another window costs one hide
    // and one show, 2 and 1 becoming 3 and 2, while a move inside one window costs nothing.
    const Step steps[] = {
        {"joins the window", left, 1, 0},
        {"moves inside the window", right, 1, 0},
        {"moves to a detached group", &detached, 1, 1},
        {"moves between detached groups", nullptr, 1, 1},
        {"joins the window again", left, 2, 1},
        {"moves to another window", &other.root, 3, 2},
        {"leaves every window", nullptr, 3, 3},
    };
    for (const Step& s : steps) {
        if (s.to != nullptr) {
            // No removal is needed first: add_child takes the gadget out of its former group
            // itself.
            s.to->add_child(gadget);
        } else if (gadget->get_parent() != nullptr) {
            gadget->get_parent()->remove_child(gadget);
        }
        EXPECT_EQ(gadget->shows, s.shows) << s.what;
        EXPECT_EQ(gadget->hides, s.hides) << s.what;
        // Show and hide reach the gadget's children too.
        EXPECT_EQ(part->shows, s.shows) << s.what;
        EXPECT_EQ(part->hides, s.hides) << s.what;
    }
    // The same parent again does nothing.
    left->add_child(gadget);
    gadget->set_parent(left);
    // The last row left the gadget without a parent on 3 shows, so joining left again makes 4, and
    // set_parent with the same parent adds none.
    EXPECT_EQ(gadget->shows, 4);
    EXPECT_EQ(left->get_count(), 1u);
    // remove_child hands the gadget back to the caller, so it is deleted once, here, and not again
    // with the tree.
    delete left->remove_child(gadget);
}

TEST(DrawTree, AChildIsInOneListOnly) {
    zDrawGroup first, second;
    auto* node = new Box(0, 0, 1, 1);
    first.add_child(new Box(0, 0, 1, 1));
    first.add_child(node);
    // A node listed in two groups would be deleted by both, so joining the second has to end its
    // place in the first.
    second.add_child(node);
    EXPECT_EQ(first.get_count(), 1u);
    EXPECT_EQ(second.get_count(), 1u);
    EXPECT_EQ(node->get_parent(), &second);
    // Added again, it moves to the top of its own group.
    second.add_child(new Box(0, 0, 1, 1));
    second.add_child(node);
    // The count stays at 2 because the node moves from index 0 to the end instead of being listed
    // twice.
    EXPECT_EQ(second.get_count(), 2u);
    EXPECT_EQ(second.get_at(1), node);
}

// A group below itself would turn the parent chain into a loop, and a walk up to the root would
// never end. Grandparent, parent and the node itself are each tried.
TEST(DrawTree, AGroupIsNeverAddedInsideItself) {
    zDrawGroup root;
    auto* middle = new zDrawGroup;
    auto* inner = new zDrawGroup;
    root.add_child(middle);
    middle->add_child(inner);
    EXPECT_FALSE(inner->add_child(&root));
    EXPECT_FALSE(inner->add_child(middle));
    EXPECT_FALSE(inner->add_child(inner));
    // The false answers alone do not prove a refusal, since add_child also answers false for a
    // node it did add but that failed to attach. The counts and parents show that the tree is
    // unchanged.
    EXPECT_EQ(inner->get_count(), 0u);
    EXPECT_EQ(middle->get_parent(), &root);
    EXPECT_EQ(root.get_count(), 1u);
    EXPECT_EQ(root.get_depth(), 0);
}

TEST(DrawTree, DeleteAndRemoveChild) {
    int before = Box::alive;
    {
        zDrawGroup group;
        auto* a = new Box(0, 0, 1, 1);
        auto* b = new Box(0, 0, 1, 1);
        group.add_child(a);
        group.add_child(b);
        Box stranger(0, 0, 1, 1);
        // The stranger lives on the stack, so delete_child must check that the node is its own
        // child before deleting: a delete here would be undefined behaviour.
        EXPECT_FALSE(group.delete_child(&stranger));
        EXPECT_FALSE(group.delete_child(nullptr));
        EXPECT_EQ(group.remove_child(&stranger), nullptr);
        EXPECT_EQ(group.get_count(), 2u);
        // Three boxes are alive: a, b and the stranger.
        EXPECT_EQ(Box::alive, before + 3);

        EXPECT_TRUE(group.delete_child(a));
        EXPECT_EQ(Box::alive, before + 2);
        EXPECT_EQ(group.get_count(), 1u);
        EXPECT_EQ(group.get_at(0), b);
        EXPECT_EQ(group.get_at(1), nullptr);

        // Unlike delete_child, remove_child leaves the node alive and passes it to the caller. The
        // unique_ptr keeps b valid for the checks that follow and deletes it at the end of the
        // block.
        std::unique_ptr<zDrawBase> removed(group.remove_child(b));
        EXPECT_EQ(removed.get(), b);
        EXPECT_EQ(b->get_parent(), nullptr);
        EXPECT_EQ(group.get_count(), 0u);
        // A leaf has no children to delete or remove.
        EXPECT_FALSE(stranger.delete_child(b));
        EXPECT_EQ(stranger.remove_child(b), nullptr);
    }
    EXPECT_EQ(Box::alive, before);
    {
        zDrawGroup group;
        group.add_child(new Box(0, 0, 1, 1));
        auto* inner = new zDrawGroup;
        inner->add_child(new Box(0, 0, 1, 1));
        group.add_child(inner);
    }
    // Both boxes are gone, the one in the nested group too, so destroying a group reaches all
    // levels below it.
    EXPECT_EQ(Box::alive, before);
}

TEST(DrawTree, AddAllAndRemoveAll) {
    zDrawGroup group;
    auto* a = new Box(0, 0, 1, 1);
    auto* b = new Box(0, 0, 1, 1);
    auto* c = new Box(0, 0, 1, 1);
    zDynamicArray nodes(3, a, b, c);
    EXPECT_EQ(group.add_all(nodes), 3u);
    EXPECT_EQ(group.get_at(0), a);
    EXPECT_EQ(group.get_at(2), c);
    EXPECT_EQ(c->get_parent(), &group);

    zDynamicArray receiver;
    group.remove_all(&receiver);
    EXPECT_EQ(group.get_count(), 0u);
    ASSERT_EQ(receiver.length(), 3u);
    // The receiver gets the nodes in reverse: c, the last child, comes first and a comes last.
    EXPECT_EQ(receiver.get(0), c);
    EXPECT_EQ(receiver.get(2), a);
    EXPECT_EQ(a->get_parent(), nullptr);
    // remove_all gives the nodes up without deleting them, so nobody else will do it.
    for (zUInt32 i = 0; i < receiver.length(); ++i) delete receiver.get(i);
}

// The list must be const because an insertion through one leaf would show up in all the others.
// The assertion strips the reference first, since std::is_const is false for a reference type even
// when it refers to something const.
TEST(DrawTree, LeavesShareOneEmptyChildList) {
    // Nobody can add to the list that every leaf answers.
    static_assert(std::is_const_v<
                  std::remove_reference_t<decltype(std::declval<const Box&>().get_children())>>);
    Box a(0, 0, 1, 1), b(2, 2, 3, 3);
    EXPECT_EQ(&a.get_children(), &b.get_children());
    EXPECT_EQ(a.get_children().length(), 0u);
    zDrawGroup group;
    group.add_child(new Box(0, 0, 1, 1));
    EXPECT_NE(&group.get_children(), &a.get_children());
    EXPECT_EQ(a.get_children().length(), 0u);
}

TEST(DrawTree, SiblingsLeaveOutTheNodeItself) {
    zDrawGroup group;
    auto* a = new Box(0, 0, 1, 1);
    auto* b = new Box(0, 0, 1, 1);
    auto* c = new Box(0, 0, 1, 1);
    group.add_child(a);
    group.add_child(b);
    group.add_child(c);
    // The array is a new one that the caller deletes, while the nodes in it still belong to the
    // group.
    std::unique_ptr<zDynamicArray> siblings(b->get_siblings_new());
    ASSERT_EQ(siblings->length(), 2u);
    EXPECT_EQ(siblings->get(0), a);
    EXPECT_EQ(siblings->get(1), c);
    Box alone(0, 0, 1, 1);
    // A node without a parent gets an empty array, not null, so callers can read the length
    // unchecked.
    std::unique_ptr<zDynamicArray> none(alone.get_siblings_new());
    EXPECT_EQ(none->length(), 0u);
}

TEST(DrawTree, CoordinatesBetweenTheWindowAndANode) {
    // root at (0, 0) > group at (10, 20) > viewport at (5, 6) > leaf (1, 2)-(4, 5)
    zDrawGroup root;
    auto* group = new zDrawGroup(10, 20);
    auto* viewport = new zViewport(5, 6, 50, 50);
    auto* leaf = new Box(1, 2, 4, 5);
    root.add_child(group);
    group->add_child(viewport);
    viewport->add_child(leaf);

    // The leaf's parent space starts at window 10 + 5 = 15 across and 20 + 6 = 26 down, so 17, 29
    // is 2, 3 there. Taking off the leaf's own corner 1, 2 leaves 1, 1 in local terms.
    int x = 17, y = 29;
    leaf->window_to_parent(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    // The conversions overwrite their arguments, so the window point has to be set again.
    x = 17, y = 29;
    leaf->window_to_local(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    // Starts from the local 1, 1 left by the call above, which makes this a round trip.
    leaf->local_to_window(x, y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 29);
    x = 2, y = 3;
    leaf->parent_to_window(x, y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 29);

    struct Hit {
        int x, y;
        bool hit;
    };
    // The leaf covers window (16, 28) to (19, 31).
    const Hit hits[] = {{16, 28, true}, {19, 31, true}, {15, 28, false}, {20, 31, false}};
    for (const Hit& h : hits) {
        EXPECT_EQ(leaf->hit_test_window(h.x, h.y), h.hit) << h.x << "," << h.y;
    }
    EXPECT_TRUE(root.hit_test_window(17, 29));
}

TEST(DrawTree, DrawingShiftsTheOriginAndClipsViewports) {
    Log log;
    RecordingSurface surface(nullptr, 200, 100);
    zDrawGroup root;
    auto* group = new zDrawGroup(10, 20);
    auto* viewport = new zViewport(5, 6, 30, 40);
    root.add_child(new Box(0, 0, 1, 1, "first", &log));
    root.add_child(group);
    group->add_child(viewport);
    viewport->add_child(new Box(0, 0, 1, 1, "clipped", &log));
    group->add_child(new Box(0, 0, 1, 1, "last", &log));

    root.draw(surface, 16);
    // The entries follow the child lists depth first. The viewport's clip runs from 15, 26 to 15 +
    // 30 and 26 + 40. The box after it logs origin 10,20 and the full clip again, so the viewport
    // has undone its shift and clip before its sibling is drawn.
    const Log expected = {
        "first 0,0 arg 16 clip 0,0,200,100",
        "clipped 15,26 arg 16 clip 15,26,45,66",
        "last 10,20 arg 16 clip 0,0,200,100",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(surface.origin_depth(), 0u);
    EXPECT_EQ(surface.clip_depth(), 0u);
    zPoint2d origin = surface.get_origin();
    EXPECT_EQ(origin.get_x(), 0);
    zRectangle clip = surface.get_clip();
    EXPECT_EQ(clip.get_right(), 200);
}

TEST(DrawTree, AFailingDrawLeavesTheStacksBalanced) {
    RecordingSurface surface(nullptr, 200, 100);
    zDrawGroup root(3, 3);
    auto* viewport = new zViewport(5, 6, 30, 40);
    root.add_child(viewport);
    auto* bad = new Box(0, 0, 1, 1);
    bad->throw_on_draw = true;
    viewport->add_child(bad);
    // The exception passes through the viewport and the root while their origin shifts and the
    // clip are in force. Each must be undone on the way out, or the next drawing on this surface
    // would be shifted and cut off.
    EXPECT_THROW(root.draw(surface, 0), zSimpleEx);
    EXPECT_EQ(surface.origin_depth(), 0u);
    EXPECT_EQ(surface.clip_depth(), 0u);
    EXPECT_EQ(surface.get_origin().get_x(), 0);
    EXPECT_EQ(surface.get_clip().get_right(), 200);
}

TEST(DrawTree, SurfacesReachEveryNode) {
    RecordingSurface surface;
    zDrawGroup root;
    auto* group = new zDrawGroup;
    auto* early = new Box(0, 0, 1, 1);
    group->add_child(early);
    root.add_child(group);
    // Building the tree attaches nothing while the root has no surface.
    EXPECT_EQ(early->attached, nullptr);
    EXPECT_TRUE(root.attach_surface(&surface));
    EXPECT_EQ(early->attached, &surface);
    EXPECT_EQ(group->get_surface(), &surface);
    EXPECT_EQ(early->get_surface(), &surface);

    // Added later, a node is attached at once and its answer comes back.
    auto* late = new Box(0, 0, 1, 1);
    late->ready = false;
    EXPECT_FALSE(group->add_child(late));
    EXPECT_EQ(late->attached, &surface);
    // One node that is not ready makes the answer for the whole tree false. It also shows that the
    // late node stayed in the group although add_child answered false.
    EXPECT_FALSE(root.attach_surface(&surface));

    RecordingSurface next;
    root.set_surface(&next);
    EXPECT_EQ(group->get_surface(), &next);
    EXPECT_EQ(late->get_surface(), &next);
}

TEST(DrawTree, ACopiedGroupHoldsItsOwnChildren) {
    int before = Box::alive;
    {
        zDrawGroup group(4, 5);
        group.add_child(new Box(0, 0, 2, 2));
        auto* inner = new zDrawGroup(1, 1);
        inner->add_child(new Box(0, 0, 3, 3));
        group.add_child(inner);
        std::unique_ptr<zDrawGroup> copy(static_cast<zDrawGroup*>(group.new_instance(1)));
        ASSERT_EQ(copy->get_count(), 2u);
        // The copy needs children of its own: with shared ones both groups would delete the same
        // boxes.
        EXPECT_NE(copy->get_at(0), group.get_at(0));
        EXPECT_EQ(copy->get_at(0)->get_parent(), copy.get());
        // The inner group's box covers 1, 1 to 4, 4 inside the copy, and joined with 0, 0 to 2, 2
        // that is 0, 0 to 4, 4. Moved by 4, 5 it ends at 8, 9, so the nested level was copied with
        // its position.
        expect_bounds(*copy, 4, 5, 8, 9);
        // Two boxes in the original and two in the copy.
        EXPECT_EQ(Box::alive, before + 4);
    }
    EXPECT_EQ(Box::alive, before);
}

}  // namespace
