#pragma once
// Pixel access shared by the raster sources: little-endian loads and stores of
// 2, 3 or 4 bytes (rows are only 4-byte padded, so pixels may be unaligned) and
// the four write modes.

#include <cstdint>
#include <cstring>

#include "platform/raster.h"

namespace vxp::raster_detail {

inline std::uint32_t load_pixel(const std::uint8_t* p, int bytes) {
    switch (bytes) {
        case 2:
            return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
        case 3:
            return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
        default:
            return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                   std::uint32_t(p[3]) << 24;
    }
}

inline void store_pixel(std::uint8_t* p, int bytes, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    if (bytes >= 3) p[2] = std::uint8_t(v >> 16);
    if (bytes == 4) p[3] = std::uint8_t(v >> 24);
}

// n 4-byte pixels of value v from p: whole blocks of 32 bytes (vector stores),
// then the rest one by one.
inline void fill_words(std::uint8_t* p, std::int64_t n, std::uint32_t v) {
    std::uint8_t block[32];
    for (int i = 0; i < 32; i += 4) store_pixel(block + i, 4, v);
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(p + i * 4, block, sizeof block);
    for (; i < n; ++i) std::memcpy(p + i * 4, block, 4);
}

inline std::uint32_t combine(std::uint32_t destination, std::uint32_t source, int mode) {
    switch (mode) {
        case write_mode::op_and:
            return destination & source;
        case write_mode::op_or:
            return destination | source;
        case write_mode::op_xor:
            return destination ^ source;
        default:
            return source;
    }
}

inline void write_pixel(std::uint8_t* p, int bytes, std::uint32_t v, int mode) {
    store_pixel(p, bytes, mode == write_mode::replace ? v : combine(load_pixel(p, bytes), v, mode));
}

// The part of a rectangle inside another; inverted inputs give an empty result.
inline RasterRect intersect(const RasterRect& a, const RasterRect& b) {
    RasterRect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                 a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (r.empty()) return RasterRect{};
    return r;
}

}  // namespace vxp::raster_detail
