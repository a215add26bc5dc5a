// A printed PDF page as pdftoppm rasterises it, for the printing tests.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/tests/display_test_support.h"

namespace print_test {

// RGB bytes of a P6 image.
struct Rasterised {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    unsigned at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2];
    }
};

// The first page at dpi, without antialiasing.
inline bool rasterise(const std::string& pdf, int dpi, Rasterised& out) {
    const display_test::ProgramResult r =
        display_test::run_program({"pdftoppm", "-r", std::to_string(dpi), "-singlefile", "-aa",
                                   "no", "-aaVector", "no", pdf});
    int maxval = 0, header = 0;
    if (r.status != 0 || std::sscanf(r.out.c_str(), "P6 %d %d %d%n", &out.width, &out.height,
                                     &maxval, &header) != 3) {
        return false;
    }
    const std::size_t begin = static_cast<std::size_t>(header) + 1;
    if (r.out.size() - begin != static_cast<std::size_t>(out.width) * out.height * 3) return false;
    out.rgb.assign(r.out.begin() + static_cast<long>(begin), r.out.end());
    return true;
}

}  // namespace print_test
