/*
 * Checks zDataTree on small hand-built trees: walking, searching, taking out, deleting, text and
 * block output, and copying. Nodes and leaves on the stack stay with the test, while those made
 * with new are freed by delete_nodes(), which spares the node it is called on. zRecorder and the
 * accept functions are handed to the tree's methods and read the entry at hand through
 * get_current(). Several tests link a node into its own subtree, so the expected results also fix
 * what happens when an entry is reached twice.
 */
#include "foundation/data_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/data_block.h"
#include "foundation/string.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the bytes out, so the result from a temporary block, as in
// bytes_of(node.to_data_block()), outlives that block.
Bytes bytes_of(const zDataBlock& block) {
    return Bytes(block.get_buffer(), block.get_buffer() + block.get_size());
}

// Records the walk.
class zRecorder : public zFuncArg {
public:
    zRecorder() : zFuncArg(0, 0) {}
    int operator()() override {
        seen.push_back(get_current());
        return 0;
    }
    std::vector<zObjectBase*> seen;
};

int accept_all(zFuncArg* f) {
    f->set_result(1);
    return 1;
}

// Accepts nested nodes and rejects leaves and empty entries. The verdict travels through
// set_result(), since this returns 0 even for an entry that remove() and extract() are expected to
// take. The null check comes first because a child entry may be null.
int accept_inner(zFuncArg* f) {
    zObjectBase* e = f->get_current();
    f->set_result(e != nullptr && e->get_class_id() == zDataTree::class_id ? 1 : 0);
    return 0;
}

// A chain of nested nodes, each the only child of the one before.
zDataTree* chain(zDataTree& root, int depth) {
    zDataTree* at = &root;
    for (int i = 0; i < depth; ++i) {
        auto* next = new zDataTree;
        at->add(next);
        at = next;
    }
    return at;
}

TEST(DataTree, LengthCountsTheNodeAndEverythingBelow) {
    zString a("a"), b("b");
    zDataTree node;
    EXPECT_EQ(node.length(), 1u);
    EXPECT_FALSE(node.is_empty());
    node.add(&a).add(&b);
    EXPECT_EQ(node.length(), 3u);
    zRecorder walk;
    node.for_each(&walk);
    EXPECT_EQ(walk.seen, (std::vector<zObjectBase*>{&node, &a, &b}));
}

TEST(DataTree, WalkIsPreOrder) {
    zString a("a"), c("c"), d("d");
    zDataTree node, b;
    b.add(&c);
    node.add(&a).add(&b).add(&d);
    zRecorder walk;
    node.for_each(&walk);
    EXPECT_EQ(walk.seen, (std::vector<zObjectBase*>{&node, &a, &b, &c, &d}));
    EXPECT_EQ(node.length(), 5u);
    // find, contains and count see the whole subtree.
    EXPECT_EQ(node.find(zString("c")), &c);
    EXPECT_TRUE(node.contains(zString("d")));
    EXPECT_EQ(node.count(zString("c")), 1u);
}

TEST(DataTree, DeleteNodesDeletesTheSubtreeAndCountsIt) {
    zDataTree empty;
    EXPECT_EQ(empty.delete_nodes(), 0u);

    zDataTree node;
    auto* inner = new zDataTree;
    inner->add(new zString("x")).add(new zString("y")).add(new zString("z"));
    node.add(new zString("a")).add(new zString("b")).add(inner);
    // The six are a, b, inner, x, y and z; the node itself is neither deleted nor counted.
    EXPECT_EQ(node.delete_nodes(), 6u);
    EXPECT_EQ(node.length(), 1u);
    EXPECT_EQ(node.get_children().length(), 0u);
}

TEST(DataTree, DeleteNodesCountsEmptyEntries) {
    zDataTree node;
    auto* inner = new zDataTree;
    inner->add(nullptr).add(new zString("x"));
    node.add(nullptr).add(inner).add(nullptr);
    // Three empty entries, the inner node and its leaf.
    EXPECT_EQ(node.delete_nodes(), 5u);
    EXPECT_EQ(node.get_children().length(), 0u);
}

