// Program cursors: .CUR images read into pixels (the skin's own and hand-made ones), damaged
// files refused without reading past their bytes, and registered images shown.

#include "platform/cursor_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/tests/test_windows.h"
#include "platform/window_system.h"
#include "tools/mkskin/formats.h"
#include "tools/mkskin/painter.h"
#include "tools/mkskin/skin_manifest.h"

namespace {

using namespace vxp;
using Bytes = std::vector<unsigned char>;

// Tests the reading of .CUR files and the showing of the images registered from them. Files come
// from mkskin's own cursor writer or are assembled byte by byte from a small picture description,
// so the expected pixels are known in advance. The parsing tests compare size, hot spot and ARGB
// pixels, then damage or shorten good files and expect a refusal. The last tests register files
// under cursor ids and, through a window made by their fixture, check which shape is shown.
Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Parsed from a buffer of exactly the file's size, so a read past it is a sanitizer error.
bool parse(const Bytes& file, CursorImage* out) {
    // The files are built by appending, so their vectors may own spare storage in which a read
    // past the end could go unnoticed.
    const Bytes exact(file);
    return parse_cursor_image(exact.data(), exact.size(), out);
}

// Appends the low byte first, as .CUR files store numbers, and drops bits above the sixteenth.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>(v >> 8 & 0xFF));
}

void put32(Bytes& b, std::uint32_t v) {
    // Low half first: 0x11223344 is stored as 44 33 22 11.
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Overwrites two bytes in place without a bounds check; `at + 1` must lie inside the file.
void set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>(v >> 8 & 0xFF);
}

void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    set16(b, at, v & 0xFFFF);
    set16(b, at + 2, v >> 16);
}

// A hand-made .CUR: `values` are palette indices (up to 8 bits) or 0xAARRGGBB, top row first.
struct Drawing {
    int width;
    int height;
    // Bits per pixel: 1, 4 and 8 look colours up in the palette, 24 and 32 hold the colour itself.
    int bits;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    // Needs width * height entries, as does `mask`; both are indexed by y * width + x without a
    // check.
    std::vector<std::uint32_t> values;
    // Needed even for 32-bit pictures with alpha, since the mask rows are written at every depth.
    std::vector<bool> mask;  // true: AND bit set
    int hot_x = 0;
    int hot_y = 0;
};

