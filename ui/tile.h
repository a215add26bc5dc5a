#pragma once
// zTile: one drawable repeated in a grid over a rectangle and clipped to it.
// The grid starts at the offset from the rectangle's corner (an offset is
// usually negative, to show part of the first tile), relative to the group the
// tile is drawn in. The repeated drawable is not owned.

#include "ui/draw_base.h"

class zTile : public zDrawBase {
public:
    static constexpr int class_id = 337;

    zTile(zDrawBase* tile, int x, int y, int width, int height, int offset_x = 0, int offset_y = 0,
          int gap_x = 0, int gap_y = 0);
    // The same drawable, not a copy of it.
    zTile(const zTile& other) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only copies: a tile has no default drawable; anything but 1 throws the
    // not-allocated error.
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void draw(zSurfaceBase& surface, int argument) override;
    // Passed on to the drawable, whose size may be known only then; the grid
    // follows.
    bool attach_surface(zSurfaceBase* surface) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    virtual void set_offset(int x, int y);
    virtual void set_gap(int x, int y);

    zDrawBase* get_tile() const { return tile_; }
    int get_columns() const { return columns_; }
    int get_rows() const { return rows_; }
    int get_step_x() const { return step_x_; }
    int get_step_y() const { return step_y_; }

private:
    void compute_grid();

    int x_;
    int y_;
    int width_;
    int height_;
    int offset_x_;
    int offset_y_;
    int gap_x_;
    int gap_y_;
    int columns_ = 0;
    int rows_ = 0;
    int step_x_ = 0;
    int step_y_ = 0;
    zDrawBase* tile_;
};
