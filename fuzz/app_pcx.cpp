// PCX pictures, chosen by the file name's extension.
#include <cstddef>
#include <cstdint>

#include "fuzz/app_picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app_fuzz::fuzz_picture(data, size, "picture.pcx", vxp::PictureType::pcx);
    return 0;
}