// Builds the image block first (info header, palette, colour rows, mask rows) and then puts the
// file header and its single entry in front, because the entry records the block's size. Width and
// height must fit the entry's one-byte fields.
Bytes cur_file(const Drawing& d) {
    // Rows are rounded up to whole 32-bit words. Three pixels of 24 bits are 72 bits, so (72 + 31)
    // / 32 * 4 = 12 bytes; at 1 bit the same three pixels take 4 bytes.
    const std::size_t colour_row = (static_cast<std::size_t>(d.width) * d.bits + 31) / 32 * 4;
    const std::size_t mask_row = (static_cast<std::size_t>(d.width) + 31) / 32 * 4;
    Bytes image;
    put32(image, 40);
    put32(image, static_cast<std::uint32_t>(d.width));
    // The header's height counts the colour rows and the mask rows together, so a picture 2 high
    // is stored as 4.
    put32(image, static_cast<std::uint32_t>(2 * d.height));
    put16(image, 1);
    put16(image, static_cast<std::uint32_t>(d.bits));
    put32(image, 0);
    put32(image, static_cast<std::uint32_t>((colour_row + mask_row) * d.height));
    put32(image, 0);
    put32(image, 0);
    put32(image, static_cast<std::uint32_t>(d.palette.size()));
    put32(image, 0);
    // Written low byte first, 0x00RRGGBB lands as blue, green, red and a zero, the order of a
    // palette entry.
    for (std::uint32_t c : d.palette) put32(image, c);
    // Rows are stored bottom-up, while `values` has the top row first.
    for (int y = d.height - 1; y >= 0; --y) {
        Bytes row(colour_row, 0);
        for (int x = 0; x < d.width; ++x) {
            const std::uint32_t v = d.values[static_cast<std::size_t>(y * d.width + x)];
            // The byte in which the pixel starts. At 4 bits, pixels 0 and 1 share byte 0 and pixel
            // 2 starts byte 1.
            const auto at = static_cast<std::size_t>(x) * d.bits / 8;
            switch (d.bits) {
                case 1:
                    // The leftmost pixel is the highest bit, so pixel 1 goes to bit 6.
                    row[at] |= static_cast<unsigned char>((v & 1) << (7 - x % 8));
                    break;
                case 4:
                    // The even pixel takes the high half of the byte. An odd pixel's value must
                    // stay below 16, or it would spill into its neighbour's half.
                    row[at] |= static_cast<unsigned char>(x % 2 == 0 ? v << 4 : v);
                    break;
                case 8:
                    row[at] = static_cast<unsigned char>(v);
                    break;
                default:
                    // Low byte first: 0x102030 is stored as 30 20 10, which is blue, green, red;
                    // at 32 bits the alpha follows.
                    for (int i = 0; i < d.bits / 8; ++i)
                        row[at + static_cast<std::size_t>(i)] =
                            static_cast<unsigned char>(v >> (8 * i) & 0xFF);
            }
        }
        image.insert(image.end(), row.begin(), row.end());
    }
    // The mask follows all the colour rows, also bottom-up and padded, at one bit per pixel
    // whatever the colour depth.
    for (int y = d.height - 1; y >= 0; --y) {
        Bytes row(mask_row, 0);
        for (int x = 0; x < d.width; ++x)
            if (d.mask[static_cast<std::size_t>(y * d.width + x)])
                row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> x % 8);
        image.insert(image.end(), row.begin(), row.end());
    }
    Bytes f;
    put16(f, 0);
    // Type 2 marks a cursor file; type 1 would be an icon.
    put16(f, 2);
    put16(f, 1);
    f.push_back(static_cast<unsigned char>(d.width));
    f.push_back(static_cast<unsigned char>(d.height));
    f.push_back(0);
    f.push_back(0);
    // In a cursor's entry the hot spot takes the two fields that hold planes and bit depth in an
    // icon's.
    put16(f, static_cast<std::uint32_t>(d.hot_x));
    put16(f, static_cast<std::uint32_t>(d.hot_y));
    put32(f, static_cast<std::uint32_t>(image.size()));
    // The image starts right after the 6-byte file header and the one 16-byte entry.
    put32(f, 22);
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

// Draws the cursor and encodes it with mkskin's own writer, so these tests also hold the writer
// and the parser to the same format.
Bytes skin_cursor_file(const mkskin::Cursor& c) {
    return bytes_of(
        mkskin::cursor_file(mkskin::draw_cursor(c.shape, c.colour), c.colour, c.hot_x, c.hot_y));
}

// What the pointer should show for a pixel mkskin drew: colour cursors keep the drawn alpha,
// monochrome ones are see-through below half alpha, else black or white.
std::uint32_t expected_skin_pixel(const mkskin::Rgba& p, bool colour) {
    if (colour) {
        // A fully transparent pixel is expected as plain 0, whatever colour lies under it.
        if (p.a == 0) return 0;
        return std::uint32_t{p.a} << 24 | std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
    }
    if (p.a < 128) return 0;
    // White when the components average at least 128: 200 + 100 + 90 = 390 reaches 384 and gives
    // white, while 128 + 128 + 127 = 383 gives black.
    return p.r + p.g + p.b >= 3 * 128 ? 0xFFFFFFFFu : 0xFF000000u;
}