TEST(DataTree, RemoveTakesADirectChildWithItsSubtree) {
    zString c("c"), d("d");
    zDataTree node, b;
    b.add(&c);
    node.add(&b).add(&d);
    zFuncArg inner(&accept_inner);
    // The second argument picks the nth match. Here b is the one inner node, and it leaves with c
    // still beneath it.
    EXPECT_EQ(node.remove(&inner, 1), &b);
    EXPECT_EQ(b.get_children().length(), 1u);
    EXPECT_EQ(b.get_children().get(0), &c);
    EXPECT_EQ(node.get_children().length(), 1u);
    zFuncArg all(&accept_all);
    // Only d is left, so there is no second match and nothing is removed; asking for the first
    // then gives d.
    EXPECT_EQ(node.remove(&all, 2), nullptr);
    EXPECT_EQ(node.remove(&all, 1), &d);
    EXPECT_EQ(node.remove(&all, 1), nullptr);
    // remove o acts on direct children only.
    node.add(&b);
    EXPECT_EQ(node.remove(zString("c"), 1), nullptr);
    EXPECT_EQ(node.remove(zString("x"), 1), nullptr);
}

TEST(DataTree, ExtractRemovesWhatItReturns) {
    zString x1("x"), x2("x"), y("y");
    zDataTree node, sub;
    sub.add(&x2);
    node.add(&x1).add(&sub).add(&y);
    // The caller owns the returned tree but not its contents: x1 is on the stack, so destroying
    // the tree must leave its children alone.
    std::unique_ptr<zCollectionBase> got(node.extract_all(zString("x")));
    auto* taken = dynamic_cast<zDataTree*>(got.get());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->get_children().length(), 1u);
    EXPECT_EQ(taken->get_children().get(0), &x1);
    EXPECT_EQ(node.get_children().length(), 2u);
    EXPECT_EQ(node.get_children().get(0), &sub);
    EXPECT_EQ(sub.get_children().get(0), &x2);  // grandchildren stay

    zFuncArg inner(&accept_inner);
    std::unique_ptr<zCollectionBase> subs(node.extract(&inner));
    auto* moved = dynamic_cast<zDataTree*>(subs.get());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->get_children().length(), 1u);
    EXPECT_EQ(moved->get_children().get(0), &sub);
    EXPECT_EQ(node.get_children().length(), 1u);

    zDynamicArray wanted(1, &y);
    std::unique_ptr<zCollectionBase> last(node.extract_all(wanted));
    EXPECT_EQ(static_cast<zDataTree*>(last.get())->get_children().get(0), &y);
    EXPECT_EQ(node.get_children().length(), 0u);
}

TEST(DataTree, TextFormCoversTheChildrenNotTheNode) {
    zString a("a"), c("c"), d("d");
    zDataTree node, b;
    EXPECT_STREQ(node.to_string().c_str(), "zDataTree()");
    b.add(&c);
    node.add(&a).add(&b).add(&d).add(nullptr);
    EXPECT_STREQ(node.to_string().c_str(), "zDataTree(a,zDataTree(c),d,)");
    // A node met again shows its name only.
    b.add(&node);
    // Now b stands in node twice and also holds node. The walk opens b at its first place, so the
    // node inside it and the later b come out as bare names, and the empty entry is nothing
    // between two commas.
    node.add(&b);
    EXPECT_STREQ(node.to_string().c_str(), "zDataTree(a,zDataTree(c,zDataTree),d,,zDataTree)");
}

TEST(DataTree, BlockFormNestsInnerNodes) {
    zString a("a"), c("c");
    zDataTree node, inner;
    inner.add(&c);
    node.add(&a).add(&inner);
    // A block starts with its full size and class id, four bytes each, low byte first, so 334
    // (0x14E) is written 4E 01. Sizes add up from the inside: leaf 8 + 1 = 9, inner 8 + 9 = 17,
    // node 8 + 9 + 17 = 34.
    const Bytes expected = {34, 0, 0, 0, 0x4E, 0x01, 0, 0,        // node 334
                            9,  0, 0, 0, 10,   0,    0, 0, 'a',   // a
                            17, 0, 0, 0, 0x4E, 0x01, 0, 0,        // inner 334
                            9,  0, 0, 0, 10,   0,    0, 0, 'c'};  // c
    EXPECT_EQ(bytes_of(node.to_data_block()), expected);

    zDataTree self;
    self.add(&self).add(nullptr);
    // The node met again inside itself is written like an empty entry, as an 8-byte block of class
    // 0, so the size is 8 + 8 + 8 = 24.
    EXPECT_EQ(bytes_of(self.to_data_block()), Bytes({24, 0, 0, 0, 0x4E, 0x01, 0, 0, 8, 0, 0, 0,
                                                     0,  0, 0, 0, 8,    0,    0, 0, 0, 0, 0, 0}));
}

