/*
 * Checks pixel formats, drawing and copying in vxp, either against small pictures written out by
 * hand or against the same pixels worked out in a second, simpler way. A test makes a Raster, sets
 * the state that stays on it (colour, write mode, clip, line pattern and its counter), draws, and
 * reads the result back through picture, pixels_of or bytes_of. Expectations rely on the pixels of
 * a new raster reading 0, so an untouched pixel shows as a dot. Setters must come before the draw
 * they are meant for. Rectangles run left, top, right, bottom, with the right and bottom edge left
 * out.
 */
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vxp::PixelFormat;
using vxp::Raster;
using vxp::RasterRect;
namespace wm = vxp::write_mode;

// 15 and 16 bits both take two bytes per pixel, 24 takes three and 32 takes four, so a loop over
// these meets each pixel width and, with 24, rows whose length is not a multiple of four.
constexpr int depths[] = {15, 16, 24, 32};

// The ASSERT macros need a function returning void, so a failed creation is recorded with EXPECT
// and the pointer goes back as it is. Tests that expect a refusal call Raster::create themselves
// instead.
std::unique_ptr<Raster> make(int w, int h, int bpp) {
    std::unique_ptr<Raster> r = Raster::create(w, h, bpp);
    EXPECT_TRUE(r) << "raster " << w << "x" << h << "@" << bpp;
    return r;
}

// '#' for the colour, '.' for 0, '?' for anything else.
std::vector<std::string> picture(const Raster& r, std::uint32_t on) {
    // The comparison with the colour comes first, so the colour passed in must not be 0 or
    // untouched pixels would count as drawn. A '?' occurs in no expected picture, so a pixel with
    // a wrong value fails the test as surely as a misplaced one.
    std::vector<std::string> rows;
    for (int y = 0; y < r.height(); ++y) {
        std::string row;
        for (int x = 0; x < r.width(); ++x) {
            std::uint32_t v = r.pixel_at(x, y);
            row += v == on ? '#' : (v == 0 ? '.' : '?');
        }
        rows.push_back(row);
    }
    return rows;
}

// Takes whole rows, padding included, so comparing two results also shows a write past the last
// pixel of a row.
std::vector<std::uint8_t> bytes_of(const Raster& r) {
    return std::vector<std::uint8_t>(r.data(), r.data() + r.stride() * r.height());
}

// Reads pixel by pixel and so skips row padding. Six pixels at 24 bits fill 18 bytes of a 20-byte
// row, and the last two may differ between buffers that hold the same picture.
std::vector<std::uint32_t> pixels_of(const Raster& r) {
    std::vector<std::uint32_t> values;
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x) values.push_back(r.pixel_at(x, y));
    }
    return values;
}

// A deterministic background with every bit pattern, also in the unused bits.
void fill_noise(Raster& r, std::uint32_t seed) {
    // The product wraps modulo 2^32, which is well defined for unsigned values, so one seed gives
    // the same bytes on each run. The byte is taken from bits 16 to 23 because the low bits of
    // such a generator repeat after a short period.
    std::uint8_t* p = r.data();
    for (std::int64_t i = 0; i < r.stride() * r.height(); ++i) {
        seed = seed * 1103515245u + 12345u;
        p[i] = std::uint8_t(seed >> 16);
    }
}

// ---- formats

struct FormatCase {
    // One depth with the complete record expected for it.
    int bpp;
    // The initialisers give the masks of red, green, blue and reserved, then a position and an
    // adjust for each in that order. Masks are unshifted, and the adjust is 8 minus the width of
    // the mask: five bits give 3, six bits give 2, the one reserved bit gives 7. A reserved field
    // without bits has 0 throughout.
    PixelFormat format;
};

// Compares the standard record of each depth with a literal one, then checks that a raster made
// without a record of its own takes the same one.
TEST(RasterFormat, RecordsOfTheFourDepths) {
    const FormatCase cases[] = {
        {15, {0x1F, 0x1F, 0x1F, 0x01, 10, 3, 5, 3, 0, 3, 15, 7}},
        {16, {0x1F, 0x3F, 0x1F, 0x00, 11, 3, 5, 2, 0, 3, 0, 0}},
        {24, {0xFF, 0xFF, 0xFF, 0x00, 16, 0, 8, 0, 0, 0, 0, 0}},
        {32, {0xFF, 0xFF, 0xFF, 0xFF, 16, 0, 8, 0, 0, 0, 24, 0}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.bpp);
        PixelFormat f;
        // ASSERT leaves the test on a refusal, before the record is compared.
        ASSERT_TRUE(vxp::standard_pixel_format(c.bpp, &f));
        EXPECT_EQ(f, c.format);
        std::unique_ptr<Raster> r = make(3, 2, c.bpp);
        EXPECT_EQ(r->format(), c.format);
        EXPECT_EQ(r->bits_per_pixel(), c.bpp);
    }
    PixelFormat f;
    EXPECT_FALSE(vxp::standard_pixel_format(8, &f));
    EXPECT_EQ(vxp::display_bits_per_pixel, 32);
    // The record is fetched again because the display format must equal the standard one for 32
    // bits.
    ASSERT_TRUE(vxp::standard_pixel_format(32, &f));
    EXPECT_EQ(vxp::display_pixel_format(), f);
}

// A row takes width times bytes per pixel, rounded up to a multiple of four. Five pixels at 15
// bits need 10 bytes and get 12; three at 24 bits need 9 and get 12; four at 24 bits need exactly
// 12 and get no padding.
TEST(RasterFormat, RowsArePaddedToFourBytes) {
    struct Case {
        int width, bpp;
        std::int64_t stride;
    };
    // Width 0 is a valid size with a stride of 0: the raster is still created, unlike the negative
    // width in the test of refusals.
    const Case cases[] = {{5, 15, 12}, {5, 16, 12}, {3, 24, 12}, {1, 24, 4}, {4, 24, 12},
                          {1, 32, 4},  {7, 32, 28}, {2, 16, 4},  {0, 32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "@" << c.bpp);
        EXPECT_EQ(vxp::row_stride(c.width, c.bpp), c.stride);
        std::unique_ptr<Raster> r = make(c.width, 3, c.bpp);
        EXPECT_EQ(r->stride(), c.stride);
    }
}

// The last result belongs to the latest creation, so it has to be read before the next call to
// Raster::create replaces it.
TEST(RasterFormat, RefusedBuffersSayWhy) {
    EXPECT_FALSE(Raster::create(4, 4, 8));
    EXPECT_EQ(vxp::raster_last_result(), vxp::RasterResult::bad_format);
    EXPECT_STREQ(vxp::raster_result_text(vxp::raster_last_result()), "Unsupported pixel format");
    EXPECT_FALSE(Raster::create(-1, 4, 32));
    EXPECT_EQ(vxp::raster_last_result(), vxp::RasterResult::bad_size);
    // 100000 x 100000 pixels of four bytes come to 40,000,000,000 bytes, which no 32-bit product
    // can hold. The size must be judged in wider arithmetic, or a wrapped product could pass as a
    // small buffer.
    EXPECT_FALSE(Raster::create(100000, 100000, 32));
    EXPECT_EQ(vxp::raster_last_result(), vxp::RasterResult::bad_size);
    // A success also sets the result, so the bad_size from the line before must not linger.
    EXPECT_TRUE(Raster::create(1, 1, 32));
    EXPECT_EQ(vxp::raster_last_result(), vxp::RasterResult::ok);
}

