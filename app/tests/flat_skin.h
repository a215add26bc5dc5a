// A skin of flat colours for the chrome and title bar tests: every picture the two ask for, at
// the generated skin's size, filled with a colour of its own, so that a pixel of a frame tells
// which picture was drawn there. Written once per test program into a temporary folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/colour.h"
#include "tools/mkskin/skin_manifest.h"

namespace flat_skin {

inline void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A 24-bit bottom-up BMP of one colour.
inline std::string bmp(int width, int height, const zColour& colour) {
    const int row = (width * 3 + 3) / 4 * 4;
    std::string f = "BM";
    put32(f, static_cast<std::uint32_t>(54 + row * height));
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, static_cast<std::uint32_t>(width));
    put32(f, static_cast<std::uint32_t>(height));
    f += std::string("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i) put32(f, 0);
    std::string line;
    for (int x = 0; x < width; ++x)
        line += {static_cast<char>(colour.get_blue()), static_cast<char>(colour.get_green()),
                 static_cast<char>(colour.get_red())};
    line.append(static_cast<std::size_t>(row - width * 3), '\0');
    for (int y = 0; y < height; ++y) f += line;
    return f;
}

inline std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The kinds of picture the chrome and the title bar draw.
inline bool is_chrome_art(mkskin::Art art) {
    using A = mkskin::Art;
    static const std::set<A> arts{
        A::title_strip,   A::title_bg,     A::title_button, A::wood,           A::sheet,
        A::parchment,     A::gutter,       A::leather_top,  A::leather_bottom, A::leather_left,
        A::leather_right, A::spine_top,    A::spine_bottom, A::page_corner,    A::turn_corner,
        A::chrome_button, A::tool_button,  A::ribbon,       A::seal,           A::watermark,
        A::frame_top,     A::frame_corner, A::frame_side,   A::frame_end,
    };
    return arts.count(art) > 0;
}

struct Skin {
    std::filesystem::path directory;         // holds vellix.pak
    std::map<std::string, zColour> colours;  // by the name as asked for
    std::map<std::string, std::pair<int, int>> sizes;

    const zColour& colour(const std::string& name) const { return colours.at(name); }
    int width(const std::string& name) const { return sizes.at(name).first; }
    int height(const std::string& name) const { return sizes.at(name).second; }
};

// Colours a step of 8 apart in every channel, so that 15- and 16-bit surfaces keep them apart;
// none is white or magenta, the two keys.
inline zColour nth_colour(int i) {
    return zColour(static_cast<unsigned char>(16 + 8 * (i % 28)),
                   static_cast<unsigned char>(16 + 8 * (i / 28 % 28)), 96);
}

inline Skin write(const std::vector<std::string>& leave_out = {}) {
    Skin skin;
    std::vector<std::pair<std::string, std::string>> entries;
    int i = 0;
    for (const mkskin::Picture& p : mkskin::skin_pictures()) {
        if (!is_chrome_art(p.art)) continue;
        const zColour colour = nth_colour(i++);
        skin.colours.emplace(p.name, colour);
        skin.sizes.emplace(p.name, std::make_pair(p.width, p.height));
        bool left_out = false;
        for (const std::string& name : leave_out) left_out = left_out || name == p.name;
        if (!left_out) entries.emplace_back(lower(p.name), bmp(p.width, p.height, colour));
    }
    std::size_t dictionary = 8;
    for (const auto& [key, file] : entries) dictionary += 8 + key.size() + 32;
    std::string out;
    put32(out, 0xCACAFACEu);
    put32(out, static_cast<std::uint32_t>(dictionary));
    put32(out, 93);
    std::size_t at = 4 + dictionary;
    for (const auto& [key, file] : entries) {
        put32(out, static_cast<std::uint32_t>(8 + key.size()));
        put32(out, 10);
        out += key;
        put32(out, 32);
        put32(out, 335);
        for (std::size_t end : {at, at + file.size() - 1}) {
            put32(out, 12);
            put32(out, 185);
            put32(out, static_cast<std::uint32_t>(end));
        }
        at += file.size();
    }
    for (const auto& [key, file] : entries) out += file;

    static int serial = 0;
    skin.directory =
        std::filesystem::temp_directory_path() /
        ("vx-flat-skin-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(skin.directory);
    std::filesystem::create_directories(skin.directory);
    std::ofstream(skin.directory / "vellix.pak", std::ios::binary) << out;
    return skin;
}

}  // namespace flat_skin
