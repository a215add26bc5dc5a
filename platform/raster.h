#pragma once
// Pixel buffers and the drawing on them that stands in for the graphics kit:
// buffers in four packed formats, clipped primitives in four write modes, and
// copies (plain, stretched, colour-keyed) between buffers of any format.
//
// Rectangles are given by their edges (left, top, right, bottom); the right and
// bottom edges lie outside, both for clips and for everything drawn in a box.
// Lines include both end points. Drawing state (colours, write mode, line
// pattern, clip) belongs to each buffer.

#include <cstdint>
#include <memory>
#include <vector>

namespace vxp {

namespace detail {
class WindowMemory;
}

// The kit's twelve-value format record: each component is
// ((value >> adjust) & mask) << position, with mask the component's own width
// (0x1F for five bits), not shifted into place.
struct PixelFormat {
    std::uint32_t red_mask = 0;
    std::uint32_t green_mask = 0;
    std::uint32_t blue_mask = 0;
    std::uint32_t reserved_mask = 0;
    std::uint32_t red_position = 0;
    std::uint32_t red_adjust = 0;
    std::uint32_t green_position = 0;
    std::uint32_t green_adjust = 0;
    std::uint32_t blue_position = 0;
    std::uint32_t blue_adjust = 0;
    std::uint32_t reserved_position = 0;
    std::uint32_t reserved_adjust = 0;

    bool operator==(const PixelFormat&) const = default;
};

// The records of the four depths: 15 (x555), 16 (565), 24 (BGR in memory) and
// 32 (BGRX in memory). False for any other depth.
bool standard_pixel_format(int bits_per_pixel, PixelFormat* format);
// What a window shows: 32 bits per pixel.
inline constexpr int display_bits_per_pixel = 32;
PixelFormat display_pixel_format();

// Bytes of one pixel at a depth (2, 2, 3, 4), 0 for an unsupported depth.
int bytes_per_pixel(int bits_per_pixel);
// Bytes of one row: width × bytes per pixel rounded up to a multiple of 4.
std::int64_t row_stride(int width, int bits_per_pixel);

std::uint32_t pack_colour(const PixelFormat& format, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue);
// Components widened to eight bits by repeating their top bits, so that full
// intensity stays 255.
void unpack_colour(const PixelFormat& format, std::uint32_t pixel, std::uint8_t* red,
                   std::uint8_t* green, std::uint8_t* blue);
// The bits of a pixel value that hold red, green or blue (never the reserved bits).
std::uint32_t rgb_bits(const PixelFormat& format);
// The same colour in another format; the reserved bits become 0.
std::uint32_t convert_pixel(const PixelFormat& from, const PixelFormat& to, std::uint32_t pixel);

namespace write_mode {
inline constexpr int replace = 0;
inline constexpr int op_and = 1;
inline constexpr int op_or = 2;
inline constexpr int op_xor = 3;
}  // namespace write_mode

struct RasterRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const RasterRect&) const = default;
};

// Why the last buffer could not be made; raster_result_text gives its text.
enum class RasterResult { ok, bad_size, bad_format, no_memory };
RasterResult raster_last_result();
const char* raster_result_text(RasterResult result);

class Raster {
public:
    // A buffer cleared to 0, or null when the size or the format is refused (the
    // reason in raster_last_result). Without a format record the depth's
    // standard one applies; a given record must fit the depth.
    static std::unique_ptr<Raster> create(int width, int height, int bits_per_pixel,
                                          const PixelFormat* format = nullptr);

    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;
    ~Raster();

    int width() const { return width_; }
    int height() const { return height_; }
    int max_x() const { return width_ - 1; }
    int max_y() const { return height_ - 1; }
    int bits_per_pixel() const { return bits_per_pixel_; }
    int bytes_per_pixel() const { return bytes_; }
    // Bytes per row, a multiple of 4.
    std::int64_t stride() const { return stride_; }
    const PixelFormat& format() const { return format_; }
    // A window's back buffer may draw straight into the window's display memory
    // (see present_in_place), so the address holds until the next present or
    // size change of that window only.
    std::uint8_t* data() { return pixels_; }
    const std::uint8_t* data() const { return pixels_; }

    // State. Colours are pixel values of this buffer's format.
    void set_colour(std::uint32_t pixel) { colour_ = pixel; }
    std::uint32_t colour() const { return colour_; }
    void set_back_colour(std::uint32_t pixel) { back_colour_ = pixel; }
    std::uint32_t back_colour() const { return back_colour_; }
    // Modes outside 0-3 are taken as replace.
    void set_write_mode(int mode);
    int write_mode() const { return write_mode_; }
    // Lines and rectangle outlines draw pixel n of their walk when bit
    // (counter mod 16) of the pattern is set, lowest bit first. The counter
    // carries on from one outline to the next until it is reset; it is kept
    // modulo 16.
    void set_line_pattern(std::uint16_t pattern) { pattern_ = pattern; }
    std::uint16_t line_pattern() const { return pattern_; }
    void reset_pattern_counter() { pattern_counter_ = 0; }
    unsigned pattern_counter() const { return pattern_counter_; }
    // Stored as given, so that reading it back restores it exactly; drawing
    // keeps to its part inside the buffer. An inverted clip is empty.
    void set_clip(const RasterRect& clip) { clip_ = clip; }
    const RasterRect& clip() const { return clip_; }