// Starts from a record that is accepted and breaks one rule at a time, so each refusal has a
// single cause.
TEST(RasterFormat, CustomRecordsMustFitTheDepth) {
    // RGB order in memory instead of BGR: accepted and used for packing.
    PixelFormat rgb{0xFF, 0xFF, 0xFF, 0, 0, 0, 8, 0, 16, 0, 0, 0};
    std::unique_ptr<Raster> r = Raster::create(1, 1, 24, &rgb);
    ASSERT_TRUE(r);
    // Red stays in bits 0 to 7, green moves up by 8 and blue by 16: 0x11 + 0x2200 + 0x330000 =
    // 0x332211.
    EXPECT_EQ(vxp::pack_colour(r->format(), 0x11, 0x22, 0x33), 0x332211u);

    // With green at position 4 its eight bits cover bits 4 to 11 and share bits 4 to 7 with red.
    PixelFormat overlapping = rgb;
    overlapping.green_position = 4;
    PixelFormat too_wide{0xFF, 0xFF, 0xFF, 0, 16, 0, 8, 0, 0, 0, 0, 0};  // 24 bits in 16
    // An eight-bit mask needs an adjust of 0; 3 belongs to a five-bit one.
    PixelFormat bad_adjust = rgb;
    bad_adjust.red_adjust = 3;
    // 0xF7 is 11110111 in binary: the gap at bit 3 means the mask is not one run of ones, so
    // shifting alone could not scale the channel.
    PixelFormat holey = rgb;
    holey.blue_mask = 0xF7;
    for (const PixelFormat* f : {&overlapping, &bad_adjust, &holey}) {
        EXPECT_FALSE(Raster::create(1, 1, 24, f));
        EXPECT_EQ(vxp::raster_last_result(), vxp::RasterResult::bad_format);
    }
    // Checked apart from the others because its depth differs: red would occupy bits 16 to 23,
    // beyond a 16-bit pixel.
    EXPECT_FALSE(Raster::create(1, 1, 16, &too_wide));
}

// Colour channels in, then the packed value and its bytes in memory. The low byte comes first, so
// 0xFC01 is stored as 01 FC.
struct PackCase {
    int bpp;
    std::uint8_t r, g, b;
    std::uint32_t pixel;
    std::vector<std::uint8_t> bytes;  // in memory, pixel at (0, 0)
};

// Packing drops the low bits of each channel and shifts the rest into place. At 16 bits, FF 80 08
// gives 31 << 11, 32 << 5 and 1, which is 0xF800 + 0x0400 + 0x0001 = 0xFC01.
TEST(RasterFormat, ColoursPackIntoEachFormat) {
    const PackCase cases[] = {
        {15, 0xFF, 0x80, 0x08, 0x7E01, {0x01, 0x7E}},
        {15, 0x07, 0x07, 0x07, 0x0000, {0x00, 0x00}},  // below one step of five bits
        {16, 0xFF, 0x80, 0x08, 0xFC01, {0x01, 0xFC}},
        {16, 0x00, 0x04, 0x00, 0x0020, {0x20, 0x00}},  // green has six bits
        {24, 0x12, 0x34, 0x56, 0x123456, {0x56, 0x34, 0x12}},
        {32, 0x12, 0x34, 0x56, 0x123456, {0x56, 0x34, 0x12, 0x00}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " " << c.pixel);
        std::unique_ptr<Raster> r = make(2, 1, c.bpp);
        std::uint32_t v = vxp::pack_colour(r->format(), c.r, c.g, c.b);
        EXPECT_EQ(v, c.pixel);
        r->set_colour(v);
        r->pixel(0, 0);
        EXPECT_EQ(r->pixel_at(0, 0), c.pixel);
        // The neighbour must stay 0; a store wider than the pixel, such as four bytes at 24 bits,
        // would spill into it.
        EXPECT_EQ(r->pixel_at(1, 0), 0u);
        // The bytes are checked directly as well, since pixel and pixel_at could agree with each
        // other on a wrong byte order.
        std::vector<std::uint8_t> start(r->data(), r->data() + c.bytes.size());
        EXPECT_EQ(start, c.bytes);
    }
}

// Shifting a five-bit 31 back up gives only 248, so unpacking must fill the low bits from the
// channel's own high bits to reach 255.
TEST(RasterFormat, UnpackingWidensToFullIntensity) {
    for (int bpp : depths) {
        SCOPED_TRACE(bpp);
        PixelFormat f;
        ASSERT_TRUE(vxp::standard_pixel_format(bpp, &f));
        std::uint8_t r, g, b;
        vxp::unpack_colour(f, vxp::pack_colour(f, 255, 255, 255), &r, &g, &b);
        EXPECT_EQ(r, 255);
        EXPECT_EQ(g, 255);
        EXPECT_EQ(b, 255);
        vxp::unpack_colour(f, vxp::pack_colour(f, 0, 0, 0), &r, &g, &b);
        // The channels are unsigned and add up as int, so a sum of 0 means that each one is 0.
        EXPECT_EQ(r + g + b, 0);
        // The reserved bits carry no colour.
        vxp::unpack_colour(f, f.reserved_mask << f.reserved_position, &r, &g, &b);
        EXPECT_EQ(r + g + b, 0);
    }
    PixelFormat f16;
    vxp::standard_pixel_format(16, &f16);
    std::uint8_t r, g, b;
    // Green 100000 shifted up by 2 is 10000000, and its top two bits, 10, fill the gap: 0x82. Red
    // 10000 fills three bits with 100 and gives 0x84, while blue 00001 has only zeros at the top
    // and stays 0x08.
    vxp::unpack_colour(f16, (0x10u << 11) | (0x20u << 5) | 0x01u, &r, &g, &b);
    EXPECT_EQ(r, 0x84);  // 10000 -> 10000100
    EXPECT_EQ(g, 0x82);  // 100000 -> 10000010
    EXPECT_EQ(b, 0x08);  // 00001 -> 00001000
}

// The mask covers red, green and blue at their positions. At 15 bits bit 15 is reserved, which
// leaves 0x7FFF; at 32 bits the top byte is left out; 16 and 24 bits have no reserved bits to
// drop.
TEST(RasterFormat, RgbBitsLeaveOutTheReservedBits) {
    struct Case {
        int bpp;
        std::uint32_t bits;
    };
    for (Case c : {Case{15, 0x7FFF}, Case{16, 0xFFFF}, Case{24, 0xFFFFFF}, Case{32, 0xFFFFFF}}) {
        PixelFormat f;
        vxp::standard_pixel_format(c.bpp, &f);
        EXPECT_EQ(vxp::rgb_bits(f), c.bits) << c.bpp;
    }
}

// A conversion unpacks with the source's record and packs with the destination's, so a widened
// channel regains full intensity and a narrowed one loses its low bits.
TEST(RasterFormat, ConversionKeepsTheColour) {
    PixelFormat f15, f16, f24, f32;
    vxp::standard_pixel_format(15, &f15);
    vxp::standard_pixel_format(16, &f16);
    vxp::standard_pixel_format(24, &f24);
    vxp::standard_pixel_format(32, &f32);
    // The source's top byte 0xFF is reserved and must not reach the result.
    EXPECT_EQ(vxp::convert_pixel(f32, f16, 0xFF123456), vxp::pack_colour(f16, 0x12, 0x34, 0x56));
    EXPECT_EQ(vxp::convert_pixel(f16, f32, 0xF800), 0x00FF0000u);
    EXPECT_EQ(vxp::convert_pixel(f15, f16, 0x801F), 0x001Fu);  // reserved bit dropped
    // Green is 31 of 31 here, so it has to arrive as 0xFF and not as 0xF8.
    EXPECT_EQ(vxp::convert_pixel(f15, f24, 0x03E0), 0x00FF00u);
    EXPECT_EQ(vxp::convert_pixel(f24, f32, 0xABCDEF), 0xABCDEFu);
}

