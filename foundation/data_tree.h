#pragma once
// zDataTree: a tree node that is itself a collection of its children. A child
// is either another zDataTree (an inner node) or any other object (a leaf).
// Walking the node visits the node itself, then everything below it, depth
// first. The node owns its children array, not the children; only
// delete_nodes deletes them.
//
// Trees may come from outside (a document's outline) and be very deep, share
// nodes or even contain themselves: every walk here uses an explicit stack and
// visits each inner node once, so none of them recurses or loops.

#include <memory>

#include "foundation/collection_base.h"
#include "foundation/dynamic_array.h"

class zDataTree : public zCollectionBase {
public:
    static constexpr int class_id = 334;

    zDataTree();
    // A deep copy: every child is cloned, inner nodes with their own children,
    // so the copy shares nothing that delete_nodes would delete. A node met
    // twice is copied once and stays shared within the copy.
    zDataTree(const zDataTree& other);
    zDataTree& operator=(const zDataTree&) = delete;
    using zCollectionBase::operator=;
    // Deletes the children array, not the children.
    ~zDataTree() override;

    // The class name and "(" with the children's texts separated by "," and
    // ")"; an inner child in the same form. The node itself is not among its
    // children, and a node met before shows its class name only.
    zString to_string() const override;
    // The node's class id over its children's blocks, an inner child as its
    // own nested block (a node met before as the empty block of class id 0).
    zDataBlock to_data_block() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a deep copy; other: an empty node.
    zObjectBase* new_instance(int copy) const override;

    using zCollectionBase::extract_all;
    using zCollectionBase::remove;

    // Appends the object to this node's children.
    zDataTree& add(zObjectBase* object) override;
    // The node, then depth first every node and leaf below it; the result word
    // is ignored.
    const zCollectionBase& for_each(zFuncArg* f) const override;
    // Removes the n-th accepted direct child (result word 1) and returns it.
    zObjectBase* remove(zFuncArg* f, zUInt32 n = 1) override;
    // The extract forms take what they return out of the tree: the matching
    // direct children (accepted with result word 1, or equal to o, or
    // contained in c), moved into a new node.
    zCollectionBase* extract(zFuncArg* f) override;
    zCollectionBase* extract_all(const zObjectBase& o) override;
    zCollectionBase* extract_all(const zCollectionBase& c) override;

    // Deletes everything below this node, each object once, and answers how
    // many were deleted, an empty entry counted as one; the node itself stays,
    // without children.
    zUInt32 delete_nodes();

    const zDynamicArray& get_children() const { return *children_; }

private:
    // The direct children that pass the test, moved into a new node.
    template <class Test>
    zCollectionBase* extract_children(const Test& test);

    std::unique_ptr<zDynamicArray> children_;
};
