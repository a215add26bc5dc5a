/*
 * Checks which registrations the class registry refuses, how kind-of questions climb from a class
 * to its registered parents, and how copies, single nodes and construction hooks behave. Most
 * tests build a local zClassHierarchy, so the ids of one test cannot disturb another; one test
 * reads the shared instance that class_hierarchy() returns. Refusals are mostly checked with
 * expect_simple_ex, which is given the full text and the severity. The hook tests count calls in
 * file-level counters and must zero those they read before they start.
 */
#include "foundation/class_registry.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "foundation/string.h"
#include "foundation/tests/test_support.h"

namespace {

using vx_test::expect_simple_ex;

// The same text is expected whether the first id, the second or both are unknown, so one constant
// serves all of these checks.
const char* const not_in_hierarchy =
    "zClassHierarchy - is_kind_of_class id(s) not in class hierarchy";

// The rows of the framework table that the kind-of rules hinge on, in an order
// where a child registers before its parent and id 17 comes twice after 18.
void register_collection_rows(zClassHierarchy& registry) {
    registry.register_class_id(3, 0);
    // 18 names 17 before 17 has a row of its own, so 17 starts as a placeholder. Because it then
    // has a child, both rows for it below are accepted.
    registry.register_class_id(18, 17);
    registry.register_class_id(17, 15);
    registry.register_class_id(17, 15);
    registry.register_class_id(15, 3);
    registry.register_class_id(101, 15);
    registry.register_class_id(93, 101);
}

TEST(ClassHierarchy, RefusesSelfDerivation) {
    zClassHierarchy registry;
    expect_simple_ex([&] { registry.register_class_id(5, 5); },
                     "zClassHierarchy::register_class_id - class (ID# 5) cannot be derived from "
                     "itself",
                     3);
    // The refused call must leave no node behind.
    EXPECT_EQ(registry.node_count(), 0u);
}

TEST(ClassHierarchy, RefusesDuplicateLeaf) {
    zClassHierarchy registry;
    registry.register_class_id(400, 3);
    // 400 has no child at this point, so naming it again is a duplicate even with the same parent.
    expect_simple_ex([&] { registry.register_class_id(400, 3); },
                     "zClassHierarchy::register_class_id - attempted to register duplicate class "
                     "id# 400",
                     3);
}

TEST(ClassHierarchy, PlaceholderWithChildTakesRepeatedRegistrations) {
    zClassHierarchy registry;
    registry.register_class_id(401, 400);  // 400 exists only as a placeholder
    EXPECT_TRUE(registry.is_kind_of_class(401, 400));
    EXPECT_TRUE(registry.is_kind_of_class(400, 400));
    EXPECT_FALSE(registry.is_kind_of_class(400, 401));
    registry.register_class_id(400, 3);
    registry.register_class_id(400, 3);
    ASSERT_NE(registry.find_node(400), nullptr);
    // Repeated registrations are not merged: 400 lists 3 twice as a parent, and 3 lists 400 twice
    // as a child.
    EXPECT_EQ(registry.find_node(400)->parents().size(), 2u);
    EXPECT_EQ(registry.find_node(3)->children().size(), 2u);
    EXPECT_TRUE(registry.is_kind_of_class(401, 3));
}

TEST(ClassHierarchy, KindOfFollowsRegisteredParentsOnly) {
    zClassHierarchy registry;
    register_collection_rows(registry);
    struct Row {
        int id, ancestor;
        bool kind_of;
    };
    // 101 and 17 share the parent 15, yet 101 is not a kind of 17. 93 reaches 3 by way of 101 and
    // 15, and a class is a kind of itself.
    const Row rows[] = {
        {18, 3, true},   {18, 17, true},  {18, 15, true},  {18, 18, true},  {101, 17, false},
        {101, 15, true}, {93, 3, true},   {93, 101, true}, {93, 18, false}, {3, 18, false},
        {17, 18, false}, {15, 17, false}, {3, 3, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " -> " << row.ancestor);
        EXPECT_EQ(registry.is_kind_of_class(row.id, row.ancestor), row.kind_of);
    }
    expect_simple_ex([&] { registry.is_kind_of_class(18, 9999); }, not_in_hierarchy, 3);
    expect_simple_ex([&] { registry.is_kind_of_class(9999, 3); }, not_in_hierarchy, 3);
    expect_simple_ex([&] { registry.is_kind_of_class(9998, 9999); }, not_in_hierarchy, 3);

    // Both registrations of 17 left their links.
    EXPECT_EQ(registry.find_node(17)->parents().size(), 2u);
    EXPECT_EQ(registry.find_node(15)->children().size(), 3u);  // 17, 17, 101
}

TEST(ClassHierarchy, SecondIdSeventeenBeforeAnyChildIsDuplicate) {
    zClassHierarchy registry;
    registry.register_class_id(17, 15);
    // The order of registration decides: had 18 been registered under 17 first, this second call
    // would have been accepted.
    EXPECT_THROW(registry.register_class_id(17, 15), zSimpleEx);
}

TEST(ClassHierarchy, WalksEveryParentDepthFirst) {
    zClassHierarchy registry;
    registry.register_class_id(600, 601);
    registry.register_class_id(601, 602);
    registry.register_class_id(601, 603);
    registry.register_class_id(603, 604);
    // 601 has two parents, and 604 can be reached only through the second one, 603. A walk that
    // followed just the first parent would pass this line and fail on the next.
    EXPECT_TRUE(registry.is_kind_of_class(600, 602));
    EXPECT_TRUE(registry.is_kind_of_class(600, 604));
    EXPECT_FALSE(registry.is_kind_of_class(602, 603));
    EXPECT_FALSE(registry.is_kind_of_class(604, 600));
}

TEST(ClassHierarchy, CopyOwnsItsOwnNodes) {
    // Held by a raw pointer so that the original can be deleted midway, while the copy still has
    // to answer.
    auto* original = new zClassHierarchy;
    register_collection_rows(*original);
    auto* copy = static_cast<zClassHierarchy*>(original->new_instance(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_class_id(), 6);
    EXPECT_EQ(copy->node_count(), original->node_count());
    for (int id : {3, 15, 17, 18, 93, 101}) {
        SCOPED_TRACE(id);
        ASSERT_NE(copy->find_node(id), nullptr);
        EXPECT_NE(copy->find_node(id), original->find_node(id));
        EXPECT_EQ(copy->find_node(id)->parents().size(), original->find_node(id)->parents().size());
        EXPECT_EQ(copy->find_node(id)->children().size(),
                  original->find_node(id)->children().size());
    }
    // The links join the copy's own nodes.
    EXPECT_EQ(copy->find_node(18)->parents()[0], copy->find_node(17));
    EXPECT_EQ(copy->find_node(17)->children()[0], copy->find_node(18));

    // Registering in one leaves the other alone.
    copy->register_class_id(700, 18);
    EXPECT_EQ(original->find_node(700), nullptr);

    delete original;
    // 700 reaches 3 through 18, 17 and 15. If the copy had kept a link into the original, this
    // walk would read deleted nodes.
    EXPECT_TRUE(copy->is_kind_of_class(700, 3));
    EXPECT_FALSE(copy->is_kind_of_class(101, 17));
    delete copy;
}

TEST(ClassHierarchy, DefaultInstanceIsEmpty) {
    zClassHierarchy registry;
    register_collection_rows(registry);
    // An argument of 1 asks for a copy; 0 and 2 stand for other values and give an instance
    // without the source's rows.
    for (int argument : {0, 2}) {
        SCOPED_TRACE(argument);
        std::unique_ptr<zObjectBase> made(registry.new_instance(argument));
        auto* empty = static_cast<zClassHierarchy*>(made.get());
        EXPECT_EQ(empty->node_count(), 0u);
        // An id must be known even when it is compared with itself.
        expect_simple_ex([&] { empty->is_kind_of_class(3, 3); }, not_in_hierarchy, 3);
    }
    EXPECT_STREQ(registry.get_class_name().c_str(), "zClassHierarchy");
}

TEST(ClassHierarchy, GlobalRegistryHoldsTheFoundationClasses) {
    zClassHierarchy& global = class_hierarchy();
    EXPECT_EQ(&global, &class_hierarchy());
    struct Row {
        int id, parent;
    };
    // Each class must be a kind of both its direct parent and 3; for 93 the second check passes
    // through 101 and 15.
    const Row rows[] = {{5, 3},   {6, 3},   {7, 3},  {8, 3},    {244, 3},
                        {18, 17}, {17, 15}, {15, 3}, {101, 15}, {93, 101}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(global.is_kind_of_class(row.id, row.parent));
        EXPECT_TRUE(global.is_kind_of_class(row.id, 3));
    }
    EXPECT_FALSE(global.is_kind_of_class(101, 17));
    // The registrations already made cannot be made again.
    EXPECT_THROW(register_class(8, 3), zSimpleEx);
}

// The compare field is matched exactly, so results must be -1, 0 or 1 and not just have the right
// sign.
struct NodeRow {
    int a, b;
    int compare;
    bool equal, less;
};

TEST(ClassIdNode, OrdersByIdAsAValue) {
    // The rows with -2 need a signed comparison: read as unsigned, -2 would be larger than 5 and
    // the expected order would turn round.
    const NodeRow rows[] = {
        {5, 7, -1, false, true},  {7, 5, 1, false, false},  {5, 5, 0, true, false},
        {-2, 5, -1, false, true}, {5, -2, 1, false, false},
    };
    for (const NodeRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << " vs " << row.b);
        zClassIdNode a(row.a), b(row.b);
        EXPECT_EQ(a.compare(b), row.compare);
        EXPECT_EQ(a == b, row.equal);
        EXPECT_EQ(a < b, row.less);
    }
    // Against another class the class ids decide (5 against 8).
    zDataBlock block;
    EXPECT_EQ(zClassIdNode(900).compare(block), -1);
    // The node's own id equals the block's class id here, which must not make the two equal.
    EXPECT_FALSE(zClassIdNode(8) == block);
}

TEST(ClassIdNode, NewInstance) {
    zClassIdNode parent(3), node(18);
    node.add_parent(&parent);
    parent.add_child(&node);

    std::unique_ptr<zObjectBase> made(node.new_instance(1));
    auto* copy = static_cast<zClassIdNode*>(made.get());
    EXPECT_EQ(copy->id(), 18);
    ASSERT_EQ(copy->parents().size(), 1u);
    EXPECT_EQ(copy->parents()[0], &parent);  // the same nodes: a node owns none

    for (int argument : {0, 2}) {
        SCOPED_TRACE(argument);
        std::unique_ptr<zObjectBase> plain(node.new_instance(argument));
        auto* fresh = static_cast<zClassIdNode*>(plain.get());
        // A node that is not made as a copy gets id 1, not the 18 of its source.
        EXPECT_EQ(fresh->id(), 1);
        EXPECT_TRUE(fresh->parents().empty());
        EXPECT_TRUE(fresh->children().empty());
    }
    EXPECT_STREQ(node.get_class_name().c_str(), "zClassIdNode");
    EXPECT_EQ(node.get_class_id(), 5);
}

// The callbacks below are plain functions without captured state, so their counts have to live at
// file level.
int constructions = 0;
int destructions = 0;
int other_destructions = 0;
int count_construction(zSimpleFunc*) {
    return ++constructions;
}
int count_destruction(zSimpleFunc*) {
    return ++destructions;
}
int count_other(zSimpleFunc*) {
    return ++other_destructions;
}

TEST(ClassConstructor, RunsConstructionAtOnceAndDestructionAtTheEnd) {
    constructions = destructions = other_destructions = 0;
    // The function objects are declared outside the inner blocks, so they still exist when a
    // registration is destroyed and runs its destruction function.
    zSimpleFunc construct(&count_construction);
    zSimpleFunc destruct(&count_destruction);
    zSimpleFunc other(&count_other);
    {
        zClassConstructor registration(&construct, &destruct);
        EXPECT_EQ(constructions, 1);
        EXPECT_EQ(destructions, 0);
    }
    EXPECT_EQ(destructions, 1);

    {
        zClassConstructor registration(nullptr, &destruct);
        // This replaces destruct instead of adding to it: on leaving the block only other runs,
        // and destructions stays at 1.
        registration.set_destructor(&other);
    }
    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(other_destructions, 1);

    { zClassConstructor nothing(nullptr, nullptr); }
    // Null is accepted for both functions and runs nothing, so the count is still the 1 from the
    // first block.
    EXPECT_EQ(constructions, 1);
}

TEST(ClassConstructor, NewInstanceKeepsOnlyTheDestruction) {
    constructions = destructions = 0;
    zSimpleFunc construct(&count_construction);
    zSimpleFunc destruct(&count_destruction);
    zClassConstructor registration(&construct, &destruct);
    registration.set_destructor(nullptr);  // so that only the copies count below
    zClassConstructor with_destruction(nullptr, &destruct);

    // Deleting the copy runs the destruction function it took over, which gives 1. The instances
    // made with 0 and 2 carry none, so the count stays there.
    delete with_destruction.new_instance(1);
    EXPECT_EQ(destructions, 1);
    delete with_destruction.new_instance(0);
    delete with_destruction.new_instance(2);
    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(constructions, 1);
    with_destruction.set_destructor(nullptr);
    EXPECT_STREQ(registration.get_class_name().c_str(), "zClassConstructor");
    EXPECT_EQ(registration.get_class_id(), 7);
}

}  // namespace
