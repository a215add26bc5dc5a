/*
 * Draws lines, boxes, text and pictures for GDI-style surfaces through a Cairo canvas, and loads
 * and caches the BMP pictures they show. Lines and boxes are shifted by the origin, turned into
 * pixel boxes and handed to fill_boxes, which chooses between the canvas and, for the combining
 * write modes, the canvas's own raster. Direct raster work sits between begin_direct and
 * end_direct. The surface keeps clip, colours and origin itself, so replace_canvas can put a new
 * canvas under them on a resize. Pictures live in one cache shared by the surfaces.
 */
#include "graphics/gdi_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/error_text.h"
#include "foundation/exceptions.h"
#include "graphics/surface.h"
#include "platform/cairo_draw.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/picture.h"
#include "platform/raster_pixel.h"

VX_REGISTER_CLASS(237, 236);
VX_REGISTER_CLASS(164, 237);

namespace {

using vxp::RasterRect;

// One picture per file, byte range and colour key: the same file with another
// key needs another mask.
using CacheKey = std::tuple<std::string, int, int, bool, std::uint32_t>;

// Built on first use and shared by all surfaces. Nothing here removes an entry, and each picture
// sits in its own unique_ptr, so pointers given out by load_bitmap stay valid as the map grows.
std::map<CacheKey, std::unique_ptr<zGdiBitmap>>& bitmap_cache() {
    static std::map<CacheKey, std::unique_ptr<zGdiBitmap>> cache;
    return cache;
}

// The one 32-bit layout used both for packing colours and for decoding pictures. Sharing it lets
// load_bitmap compare a packed key colour with decoded pixels bit for bit.
const vxp::PixelFormat& bgrx() {
    static const vxp::PixelFormat format = [] {
        vxp::PixelFormat f;
        vxp::standard_pixel_format(32, &f);
        return f;
    }();
    return format;
}

std::uint32_t pack32(const zColour& c) {
    return vxp::pack_colour(bgrx(), c.get_red(), c.get_green(), c.get_blue());
}

// The code goes into the last error first, because win32_error_text is given only the context and
// takes the reason from that error.
[[noreturn]] void fail(const zString& context, std::uint32_t code) {
    vxp::set_last_error(code);
    throw zSimpleEx(win32_error_text(context), 3);
}

// An edge of a box from a position and a length that may run past the int range.
int edge(std::int64_t v) {
    // Callers add in 64 bits and the sum is cut to plus or minus 2^30 here. A box starting at 10
    // with length INT_MAX then ends at 1073741824 instead of wrapping to a negative edge.
    const std::int64_t far = std::int64_t(1) << 30;
    return static_cast<int>(std::clamp(v, -far, far));
}

bool is_range(int first, int last) {
    // Zero does not count as a start, and first must lie below last, so 0..99 or 50..50 selects
    // the whole file rather than a part.
    return first > 0 && last > 0 && first < last;
}

// The pixels of a straight run from (x1, y1) towards (x2, y2), the end point
// left out as GDI leaves it out, as boxes of whole rows or columns.
void line_boxes(int x1, int y1, int x2, int y2, std::vector<RasterRect>& boxes) {
    if (x1 == x2 && y1 == y2) return;
    if (y1 == y2) {
        // Going backwards the box is shifted by one, so that the start stays in and the end stays
        // out: from x 5 to x 2 it spans 3 to 6, covering pixels 5, 4 and 3.
        boxes.push_back(x1 < x2 ? RasterRect{x1, y1, x2, y1 + 1}
                                : RasterRect{x2 + 1, y1, x1 + 1, y1 + 1});
        return;
    }
    if (x1 == x2) {
        boxes.push_back(y1 < y2 ? RasterRect{x1, y1, x1 + 1, y2}
                                : RasterRect{x1, y2 + 1, x1 + 1, y1 + 1});
        return;
    }
    // Slanted runs step by Bresenham's error term. From (0, 0) to (3, 1), dx is 3, dy is 1 and err
    // starts at 2; the pixels are (0, 0), (1, 0) and (2, 1), which merge into the boxes {0, 0, 2,
    // 1} and {2, 1, 3, 2}. 64 bits keep the differences and the doubled error from overflowing.
    const std::int64_t dx = std::llabs(std::int64_t(x2) - x1);
    const std::int64_t dy = std::llabs(std::int64_t(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    std::int64_t err = dx - dy;
    int x = x1, y = y1;
    RasterRect run{x, y, x + 1, y + 1};
    bool open = false;
    // Grows the open box while pixels continue its row or column. A single pixel may grow either
    // way; once it is longer in one direction the test for the other fails, so the box stays one
    // pixel thick and covers nothing off the line.
    auto plot = [&](int px, int py) {
        if (open && py == run.top && py + 1 == run.bottom &&
            (px == run.right || px + 1 == run.left)) {
            run.left = std::min(run.left, px);
            run.right = std::max(run.right, px + 1);
        } else if (open && px == run.left && px + 1 == run.right &&
                   (py == run.bottom || py + 1 == run.top)) {
            run.top = std::min(run.top, py);
            run.bottom = std::max(run.bottom, py + 1);
        } else {
            if (open) boxes.push_back(run);
            run = RasterRect{px, py, px + 1, py + 1};
            open = true;
        }
    };
    while (x != x2 || y != y2) {
        plot(x, y);
        const std::int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    if (open) boxes.push_back(run);
}

// The bytes of a picture: first..last of the file for a range, else the whole
// file, or the block of a data file. False with the last error set.
bool read_picture_bytes(const std::string& path, bool range, int first, int last,
                        std::vector<std::uint8_t>& bytes) {
    vxp::fs::FileHandle file = vxp::fs::open_file(path, vxp::fs::OpenOptions{});
    if (file == vxp::fs::invalid_file) return false;
    std::uint64_t size = 0;
    // Failures from here to the close only clear ok, so that the handle is closed in one place.
    bool ok = vxp::fs::file_size(file, size);
    std::uint64_t offset = 0;
    std::uint64_t length = size;
    if (ok && range) {
        offset = static_cast<std::uint64_t>(first);
        // last is included: 100..199 is 100 bytes from offset 100. Both values are positive ints,
        // so the 64-bit sum below cannot wrap.
        length = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) + 1;
        if (offset + length > size) {
            vxp::set_last_error(vxp::error_from_errno(EINVAL));
            ok = false;
        }
    }
    if (ok && length > (std::uint64_t(1) << 30)) {
        vxp::set_last_error(vxp::error::not_enough_memory);
        ok = false;
    }
    if (ok) {
        bytes.resize(static_cast<std::size_t>(length));
        ok = length == 0 || vxp::fs::read_at(file, bytes.data(), bytes.size(), offset);
    }
    vxp::fs::close_file(file);
    // A range is taken as it is; only a whole file is examined for the block form, and one under 4
    // bytes has no room for a magic.
    if (!ok || range || bytes.size() < 4) return ok;
    // A data file holds one block behind its magic: size word (header
    // included), class id, payload.
    const std::uint32_t magic = 0xCACAFACEu;
    auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at]) |
               (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    if (word(0) != magic) return true;
    if (bytes.size() < 12) {
        vxp::set_last_error(vxp::error::invalid_parameter);
        return false;
    }
    const std::uint64_t block = word(4);
    // The size counts itself and the class id, hence at least 8, but not the magic, hence the 4
    // taken off. The class id is not compared with anything.
    if (block < 8 || block > bytes.size() - 4) {
        vxp::set_last_error(vxp::error::invalid_parameter);
        return false;
    }
    // The tail goes first, while offsets still count from the file's start. With a size word of
    // 108 the data ends at 112, and removing the first 12 bytes then leaves 100 of payload.
    bytes.erase(bytes.begin() + 4 + static_cast<std::ptrdiff_t>(block), bytes.end());
    bytes.erase(bytes.begin(), bytes.begin() + 12);
    return true;
}

}  // namespace

// ---- zGdiSurface

zGdiSurface::zGdiSurface(std::unique_ptr<vxp::CairoCanvas> context)
    : zSurfaceBase(nullptr), canvas_(std::move(context)), font_(zFont::default_font()) {
    if (!canvas_) throw zSimpleEx(win32_error_text(zString("zGdiSurface::zGdiSurface")), 3);
    width_ = canvas_->width();
    height_ = canvas_->height();
    clip_ = RasterRect{0, 0, width_, height_};
    if (vxp::Raster* r = canvas_->raster()) r->set_clip(clip_);
    // The canvas must be in place before reset, which sends the drawing colour to it and takes its
    // raster for the device context.
    reset();
    // Only this constructor makes a surface current; the one for memory surfaces leaves
    // current_surface alone.
    current_surface = this;
}

zGdiSurface::zGdiSurface(zSurfaceBase* reference, int w, int h)
    : zSurfaceBase(nullptr), reference_(reference), font_(zFont::default_font()) {
    canvas_ = vxp::CairoCanvas::create_image(std::max(w, 1), std::max(h, 1));
    if (!canvas_) throw zSimpleEx(win32_error_text(zString("zGDIMemorySurface::resize")), 3);
    width_ = canvas_->width();
    height_ = canvas_->height();
    clip_ = RasterRect{0, 0, width_, height_};
    canvas_->raster()->set_clip(clip_);
    reset();
}

zGdiSurface::~zGdiSurface() = default;

zString zGdiSurface::get_class_name() const {
    return zString("zGdiSurface");
}

zObjectBase* zGdiSurface::new_instance(int) const {
    throw_new_instance_not_allocated("zGdiSurface");
}

void zGdiSurface::reset() {
    write_mode_ = z_write_replace;
    set_colour(zColour::window_text_colour);
    set_back_colour(zColour::desktop_colour);
    dc_.target = canvas_->raster();
    dc_.background_mode = vxp::BackgroundMode::transparent;
}

// Expects a canvas that is not null. What the old canvas held is sent again: clip, drawing colour,
// and the raster pointer in dc_, which would otherwise point into the destroyed canvas. The old
// picture is not carried over, and the back colour needs no sending because clear does that
// itself.
void zGdiSurface::replace_canvas(std::unique_ptr<vxp::CairoCanvas> canvas) {
    canvas_ = std::move(canvas);
    width_ = canvas_->width();
    height_ = canvas_->height();
    // The clip belongs to the context, not to its pixels: it stays as it was.
    canvas_->set_clip(clip_);
    if (vxp::Raster* r = canvas_->raster()) r->set_clip(clip_);
    canvas_->set_colour(colour_.get_red(), colour_.get_green(), colour_.get_blue());
    dc_.target = canvas_->raster();
}

// Returns the raster only for write modes from z_write_and to z_write_xor, and only if the canvas
// has one. Null sends the caller to the canvas's own painting. The mode is later handed to the
// raster unchanged, so the z_write_ values and vxp::write_mode have to keep agreeing numerically.
vxp::Raster* zGdiSurface::combining_raster() {
    if (write_mode_ < z_write_and || write_mode_ > z_write_xor) return nullptr;
    return canvas_->raster();
}

void zGdiSurface::begin_direct() {
    if (pixel_run_ == 0) canvas_->begin_direct();
}

void zGdiSurface::end_direct() {
    if (pixel_run_ == 0) canvas_->end_direct();
}

void zGdiSurface::fill_boxes(const RasterRect* boxes, std::size_t count) {
    if (count == 0) return;
    vxp::Raster* r = combining_raster();
    if (!r) {
        canvas_->fill_rectangles(boxes, count);
        return;
    }
    begin_direct();
    // Colour and mode are set on each use, because the raster may still hold another call's;
    // set_pixel, for one, asks it for replace mode.
    r->set_colour(pack32(colour_));
    r->set_write_mode(write_mode_);
    for (std::size_t i = 0; i < count; ++i) {
        r->fill_rectangle(boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom);
    }
    end_direct();
}

std::uint8_t* zGdiSurface::get_memory_ptr() {
    throw zSimpleEx(
        zString("zGdiSurface::get_memory_ptr() -\nzGdiSurface does not support direct reads or "
                "writes!"),
        3);
}

void zGdiSurface::clear() {
    if (vxp::Raster* r = canvas_->raster()) {
        begin_direct();
        r->set_back_colour(pack32(back_colour_));
        r->clear();
        end_direct();
        return;
    }
    RasterRect whole{0, 0, width_, height_};
    // The canvas is given the back colour for the fill and colour_ again afterwards, since
    // fill_boxes paints with whatever colour the canvas holds.
    canvas_->set_colour(back_colour_.get_red(), back_colour_.get_green(), back_colour_.get_blue());
    canvas_->fill_rectangles(&whole, 1, true);
    canvas_->set_colour(colour_.get_red(), colour_.get_green(), colour_.get_blue());
}

void zGdiSurface::set_pixel(int x, int y) {
    x += origin_x_;
    y += origin_y_;
    if (vxp::Raster* r = canvas_->raster()) {
        begin_direct();
        r->set_write_mode(vxp::write_mode::replace);
        r->set_colour(pack32(colour_));
        r->pixel(x, y);
        end_direct();
        return;
    }
    RasterRect box{x, y, x + 1, y + 1};
    canvas_->fill_rectangles(&box, 1);
}

void zGdiSurface::begin_pixels() {
    // Runs may nest: only the outermost begin and end reach the canvas, and drawing calls between
    // them skip their own bracketing because pixel_run_ is above zero.
    if (pixel_run_++ == 0) canvas_->begin_direct();
}

void zGdiSurface::put_pixel(int x, int y) {
    set_pixel(x, y);
}

void zGdiSurface::end_pixels() {
    // An end without a begin is ignored, so the counter never drops below zero.
    if (pixel_run_ > 0 && --pixel_run_ == 0) canvas_->end_direct();
}

void zGdiSurface::line(int x1, int y1, int x2, int y2) {
    std::vector<RasterRect> boxes;
    line_boxes(x1 + origin_x_, y1 + origin_y_, x2 + origin_x_, y2 + origin_y_, boxes);
    fill_boxes(boxes.data(), boxes.size());
}

void zGdiSurface::horizontal_line(int x, int y, int length) {
    if (length == 0) return;
    x += origin_x_;
    y += origin_y_;
    // The start pixel is in the run for both signs: at x 10, length 3 covers 10 to 12 and length
    // -3 covers 8 to 10, since 10 - 3 + 1 = 8.
    RasterRect box = length > 0 ? RasterRect{x, y, edge(std::int64_t(x) + length), y + 1}
                                : RasterRect{edge(std::int64_t(x) + length + 1), y, x + 1, y + 1};
    fill_boxes(&box, 1);
}

void zGdiSurface::vertical_line(int x, int y, int length) {
    if (length == 0) return;
    x += origin_x_;
    y += origin_y_;
    RasterRect box = length > 0 ? RasterRect{x, y, x + 1, edge(std::int64_t(y) + length)}
                                : RasterRect{x, edge(std::int64_t(y) + length + 1), x + 1, y + 1};
    fill_boxes(&box, 1);
}

void zGdiSurface::corner_line(int x1, int y1, int x2, int y2, bool flag) {
    // With flag set the corner is (x1, y2), so the path goes vertically first; otherwise it is
    // (x2, y1) and the path goes across first. The first leg leaves the corner out and the second
    // begins with it, which keeps an xor from cancelling it. The end (x2, y2) stays undrawn.
    const int cx = (flag ? x1 : x2) + origin_x_;
    const int cy = (flag ? y2 : y1) + origin_y_;
    std::vector<RasterRect> boxes;
    line_boxes(x1 + origin_x_, y1 + origin_y_, cx, cy, boxes);
    line_boxes(cx, cy, x2 + origin_x_, y2 + origin_y_, boxes);
    fill_boxes(boxes.data(), boxes.size());
}

void zGdiSurface::rectangle(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    x += origin_x_;
    y += origin_y_;
    const int r = edge(std::int64_t(x) + w - 1);
    const int b = edge(std::int64_t(y) + h - 1);
    std::vector<RasterRect> boxes;
    // Four runs go round, each leaving out its end, where the next one starts. At (0, 0) with w 3
    // and h 2 they give 2 + 1 + 2 + 1 = 6 pixels. A 1 by 1 rectangle gives no run, so its single
    // pixel is added separately.
    line_boxes(x, y, r, y, boxes);
    line_boxes(r, y, r, b, boxes);
    line_boxes(r, b, x, b, boxes);
    line_boxes(x, b, x, y, boxes);
    if (boxes.empty()) boxes.push_back(RasterRect{x, y, x + 1, y + 1});
    fill_boxes(boxes.data(), boxes.size());
}

void zGdiSurface::fill_rectangle(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    x += origin_x_;
    y += origin_y_;
    RasterRect box{x, y, edge(std::int64_t(x) + w), edge(std::int64_t(y) + h)};
    fill_boxes(&box, 1);
}

void zGdiSurface::ellipse(int, int, int, int) {}
void zGdiSurface::fill_ellipse(int, int, int, int) {}
void zGdiSurface::arc(int, int, int, int, int, int) {}
void zGdiSurface::fill_arc(int, int, int, int, int, int) {}

void zGdiSurface::text(const zString& string, int x, int y, int start, int count, int width) {
    if (start < 0 || static_cast<zUInt32>(start) >= string.length()) return;
    const zUInt32 first = static_cast<zUInt32>(start);
    const zUInt32 rest = string.length() - first;
    const zUInt32 n =
        (count < 0 || static_cast<zUInt32>(count) > rest) ? rest : static_cast<zUInt32>(count);
    zDependentFontBase* font = font_.get_font();
    if (n == 0 || font == nullptr) return;
    x += origin_x_;
    y += origin_y_;

    int justify_extra = 0;
    int blanks = 0;
    const int own_extra = font->get_character_extra();
    int extra = own_extra;
    // The font's own spacing comes back however the drawing ends.
    struct RestoreExtra {
        zDependentFontBase* font;
        int own;
        // A reference, so the destructor compares against the value the fitting loop ended on,
        // even when drawing throws.
        int& now;
        ~RestoreExtra() {
            if (now != own) font->set_character_extra(own);
        }
    } restore{font, own_extra, extra};
    if (width != INT_MAX) {
        // Fit the run: tighten the character spacing while the run is more than
        // a quarter of its blanks too wide, then spread the difference over the blanks.
        blanks = static_cast<int>(string.count_char(' ', first, first + n));
        const int blank = font->get_width(zString(" "));
        // The shifts round down on negative values. With a blank of 4 and 5 blanks, limit is -20
        // >> 2 = -5 and floor is -5 >> 1 = -3: tightening goes on while the run is more than 5 too
        // wide, and does not take the spacing below -3.
        const int limit = -(blank * blanks) >> 2;
        const int floor = (-1 - blank) >> 1;
        int run = font->get_width(string, first, static_cast<int>(n));
        while (width - run < limit && extra > floor) {
            font->set_character_extra(--extra);
            run = font->get_width(string, first, static_cast<int>(n));
        }
        if (blanks > 0) justify_extra = width - run;
    }
    if (vxp::Raster* r = canvas_->raster()) {
        begin_direct();
        font->draw(*r, x, y, string, first, static_cast<int>(n), pack32(colour_), justify_extra,
                   blanks);
        end_direct();
        return;
    }
    // No pixels to draw on: the glyphs go into a coverage map of their own,
    // which the context paints in the colour. The margin takes overhangs.
    const int pad = std::max(font->get_height(), 1);
    const std::int64_t run = std::int64_t(font->get_width(string, first, static_cast<int>(n))) +
                             std::max(justify_extra, 0);
    const std::int64_t map_w = run + 2 * std::int64_t(pad);
    const std::int64_t map_h = std::int64_t(font->get_height()) + 2 * std::int64_t(pad);
    // A run wider than any page is cut: the glyphs past the map are left out.
    const std::int64_t widest = std::int64_t(1) << 15;
    // The height is not cut as the width is, so a font too tall for the map is an error.
    if (map_h > widest) fail(zString("zGdiSurface::text"), vxp::error::invalid_parameter);
    std::unique_ptr<vxp::Raster> glyphs =
        vxp::Raster::create(static_cast<int>(std::min(map_w, widest)), static_cast<int>(map_h), 32);
    if (!glyphs) fail(zString("zGdiSurface::text"), vxp::error::not_enough_memory);
    glyphs->set_clip(RasterRect{0, 0, glyphs->width(), glyphs->height()});
    font->draw(*glyphs, pad, pad, string, first, static_cast<int>(n), 0xFFFFFFu, justify_extra,
               blanks);
    const std::int64_t cover_w = glyphs->width();
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(cover_w * map_h));
    for (int j = 0; j < glyphs->height(); ++j) {
        for (int i = 0; i < glyphs->width(); ++i) {
            // Drawn in 0xFFFFFF, a glyph has its full value in each of the three low bytes, so
            // bits 8 to 15 alone serve as coverage.
            coverage[static_cast<std::size_t>(j * cover_w + i)] =
                static_cast<std::uint8_t>((glyphs->pixel_at(i, j) >> 8) & 0xFF);
        }
    }
    canvas_->paint_coverage(coverage.data(), cover_w, glyphs->width(), glyphs->height(), x - pad,
                            y - pad);
}

