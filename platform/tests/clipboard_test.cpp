// The headless clipboard (text and bitmaps) and the conversions at its boundary.

#include "platform/clipboard.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/raster.h"
#include "platform/window_system.h"

namespace {

using namespace vxp;

// Checks the clipboard kept in memory and the two text conversions at its edge, without a display.
// The fixture resets that shared clipboard around each of its tests, while the conversion tests
// call plain functions and need no fixture. Text goes in as a zero-ended Windows-1252 block with
// CR LF line ends, is held as UTF-8 with LF, and is converted back when read. Text calls need an
// open clipboard, so the tests follow the order open, empty or set or get, close. Bitmaps are
// drawn into a raster, stored as RGB and also decoded again from the PNG offered.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { reset_headless_clipboard(); }
    void TearDown() override { reset_headless_clipboard(); }
};

TEST(ClipboardConvert, ToTheSystem) {
    struct Case {
        std::string block;
        std::string utf8;
    };
    // The explicit lengths keep the zeros inside the blocks. Only a CR directly before an LF is
    // dropped: in "a\r\r\nb" the first CR stays and the pair becomes LF, giving "a\r\nb", while
    // "a\n\rb" has no such pair and passes unchanged.
    const Case cases[] = {
        {std::string("a\r\nb\0", 5), "a\nb"},
        {std::string("a\rb\0", 4), "a\rb"},
        {std::string("a\r\r\nb\0", 6), "a\r\nb"},
        {std::string("a\n\rb\0", 5), "a\n\rb"},
        {std::string("\r\n\r\n\0", 5), "\n\n"},
        {std::string("end\r\0", 5), "end\r"},
        {std::string("caf\xe9 \x80 \x93x\x94\0", 10),
         "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d"},
        // Up to the first zero; all of a block without one.
        {std::string("ab\0cd", 5), "ab"},
        {std::string("abc", 3), "abc"},
        {std::string("", 0), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clipboard_text_to_system(c.block.data(), c.block.size()), c.utf8);
    }
}

