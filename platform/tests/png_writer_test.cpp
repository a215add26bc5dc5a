// PNG files read back by an independent decoder (SDL_image's): size, every
// pixel, and the sizes refused.

#include "platform/png_writer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vxp;

// The -1 sizes mark a failed decode; they match no size a test encodes, so a null surface shows up
// as a width and height mismatch.
struct Decoded {
    int width = -1, height = -1;
    std::vector<std::uint8_t> rgb;
};

Decoded decode(const std::string& png) {
    Decoded out;
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    // The 1 hands rw to SDL_image, which closes it whether or not the load succeeds, so it is not
    // closed here.
    SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, "PNG");
    if (loaded == nullptr) return out;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return out;
    out.width = rgb->w;
    out.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        // Rows are pitch bytes apart, which can exceed width * 3 because of padding: a 3-pixel row
        // holds 9 bytes but may take 12. Copying row by row keeps the padding out of the
        // comparison.
        const auto* row = static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch;
        out.rgb.insert(out.rgb.end(), row, row + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return out;
}

TEST(PngWriter, DecodesToTheSamePixels) {
    const struct { int width, height; } sizes[] = {{1, 1}, {3, 2}, {17, 5}, {640, 3}, {2, 300}};
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.width) * size.height * 3);
        for (auto& byte : rgb) byte = static_cast<std::uint8_t>(rng());
        const std::string png = encode_png_rgb(size.width, size.height, rgb);
        ASSERT_FALSE(png.empty());
        const Decoded back = decode(png);
        EXPECT_EQ(back.width, size.width);
        EXPECT_EQ(back.height, size.height);
        EXPECT_EQ(back.rgb, rgb);
    }
}

TEST(PngWriter, RefusesSizesThePixelsDoNotFill) {
    const std::vector<std::uint8_t> six(6, 0x80);
    EXPECT_TRUE(encode_png_rgb(0, 2, six).empty());
    EXPECT_TRUE(encode_png_rgb(2, -1, six).empty());
    EXPECT_TRUE(encode_png_rgb(3, 1, six).empty());  // 9 bytes wanted
    // In 32-bit arithmetic 2^30 * 2^30 wraps to 0, so this checks that a huge size is not mistaken
    // for a small one.
    EXPECT_TRUE(encode_png_rgb(1 << 30, 1 << 30, six).empty());
    EXPECT_FALSE(encode_png_rgb(2, 1, six).empty());
}

}  // namespace
