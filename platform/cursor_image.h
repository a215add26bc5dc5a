#pragma once
// A pointer picture read from the bytes of a Windows .CUR file: the first image of
// the directory as ARGB pixels, with its hot spot.
//
// The bytes may come from anywhere, so every count, offset and size is checked
// against them before it is used; a damaged file yields no picture.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxp {

struct CursorImage {
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    // Top row first, 0xAARRGGBB, straight (not premultiplied) alpha.
    std::vector<std::uint32_t> argb;

    std::uint32_t pixel(int x, int y) const {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
};

// Reads 1, 4 and 8-bit palette images and 24 and 32-bit colour ones (BI_RGB,
// bottom-up, the AND mask below the colour bits). Where the AND mask is set and
// the colour bits are black the pixel is see-through; where they are not (the
// screen would be inverted there) it is opaque black. A 32-bit image with any
// alpha uses its alpha instead of the mask. False, and *out untouched, for a
// damaged file.
bool parse_cursor_image(const unsigned char* data, std::size_t size, CursorImage* out);

}  // namespace vxp
