#pragma once
// The run-time class registry: each class registers (id, parent id) at start-up
// and kind-of tests walk the registered parent links, not C++ type information.

#include <memory>

#include "foundation/object.h"

class zFuncBase;
class zSorted;
class zClassIdNode;

// A read-only look at a node's links (a zSorted of nodes, or none).
class zClassIdLinks {
public:
    explicit zClassIdLinks(const zSorted* links) : links_(links) {}
    zUInt32 size() const;
    bool empty() const { return size() == 0; }
    zClassIdNode* operator[](zUInt32 index) const;
    const zSorted* collection() const { return links_; }

private:
    const zSorted* links_;
};

// One per known class id. Its parents and children are zSorted collections of
// nodes in the nodes' own order (by id); the node owns the two collections,
// not the nodes in them.
class zClassIdNode : public zObjectBase {
public:
    static constexpr int class_id = 5;

    // A node for the id with two new empty collections.
    explicit zClassIdNode(int id = 1);
    // The same id and copies of both collections (the same nodes).
    zClassIdNode(const zClassIdNode& other);
    zClassIdNode& operator=(const zClassIdNode&) = delete;
    // Deletes the two collections only.
    ~zClassIdNode() override;

    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: id 1 and no collections.
    zObjectBase* new_instance(int copy) const override;

    int id() const { return id_; }
    // Ascending by id; repeated links stay, in no particular order among
    // themselves.
    zClassIdLinks parents() const { return zClassIdLinks(parents_.get()); }
    zClassIdLinks children() const { return zClassIdLinks(children_.get()); }
    void add_parent(zClassIdNode* node);
    void add_child(zClassIdNode* node);

private:
    friend class zClassHierarchy;  // its look-up probes need no collections
    struct NoCollections {};
    zClassIdNode(int id, NoCollections);

    int id_;
    std::unique_ptr<zSorted> parents_;
    std::unique_ptr<zSorted> children_;
};

class zClassHierarchy : public zObjectBase {
public:
    static constexpr int class_id = 6;

    zClassHierarchy();
    // Copies own their nodes: the copy gets its own nodes with the same links,
    // so neither destructor deletes the other's.
    zClassHierarchy(const zClassHierarchy& other);
    zClassHierarchy& operator=(const zClassHierarchy&) = delete;
    ~zClassHierarchy() override;

    void register_class_id(int id, int parent);
    bool is_kind_of_class(int id, int ancestor) const;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // Null when the id is unknown.
    zClassIdNode* find_node(int id) const;
    zUInt32 node_count() const;

private:
    zClassIdNode* add_node(int id);
    bool walk_parents(const zClassIdNode* node, const zClassIdNode* ancestor) const;

    // Every node, in the nodes' own order (by id); the registry owns them.
    std::unique_ptr<zSorted> nodes_;
};

// The one global registry; it exists before the first registration whatever the
// order of static initialisation.
zClassHierarchy& class_hierarchy();

void register_class(int id, int parent);

// A static start-up object: runs its construction function object at once and
// its destruction function object (if any) when destroyed at exit.
class zClassConstructor : public zObjectBase {
public:
    static constexpr int class_id = 7;

    zClassConstructor(zFuncBase* construction, zFuncBase* destruction);
    zClassConstructor(const zClassConstructor& other) = default;
    ~zClassConstructor() override;

    void set_destructor(zFuncBase* destruction) { destruction_ = destruction; }

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

private:
    zFuncBase* destruction_;
};

// Registration of one class from its own source file:
//   VX_REGISTER_CLASS(zString, 10, 3);
// builds a static zClassConstructor whose zSimpleFunc registers (id, parent).
template <int Id, int Parent>
int vx_register_class_callback(class zSimpleFunc*) {
    register_class(Id, Parent);
    return 0;
}
zClassConstructor vx_make_registration(int (*callback)(class zSimpleFunc*));

#define VX_REGISTER_CLASS_CAT2(a, b) a##b
#define VX_REGISTER_CLASS_CAT(a, b) VX_REGISTER_CLASS_CAT2(a, b)
#define VX_REGISTER_CLASS(id, parent)                                                     \
    static const zClassConstructor VX_REGISTER_CLASS_CAT(vx_registration_, __COUNTER__) = \
        vx_make_registration(&vx_register_class_callback<id, parent>)
