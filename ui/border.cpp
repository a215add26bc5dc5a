/*
 * Stores a rectangle, a bevel style and three colours, and passes them to the surface's draw_bevel
 * when the tree is drawn. The setters just store values, so a change shows at the next draw.
 */
#include "ui/border.h"

#include <new>

#include "foundation/class_registry.h"
#include "graphics/surface_base.h"

VX_REGISTER_CLASS(316, 39);

zBorder::zBorder()
    : zBorder(0, 0, 0, 0, 0, zColour::button_highlight_colour, zColour::button_shadow_colour,
              zColour::button_face_colour) {}

zBorder::zBorder(int x, int y, int width, int height, int style, const zColour& light,
                 const zColour& dark, const zColour& face)
    : style_(style),
      light_(light),
      face_(face),
      dark_(dark),
      x_(x),
      y_(y),
      width_(width),
      height_(height) {}

zString zBorder::get_class_name() const {
    return zString("zBorder");
}

zObjectBase* zBorder::new_instance(int copy) const {
    // The nothrow form gives null when memory runs out, so the test below can report it with the
    // class name; plain new would throw before reaching it.
    zBorder* b = copy == 1 ? new (std::nothrow) zBorder(*this) : new (std::nothrow) zBorder();
    if (!b) throw_new_instance_not_allocated("zBorder");
    return b;
}

void zBorder::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

void zBorder::get_position(int& x, int& y) const {
    x = x_;
    y = y_;
}

void zBorder::get_size(int& width, int& height) const {
    width = width_;
    height = height_;
}

void zBorder::draw(zSurfaceBase& surface, int) {
    surface.draw_bevel(x_, y_, width_, height_, style_, light_, dark_, face_);
}

void zBorder::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

void zBorder::set_size(int width, int height) {
    width_ = width;
    height_ = height;
}

// Answering false lets a group's find_child_at go on to the children beneath the frame.
bool zBorder::hit_test(int, int) const {
    return false;
}
