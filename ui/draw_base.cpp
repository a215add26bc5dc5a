/*
 * Supplies the default behaviour of a drawing node, most of it derived from two things: get_bounds
 * and the parent link. Position and size are worked out from the bounds, and coordinate
 * conversions climb the parents by recursion. The link is private and changes in set_parent, which
 * also decides whether the node is hidden or shown; it does not touch any child list, so the
 * caller must keep the parent's list in step. Surfaces are looked up through the parent until a
 * node answers with its own.
 */
#include "ui/draw_base.h"

#include <memory>
#include <new>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "graphics/surface_base.h"
#include "ui/draw_group.h"

VX_REGISTER_CLASS(39, 3);

namespace {

// The root group of a window: its window is the one that owns its surface.
zWindow* root_window_of(const zDrawBase* node) {
    const auto* group = dynamic_cast<const zDrawGroup*>(node);
    if (group == nullptr || group->root_window() == nullptr) return nullptr;
    zSurfaceBase* surface = group->get_surface();
    // Being named as root is not enough: the group's surface must belong to that same window.
    // Until both hold, the tree counts as not shown.
    if (surface == nullptr || surface->get_window() != group->root_window()) return nullptr;
    return group->root_window();
}

int index_in(const zDynamicArray& list, const zDrawBase* node) {
    for (zUInt32 i = 0; i < list.length(); ++i) {
        if (list.get(i) == node) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

zDrawBase::zDrawBase() = default;

zDrawBase::zDrawBase(const zDrawBase& other) : zObjectBase(other) {}

zDrawBase::~zDrawBase() = default;

zString zDrawBase::get_class_name() const {
    return zString("zDrawBase");
}

zObjectBase* zDrawBase::new_instance(int) const {
    throw_abstract_new_instance("zDrawBase");
}

zRectangle zDrawBase::get_bounding_box() const {
    int left, top, right, bottom;
    get_bounds(left, top, right, bottom);
    return zRectangle(left, top, right, bottom);
}

// Takes the top left corner of the bounds. A node whose origin differs from that corner must
// override this; get_x and get_y then follow, as they call it virtually.
void zDrawBase::get_position(int& x, int& y) const {
    int right, bottom;
    get_bounds(x, y, right, bottom);
}

int zDrawBase::get_x() const {
    int x, y;
    get_position(x, y);
    return x;
}

int zDrawBase::get_y() const {
    int x, y;
    get_position(x, y);
    return y;
}

void zDrawBase::get_size(int& width, int& height) const {
    int left, top, right, bottom;
    get_bounds(left, top, right, bottom);
    width = right - left;
    height = bottom - top;
}

int zDrawBase::get_width() const {
    int width, height;
    get_size(width, height);
    return width;
}

int zDrawBase::get_height() const {
    int width, height;
    get_size(width, height);
    return height;
}

const zDynamicArray& zDrawBase::get_children() const {
    // Handed out as const so that no leaf can add to what all leaves share.
    static const zDynamicArray no_children;
    return no_children;
}

zDrawBase* zDrawBase::get_parent() const {
    return parent_;
}

zSurfaceBase* zDrawBase::get_surface() const {
    return parent_ != nullptr ? parent_->get_surface() : nullptr;
}

zDynamicArray* zDrawBase::get_siblings_new() const {
    // The smart pointer frees the array if an add throws; release then hands it to the caller. A
    // node without a parent gets an empty array, not null.
    auto siblings = std::make_unique<zDynamicArray>();
    if (parent_ != nullptr) {
        const zDynamicArray& all = parent_->get_children();
        for (zUInt32 i = 0; i < all.length(); ++i) {
            if (all.get(i) != this) siblings->add(all.get(i));
        }
    }
    return siblings.release();
}

bool zDrawBase::attach_surface(zSurfaceBase*) {
    return true;
}

void zDrawBase::set_surface(zSurfaceBase*) {}

bool zDrawBase::delete_child(zDrawBase*) {
    return false;
}

zDrawBase* zDrawBase::remove_child(zDrawBase*) {
    return nullptr;
}

zWindow* zDrawBase::shown_in(const zDrawBase* node) {
    if (node == nullptr) return nullptr;
    while (node->get_parent() != nullptr) node = node->get_parent();
    return root_window_of(node);
}

// Both windows are worked out before the link changes. hide runs while the old parent is still
// linked and show once the new one is, so either can still reach the window concerned through the
// parents. Moving between two groups of one window gives was == will, and neither is called.
void zDrawBase::set_parent(zDrawBase* parent) {
    if (parent == parent_) return;
    // Without a parent a node is shown only as the root group of its window.
    zWindow* was = parent_ != nullptr ? shown_in(parent_) : root_window_of(this);
    zWindow* will = parent != nullptr ? shown_in(parent) : root_window_of(this);
    if (was != nullptr && was != will) hide();
    parent_ = parent;
    if (will != nullptr && will != was) show();
}

void zDrawBase::set_position(int, int) {}

void zDrawBase::set_size(int, int) {}

void zDrawBase::show() {
    const zDynamicArray& children = get_children();
    // The unsigned index runs from length down to 1 and is used as i - 1, since a test for i >= 0
    // would not end the loop. A leaf has an empty list, so nothing happens.
    for (zUInt32 i = children.length(); i > 0; --i) {
        // A child's show may change the list; the index is checked again.
        if (i - 1 < children.length()) static_cast<zDrawBase*>(children.get(i - 1))->show();
    }
}

void zDrawBase::hide() {
    const zDynamicArray& children = get_children();
    for (zUInt32 i = children.length(); i > 0; --i) {
        if (i - 1 < children.length()) static_cast<zDrawBase*>(children.get(i - 1))->hide();
    }
}

bool zDrawBase::hit_test(int x, int y) const {
    return get_bounding_box().contains(x, y);
}

bool zDrawBase::hit_test_window(int x, int y) const {
    // hit_test expects parent coordinates, so the conversion stops one level short of local. x and
    // y are this method's own copies.
    window_to_parent(x, y);
    return hit_test(x, y);
}

void zDrawBase::window_to_parent(int& x, int& y) const {
    if (parent_ != nullptr) parent_->window_to_local(x, y);
}

void zDrawBase::window_to_local(int& x, int& y) const {
    // Ancestors are taken off first, then this node's position. With a root group at (10, 20) and
    // a child at (5, 5), window point (18, 30) becomes (8, 10) in the group and (3, 5) in the
    // child.
    window_to_parent(x, y);
    x -= get_x();
    y -= get_y();
}

void zDrawBase::parent_to_window(int& x, int& y) const {
    if (parent_ != nullptr) parent_->local_to_window(x, y);
}

void zDrawBase::local_to_window(int& x, int& y) const {
    parent_to_window(x, y);
    x += get_x();
    y += get_y();
}

int zDrawBase::get_depth() const {
    int depth = 0;
    for (const zDrawBase* node = parent_; node != nullptr; node = node->parent_) ++depth;
    return depth;
}

bool zDrawBase::is_ancestor_of(const zDrawBase* node) const {
    if (node == nullptr) return false;
    for (const zDrawBase* up = node->parent_; up != nullptr; up = up->parent_) {
        if (up == this) return true;
    }
    return false;
}

// Climbs from the deeper node until both are children of one parent, where the later index lies on
// top. With depths 3 and 1, the first node climbs twice before the indexes are compared.
bool zDrawBase::is_above(const zDrawBase* other) const {
    const zDrawBase* a = this;
    const zDrawBase* b = other;
    if (b == nullptr || a == b) return false;
    int depth_a = a->get_depth();
    int depth_b = b->get_depth();
    for (;;) {
        if (a->parent_ != nullptr && a->parent_ == b->parent_) {
            const zDynamicArray& siblings = a->parent_->get_children();
            return index_in(siblings, b) < index_in(siblings, a);
        }
        if (depth_a == 0 && depth_b == 0) return false;
        if (depth_b > depth_a) {
            // An ancestor is drawn beneath its descendants, so here the answer is false, and in
            // the mirrored case below true. Without these tests the climb would go past the
            // ancestor itself.
            if (a == b->parent_ || a->is_ancestor_of(b->parent_)) return false;
            b = b->parent_;
            --depth_b;
        } else if (depth_a > depth_b) {
            if (b == a->parent_ || b->is_ancestor_of(a->parent_)) return true;
            a = a->parent_;
            --depth_a;
        } else {
            a = a->parent_;
            b = b->parent_;
            --depth_a;
            --depth_b;
        }
    }
}

bool zDrawBase::is_in_window() const {
    return shown_in(this) != nullptr;
}

// Asks the surface alone, not the root group, so it can answer a window while is_in_window is
// still false.
zWindow* zDrawBase::get_window() const {
    zSurfaceBase* surface = get_surface();
    return surface != nullptr ? surface->get_window() : nullptr;
}
