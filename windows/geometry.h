#pragma once
// Geometry carried between windows, surfaces and drawables: a rectangle by its
// edges, an area by its size and a point. Coordinates are signed pixels.

#include "foundation/data_block.h"
#include "foundation/object.h"
#include "foundation/string.h"

// The right and bottom edges belong to the rectangle, so containment includes
// all four edges.
class zRectangle : public zObjectBase {
public:
    static constexpr int class_id = 166;

    zRectangle() : zRectangle(0, 0, 0, 0) {}
    // Also the form in which a platform rectangle arrives: its left, top, right
    // and bottom edges.
    zRectangle(int left, int top, int right, int bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom) {}
    zRectangle(const zRectangle&) = default;
    zRectangle& operator=(const zRectangle&) = default;
    // The four edges from a block of this class; another class id throws
    // zSimpleEx (severity 3), a damaged block zDataBlockEx.
    explicit zRectangle(const zDataBlock& block);

    zDataBlock to_data_block() const override;
    zString to_string() const override;
    // Rectangles order and compare equal by left and top edge only.
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    bool contains(int x, int y) const {
        return left_ <= x && x <= right_ && top_ <= y && y <= bottom_;
    }

    int get_left() const { return left_; }
    int get_top() const { return top_; }
    int get_right() const { return right_; }
    int get_bottom() const { return bottom_; }
    int get_width() const { return right_ - left_; }
    int get_height() const { return bottom_ - top_; }

private:
    int left_;
    int top_;
    int right_;
    int bottom_;
};

// A size; written as a block but never read back.
class zArea : public zObjectBase {
public:
    static constexpr int class_id = 89;

    zArea() : zArea(0, 0) {}
    zArea(int width, int height) : width_(width), height_(height) {}
    zArea(const zArea&) = default;
    zArea& operator=(const zArea&) = default;

    zDataBlock to_data_block() const override;
    zString to_string() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    int get_width() const { return width_; }
    int get_height() const { return height_; }

private:
    int width_;
    int height_;
};

// A point has no default form: new_instance only copies.
class zPoint2d : public zObjectBase {
public:
    static constexpr int class_id = 25;

    zPoint2d(int x, int y) : x_(x), y_(y) {}
    zPoint2d(const zPoint2d&) = default;
    zPoint2d& operator=(const zPoint2d&) = default;

    zDataBlock to_data_block() const override;
    zString to_string() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Anything but 1 throws "zPoint2d - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    int get_x() const { return x_; }
    int get_y() const { return y_; }

private:
    int x_;
    int y_;
};