void zGdiSurface::bitmap(const zBitmapBase& bitmap, int x, int y, int w, int h) {
    const auto* b = dynamic_cast<const zGdiBitmap*>(&bitmap);
    if (!b) fail(zString("zGdiSurface::bitmap"), vxp::error::invalid_parameter);
    if (w <= 0 || h <= 0) return;
    const vxp::Raster& image = b->get_image();
    const RasterRect whole{0, 0, image.width(), image.height()};
    x += origin_x_;
    y += origin_y_;
    vxp::Raster* r = combining_raster();
    if (!r) {
        canvas_->paint_raster(
            image, whole, RasterRect{x, y, edge(std::int64_t(x) + w), edge(std::int64_t(y) + h)});
        return;
    }
    // A combining mode works pixel on pixel, so the picture is first scaled to w by h and only
    // then combined.
    std::unique_ptr<vxp::Raster> scaled = vxp::Raster::create(w, h, 32);
    if (!scaled) fail(zString("zGdiSurface::bitmap"), vxp::error::not_enough_memory);
    scaled->set_clip(RasterRect{0, 0, w, h});
    vxp::stretch_copy(*scaled, image, whole, RasterRect{0, 0, w, h});
    begin_direct();
    vxp::copy_bits(*r, *scaled, RasterRect{0, 0, w, h}, x, y, write_mode_);
    end_direct();
}

