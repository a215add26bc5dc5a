/*
 * Turns the first image of a .CUR file into ARGB pixels. The parser checks the directory, then its
 * first entry, then the bitmap header against that entry, and works out the total bytes needed
 * before it touches palette or pixels. The pixel loops depend on that order, as they read rows
 * without bounds tests of their own. The picture is built in a local and moved to the caller last,
 * because a bad palette index can still end the work halfway.
 */
#include "platform/cursor_image.h"

#include <utility>

namespace vxp {

namespace {

constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr int kLargestSide = 256;

// Built byte by byte, low byte first, so neither the host's byte order nor alignment matters.
std::uint32_t u16_at(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t u32_at(const unsigned char* p) {
    return u16_at(p) | u16_at(p + 2) << 16;
}

bool bit_at(const unsigned char* row, int x) {
    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of row[1].
    return (row[x / 8] >> (7 - x % 8) & 1) != 0;
}

// Bytes in one row of a bitmap of `bits` per pixel, rows padded to 4 bytes.
std::size_t row_bytes(int width, int bits) {
    // Width 33 at 1 bit gives (33 + 31) / 32 = 2 words, so 8 bytes.
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

std::uint32_t palette_index(const unsigned char* row, int x, int bits) {
    switch (bits) {
        case 1:
            return bit_at(row, x) ? 1 : 0;
        case 4:
            // The left pixel of a pair is the high half: byte 0x3A gives 3, then 10.
            return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        default:
            return row[x];
    }
}

}  // namespace

bool parse_cursor_image(const unsigned char* data, std::size_t size, CursorImage* out) {
    if (data == nullptr || size < kDirectoryBytes) return false;
    if (u16_at(data) != 0 || u16_at(data + 2) != 2) return false;
    const std::size_t count = u16_at(data + 4);
    // Dividing what is left avoids a product: a 38-byte file has 32 bytes after the directory, so
    // at most 2 entries.
    if (count == 0 || count > (size - kDirectoryBytes) / kEntryBytes) return false;

    const unsigned char* entry = data + kDirectoryBytes;
    // A side of 256 does not fit in a byte and is stored as 0.
    const int entry_width = entry[0] == 0 ? kLargestSide : entry[0];
    const int entry_height = entry[1] == 0 ? kLargestSide : entry[1];
    const int hot_x = static_cast<int>(u16_at(entry + 4));
    const int hot_y = static_cast<int>(u16_at(entry + 6));
    const std::uint32_t image_bytes = u32_at(entry + 8);
    const std::uint32_t image_offset = u32_at(entry + 12);
    // The offset is tested first so that the subtraction cannot wrap. With size 100 and offset 90,
    // an image of 20 bytes fails against the 10 left.
    if (image_offset > size || image_bytes > size - image_offset) return false;
    if (image_bytes < kInfoHeaderBytes) return false;

    const unsigned char* image = data + image_offset;
    const std::uint32_t header_bytes = u32_at(image);
    // Longer headers are accepted; the palette is looked for after header_bytes, not after a fixed
    // 40.
    if (header_bytes < kInfoHeaderBytes || header_bytes > image_bytes) return false;
    const auto width = static_cast<std::int32_t>(u32_at(image + 4));
    const auto stored_height = static_cast<std::int32_t>(u32_at(image + 8));
    const std::uint32_t planes = u16_at(image + 12);
    const int bits = static_cast<int>(u16_at(image + 14));
    const std::uint32_t compression = u32_at(image + 16);
    const std::uint32_t colours_used = u32_at(image + 32);
    // The stored height counts the colour bits and the mask.
    if (width != entry_width || stored_height != 2 * entry_height) return false;
    if (planes != 1 || compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // Width and height are now both within 1 to 256, which keeps the size sums below small.
    const int height = entry_height;
    if (hot_x >= width || hot_y >= height) return false;

    std::size_t palette_count = 0;
    if (bits <= 8) {
        const std::size_t full = std::size_t{1} << bits;
        // Zero means the full palette, 16 colours at 4 bits. Above 8 bits the field is ignored and
        // no palette is skipped.
        palette_count = colours_used == 0 ? full : colours_used;
        if (palette_count > full) return false;
    }
    const std::size_t colour_row = row_bytes(width, bits);
    const std::size_t mask_row = row_bytes(width, 1);
    const std::size_t rows = static_cast<std::size_t>(height);
    // A 16 by 16 image at 4 bits with a full palette needs 40 + 64 + 128 + 64 = 296 bytes.
    const std::size_t needed =
        header_bytes + palette_count * 4 + colour_row * rows + mask_row * rows;
    if (needed > image_bytes) return false;

    const unsigned char* palette = image + header_bytes;
    const unsigned char* colour_bits = palette + palette_count * 4;
    const unsigned char* mask_bits = colour_bits + colour_row * rows;

    // Decided for the whole image before any pixel is converted: when every alpha byte is 0 the
    // mask is used, as otherwise nothing would be visible. Rows of 32-bit pixels have no padding,
    // so steps of 4 stay on pixels.
    bool alpha = false;
    if (bits == 32)
        for (std::size_t i = 0; i < colour_row * rows && !alpha; i += 4)
            alpha = colour_bits[i + 3] != 0;

    CursorImage picture;
    picture.width = width;
    picture.height = height;
    picture.hot_x = hot_x;
    picture.hot_y = hot_y;
    picture.argb.resize(rows * static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        // Bottom-up: the first stored row is the picture's last.
        const std::size_t stored = rows - 1 - static_cast<std::size_t>(y);
        const unsigned char* colour = colour_bits + colour_row * stored;
        const unsigned char* mask = mask_bits + mask_row * stored;
        for (int x = 0; x < width; ++x) {
            std::uint32_t rgb = 0;
            std::uint32_t a = 0xFF;
            if (bits <= 8) {
                const std::uint32_t index = palette_index(colour, x, bits);
                // Possible only with a shortened palette, such as index 12 when a 4-bit image
                // stores 10 colours.
                if (index >= palette_count) return false;
                const unsigned char* c = palette + index * 4;
                // Colours are stored blue, green, red.
                rgb = static_cast<std::uint32_t>(c[2]) << 16 |
                      static_cast<std::uint32_t>(c[1]) << 8 | c[0];
            } else {
                const unsigned char* c = colour + static_cast<std::size_t>(x) * (bits / 8);
                rgb = static_cast<std::uint32_t>(c[2]) << 16 |
                      static_cast<std::uint32_t>(c[1]) << 8 | c[0];
                if (alpha) a = c[3];
            }
            if (!alpha && bit_at(mask, x)) {
                // Black under the mask leaves the screen as it is; any other colour would
                // invert it, which a colour cursor cannot, so it shows black.
                a = rgb == 0 ? 0 : 0xFF;
                rgb = 0;
            }
            // A pixel with zero alpha is written as plain 0, dropping any colour stored under it.
            picture.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)] = a << 24 | (a == 0 ? 0 : rgb);
        }
    }
    *out = std::move(picture);
    return true;
}

}  // namespace vxp