TEST(ClipboardConvert, FromTheSystem) {
    struct Case {
        std::string utf8;
        std::string block;
    };
    const Case cases[] = {
        {"a\nb", std::string("a\r\nb\0", 5)},
        {"a\rb", std::string("a\rb\0", 4)},
        {"a\r\nb", std::string("a\r\r\nb\0", 6)},
        {"", std::string("\0", 1)},
        {"caf\xc3\xa9 \xe2\x82\xac", std::string("caf\xe9 \x80\0", 7)},
        // Characters outside Windows-1252, and bytes that are no UTF-8.
        {"snow\xe2\x98\x83", std::string("snow?\0", 6)},
        {"\xf0\x9f\x98\x80!", std::string("?!\0", 3)},
        {"\xff\xfe", std::string("??\0", 3)},
        {"x\xc3", std::string("x?\0", 3)},
        {"\xe2\x82", std::string("??\0", 3)},
        {"\xc0\xaf", std::string("??\0", 3)},
        {"\xed\xa0\x80", std::string("???\0", 4)},
        {std::string("a\0b", 3), std::string("a?b\0", 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(clipboard_text_from_system(c.utf8), c.block) << c.utf8;
}

TEST_F(ClipboardTest, SetThenGetThroughTheSystemForm) {
    ASSERT_TRUE(open_clipboard());
    // Seven bytes, counting the closing zero, which the block read back must have as well.
    const std::string block("a\r\nb \x80\0", 7);
    ASSERT_TRUE(set_clipboard_text(block.data(), block.size()));
    ASSERT_TRUE(close_clipboard());
    EXPECT_TRUE(clipboard_has_text());
    EXPECT_EQ(headless_clipboard_text(), "a\nb \xe2\x82\xac");

    ASSERT_TRUE(open_clipboard());
    std::string back;
    ASSERT_TRUE(get_clipboard_text(back));
    EXPECT_EQ(back, block);
    ASSERT_TRUE(close_clipboard());
}

TEST_F(ClipboardTest, OpeningIsOneAtATime) {
    // While the clipboard is closed, reading, setting, emptying and closing are all refused.
    std::string block;
    EXPECT_FALSE(get_clipboard_text(block));
    EXPECT_FALSE(set_clipboard_text("x", 2));
    EXPECT_FALSE(empty_clipboard());
    EXPECT_FALSE(close_clipboard());
    ASSERT_TRUE(open_clipboard());
    // The refused second open must not disturb the first one, which is still open and closes
    // normally below.
    EXPECT_FALSE(open_clipboard());
    EXPECT_EQ(get_last_error(), error::invalid_handle);
    EXPECT_TRUE(clipboard_is_open());
    EXPECT_TRUE(close_clipboard());
    EXPECT_FALSE(clipboard_is_open());
}

TEST_F(ClipboardTest, EmptyingAndEmptyTextLeaveNoText) {
    set_headless_clipboard_text("from another program");
    EXPECT_TRUE(clipboard_has_text());
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(empty_clipboard());
    // Filled beforehand to show that a failed read clears the caller's string instead of leaving
    // old text in it.
    std::string block = "stale";
    EXPECT_FALSE(get_clipboard_text(block));
    EXPECT_TRUE(block.empty());
    // A block holding just its closing zero is accepted, yet counts as no text.
    ASSERT_TRUE(set_clipboard_text("\0", 1));
    ASSERT_TRUE(close_clipboard());
    EXPECT_FALSE(clipboard_has_text());
}

// ---- bitmaps

// A raster of the depth whose pixel (x, y) has the colour (x * 40, y * 50, 7).
std::unique_ptr<Raster> ramp(int width, int height, int bits) {
    std::unique_ptr<Raster> r = Raster::create(width, height, bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The casts do not wrap while x is at most 6 and y at most 5; larger rasters would
            // repeat colours.
            r->set_colour(pack_colour(r->format(), static_cast<std::uint8_t>(x * 40),
                                      static_cast<std::uint8_t>(y * 50), 7));
            r->pixel(x, y);
        }
    return r;
}

TEST_F(ClipboardTest, ABitmapIsKeptAsRgbAndOfferedAsPng) {
    for (int bits : {15, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        // The fixture resets once per test, not per depth, so without this a bitmap from the
        // previous depth could satisfy the checks.
        reset_headless_clipboard();
        const std::unique_ptr<Raster> raster = ramp(5, 3, bits);
        ASSERT_TRUE(open_clipboard());
        ASSERT_TRUE(empty_clipboard());
        ASSERT_TRUE(set_clipboard_bitmap(*raster));
        ASSERT_TRUE(close_clipboard());
        EXPECT_TRUE(clipboard_has_bitmap());
        EXPECT_FALSE(clipboard_has_text());
        ClipboardBitmap back;
        // Unlike text, the bitmap is read here after the clipboard has been closed.
        ASSERT_TRUE(get_clipboard_bitmap(back));
        ASSERT_EQ(back.width, 5);
        ASSERT_EQ(back.height, 3);
        // The expected pixels come from the raster, not from the ramp's formula, because 15 and 16
        // bit pixels cannot hold all eight bits of a component.
        const ClipboardBitmap want = clipboard_bitmap_from_raster(*raster);
        EXPECT_EQ(back.rgb, want.rgb);
        // Widened components: the depth's own colour of each pixel.
        std::uint8_t r, g, b;
        unpack_colour(raster->format(), raster->pixel_at(4, 2), &r, &g, &b);
        EXPECT_EQ(back.rgb[(2 * 5 + 4) * 3 + 0], r);
        EXPECT_EQ(back.rgb[(2 * 5 + 4) * 3 + 1], g);
        EXPECT_EQ(back.rgb[(2 * 5 + 4) * 3 + 2], b);

        // What another program pastes decodes to the same pixels.
        const std::string png = headless_clipboard_png();
        // The 1 makes SDL_image close the stream, which reads straight from `png`, so that string
        // has to outlive the load.
        SDL_Surface* loaded = IMG_LoadTyped_RW(
            SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1, "PNG");
        ASSERT_NE(loaded, nullptr);
        // Fixes the byte order to R, G, B, whatever format the decoder chose.
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(rgb, nullptr);
        EXPECT_EQ(rgb->w, 5);
        EXPECT_EQ(rgb->h, 3);
        for (int y = 0; y < 3; ++y) {
            // Rows are compared one by one because the pitch may exceed the 15 bytes that five
            // pixels take.
            const auto* row = static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch;
            EXPECT_EQ(std::vector<std::uint8_t>(row, row + 15),
                      std::vector<std::uint8_t>(want.rgb.begin() + y * 15,
                                                want.rgb.begin() + (y + 1) * 15))
                << y;
        }
        SDL_FreeSurface(rgb);
    }
}

TEST_F(ClipboardTest, FormatsReplaceTheirOwnAndEmptyingRemovesAll) {
    const std::unique_ptr<Raster> raster = ramp(2, 2, 32);
    // Needs the clipboard open.
    EXPECT_FALSE(set_clipboard_bitmap(*raster));
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(set_clipboard_bitmap(*raster));
    // Setting text without emptying first leaves the bitmap in place; the two formats sit side by
    // side.
    ASSERT_TRUE(set_clipboard_text("words", 6));
    ASSERT_TRUE(close_clipboard());
    EXPECT_TRUE(clipboard_has_bitmap());
    EXPECT_TRUE(clipboard_has_text());

    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(empty_clipboard());
    ASSERT_TRUE(close_clipboard());
    EXPECT_FALSE(clipboard_has_bitmap());
    EXPECT_FALSE(clipboard_has_text());
    ClipboardBitmap back;
    // A leftover width shows that the failed read resets the result.
    back.width = 9;
    EXPECT_FALSE(get_clipboard_bitmap(back));
    EXPECT_EQ(back.width, 0);
    EXPECT_TRUE(headless_clipboard_png().empty());

    // Another program taking the clipboard takes the bitmap away too.
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(set_clipboard_bitmap(*raster));
    ASSERT_TRUE(close_clipboard());
    set_headless_clipboard_text("theirs");
    EXPECT_FALSE(clipboard_has_bitmap());
}

}  // namespace
