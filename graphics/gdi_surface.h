#pragma once
// The GDI surfaces: zGdiSurface draws purely through a drawing context it is
// given (a print job's page), with no graphics kit involved; zGDIMemorySurface
// draws into pixel memory of its own, which the page renderers also address
// directly through get_memory_ptr and get_stride.
//
// Drawing goes through cairo. Replace mode works on every context; AND, OR and
// XOR need pixels to combine with, so they apply on memory surfaces and draw
// as replace on a context without pixels (a printer's page). Text is drawn
// with the surface's font: straight into the pixels of a memory surface, and
// through a coverage map of the same glyphs on a context without pixels.
//
// Ellipses and arcs draw nothing on GDI surfaces, lines are always solid, and
// lines leave out their end point.

#include <climits>
#include <cstdint>
#include <memory>

#include "graphics/font.h"
#include "graphics/gdi_bitmap.h"
#include "graphics/surface_base.h"
#include "platform/raster.h"

namespace vxp {
class CairoCanvas;
}

class zGdiSurface : public zSurfaceBase {
public:
    static constexpr int class_id = 237;

    // Takes the context over (it is destroyed with the surface); becomes the
    // current surface. A null context throws zSimpleEx "zGdiSurface::zGdiSurface"
    // with the system text (severity 3).
    explicit zGdiSurface(std::unique_ptr<vxp::CairoCanvas> context);
    zGdiSurface(const zGdiSurface&) = delete;
    zGdiSurface& operator=(const zGdiSurface&) = delete;
    ~zGdiSurface() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Copies are refused: a copy would share the context each owner destroys.
    zObjectBase* new_instance(int copy) const override;

    int get_width() const override { return width_; }
    int get_height() const override { return height_; }
    // Refused: "zGdiSurface::get_memory_ptr() -\nzGdiSurface does not support
    // direct reads or writes!" (severity 3).
    std::uint8_t* get_memory_ptr() override;
    void clear() override;
    // The colour in replace mode whatever the write mode, as SetPixel does.
    void set_pixel(int x, int y) override;
    void begin_pixels() override;
    void put_pixel(int x, int y) override;
    void end_pixels() override;
    void line(int x1, int y1, int x2, int y2) override;
    void horizontal_line(int x, int y, int length) override;
    void vertical_line(int x, int y, int length) override;
    void corner_line(int x1, int y1, int x2, int y2, bool flag) override;
    void rectangle(int x, int y, int w, int h) override;
    void fill_rectangle(int x, int y, int w, int h) override;
    void ellipse(int x, int y, int w, int h) override;
    void fill_ellipse(int x, int y, int w, int h) override;
    void arc(int x, int y, int w, int h, int start_angle, int end_angle) override;
    void fill_arc(int x, int y, int w, int h, int start_angle, int end_angle) override;
    void text(const zString& string, int x, int y, int start = 0, int count = -1,
              int width = INT_MAX) override;
    void bitmap(const zBitmapBase& bitmap, int x, int y, int w, int h) override;
    void bitmap(const zBitmapBase& bitmap, int x, int y) override;
    // The source's pixels come from its device context; the key is not used.
    void transcribe(zSurfaceBase& source, int x, int y, int w = INT_MAX, int h = INT_MAX,
                    const zColour* key = nullptr, int source_x = 0, int source_y = 0,
                    int source_w = INT_MAX, int source_h = INT_MAX) override;
    void transcribe_half(zSurfaceBase& source, int x, int y, int w, int h) override;
    zSurfaceBase* create_memory_surface_new(int w, int h) override;
    // A BMP by name, or from bytes first..last of a file, with a mask for the
    // key. Cached by (name, byte range, key): the same load answers the same
    // bitmap. A picture without "BM" at the start throws "zGdiSurface::load_bitmap
    // -\nInvalid bitmap file:\n" and the key; damaged headers or offsets throw
    // "zGdiSurface::load_bitmap - " and the key with the system text.
    zBitmapBase* load_bitmap(const zString& name, const zColour* key = nullptr, int first = 0,
                             int last = 0) override;
    // Copies the drawing onto the reference context; a surface built on a given
    // context has none and throws "zGdiSurface::swap" with the system text.
    void swap() override;
    void resize(int w, int h) override;
    void set_font(const zFont& font) override;
    void set_colour(const zColour& colour) override;
    void set_back_colour(const zColour& colour) override;
    void set_write_mode(int mode) override;
    // Nothing: lines are always solid.
    void set_line_style(std::uint16_t pattern) override;
    void set_origin(int x, int y) override;
    void set_clip(int left, int top, int right, int bottom) override;
    int get_bits_per_pixel() const override { return 32; }
    // An empty clip is answered as it was set, so that intersecting it keeps it empty.
    zRectangle get_clip() const override;
    zPoint2d get_origin() const override { return zPoint2d(origin_x_, origin_y_); }
    const zFont& get_font() const override { return font_; }
    zColour get_colour() const override { return colour_; }
    zColour get_back_colour() const override { return back_colour_; }
    int get_write_mode() const override { return write_mode_; }
    std::uint16_t get_line_style() const override { return z_solid_line; }
    // The context's pixels (null for a context without them), for text and copies.
    vxp::DeviceContext* get_dc() override;

    // The drawing context.
    vxp::CairoCanvas& get_canvas() { return *canvas_; }

protected:
    // For zGDIMemorySurface: an image context of w × h (at least 1 × 1) made
    // compatible with the reference surface (may be null).
    zGdiSurface(zSurfaceBase* reference, int w, int h);
    // Write mode 0, the system colours, the default font, transparent text.
    void reset();
    // The context's pixels when the write mode needs them combined; null for
    // replace mode or a context without pixels.
    vxp::Raster* combining_raster();
    // Whole-pixel rectangles (absolute) in the colour and the write mode.
    void fill_boxes(const vxp::RasterRect* boxes, std::size_t count);
    void replace_canvas(std::unique_ptr<vxp::CairoCanvas> canvas);
    // Pixels that cairo and our raster share are brought up to date around direct access.
    void begin_direct();
    void end_direct();

    std::unique_ptr<vxp::CairoCanvas> canvas_;
    zSurfaceBase* reference_ = nullptr;
    vxp::DeviceContext dc_;
    int width_ = 0;
    int height_ = 0;
    zColour colour_;
    zColour back_colour_;
    zFont font_;
    int write_mode_ = z_write_replace;
    int origin_x_ = 0;
    int origin_y_ = 0;
    vxp::RasterRect clip_;  // absolute
    int pixel_run_ = 0;
};

class zGDIMemorySurface : public zGdiSurface {
public:
    static constexpr int class_id = 164;

    // Pixel memory of w × h (at least 1 × 1); the template (may be null) is the
    // reference context. The current surface stays what it was.
    zGDIMemorySurface(zSurfaceBase* templ, int w, int h);
    ~zGDIMemorySurface() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // The first byte of the pixels, rows get_stride() bytes apart, 32-bit BGRX:
    // the renderers draw into them directly.
    std::uint8_t* get_memory_ptr() override;
    void swap() override;
    // The contents are lost; the current surface stays.
    void resize(int w, int h) override;
};

// Bitmaps in the GDI cache (tests).
std::size_t gdi_bitmap_cache_size();
