// Pixel formats, packing of colours and the buffers themselves.

#include <bit>
#include <new>

#include "platform/raster.h"
#include "platform/raster_pixel.h"
#include "platform/window_memory.h"

namespace vxp {

namespace {

// One value shared by all rasters. Raster::create sets it on success as well as on failure, so it
// describes the latest call only.
RasterResult last_result = RasterResult::ok;

// Bytes of buffer the raster agrees to allocate; larger requests are refused
// as a bad size rather than left to fail halfway.
constexpr std::int64_t max_buffer_bytes = std::int64_t(1) << 30;

// Lays the components out from the lowest bit: blue, green, red, then any reserved bits. For 5, 6,
// 5 this gives blue mask 0x1F at 0, green 0x3F at 5 and red 0x1F at 11, with adjusts 3, 2 and 3.
PixelFormat make_format(std::uint32_t red_bits, std::uint32_t green_bits, std::uint32_t blue_bits,
                        std::uint32_t reserved_bits) {
    PixelFormat f;
    f.blue_mask = (1u << blue_bits) - 1;
    f.blue_position = 0;
    f.blue_adjust = 8 - blue_bits;
    f.green_mask = (1u << green_bits) - 1;
    f.green_position = blue_bits;
    f.green_adjust = 8 - green_bits;
    f.red_mask = (1u << red_bits) - 1;
    f.red_position = blue_bits + green_bits;
    f.red_adjust = 8 - red_bits;
    f.reserved_mask = reserved_bits ? (1u << reserved_bits) - 1 : 0;
    f.reserved_position = reserved_bits ? red_bits + green_bits + blue_bits : 0;
    f.reserved_adjust = reserved_bits ? 8 - reserved_bits : 0;
    return f;
}

// A colour component as the record describes it: a contiguous low mask of 1-8
// bits whose adjust drops the bits an 8-bit value has beyond them.
bool valid_component(std::uint32_t mask, std::uint32_t position, std::uint32_t adjust,
                     int pixel_bits) {
    // A mask of low contiguous bits shares no bit with itself plus one: 0x1F & 0x20 is 0, while
    // 0x1B & 0x1C leaves 0x18 and is refused.
    if (mask == 0 || mask > 0xFF || (mask & (mask + 1)) != 0) return false;
    int bits = std::popcount(mask);
    return adjust == std::uint32_t(8 - bits) && position + bits <= std::uint32_t(pixel_bits);
}

// Expects a depth that bytes_per_pixel knows; create makes sure of that by calling
// standard_pixel_format first.
bool valid_format(const PixelFormat& f, int bits_per_pixel) {
    // Counts storage bits rather than colour depth, so a 15-bit format may use bit 15 for its
    // reserved field.
    int pixel_bits = bytes_per_pixel(bits_per_pixel) * 8;
    if (!valid_component(f.red_mask, f.red_position, f.red_adjust, pixel_bits) ||
        !valid_component(f.green_mask, f.green_position, f.green_adjust, pixel_bits) ||
        !valid_component(f.blue_mask, f.blue_position, f.blue_adjust, pixel_bits)) {
        return false;
    }
    std::uint32_t r = f.red_mask << f.red_position;
    std::uint32_t g = f.green_mask << f.green_position;
    std::uint32_t b = f.blue_mask << f.blue_position;
    if ((r & g) || (r & b) || (g & b)) return false;
    // Reserved bits are optional, and without them their position is not looked at.
    if (f.reserved_mask == 0) return true;
    if ((f.reserved_mask & (f.reserved_mask + 1)) != 0 ||
        f.reserved_position + std::popcount(f.reserved_mask) > std::uint32_t(pixel_bits)) {
        return false;
    }
    return ((f.reserved_mask << f.reserved_position) & (r | g | b)) == 0;
}

// Fills the low bits by repeating the high ones, so that full intensity widens to 255. The 5-bit
// value 10101 becomes 10101000, then 10101101.
std::uint8_t widen(std::uint32_t value, std::uint32_t mask) {
    int bits = std::popcount(mask);
    // With no bits the loop below would never advance.
    if (bits == 0) return 0;
    std::uint32_t v = (value & mask) << (8 - bits);
    for (int shift = bits; shift < 8; shift += bits) v |= v >> bits;
    return std::uint8_t(v);
}

}  // namespace

// An unsupported depth returns false and leaves *format unwritten.
bool standard_pixel_format(int bits_per_pixel, PixelFormat* format) {
    switch (bits_per_pixel) {
        case 15:
            *format = make_format(5, 5, 5, 1);
            return true;
        case 16:
            *format = make_format(5, 6, 5, 0);
            return true;
        case 24:
            *format = make_format(8, 8, 8, 0);
            return true;
        case 32:
            *format = make_format(8, 8, 8, 8);
            return true;
        default:
            return false;
    }
}

PixelFormat display_pixel_format() {
    PixelFormat f;
    standard_pixel_format(display_bits_per_pixel, &f);
    return f;
}

// Returns 0 for an unknown depth, which also makes row_stride 0.
int bytes_per_pixel(int bits_per_pixel) {
    switch (bits_per_pixel) {
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

// Rounds up to a multiple of 4: five 24-bit pixels take 15 bytes and get a stride of 16.
std::int64_t row_stride(int width, int bits_per_pixel) {
    std::int64_t bytes = std::int64_t(width) * bytes_per_pixel(bits_per_pixel);
    return (bytes + 3) & ~std::int64_t(3);
}

// Keeps the top bits of each component and leaves reserved bits zero. In 5-6-5, red 255, green
// 128, blue 0 gives 0xF800 | 0x0400 = 0xFC00.
std::uint32_t pack_colour(const PixelFormat& f, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) {
    return ((std::uint32_t(red) >> f.red_adjust) & f.red_mask) << f.red_position |
           ((std::uint32_t(green) >> f.green_adjust) & f.green_mask) << f.green_position |
           ((std::uint32_t(blue) >> f.blue_adjust) & f.blue_mask) << f.blue_position;
}

// Packing the result in the same valid format restores the colour bits, because the adjust shift
// drops exactly the bits that widen added.
void unpack_colour(const PixelFormat& f, std::uint32_t pixel, std::uint8_t* red,
                   std::uint8_t* green, std::uint8_t* blue) {
    *red = widen(pixel >> f.red_position, f.red_mask);
    *green = widen(pixel >> f.green_position, f.green_mask);
    *blue = widen(pixel >> f.blue_position, f.blue_mask);
}

std::uint32_t rgb_bits(const PixelFormat& f) {
    return f.red_mask << f.red_position | f.green_mask << f.green_position |
           f.blue_mask << f.blue_position;
}

// Goes through 8 bits per component, so reserved bits of the source are lost and come out as zero.
std::uint32_t convert_pixel(const PixelFormat& from, const PixelFormat& to, std::uint32_t pixel) {
    std::uint8_t r, g, b;
    unpack_colour(from, pixel, &r, &g, &b);
    return pack_colour(to, r, g, b);
}

RasterResult raster_last_result() {
    return last_result;
}

const char* raster_result_text(RasterResult result) {
    switch (result) {
        case RasterResult::ok:
            return "No error";
        case RasterResult::bad_size:
            return "Invalid bitmap dimensions";
        case RasterResult::bad_format:
            return "Unsupported pixel format";
        case RasterResult::no_memory:
            return "Not enough memory";
    }
    return "Unknown error";
}

// Returns null on failure, with the reason in last_result. The depth is checked even when a custom
// format is passed, and before the size, because the stride depends on it.
std::unique_ptr<Raster> Raster::create(int width, int height, int bits_per_pixel,
                                       const PixelFormat* format) {
    PixelFormat f;
    if (!standard_pixel_format(bits_per_pixel, &f) ||
        (format && !valid_format(*format, bits_per_pixel))) {
        last_result = RasterResult::bad_format;
        return nullptr;
    }
    if (format) f = *format;
    // A width or height of zero is accepted and gives a raster without pixels.
    if (width < 0 || height < 0 || row_stride(width, bits_per_pixel) * height > max_buffer_bytes) {
        last_result = RasterResult::bad_size;
        return nullptr;
    }
    // Covers both the object itself and the pixel storage its constructor allocates.
    try {
        std::unique_ptr<Raster> raster(new Raster(width, height, bits_per_pixel, f));
        last_result = RasterResult::ok;
        return raster;
    } catch (const std::bad_alloc&) {
        last_result = RasterResult::no_memory;
        return nullptr;
    }
}

// Members are initialised in the order the class declares them, so bytes and stride must be
// declared before storage_, and storage_ before pixels_.
Raster::Raster(int width, int height, int bits_per_pixel, const PixelFormat& format)
    : width_(width),
      height_(height),
      bits_per_pixel_(bits_per_pixel),
      bytes_(vxp::bytes_per_pixel(bits_per_pixel)),
      stride_(row_stride(width, bits_per_pixel)),
      format_(format),
      storage_(static_cast<std::size_t>(stride_ * height)),
      pixels_(storage_.data()),
      clip_{0, 0, width, height} {}

Raster::~Raster() {
    // Done in the destructor's body, while the raster's members still exist.
    if (in_window_memory_) detail::WindowMemory::forget(*this);
}

void Raster::set_write_mode(int mode) {
    write_mode_ =
        (mode >= write_mode::replace && mode <= write_mode::op_xor) ? mode : write_mode::replace;
}

// clip_ may reach beyond the buffer. Drawing code relies on this intersection for its bounds, as
// the pixel writes do no checking of their own.
RasterRect Raster::effective_clip() const {
    return raster_detail::intersect(clip_, RasterRect{0, 0, width_, height_});
}

// Ignores the clip. Outside the buffer it returns 0, which can also be a real pixel value.
std::uint32_t Raster::pixel_at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return raster_detail::load_pixel(address(x, y), bytes_);
}

// Fills columns x0 up to but not including x1. Nothing is clipped here, so callers must pass a row
// and columns inside the buffer.
void Raster::span(int y, int x0, int x1, std::uint32_t value, int mode) {
    std::uint8_t* p = address(x0, y);
    if (mode == write_mode::replace && bytes_ == 4) {
        if (x1 > x0) raster_detail::fill_words(p, x1 - x0, value);
        return;
    }
    for (int x = x0; x < x1; ++x, p += bytes_) raster_detail::write_pixel(p, bytes_, value, mode);
}

// Covers the whole buffer regardless of clip and write mode.
void Raster::clear() {
    for (int y = 0; y < height_; ++y) span(y, 0, width_, back_colour_, write_mode::replace);
}

// Applies the clip and write mode but not the line pattern, and leaves the pattern counter alone.
void Raster::pixel(int x, int y) {
    RasterRect c = effective_clip();
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
    raster_detail::write_pixel(address(x, y), bytes_, colour_, write_mode_);
}

}  // namespace vxp