// ---- pixels, clip and write modes

TEST(RasterDraw, ClipKeepsPixelsInsideAndIsStoredAsGiven) {
    for (int bpp : depths) {
        SCOPED_TRACE(bpp);
        std::unique_ptr<Raster> r = make(6, 4, bpp);
        r->set_colour(1);
        // The right and bottom bounds are outside: this clip lets through columns 1 to 3 and rows
        // 1 to 2.
        r->set_clip(RasterRect{1, 1, 4, 3});
        // The loops start at -1 and end one past the 6 x 4 buffer, so each edge is also tried with
        // coordinates that have no memory behind them.
        for (int y = -1; y <= 4; ++y) {
            for (int x = -1; x <= 6; ++x) r->pixel(x, y);
        }
        EXPECT_EQ(picture(*r, 1), (std::vector<std::string>{
                                      "......",
                                      ".###..",
                                      ".###..",
                                      "......",
                                  }));
        EXPECT_EQ(r->clip(), (RasterRect{1, 1, 4, 3}));
    }
}

// The clips are, in turn, of zero width, of zero height, inverted, beyond the buffer at the lower
// right, and ending exactly at its upper left corner. Every kind of drawing and copy call must
// treat them as empty.
TEST(RasterDraw, EmptyAndInvertedClipsDrawNothing) {
    const RasterRect clips[] = {
        {2, 1, 2, 3}, {0, 2, 6, 2}, {4, 3, 1, 1}, {10, 10, 20, 20}, {-5, -5, 0, 0}};
    for (const RasterRect& clip : clips) {
        std::unique_ptr<Raster> r = make(6, 4, 32);
        r->set_clip(clip);
        r->set_colour(0xFFFFFF);
        r->pixel(2, 2);
        r->line(0, 0, 5, 3);
        r->rectangle(0, 0, 6, 4);
        r->fill_rectangle(0, 0, 6, 4);
        r->fill_ellipse(0, 0, 6, 4);
        r->ellipse(0, 0, 6, 4);
        r->pie(0, 0, 6, 4, 0, 360);
        // The source is white throughout, so a single copied pixel would show as '#'.
        std::unique_ptr<Raster> source = make(6, 4, 32);
        source->set_back_colour(0xFFFFFF);
        source->clear();
        vxp::copy_bits(*r, *source, RasterRect{0, 0, 6, 4}, 0, 0, wm::replace);
        // The key 0 matches no white pixel. The copy can therefore be stopped only by the clip,
        // not by the key.
        vxp::copy_keyed(*r, *source, RasterRect{0, 0, 6, 4}, 0, 0, 0);
        vxp::stretch_copy(*r, *source, RasterRect{0, 0, 6, 4}, RasterRect{0, 0, 6, 4});
        EXPECT_EQ(picture(*r, 0xFFFFFF), (std::vector<std::string>(4, "......")))
            << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
        // An inverted clip is kept as it was set, not reordered or cut to the buffer.
        EXPECT_EQ(r->clip(), clip);
    }
}

// Since the clip is stored as given, drawing has to intersect it with the buffer itself. Here clip
// and fill both reach far past the 3 x 2 pixels on each side.
TEST(RasterDraw, ClipBeyondTheBufferIsSafe) {
    std::unique_ptr<Raster> r = make(3, 2, 24);
    r->set_clip(RasterRect{-100, -100, 100, 100});
    r->set_colour(7);
    r->fill_rectangle(-50, -50, 50, 50);
    EXPECT_EQ(picture(*r, 7), (std::vector<std::string>(2, "###")));
}

TEST(RasterDraw, ClearIgnoresClipAndWriteMode) {
    std::unique_ptr<Raster> r = make(3, 2, 16);
    r->set_clip(RasterRect{1, 1, 2, 2});
    r->set_write_mode(wm::op_xor);
    r->set_back_colour(0x1234);
    r->clear();
    // Under op_xor a second clear would turn 0x1234 ^ 0x1234 back into 0, so the repeat shows that
    // the write mode plays no part.
    r->clear();
    EXPECT_EQ(picture(*r, 0x1234), (std::vector<std::string>(2, "###")));
}

// A pixel before and after being combined with a colour. The copy test reuses it with the source
// pixel as the colour.
struct ModeCase {
    int mode;
    std::uint32_t before, colour, after;
};

// The operands stay below 0x8000 and so fit each depth unchanged: 0x5A5A and 0x0F0F give 0x0A0A by
// and, 0x5F5F by or, and 0x5555 by xor. A single pixel and a fill must both give the same answer.
TEST(RasterDraw, WriteModesCombineWithThePixel) {
    const ModeCase cases[] = {
        {wm::replace, 0x5A5A, 0x0F0F, 0x0F0F}, {wm::op_and, 0x5A5A, 0x0F0F, 0x0A0A},
        {wm::op_or, 0x5A5A, 0x0F0F, 0x5F5F},   {wm::op_xor, 0x5A5A, 0x0F0F, 0x5555},
        {7, 0x5A5A, 0x0F0F, 0x0F0F},  // unknown modes replace
    };
    for (int bpp : depths) {
        for (const ModeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << bpp << " mode " << c.mode);
            std::unique_ptr<Raster> r = make(2, 1, bpp);
            r->set_back_colour(c.before);
            r->clear();
            r->set_colour(c.colour);
            r->set_write_mode(c.mode);
            r->pixel(0, 0);
            EXPECT_EQ(r->pixel_at(0, 0), c.after);
            // Checked before the fill below touches this pixel, to show that drawing at (0, 0)
            // left it alone.
            EXPECT_EQ(r->pixel_at(1, 0), c.before);
            r->fill_rectangle(1, 0, 2, 1);
            EXPECT_EQ(r->pixel_at(1, 0), c.after);
        }
    }
}

// Two passes in op_xor cancel out bit by bit, provided both touch the same pixels. A pixel hit
// twice within one pass would still be restored here; the tests that compare outline and arc
// pictures under op_xor catch that case.
TEST(RasterDraw, XorTwiceRestoresEveryPrimitive) {
    using Draw = void (*)(Raster&);
    // Lambdas without captures convert to plain function pointers, so a new shape needs just one
    // more entry. Several shapes reach outside the 14 x 10 raster so that clipping is covered too.
    const Draw draws[] = {
        [](Raster& r) { r.pixel(3, 4); },
        [](Raster& r) { r.line(-3, 1, 20, 9); },
        [](Raster& r) { r.line(2, 15, 2, -4); },
        [](Raster& r) { r.rectangle(1, 1, 13, 9); },
        [](Raster& r) { r.rectangle(4, 2, 5, 9); },
        [](Raster& r) { r.fill_rectangle(-2, 3, 7, 20); },
        [](Raster& r) { r.ellipse(0, 0, 15, 11); },
        [](Raster& r) { r.fill_ellipse(2, 1, 12, 10); },
        [](Raster& r) { r.arc(0, 0, 15, 11, 30, 250); },
        [](Raster& r) { r.pie(0, 0, 15, 11, 300, 45); },
    };
    for (int bpp : depths) {
        int index = 0;
        for (Draw draw : draws) {
            SCOPED_TRACE(testing::Message() << bpp << " draw " << index++);
            std::unique_ptr<Raster> r = make(14, 10, bpp);
            fill_noise(*r, 99);
            std::vector<std::uint8_t> before = bytes_of(*r);
            r->set_colour(vxp::pack_colour(r->format(), 0xFF, 0xFF, 0xFF));
            r->set_write_mode(wm::op_xor);
            draw(*r);
            // Without this check a call that draws nothing would pass the comparison after the
            // second pass.
            EXPECT_NE(bytes_of(*r), before);
            // Lines and outlines move the counter on, so it goes back to 0 to give the second pass
            // the same starting phase as the first.
            r->reset_pattern_counter();
            draw(*r);
            EXPECT_EQ(bytes_of(*r), before);
        }
    }
}

