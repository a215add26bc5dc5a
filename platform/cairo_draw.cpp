/*
 * Draws filled rectangles, scaled pictures and coverage maps onto a cairo context. The context
 * comes either from an image surface laid over a Raster's own memory or from a caller's existing
 * cairo_t, and both get the same settings before use. Colour and clip live in the context, so
 * set_colour and set_clip act on later calls. Pixels handed in as raw bytes are first copied into
 * temporary cairo surfaces, and rectangles are cut close to the canvas before cairo sees them.
 * Code that touches the raster directly has to bracket its access with begin_direct and
 * end_direct.
 */
#include "platform/cairo_draw.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/last_error.h"

namespace vxp {

struct CairoCanvas::Impl {
    cairo_t* cr = nullptr;
    cairo_surface_t* image = nullptr;  // the raster's pixels, image canvases only

    // Either pointer may still be null here, as when create_image gives up halfway. The context
    // holds its own reference on the surface, so the surface ends once both are released.
    ~Impl() {
        if (cr) cairo_destroy(cr);
        if (image) cairo_surface_destroy(image);
    }
};

namespace {

// Applied to adopted contexts as well, whose earlier settings are replaced. The winding rule
// matters to fill_rectangles: where two rectangles of one path overlap, the overlap is filled,
// while the even-odd rule would leave a hole there.
void prepare(cairo_t* cr) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

// A cairo image surface of its own holding a copy of the bytes, so that the
// caller's rows need not have cairo's stride.
cairo_surface_t* copy_to_surface(const std::uint8_t* bytes, std::int64_t stride, int width,
                                 int height, cairo_format_t format, int bytes_per_pixel) {
    cairo_surface_t* s = cairo_image_surface_create(format, width, height);
    // Cairo reports a failed creation through the status of the returned surface, not by a null
    // pointer, and that surface still has to be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* to = cairo_image_surface_get_data(s);
    const int to_stride = cairo_image_surface_get_stride(s);
    // Bytes of real pixels in a row, without padding: an A8 row 5 pixels wide copies 5 bytes
    // although cairo spaces such rows 8 bytes apart.
    const std::size_t row = static_cast<std::size_t>(width) * bytes_per_pixel;
    for (int y = 0; y < height; ++y) {
        std::memcpy(to + static_cast<std::int64_t>(y) * to_stride, bytes + y * stride, row);
    }
    // Cairo has to be told that its pixels were changed behind its back.
    cairo_surface_mark_dirty(s);
    return s;
}

// Cairo holds coordinates in 24.8 fixed point: boxes far outside the canvas
// would wrap round, so they are cut to a margin around it first.
RasterRect within(const RasterRect& r, int width, int height) {
    // On a canvas 100 wide, left -5000 and right 70000 become -1 and 101. A rectangle wholly
    // outside comes out inverted, 500 to 600 giving 500 to 101, so callers test empty() on the
    // result.
    return RasterRect{std::max(r.left, -1), std::max(r.top, -1), std::min(r.right, width + 1),
                      std::min(r.bottom, height + 1)};
}

}  // namespace

CairoCanvas::CairoCanvas(std::unique_ptr<Impl> impl, std::unique_ptr<Raster> raster, int width,
                         int height)
    : raster_(std::move(raster)), impl_(std::move(impl)), width_(width), height_(height) {}

// Defined here because destroying impl_ needs the complete Impl, which the header only declares.
CairoCanvas::~CairoCanvas() = default;

std::unique_ptr<CairoCanvas> CairoCanvas::create_image(int width, int height) {
    std::unique_ptr<Raster> raster = Raster::create(width, height, 32);
    if (!raster) {
        set_last_error(raster_last_result() == RasterResult::no_memory ? error::not_enough_memory
                                                                       : error::invalid_parameter);
        return nullptr;
    }
    // Cairo's 24-bit format is a 32-bit word 0x00RRGGBB per pixel: BGRX in memory
    // on this machine, rows padded to 4 bytes like ours.
    if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width) != raster->stride()) {
        set_last_error(error::invalid_parameter);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // The surface borrows the raster's memory without copying it, so the raster moves into the
    // canvas together with the surface. On the early returns below, impl is declared later than
    // raster and therefore goes first.
    impl->image = cairo_image_surface_create_for_data(raster->data(), CAIRO_FORMAT_RGB24, width,
                                                      height, static_cast<int>(raster->stride()));
    if (cairo_surface_status(impl->image) != CAIRO_STATUS_SUCCESS) {
        set_last_error(error::not_enough_memory);
        return nullptr;
    }
    impl->cr = cairo_create(impl->image);
    if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS) {
        set_last_error(error::not_enough_memory);
        return nullptr;
    }
    prepare(impl->cr);
    return std::unique_ptr<CairoCanvas>(
        new CairoCanvas(std::move(impl), std::move(raster), width, height));
}

