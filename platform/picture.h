#pragma once
// Picture decoding in place of the graphics kit's bitmap loaders: BMP and PCX
// pictures decoded by SDL2_image and converted into a raster buffer of the
// caller's depth and format. A picture comes from a whole file or from a byte
// range of an open file (the skin archive keeps many pictures in one file).
//
// Every decoder reads from a copy of exactly the bytes it was given, so a
// damaged or truncated picture can fail but never read past its bytes; the
// sizes in a header are checked before any buffer of that size is made, and a
// size that the picture's bytes cannot fill under its coding (255 pixels per 2
// bytes of BMP run-length data, 63 bytes per 2 of PCX) is refused.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/raster.h"

namespace vxp {

enum class PictureType { bmp, pcx };

// Pictures larger than this many pixels are refused before they are decoded.
inline constexpr std::int64_t max_picture_pixels = std::int64_t(1) << 26;

// The size a picture's header gives, without decoding it; false (with the
// reason in error) when the header is missing, damaged or out of range.
bool read_picture_size(const std::uint8_t* bytes, std::size_t size, PictureType type, int* width,
                       int* height, std::string* error);

// Decodes the bytes into a new buffer of the depth and format. Null, with the
// reason in error, for a damaged picture or a buffer that cannot be made.
std::unique_ptr<Raster> decode_picture(const std::uint8_t* bytes, std::size_t size,
                                       PictureType type, int bits_per_pixel,
                                       const PixelFormat& format, std::string* error);

// The whole file by name.
std::unique_ptr<Raster> load_picture_file(const std::string& path, PictureType type,
                                          int bits_per_pixel, const PixelFormat& format,
                                          std::string* error);

// length bytes from offset of an open file, always read as a BMP picture.
std::unique_ptr<Raster> load_picture_range(fs::FileHandle file, std::uint64_t offset,
                                           std::uint64_t length, int bits_per_pixel,
                                           const PixelFormat& format, std::string* error);

}  // namespace vxp