// begin_direct and end_direct nest: two begins need two ends, and fast_pixel draws nothing while
// no bracket is open. That is why pixels 1 and 2 appear, but not 0 and 3.
TEST(RasterDraw, FastPixelOnlyInsideTheBracket) {
    std::unique_ptr<Raster> r = make(4, 1, 32);
    r->set_colour(9);
    r->fast_pixel(0, 0);
    r->begin_direct();
    r->begin_direct();
    r->fast_pixel(1, 0);
    r->end_direct();
    EXPECT_TRUE(r->in_direct());
    r->fast_pixel(2, 0);
    r->end_direct();
    r->end_direct();  // unbalanced ends are harmless
    EXPECT_FALSE(r->in_direct());
    r->fast_pixel(3, 0);
    EXPECT_EQ(picture(*r, 9), (std::vector<std::string>{".##."}));
    // Inside the bracket it obeys the clip and the write mode.
    r->set_clip(RasterRect{0, 0, 2, 1});
    r->set_write_mode(wm::op_xor);
    // The surplus end above must not leave the depth below zero, or this begin would fail to open
    // the bracket. Pixel 1 is inside the clip and 9 ^ 9 clears it, while pixel 2 lies outside and
    // stays set.
    r->begin_direct();
    r->fast_pixel(1, 0);
    r->fast_pixel(2, 0);
    r->end_direct();
    EXPECT_EQ(picture(*r, 9), (std::vector<std::string>{"..#."}));
}

// ---- lines and rectangles

TEST(RasterDraw, LinesIncludeBothEndPoints) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, 0, 5, 2, {"##....", "..##..", "....##"}}, {5, 2, 0, 0, {"##....", "..##..", "....##"}},
        {1, 0, 1, 2, {".#....", ".#....", ".#...."}}, {4, 1, 4, 1, {"......", "....#.", "......"}},
        {0, 2, 2, 0, {"..#...", ".#....", "#....."}}, {5, 0, 0, 1, {"...###", "###..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        // The number of expected rows also sets the height of the raster.
        std::unique_ptr<Raster> r = make(6, int(c.expected.size()), 32);
        r->set_colour(1);
        r->line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(picture(*r, 1), c.expected);
    }
}

// Moving an end point to the clip edge and drawing from there would change the slope and the
// rounding, so clipping must skip steps of the original line instead.
TEST(RasterDraw, ClippedLinesKeepTheirPixels) {
    // The visible part of a clipped line is exactly that part of the unclipped one.
    const int lines[][4] = {
        {-7, -3, 20, 11}, {13, -2, -4, 9}, {3, -20, 9, 30}, {-1000000000, 4, 1000000000, 6}};
    for (const auto& l : lines) {
        std::unique_ptr<Raster> whole = make(40, 40, 32);
        std::unique_ptr<Raster> clipped = make(40, 40, 32);
        whole->set_colour(1);
        clipped->set_colour(1);
        // Both rasters get the same line, shifted by 10 to cross the clip. The longest one spans
        // 2,000,000,000 columns, still within an int but far too many to step through one by one.
        whole->line(l[0] + 10, l[1] + 10, l[2] + 10, l[3] + 10);
        clipped->set_clip(RasterRect{12, 12, 18, 19});
        clipped->line(l[0] + 10, l[1] + 10, l[2] + 10, l[3] + 10);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                bool inside = x >= 12 && x < 18 && y >= 12 && y < 19;
                EXPECT_EQ(clipped->pixel_at(x, y), inside ? whole->pixel_at(x, y) : 0u)
                    << x << "," << y;
            }
        }
    }
}

TEST(RasterDraw, LinePatternCarriesOverBetweenLines) {
    std::unique_ptr<Raster> r = make(8, 3, 16);
    r->set_colour(1);
    r->set_line_pattern(0x0033);  // on, on, off, off, on, on, off x 10
    r->line(0, 0, 7, 0);          // counter 0..7
    r->line(0, 1, 7, 1);          // 8..15: all off
    r->line(0, 2, 2, 2);          // 0..2 again after wrapping
    // 8 + 8 + 3 = 19 pixels have been counted, and the counter runs modulo 16, which leaves 3.
    EXPECT_EQ(r->pattern_counter(), 3u);
    r->line(3, 2, 7, 2);  // 3..7
    EXPECT_EQ(picture(*r, 1), (std::vector<std::string>{
                                  "##..##..",
                                  "........",
                                  "##..##..",
                              }));
    r->reset_pattern_counter();
    r->set_line_pattern(0x0002);
    // Bit 0 of the pattern belongs to the first pixel drawn, here x = 7. Bit 1, the only one set,
    // therefore falls on x = 6.
    r->line(7, 1, 0, 1);  // from the right: only the second pixel
    EXPECT_EQ(picture(*r, 1)[1], "......#.");
}

TEST(RasterDraw, ClippingDoesNotShiftThePattern) {
    std::unique_ptr<Raster> r = make(10, 1, 24);
    r->set_colour(1);
    r->set_line_pattern(0x5555);  // every other pixel from the first
    r->set_clip(RasterRect{3, 0, 10, 1});
    r->line(-1, 0, 9, 0);  // counter 0 at x = -1
    EXPECT_EQ(picture(*r, 1)[0], "...#.#.#.#");
    // The line has 11 pixels from x = -1 to x = 9. The four before the clip count too, which keeps
    // the pattern in phase: x = 3 has counter 4, an even value, and is drawn.
    EXPECT_EQ(r->pattern_counter(), 11u);
}

