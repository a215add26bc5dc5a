/*
 * Keeps an owned list of children whose order is the drawing order and, read backwards, the order
 * of hit tests. A change of membership has two halves: the list is altered here, then set_parent
 * updates the child's link and hides or shows it as needed. The surface is stored in the group and
 * handed down, also to children added later. The viewport reuses this with a rectangle of its own,
 * leaving the inherited position at (0, 0) so that its children are not shifted twice.
 */
#include "ui/draw_group.h"

#include <climits>
#include <memory>
#include <new>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "graphics/surface_base.h"

// Each pair holds a class's own class_id and that of its base: 28 derives from 39, and 278 from
// 28.
VX_REGISTER_CLASS(28, 39);
VX_REGISTER_CLASS(278, 28);

namespace {

zDrawBase* node_at(const zDynamicArray& list, zUInt32 index) {
    return static_cast<zDrawBase*>(list.get(index));
}

bool find_index(const zDynamicArray& list, const zDrawBase* node, zUInt32& index) {
    for (zUInt32 i = 0; i < list.length(); ++i) {
        if (list.get(i) == node) {
            index = i;
            return true;
        }
    }
    return false;
}

}  // namespace

zDrawGroup::zDrawGroup(int x, int y) : x_(x), y_(y) {}

zDrawGroup::zDrawGroup(const zDrawGroup& other) : zDrawBase(other), x_(other.x_), y_(other.y_) {
    // The destructor does not run for an object whose constructor throws, so the copies made so
    // far must be deleted here.
    try {
        for (zUInt32 i = 0; i < other.children_.length(); ++i) {
            std::unique_ptr<zObjectBase> copy(node_at(other.children_, i)->new_instance(1));
            auto* node = dynamic_cast<zDrawBase*>(copy.get());
            if (node == nullptr) continue;
            // The smart pointer lets go only after the list has taken the node; released earlier,
            // the node would leak if add threw.
            children_.add(node);
            copy.release();
            node->set_parent(this);
        }
    } catch (...) {
        while (children_.length() > 0) delete children_.pop_stack();
        throw;
    }
}

zDrawGroup::~zDrawGroup() {
    // Each child leaves the list before it goes, so that a child whose
    // destructor asks its group to remove it finds nothing to remove.
    while (children_.length() > 0) {
        auto* child = static_cast<zDrawBase*>(children_.pop_stack());
        delete child;
    }
}

zString zDrawGroup::get_class_name() const {
    return zString("zDrawGroup");
}

zObjectBase* zDrawGroup::new_instance(int copy) const {
    zDrawGroup* group =
        copy == 1 ? new (std::nothrow) zDrawGroup(*this) : new (std::nothrow) zDrawGroup(0, 0);
    if (!group) throw_new_instance_not_allocated("zDrawGroup");
    return group;
}

void zDrawGroup::get_bounds(int& left, int& top, int& right, int& bottom) const {
    if (children_.length() == 0) {
        left = right = x_;
        top = bottom = y_;
        return;
    }
    // The extremes make the first child replace all four values. For a group at (100, 50) with
    // children (0, 0, 20, 10) and (-5, 5, 10, 30), the union (-5, 0, 20, 30) becomes (95, 50, 120,
    // 80). An empty list must return earlier, or the shift would be applied to the extremes.
    left = top = INT_MAX;
    right = bottom = INT_MIN;
    for (zUInt32 i = 0; i < children_.length(); ++i) {
        int l, t, r, b;
        node_at(children_, i)->get_bounds(l, t, r, b);
        if (l < left) left = l;
        if (t < top) top = t;
        if (r > right) right = r;
        if (b > bottom) bottom = b;
    }
    left += x_;
    top += y_;
    right += x_;
    bottom += y_;
}

void zDrawGroup::get_position(int& x, int& y) const {
    x = x_;
    y = y_;
}

void zDrawGroup::draw(zSurfaceBase& surface, int argument) {
    // Children draw in the group's coordinates, so this guard must stay a named local that lasts
    // until the loop is done.
    zOriginGuard origin(surface, x_, y_);
    // Taken once, so that children appended during the loop cannot keep it running.
    zUInt32 count = children_.length();
    // A child drawn may take others out of the list; the loop stops at its end.
    for (zUInt32 i = 0; i < count && i < children_.length(); ++i) {
        node_at(children_, i)->draw(surface, argument);
    }
}

bool zDrawGroup::attach_surface(zSurfaceBase* surface) {
    surface_ = surface;
    bool ready = true;
    for (zUInt32 i = 0; i < children_.length(); ++i) {
        // The call comes before ready is changed and the loop has no early exit, so one child
        // answering false does not keep the surface from later ones.
        if (!node_at(children_, i)->attach_surface(surface)) ready = false;
    }
    return ready;
}