void zGdiSurface::bitmap(const zBitmapBase& bitmap, int x, int y) {
    const auto* b = dynamic_cast<const zGdiBitmap*>(&bitmap);
    if (!b) fail(zString("zGdiSurface::bitmap"), vxp::error::invalid_parameter);
    const vxp::Raster& image = b->get_image();
    const RasterRect whole{0, 0, image.width(), image.height()};
    x += origin_x_;
    y += origin_y_;
    const RasterRect at{x, y, x + image.width(), y + image.height()};
    if (b->has_mask()) {
        // Key-coloured pixels leave the destination as it is, whatever the mode.
        canvas_->paint_raster(image, whole, at, b->get_mask().data(), image.width());
        return;
    }
    vxp::Raster* r = combining_raster();
    if (!r) {
        canvas_->paint_raster(image, whole, at);
        return;
    }
    begin_direct();
    vxp::copy_bits(*r, image, whole, x, y, write_mode_);
    end_direct();
}

void zGdiSurface::transcribe(zSurfaceBase& source, int x, int y, int w, int h, const zColour*,
                             int source_x, int source_y, int source_w, int source_h) {
    vxp::DeviceContext* from = source.get_dc();
    if (!from || !from->target)
        fail(zString("zGdiSurface::transcribe"), vxp::error::invalid_handle);
    // Has the source's canvas flush its drawing, so that the raster read below holds everything
    // drawn so far.
    if (auto* gdi = dynamic_cast<zGdiSurface*>(&source)) gdi->get_canvas().begin_direct();
    const vxp::Raster& pixels = *from->target;
    // INT_MAX stands for the whole size. The source size is settled first because w and h fall
    // back on it.
    if (source_w == INT_MAX) source_w = source.get_width();
    if (source_h == INT_MAX) source_h = source.get_height();
    if (w == INT_MAX) w = source_w;
    if (h == INT_MAX) h = source_h;
    if (w <= 0 || h <= 0 || source_w <= 0 || source_h <= 0) return;
    x += origin_x_;
    y += origin_y_;
    const bool unscaled = w == source_w && h == source_h;
    RasterRect rect{source_x, source_y, source_x + source_w, source_y + source_h};
    if (unscaled) {
        // Only the part inside the source is copied; the rest stays as it is.
        const RasterRect inside{std::max(rect.left, 0), std::max(rect.top, 0),
                                std::min(rect.right, pixels.width()),
                                std::min(rect.bottom, pixels.height())};
        if (inside.empty()) return;
        // The destination moves by what was cut on the left and top: reading 50 columns from
        // source_x -10 becomes 40 columns from 0, drawn 10 further right.
        x += inside.left - rect.left;
        y += inside.top - rect.top;
        w = inside.right - inside.left;
        h = inside.bottom - inside.top;
        rect = inside;
    }
    vxp::Raster* r = combining_raster();
    if (r && unscaled) {
        begin_direct();
        vxp::copy_bits(*r, pixels, rect, x, y, write_mode_);
        end_direct();
        return;
    }
    // Through a 32-bit copy of the destination's size: the context paints only
    // 32-bit pixels, and a surface may copy from itself.
    std::unique_ptr<vxp::Raster> copy = vxp::Raster::create(w, h, 32);
    if (!copy) fail(zString("zGdiSurface::transcribe"), vxp::error::not_enough_memory);
    const RasterRect box{0, 0, w, h};
    copy->set_clip(box);
    if (unscaled) {
        vxp::copy_bits(*copy, pixels, rect, 0, 0, vxp::write_mode::replace);
    } else {
        vxp::stretch_copy(*copy, pixels, rect, box);
    }
    if (r) {
        begin_direct();
        vxp::copy_bits(*r, *copy, box, x, y, write_mode_);
        end_direct();
        return;
    }
    canvas_->paint_raster(*copy, box, RasterRect{x, y, x + w, y + h});
}

