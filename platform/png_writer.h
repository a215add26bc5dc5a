#pragma once
// PNG files of 8-bit RGB pixels, for other programs: the clipboard offers its
// bitmaps in this form.

#include <cstdint>
#include <string>
#include <vector>

namespace vxp {

// The whole file: signature, header, the rows deflated (filter 0 on every row)
// and the end. rgb holds width × height × 3 bytes, rows top first without
// padding. Empty when the size is not positive, the pixels are too few or the
// compressor fails.
std::string encode_png_rgb(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace vxp