// The outline covers left to right - 1 and top to bottom - 1. For a box one pixel wide or high the
// opposite edges coincide and must be drawn once, and a box of zero width draws nothing.
TEST(RasterDraw, RectangleOutlineLeavesOutRightAndBottomEdge) {
    struct Case {
        int l, t, r, b;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, 0, 5, 3, {".####.", ".#..#.", ".####.", "......"}},
        {0, 1, 1, 4, {"......", "#.....", "#.....", "#....."}},
        {2, 2, 6, 3, {"......", "......", "..####", "......"}},
        {3, 1, 3, 4, {"......", "......", "......", "......"}},
        {-2, -2, 3, 2, {"..#...", "###...", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
        std::unique_ptr<Raster> r = make(6, 4, 15);
        r->set_colour(1);
        r->set_write_mode(wm::op_xor);  // a pixel drawn twice would vanish
        r->rectangle(c.l, c.t, c.r, c.b);
        EXPECT_EQ(picture(*r, 1), c.expected);
    }
}

// The walk counts each corner once, so a 4 x 3 box has 2 x (4 + 3) - 4 = 10 pixels. Counters 0 and
// 2 fall on (0, 0) and (2, 0), 4 on (3, 1), 6 on (2, 2) and 8 on (0, 2).
TEST(RasterDraw, RectangleOutlineWalksClockwiseWithThePattern) {
    std::unique_ptr<Raster> r = make(4, 3, 32);
    r->set_colour(1);
    // Ten perimeter pixels: top 0-3, right 4-5, bottom 6-8 (right to left),
    // left 9.
    r->set_line_pattern(0x0155);  // 0, 2, 4, 6, 8
    r->rectangle(0, 0, 4, 3);
    EXPECT_EQ(picture(*r, 1), (std::vector<std::string>{
                                  "#.#.",
                                  "...#",
                                  "#.#.",
                              }));
    EXPECT_EQ(r->pattern_counter(), 10u);
}

// The fill from (1, 1) to (4, 3) covers three columns and two rows. An inverted rectangle counts
// as empty; its corners are not swapped.
TEST(RasterDraw, FillsLeaveOutRightAndBottomEdge) {
    std::unique_ptr<Raster> r = make(5, 4, 24);
    r->set_colour(3);
    r->fill_rectangle(1, 1, 4, 3);
    r->fill_rectangle(4, 0, 4, 4);  // empty
    r->fill_rectangle(3, 3, 1, 1);  // inverted
    EXPECT_EQ(picture(*r, 3), (std::vector<std::string>{
                                  ".....",
                                  ".###.",
                                  ".###.",
                                  ".....",
                              }));
}

// ---- ellipses, arcs and pies

TEST(RasterDraw, EllipsesFillTheirBox) {
    std::unique_ptr<Raster> r = make(9, 7, 32);
    r->set_colour(1);
    r->fill_ellipse(0, 0, 9, 7);
    EXPECT_EQ(picture(*r, 1), (std::vector<std::string>{
                                  "..#####..",
                                  ".#######.",
                                  "#########",
                                  "#########",
                                  "#########",
                                  ".#######.",
                                  "..#####..",
                              }));
    std::unique_ptr<Raster> o = make(9, 7, 32);
    o->set_colour(1);
    // With op_xor an outline pixel plotted by two mirrored quarters would cancel itself and leave
    // a gap in the picture.
    o->set_write_mode(wm::op_xor);
    o->ellipse(0, 0, 9, 7);
    EXPECT_EQ(picture(*o, 1), (std::vector<std::string>{
                                  "..#####..",
                                  ".#.....#.",
                                  "#.......#",
                                  "#.......#",
                                  "#.......#",
                                  ".#.....#.",
                                  "..#####..",
                              }));
}

// Sizes from 1 to 12 include odd ones, whose centre lies on a pixel, and even ones, whose centre
// lies between two. The raster is one pixel larger on each side so that a fill leaving its box
// becomes visible.
TEST(RasterDraw, EllipsesAreSymmetricAndOutlinesLieOnTheFill) {
    for (int w = 1; w <= 12; ++w) {
        for (int h = 1; h <= 12; ++h) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            std::unique_ptr<Raster> fill = make(w + 2, h + 2, 32);
            std::unique_ptr<Raster> outline = make(w + 2, h + 2, 32);
            fill->set_colour(1);
            outline->set_colour(1);
            fill->fill_ellipse(1, 1, w + 1, h + 1);
            outline->ellipse(1, 1, w + 1, h + 1);
            for (int y = 0; y < h + 2; ++y) {
                for (int x = 0; x < w + 2; ++x) {
                    std::uint32_t f = fill->pixel_at(x, y);
                    bool in_box = x >= 1 && x <= w && y >= 1 && y <= h;
                    if (!in_box) {
                        EXPECT_EQ(f, 0u) << x << "," << y;
                    }
                    // The box covers columns 1 to w, so column x mirrors to w + 1 - x; with w = 4,
                    // column 1 pairs with 4 and 2 with 3. Rows mirror the same way with h.
                    EXPECT_EQ(f, fill->pixel_at(w + 1 - x, y));
                    EXPECT_EQ(f, fill->pixel_at(x, h + 1 - y));
                    // Only this direction is asserted: an outline pixel must also be in the fill,
                    // while a filled pixel may well be inside the outline.
                    if (outline->pixel_at(x, y)) {
                        EXPECT_EQ(f, 1u) << x << "," << y;
                    }
                }
            }
            // The widest row and column reach the box's edges.
            int cy = 1 + h / 2, cx = 1 + w / 2;
            // For an even size the index is the second of the two middle ones: h = 4 gives row 3.
            EXPECT_EQ(fill->pixel_at(1, cy), 1u);
            EXPECT_EQ(fill->pixel_at(w, cy), 1u);
            EXPECT_EQ(fill->pixel_at(cx, 1), 1u);
            EXPECT_EQ(fill->pixel_at(cx, h), 1u);
        }
    }
}

// Clipping may hide pixels of the outline but must not change the box it is computed from.
TEST(RasterDraw, ClippedEllipseKeepsItsShape) {
    std::unique_ptr<Raster> whole = make(20, 20, 32);
    std::unique_ptr<Raster> clipped = make(20, 20, 32);
    whole->set_colour(1);
    clipped->set_colour(1);
    whole->ellipse(-6, 2, 17, 25);
    clipped->set_clip(RasterRect{3, 5, 20, 15});
    clipped->ellipse(-6, 2, 17, 25);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The clip's right bound is the raster's own width, 20, so x needs no upper test.
            bool inside = x >= 3 && y >= 5 && y < 15;
            EXPECT_EQ(clipped->pixel_at(x, y), inside ? whole->pixel_at(x, y) : 0u);
        }
    }
}

TEST(RasterDraw, HugeShapesAreClippedCheaply) {
    // Coordinates far outside the buffer must neither overflow nor walk every pixel.
    std::unique_ptr<Raster> r = make(6, 4, 32);
    r->set_colour(1);
    // The box is 4,000,000,000 pixels wide. Its corners fit an int but their difference does not,
    // so sizes have to be computed in 64 bits.
    r->rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(picture(*r, 1), (std::vector<std::string>(4, "......")));
    // Half the width squared is already 4 x 10^18, against a signed 64-bit limit of about 9.2 x
    // 10^18, so further products of such terms need care.
    r->fill_ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(picture(*r, 1), (std::vector<std::string>(4, "######")));
    // The buffer lies just below and right of the centre: inside the fill, far
    // from the outline, at angles between 270 and 360 degrees.
    std::unique_ptr<Raster> e = make(6, 4, 32);
    e->set_colour(1);
    e->ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
    e->pie(-2000000000, -2000000000, 2000000000, 2000000000, 0, 90);
    EXPECT_EQ(picture(*e, 1), (std::vector<std::string>(4, "......")));
    e->pie(-2000000000, -2000000000, 2000000000, 2000000000, 270, 360);
    EXPECT_EQ(picture(*e, 1), (std::vector<std::string>(4, "######")));
}

// Angles in degrees, growing counter-clockwise, with the picture expected in a 5 x 5 box. The arc
// and the pie tests share it.
struct ArcCase {
    int start, end;
    std::vector<std::string> expected;
};

// The 5 × 5 circle's outline is
//   .###.
//   #...#
//   #...#
//   #...#
//   .###.
// and its pixel centres lie at 0, 26.6, 63.4, 90, 116.6 ... degrees.
TEST(RasterDraw, ArcsRunCounterClockwiseFromThreeOClock) {
    // Both end angles are included, so the pixel at 90 degrees appears in the first two arcs.
    // Negative angles wrap, making -90 to 0 the same as 270 to 360, and 315 to 45 passes through
    // 0. The pairs 0, 360 and 45, 45 both become equal angles modulo 360, so the sweep must be
    // judged before reduction: a full turn draws the whole outline, no sweep draws nothing.
    const ArcCase cases[] = {
        {0, 90, {"..##.", "....#", "....#", ".....", "....."}},
        {90, 180, {".##..", "#....", "#....", ".....", "....."}},
        {180, 270, {".....", ".....", "#....", "#....", ".##.."}},
        {270, 360, {".....", ".....", "....#", "....#", "..##."}},
        {-90, 0, {".....", ".....", "....#", "....#", "..##."}},
        {315, 45, {".....", "....#", "....#", "....#", "....."}},
        {0, 360, {".###.", "#...#", "#...#", "#...#", ".###."}},
        {45, 45, {".....", ".....", ".....", ".....", "....."}},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        std::unique_ptr<Raster> r = make(5, 5, 16);
        r->set_colour(1);
        r->set_write_mode(wm::op_xor);
        r->arc(0, 0, 5, 5, c.start, c.end);
        EXPECT_EQ(picture(*r, 1), c.expected);
    }
}

