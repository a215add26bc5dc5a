#pragma once
// Windows-1252, the program's 8-bit text, and UTF-8, the system's: the one
// byte mapping and the one UTF-8 reader and writer that every boundary between
// the two (text input, titles and message boxes, the clipboard, glyph lookup)
// goes through.

#include <cstddef>
#include <string>
#include <string_view>

namespace vxp {

namespace windows_1252_detail {
// 0x80-0x9F; the unassigned bytes stand for themselves.
inline constexpr char16_t high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace windows_1252_detail

// The Unicode code point of a Windows-1252 byte (the five unassigned bytes map
// to the control codes of the same value).
inline char32_t windows_1252_to_unicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return windows_1252_detail::high[c - 0x80];
    return c;
}

// The Windows-1252 byte of a code point, or -1 when it has none.
inline int unicode_to_windows_1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i) {
        if (windows_1252_detail::high[i] == c) return 0x80 + i;
    }
    return -1;
}

// False for the five bytes that stand for no character.
inline bool windows_1252_assigned(unsigned char c) {
    return c < 0x80 || c >= 0xA0 || windows_1252_to_unicode(c) != c;
}

// Appends the UTF-8 form of a code point.
inline void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point of the UTF-8 text at i (which must lie inside it), moving i
// past it. A byte that starts no valid sequence (a stray continuation, a cut-off,
// overlong or surrogate sequence) is taken alone and answers -1.
inline long next_utf8_code_point(std::string_view s, std::size_t& i) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    int more = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        more = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3, c = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return -1;
    }
    if (i + more >= s.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k <= more; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += static_cast<std::size_t>(more) + 1;
    return static_cast<long>(c);
}

}  // namespace vxp