TEST(DataTree, CyclesAndSharedNodesAreWalkedOnce) {
    zString leaf("l");
    zDataTree a;
    auto* b = new zDataTree;
    a.add(b);
    b->add(&a);  // back to the top
    b->add(b);   // and to itself
    zRecorder walk;
    a.for_each(&walk);
    EXPECT_EQ(walk.seen, (std::vector<zObjectBase*>{&a, b}));
    EXPECT_EQ(a.length(), 2u);

    // A node and a leaf held twice are deleted once.
    auto* shared = new zDataTree;
    auto* twice = new zString("t");
    shared->add(twice);
    b->add(shared).add(shared).add(twice);
    EXPECT_EQ(a.delete_nodes(), 3u);  // b, shared, twice
}

TEST(DataTree, CopiesAreDeep) {
    zDataTree node;
    auto* inner = new zDataTree;
    auto* shared = new zString("s");
    inner->add(new zString("c")).add(shared);
    node.add(new zString("a")).add(inner).add(shared).add(nullptr);
    // An argument of 1 asks for a copy with contents, 0 (further down) for an empty tree. The
    // unique_ptr frees the top node; the nodes beneath it need delete_nodes().
    std::unique_ptr<zObjectBase> made(node.new_instance(1));
    auto* copy = dynamic_cast<zDataTree*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->to_string().c_str(), node.to_string().c_str());
    const zDynamicArray& kids = copy->get_children();
    ASSERT_EQ(kids.length(), 4u);
    EXPECT_NE(kids.get(0), node.get_children().get(0));
    EXPECT_NE(kids.get(1), inner);
    EXPECT_EQ(kids.get(3), nullptr);
    // The shared leaf stays shared within the copy.
    auto* inner_copy = dynamic_cast<zDataTree*>(kids.get(1));
    ASSERT_NE(inner_copy, nullptr);
    EXPECT_EQ(inner_copy->get_children().get(1), kids.get(2));
    EXPECT_NE(kids.get(2), shared);
    // Each tree deletes its own nodes (the empty entry counts too).
    EXPECT_EQ(copy->delete_nodes(), 5u);
    EXPECT_EQ(node.delete_nodes(), 5u);

    std::unique_ptr<zObjectBase> fresh(node.new_instance(0));
    EXPECT_EQ(static_cast<zDataTree*>(fresh.get())->get_children().length(), 0u);
}

TEST(DataTree, CyclicTreeCopiesWithItsCycle) {
    zDataTree a;
    auto* b = new zDataTree;
    a.add(b);
    b->add(&a);
    zDataTree copy(a);
    auto* b_copy = dynamic_cast<zDataTree*>(copy.get_children().get(0));
    ASSERT_NE(b_copy, nullptr);
    EXPECT_NE(b_copy, b);
    // The link back to the top must lead to the copy. If it led to a, the two trees would be tied
    // together and deleting one could reach into the other.
    EXPECT_EQ(b_copy->get_children().get(0), &copy);
    EXPECT_EQ(copy.delete_nodes(), 1u);
    EXPECT_EQ(a.delete_nodes(), 1u);
}

TEST(DataTree, DeepTreesNeedNoRecursion) {
    // Deep enough that one stack frame per level could exhaust the call stack.
    constexpr int depth = 100000;
    zDataTree root;
    zDataTree* bottom = chain(root, depth);
    bottom->add(new zString("end"));
    EXPECT_EQ(root.length(), zUInt32(depth + 2));
    // The opening "zDataTree(" takes 10 characters for each of the depth + 1 nodes, "end" takes 3,
    // and each node adds one closing bracket: 1000010 + 3 + 100001 = 1100014.
    EXPECT_EQ(root.to_string().length(), zUInt32(10 * (depth + 1) + 3 + depth + 1));
    zDataBlock block = root.to_data_block();
    // Each node adds an 8-byte header and the leaf 8 + 3 bytes: 800008 + 11 = 800019.
    EXPECT_EQ(block.get_size(), zUInt32(8 * (depth + 1) + 11));
    {
        zDataTree copy(root);
        EXPECT_EQ(copy.length(), zUInt32(depth + 2));
        EXPECT_EQ(copy.delete_nodes(), zUInt32(depth + 1));
    }
    EXPECT_EQ(root.delete_nodes(), zUInt32(depth + 1));
}

TEST(DataTree, ClassIdentity) {
    zDataTree node;
    EXPECT_EQ(node.get_class_id(), 334);
    EXPECT_STREQ(node.get_class_name().c_str(), "zDataTree");
    EXPECT_TRUE(node.is_kind_of(15));
    EXPECT_FALSE(node.is_kind_of(17));
    // Class 323 is looked up by its number in the registry, so no object of that class is needed.
    EXPECT_TRUE(class_hierarchy().is_kind_of_class(323, 3));
    EXPECT_FALSE(class_hierarchy().is_kind_of_class(323, 15));
}

}  // namespace