void zGdiSurface::transcribe_half(zSurfaceBase& source, int x, int y, int w, int h) {
    transcribe_half_pixels(*this, source, x, y, w, h);
}

zSurfaceBase* zGdiSurface::create_memory_surface_new(int w, int h) {
    zGDIMemorySurface* made = new (std::nothrow) zGDIMemorySurface(this, w, h);
    if (!made) throw_new_instance_not_allocated("zGDIMemorySurface");
    return made;
}

zBitmapBase* zGdiSurface::load_bitmap(const zString& name, const zColour* key, int first,
                                      int last) {
    const bool range = is_range(first, last);
    // The picture's name and the error texts add first in hexadecimal, so a.bmp with first 16
    // becomes a.bmp10. The cache lookup does not use this text.
    zString text_key =
        first < 0 ? name : zString(300, "%s%x", name.c_str(), static_cast<unsigned>(first));
    // A key may itself pack to 0, so the cache key also records whether one was given.
    const std::uint32_t key_rgb = key ? pack32(*key) : 0;
    CacheKey cache_key{std::string(name.c_str(), name.length()), range ? first : 0,
                       range ? last : 0, key != nullptr, key_rgb};
    auto& cache = bitmap_cache();
    auto found = cache.find(cache_key);
    if (found != cache.end()) return found->second.get();

    const zString context = zString("zGdiSurface::load_bitmap - ") + text_key;
    std::vector<std::uint8_t> bytes;
    // read_picture_bytes has already set the last error, so this throws directly; fail would
    // overwrite it.
    if (!read_picture_bytes(std::get<0>(cache_key), range, first, last, bytes)) {
        throw zSimpleEx(win32_error_text(context), 3);
    }
    const zBmpCheck check = check_bmp(bytes.data(), bytes.size());
    if (check == zBmpCheck::not_bmp) {
        throw zSimpleEx(zString("zGdiSurface::load_bitmap -\nInvalid bitmap file:\n") + text_key,
                        3);
    }
    if (check != zBmpCheck::ok) fail(context, vxp::error::invalid_parameter);
    std::string error;
    std::unique_ptr<vxp::Raster> image =
        vxp::decode_picture(bytes.data(), bytes.size(), vxp::PictureType::bmp, 32, bgrx(), &error);
    if (!image) fail(context, vxp::error::invalid_parameter);
    bytes.clear();
    bytes.shrink_to_fit();

    std::vector<std::uint8_t> mask;
    if (key) {
        const std::uint32_t rgb = vxp::rgb_bits(bgrx());
        mask.resize(static_cast<std::size_t>(image->width()) * image->height());
        for (int j = 0; j < image->height(); ++j) {
            for (int i = 0; i < image->width(); ++i) {
                // Only the colour bits are compared, so the unused byte of a pixel cannot spoil a
                // match.
                const bool keyed = (image->pixel_at(i, j) & rgb) == (key_rgb & rgb);
                mask[static_cast<std::size_t>(j) * image->width() + i] = keyed ? 0 : 255;
            }
        }
    }
    auto* made = new (std::nothrow) zGdiBitmap(text_key, std::move(image), std::move(mask));
    if (!made) throw_new_instance_not_allocated("zGdiBitmap");
    // The cache becomes the owner and the caller gets a borrowed pointer, which it must not
    // delete. cache_key is moved from here on.
    cache.emplace(std::move(cache_key), std::unique_ptr<zGdiBitmap>(made));
    return made;
}

