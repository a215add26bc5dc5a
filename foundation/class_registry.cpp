#include "foundation/class_registry.h"

#include <algorithm>
#include <map>

#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "foundation/string.h"

VX_REGISTER_CLASS(5, 3);
VX_REGISTER_CLASS(6, 3);
VX_REGISTER_CLASS(7, 3);

namespace {

// Inserts after every node of the same id, so repeated links keep their order.
void insert_sorted(std::vector<zClassIdNode*>& nodes, zClassIdNode* node) {
    auto at = std::upper_bound(nodes.begin(), nodes.end(), node->id(),
                               [](int id, const zClassIdNode* n) { return id < n->id(); });
    nodes.insert(at, node);
}

}  // namespace

// ---- zClassIdNode

zClassIdNode::zClassIdNode(int id) : id_(id) {}

zClassIdNode::zClassIdNode(const zClassIdNode& other)
    : zObjectBase(other), id_(other.id_), parents_(other.parents_), children_(other.children_) {}

zClassIdNode::~zClassIdNode() = default;

int zClassIdNode::compare(const zObjectBase& other) const {
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine != theirs) return mine < theirs ? -1 : 1;
    int other_id = static_cast<const zClassIdNode&>(other).id_;
    if (id_ == other_id) return 0;
    return id_ < other_id ? -1 : 1;
}

bool zClassIdNode::operator==(const zObjectBase& other) const {
    return other.get_class_id() == class_id &&
           static_cast<const zClassIdNode&>(other).id_ == id_;
}

bool zClassIdNode::operator<(const zObjectBase& other) const { return compare(other) < 0; }

zString zClassIdNode::get_class_name() const { return zString("zClassIdNode"); }

zObjectBase* zClassIdNode::new_instance(int copy) const {
    zClassIdNode* node = copy == 1 ? new (std::nothrow) zClassIdNode(*this)
                                   : new (std::nothrow) zClassIdNode(1);
    if (node == nullptr) throw_new_instance_not_allocated("zClassIdNode");
    return node;
}

void zClassIdNode::add_parent(zClassIdNode* node) { insert_sorted(parents_, node); }

void zClassIdNode::add_child(zClassIdNode* node) { insert_sorted(children_, node); }

// ---- zClassHierarchy

zClassHierarchy::zClassHierarchy() = default;

zClassHierarchy::zClassHierarchy(const zClassHierarchy& other) : zObjectBase(other) {
    std::map<const zClassIdNode*, zClassIdNode*> copies;
    nodes_.reserve(other.nodes_.size());
    for (const zClassIdNode* node : other.nodes_) {
        auto* copy = new zClassIdNode(node->id());
        copies[node] = copy;
        nodes_.push_back(copy);
    }
    for (const zClassIdNode* node : other.nodes_) {
        zClassIdNode* copy = copies[node];
        for (zClassIdNode* parent : node->parents()) copy->add_parent(copies[parent]);
        for (zClassIdNode* child : node->children()) copy->add_child(copies[child]);
    }
}

zClassHierarchy::~zClassHierarchy() {
    for (zClassIdNode* node : nodes_) delete node;
}

zString zClassHierarchy::get_class_name() const { return zString("zClassHierarchy"); }

zObjectBase* zClassHierarchy::new_instance(int copy) const {
    zClassHierarchy* registry =
        copy == 1 ? new (std::nothrow) zClassHierarchy(*this) : new (std::nothrow) zClassHierarchy;
    if (registry == nullptr) throw_new_instance_not_allocated("zClassHierarchy");
    return registry;
}

zClassIdNode* zClassHierarchy::find_node(int id) const {
    auto at = std::lower_bound(nodes_.begin(), nodes_.end(), id,
                               [](const zClassIdNode* n, int value) { return n->id() < value; });
    return at != nodes_.end() && (*at)->id() == id ? *at : nullptr;
}

zClassIdNode* zClassHierarchy::add_node(int id) {
    auto* node = new (std::nothrow) zClassIdNode(id);
    if (node == nullptr) {
        throw zSimpleEx(
            zString("zClassHierarchy::new_class_node - could not allocate class hierarchy node"), 3);
    }
    insert_sorted(nodes_, node);
    return node;
}

void zClassHierarchy::register_class_id(int id, int parent) {
    if (id == parent) {
        throw zSimpleEx(
            zString(80, "zClassHierarchy::register_class_id - class (ID# %i) cannot be derived from itself",
                    id),
            3);
    }
    zClassIdNode* node = find_node(id);
    if (node == nullptr) {
        node = add_node(id);
    } else if (node->children().empty()) {
        throw zSimpleEx(
            zString(80, "zClassHierarchy::register_class_id - attempted to register duplicate class id# %i",
                    id),
            3);
    }
    if (parent == 0) return;
    zClassIdNode* parent_node = find_node(parent);
    if (parent_node == nullptr) parent_node = add_node(parent);
    node->add_parent(parent_node);
    parent_node->add_child(node);
}

bool zClassHierarchy::walk_parents(const zClassIdNode* node, const zClassIdNode* ancestor) const {
    if (node == ancestor) return true;
    for (const zClassIdNode* parent : node->parents()) {
        if (parent == ancestor) return true;
    }
    for (const zClassIdNode* parent : node->parents()) {
        if (walk_parents(parent, ancestor)) return true;
    }
    return false;
}

bool zClassHierarchy::is_kind_of_class(int id, int ancestor) const {
    const zClassIdNode* node = find_node(id);
    const zClassIdNode* target = find_node(ancestor);
    if (node == nullptr || target == nullptr) {
        throw zSimpleEx(zString("zClassHierarchy - is_kind_of_class id(s) not in class hierarchy"), 3);
    }
    return walk_parents(node, target);
}

zClassHierarchy& class_hierarchy() {
    // Built on first use, so it exists before the first registration whatever
    // the order of static initialisation across files; never destroyed, so late
    // static destructors can still ask kind-of questions.
    static zClassHierarchy* registry = new zClassHierarchy;
    return *registry;
}

void register_class(int id, int parent) { class_hierarchy().register_class_id(id, parent); }

// ---- zClassConstructor

zClassConstructor::zClassConstructor(zFuncBase* construction, zFuncBase* destruction)
    : destruction_(destruction) {
    if (construction != nullptr) (*construction)();
}

zClassConstructor::~zClassConstructor() {
    if (destruction_ != nullptr) (*destruction_)();
}

zString zClassConstructor::get_class_name() const { return zString("zClassConstructor"); }

zObjectBase* zClassConstructor::new_instance(int copy) const {
    zClassConstructor* made = copy == 1 ? new (std::nothrow) zClassConstructor(*this)
                                        : new (std::nothrow) zClassConstructor(nullptr, nullptr);
    if (made == nullptr) throw_new_instance_not_allocated("zClassConstructor");
    return made;
}

zClassConstructor vx_make_registration(int (*callback)(zSimpleFunc*)) {
    zSimpleFunc construction(callback);
    return zClassConstructor(&construction, nullptr);
}
