#pragma once
// The run-time class registry: each class registers (id, parent id) at start-up
// and kind-of tests walk the registered parent links, not C++ type information.

#include <vector>

#include "foundation/object.h"

class zFuncBase;

class zClassIdNode : public zObjectBase {
public:
    static constexpr int class_id = 5;

    explicit zClassIdNode(int id = 1);
    zClassIdNode(const zClassIdNode& other);
    zClassIdNode& operator=(const zClassIdNode&) = delete;
    ~zClassIdNode() override;

    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    int id() const { return id_; }
    // Links in registration order within equal ids, ascending by id otherwise.
    const std::vector<zClassIdNode*>& parents() const { return parents_; }
    const std::vector<zClassIdNode*>& children() const { return children_; }
    void add_parent(zClassIdNode* node);
    void add_child(zClassIdNode* node);

private:
    int id_;
    std::vector<zClassIdNode*> parents_;
    std::vector<zClassIdNode*> children_;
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
    zUInt32 node_count() const { return static_cast<zUInt32>(nodes_.size()); }

private:
    zClassIdNode* add_node(int id);
    bool walk_parents(const zClassIdNode* node, const zClassIdNode* ancestor) const;

    std::vector<zClassIdNode*> nodes_;  // ascending by id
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
#define VX_REGISTER_CLASS(id, parent)                                    \
    static const zClassConstructor VX_REGISTER_CLASS_CAT(vx_registration_, \
                                                         __COUNTER__) =    \
        vx_make_registration(&vx_register_class_callback<id, parent>)
