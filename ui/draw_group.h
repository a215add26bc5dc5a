#pragma once
// zDrawGroup: a node with children, drawn in list order (a later child lies
// above an earlier one) and owned by the group. zViewport: a group that clips
// its children to its rectangle.

#include "foundation/collection_base.h"
#include "foundation/dynamic_array.h"
#include "ui/draw_base.h"

class zSurfaceBase;
class zWindow;

class zDrawGroup : public zDrawBase {
public:
    static constexpr int class_id = 28;

    // At (x, y) in the parent, no children, no surface.
    explicit zDrawGroup(int x = 0, int y = 0);
    // The copy holds copies of the children (each child's new_instance (1)),
    // so that each group deletes only its own; no surface, no window.
    zDrawGroup(const zDrawGroup& other);
    // Deletes every child.
    ~zDrawGroup() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: an empty group at (0, 0).
    zObjectBase* new_instance(int copy) const override;

    // The children's bounds shifted by the position; an empty group is the
    // point at its position.
    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void get_position(int& x, int& y) const override;
    int get_x() const override { return x_; }
    int get_y() const override { return y_; }
    const zDynamicArray& get_children() const override { return children_; }
    zSurfaceBase* get_surface() const override { return surface_; }
    void draw(zSurfaceBase& surface, int argument) override;
    // Stores the surface and passes it to every child in list order; answers
    // whether every child was ready.
    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    // False, and nothing deleted, for a node that is not a child.
    bool delete_child(zDrawBase* child) override;
    // The child, now detached and the caller's; null for a node that is not a child.
    zDrawBase* remove_child(zDrawBase* child) override;
    void set_position(int x, int y) override;
    // True when a child is hit at the point, in parent coordinates.
    bool hit_test(int x, int y) const override;

    // Appends the child (a child of another group moves here without being
    // hidden and shown again when both are in the same window) and attaches the
    // surface; answers the child's attach_surface, true without a surface.
    // The group itself or one of its ancestors is refused (false).
    virtual bool add_child(zDrawBase* child);

    // Null for an index past the end.
    zDrawBase* get_at(zUInt32 index) const;
    zUInt32 get_count() const { return children_.length(); }
    // add_child for each element in order; answers how many were added.
    zUInt32 add_all(const zIndexCollectionBase& nodes);
    // Removes every child, last first, appending each to the receiver when one
    // is given; the removed children are the caller's either way.
    void remove_all(zCollectionBase* receiver);
    // The topmost child hit at the point (in parent coordinates) and its index;
    // null when none.
    zDrawBase* find_child_at(int x, int y, int& index) const;

    // The window whose root this group is (null for any other group). The group
    // counts as the window's root once its surface is one of that window too;
    // nodes added before then are not shown by joining it.
    void set_root_window(zWindow* window) { root_window_ = window; }
    zWindow* root_window() const { return root_window_; }

private:
    int x_;
    int y_;
    zSurfaceBase* surface_ = nullptr;
    zDynamicArray children_;
    zWindow* root_window_ = nullptr;
};

class zViewport : public zDrawGroup {
public:
    static constexpr int class_id = 278;

    // The rectangle in the parent; the group part stays at (0, 0).
    zViewport(int x = 0, int y = 0, int width = 100, int height = 100);
    zViewport(const zViewport& other) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: (0, 0, 100, 100).
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void get_position(int& x, int& y) const override;
    int get_x() const override { return x_; }
    int get_y() const override { return y_; }
    void draw(zSurfaceBase& surface, int argument) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    // The rectangle only, edges included; the children are not asked.
    bool hit_test(int x, int y) const override;

private:
    int x_;
    int y_;
    int width_;
    int height_;
};
