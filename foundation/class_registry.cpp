/*
 * Keeps a graph of class ids and answers whether one class is, or descends from, another. A
 * zClassHierarchy holds its nodes in a sorted collection ordered by zClassIdNode::compare, and the
 * nodes point at one another as parents and children. Registrations go through register_class into
 * the one shared hierarchy, creating nodes as ids are first mentioned. An id must have a node
 * before is_kind_of_class is asked about it, or the question throws.
 */
#include "foundation/class_registry.h"

#include <map>
#include <memory>
#include <new>

#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "foundation/sorted.h"
#include "foundation/string.h"

VX_REGISTER_CLASS(5, 3);
VX_REGISTER_CLASS(6, 3);
VX_REGISTER_CLASS(7, 3);

namespace {

[[noreturn]] void throw_collection_not_allocated() {
    throw zSimpleEx(zString("zClassHierarchy::new_collection - could not allocate collection"), 3);
}

// Collections without an ordering function: the nodes' own compare orders them.
std::unique_ptr<zSorted> new_collection() {
    // The nothrow form gives null on failure, so callers see a zSimpleEx instead of
    // std::bad_alloc.
    std::unique_ptr<zSorted> made(new (std::nothrow) zSorted(nullptr));
    if (!made) throw_collection_not_allocated();
    return made;
}

// A null source stays null, so a node made without collections is copied as one.
std::unique_ptr<zSorted> copy_collection(const std::unique_ptr<zSorted>& source) {
    if (!source) return nullptr;
    std::unique_ptr<zSorted> made(new (std::nothrow) zSorted(*source));
    if (!made) throw_collection_not_allocated();
    return made;
}

// The cast is unchecked: the collection must hold nothing but zClassIdNode objects.
zClassIdNode* node_at(const zSorted& nodes, zUInt32 index) {
    return static_cast<zClassIdNode*>(nodes.get(index));
}

}  // namespace

// ---- zClassIdLinks

zUInt32 zClassIdLinks::size() const {
    return links_ != nullptr ? links_->length() : 0;
}

// Needs an existing collection, unlike size(), which takes a null one as empty. Loops bounded by
// size() therefore never get here with null.
zClassIdNode* zClassIdLinks::operator[](zUInt32 index) const {
    return node_at(*links_, index);
}

// ---- zClassIdNode

zClassIdNode::zClassIdNode(int id)
    : id_(id), parents_(new_collection()), children_(new_collection()) {}

// Leaves both collections null, which saves two allocations for a short-lived search key.
// add_parent and add_child create them on demand.
zClassIdNode::zClassIdNode(int id, NoCollections) : id_(id) {}

zClassIdNode::zClassIdNode(const zClassIdNode& other)
    : zObjectBase(other),
      id_(other.id_),
      parents_(copy_collection(other.parents_)),
      children_(copy_collection(other.children_)) {}

zClassIdNode::~zClassIdNode() = default;

// Orders by class id first, so other is cast to a node only once the class ids agree. Comparing
// instead of subtracting keeps the sign right even for ids far apart, where a difference could
// overflow.
int zClassIdNode::compare(const zObjectBase& other) const {
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine != theirs) return mine < theirs ? -1 : 1;
    int other_id = static_cast<const zClassIdNode&>(other).id_;
    if (id_ == other_id) return 0;
    return id_ < other_id ? -1 : 1;
}

bool zClassIdNode::operator==(const zObjectBase& other) const {
    return other.get_class_id() == class_id && static_cast<const zClassIdNode&>(other).id_ == id_;
}

bool zClassIdNode::operator<(const zObjectBase& other) const {
    return compare(other) < 0;
}

zString zClassIdNode::get_class_name() const {
    return zString("zClassIdNode");
}

// Only copy == 1 duplicates this node; any other value gives an unlinked node with id 1.
zObjectBase* zClassIdNode::new_instance(int copy) const {
    zClassIdNode* node = copy == 1 ? new (std::nothrow) zClassIdNode(*this)
                                   : new (std::nothrow) zClassIdNode(1, NoCollections{});
    if (node == nullptr) throw_new_instance_not_allocated("zClassIdNode");
    return node;
}

// Records one direction only. The caller must pair it with add_child on the parent, as
// register_class_id does.
void zClassIdNode::add_parent(zClassIdNode* node) {
    if (parents_ == nullptr) parents_ = new_collection();
    parents_->add(node);
}

void zClassIdNode::add_child(zClassIdNode* node) {
    if (children_ == nullptr) children_ = new_collection();
    children_->add(node);
}

// ---- zClassHierarchy

zClassHierarchy::zClassHierarchy() : nodes_(new_collection()) {}

