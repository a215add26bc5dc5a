/*
 * Builds whole BMP, data-file, WAVE, cursor and icon files as byte strings in memory and leaves
 * writing them to disk to the caller. The writers append their fields in file order, so sizes and
 * offsets are worked out before the bytes they describe. The picture writers share one info header
 * and turn top-down pixels into bottom-up rows. Cursors and icons also share the image builder and
 * the one-entry directory that goes in front of it.
 */
#include "tools/mkskin/formats.h"

#include <algorithm>
#include <stdexcept>

#include "tools/mkarchive/block_writer.h"

namespace mkskin {
namespace {

using mkarchive::put_i32;
using mkarchive::put_u32;

constexpr uint32_t kDictionaryClass = 93;
constexpr uint32_t kIntegerRangeClass = 335;

// Low byte first, as these file formats want it, whatever the byte order of the host.
void put_u16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// The stored height is what the header declares, which for cursors and icons is twice the
// picture's. A positive height means bottom-up rows, so the callers write their last row first.
void put_info_header(std::string& f, int width, int stored_height, uint16_t bits,
                     uint32_t image_size) {
    put_u32(f, 40);
    put_i32(f, width);
    put_i32(f, stored_height);
    put_u16(f, 1);
    put_u16(f, bits);
    put_u32(f, 0);  // BI_RGB
    put_u32(f, image_size);
    put_i32(f, 2835);  // 72 dpi
    put_i32(f, 2835);
    put_u32(f, 0);
    put_u32(f, 0);
}

// The image part of a cursor or icon entry: the header (height doubled for the mask), the
// colour or XOR bits, then the AND mask, all bottom-up.
std::string sprite_image(const Sprite& s, bool colour) {
    const int n = Sprite::size;
    // One bit per pixel, padded to whole 32-bit words: 32 pixels give 63 / 32 * 4 = 4 bytes.
    const int mask_row = (n + 31) / 32 * 4;
    std::string f;
    if (colour) {
        // The size covers both parts: 32 * 32 * 4 + 4 * 32 = 4224 bytes.
        put_info_header(f, n, 2 * n, 32, static_cast<uint32_t>(n * n * 4 + mask_row * n));
        for (int y = n - 1; y >= 0; --y)
            for (int x = 0; x < n; ++x) {
                const Rgba& p = s.at(x, y);
                f.push_back(static_cast<char>(p.b));
                f.push_back(static_cast<char>(p.g));
                f.push_back(static_cast<char>(p.r));
                f.push_back(static_cast<char>(p.a));
            }
    } else {
        put_info_header(f, n, 2 * n, 1, static_cast<uint32_t>(2 * mask_row * n));
        // Palette: black, white.
        put_u32(f, 0x00000000);
        put_u32(f, 0x00FFFFFF);
        for (int y = n - 1; y >= 0; --y) {
            std::string row(static_cast<size_t>(mask_row), '\0');
            for (int x = 0; x < n; ++x) {
                const Rgba& p = s.at(x, y);
                // A grey of 128 sums to 384 and just counts as white. See-through pixels must stay
                // black, because a black XOR bit under a set mask bit leaves the screen unchanged.
                bool white = p.a >= 128 && (p.r + p.g + p.b) >= 3 * 128;
                // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1.
                if (white) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
            }
            f += row;
        }
    }
    for (int y = n - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(mask_row), '\0');
        for (int x = 0; x < n; ++x)
            if (s.at(x, y).a < 128)
                row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        f += row;
    }
    return f;
}

// The image follows a 6-byte header and a single 16-byte entry, hence its fixed offset of 22. Type
// 1 is an icon and type 2 a cursor.
std::string icon_directory(uint16_t type, const std::string& image, uint16_t a, uint16_t b,
                           int colours) {
    std::string f;
    put_u16(f, 0);
    put_u16(f, type);
    put_u16(f, 1);
    f.push_back(static_cast<char>(Sprite::size));
    f.push_back(static_cast<char>(Sprite::size));
    f.push_back(static_cast<char>(colours));
    f.push_back(0);
    put_u16(f, a);  // icon: planes; cursor: hot spot x
    put_u16(f, b);  // icon: bits per pixel; cursor: hot spot y
    put_u32(f, static_cast<uint32_t>(image.size()));
    put_u32(f, 6 + 16);
    return f + image;
}

}  // namespace

