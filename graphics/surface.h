#pragma once
// The graphics-kit surfaces and the program's graphics start-up.
//
// zSurface is the surface of a framework window: a back buffer of the window's
// client size that a frame draws into and `swap` presents. zMemorySurface is an
// off-screen surface of the same family. Both draw through the platform raster,
// which stands in for the graphics kit; text goes through the surface's font.
// Pictures are loaded into bitmaps of the surface's format and kept in a cache
// for the whole run.
//
// Output is windowed only: the display modes are listed and the best one is
// chosen, but the display is never switched to full screen.

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/font.h"
#include "graphics/surface_base.h"
#include "platform/raster.h"
#include "platform/window_system.h"

// ---- start-up and shut-down

// Once, from the entry point (it is the entry's graphics start-up hook): lists
// the display modes, chooses the best full-screen mode, sets up the picture
// extensions. Calling it again does nothing.
void init_graphics_system();
// From the entry point when the run has ended (its shut-down hook): deletes the
// cached bitmaps, the mode list, the extensions and the global pixel format.
// Bitmaps got from load_bitmap are invalid afterwards.
void exit_graphics_system();
bool graphics_system_initialised();

// Null asks for windowed output; a mode record leaves the output windowed too.
void set_display_mode(const zDisplayMode* mode);
// The full-screen mode in use: always null.
const zDisplayMode* is_full_screen();
// The modes listed at start-up and the one find_best_mode chose (null: none).
const std::vector<zDisplayMode>& get_display_modes();
const zDisplayMode* get_chosen_display_mode();

// The display's format and depth, made once on first use.
const vxp::PixelFormat& get_global_pixel_format(int* bits_per_pixel);

// Throws zSimpleEx "Graphics error: %s\n" (at most 160 characters) with the
// text of the kit's last failure, severity 3.
[[noreturn]] void raise_graphics_error();

// Bitmaps in the cache (tests).
std::size_t bitmap_cache_size();

// ---- surfaces

class zSurface : public zSurfaceBase {
public:
    static constexpr int class_id = 256;

    // The surface of a window: `window` is the framework window object (may be
    // null) and `handle` its window. The back buffer takes the client size.
    zSurface(zWindow* window, vxp::WindowHandle handle);
    zSurface(const zSurface&) = delete;
    zSurface& operator=(const zSurface&) = delete;
    ~zSurface() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Copies are refused: a copy would share the contexts each owner destroys.
    zObjectBase* new_instance(int copy) const override;

    int get_width() const override { return width_; }
    int get_height() const override { return height_; }
    std::uint8_t* get_memory_ptr() override;
    void clear() override;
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
    void transcribe(zSurfaceBase& source, int x, int y, int w = INT_MAX, int h = INT_MAX,
                    const zColour* key = nullptr, int source_x = 0, int source_y = 0,
                    int source_w = INT_MAX, int source_h = INT_MAX) override;
    void transcribe_half(zSurfaceBase& source, int x, int y, int w, int h) override;
    zSurfaceBase* create_memory_surface_new(int w, int h) override;
    // Cached by (name, byte range, colour key, format): the same load answers
    // the same bitmap.
    zBitmapBase* load_bitmap(const zString& name, const zColour* key = nullptr, int first = 0,
                             int last = 0) override;
    void swap() override;
    void resize(int w, int h) override;
    void make_current() override;
    void set_font(const zFont& font) override;
    void set_colour(const zColour& colour) override;
    void set_back_colour(const zColour& colour) override;
    void set_write_mode(int mode) override;
    void set_line_style(std::uint16_t pattern) override;
    void set_origin(int x, int y) override;
    void set_clip(int left, int top, int right, int bottom) override;
    int get_bits_per_pixel() const override { return bits_per_pixel_; }
    zRectangle get_clip() const override;
    zPoint2d get_origin() const override { return zPoint2d(origin_x_, origin_y_); }
    const zFont& get_font() const override { return font_; }
    zColour get_colour() const override { return colour_; }
    zColour get_back_colour() const override { return back_colour_; }
    int get_write_mode() const override { return write_mode_; }
    std::uint16_t get_line_style() const override;
    vxp::DeviceContext* get_dc() override;

    // Takes the device context when none is held; answers whether it did.
    virtual bool acquire_dc();
    // The window title in full-screen mode: nothing here.
    void set_title(const zString& title);

    // A picture in this surface's format. A byte range (first > 0, last > 0,
    // first < last) reads the BMP at first..last of the file; otherwise the
    // name's extension chooses the loader ("bmp", "pcx"; "jpg" and "jpeg" give
    // an empty context of width × height; anything else loads as "bmp"), and the
    // picture's own size is written back. A missing archive file throws
    // "zSurface::load_picture - file \"%s\" not found."; every other failure is
    // raise_graphics_error.
    std::unique_ptr<vxp::Raster> load_picture(const zString& name, int& width, int& height,
                                              int first, int last);

    // The pixel value of a colour in this surface's format.
    std::uint32_t pack(const zColour& colour) const;
    const vxp::PixelFormat& get_pixel_format() const { return format_; }
    // The context drawing goes to.
    vxp::Raster* get_draw_target() const { return target_; }
    vxp::WindowHandle get_window_handle() const { return handle_; }

protected:
    // For zMemorySurface: a template's font, depth and format, no window.
    zSurface(const zFont& font, int bits_per_pixel, const vxp::PixelFormat& format, int width,
             int height);
    // A context of the surface's depth and format, or raise_graphics_error.
    std::unique_ptr<vxp::Raster> make_context(int width, int height) const;
    // Sets the drawing state on a new draw target: patterned lines, pattern,
    // write mode, colours, font, device context.
    void reset_state(std::uint16_t pattern);
    void replace_target(std::unique_ptr<vxp::Raster> context);

    vxp::WindowHandle handle_;
    vxp::Raster* target_ = nullptr;
    std::unique_ptr<vxp::Raster> back_buffer_;
    vxp::DeviceContext dc_;
    bool dc_held_ = false;
    vxp::PixelFormat format_;
    zColour colour_;
    zColour back_colour_;
    zFont font_;
    int write_mode_ = z_write_replace;
    int bits_per_pixel_ = 0;
    int width_ = 0;
    int height_ = 0;
    int origin_x_ = 0;
    int origin_y_ = 0;
};

class zMemorySurface : public zSurface {
public:
    static constexpr int class_id = 167;

    // INT_MAX for a size means the template's. The template's format is copied;
    // the current surface stays what it was.
    zMemorySurface(const zSurfaceBase& templ, int width = INT_MAX, int height = INT_MAX);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    void swap() override;
    // At least 1 × 1; the contents are lost and the current surface stays.
    void resize(int w, int h) override;
};

// Draws each 2 × 2 block of the source's pixels (as far as whole blocks reach) as
// one pixel of their mean colour onto the target at (x, y), w × h at the most.
// The source's pixels are decoded in its own layout, as the raster decodes them.
void transcribe_half_pixels(zSurfaceBase& target, zSurfaceBase& source, int x, int y, int w, int h);