// A sweep of one full turn from any angle, or of two turns as in the pie from -720 to 0, must
// match the plain ellipse exactly, with no seam at the start angle.
TEST(RasterDraw, WholeArcIsTheEllipse) {
    std::unique_ptr<Raster> a = make(11, 8, 32);
    std::unique_ptr<Raster> e = make(11, 8, 32);
    a->set_colour(1);
    e->set_colour(1);
    a->arc(0, 0, 11, 8, 17, 17 + 360);
    e->ellipse(0, 0, 11, 8);
    EXPECT_EQ(picture(*a, 1), picture(*e, 1));
    std::unique_ptr<Raster> p = make(11, 8, 32);
    std::unique_ptr<Raster> f = make(11, 8, 32);
    p->set_colour(1);
    f->set_colour(1);
    p->pie(0, 0, 11, 8, -720, 0);
    f->fill_ellipse(0, 0, 11, 8);
    EXPECT_EQ(picture(*p, 1), picture(*f, 1));
}

// The sector includes its centre and both bounding radii. The last case sweeps 270 degrees: beyond
// a half turn a pixel belongs if it lies on the inner side of either radius, while up to 180
// degrees it must satisfy both.
TEST(RasterDraw, PiesFillTheirSector) {
    const ArcCase cases[] = {
        {0, 90, {"..##.", "..###", "..###", ".....", "....."}},
        {180, 270, {".....", ".....", "###..", "###..", ".##.."}},
        {90, 360, {".##..", "###..", "#####", "#####", ".###."}},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        std::unique_ptr<Raster> r = make(5, 5, 24);
        r->set_colour(1);
        r->pie(0, 0, 5, 5, c.start, c.end);
        EXPECT_EQ(picture(*r, 1), c.expected);
    }
}

// ---- copies

TEST(RasterCopy, BitCopyClipsAtBothEnds) {
    std::unique_ptr<Raster> source = make(4, 3, 32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The values run from 0x11 at (0, 0) to 0x34 at (3, 2). They are distinct and never 0,
            // so a pixel copied from the wrong place cannot pass for the right one or for an
            // untouched one.
            source->set_colour(std::uint32_t(0x10 * (y + 1) + x + 1));
            source->pixel(x, y);
        }
    }
    // A source rectangle, the destination point for its upper left corner, and the destination's
    // clip.
    struct Case {
        RasterRect source_rect;
        int x, y;
        RasterRect clip;
    };
    const Case cases[] = {
        {{0, 0, 4, 3}, 1, 1, {0, 0, 6, 5}}, {{0, 0, 4, 3}, -2, -1, {0, 0, 6, 5}},
        {{0, 0, 4, 3}, 4, 3, {0, 0, 6, 5}}, {{-2, -1, 6, 5}, 0, 0, {0, 0, 6, 5}},
        {{1, 1, 3, 3}, 2, 0, {0, 0, 6, 5}}, {{0, 0, 4, 3}, 0, 0, {1, 1, 3, 2}},
        {{3, 2, 1, 0}, 0, 0, {0, 0, 6, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        std::unique_ptr<Raster> d = make(6, 5, 32);
        d->set_clip(c.clip);
        vxp::copy_bits(*d, *source, c.source_rect, c.x, c.y, wm::replace);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                // Maps a destination pixel back to its source. For the rectangle starting at (-2,
                // -1) and copied to (0, 0), the pixel (2, 1) maps to (0, 0): cutting off the part
                // outside the source must move the destination along, not pull the picture to the
                // corner.
                int sx = x - c.x + c.source_rect.left, sy = y - c.y + c.source_rect.top;
                bool copied = x >= c.clip.left && x < c.clip.right && y >= c.clip.top &&
                              y < c.clip.bottom && sx >= c.source_rect.left &&
                              sx < c.source_rect.right && sy >= c.source_rect.top &&
                              sy < c.source_rect.bottom && sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                EXPECT_EQ(d->pixel_at(x, y), copied ? source->pixel_at(sx, sy) : 0u)
                    << x << "," << y;
            }
        }
    }
}

// The mode is an argument of the copy and not the one set on the raster, so no call to
// set_write_mode is needed here.
TEST(RasterCopy, BitCopyCombinesInTheWriteMode) {
    const ModeCase cases[] = {
        {wm::replace, 0x5A5A, 0x0F0F, 0x0F0F},
        {wm::op_and, 0x5A5A, 0x0F0F, 0x0A0A},
        {wm::op_or, 0x5A5A, 0x0F0F, 0x5F5F},
        {wm::op_xor, 0x5A5A, 0x0F0F, 0x5555},
    };
    for (int bpp : depths) {
        for (const ModeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << bpp << " mode " << c.mode);
            std::unique_ptr<Raster> s = make(3, 2, bpp);
            std::unique_ptr<Raster> d = make(3, 2, bpp);
            s->set_back_colour(c.colour);
            s->clear();
            d->set_back_colour(c.before);
            d->clear();
            // Two by two pixels land on columns 1 and 2, which leaves column 0 with its old value.
            vxp::copy_bits(*d, *s, RasterRect{0, 0, 2, 2}, 1, 0, c.mode);
            EXPECT_EQ(d->pixel_at(0, 0), c.before);
            EXPECT_EQ(d->pixel_at(1, 1), c.after);
            EXPECT_EQ(d->pixel_at(2, 0), c.after);
        }
    }
}

// Each channel is either 0 or full, since these values survive all 16 pairs of depths without
// rounding. The expected pixel can then be packed directly in the destination's format.
TEST(RasterCopy, BitCopyConvertsBetweenFormats) {
    for (int from : depths) {
        for (int to : depths) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            std::unique_ptr<Raster> s = make(2, 1, from);
            std::unique_ptr<Raster> d = make(2, 1, to);
            s->set_colour(vxp::pack_colour(s->format(), 0xFF, 0x00, 0xFF));
            s->pixel(0, 0);
            s->set_colour(vxp::pack_colour(s->format(), 0x00, 0xFF, 0x00));
            s->pixel(1, 0);
            vxp::copy_bits(*d, *s, RasterRect{0, 0, 2, 1}, 0, 0, wm::replace);
            EXPECT_EQ(d->pixel_at(0, 0), vxp::pack_colour(d->format(), 0xFF, 0x00, 0xFF));
            EXPECT_EQ(d->pixel_at(1, 0), vxp::pack_colour(d->format(), 0x00, 0xFF, 0x00));
        }
    }
}