TEST(CursorImage, EverySkinCursorReadsAsMkskinDrewIt) {
    ASSERT_EQ(mkskin::skin_cursors().size(), 16u);
    for (const mkskin::Cursor& c : mkskin::skin_cursors()) {
        SCOPED_TRACE(c.id);
        const mkskin::Sprite sprite = mkskin::draw_cursor(c.shape, c.colour);
        CursorImage image;
        ASSERT_TRUE(parse(skin_cursor_file(c), &image));
        EXPECT_EQ(image.width, mkskin::Sprite::size);
        EXPECT_EQ(image.height, mkskin::Sprite::size);
        EXPECT_EQ(image.hot_x, c.hot_x);
        EXPECT_EQ(image.hot_y, c.hot_y);
        ASSERT_EQ(image.argb.size(), sprite.pixels.size());
        int see_through = 0;
        int wrong = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint32_t want = expected_skin_pixel(sprite.at(x, y), c.colour);
                // Counts each mismatch but prints just the first three, so a badly wrong picture
                // doesn't flood the log. The order of the test matters: `wrong` grows only when
                // the pixels differ.
                if (image.pixel(x, y) != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex
                                  << image.pixel(x, y) << " for " << want;
                if (image.pixel(x, y) >> 24 == 0) ++see_through;
            }
        EXPECT_EQ(wrong, 0);
        // A cursor is a shape over the screen, not a filled square or nothing.
        EXPECT_GT(see_through, 0);
        EXPECT_LT(see_through, image.width * image.height);
    }
}

// 3 x 2 pictures: rows padded to 4 bytes, and the bottom-up order shows in the top row.
struct DepthCase {
    const char* name;
    Drawing drawing;
    // The ARGB pixels the parser should give, top row first.
    std::vector<std::uint32_t> want;
};

