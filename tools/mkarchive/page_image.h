// The bilevel page image: a packed 1-bit raster (1 = black, most significant bit first, the
// layout the CCITT encoder takes) and the drawing of a page's scanned graphics onto it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/mkarchive/page_content.h"

namespace mkarchive {

class Bitmap {
public:
    Bitmap(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    const uint8_t* row(int y) const { return bits_.data() + static_cast<size_t>(y) * stride_; }
    bool black(int x, int y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }

    void clear();
    // Half-open rectangle [x0, x1) x [y0, y1), clipped to the raster.
    void fill(int x0, int y0, int x1, int y1, bool black = true);
    void frame(int x0, int y0, int x1, int y1, int width);
    void line(int x0, int y0, int x1, int y1, int width);
    void circle(int cx, int cy, int r, int width);
    void text(int x, int y, int scale, std::string_view text, bool white = false);
    // Ors in a packed 1-bit image (rows of stride bytes, MSB first) with its top left at (x, y),
    // clipped to the raster.
    void stamp(int x, int y, int width, int height, int stride, const uint8_t* bits);

private:
    int width_, height_, stride_;
    std::vector<uint8_t> bits_;
};

class ScanFont;

// Draws the page's graphics and prints its scanned text runs, then adds a light speckle of
// scanning dust.
void render_page_image(const PageContent& page, Bitmap& bitmap, ScanFont& font);

// Draws one of the line drawings (diagrams, landscapes, machinery, charts) into a box.
void draw_line_art(Bitmap& bitmap, int x0, int y0, int x1, int y1, uint64_t seed);

}  // namespace mkarchive
