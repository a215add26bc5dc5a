#pragma once
// zSurfaceBase: the abstract drawing surface of the drawing tree, the gadgets and
// the page renderer. It fixes the drawing operations and state; the concrete
// surfaces supply them. The base keeps what does not depend on a back end: the
// origin and clip stacks, bevels, the row stride, coordinate conversion and
// scaling, and the information device context for text measurement.
//
// Coordinates are local: (x, y) is drawn at (x + origin x, y + origin y) of the
// pixel grid, and the clip is read and written in local coordinates too. Clip
// rectangles and fills leave out their right and bottom edges; lines include
// both end points.

#include <climits>
#include <cstdint>
#include <vector>

#include "foundation/colour.h"
#include "foundation/dynamic_array.h"
#include "foundation/object.h"
#include "foundation/string.h"
#include "graphics/bitmap.h"
#include "windows/geometry.h"

class zFont;
class zWindow;
namespace vxp {
struct DeviceContext;
}

// Write modes of every back end.
inline constexpr int z_write_replace = 0;
inline constexpr int z_write_and = 1;
inline constexpr int z_write_or = 2;
inline constexpr int z_write_xor = 3;
// Line pattern of solid lines.
inline constexpr std::uint16_t z_solid_line = 0xFFFF;

// Bevel styles of draw_bevel.
inline constexpr int z_bevel_flat = 1;
inline constexpr int z_bevel_raised = 2;
inline constexpr int z_bevel_sunken = 3;
inline constexpr int z_bevel_etched_in = 4;
inline constexpr int z_bevel_etched_out = 5;
inline constexpr int z_bevel_double_raised = 6;
inline constexpr int z_bevel_double_sunken = 7;

class zSurfaceBase : public zObjectBase {
public:
    static constexpr int class_id = 236;

    // Empty stacks; the window (null for an off-screen surface) is kept.
    explicit zSurfaceBase(zWindow* window = nullptr);
    // Saved origins and clips are owned: a copy would delete them twice.
    zSurfaceBase(const zSurfaceBase&) = delete;
    zSurfaceBase& operator=(const zSurfaceBase&) = delete;
    // Deletes what is left on both stacks; a current surface stops being current.
    ~zSurfaceBase() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Always throws: the class is abstract.
    zObjectBase* new_instance(int copy) const override;

    // ---- virtual operations, in slot order. Rectangles are (x, y, width, height).

    virtual int get_width() const = 0;
    virtual int get_height() const = 0;
    // First byte of the pixel memory, rows get_stride() bytes apart.
    virtual std::uint8_t* get_memory_ptr() = 0;
    // The whole surface in the back colour, ignoring the clip.
    virtual void clear() = 0;
    virtual void set_pixel(int x, int y) = 0;
    // A run of put_pixel calls goes between begin_pixels and end_pixels.
    virtual void begin_pixels();
    virtual void put_pixel(int x, int y);
    virtual void end_pixels();
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    // From x to x + length − 1 (x + length + 1 for a negative length).
    virtual void horizontal_line(int x, int y, int length) = 0;
    virtual void vertical_line(int x, int y, int length) = 0;
    // With the flag the corner is (x1, y2), down then across; without it the
    // corner is (x2, y1), across then down.
    virtual void corner_line(int x1, int y1, int x2, int y2, bool flag) = 0;
    virtual void rectangle(int x, int y, int w, int h) = 0;
    virtual void fill_rectangle(int x, int y, int w, int h) = 0;
    virtual void ellipse(int x, int y, int w, int h) = 0;
    virtual void fill_ellipse(int x, int y, int w, int h) = 0;
    // Angles in degrees.
    virtual void arc(int x, int y, int w, int h, int start_angle, int end_angle) = 0;
    virtual void fill_arc(int x, int y, int w, int h, int start_angle, int end_angle) = 0;
    // count −1 draws to the end; width INT_MAX draws plainly, anything else fits
    // the run to that width.
    virtual void text(const zString& string, int x, int y, int start = 0, int count = -1,
                      int width = INT_MAX) = 0;
    virtual void bitmap(const zBitmapBase& bitmap, int x, int y, int w, int h) = 0;
    virtual void bitmap(const zBitmapBase& bitmap, int x, int y) = 0;
    // INT_MAX sizes mean the source's; different sizes stretch.
    virtual void transcribe(zSurfaceBase& source, int x, int y, int w = INT_MAX, int h = INT_MAX,
                            const zColour* key = nullptr, int source_x = 0, int source_y = 0,
                            int source_w = INT_MAX, int source_h = INT_MAX) = 0;
    // A w × h copy at half size: each pixel the average of a 2 × 2 source block.
    virtual void transcribe_half(zSurfaceBase& source, int x, int y, int w, int h) = 0;
    // A compatible off-screen surface; the caller owns it.
    virtual zSurfaceBase* create_memory_surface_new(int w, int h) = 0;
    // The surface keeps and caches the bitmap.
    virtual zBitmapBase* load_bitmap(const zString& name, const zColour* key = nullptr,
                                     int first = 0, int last = 0) = 0;
    virtual void swap() = 0;
    virtual void resize(int w, int h) = 0;
    // Nothing: the window passes its new position when it moved.
    virtual void move(int x, int y);
    // resize(w, h) when narrower than w or lower than h.
    virtual void ensure_size(int w, int h);
    // Makes this the current_surface.
    virtual void make_current();
    virtual void set_font(const zFont& font) = 0;
    virtual void set_colour(const zColour& colour) = 0;
    virtual void set_back_colour(const zColour& colour) = 0;
    virtual void set_write_mode(int mode) = 0;
    virtual void set_line_style(std::uint16_t pattern) = 0;
    // Absolute origin.
    virtual void set_origin(int x, int y) = 0;
    virtual void translate_origin(int dx, int dy);
    virtual void set_clip(int left, int top, int right, int bottom) = 0;
    // The arguments are offsets from the clip's own top-left corner; the clip
    // only ever shrinks.
    virtual void narrow_clip(int x1, int y1, int x2, int y2);
    virtual int get_bits_per_pixel() const = 0;
    virtual zRectangle get_clip() const = 0;
    virtual zPoint2d get_origin() const = 0;
    // The surface's font, shared by whoever copies the handle.
    virtual const zFont& get_font() const = 0;
    virtual zColour get_colour() const = 0;
    virtual zColour get_back_colour() const = 0;
    virtual int get_write_mode() const = 0;
    virtual std::uint16_t get_line_style() const = 0;
    // Surface to local coordinates (subtracts the origin) and back.
    virtual void to_local(int& x, int& y) const;
    virtual void to_surface(int& x, int& y) const;
    // Width or height × factor, rounded.
    virtual int scale_width(double factor) const;
    virtual int scale_height(double factor) const;
    // The device context for text on this surface.
    virtual vxp::DeviceContext* get_dc() = 0;