std::unique_ptr<CairoCanvas> CairoCanvas::adopt(void* native_context, int width, int height) {
    auto* cr = static_cast<cairo_t*>(native_context);
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS || width < 0 || height < 0) {
        set_last_error(error::invalid_handle);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // The canvas takes a reference of its own; the caller's stays the caller's to release.
    impl->cr = cairo_reference(cr);
    prepare(impl->cr);
    // With no raster and no image surface, begin_direct and end_direct do nothing and write_png
    // returns false.
    return std::unique_ptr<CairoCanvas>(new CairoCanvas(std::move(impl), nullptr, width, height));
}

void CairoCanvas::begin_direct() {
    if (impl_->image) cairo_surface_flush(impl_->image);
}

void CairoCanvas::end_direct() {
    if (impl_->image) cairo_surface_mark_dirty(impl_->image);
}

void CairoCanvas::set_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    cairo_set_source_rgb(impl_->cr, red / 255.0, green / 255.0, blue / 255.0);
}

void CairoCanvas::set_clip(const RasterRect& given) {
    const RasterRect clip = within(given, width_, height_);
    // cairo_clip can only narrow the clip in force, so without this reset a second set_clip would
    // give the overlap of both rectangles.
    cairo_reset_clip(impl_->cr);
    cairo_new_path(impl_->cr);
    if (clip.empty()) {
        // An inverted rectangle would still enclose an area.
        cairo_rectangle(impl_->cr, 0, 0, 0, 0);
    } else {
        cairo_rectangle(impl_->cr, clip.left, clip.top, static_cast<double>(clip.right) - clip.left,
                        static_cast<double>(clip.bottom) - clip.top);
    }
    cairo_clip(impl_->cr);
}

void CairoCanvas::fill_rectangles(const RasterRect* rects, std::size_t count, bool unclipped) {
    cairo_t* cr = impl_->cr;
    if (unclipped) {
        // Saving keeps the clip of set_clip, which the restore after the fill brings back.
        cairo_save(cr);
        cairo_reset_clip(cr);
    }
    cairo_new_path(cr);
    for (std::size_t i = 0; i < count; ++i) {
        const RasterRect r = within(rects[i], width_, height_);
        // Skipped because a negative width or height would still enclose an area and be filled.
        if (r.empty()) continue;
        cairo_rectangle(cr, r.left, r.top, static_cast<double>(r.right) - r.left,
                        static_cast<double>(r.bottom) - r.top);
    }
    cairo_fill(cr);
    if (unclipped) cairo_restore(cr);
}

