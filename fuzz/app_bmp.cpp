// BMP pictures: the skin's controls, the covers and the splash are all read this way.
#include <cstddef>
#include <cstdint>

#include "fuzz/app_picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app_fuzz::fuzz_picture(data, size, "picture.bmp", vxp::PictureType::bmp);
    return 0;
}