void zGdiSurface::swap() {
    if (!reference_) fail(zString("zGdiSurface::swap"), vxp::error::invalid_handle);
    reference_->transcribe(*this, 0, 0, width_, height_);
}

void zGdiSurface::resize(int w, int h) {
    if (w == width_ && h == height_) return;
    // The new canvas is made before the old one is given up, so a failure leaves the surface as it
    // was.
    std::unique_ptr<vxp::CairoCanvas> made =
        vxp::CairoCanvas::create_image(std::max(w, 1), std::max(h, 1));
    if (!made)
        throw zSimpleEx(zString("zGdiSurface::resize -\nUnable to create off-screen buffer bitmap"),
                        3);
    // A context without pixels of its own (a printer's page) cannot take a bitmap.
    if (!canvas_->raster())
        throw zSimpleEx(zString("zGdiSurface::resize -\nUnable to resize off-screen buffer"), 3);
    replace_canvas(std::move(made));
}

void zGdiSurface::set_font(const zFont& font) {
    if (font_.shares_with(font)) return;
    font_ = font;
}

void zGdiSurface::set_colour(const zColour& colour) {
    colour_ = colour;
    canvas_->set_colour(colour.get_red(), colour.get_green(), colour.get_blue());
}

void zGdiSurface::set_back_colour(const zColour& colour) {
    back_colour_ = colour;
}

