#pragma once
// zBorder: a bevelled frame in one of the surface's bevel styles. A frame is
// only decoration: it is never hit.

#include "foundation/colour.h"
#include "ui/draw_base.h"

class zBorder : public zDrawBase {
public:
    static constexpr int class_id = 316;

    // Style 0 (nothing drawn) at (0, 0), 0 × 0, in the button colours.
    zBorder();
    // Note the order of the colours: light, dark, face.
    zBorder(int x, int y, int width, int height, int style, const zColour& light,
            const zColour& dark, const zColour& face);
    zBorder(const zBorder& other) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: the default border.
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void get_position(int& x, int& y) const override;
    int get_x() const override { return x_; }
    int get_y() const override { return y_; }
    void get_size(int& width, int& height) const override;
    int get_width() const override { return width_; }
    int get_height() const override { return height_; }
    void draw(zSurfaceBase& surface, int argument) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    bool hit_test(int x, int y) const override;

    int get_style() const { return style_; }
    void set_style(int style) { style_ = style; }
    const zColour& get_light() const { return light_; }
    const zColour& get_face() const { return face_; }
    const zColour& get_dark() const { return dark_; }

private:
    int style_;
    zColour light_;
    zColour face_;
    zColour dark_;
    int x_;
    int y_;
    int width_;
    int height_;
};
