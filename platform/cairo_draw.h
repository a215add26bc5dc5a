#pragma once
// Drawing through cairo in place of the system's device contexts: a canvas is
// either an image of our own pixels (a 32-bit BGRX raster that cairo draws on
// as well, so both can address the same memory) or a context made elsewhere (a
// print job's page), which only cairo can draw on.
//
// Coordinates are the canvas's pixels; rectangles are (left, top, right,
// bottom) with the right and bottom edges outside. Nothing is antialiased, so
// whole-pixel rectangles cover exactly their pixels.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/raster.h"

namespace vxp {

class CairoCanvas {
public:
    // An image canvas cleared to black; null when the size is refused or no
    // memory is left (the reason in the last error).
    static std::unique_ptr<CairoCanvas> create_image(int width, int height);
    // A cairo context made elsewhere (its `cairo_t*`), referenced while the
    // canvas lives; width and height are its page in pixels. Null for a null
    // context or a context in an error state.
    static std::unique_ptr<CairoCanvas> adopt(void* native_context, int width, int height);
    ~CairoCanvas();
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels of an image canvas; null for an adopted context. Call
    // begin_direct before touching them and end_direct afterwards, so that
    // cairo's drawing and ours land in order.
    Raster* raster() { return raster_.get(); }
    void begin_direct();
    void end_direct();

    void set_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Later drawing stays inside the rectangle; an empty or inverted rectangle
    // lets nothing through.
    void set_clip(const RasterRect& clip);
    // Whole-pixel rectangles in the colour, ignoring `clip` when unclipped.
    void fill_rectangles(const RasterRect* rects, std::size_t count, bool unclipped = false);
    // The source rectangle of a 32-bit raster scaled to the destination
    // rectangle, nearest pixel. With a mask (one byte per source pixel, `mask_stride`
    // bytes per row, 0 = leave the destination, 255 = the source's pixel) only
    // the picture's pixels under a set mask are painted.
    void paint_raster(const Raster& source, const RasterRect& source_rect,
                      const RasterRect& destination_rect, const std::uint8_t* mask = nullptr,
                      std::int64_t mask_stride = 0);
    // The colour through a coverage map of width × height bytes (0 nothing, 255
    // full) with its top-left corner at (x, y).
    void paint_coverage(const std::uint8_t* coverage, std::int64_t stride, int width, int height,
                        int x, int y);
    // Finishes pending drawing and writes an image canvas as a PNG file.
    bool write_png(const std::string& path);

private:
    struct Impl;
    CairoCanvas(std::unique_ptr<Impl> impl, std::unique_ptr<Raster> raster, int width, int height);

    // Declared first so that the pixels outlive the cairo surface drawn on them.
    std::unique_ptr<Raster> raster_;
    std::unique_ptr<Impl> impl_;
    int width_;
    int height_;
};

}  // namespace vxp