std::vector<DepthCase> depth_cases() {
    // Masks the top left pixel alone, so a picture read upside down or mirrored shows its hole in
    // the wrong place.
    const std::vector<bool> corner = {true, false, false, false, false, false};
    const std::vector<bool> none(6, false);
    // A masked pixel gives 0 when its colour is black, but a masked white one, which would invert
    // the screen, is expected as opaque black. With 32 bits the mask decides only if no pixel has
    // alpha: 0x00102030 then becomes 0xFF102030. Once some pixel has alpha, each keeps its own,
    // and 0x00FFFFFF becomes 0 though its mask bit is clear.
    return {
        {"1-bit",
         {3, 2, 1, {0x000000, 0xFFFFFF}, {0, 1, 0, 1, 1, 0}, corner, 2, 1},
         {0, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}},
        {"1-bit inverting where masked shows black",
         {3, 2, 1, {0x000000, 0xFFFFFF}, {1, 1, 0, 0, 0, 0}, corner, 0, 0},
         {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
        {"4-bit",
         {3, 2, 4, {0x000000, 0x112233, 0x445566, 0x778899}, {0, 1, 2, 3, 2, 1}, corner, 1, 0},
         {0, 0xFF112233, 0xFF445566, 0xFF778899, 0xFF445566, 0xFF112233}},
        {"8-bit",
         {3, 2, 8, {0x000000, 0xA0B0C0, 0x0A0B0C}, {0, 2, 1, 1, 2, 0}, corner, 0, 1},
         {0, 0xFF0A0B0C, 0xFFA0B0C0, 0xFFA0B0C0, 0xFF0A0B0C, 0xFF000000}},
        {"24-bit",
         {3, 2, 24, {}, {0x000000, 0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0}, corner, 2, 0},
         {0, 0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0}},
        {"32-bit without alpha uses the mask",
         {3, 2, 32, {}, {0x000000, 0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0}, corner, 0, 0},
         {0, 0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0}},
        {"32-bit alpha wins over the mask",
         {3,
          2,
          32,
          {},
          {0x80102030, 0x00FFFFFF, 0xFF405060, 0x40708090, 0xFFA0B0C0, 0x01D0E0F0},
          none,
          1,
          1},
         {0x80102030, 0, 0xFF405060, 0x40708090, 0xFFA0B0C0, 0x01D0E0F0}},
    };
}

TEST(CursorImage, EveryDepthReadsItsPixelsTopRowFirst) {
    for (const DepthCase& c : depth_cases()) {
        SCOPED_TRACE(c.name);
        CursorImage image;
        ASSERT_TRUE(parse(cur_file(c.drawing), &image));
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.hot_x, c.drawing.hot_x);
        EXPECT_EQ(image.hot_y, c.drawing.hot_y);
        EXPECT_EQ(image.argb, c.want);
    }
}

// Offsets in a one-image file: the entry at 6, the info header at 22.
constexpr std::size_t kCount = 4, kEntryWidth = 6, kEntryHeight = 7, kHotX = 10, kHotY = 12,
                      kImageBytes = 14, kImageOffset = 18, kHeader = 22;

struct Damage {
    const char* name;
    // Edits a good file in place. A plain function pointer is enough because the lambdas capture
    // nothing.
    void (*apply)(Bytes&);
};

const std::vector<Damage>& damages() {
    // Each entry changes a single field, so a refusal points at one check. The huge values also
    // catch sums that wrap in 32 bits: a length of 0xFFFFFFFF from offset 22 would seem to end at
    // 21. The 22 in the size sums is the image's offset. The fixed numbers depend on the skin's
    // picture size: a hot spot at x = 32 is outside only if the picture is at most 32 wide.
    static const std::vector<Damage> table = {
        {"an icon, not a cursor", [](Bytes& b) { set16(b, 2, 1); }},
        {"no images", [](Bytes& b) { set16(b, kCount, 0); }},
        {"more entries than bytes", [](Bytes& b) { set16(b, kCount, 0xFFFF); }},
        {"image past the end", [](Bytes& b) { set32(b, kImageOffset, 0xFFFFFFF0); }},
        {"image starts at the end",
         [](Bytes& b) { set32(b, kImageOffset, static_cast<std::uint32_t>(b.size())); }},
        {"image longer than the file", [](Bytes& b) { set32(b, kImageBytes, 0xFFFFFFFF); }},
        {"image one byte too long",
         [](Bytes& b) { set32(b, kImageBytes, static_cast<std::uint32_t>(b.size() - 22 + 1)); }},
        {"image of no bytes", [](Bytes& b) { set32(b, kImageBytes, 0); }},
        {"image shorter than its header", [](Bytes& b) { set32(b, kImageBytes, 39); }},
        {"image shorter than its bits",
         [](Bytes& b) { set32(b, kImageBytes, static_cast<std::uint32_t>(b.size() - 22 - 1)); }},
        {"header of no bytes", [](Bytes& b) { set32(b, kHeader, 0); }},
        {"header past the image", [](Bytes& b) { set32(b, kHeader, 0x7FFFFFFF); }},
        {"header eating the bits",
         [](Bytes& b) { set32(b, kHeader, static_cast<std::uint32_t>(b.size() - 22 - 8)); }},
        {"width zero", [](Bytes& b) { set32(b, kHeader + 4, 0); }},
        {"width unlike the entry's", [](Bytes& b) { set32(b, kHeader + 4, 64); }},
        {"height not doubled", [](Bytes& b) { set32(b, kHeader + 8, b[kEntryHeight]); }},
        {"height zero", [](Bytes& b) { set32(b, kHeader + 8, 0); }},
        {"height top-down",
         [](Bytes& b) { set32(b, kHeader + 8, static_cast<std::uint32_t>(-64)); }},
        {"entry of zero size (256) unlike the image", [](Bytes& b) { b[kEntryWidth] = 0; }},
        {"entry height unlike the image", [](Bytes& b) { b[kEntryHeight] = 64; }},
        {"two planes", [](Bytes& b) { set16(b, kHeader + 12, 2); }},
        {"no bits per pixel", [](Bytes& b) { set16(b, kHeader + 14, 0); }},
        {"16 bits per pixel", [](Bytes& b) { set16(b, kHeader + 14, 16); }},
        {"48 bits per pixel", [](Bytes& b) { set16(b, kHeader + 14, 48); }},
        {"compressed", [](Bytes& b) { set32(b, kHeader + 16, 1); }},
        {"hot spot right of the picture", [](Bytes& b) { set16(b, kHotX, 32); }},
        {"hot spot below the picture", [](Bytes& b) { set16(b, kHotY, 0xFFFF); }},
    };
    return table;
}

std::vector<std::pair<const char*, Bytes>> skin_files() {
    // The labels rely on the order of mkskin's list; reordering it could leave both files of one
    // kind.
    const auto& cursors = mkskin::skin_cursors();
    return {
        {"monochrome", skin_cursor_file(cursors[2])},
        {"colour", skin_cursor_file(cursors[3])},
    };
}

TEST(CursorImage, ADamagedFileGivesNoPicture) {
    for (const auto& [kind, good] : skin_files()) {
        SCOPED_TRACE(kind);
        CursorImage image;
        // The undamaged file must parse first, or the refusals below would prove nothing about the
        // damage.
        ASSERT_TRUE(parse(good, &image));
        for (const Damage& d : damages()) {
            SCOPED_TRACE(d.name);
            Bytes bad = good;
            d.apply(bad);
            // Fresh for each damage, so a partly written result would show up as a width or as
            // pixels.
            CursorImage untouched;
            EXPECT_FALSE(parse(bad, &untouched));
            EXPECT_EQ(untouched.width, 0);
            EXPECT_TRUE(untouched.argb.empty());
        }
    }
}

TEST(CursorImage, APaletteIndexPastItsColoursGivesNoPicture) {
    // Two colours at a depth with room for sixteen: index 2 fits in the 4 bits but names no
    // colour.
    Drawing d{3, 2, 4, {0x000000, 0x112233}, {0, 1, 2, 0, 0, 0}, std::vector<bool>(6, false)};
    CursorImage image;
    EXPECT_FALSE(parse(cur_file(d), &image));
    d.values[2] = 1;
    EXPECT_TRUE(parse(cur_file(d), &image));
    // More colours than the depth holds.
    d.palette.resize(17);
    // The indices still name real colours, so the refusal comes from the count alone: 17 where 4
    // bits allow 16.
    EXPECT_FALSE(parse(cur_file(d), &image));
}

TEST(CursorImage, AFileCutShortAnywhereGivesNoPicture) {
    std::vector<std::pair<const char*, Bytes>> files = skin_files();
    // Adds a hand-made file with a short palette and padded rows; index 2 is the 4-bit entry of
    // `depth_cases`.
    files.emplace_back("4-bit", cur_file(depth_cases()[2].drawing));
    for (const auto& [kind, good] : files) {
        SCOPED_TRACE(kind);
        // Tries each shorter length from 0 up to one byte less than the whole, so the cuts fall
        // inside each header, the palette and both sets of rows.
        for (std::size_t n = 0; n < good.size(); ++n) {
            const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
            CursorImage image;
            if (parse(cut, &image)) ADD_FAILURE() << "cut at " << n << " of " << good.size();
        }
        CursorImage image;
        EXPECT_TRUE(parse(good, &image));
    }
    CursorImage image;
    // No data at all is refused as well.
    EXPECT_FALSE(parse_cursor_image(nullptr, 0, &image));
}

class ProgramCursorTest : public ::testing::Test {
protected:
    // Starts from a reset window system and pointer, then registers the class before making the
    // window that names it.
    void SetUp() override {
        reset_window_system();
        reset_pointer_state();
        WindowClassInfo info;
        info.name = "ProgramCursorClass";
        info.procedure = vxp_test::recording_proc;
        ASSERT_TRUE(register_window_class(info));
        CreateWindowParams p;
        p.class_name = "ProgramCursorClass";
        p.style = ws::popup;
        p.width = 200;
        p.height = 100;
        window = create_window(p);
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        reset_pointer_state();
        reset_window_system();
    }
    static bool register_skin(int id, const Bytes& file) {
        return register_program_cursor(id, file.data(), file.size());
    }
    // Made afresh in SetUp and not to be used after TearDown, which resets the window system.
    WindowHandle window;
};

TEST_F(ProgramCursorTest, ARegisteredCursorShowsAndAnUnregisteredOneIsTheArrow) {
    const auto& cursors = mkskin::skin_cursors();
    ASSERT_TRUE(register_skin(154, skin_cursor_file(cursors[6])));
    const CursorImage* zoom = find_program_cursor(154);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->hot_x, cursors[6].hot_x);
    EXPECT_EQ(zoom->hot_y, cursors[6].hot_y);

    ASSERT_TRUE(set_window_cursor(window, 154));
    EXPECT_EQ(get_window_cursor(window), 154);
    // No pointer event is sent in between, so setting the cursor has to take effect at once.
    EXPECT_EQ(get_shown_cursor(), 154);
    EXPECT_EQ(get_shown_cursor_shape(), 154);

    ASSERT_TRUE(set_window_cursor(window, 155));
    // The shown id stays the one that was asked for; only the shape falls back to the arrow.
    EXPECT_EQ(get_shown_cursor(), 155);
    EXPECT_EQ(get_shown_cursor_shape(), cursor_id::arrow);
    EXPECT_EQ(find_program_cursor(155), nullptr);

    // System cursors need no registration and keep their own shapes.
    ASSERT_TRUE(set_window_cursor(window, cursor_id::hand));
    EXPECT_EQ(get_shown_cursor_shape(), cursor_id::hand);
    ASSERT_TRUE(set_window_cursor(window, cursor_id::none));
    EXPECT_EQ(get_shown_cursor_shape(), cursor_id::none);
}