    // Fills the whole buffer with the back colour, ignoring clip and write mode.
    void clear();
    // The stored value at (x, y); 0 outside the buffer.
    std::uint32_t pixel_at(int x, int y) const;
    void pixel(int x, int y);
    // The direct-access bracket: fast_pixel is the pixel operation for long runs
    // and does nothing outside a bracket. Brackets nest.
    void begin_direct() { ++direct_depth_; }
    void end_direct() {
        if (direct_depth_ > 0) --direct_depth_;
    }
    bool in_direct() const { return direct_depth_ > 0; }
    void fast_pixel(int x, int y) {
        if (direct_depth_ > 0) pixel(x, y);
    }

    void line(int x1, int y1, int x2, int y2);
    // The outline of the box: its pixels left..right − 1 and top..bottom − 1,
    // walked clockwise from the top-left corner, each pixel once.
    void rectangle(int left, int top, int right, int bottom);
    void fill_rectangle(int left, int top, int right, int bottom);
    // Ellipses inscribed in the box: a pixel belongs to the filled ellipse when
    // its centre lies inside, and the middle row(s) and column(s) always span
    // the box; the outline is the filled ellipse's pixels that touch a pixel
    // outside it by an edge. Outlines are not patterned.
    void ellipse(int left, int top, int right, int bottom);
    void fill_ellipse(int left, int top, int right, int bottom);
    // The part of the outline (arc) or of the filled ellipse (pie) from the start
    // angle counter-clockwise to the end angle, in degrees with 0 at three
    // o'clock, measured from the centre of the box. A sweep of 360 degrees or
    // more is the whole ellipse; equal angles give nothing.
    void arc(int left, int top, int right, int bottom, int start_angle, int end_angle);
    void pie(int left, int top, int right, int bottom, int start_angle, int end_angle);

private:
    Raster(int width, int height, int bits_per_pixel, const PixelFormat& format);

    friend void copy_bits(Raster&, const Raster&, const RasterRect&, int, int, int);
    friend void copy_keyed(Raster&, const Raster&, const RasterRect&, int, int, std::uint32_t);
    friend void stretch_copy(Raster&, const Raster&, const RasterRect&, const RasterRect&,
                             const std::uint32_t*);
    friend class detail::WindowMemory;

    RasterRect effective_clip() const;
    std::uint8_t* address(int x, int y) {
        return pixels_ + y * stride_ + static_cast<std::int64_t>(x) * bytes_;
    }
    const std::uint8_t* address(int x, int y) const {
        return pixels_ + y * stride_ + static_cast<std::int64_t>(x) * bytes_;
    }
    // Writes colour over x0..x1 − 1 of row y, already clipped.
    void span(int y, int x0, int x1, std::uint32_t value, int mode);
    // A straight run of n pixels from (x, y) by (dx, dy), each axis step 0 or ±1,
    // patterned and clipped; advances the pattern counter by n.
    void patterned_run(std::int64_t x, std::int64_t y, int dx, int dy, std::int64_t n);
    void plot_patterned(int x, int y, unsigned index, const RasterRect& clip);
    struct EllipseRows;
    void draw_ellipse(int left, int top, int right, int bottom, bool filled, bool whole,
                      int start_angle, int end_angle);

    int width_;
    int height_;
    int bits_per_pixel_;
    int bytes_;
    std::int64_t stride_;
    PixelFormat format_;
    // The pixels lie in storage_ unless a window lends its display memory; the
    // storage is kept meanwhile, so that giving the memory back cannot fail.
    std::vector<std::uint8_t> storage_;
    std::uint8_t* pixels_ = nullptr;
    bool in_window_memory_ = false;

    std::uint32_t colour_ = 0;
    std::uint32_t back_colour_ = 0;
    int write_mode_ = write_mode::replace;
    std::uint16_t pattern_ = 0xFFFF;
    unsigned pattern_counter_ = 0;
    RasterRect clip_;
    int direct_depth_ = 0;
};

// The text-drawing state over a buffer, or over none when it only measures (an
// information context). Surfaces keep theirs transparent and an information
// context starts opaque, which is how releasing one tells the two apart.
enum class BackgroundMode { transparent = 1, opaque = 2 };

struct DeviceContext {
    Raster* target = nullptr;
    BackgroundMode background_mode = BackgroundMode::opaque;
};

// Copies the source rectangle to (x, y) of the destination, clipped by the
// source's bounds and the destination's clip, combining in the write mode.
// Formats may differ; the source may be the destination (overlap is safe).
void copy_bits(Raster& destination, const Raster& source, const RasterRect& source_rect, int x,
               int y, int mode);
// As copy_bits in replace mode, but source pixels whose red, green and blue bits
// equal the key's (a pixel value of the source's format) are left out: the
// reserved bits are never compared.
void copy_keyed(Raster& destination, const Raster& source, const RasterRect& source_rect, int x,
                int y, std::uint32_t source_key);
// Nearest-pixel scaling of the source rectangle onto the destination rectangle,
// replace mode. Each destination pixel takes the source pixel under its centre,
// measured in the whole destination rectangle, so clipping never shifts the
// picture. With a key (source format), keyed pixels are left out.
void stretch_copy(Raster& destination, const Raster& source, const RasterRect& source_rect,
                  const RasterRect& destination_rect, const std::uint32_t* source_key = nullptr);

}  // namespace vxp