void zGdiSurface::set_write_mode(int mode) {
    write_mode_ = mode;
}

void zGdiSurface::set_line_style(std::uint16_t) {}

void zGdiSurface::set_origin(int x, int y) {
    origin_x_ = x;
    origin_y_ = y;
}

void zGdiSurface::set_clip(int left, int top, int right, int bottom) {
    // Stored in canvas coordinates with the origin of this moment. With origin (10, 10) a clip of
    // 0..50 is kept as 10..60; after set_origin(0, 0) it stays there and get_clip reports 10..60.
    clip_ = RasterRect{left + origin_x_, top + origin_y_, right + origin_x_, bottom + origin_y_};
    canvas_->set_clip(clip_);
    if (vxp::Raster* r = canvas_->raster()) r->set_clip(clip_);
}

zRectangle zGdiSurface::get_clip() const {
    return zRectangle(clip_.left - origin_x_, clip_.top - origin_y_, clip_.right - origin_x_,
                      clip_.bottom - origin_y_);
}

// The pointer is to a member, so it lasts as long as the surface, but the target inside changes
// when resize replaces the canvas and must be read again.
vxp::DeviceContext* zGdiSurface::get_dc() {
    return &dc_;
}

// ---- zGDIMemorySurface

zGDIMemorySurface::zGDIMemorySurface(zSurfaceBase* templ, int w, int h)
    : zGdiSurface(templ, w, h) {}

