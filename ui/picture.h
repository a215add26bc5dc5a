#pragma once
// zPicture: a picture from a file, or from a byte range inside an archive file,
// loaded by the surface it is attached to (or first drawn on) and kept by that
// surface. A size of 0 or less takes the picture's own; another size stretches.

#include "foundation/colour.h"
#include "foundation/string.h"
#include "ui/draw_base.h"

class zBitmapBase;

class zPicture : public zDrawBase {
public:
    static constexpr int class_id = 258;

    // An empty name, no key, at (0, 0), 0 × 0, a file of its own.
    zPicture();
    // Nothing is loaded yet. first and last -1: the name is a file of its own.
    zPicture(const zString& name, const zColour* colour_key, int x, int y, int width = 0,
             int height = 0, int first = -1, int last = -1);
    // The same bitmap, if loaded: it is the surface's, not the picture's.
    zPicture(const zPicture& other) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: the default picture.
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    int get_x() const override { return x_; }
    int get_y() const override { return y_; }
    int get_width() const override { return width_; }
    int get_height() const override { return height_; }
    void draw(zSurfaceBase& surface, int argument) override;
    // Loads the picture when none is loaded; answers whether one is.
    bool attach_surface(zSurfaceBase* surface) override;
    void set_position(int x, int y) override;

    // As given: file names here are case-sensitive.
    const zString& get_name() const { return name_; }
    // Null until loaded.
    zBitmapBase* get_bitmap() const { return bitmap_; }
    bool is_stretched() const { return stretch_ != 0; }

private:
    zBitmapBase* bitmap_ = nullptr;
    unsigned char has_colour_key_;
    zColour colour_key_;
    zString name_;
    int x_;
    int y_;
    int width_;
    int height_;
    unsigned char stretch_ = 0;
    int first_;
    int last_;
};
