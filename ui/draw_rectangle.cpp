/*
 * Draws one rectangle in a single colour, either filled or outlined. Position, size and hit tests
 * are left to zDrawBase, which derives them from get_bounds, so that method must agree with what
 * draw paints.
 */
#include "ui/draw_rectangle.h"

#include <new>

#include "foundation/class_registry.h"
#include "graphics/surface_base.h"

VX_REGISTER_CLASS(315, 39);

zDrawRectangle::zDrawRectangle()
    : zDrawRectangle(0, 0, 180, 30, zColour::window_text_colour, true) {}

zDrawRectangle::zDrawRectangle(int x, int y, int width, int height, const zColour& colour,
                               bool fill)
    : x_(x), y_(y), width_(width), height_(height), colour_(colour), fill_(fill ? 1 : 0) {}

zString zDrawRectangle::get_class_name() const {
    return zString("zDrawRectangle");
}

zObjectBase* zDrawRectangle::new_instance(int copy) const {
    zDrawRectangle* r =
        copy == 1 ? new (std::nothrow) zDrawRectangle(*this) : new (std::nothrow) zDrawRectangle();
    if (!r) throw_new_instance_not_allocated("zDrawRectangle");
    return r;
}

// With the default size the result is (0, 0, 180, 30), from which the base gets width 180 - 0.
void zDrawRectangle::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

void zDrawRectangle::draw(zSurfaceBase& surface, int) {
    // Neither drawing call below takes a colour, so it has to be set on the surface first.
    surface.set_colour(colour_);
    if (fill_ != 0) {
        surface.fill_rectangle(x_, y_, width_, height_);
    } else {
        surface.rectangle(x_, y_, width_, height_);
    }
}

void zDrawRectangle::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

void zDrawRectangle::set_size(int width, int height) {
    width_ = width;
    height_ = height;
}
