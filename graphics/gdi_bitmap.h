#pragma once
// zGdiBitmap: a picture of the GDI surfaces, held as 32-bit pixels with an
// optional mask that leaves out the pixels of a colour key. The BMP checks
// that every GDI picture passes before any of its pixels is read live here too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/bitmap.h"

namespace vxp {
class Raster;
}

class zGdiBitmap : public zBitmapBase {
public:
    static constexpr int class_id = 241;

    // Takes the picture (32 bits per pixel). A mask, when not empty, holds one
    // byte per pixel row by row: 0 for a key-coloured pixel, 255 for the others.
    zGdiBitmap(const zString& name, std::unique_ptr<vxp::Raster> image,
               std::vector<std::uint8_t> mask);
    zGdiBitmap(const zGdiBitmap&) = delete;
    zGdiBitmap& operator=(const zGdiBitmap&) = delete;
    ~zGdiBitmap() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Copies are refused: the picture belongs to the cache.
    zObjectBase* new_instance(int copy) const override;

    int get_width() const override { return width_; }
    int get_height() const override { return height_; }

    // The cache key it was loaded under.
    const zString& get_name() const { return name_; }
    const vxp::Raster& get_image() const { return *image_; }
    bool has_mask() const { return has_mask_ != 0; }
    // width bytes per row; empty without a mask.
    const std::vector<std::uint8_t>& get_mask() const { return mask_; }

private:
    zString name_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<vxp::Raster> image_;
    std::uint8_t has_mask_ = 0;
    std::vector<std::uint8_t> mask_;
};

// Why a BMP is refused.
enum class zBmpCheck {
    ok,
    not_bmp,           // no "BM" at the start
    truncated_header,  // the file or information header ends past the bytes
    bad_header,        // sizes, planes, depth or compression out of range
    bad_palette,       // more colours than the depth allows, or past the bytes
    bad_offset,        // the pixel bits start inside the headers or past the bytes
    truncated_bits,    // fewer bytes of pixel bits than the header promises
};

// Checks a BMP's headers, palette and bit offset against its bytes, so that a
// decoder reading what they promise never reads past `size`.
zBmpCheck check_bmp(const std::uint8_t* bytes, std::size_t size);
