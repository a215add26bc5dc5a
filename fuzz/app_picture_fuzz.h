#pragma once
// The picture readers' harness body, shared by the BMP and PCX harnesses: the file loaded by
// name as the surfaces load it (every depth, with and without a colour key) and drawn plain and
// stretched; and the bytes decoded as the printing surface decodes them, after its header check.
// A decoded picture has the size its header gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "fuzz/app_fuzz_support.h"
#include "graphics/bitmap.h"
#include "graphics/gdi_bitmap.h"
#include "graphics/surface.h"
#include "platform/picture.h"

namespace app_fuzz {

inline void fuzz_picture(const std::uint8_t* data, std::size_t size, const char* file_name,
                         vxp::PictureType type) {
    init_file_services();
    init_graphics_system();
    const zString path(put_file(file_name, data, size).c_str());
    int header_width = -1, header_height = -1;
    std::string error;
    const bool sized =
        vxp::read_picture_size(data, size, type, &header_width, &header_height, &error);
    const zColour magenta(255, 0, 255);
    for (int bits : depths) {
        DepthSurface surface(bits, 12, 12);
        try {
            zBitmapBase* plain = surface.load_bitmap(path);
            zBitmapBase* keyed = surface.load_bitmap(path, &magenta);
            if (!sized || plain->get_width() != header_width ||
                plain->get_height() != header_height)
                std::abort();
            surface.bitmap(*plain, -2, 1);
            surface.bitmap(*keyed, 3, -1);
            surface.bitmap(*keyed, 1, 1, 10, 7);
        } catch (const zSimpleEx&) {
        }
    }
    exit_graphics_system();
    if (type == vxp::PictureType::bmp && check_bmp(data, size) == zBmpCheck::ok) {
        vxp::PixelFormat bgrx;
        vxp::standard_pixel_format(32, &bgrx);
        std::unique_ptr<vxp::Raster> image =
            vxp::decode_picture(data, size, type, 32, bgrx, &error);
        if (image != nullptr &&
            (!sized || image->width() != header_width || image->height() != header_height))
            std::abort();
    }
}

}  // namespace app_fuzz
