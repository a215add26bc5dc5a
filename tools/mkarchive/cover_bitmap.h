// The small cover pictures that the browse view shows for the issues of a year (35 x 45
// pixels, 24-bit BMP), for the skin generator to pack.
#pragma once

#include <cstdint>
#include <string>

namespace mkarchive {

constexpr int kCoverWidth = 35;
constexpr int kCoverHeight = 45;

// The BMP file of the cover of an issue (or of the manual, number 0).
std::string cover_bmp(uint32_t number, uint64_t seed);

}  // namespace mkarchive
