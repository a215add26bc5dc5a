// Readers of the skin's files for the tests, written from the file layouts and independent of
// the generator: the vellix.pak dictionary with its byte ranges, 24-bit BMPs, WAVE files and
// Windows cursors and icons. Every read is checked against the bytes there.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/tests/test_support.h"

namespace skin_test {

struct PakEntry {
    std::string key;
    int32_t first, last;  // inclusive, absolute
};

struct Pak {
    uint32_t dictionary_size = 0;   // the block's total-size word
    std::vector<PakEntry> entries;  // in file order
};

// The dictionary of a vellix.pak file: magic, the dictionary block of class 93, then for each
// entry a string key block (class 10) and an integer range block (class 335) of two integer
// blocks (class 185).
inline Pak read_pak(const std::string& file) {
    archive_test::Cursor c(file);
    if (c.u32() != 0xCACAFACEu) throw std::runtime_error("no data-file magic");
    Pak pak;
    pak.dictionary_size = c.u32();
    if (pak.dictionary_size < 8 || pak.dictionary_size > file.size() - 4)
        throw std::runtime_error("dictionary size outside the file");
    if (c.u32() != 93) throw std::runtime_error("not a dictionary block");
    archive_test::Cursor d(file, 12, 4 + pak.dictionary_size);
    while (!d.at_end()) {
        PakEntry e;
        const uint32_t key_size = d.u32();
        if (d.u32() != 10 || key_size < 8) throw std::runtime_error("key is not a string block");
        e.key = d.bytes(key_size - 8);
        if (d.u32() != 32 || d.u32() != 335) throw std::runtime_error("value is not a range block");
        for (int32_t* v : {&e.first, &e.last}) {
            if (d.u32() != 12 || d.u32() != 185)
                throw std::runtime_error("range end is not an integer block");
            *v = static_cast<int32_t>(d.u32());
        }
        pak.entries.push_back(e);
    }
    return pak;
}

struct Pixel {
    uint8_t r, g, b;
    bool operator==(const Pixel&) const = default;
};

struct Bmp {
    int32_t width = 0, height = 0;  // height as stored: positive is bottom-up
    uint16_t bits = 0;
    uint32_t compression = 0, pixel_offset = 0, file_size = 0;
    std::vector<Pixel> pixels;  // top-down, for 24-bit pictures
    const Pixel& at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
    }
};

inline uint16_t u16_at(const std::string& s, size_t at) {
    if (at + 2 > s.size()) throw std::runtime_error("read past the end");
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                                 (static_cast<unsigned char>(s[at + 1]) << 8));
}
inline uint32_t u32_at(const std::string& s, size_t at) {
    return u16_at(s, at) | (static_cast<uint32_t>(u16_at(s, at + 2)) << 16);
}

inline Bmp read_bmp(const std::string& f) {
    Bmp b;
    if (f.size() < 54 || f.compare(0, 2, "BM") != 0) throw std::runtime_error("not a BMP");
    b.file_size = u32_at(f, 2);
    b.pixel_offset = u32_at(f, 10);
    if (u32_at(f, 14) != 40) throw std::runtime_error("not a BITMAPINFOHEADER");
    b.width = static_cast<int32_t>(u32_at(f, 18));
    b.height = static_cast<int32_t>(u32_at(f, 22));
    b.bits = u16_at(f, 28);
    b.compression = u32_at(f, 30);
    if (b.bits != 24 || b.compression != 0 || b.width <= 0 || b.height <= 0) return b;
    const size_t row = (static_cast<size_t>(b.width) * 3 + 3) / 4 * 4;
    if (b.pixel_offset + row * static_cast<size_t>(b.height) > f.size())
        throw std::runtime_error("BMP pixels past the end");
    b.pixels.resize(static_cast<size_t>(b.width) * static_cast<size_t>(b.height));
    for (int y = 0; y < b.height; ++y) {
        const size_t base = b.pixel_offset + row * static_cast<size_t>(b.height - 1 - y);
        for (int x = 0; x < b.width; ++x) {
            const size_t p = base + static_cast<size_t>(x) * 3;
            b.pixels[static_cast<size_t>(y) * b.width + x] = {static_cast<uint8_t>(f[p + 2]),
                                                              static_cast<uint8_t>(f[p + 1]),
                                                              static_cast<uint8_t>(f[p])};
        }
    }
    return b;
}

struct Wave {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

// A RIFF WAVE file with a "fmt " chunk and a "data" chunk; the RIFF size must match the file.
inline Wave read_wave(const std::string& f) {
    if (f.size() < 12 || f.compare(0, 4, "RIFF") != 0 || f.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error("not a RIFF WAVE file");
    if (u32_at(f, 4) != f.size() - 8) throw std::runtime_error("RIFF size is not the file's");
    Wave w;
    bool have_fmt = false, have_data = false;
    for (size_t at = 12; at < f.size();) {
        const std::string id = f.substr(at, 4);
        const uint32_t size = u32_at(f, at + 4);
        if (size > f.size() - at - 8) throw std::runtime_error("chunk past the end");
        if (id == "fmt ") {
            w.format = u16_at(f, at + 8);
            w.channels = u16_at(f, at + 10);
            w.rate = u32_at(f, at + 12);
            w.bits = u16_at(f, at + 22);
            have_fmt = true;
        } else if (id == "data") {
            for (uint32_t i = 0; i + 1 < size; i += 2)
                w.samples.push_back(static_cast<int16_t>(u16_at(f, at + 8 + i)));
            have_data = true;
        }
        at += 8 + size + (size & 1);
    }
    if (!have_fmt || !have_data) throw std::runtime_error("WAVE without fmt or data");
    return w;
}

struct IconEntry {
    uint16_t type = 0;  // 1 icon, 2 cursor
    int width = 0, height = 0;
    uint16_t hot_x_or_planes = 0, hot_y_or_bits = 0;
    uint16_t bits = 0;  // from the image's own header
    uint32_t image_size = 0, image_offset = 0;
};

inline IconEntry read_icon(const std::string& f) {
    if (f.size() < 22 || u16_at(f, 0) != 0 || u16_at(f, 4) != 1)
        throw std::runtime_error("not a one-image icon or cursor");
    IconEntry e;
    e.type = u16_at(f, 2);
    e.width = static_cast<unsigned char>(f[6]);
    e.height = static_cast<unsigned char>(f[7]);
    e.hot_x_or_planes = u16_at(f, 10);
    e.hot_y_or_bits = u16_at(f, 12);
    e.image_size = u32_at(f, 14);
    e.image_offset = u32_at(f, 18);
    if (e.image_offset + e.image_size != f.size() || e.image_size < 40)
        throw std::runtime_error("image outside the file");
    if (u32_at(f, e.image_offset) != 40) throw std::runtime_error("image without its header");
    if (static_cast<int>(u32_at(f, e.image_offset + 4)) != e.width ||
        static_cast<int>(u32_at(f, e.image_offset + 8)) != 2 * e.height)
        throw std::runtime_error("image size differs from the directory's");
    e.bits = u16_at(f, e.image_offset + 14);
    return e;
}

}  // namespace skin_test
