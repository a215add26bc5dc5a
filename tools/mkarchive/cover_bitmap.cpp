/*
 * Paints a cover into a pixel array held top row first, then serialises the array as an
 * uncompressed BMP in memory. Colours and disc come from a generator seeded with the seed and the
 * number, so a cover does not depend on which documents were built before it. Later painting
 * overwrites earlier, so the paper fill and the band must precede the text drawn on them.
 */
#include "tools/mkarchive/cover_bitmap.h"

#include <vector>

#include "tools/mkarchive/bitmap_font.h"
#include "tools/mkarchive/block_writer.h"
#include "tools/mkarchive/issue_numbers.h"
#include "tools/mkarchive/rng.h"

namespace mkarchive {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

void put_u16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

std::string cover_bmp(uint32_t number, uint64_t seed) {
    Rng rng(seed, salt_of("cover"), number);
    const int w = kCoverWidth, h = kCoverHeight;
    std::vector<Rgb> px(static_cast<size_t>(w * h));
    auto set = [&](int x, int y, Rgb c) {
        // Clips at the edges, so text or shapes that overrun the cover lose pixels instead of
        // writing outside the array.
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = c;
    };
    // The order of the draws from rng is part of the result: adding or moving one changes the
    // colours and shapes that follow it.
    const Rgb paper = {static_cast<uint8_t>(rng.range(150, 250)),
                       static_cast<uint8_t>(rng.range(150, 250)),
                       static_cast<uint8_t>(rng.range(120, 230))};
    const Rgb ink = {static_cast<uint8_t>(rng.range(0, 90)), static_cast<uint8_t>(rng.range(0, 90)),
                     static_cast<uint8_t>(rng.range(0, 120))};
    const Rgb art = {static_cast<uint8_t>(rng.range(40, 220)),
                     static_cast<uint8_t>(rng.range(40, 220)),
                     static_cast<uint8_t>(rng.range(40, 220))};
    for (Rgb& p : px) p = paper;
    // Masthead band with the magazine's initials.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < w; ++x) set(x, y, ink);
    const char* initials = number == kManualNumber ? "MAN" : is_sister(number) ? "QVN" : "VLX";
    auto draw_text = [&](const std::string& text, int x0, int y0, int scale, Rgb c) {
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t* rows = glyph_rows(static_cast<unsigned char>(text[i]));
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 5; ++col)
                    if ((rows[r] >> (4 - col)) & 1)
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                set(x0 + static_cast<int>(i) * 6 * scale + col * scale + dx,
                                    y0 + r * scale + dy, c);
        }
    };
    // Three letters at scale 1 are 3 * 6 - 1 = 17 pixels wide, so they start at column (35 - 17) /
    // 2 = 9.
    draw_text(initials, (w - bitmap_text_width(initials, 1)) / 2, 2, 1, paper);
    // A picture: a disc on a field.
    int cx = rng.range(12, 28), cy = rng.range(20, 26), r = rng.range(5, 9);
    for (int y = 14; y < 32; ++y)
        for (int x = 3; x < w - 3; ++x) {
            // Only pixels of the field are tested, so the disc is cut at its border: with cy 20
            // and r 8 it would begin at row 12 but shows from row 14.
            int dx = x - cx, dy = y - cy;
            set(x, y, dx * dx + dy * dy <= r * r ? ink : art);
        }
    // A sister issue shows the last two digits of its number without a leading zero: 100105 gives
    // "5".
    std::string label = number == kManualNumber
                            ? "?"
                            : std::to_string(is_sister(number) ? (number - 100000) % 100 : number);
    draw_text(label, (w - bitmap_text_width(label, 1)) / 2, 36, 1, ink);

    // BMP: file header, BITMAPINFOHEADER, rows bottom-up in BGR padded to four bytes.
    const int row_bytes = (w * 3 + 3) / 4 * 4;
    const uint32_t image_size = static_cast<uint32_t>(row_bytes * h);
    std::string f;
    f += "BM";
    put_u32(f, 14 + 40 + image_size);
    put_u32(f, 0);
    put_u32(f, 14 + 40);
    put_u32(f, 40);
    put_i32(f, w);
    // A positive height declares the rows bottom-up, which the loop below must match.
    put_i32(f, h);
    put_u16(f, 1);
    put_u16(f, 24);
    put_u32(f, 0);  // BI_RGB
    put_u32(f, image_size);
    put_i32(f, 2835);  // 72 dpi
    put_i32(f, 2835);
    put_u32(f, 0);
    put_u32(f, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const Rgb& p = px[static_cast<size_t>(y * w + x)];
            f.push_back(static_cast<char>(p.b));
            f.push_back(static_cast<char>(p.g));
            f.push_back(static_cast<char>(p.r));
        }
        for (int k = w * 3; k < row_bytes; ++k) f.push_back(0);
    }
    return f;
}

}  // namespace mkarchive
