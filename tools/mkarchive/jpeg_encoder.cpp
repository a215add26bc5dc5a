/*
 * Paints a synthetic landscape into an RGB buffer and compresses it in memory with libjpeg. The
 * scene comes from the picture's seed through a random stream and integer noise, so the order of
 * the random draws is part of the result: moving one changes the picture. Errors inside libjpeg
 * return by longjmp to make_jpeg_picture, which turns them into an exception.
 */
#include "tools/mkarchive/jpeg_encoder.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "tools/mkarchive/rng.h"

namespace mkarchive {
namespace {

struct ErrorManager {
    // Must stay the first member: libjpeg knows just the address of base, and error_exit casts it
    // back to the whole structure.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg does not expect this handler to return, and its default one ends the process. The jump
// goes back to the setjmp in make_jpeg_picture.
void error_exit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void no_message(j_common_ptr) {}

// Smooth value noise from an integer lattice: deterministic without floating-point functions.
int lattice(uint64_t seed, int x, int y) {
    // x fills the upper half and y the lower. The casts to 32 bits come first so that a negative y
    // cannot spread its sign into x's half.
    uint64_t s =
        seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) ^ static_cast<uint32_t>(y);
    return static_cast<int>(splitmix64(s) & 255);
}

// Blends the four surrounding lattice values by distance, with a result from 0 to 255. With cell
// 8, x = 6, y = 0 and corners a = 100, b = 200, top is 100 * 2 + 200 * 6 = 1400, and 1400 * 8 / 64
// = 175. Coordinates must not be negative, or the remainders would be too.
int noise(uint64_t seed, int x, int y, int cell) {
    int gx = x / cell, gy = y / cell;
    int fx = x % cell, fy = y % cell;
    int a = lattice(seed, gx, gy), b = lattice(seed, gx + 1, gy);
    int c = lattice(seed, gx, gy + 1), d = lattice(seed, gx + 1, gy + 1);
    int top = a * (cell - fx) + b * fx;
    int bottom = c * (cell - fx) + d * fx;
    return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// A landscape: sky gradient, a sun, rolling hills in layers, a few buildings, textured ground.
std::vector<unsigned char> paint(const Picture& p) {
    Rng rng(p.seed, salt_of("photo"));
    const int w = p.width_px, h = p.height_px;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    const int sky_r = rng.range(60, 160), sky_g = rng.range(110, 190), sky_b = rng.range(170, 255);
    const int sun_x = rng.range(w / 8, w * 7 / 8), sun_y = rng.range(h / 10, h / 3);
    const int sun_r = std::max(4, std::min(w, h) / rng.range(8, 14));
    const int layers = 3;
    int base[layers], tint[layers][3];
    for (int l = 0; l < layers; ++l) {
        // The layers start at 40, 55 and 70 percent of the height, so later ones lie lower and are
        // painted over the earlier ones.
        base[l] = h * (40 + 15 * l) / 100;
        tint[l][0] = rng.range(30, 120);
        tint[l][1] = rng.range(70, 160);
        tint[l][2] = rng.range(20, 90);
    }
    struct House {
        int x0, x1, top, r, g, b;
    };
    std::vector<House> houses;
    for (int i = rng.range(0, 4); i > 0; --i) {
        int x0 = rng.range(0, w - w / 8);
        // The braces matter: a braced list is evaluated from left to right, which fixes the order
        // of the draws, while function arguments have no such order.
        houses.push_back({x0, x0 + rng.range(w / 20, w / 8), h * rng.range(45, 70) / 100,
                          rng.range(120, 230), rng.range(80, 200), rng.range(60, 160)});
    }
    const uint64_t ns = rng.next();
    // The ridges depend on the column alone.
    std::vector<int> ridges(static_cast<size_t>(layers) * static_cast<size_t>(w));
    // The noise moves a ridge by at most about a seventh of the height up or down. Later layers
    // use smaller cells, giving narrower hills.
    for (int l = 0; l < layers; ++l)
        for (int x = 0; x < w; ++x)
            ridges[static_cast<size_t>(l) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                base[l] +
                (noise(ns + static_cast<uint64_t>(l), x, l * 97, std::max(8, w / (3 + 2 * l))) -
                 128) *
                    h / 900;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Red and green move halfway to 255 by the bottom edge, so the sky pales towards the
            // horizon.
            int r = sky_r + (255 - sky_r) * y / (2 * h);
            int g = sky_g + (255 - sky_g) * y / (2 * h);
            int b = sky_b;
            int dx = x - sun_x, dy = y - sun_y;
            if (dx * dx + dy * dy < sun_r * sun_r) r = 255, g = 240, b = 160;
            int t = -1;  // the ground's texture, made when a layer covers the pixel
            for (int l = 0; l < layers; ++l) {
                int ridge = ridges[static_cast<size_t>(l) * static_cast<size_t>(w) +
                                   static_cast<size_t>(x)];
                if (y >= ridge) {
                    // Computed at most once per pixel, however many layers cover it; -1 can mark
                    // "not yet" because the texture runs from 0 to 31.
                    if (t < 0) t = noise(ns ^ 0xABCD, x, y, 6) / 8;
                    r = tint[l][0] + t;
                    g = tint[l][1] + t;
                    b = tint[l][2] + t / 2;
                }
            }
            for (const House& hs : houses)
                if (x >= hs.x0 && x < hs.x1 && y >= hs.top && y < hs.top + h / 5) {
                    // The wall is divided into 6-pixel cells, and the middle one of every three in
                    // both directions is a window: columns 6 to 11, 24 to 29 and so on.
                    bool window = ((x - hs.x0) / 6) % 3 == 1 && ((y - hs.top) / 6) % 3 == 1;
                    r = window ? 40 : hs.r;
                    g = window ? 40 : hs.g;
                    b = window ? 60 : hs.b;
                }
            unsigned char* px = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            px[0] = static_cast<unsigned char>(std::clamp(r, 0, 255));
            px[1] = static_cast<unsigned char>(std::clamp(g, 0, 255));
            px[2] = static_cast<unsigned char>(std::clamp(b, 0, 255));
        }
    }
    return rgb;
}

}  // namespace

std::string make_jpeg_picture(const Picture& p) {
    std::vector<unsigned char> rgb = paint(p);
    const bool gray = p.kind == JpegKind::baseline_gray || p.kind == JpegKind::progressive_gray;
    const bool progressive =
        p.kind == JpegKind::progressive_rgb || p.kind == JpegKind::progressive_gray;
    if (gray) {
        // Converts in place: j does not overtake i, so no sample is overwritten before it is read.
        // The weights add up to 256, so white stays 255.
        for (size_t i = 0, j = 0; i < rgb.size(); i += 3, ++j)
            rgb[j] =
                static_cast<unsigned char>((rgb[i] * 77 + rgb[i + 1] * 150 + rgb[i + 2] * 29) >> 8);
        rgb.resize(rgb.size() / 3);
    }

    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = error_exit;
    err.base.output_message = no_message;
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    // Returns 0 when set and non-zero after error_exit jumps. It has to stand before the first
    // libjpeg call that can fail, and it lets the exception start here instead of passing through
    // C code.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        throw std::runtime_error("libjpeg could not encode a picture");
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &out_size);
    cinfo.image_width = static_cast<JDIMENSION>(p.width_px);
    cinfo.image_height = static_cast<JDIMENSION>(p.height_px);
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // Needs the input colour space set above, and resets the other parameters, so quality and
    // progression have to follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t row_bytes = static_cast<size_t>(p.width_px) * (gray ? 1 : 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[cinfo.next_scanline * row_bytes];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // jpeg_finish_compress has flushed the last bytes and set the final address and size, so the
    // copy cannot be taken earlier.
    std::string data(reinterpret_cast<const char*>(out), out_size);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller; destroying the
    // compressor does not release it.
    std::free(out);
    return data;
}

}  // namespace mkarchive
