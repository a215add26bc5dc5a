#pragma once
// zDrawBase: a node of the retained drawing tree that a window draws once a
// frame and that answers hit tests and coordinate conversions for the input
// routing. A node's bounds are in its parent's coordinates; its local
// coordinates start at its own position (get_x, get_y).

#include "foundation/dynamic_array.h"
#include "foundation/object.h"
#include "foundation/string.h"
#include "windows/geometry.h"

class zSurfaceBase;
class zWindow;

class zDrawBase : public zObjectBase {
public:
    static constexpr int class_id = 39;

    // Detached: no parent.
    zDrawBase();
    // A copy belongs to no group: its parent is null.
    zDrawBase(const zDrawBase& other);
    zDrawBase& operator=(const zDrawBase&) = delete;
    ~zDrawBase() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Always throws: the class is abstract.
    zObjectBase* new_instance(int copy) const override;

    // ---- virtual operations, in slot order

    virtual void get_bounds(int& left, int& top, int& right, int& bottom) const = 0;
    virtual zRectangle get_bounding_box() const;
    virtual void get_position(int& x, int& y) const;
    virtual int get_x() const;
    virtual int get_y() const;
    virtual void get_size(int& width, int& height) const;
    virtual int get_width() const;
    virtual int get_height() const;
    // A leaf answers one shared list that stays empty.
    virtual const zDynamicArray& get_children() const;
    virtual zDrawBase* get_parent() const;
    // The parent's surface; null without a parent.
    virtual zSurfaceBase* get_surface() const;
    // The parent's children but this one, in a new array the caller owns.
    virtual zDynamicArray* get_siblings_new() const;
    // The argument goes unchanged down the tree (a frame passes the milliseconds
    // since the previous one).
    virtual void draw(zSurfaceBase& surface, int argument) = 0;
    // The surface the node will be drawn on; resources of the surface are
    // loaded here. Answers whether the node is ready to be drawn on it.
    virtual bool attach_surface(zSurfaceBase* surface);
    virtual void set_surface(zSurfaceBase* surface);
    virtual bool delete_child(zDrawBase* child);
    virtual zDrawBase* remove_child(zDrawBase* child);
    // Hides the node when it leaves its window and shows it when it joins one;
    // a move inside the same window does neither.
    virtual void set_parent(zDrawBase* parent);
    virtual void set_position(int x, int y);
    virtual void set_size(int width, int height);
    // Passed on to every child, last child first.
    virtual void show();
    virtual void hide();
    // In parent coordinates, all four edges included.
    virtual bool hit_test(int x, int y) const;
    virtual bool hit_test_window(int x, int y) const;
    virtual void window_to_parent(int& x, int& y) const;
    virtual void window_to_local(int& x, int& y) const;
    virtual void parent_to_window(int& x, int& y) const;
    virtual void local_to_window(int& x, int& y) const;

    // ---- the tree

    // 0 for a root.
    int get_depth() const;
    // True when this node is a strict ancestor of the other.
    bool is_ancestor_of(const zDrawBase* node) const;
    // True when this node is drawn above the other; nodes of different trees
    // are never above one another, and a node is not above itself.
    bool is_above(const zDrawBase* other) const;
    // True when the node's chain ends at the root group of a window.
    bool is_in_window() const;
    // The window that owns the node's surface; null without one.
    zWindow* get_window() const;

    // The window whose root group ends the chain from node (null: none).
    static zWindow* shown_in(const zDrawBase* node);

private:
    zDrawBase* parent_ = nullptr;
};