TEST_F(ProgramCursorTest, ADamagedFileOrASystemIdRegistersNothing) {
    const auto& cursors = mkskin::skin_cursors();
    const Bytes good = skin_cursor_file(cursors[0]);
    Bytes bad = good;
    // One byte short is enough for a refusal, and the id then stays without an image.
    bad.resize(bad.size() - 1);
    EXPECT_FALSE(register_skin(148, bad));
    EXPECT_EQ(find_program_cursor(148), nullptr);
    ASSERT_TRUE(set_window_cursor(window, 148));
    EXPECT_EQ(get_shown_cursor_shape(), cursor_id::arrow);

    // A damaged file later leaves the image the id has.
    ASSERT_TRUE(register_skin(148, good));
    EXPECT_FALSE(register_skin(148, bad));
    ASSERT_NE(find_program_cursor(148), nullptr);
    EXPECT_EQ(find_program_cursor(148)->hot_x, cursors[0].hot_x);
    // The window still has cursor 148 from before, so registering the image is enough to replace
    // the arrow, with no second call to set it.
    EXPECT_EQ(get_shown_cursor_shape(), 148);

    // System ids are refused even with a good file, so a program can't replace the standard
    // shapes.
    EXPECT_FALSE(register_skin(cursor_id::arrow, good));
    EXPECT_FALSE(register_skin(cursor_id::help, good));
    EXPECT_FALSE(register_skin(cursor_id::none, good));
    EXPECT_EQ(find_program_cursor(cursor_id::arrow), nullptr);
}

TEST_F(ProgramCursorTest, AReRegisteredCursorShowsItsNewImage) {
    const auto& cursors = mkskin::skin_cursors();
    ASSERT_TRUE(register_skin(1000, skin_cursor_file(cursors[4])));  // busy
    ASSERT_TRUE(register_skin(1000, skin_cursor_file(cursors[2])));  // arrow
    ASSERT_NE(find_program_cursor(1000), nullptr);
    // The hot spot tells the images apart, which works only while these two cursors differ in
    // `hot_x`.
    EXPECT_EQ(find_program_cursor(1000)->hot_x, cursors[2].hot_x);
}

}  // namespace
