#pragma once
// zDrawRectangle: a plain rectangle, filled or as its outline, in one colour.

#include "foundation/colour.h"
#include "ui/draw_base.h"

class zDrawRectangle : public zDrawBase {
public:
    static constexpr int class_id = 315;

    // (0, 0, 180, 30) in the window-text colour, filled.
    zDrawRectangle();
    zDrawRectangle(int x, int y, int width, int height, const zColour& colour, bool fill);
    zDrawRectangle(const zDrawRectangle& other) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: the default rectangle.
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void draw(zSurfaceBase& surface, int argument) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;

    const zColour& get_colour() const { return colour_; }
    void set_colour(const zColour& colour) { colour_ = colour; }
    bool is_filled() const { return fill_ != 0; }
    void set_fill(bool fill) { fill_ = fill ? 1 : 0; }

private:
    int x_;
    int y_;
    int width_;
    int height_;
    zColour colour_;
    unsigned char fill_;
};