// When source and destination share a buffer, the copy must run so that no pixel is overwritten
// before it is read. Moving rows 1 to 4 down by 2 puts row 1 onto row 3, so row 3 has to be read
// first; moving up needs the opposite order. The shifts sideways pose the same problem within a
// row.
TEST(RasterCopy, OverlappingCopyWithinOneBuffer) {
    struct Case {
        int dx, dy;
    };
    for (Case c : {Case{1, 1}, Case{-1, -1}, Case{2, 0}, Case{-2, 0}, Case{0, 2}, Case{0, -2}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        std::unique_ptr<Raster> r = make(6, 6, 24);
        std::unique_ptr<Raster> expected = make(6, 6, 24);
        fill_noise(*r, 7);
        vxp::copy_bits(*expected, *r, RasterRect{0, 0, 6, 6}, 0, 0, wm::replace);
        // A snapshot in a buffer of its own, because the copy of r onto itself below changes r.
        // The expected picture is made from it without any overlap.
        std::unique_ptr<Raster> original = make(6, 6, 24);
        vxp::copy_bits(*original, *r, RasterRect{0, 0, 6, 6}, 0, 0, wm::replace);
        vxp::copy_bits(*expected, *original, RasterRect{1, 1, 5, 5}, 1 + c.dx, 1 + c.dy,
                       wm::replace);
        vxp::copy_bits(*r, *r, RasterRect{1, 1, 5, 5}, 1 + c.dx, 1 + c.dy, wm::replace);
        // Pixels are compared rather than bytes because the noise also filled the row padding of
        // r.
        EXPECT_EQ(pixels_of(*r), pixels_of(*expected));
        // The same through the per-pixel path of a write mode.
        std::unique_ptr<Raster> x = make(6, 6, 24);
        vxp::copy_bits(*x, *original, RasterRect{0, 0, 6, 6}, 0, 0, wm::replace);
        std::unique_ptr<Raster> xe = make(6, 6, 24);
        vxp::copy_bits(*xe, *original, RasterRect{0, 0, 6, 6}, 0, 0, wm::replace);
        vxp::copy_bits(*xe, *original, RasterRect{1, 1, 5, 5}, 1 + c.dx, 1 + c.dy, wm::op_or);
        vxp::copy_bits(*x, *x, RasterRect{1, 1, 5, 5}, 1 + c.dx, 1 + c.dy, wm::op_or);
        EXPECT_EQ(pixels_of(*x), pixels_of(*xe));
    }
}

// The key is in the source's format and is compared before the pixel is converted, as the loop
// over destination depths shows. Both sides are masked: 0xAB00FF00 and 0x0000FF00 agree in their
// low 24 bits, and at 15 bits 0x83E0 & 0x7FFF is 0x03E0.
TEST(RasterCopy, KeyedCopyComparesRgbBitsOnly) {
    struct Case {
        int bpp;
        std::uint32_t keyed_pixel;  // the key colour with dirty unused bits
        std::uint32_t key;
        std::uint32_t other;
    };
    const Case cases[] = {
        {32, 0xAB00FF00, 0x0000FF00, 0x00FF0000},
        {32, 0x0000FF00, 0xCD00FF00, 0x00FF0000},  // a dirty key matches a clean pixel
        {15, 0x83E0, 0x03E0, 0x7C00},
        {16, 0x07E0, 0x07E0, 0xF800},
        {24, 0x00FF00, 0x00FF00, 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " " << c.keyed_pixel);
        std::unique_ptr<Raster> s = make(3, 1, c.bpp);
        s->set_colour(c.keyed_pixel);
        s->pixel(0, 0);
        s->pixel(2, 0);
        s->set_colour(c.other);
        s->pixel(1, 0);
        for (int to : depths) {
            std::unique_ptr<Raster> d = make(3, 1, to);
            d->set_back_colour(vxp::pack_colour(d->format(), 1, 2, 3));
            d->clear();
            // Read back from the raster so that the value is already in this destination's format.
            std::uint32_t back = d->back_colour();
            vxp::copy_keyed(*d, *s, RasterRect{0, 0, 3, 1}, 0, 0, c.key);
            EXPECT_EQ(d->pixel_at(0, 0), back) << to;
            EXPECT_EQ(d->pixel_at(2, 0), back) << to;
            EXPECT_EQ(d->pixel_at(1, 0), vxp::convert_pixel(s->format(), d->format(), c.other))
                << to;
        }
    }
}

// A source whose pixel (x, y) has value 1 + x + 16 y.
std::unique_ptr<Raster> numbered(int w, int h) {
    // The values stay distinct while w is at most 16, and none is 0, so each copied pixel tells
    // where it came from.
    std::unique_ptr<Raster> s = make(w, h, 32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            s->set_colour(std::uint32_t(1 + x + 16 * y));
            s->pixel(x, y);
        }
    }
    return s;
}

// A destination pixel takes the source pixel that contains its centre, with no blending. From 2
// columns to 8, column 3 has its centre at 3.5 x 2 / 8 = 0.875 and takes source column 0, while
// column 4, at 1.125, takes column 1.
TEST(RasterCopy, StretchTakesThePixelUnderEachCentre) {
    std::unique_ptr<Raster> s = numbered(4, 2);
    std::unique_ptr<Raster> up = make(8, 4, 32);
    vxp::stretch_copy(*up, *s, RasterRect{0, 0, 2, 2}, RasterRect{0, 0, 8, 4});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(up->pixel_at(x, y), s->pixel_at(x / 4, y / 2));
    }
    std::unique_ptr<Raster> down = make(2, 1, 32);
    vxp::stretch_copy(*down, *s, RasterRect{0, 0, 4, 2}, RasterRect{0, 0, 2, 1});
    // Centres at source x 1 and 3, y 1.
    EXPECT_EQ(down->pixel_at(0, 0), s->pixel_at(1, 1));
    EXPECT_EQ(down->pixel_at(1, 0), s->pixel_at(3, 1));
    // Into another format.
    std::unique_ptr<Raster> d16 = make(4, 2, 16);
    vxp::stretch_copy(*d16, *s, RasterRect{0, 0, 4, 2}, RasterRect{0, 0, 4, 2});
    // The pixel (2, 1) holds 19, a blue of 0x13, of which 16 bits keep only 0x13 >> 3 = 2.
    // Comparing with the unconverted value would fail.
    EXPECT_EQ(d16->pixel_at(2, 1), vxp::convert_pixel(s->format(), d16->format(), 1 + 2 + 16));
}

// The scale must come from the full destination rectangle and not from its visible part. Column 0
// of the raster is column 3 of the 17: its centre maps to 3.5 x 5 / 17 = 1.03, source column 1,
// whereas a mapping restarted at the visible edge would give column 0.
TEST(RasterCopy, StretchClippedAtEveryEdgeKeepsTheMapping) {
    std::unique_ptr<Raster> s = numbered(5, 3);
    const RasterRect destination{-3, -2, 14, 9};
    std::unique_ptr<Raster> whole = make(14, 9, 32);
    // The reference: the same stretch into a buffer large enough to hold it all.
    std::unique_ptr<Raster> big = make(17, 11, 32);
    vxp::stretch_copy(*big, *s, RasterRect{0, 0, 5, 3}, RasterRect{0, 0, 17, 11});
    const RasterRect clips[] = {{0, 0, 14, 9}, {4, 0, 14, 9}, {0, 3, 14, 9},
                                {0, 0, 7, 9},  {0, 0, 14, 5}, {2, 1, 9, 6}};
    for (const RasterRect& clip : clips) {
        SCOPED_TRACE(testing::Message()
                     << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom);
        std::unique_ptr<Raster> d = make(14, 9, 32);
        d->set_clip(clip);
        vxp::stretch_copy(*d, *s, RasterRect{0, 0, 5, 3}, destination);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 14; ++x) {
                bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                // The destination starts at (-3, -2), so the raster's (0, 0) corresponds to (3, 2)
                // in the reference.
                EXPECT_EQ(d->pixel_at(x, y), inside ? big->pixel_at(x + 3, y + 2) : 0u)
                    << x << "," << y;
            }
        }
    }
}

TEST(RasterCopy, StretchNeverReadsOutsideTheSource) {
    std::unique_ptr<Raster> s = numbered(2, 2);
    std::unique_ptr<Raster> d = make(4, 4, 32);
    // Half of this source rectangle lies outside the buffer: those pixels stay.
    vxp::stretch_copy(*d, *s, RasterRect{-1, 0, 1, 2}, RasterRect{0, 0, 4, 4});
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(d->pixel_at(0, y), 0u);
        EXPECT_EQ(d->pixel_at(1, y), 0u);
        EXPECT_EQ(d->pixel_at(2, y), s->pixel_at(0, y / 2));
        EXPECT_EQ(d->pixel_at(3, y), s->pixel_at(0, y / 2));
    }
}

