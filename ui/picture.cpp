/*
 * Draws one bitmap at a position, getting it from a surface on the first successful attach or draw
 * and keeping that pointer. The load also settles the final size and whether drawing stretches.
 */
#include "ui/picture.h"

#include <new>

#include "foundation/class_registry.h"
#include "graphics/bitmap.h"
#include "graphics/surface_base.h"

VX_REGISTER_CLASS(258, 39);

zPicture::zPicture() : zPicture(zString(), nullptr, 0, 0, 0, 0, -1, -1) {}

zPicture::zPicture(const zString& name, const zColour* colour_key, int x, int y, int width,
                   int height, int first, int last)
    : has_colour_key_(colour_key != nullptr ? 1 : 0),
      colour_key_(colour_key != nullptr ? *colour_key : zColour()),
      name_(name),
      x_(x),
      y_(y),
      width_(width),
      height_(height),
      first_(first),
      last_(last) {}

zString zPicture::get_class_name() const {
    return zString("zPicture");
}

zObjectBase* zPicture::new_instance(int copy) const {
    zPicture* p = copy == 1 ? new (std::nothrow) zPicture(*this) : new (std::nothrow) zPicture();
    if (!p) throw_new_instance_not_allocated("zPicture");
    return p;
}

// Until the load, a size left at 0 gives empty bounds at the position.
void zPicture::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

bool zPicture::attach_surface(zSurfaceBase* surface) {
    // The first surface to load the bitmap wins: later calls answer true whatever surface they
    // pass, even null.
    if (bitmap_ != nullptr) return true;
    if (surface == nullptr) return false;
    bitmap_ =
        surface->load_bitmap(name_, has_colour_key_ != 0 ? &colour_key_ : nullptr, first_, last_);
    if (bitmap_ == nullptr) return false;
    // Each axis is settled alone: for a 64 × 48 bitmap, width 100 and height 0 give 100 × 48,
    // stretched.
    if (width_ > 0) {
        if (width_ != bitmap_->get_width()) stretch_ = 1;
    } else {
        width_ = bitmap_->get_width();
    }
    if (height_ > 0) {
        if (height_ != bitmap_->get_height()) stretch_ = 1;
    } else {
        height_ = bitmap_->get_height();
    }
    return true;
}

void zPicture::draw(zSurfaceBase& surface, int) {
    // A failed load leaves bitmap_ null, so the next draw tries again.
    if (!attach_surface(&surface)) return;
    if (stretch_ != 0) {
        surface.bitmap(*bitmap_, x_, y_, width_, height_);
    } else {
        surface.bitmap(*bitmap_, x_, y_);
    }
}

void zPicture::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}