void zDrawGroup::set_surface(zSurfaceBase* surface) {
    surface_ = surface;
    for (zUInt32 i = 0; i < children_.length(); ++i) node_at(children_, i)->set_surface(surface);
}

bool zDrawGroup::delete_child(zDrawBase* child) {
    zDrawBase* removed = remove_child(child);
    if (removed == nullptr) return false;
    delete removed;
    return true;
}

zDrawBase* zDrawGroup::remove_child(zDrawBase* child) {
    zUInt32 index;
    if (child == nullptr || !find_index(children_, child, index)) return nullptr;
    // The child leaves the list first, but its link still points here, so set_parent can find the
    // old window and hide it.
    children_.pop(index);
    child->set_parent(nullptr);
    return child;
}

void zDrawGroup::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

bool zDrawGroup::hit_test(int x, int y) const {
    int index;
    // Gaps between children are not hits, even inside the group's bounds.
    return find_child_at(x, y, index) != nullptr;
}

bool zDrawGroup::add_child(zDrawBase* child) {
    // A group inside itself would be drawn and deleted without end.
    if (child == nullptr || child == this || child->is_ancestor_of(this)) return false;
    // A node is in one list only: the group it leaves would delete it too.
    zDrawBase* old_parent = child->get_parent();
    if (auto* old_group = dynamic_cast<zDrawGroup*>(old_parent)) {
        zUInt32 index;
        // Popped directly, because remove_child would clear the parent and hide the child before
        // it joined the new group. Adding a child again to its own group moves it to the top: A B
        // C becomes B C A.
        if (find_index(old_group->children_, child, index)) old_group->children_.pop(index);
    }
    children_.add(child);
    child->set_parent(this);
    return surface_ != nullptr ? child->attach_surface(surface_) : true;
}

zDrawBase* zDrawGroup::get_at(zUInt32 index) const {
    return index < children_.length() ? node_at(children_, index) : nullptr;
}

zUInt32 zDrawGroup::add_all(const zIndexCollectionBase& nodes) {
    zUInt32 added = 0;
    for (zUInt32 i = 0; i < nodes.length(); ++i) {
        auto* node = dynamic_cast<zDrawBase*>(nodes.get(i));
        if (node == nullptr) continue;
        add_child(node);
        ++added;
    }
    return added;
}

void zDrawGroup::remove_all(zCollectionBase* receiver) {
    while (children_.length() > 0) {
        // Taking the last child shortens the list by one each time, and a receiver given A B C
        // gets C B A.
        zDrawBase* child = remove_child(node_at(children_, children_.length() - 1));
        if (receiver != nullptr && child != nullptr) receiver->add(child);
    }
}

zDrawBase* zDrawGroup::find_child_at(int x, int y, int& index) const {
    // get_x: a viewport's children are relative to its rectangle.
    x -= get_x();
    y -= get_y();
    // Backwards, because later children lie on top. index is written only on a hit.
    for (zUInt32 i = children_.length(); i > 0; --i) {
        zDrawBase* child = node_at(children_, i - 1);
        if (child->hit_test(x, y)) {
            index = static_cast<int>(i - 1);
            return child;
        }
    }
    return nullptr;
}

// ---- zViewport

zViewport::zViewport(int x, int y, int width, int height)
    : zDrawGroup(0, 0), x_(x), y_(y), width_(width), height_(height) {}

zString zViewport::get_class_name() const {
    return zString("zViewport");
}

zObjectBase* zViewport::new_instance(int copy) const {
    // Copying runs zDrawGroup's copy constructor too, so the new viewport has its own copies of
    // the children.
    zViewport* viewport = copy == 1 ? new (std::nothrow) zViewport(*this)
                                    : new (std::nothrow) zViewport(0, 0, 100, 100);
    if (!viewport) throw_new_instance_not_allocated("zViewport");
    return viewport;
}

void zViewport::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

void zViewport::get_position(int& x, int& y) const {
    x = x_;
    y = y_;
}

void zViewport::draw(zSurfaceBase& surface, int argument) {
    // The origin moves first, so the clip rectangle can start at (0, 0). The guards are destroyed
    // in reverse order, clip before origin.
    zOriginGuard origin(surface, x_, y_);
    zClipGuard clip(surface, 0, 0, width_, height_);
    zDrawGroup::draw(surface, argument);
}

void zViewport::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

void zViewport::set_size(int width, int height) {
    width_ = width;
    height_ = height;
}

bool zViewport::hit_test(int x, int y) const {
    // Empty space within the rectangle is a hit, unlike in a plain group. Width 100 at x 0 accepts
    // 0 to 100, which is 101 values.
    return x_ <= x && x <= x_ + width_ && y_ <= y && y <= y_ + height_;
}
