// The generator's own writers for the files of the skin: 24-bit BMP, the vellix.pak data file,
// WAVE sounds, Windows cursors and icons.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mkskin {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Top-down pixels, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Image() = default;
    Image(int w, int h, Rgb fill = {0, 0, 0})
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An uncompressed bottom-up 24-bit BMP with a BITMAPINFOHEADER.
std::string bmp_file(const Image& image);

// vellix.pak: the data-file magic, a dictionary block of lower-cased name to inclusive absolute
// byte range, then the files themselves in the dictionary's order. Names must be unique once
// lower-cased.
std::string pak_file(const std::vector<std::pair<std::string, std::string>>& named_files);

std::string lower_case(std::string s);

// A mono 16-bit PCM WAVE file.
std::string wave_file(const std::vector<int16_t>& samples, uint32_t rate);

// A 32 x 32 picture with an alpha channel (0 = see-through), top-down.
struct Rgba {
    uint8_t r, g, b, a;
};
struct Sprite {
    static constexpr int size = 32;
    std::vector<Rgba> pixels = std::vector<Rgba>(size * size, Rgba{0, 0, 0, 0});
    Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y * size + x)]; }
    const Rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y * size + x)]; }
};

// A .cur file: monochrome (1 bit, black and white with an AND mask) or 32-bit colour.
std::string cursor_file(const Sprite& sprite, bool colour, int hot_x, int hot_y);
// A .ico file of one 32-bit 32 x 32 image.
std::string icon_file(const Sprite& sprite);

}  // namespace mkskin
