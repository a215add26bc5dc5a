// Pictures through SDL2_image, converted into raster buffers.

#include "platform/picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <new>
#include <vector>

#include "platform/raster_pixel.h"

namespace vxp {

namespace {

// Header fields are little-endian and unaligned, as pixels are.
std::uint32_t le16(const std::uint8_t* p) {
    return raster_detail::load_pixel(p, 2);
}

std::uint32_t le32(const std::uint8_t* p) {
    return raster_detail::load_pixel(p, 4);
}

// Returns false so that a size check can report and leave in one statement; functions returning a
// pointer ignore the result. With a null error the text is lost.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Width and height are written only on success, and each field is read only after size is known to
// cover it.
bool bmp_size(const std::uint8_t* b, std::size_t size, int* width, int* height,
              std::string* error) {
    if (size < 26 || b[0] != 'B' || b[1] != 'M') return fail(error, "not a BMP picture");
    std::uint32_t header = le32(b + 14);
    std::int64_t w, h;
    std::uint32_t bit_count, compression = 0;
    // The 12-byte header has unsigned 16-bit sizes and no compression field, so compression stays
    // 0 and the plain-row check applies. Longer headers start with the same 40-byte layout, and
    // what follows it is ignored here.
    if (header == 12) {
        w = le16(b + 18);
        h = le16(b + 20);
        bit_count = le16(b + 24);
    } else {
        if (header < 40 || size < 14 + 40) return fail(error, "damaged BMP header");
        w = static_cast<std::int32_t>(le32(b + 18));
        h = static_cast<std::int32_t>(le32(b + 22));
        bit_count = le16(b + 28);
        compression = le32(b + 30);
    }
    // In 64 bits even -2147483648 can be negated, and the product below cannot overflow.
    if (h < 0) h = -h;  // top-down rows
    if (w <= 0 || h <= 0 || w * h > max_picture_pixels) return fail(error, "bad BMP size");
    const std::int64_t offset = le32(b + 10);
    // An offset equal to size passes and leaves data at 0, which the checks below then refuse for
    // any compression.
    if (offset > static_cast<std::int64_t>(size)) return fail(error, "truncated BMP picture");
    const std::int64_t data = static_cast<std::int64_t>(size) - offset;
    // The decoder makes a buffer of the size the header claims, so the claim
    // must fit what the bytes can give: every row of an uncompressed picture,
    // at most 255 pixels for each 2 bytes of a run-length coded one.
    switch (compression) {
        case 0:  // plain rows
        case 3:  // rows with bit fields
            // A bit count of 0 would make the row size 0 and let any height pass.
            if (bit_count == 0) return fail(error, "bad BMP bit count");
            // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
            // words, so 16 bytes a row.
            if ((w * bit_count + 31) / 32 * 4 * h > data) {
                return fail(error, "truncated BMP picture");
            }
            break;
        case 1:  // RLE8
        case 2:  // RLE4
            // With 10 bytes of data at most 5 × 255 = 1275 pixels are accepted; an odd last byte
            // counts for nothing.
            if (w * h > data / 2 * 255) return fail(error, "BMP size beyond its data");
            break;
        default:
            return fail(error, "unsupported BMP compression");
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool pcx_size(const std::uint8_t* b, std::size_t size, int* width, int* height,
              std::string* error) {
    if (size < 128 || b[0] != 0x0A) return fail(error, "not a PCX picture");
    // The corners are inclusive, so 0 to 319 is 320 pixels. The arithmetic is signed and 64-bit,
    // so swapped corners give zero or less instead of wrapping.
    std::int64_t w = static_cast<std::int64_t>(le16(b + 8)) - le16(b + 4) + 1;
    std::int64_t h = static_cast<std::int64_t>(le16(b + 10)) - le16(b + 6) + 1;
    if (w <= 0 || h <= 0 || w * h > max_picture_pixels) return fail(error, "bad PCX size");
    // A pixel takes bits × planes bits of the decoded lines, and a run gives at
    // most 63 bytes for each 2 bytes after the header.
    const std::int64_t pixel_bits = static_cast<std::int64_t>(b[3]) * b[65];
    if (pixel_bits == 0) return fail(error, "damaged PCX header");
    // The decoder takes the line length as a signed word and fills a line of it per plane:
    // it must be positive and hold a line's pixels.
    const std::int64_t bytes_per_line = le16(b + 66);
    // Neither factor of pixel_bits is 0 here and w is at least 1, so the minimum is at least 1 and
    // a line length of 0 is refused too. For 320 pixels of 1 bit it is 40 bytes.
    if (bytes_per_line > 0x7FFF || bytes_per_line < (w * b[3] + 7) / 8)
        return fail(error, "bad PCX line length");
    // Two bytes after the header allow 63 × 8 = 504 bits: 63 pixels of 8 bits in one plane, or 21
    // in three.
    if (w * h * pixel_bits > static_cast<std::int64_t>(size - 128) / 2 * 63 * 8) {
        return fail(error, "PCX size beyond its data");
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

bool read_picture_size(const std::uint8_t* bytes, std::size_t size, PictureType type, int* width,
                       int* height, std::string* error) {
    return type == PictureType::bmp ? bmp_size(bytes, size, width, height, error)
                                    : pcx_size(bytes, size, width, height, error);
}

// Goes from bytes to decoded surface to 32-bit surface to raster, with the header check ahead of
// the decoder so that an oversized claim never reaches it.
std::unique_ptr<Raster> decode_picture(const std::uint8_t* bytes, std::size_t size,
                                       PictureType type, int bits_per_pixel,
                                       const PixelFormat& format, std::string* error) {
    int width = 0, height = 0;
    if (!read_picture_size(bytes, size, type, &width, &height, error)) return nullptr;
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        fail(error, "picture too large");
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (!source) {
        fail(error, SDL_GetError());
        return nullptr;
    }
    // The loaders leave the source open, so it is closed here on success and failure alike; the
    // surface has pixels of its own and no longer needs it.
    SurfacePtr decoded(type == PictureType::bmp ? IMG_LoadBMP_RW(source) : IMG_LoadPCX_RW(source));
    SDL_RWclose(source);
    if (!decoded) {
        fail(error, IMG_GetError());
        return nullptr;
    }
    // The decoder's own idea of the size wins over the header's, but never
    // beyond the header's limits.
    if (decoded->w <= 0 || decoded->h <= 0 ||
        static_cast<std::int64_t>(decoded->w) * decoded->h > max_picture_pixels) {
        fail(error, "bad picture size");
        return nullptr;
    }
    // One 32-bit layout, whatever depth or palette was decoded, lets the loop below read each
    // pixel the same way.
    SurfacePtr rgb(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!rgb) {
        fail(error, SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Raster> raster = Raster::create(rgb->w, rgb->h, bits_per_pixel, &format);
    if (!raster) {
        fail(error, raster_result_text(raster_last_result()));
        return nullptr;
    }
    if (SDL_LockSurface(rgb.get()) != 0) {
        fail(error, SDL_GetError());
        return nullptr;
    }
    const int bytes_each = raster->bytes_per_pixel();
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch;
        std::uint8_t* out = raster->data() + y * raster->stride();
        for (int x = 0; x < rgb->w; ++x) {
            std::uint32_t argb = le32(row + 4 * x);
            // Alpha is dropped and the rest packed for the raster's own format: 0xFF102030 gives
            // red 0x10, green 0x20 and blue 0x30.
            std::uint32_t v =
                pack_colour(raster->format(), (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
            raster_detail::store_pixel(out + x * bytes_each, bytes_each, v);
        }
    }
    SDL_UnlockSurface(rgb.get());
    return raster;
}

std::unique_ptr<Raster> load_picture_file(const std::string& path, PictureType type,
                                          int bits_per_pixel, const PixelFormat& format,
                                          std::string* error) {
    std::string contents;
    if (!fs::read_file(path, contents)) {
        fail(error, "cannot read \"" + path + "\"");
        return nullptr;
    }
    return decode_picture(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size(),
                          type, bits_per_pixel, format, error);
}

std::unique_ptr<Raster> load_picture_range(fs::FileHandle file, std::uint64_t offset,
                                           std::uint64_t length, int bits_per_pixel,
                                           const PixelFormat& format, std::string* error) {
    std::uint64_t size = 0;
    if (!fs::file_size(file, size)) {
        fail(error, "cannot read the picture's file");
        return nullptr;
    }
    // Comparing with size - offset avoids a sum that could wrap, and the first test keeps the
    // difference itself from wrapping. In a 100-byte file, offset 90 with length 20 fails because
    // 20 > 10.
    if (offset > size || length > size - offset) {
        fail(error, "picture beyond the end of its file");
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        fail(error, "no memory for the picture");
        return nullptr;
    }
    // A length of 0 skips the read and is then refused by decode_picture as too short for a BMP.
    if (length > 0 && !fs::read_at(file, bytes.data(), bytes.size(), offset)) {
        fail(error, "cannot read the picture's bytes");
        return nullptr;
    }
    return decode_picture(bytes.data(), bytes.size(), PictureType::bmp, bits_per_pixel, format,
                          error);
}

}  // namespace vxp
