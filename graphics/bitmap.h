#pragma once
// zBitmapBase: a picture that a surface can draw (plain, stretched or through
// its colour key). The concrete bitmaps belong to the surface family that
// loaded them.

#include <cstdint>
#include <memory>

#include "foundation/object.h"
#include "foundation/string.h"

class zBitmapBase : public zObjectBase {
public:
    static constexpr int class_id = 257;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Always throws: the class is abstract.
    zObjectBase* new_instance(int copy) const override;

    virtual int get_width() const = 0;
    virtual int get_height() const = 0;
};

namespace vxp {
class Raster;
}

// A picture of the graphics-kit surfaces: its pixels in a memory context of the
// loading surface's format, the file it came from and an optional colour key
// (a pixel value of that format).
class zBitmap : public zBitmapBase {
public:
    static constexpr int class_id = 26;

    // No picture: 0 × 0, nothing drawn.
    zBitmap();
    // Takes the context; its size is the bitmap's.
    zBitmap(const zString& name, std::unique_ptr<vxp::Raster> context, bool has_colour_key,
            std::uint32_t colour_key);
    // The pixels are copied into a context of the copy's own.
    zBitmap(const zBitmap& other);
    zBitmap& operator=(const zBitmap&) = delete;
    ~zBitmap() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy with its own context; other: a bitmap without a picture.
    zObjectBase* new_instance(int copy) const override;

    int get_width() const override { return width_; }
    int get_height() const override { return height_; }

    const zString& get_name() const { return name_; }
    // Null for a bitmap without a picture.
    const vxp::Raster* get_context() const { return context_.get(); }
    bool has_colour_key() const { return has_colour_key_ != 0; }
    std::uint32_t get_colour_key() const { return colour_key_; }

private:
    zString name_;
    std::unique_ptr<vxp::Raster> context_;
    std::uint8_t has_colour_key_ = 0;
    std::uint32_t colour_key_ = 0;
    int width_ = 0;
    int height_ = 0;
};