// Without the last argument a stretch copies each pixel, and with a pointer to a key the matching
// ones are skipped. Each source column covers two destination columns, and the key is matched on
// the colour bits alone.
TEST(RasterCopy, StretchWithKeyLeavesKeyedPixels) {
    std::unique_ptr<Raster> s = make(2, 1, 32);
    s->set_colour(0x7F00FF00);  // key colour, dirty unused byte
    s->pixel(0, 0);
    s->set_colour(0x00FF0000);
    s->pixel(1, 0);
    std::unique_ptr<Raster> d = make(4, 1, 32);
    d->set_back_colour(5);
    d->clear();
    std::uint32_t key = 0x0000FF00;
    vxp::stretch_copy(*d, *s, RasterRect{0, 0, 2, 1}, RasterRect{0, 0, 4, 1}, &key);
    EXPECT_EQ(d->pixel_at(0, 0), 5u);
    EXPECT_EQ(d->pixel_at(1, 0), 5u);
    EXPECT_EQ(d->pixel_at(2, 0), 0x00FF0000u);
    EXPECT_EQ(d->pixel_at(3, 0), 0x00FF0000u);
}

// The source lies inside the destination, so writing in place would spoil it: column 1 receives
// the value of column 0 before columns 2 and 3 have read it. The result must equal a stretch from
// a separate, unchanged copy.
TEST(RasterCopy, StretchOntoItself) {
    std::unique_ptr<Raster> r = numbered(4, 4);
    std::unique_ptr<Raster> copy = numbered(4, 4);
    std::unique_ptr<Raster> expected = numbered(4, 4);
    vxp::stretch_copy(*expected, *copy, RasterRect{0, 0, 2, 2}, RasterRect{0, 0, 4, 4});
    vxp::stretch_copy(*r, *r, RasterRect{0, 0, 2, 2}, RasterRect{0, 0, 4, 4});
    EXPECT_EQ(bytes_of(*r), bytes_of(*expected));
}

}  // namespace

namespace {

// Compares each fill with the same row worked out byte by byte here, over 486 pairs of start and
// length per case, length 0 included.
TEST(RasterDraw, FilledRowsMatchAPixelByPixelFillAtEveryStartAndLength) {
    // Fills go in blocks: every start and length around the block size must
    // still write exactly the row's own pixels, at each depth and mode.
    struct Case {
        int bits;
        int mode;
    };
    const Case cases[] = {
        {32, wm::replace}, {32, wm::op_xor}, {24, wm::replace}, {16, wm::replace}, {15, wm::op_or}};
    const int width = 45;
    for (const Case& c : cases) {
        for (int left = 0; left < 12; ++left) {
            for (int length = 0; left + length <= width; ++length) {
                auto r = Raster::create(width, 3, c.bits);
                ASSERT_TRUE(r);
                // A pattern under the row shows any byte written outside it.
                for (std::int64_t i = 0; i < r->stride() * 3; ++i)
                    r->data()[i] = static_cast<std::uint8_t>(i * 7 + 1);
                std::vector<std::uint8_t> expected(r->data(), r->data() + r->stride() * 3);
                // The shift needs a 64-bit 1, since shifting a 32-bit value by 32 is undefined.
                // The mask keeps the colour within the depth, for example 0x43D4 at 15 bits.
                const std::uint32_t colour = 0xA1B2C3D4u & ((1ull << c.bits) - 1);
                r->set_colour(colour);
                r->set_write_mode(c.mode);
                // Row 1 of three is filled, so the patterned rows above and below show a block
                // that runs too far at either end.
                r->fill_rectangle(left, 1, left + length, 2);
                const int bytes = vxp::bytes_per_pixel(c.bits);
                for (int x = left; x < left + length; ++x) {
                    std::uint8_t* p = expected.data() + r->stride() + x * bytes;
                    std::uint32_t old = 0;
                    // Puts the old pixel together with the low byte first, matching the raster's
                    // memory order; the new value is split the same way below.
                    for (int b = 0; b < bytes; ++b) old |= std::uint32_t(p[b]) << (8 * b);
                    const std::uint32_t v = c.mode == wm::op_xor  ? old ^ colour
                                            : c.mode == wm::op_or ? old | colour
                                                                  : colour;
                    for (int b = 0; b < bytes; ++b) p[b] = std::uint8_t(v >> (8 * b));
                }
                // ASSERT stops at the first mismatch, because one error would otherwise repeat
                // over hundreds of starts and lengths.
                ASSERT_EQ(0, std::memcmp(expected.data(), r->data(), expected.size()))
                    << c.bits << " bits, mode " << c.mode << ", from " << left << " for " << length;
            }
        }
    }
}

}  // namespace

namespace {

// Compares horizontal and vertical lines with an XOR done pixel by pixel. The cases run both ways,
// cross the clip, consist of one point, or miss it entirely; the last one starts at y = 12,
// exactly the first row outside.
TEST(RasterDraw, SolidStraightLinesWriteEachPixelBetweenTheirEndsInsideTheClip) {
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {2, 3, 17, 3},  {17, 3, 2, 3},  {-9, 5, 40, 5}, {40, 5, -9, 5}, {4, 0, 4, 11},
        {4, 11, 4, 0},  {6, -7, 6, 30}, {6, 30, 6, -7}, {1, 1, 1, 1},   {3, -1, 12, -1},
        {-3, 4, -3, 9}, {20, 2, 25, 2}, {9, 12, 9, 15},
    };
    const RasterRect clip{1, 1, 19, 12};
    for (int bits : {32, 24, 16}) {
        for (const Case& c : cases) {
            auto r = Raster::create(21, 14, bits);
            ASSERT_TRUE(r);
            for (std::int64_t i = 0; i < r->stride() * 14; ++i)
                r->data()[i] = static_cast<std::uint8_t>(i * 5 + 3);
            auto expected = Raster::create(21, 14, bits);
            // One copy of the whole buffer is enough because both rasters have the same size and
            // depth, hence the same stride.
            std::memcpy(expected->data(), r->data(), r->stride() * 14);
            const std::uint32_t colour = 0x5A3C;
            // Since the lines are straight, the box spanned by the two end points is the line
            // itself, whichever end comes first.
            for (int y = std::min(c.y1, c.y2); y <= std::max(c.y1, c.y2); ++y) {
                for (int x = std::min(c.x1, c.x2); x <= std::max(c.x1, c.x2); ++x) {
                    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
                        continue;
                    // The expected raster has no clip or write mode set. The XOR is computed here
                    // and stored as a plain colour, so it does not depend on the mode under test.
                    expected->set_colour(expected->pixel_at(x, y) ^ colour);
                    expected->pixel(x, y);
                }
            }
            r->set_clip(clip);
            r->set_colour(colour);
            r->set_write_mode(wm::op_xor);
            r->reset_pattern_counter();
            r->line(c.x1, c.y1, c.x2, c.y2);
            EXPECT_EQ(0, std::memcmp(expected->data(), r->data(), r->stride() * 14))
                << bits << " bits, " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
            const int n = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
            // A line of n steps has n + 1 pixels, and the clipped ones count as well: from x = -9
            // to 40 there are 50, which leaves 50 % 16 = 2. Even a line wholly outside the clip
            // moves the counter on.
            EXPECT_EQ(r->pattern_counter(), unsigned(n + 1) % 16u);
        }
    }
}

}  // namespace
