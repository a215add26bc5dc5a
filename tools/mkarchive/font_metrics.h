// Advance widths of the standard Times-Roman face in WinAnsiEncoding, in thousandths of the font
// size. The PDF font dictionary carries the same table, so the layout here and a reader's text
// positions agree.
#pragma once

#include <string_view>

namespace mkarchive {

constexpr int kFirstChar = 32;
constexpr int kLastChar = 255;
// Values for the font descriptor.
constexpr int kAvgWidth = 401;
constexpr int kCapHeight = 662;
constexpr int kAscent = 683;
constexpr int kDescent = -217;

int glyph_width(unsigned char c);

// Sum of the glyph widths of s.
int text_width(std::string_view s);

inline double text_width_pt(std::string_view s, double size) {
    return text_width(s) * size / 1000.0;
}

}  // namespace mkarchive
