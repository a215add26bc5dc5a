// CCITT Group 4 (T.6, K = -1) and Group 3 (T.4) compression of a bilevel raster. Group 4 is
// coded here, fast enough for thousands of dense pages; Group 3 by libtiff. Neither shares code
// with the decoders that read the pages back.
#pragma once

#include <string>

#include "tools/mkarchive/page_image.h"

namespace mkarchive {

// The G4 data of the bitmap, rows top to bottom, MSB first, white runs first, ending with the
// end-of-block code.
std::string encode_g4(const Bitmap& bitmap);

// Group 3 (T.4) data: every row after an end-of-line code (for CCITTFaxDecode: EndOfLine
// true); 1-D rows only (K = 0), or with two_dimensional a 1-D row and up to three 2-D rows
// after it, each end-of-line followed by its tag bit (K = 4).
std::string encode_g3(const Bitmap& bitmap, bool two_dimensional);

}  // namespace mkarchive
