/*
 * Builds a PNG in memory as one string: the rows, each led by a filter byte, are deflated in one
 * zlib call and go out as a single IDAT chunk between IHDR and IEND. put_chunk frames each part
 * with its length, type and CRC, and put_be32 writes the numbers in the big-endian order PNG
 * requires.
 */
#include "platform/png_writer.h"

#include <zlib.h>

#include <limits>

namespace vxp {

namespace {

void put_be32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void put_chunk(std::string& out, const char type[4], const std::string& data) {
    // The length counts the data alone, so IEND has length 0 yet still carries a CRC over its
    // type.
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    // The CRC covers the type and the data.
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data() + start),
              static_cast<uInt>(out.size() - start));
    put_be32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::string encode_png_rgb(int width, int height, const std::vector<std::uint8_t>& rgb) {
    if (width <= 0 || height <= 0) return {};
    // The products are 64-bit because 40000 × 40000 × 3 already exceeds 32 bits.
    const std::uint64_t row = static_cast<std::uint64_t>(width) * 3;
    const std::uint64_t size = row * static_cast<std::uint64_t>(height);
    // One chunk holds at most 2^31 - 1 bytes; zlib's sizes are 32-bit.
    if (rgb.size() < size || size + static_cast<std::uint64_t>(height) >
                                 static_cast<std::uint64_t>(std::numeric_limits<uInt>::max() / 2))
        return {};

    std::string raw;
    raw.reserve(static_cast<std::size_t>(size + static_cast<std::uint64_t>(height)));
    // A 2 × 2 picture has rows of 6 bytes, so raw ends up with 2 × (1 + 6) = 14 bytes.
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgb.data() + row * static_cast<std::uint64_t>(y)),
                   static_cast<std::size_t>(row));
    }
    // This is the worst case for the buffer; compress2 replaces packed_size with the length really
    // used, and the resize below cuts the unused tail so it stays out of IDAT.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    // Speed over size: the copy is made while the user waits.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_SPEED) != Z_OK)
        return {};
    packed.resize(packed_size);

    std::string header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    // 8 bits per sample, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
    header += std::string("\x08\x02\x00\x00\x00", 5);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", std::string());
    return png;
}

}  // namespace vxp