    // ---- the stacks. Pops on an empty stack do nothing.

    void push_origin(int x, int y);
    void push_origin_relative(int dx, int dy);
    void pop_origin();
    void push_clip(int left, int top, int right, int bottom);
    // The new clip is the intersection with the current one.
    void push_clip_intersect(int left, int top, int right, int bottom);
    void pop_clip();
    // Puts back the origin and clip from before the oldest entry still saved and
    // empties both stacks: a frame starts clean even when the last one ended in
    // an exception.
    void reset_stacks();
    zUInt32 origin_depth() const { return origins_.length(); }
    zUInt32 clip_depth() const { return clips_.length(); }

    // Styles 1-7 above; other styles draw nothing.
    void draw_bevel(int x, int y, int w, int h, int style, const zColour& colour1,
                    const zColour& colour2, const zColour& colour3);
    // Bytes per row of the pixel memory, a multiple of 4; a depth other than 8,
    // 15, 16, 24 or 32 throws zSimpleEx "zSurfaceBase::get_stride" (severity 3).
    int get_stride() const;

    zWindow* get_window() const { return window_; }

private:
    zDynamicArray origins_;  // zPoint2d entries
    zDynamicArray clips_;    // zRectangle entries
    zWindow* window_;
};

// The surface last made current; null at start and after it is destroyed.
extern zSurfaceBase* current_surface;

// Push on construction, pop on destruction, so that an exception passing through
// a drawing pass leaves the stacks balanced.
class zOriginGuard {
public:
    zOriginGuard(zSurfaceBase& surface, int dx, int dy);
    zOriginGuard(const zOriginGuard&) = delete;
    zOriginGuard& operator=(const zOriginGuard&) = delete;
    ~zOriginGuard();

private:
    zSurfaceBase& surface_;
};

class zClipGuard {
public:
    zClipGuard(zSurfaceBase& surface, int left, int top, int right, int bottom);
    zClipGuard(const zClipGuard&) = delete;
    zClipGuard& operator=(const zClipGuard&) = delete;
    ~zClipGuard();

private:
    zSurfaceBase& surface_;
};

// The current surface's device context when there is one that is not a
// printer's; otherwise a new information context. Failure throws zSimpleEx
// with the system error text of "zSurfaceBase::get_info_dc" (severity 3).
vxp::DeviceContext* get_info_dc();
// Deletes the context only when it is opaque, i.e. made by get_info_dc.
void release_info_dc(vxp::DeviceContext* dc);

// A display mode of the graphics start-up.
struct zDisplayMode {
    int x_resolution = 0;
    int y_resolution = 0;
    int bits_per_pixel = 0;
    int pages = 0;
};

// The mode inside all three closed ranges with the largest area (the first of
// equal areas); null when none fits.
const zDisplayMode* find_best_mode(const std::vector<zDisplayMode>& modes, int min_x, int max_x,
                                   int min_y, int max_y, int min_bits, int max_bits);

// Pointer positions arrive in client coordinates, never in screen ones.
bool uses_screen_coordinates();
