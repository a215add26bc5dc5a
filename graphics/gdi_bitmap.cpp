/*
 * Holds a decoded picture with its optional mask, and decides from raw bytes whether a BMP may go
 * on to a decoder. The class half only stores what its constructor takes over. check_bmp works
 * front to back through signature, header sizes, picture fields, palette and pixel bits; each step
 * relies on bounds that the earlier ones proved, so the order of its returns matters.
 */
#include "graphics/gdi_bitmap.h"

#include <utility>

#include "foundation/class_registry.h"
#include "platform/picture.h"
#include "platform/raster.h"

VX_REGISTER_CLASS(241, 257);

// Members are initialised in the order the header declares them: the sizes are read before image
// is moved away, and has_mask_ before mask is. Reordering those fields would read emptied objects.
// A null image gives a 0 by 0 picture, on which get_image must not be called.
zGdiBitmap::zGdiBitmap(const zString& name, std::unique_ptr<vxp::Raster> image,
                       std::vector<std::uint8_t> mask)
    : name_(name),
      width_(image ? image->width() : 0),
      height_(image ? image->height() : 0),
      image_(std::move(image)),
      has_mask_(mask.empty() ? 0 : 1),
      mask_(std::move(mask)) {}

zGdiBitmap::~zGdiBitmap() = default;

zString zGdiBitmap::get_class_name() const {
    return zString("zGdiBitmap");
}

zObjectBase* zGdiBitmap::new_instance(int) const {
    throw_new_instance_not_allocated("zGdiBitmap");
}

namespace {

std::uint32_t u16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t u32(const std::uint8_t* p) {
    return u16(p) | (u16(p + 2) << 16);
}

constexpr std::size_t file_header = 14;
constexpr std::uint32_t core_header = 12;
constexpr std::uint32_t info_header = 40;

enum Compression : std::uint32_t { rgb = 0, rle8 = 1, rle4 = 2, bitfields = 3 };

}  // namespace

zBmpCheck check_bmp(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M') return zBmpCheck::not_bmp;
    if (size < file_header + 4) return zBmpCheck::truncated_header;
    // Held in 64 bits so that adding file_header to a huge header size cannot wrap past the check
    // below.
    const std::uint64_t header = u32(bytes + file_header);
    if (header != core_header && header < info_header) return zBmpCheck::bad_header;
    if (file_header + header > size) return zBmpCheck::truncated_header;
    const std::uint8_t* h = bytes + file_header;

    std::int64_t width, height;
    std::uint32_t planes, depth, compression = rgb, colours_used = 0;
    std::uint64_t image_size = 0;
    std::uint64_t entry = 4;
    if (header == core_header) {
        width = u16(h + 4);
        height = u16(h + 6);
        planes = u16(h + 8);
        depth = u16(h + 10);
        entry = 3;
    } else {
        width = static_cast<std::int32_t>(u32(h + 4));
        height = static_cast<std::int32_t>(u32(h + 8));
        planes = u16(h + 12);
        depth = u16(h + 14);
        compression = u32(h + 16);
        image_size = u32(h + 20);
        colours_used = u32(h + 32);
    }
    // A negative height marks rows stored from the top. In 64 bits even the lowest 32-bit value
    // can be negated.
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (width <= 0 || height <= 0 || planes != 1) return zBmpCheck::bad_header;
    if (width * height > vxp::max_picture_pixels) return zBmpCheck::bad_header;
    switch (depth) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return zBmpCheck::bad_header;
    }
    switch (compression) {
        case rgb:
            break;
        case rle8:
            if (depth != 8 || top_down) return zBmpCheck::bad_header;
            break;
        case rle4:
            if (depth != 4 || top_down) return zBmpCheck::bad_header;
            break;
        case bitfields:
            if (depth != 16 && depth != 32) return zBmpCheck::bad_header;
            break;
        default:
            return zBmpCheck::bad_header;
    }

    // The colour masks follow a plain information header; longer headers hold them.
    std::uint64_t tables = file_header + header;
    if (compression == bitfields && header == info_header) tables += 12;
    if (depth <= 8) {
        // Zero colours means the full table: at depth 4 with a 40-byte header, 16 entries of 4
        // bytes put the end of the tables at 14 + 40 + 64 = 118.
        const std::uint64_t most = std::uint64_t(1) << depth;
        if (colours_used > most) return zBmpCheck::bad_palette;
        tables += (colours_used ? colours_used : most) * entry;
    } else {
        // A palette beside true-colour bits is never read, but must be there.
        tables += static_cast<std::uint64_t>(colours_used) * entry;
    }
    if (tables > size) return zBmpCheck::bad_palette;

    const std::uint64_t offset = u32(bytes + 10);
    if (offset < tables || offset >= size) return zBmpCheck::bad_offset;
    const std::uint64_t available = size - offset;
    if (compression == rle8 || compression == rle4) {
        if (image_size > available) return zBmpCheck::truncated_bits;
    } else {
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
        // so 16 bytes.
        const std::uint64_t row = ((static_cast<std::uint64_t>(width) * depth + 31) / 32) * 4;
        if (row * static_cast<std::uint64_t>(height) > available) return zBmpCheck::truncated_bits;
    }
    return zBmpCheck::ok;
}
