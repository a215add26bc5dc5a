#include "ui/tile.h"

#include <cstdlib>
#include <new>

#include "foundation/class_registry.h"
#include "graphics/surface_base.h"

VX_REGISTER_CLASS(337, 39);

zTile::zTile(zDrawBase* tile, int x, int y, int width, int height, int offset_x, int offset_y,
             int gap_x, int gap_y)
    : x_(x),
      y_(y),
      width_(width),
      height_(height),
      offset_x_(offset_x),
      offset_y_(offset_y),
      gap_x_(gap_x),
      gap_y_(gap_y),
      tile_(tile) {
    // A drawable of known size can be drawn before any surface is attached.
    compute_grid();
}

zString zTile::get_class_name() const {
    return zString("zTile");
}

zObjectBase* zTile::new_instance(int copy) const {
    zTile* t = copy == 1 ? new (std::nothrow) zTile(*this) : nullptr;
    if (!t) throw_new_instance_not_allocated("zTile");
    return t;
}

void zTile::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

void zTile::compute_grid() {
    if (tile_ == nullptr) {
        columns_ = rows_ = step_x_ = step_y_ = 0;
        return;
    }
    zRectangle box = tile_->get_bounding_box();
    step_x_ = gap_x_ + box.get_width();
    step_y_ = gap_y_ + box.get_height();
    // Without a step there is no grid to repeat: the drawable is drawn once.
    columns_ = step_x_ > 0 ? (std::abs(offset_x_) + width_) / step_x_ + 1 : 1;
    rows_ = step_y_ > 0 ? (std::abs(offset_y_) + height_) / step_y_ + 1 : 1;
    if (columns_ < 0) columns_ = 0;
    if (rows_ < 0) rows_ = 0;
}

void zTile::draw(zSurfaceBase& surface, int argument) {
    if (tile_ == nullptr) return;
    // A picture loaded by its first draw has only just got its size.
    compute_grid();
    zClipGuard clip(surface, x_, y_, x_ + width_, y_ + height_);
    // The grid hangs from the origin of the group the tile is drawn in, so a
    // tile nested in a shifted group moves with it.
    zOriginGuard origin(surface, x_ + offset_x_, y_ + offset_y_);
    zPoint2d start = surface.get_origin();
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            surface.set_origin(start.get_x() + column * step_x_, start.get_y() + row * step_y_);
            tile_->draw(surface, argument);
        }
    }
}

bool zTile::attach_surface(zSurfaceBase* surface) {
    bool ready = tile_ != nullptr ? tile_->attach_surface(surface) : true;
    compute_grid();
    return ready;
}

void zTile::set_position(int x, int y) {
    x_ = x;
    y_ = y;
    compute_grid();
}

void zTile::set_size(int width, int height) {
    width_ = width;
    height_ = height;
    compute_grid();
}

void zTile::set_offset(int x, int y) {
    offset_x_ = x;
    offset_y_ = y;
    compute_grid();
}

void zTile::set_gap(int x, int y) {
    gap_x_ = x;
    gap_y_ = y;
    compute_grid();
}
