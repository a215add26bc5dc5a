// Prints text runs into a page image the way a scanner sees a printed page: Liberation Serif
// (metric-compatible with Times-Roman) rasterised by FreeType, each glyph at the position the
// text layer gives it, its edges thresholded with seeded noise so that no two letters of a page
// are quite alike. Glyphs are rendered once per size and kept; one object per thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/mkarchive/page_content.h"
#include "tools/mkarchive/page_image.h"

namespace mkarchive {

// The face the scans are printed in.
extern const char* const kScanFontPath;

class ScanFont {
public:
    // Throws std::runtime_error when FreeType or the face cannot be loaded.
    explicit ScanFont(const std::string& path = kScanFontPath);
    ~ScanFont();
    ScanFont(const ScanFont&) = delete;
    ScanFont& operator=(const ScanFont&) = delete;

    // Darkness -2 (light, thin strokes) to 2 (heavy); noise picks each glyph's rough edge, so
    // the same arguments give the same pixels.
    void print(Bitmap& bitmap, const TextRun& run, int darkness, uint64_t noise);

    // Glyph renderings made so far (each a set of rough variants).
    size_t rendered() const { return cache_.size(); }

    static constexpr int kVariants = 4;

private:
    struct Glyph {
        int left = 0, top = 0;  // offset of the box from the pen position, pixels, y down
        int width = 0, height = 0, stride = 0;
        std::vector<uint8_t> bits[kVariants];  // packed rows, MSB first, 1 = black
    };
    const Glyph& glyph(double size, double hscale, int darkness, unsigned char c);

    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    long set_width_ = -1, set_height_ = -1;
    std::unordered_map<uint64_t, Glyph> cache_;
};

// The Unicode code point of a Windows-1252 byte (0 for the five unassigned codes).
uint32_t unicode_of_1252(unsigned char c);

}  // namespace mkarchive
