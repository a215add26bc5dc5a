// A 5 x 7 capital-letter font for what the scanned pages print as graphics: mastheads, running
// heads, page numbers and the copy of advertisements. Cells are 6 x 8 units (one unit of
// spacing), a unit being scale pixels.
#pragma once

#include <cstdint>
#include <string_view>

namespace mkarchive {

// Seven rows of five bits (bit 4 is the left column) for a Windows-1252 character; lower-case
// and accented letters use their plain capitals, unknown characters are blank.
const uint8_t* glyph_rows(unsigned char c);

inline int bitmap_text_width(std::string_view text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * 6 - 1) * scale;
}

}  // namespace mkarchive