// Changes ASCII letters only, so the result does not depend on the locale and keeps its length.
std::string lower_case(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string bmp_file(const Image& image) {
    const int w = image.width, h = image.height;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
    const int row_bytes = (w * 3 + 3) / 4 * 4;
    const uint32_t image_size = static_cast<uint32_t>(row_bytes * h);
    std::string f;
    f += "BM";
    put_u32(f, 14 + 40 + image_size);
    put_u32(f, 0);
    put_u32(f, 14 + 40);
    put_info_header(f, w, h, 24, image_size);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const Rgb& p = image.at(x, y);
            f.push_back(static_cast<char>(p.b));
            f.push_back(static_cast<char>(p.g));
            f.push_back(static_cast<char>(p.r));
        }
        f.append(static_cast<size_t>(row_bytes - w * 3), '\0');
    }
    return f;
}

std::string pak_file(const std::vector<std::pair<std::string, std::string>>& named_files) {
    // The entries point at the caller's bytes instead of copying them, so the input must stay
    // unchanged during the call.
    std::vector<std::pair<std::string, const std::string*>> entries;
    for (const auto& [name, bytes] : named_files) entries.emplace_back(lower_case(name), &bytes);
    // Sorting makes the archive independent of the input order and brings equal names together for
    // the check below.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].first == entries[i - 1].first)
            throw std::runtime_error("two pictures named " + entries[i].first);

    // Every value block has the same size, so the dictionary's size is known before the
    // offsets are.
    constexpr size_t kRangeBlock = 8 + 2 * 12;
    // One file "a.bmp" gives 8 + (8 + 5 + 32) = 53 bytes; with the 4-byte magic its data starts at
    // 57.
    size_t dictionary = 8;
    for (const auto& e : entries) dictionary += 8 + e.first.size() + kRangeBlock;
    size_t offset = 4 + dictionary;

    std::string payload;
    for (const auto& [key, bytes] : entries) {
        // With an inclusive end, 100 bytes at 57 give the range 57 to 156, and the next file
        // starts at 157.
        const size_t first = offset, last = offset + bytes->size() - 1;
        if (last > 0x7FFFFFFF) throw std::runtime_error("skin archive over 2 GiB");
        payload += mkarchive::string_block(key);
        payload += mkarchive::data_block(kIntegerRangeClass,
                                         mkarchive::integer_block(static_cast<int32_t>(first)) +
                                             mkarchive::integer_block(static_cast<int32_t>(last)));
        offset = last + 1;
    }
    std::string f = mkarchive::data_file(mkarchive::data_block(kDictionaryClass, payload));
    // The stored ranges hold only if the block writers produced exactly the predicted size.
    if (f.size() != 4 + dictionary) throw std::logic_error("dictionary size");
    for (const auto& e : entries) f += *e.second;
    return f;
}

std::string wave_file(const std::vector<int16_t>& samples, uint32_t rate) {
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::string f = "RIFF";
    // The 36 bytes are "WAVE" (4), the format chunk (24) and the data chunk's header (8). Three
    // samples give 36 + 6 = 42.
    put_u32(f, 36 + data);
    f += "WAVEfmt ";
    put_u32(f, 16);
    put_u16(f, 1);  // PCM
    put_u16(f, 1);  // mono
    put_u32(f, rate);
    put_u32(f, rate * 2);
    put_u16(f, 2);
    put_u16(f, 16);
    f += "data";
    put_u32(f, data);
    for (int16_t s : samples) put_u16(f, static_cast<uint16_t>(s));
    return f;
}

std::string cursor_file(const Sprite& sprite, bool colour, int hot_x, int hot_y) {
    return icon_directory(2, sprite_image(sprite, colour), static_cast<uint16_t>(hot_x),
                          static_cast<uint16_t>(hot_y), colour ? 0 : 2);
}

std::string icon_file(const Sprite& sprite) {
    return icon_directory(1, sprite_image(sprite, true), 1, 32, 0);
}

}  // namespace mkskin
