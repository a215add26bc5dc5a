/*
 * Prints text runs into the page raster as a scanner might have seen them. print walks a run and
 * asks glyph for each letter; glyph renders it with FreeType once per size, scale, darkness and
 * character, cuts the gray coverage to black and white with noise on the edges, and caches several
 * variants. print then picks a variant by a seeded sequence and stamps it.
 */
#include "tools/mkarchive/scan_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

#include "tools/mkarchive/font_metrics.h"
#include "tools/mkarchive/rng.h"

namespace mkarchive {

const char* const kScanFontPath =
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

namespace {

constexpr uint16_t kWinExtras[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Coverage above which an edge pixel prints black, before the noise: lower is darker.
constexpr int kThreshold = 128;
// One step of darkness moves the threshold by 24, so darkness 1 gives 104 and -1 gives 152; the
// noise then shifts it by up to 40 either way for each edge pixel.
constexpr int kDarknessStep = 24;
constexpr int kEdgeNoise = 40;

}  // namespace

// Codes 0x80 to 0x9F go through the table, so 0x93 reads entry 19 and gives 0x201C. The others
// equal their Unicode values.
uint32_t unicode_of_1252(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kWinExtras[c - 0x80];
    return c;
}

ScanFont::ScanFont(const std::string& path) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType does not start");
    library_ = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        // The destructor does not run when a constructor throws, so the library is released here.
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot load the font " + path);
    }
    face_ = face;
}

ScanFont::~ScanFont() {
    // The face goes first, because closing the library also destroys the faces it still holds.
    FT_Done_Face(static_cast<FT_Face>(face_));
    FT_Done_FreeType(static_cast<FT_Library>(library_));
}

const ScanFont::Glyph& ScanFont::glyph(double size, double hscale, int darkness, unsigned char c) {
    const uint64_t size_key = static_cast<uint64_t>(std::llround(size * 100)) & 0xFFFFFF;
    const uint64_t scale_key = static_cast<uint64_t>(std::llround(hscale * 1000)) & 0xFFFFF;
    // The character takes the low 8 bits, darkness 4, the scale 20 and the size 24. Darkness must
    // lie in -8 to 7 to stay in its field. The key also seeds the edge noise, so a glyph looks the
    // same whatever was rendered before it.
    const uint64_t key =
        size_key << 32 | scale_key << 12 | static_cast<uint64_t>(darkness + 8) << 8 | c;
    auto [it, fresh] = cache_.try_emplace(key);
    Glyph& g = it->second;
    if (!fresh) return g;

    FT_Face face = static_cast<FT_Face>(face_);
    // FreeType takes sizes in 64ths of a point: size 10 at scale 0.95 gives a width of 608 and a
    // height of 640.
    const long w = std::lround(size * hscale * 64), h = std::lround(size * 64);
    if (w != set_width_ || h != set_height_) {
        if (FT_Set_Char_Size(face, w, h, kImageDpi, kImageDpi) != 0)
            throw std::runtime_error("FreeType cannot set a size of " + std::to_string(size));
        set_width_ = w;
        set_height_ = h;
    }
    const FT_UInt index = FT_Get_Char_Index(face, unicode_of_1252(c));
    // A character the font lacks keeps its empty cache entry, so later calls return it at once and
    // print skips it.
    if (index == 0) return g;
    // Unhinted outlines: a scanner sees the printed shapes, not shapes fitted to its grid.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        throw std::runtime_error("FreeType cannot render a glyph");
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.pitch < 0)
        throw std::runtime_error("FreeType rendered a glyph in an unexpected form");
    g.left = face->glyph->bitmap_left;
    // FreeType measures the top upwards from the baseline while raster rows count downwards, hence
    // the sign.
    g.top = -face->glyph->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.stride = (g.width + 7) / 8;
    const int threshold = kThreshold - kDarknessStep * darkness;
    for (int v = 0; v < kVariants; ++v) {
        Rng rng(key, salt_of("glyph edge"), static_cast<uint64_t>(v));
        std::vector<uint8_t>& bits = g.bits[v];
        bits.assign(static_cast<size_t>(g.stride) * static_cast<size_t>(g.height), 0);
        for (int y = 0; y < g.height; ++y) {
            const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                const int cover = src[x];
                if (cover == 0) continue;
                // Full coverage is black without a draw, so noise roughens only the partly covered
                // edges and never the inside of a stroke.
                bool black = cover == 255 || cover > threshold + rng.range(-kEdgeNoise, kEdgeNoise);
                if (black)
                    bits[static_cast<size_t>(y) * g.stride + (x >> 3)] |=
                        static_cast<uint8_t>(0x80u >> (x & 7));
            }
        }
    }
    return g;
}

void ScanFont::print(Bitmap& bitmap, const TextRun& run, int darkness, uint64_t noise) {
    const double px_per_pt = kImageDpi / 72.0;
    // Page y runs up from the bottom and rows run down: at 300 dpi, a baseline at 720 on a 792
    // point page is row 300.
    const int baseline = static_cast<int>(std::lround((kPageHeight - run.y) * px_per_pt));
    double x = run.x;
    uint64_t state = noise;
    for (unsigned char c : run.text) {
        // Drawn for spaces too, so a letter's variant depends only on the seed and its place in
        // the run.
        const uint64_t pick = splitmix64(state);
        if (c != ' ') {
            const Glyph& g = glyph(run.size, run.hscale, darkness, c);
            if (g.width > 0 && g.height > 0) {
                const int px = static_cast<int>(std::lround(x * px_per_pt));
                bitmap.stamp(px + g.left, baseline + g.top, g.width, g.height, g.stride,
                             g.bits[pick % kVariants].data());
            }
        }
        // The position stays in unrounded points, so pixel rounding does not add up along the run.
        // A width of 500 at size 10 and scale 1 advances 5 points.
        x += glyph_width(c) * run.size * run.hscale / 1000.0;
    }
}

}  // namespace mkarchive