void CairoCanvas::paint_raster(const Raster& source, const RasterRect& source_rect,
                               const RasterRect& destination_rect, const std::uint8_t* mask,
                               std::int64_t mask_stride) {
    // Only the part of the source rectangle inside the picture is read.
    RasterRect s{std::max(source_rect.left, 0), std::max(source_rect.top, 0),
                 std::min(source_rect.right, source.width()),
                 std::min(source_rect.bottom, source.height())};
    const RasterRect& d = destination_rect;
    // A non-empty s lies inside source_rect, so past this test the source width and height that
    // are divided by below are at least 1.
    if (s.empty() || d.empty() || source.bits_per_pixel() != 32) return;
    const RasterRect shown = within(d, width_, height_);
    if (shown.empty()) return;
    // The scale comes from the whole source_rect, not from the cut s, so cutting does not stretch
    // the picture. With source columns -10 to 90 of an 80 wide raster drawn to 0 to 200, sx is 2,
    // s covers 0 to 80, and the picture starts at 0 + 10 * 2 = 20 and ends at 180.
    const double sx =
        static_cast<double>(d.right - d.left) / (source_rect.right - source_rect.left);
    const double sy =
        static_cast<double>(d.bottom - d.top) / (source_rect.bottom - source_rect.top);
    const int w = s.right - s.left;
    const int h = s.bottom - s.top;
    const std::uint8_t* first = source.data() + s.top * source.stride() + s.left * 4;
    cairo_surface_t* picture = copy_to_surface(first, source.stride(), w, h, CAIRO_FORMAT_RGB24, 4);
    if (!picture) return;
    cairo_surface_t* alpha = nullptr;
    if (mask) {
        // The mask is indexed like the source raster, from its pixel (0, 0) and not from the
        // corner of source_rect, so it gets the same offsets as the picture.
        alpha = copy_to_surface(mask + s.top * mask_stride + s.left, mask_stride, w, h,
                                CAIRO_FORMAT_A8, 1);
        if (!alpha) {
            cairo_surface_destroy(picture);
            return;
        }
    }
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, shown.left, shown.top, static_cast<double>(shown.right) - shown.left,
                    static_cast<double>(shown.bottom) - shown.top);
    // Narrows the clip already set by set_clip, so both limits hold until the restore.
    cairo_clip(cr);
    // Picture space: its pixel (0, 0) is source pixel (s.left, s.top).
    cairo_translate(cr, d.left + (s.left - source_rect.left) * sx,
                    d.top + (s.top - source_rect.top) * sy);
    cairo_scale(cr, sx, sy);
    // Set after the translate and scale, since cairo fixes a pattern's place by the transformation
    // in force at this moment. The filter belongs to the new pattern and so has to follow.
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (alpha) {
        cairo_pattern_t* m = cairo_pattern_create_for_surface(alpha);
        cairo_pattern_set_filter(m, CAIRO_FILTER_NEAREST);
        // The mask goes through the same transformation as the picture, so mask byte and source
        // pixel stay on top of each other.
        cairo_mask(cr, m);
        cairo_pattern_destroy(m);
    } else {
        cairo_paint(cr);
    }
    cairo_restore(cr);
    if (alpha) cairo_surface_destroy(alpha);
    cairo_surface_destroy(picture);
}

void CairoCanvas::paint_coverage(const std::uint8_t* coverage, std::int64_t stride, int width,
                                 int height, int x, int y) {
    if (width <= 0 || height <= 0) return;
    // Maps wholly off the canvas are dropped before the copy is made; the sums are 64-bit because
    // x + width may exceed an int.
    if (x >= width_ || y >= height_ || std::int64_t(x) + width <= 0 ||
        std::int64_t(y) + height <= 0) {
        return;
    }
    cairo_surface_t* alpha = copy_to_surface(coverage, stride, width, height, CAIRO_FORMAT_A8, 1);
    if (!alpha) return;
    // Paints the context's current source, the colour from set_colour, within the current clip.
    cairo_mask_surface(impl_->cr, alpha, x, y);
    cairo_surface_destroy(alpha);
}

bool CairoCanvas::write_png(const std::string& path) {
    if (!impl_->image) return false;
    cairo_surface_flush(impl_->image);
    return cairo_surface_write_to_png(impl_->image, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace vxp
