// CCITT Group 4 (T.6, K = -1) compression of a bilevel raster, done by libtiff: the encoder is
// independent of the decoders that read the pages back.
#pragma once

#include <string>

#include "tools/mkarchive/page_image.h"

namespace mkarchive {

// The G4 data of the bitmap, rows top to bottom, MSB first, white runs first, ending with the
// end-of-block code. Throws std::runtime_error when libtiff fails.
std::string encode_g4(const Bitmap& bitmap);

}  // namespace mkarchive