zGDIMemorySurface::~zGDIMemorySurface() {
    // The reference context belongs to the template.
    reference_ = nullptr;
}

zString zGDIMemorySurface::get_class_name() const {
    return zString("zGDIMemorySurface");
}

zObjectBase* zGDIMemorySurface::new_instance(int) const {
    throw_new_instance_not_allocated("zGDIMemorySurface");
}

std::uint8_t* zGDIMemorySurface::get_memory_ptr() {
    // Cairo draws on these pixels directly and keeps no copy of them: once
    // flushed they hold everything drawn so far, and writes to them are final.
    canvas_->begin_direct();
    canvas_->end_direct();
    return canvas_->raster()->data();
}

// Without this override the base version would copy the memory surface onto its template.
void zGDIMemorySurface::swap() {}

void zGDIMemorySurface::resize(int w, int h) {
    // Needs no check for a missing raster, unlike the base version, because a memory surface
    // always has an image canvas.
    if (w == width_ && h == height_) return;
    std::unique_ptr<vxp::CairoCanvas> made =
        vxp::CairoCanvas::create_image(std::max(w, 1), std::max(h, 1));
    if (!made) throw zSimpleEx(win32_error_text(zString("zGDIMemorySurface::resize")), 3);
    replace_canvas(std::move(made));
}

std::size_t gdi_bitmap_cache_size() {
    // One file counts once for each byte range and colour key it was loaded with.
    return bitmap_cache().size();
}
