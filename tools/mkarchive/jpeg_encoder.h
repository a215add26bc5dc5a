// The JPEG pictures of the pages: a synthetic photograph drawn from a seed and compressed by
// libjpeg as baseline or progressive, colour or greyscale.
#pragma once

#include <string>

#include "tools/mkarchive/page_content.h"

namespace mkarchive {

// The JFIF data of the picture. Throws std::runtime_error when libjpeg fails.
std::string make_jpeg_picture(const Picture& picture);

}  // namespace mkarchive