zClassHierarchy::zClassHierarchy(const zClassHierarchy& other)
    : zObjectBase(other), nodes_(new_collection()) {
    try {
        // Maps each source node to its copy, so that links can be redirected into the new
        // hierarchy instead of pointing back at the source.
        std::map<const zClassIdNode*, zClassIdNode*> copies;
        nodes_->reserve(other.nodes_->length());
        for (zUInt32 i = 0; i < other.nodes_->length(); ++i) {
            const zClassIdNode* node = node_at(*other.nodes_, i);
            auto copy = std::make_unique<zClassIdNode>(node->id());
            copies[node] = copy.get();
            // The unique_ptr keeps the node until add has succeeded; if add throws, the node is
            // freed here and not by the catch block.
            nodes_->add(copy.get());
            copy.release();
        }
        // Links need a second pass because they may point forward: with ids 3 and 5 in order, node
        // 3 can list 5 as a child before 5 has been copied.
        for (zUInt32 i = 0; i < other.nodes_->length(); ++i) {
            const zClassIdNode* node = node_at(*other.nodes_, i);
            zClassIdNode* copy = copies[node];
            zClassIdLinks parents = node->parents();
            for (zUInt32 p = 0; p < parents.size(); ++p) copy->add_parent(copies[parents[p]]);
            zClassIdLinks children = node->children();
            for (zUInt32 c = 0; c < children.size(); ++c) copy->add_child(copies[children[c]]);
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the nodes added so far must be
        // deleted here.
        nodes_->delete_elements();
        throw;
    }
}

zClassHierarchy::~zClassHierarchy() {
    nodes_->delete_elements();
}

zString zClassHierarchy::get_class_name() const {
    return zString("zClassHierarchy");
}

zObjectBase* zClassHierarchy::new_instance(int copy) const {
    zClassHierarchy* registry =
        copy == 1 ? new (std::nothrow) zClassHierarchy(*this) : new (std::nothrow) zClassHierarchy;
    if (registry == nullptr) throw_new_instance_not_allocated("zClassHierarchy");
    return registry;
}

zUInt32 zClassHierarchy::node_count() const {
    return nodes_->length();
}

// Searches with a temporary node that carries just the id, since compare looks at nothing else
// within the class. The result is null when the id has no node.
zClassIdNode* zClassHierarchy::find_node(int id) const {
    zClassIdNode probe(id, zClassIdNode::NoCollections{});
    return static_cast<zClassIdNode*>(nodes_->find(probe, 1));
}

zClassIdNode* zClassHierarchy::add_node(int id) {
    auto* node = new (std::nothrow) zClassIdNode(id);
    if (node == nullptr) {
        throw zSimpleEx(
            zString("zClassHierarchy::new_class_node - could not allocate class hierarchy node"),
            3);
    }
    // Holds the node until the collection has taken it, so a throwing add does not leak it.
    std::unique_ptr<zClassIdNode> owned(node);
    nodes_->add(node);
    return owned.release();
}

// Links id under parent, creating whichever nodes are absent. Registering 5 under 3 creates nodes
// 5 and 3; registering 6 under 3 then finds 3 and gives it a second child. A later registration of
// 3 itself is accepted, because its children show that it may have been created on their behalf.
void zClassHierarchy::register_class_id(int id, int parent) {
    if (id == parent) {
        throw zSimpleEx(
            zString(
                80,
                "zClassHierarchy::register_class_id - class (ID# %i) cannot be derived from itself",
                id),
            3);
    }
    zClassIdNode* node = find_node(id);
    if (node == nullptr) {
        node = add_node(id);
    } else if (node->children().empty()) {
        throw zSimpleEx(
            zString(
                80,
                "zClassHierarchy::register_class_id - attempted to register duplicate class id# %i",
                id),
            3);
    }
    // A parent of 0 means none: the node stays without a parent link from this call.
    if (parent == 0) return;
    // The parent may register later than its child, as static initialisation order across files is
    // not fixed, so its node is created early if needed.
    zClassIdNode* parent_node = find_node(parent);
    if (parent_node == nullptr) parent_node = add_node(parent);
    node->add_parent(parent_node);
    parent_node->add_child(node);
}

// Tests the node itself, then its direct parents, and only then climbs further, depth first. A
// class thus counts as a kind of itself.
bool zClassHierarchy::walk_parents(const zClassIdNode* node, const zClassIdNode* ancestor) const {
    if (node == ancestor) return true;
    zClassIdLinks parents = node->parents();
    for (zUInt32 i = 0; i < parents.size(); ++i) {
        if (parents[i] == ancestor) return true;
    }
    for (zUInt32 i = 0; i < parents.size(); ++i) {
        if (walk_parents(parents[i], ancestor)) return true;
    }
    return false;
}

bool zClassHierarchy::is_kind_of_class(int id, int ancestor) const {
    const zClassIdNode* node = find_node(id);
    const zClassIdNode* target = find_node(ancestor);
    // An unknown id is an error, not a "no", so a forgotten registration does not pass for an
    // unrelated class.
    if (node == nullptr || target == nullptr) {
        throw zSimpleEx(zString("zClassHierarchy - is_kind_of_class id(s) not in class hierarchy"),
                        3);
    }
    return walk_parents(node, target);
}

zClassHierarchy& class_hierarchy() {
    // Built on first use, so it exists before the first registration whatever
    // the order of static initialisation across files (the collections it is
    // made of need no registration of their own to work); never destroyed, so
    // late static destructors can still ask kind-of questions.
    static zClassHierarchy* registry = new zClassHierarchy;
    return *registry;
}

void register_class(int id, int parent) {
    class_hierarchy().register_class_id(id, parent);
}

// ---- zClassConstructor

zClassConstructor::zClassConstructor(zFuncBase* construction, zFuncBase* destruction)
    : destruction_(destruction) {
    // Called at once and not kept, so construction need only live until this constructor returns.
    if (construction != nullptr) (*construction)();
}

zClassConstructor::~zClassConstructor() {
    if (destruction_ != nullptr) (*destruction_)();
}

zString zClassConstructor::get_class_name() const {
    return zString("zClassConstructor");
}

zObjectBase* zClassConstructor::new_instance(int copy) const {
    zClassConstructor* made = copy == 1 ? new (std::nothrow) zClassConstructor(*this)
                                        : new (std::nothrow) zClassConstructor(nullptr, nullptr);
    if (made == nullptr) throw_new_instance_not_allocated("zClassConstructor");
    return made;
}

zClassConstructor vx_make_registration(int (*callback)(zSimpleFunc*)) {
    // A local is enough here, because the constructor calls it before returning and the null
    // destruction leaves nothing for the destructor to call.
    zSimpleFunc construction(callback);
    return zClassConstructor(&construction, nullptr);
}
