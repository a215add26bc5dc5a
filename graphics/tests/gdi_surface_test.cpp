/*
 * Drives the drawing surfaces and judges them by the pixels they leave behind. Tests draw on small
 * memory surfaces and read the result from the surface's own memory, or draw through a cairo
 * context that the test owns and read the image behind it. BMP files are built byte by byte,
 * written to a temporary directory and loaded through a surface, which checks the headers and
 * keeps the pictures in a shared cache. Because that cache outlasts a single surface, its size is
 * compared with the size noted earlier in the same test. Refused calls are checked by the text of
 * their exception.
 */
#include "graphics/gdi_surface.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/cairo_draw.h"

namespace gdi_test {

using Bytes = std::vector<std::uint8_t>;

// Turns the outcome of a call into a string, so a test can compare the whole message or just its
// beginning. The two angle-bracket results stand for outcomes without a message.
std::string thrown_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const zSimpleEx& e) {
        return e.get_message().c_str();
    } catch (...) {
        return "<other exception>";
    }
    return "<nothing thrown>";
}

// The pixel at (x, y) read from the surface's own memory, as 0xRRGGBB.
std::uint32_t pixel(zSurfaceBase& s, int x, int y) {
    // The stride is in bytes and a pixel takes four of them: on a surface 7 wide, pixel (2, 1)
    // starts at 28 + 8 = 36. Coordinates are not checked, so callers must stay inside the surface.
    const std::uint8_t* p = s.get_memory_ptr() + y * s.get_stride() + x * 4;
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    // Drops the top byte, which carries no colour, so that its content cannot upset a comparison.
    return v & 0xFFFFFF;
}

// Rows of the surface: '#' for white, '.' for black, '?' for anything else.
std::vector<std::string> picture(zSurfaceBase& s) {
    std::vector<std::string> rows;
    for (int y = 0; y < s.get_height(); ++y) {
        std::string row;
        for (int x = 0; x < s.get_width(); ++x) {
            std::uint32_t v = pixel(s, x, y);
            // A blended or wrongly coloured pixel turns into a question mark and so fails against
            // an expected picture made of the other two signs.
            row += v == 0xFFFFFF ? '#' : v == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

const zColour black(0, 0, 0), white(255, 255, 255);

// Writes the low byte first whatever the byte order of the machine, as the BMP format demands.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 24-bit bottom-up BMP of 0xRRGGBB values given row by row from the top.
Bytes make_bmp24(int width, int height, const std::vector<std::uint32_t>& pixels) {
    // Rows are collected from the last to the first, with blue before green before red. Each is
    // padded to a multiple of four bytes, so 3 pixels take 9 bytes plus 3 of padding. Testing the
    // total size is enough, since the earlier rows already end on such a multiple.
    Bytes rows;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = pixels[static_cast<std::size_t>(y * width + x)];
            rows.push_back(c & 0xFF);
            rows.push_back((c >> 8) & 0xFF);
            rows.push_back((c >> 16) & 0xFF);
        }
        while (rows.size() % 4) rows.push_back(0);
    }
    Bytes b{'B', 'M'};
    // The file header of 14 bytes and the info header of 40 make 54, which is both the offset of
    // the pixels and the part of the file size that does not depend on the picture.
    put32(b, 54 + static_cast<std::uint32_t>(rows.size()));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, 24);
    // The remaining info fields, from the compression at offset 30 to the important colours at
    // offset 50. Zero means uncompressed and no palette.
    for (int i = 0; i < 6; ++i) put32(b, 0);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

class GdiSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vx-gdi-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Starts from a known state, so a test can tell whether creating a surface changes the
        // global pointer.
        current_surface = nullptr;
    }
    void TearDown() override {
        // A test may end with the global still pointing to a surface that has been destroyed;
        // clearing it keeps that pointer from reaching the next test.
        current_surface = nullptr;
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string put(const std::string& name, const Bytes& bytes) {
        std::string path = dir_ + "/" + name;
        // The stream is closed when the function returns, so the bytes are in the file before the
        // caller loads it. An existing file of the same name is replaced.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A memory surface cleared to black, drawing in white.
    std::unique_ptr<zGDIMemorySurface> blank(int w, int h) {
        auto s = std::make_unique<zGDIMemorySurface>(nullptr, w, h);
        // The back colour has to be set before clear, which fills with it. White is chosen
        // afterwards as the drawing colour, so the pictures need just two signs.
        s->set_back_colour(black);
        s->clear();
        s->set_colour(white);
        return s;
    }

    std::string dir_;
};

TEST_F(GdiSurfaceTest, WriteModesCombineWithThePixelsInMemory) {
    struct Case {
        int mode;
        std::uint32_t expected;
    };
    // Chosen so that the four modes give four different results: replace 0x0F0FF0, and 0x0C0350,
    // or 0xCF3FF5, xor 0xC33CA5. A mode mistaken for another therefore shows.
    const std::uint32_t under = 0xCC3355, over = 0x0F0FF0;
    const Case cases[] = {{z_write_replace, over},
                          {z_write_and, under & over},
                          {z_write_or, under | over},
                          {z_write_xor, under ^ over}};
    using Draw = std::function<void(zSurfaceBase&)>;
    // Each of these covers pixel (1, 1) and leaves (0, 0) alone, so the same two checks serve them
    // all.
    const std::pair<const char*, Draw> draws[] = {
        {"fill", [](zSurfaceBase& s) { s.fill_rectangle(1, 1, 2, 2); }},
        {"line", [](zSurfaceBase& s) { s.line(1, 1, 4, 1); }},
        {"rectangle", [](zSurfaceBase& s) { s.rectangle(1, 1, 3, 3); }},
        {"horizontal", [](zSurfaceBase& s) { s.horizontal_line(1, 1, 2); }},
    };
    for (const auto& [name, draw] : draws) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " mode " + std::to_string(c.mode));
            zGDIMemorySurface s(nullptr, 5, 5);
            s.set_back_colour(zColour(0xCC, 0x33, 0x55));
            s.clear();
            s.set_colour(zColour(0x0F, 0x0F, 0xF0));
            // Set after clear, so that the mode under test combines the drawing with a background
            // that is already in place.
            s.set_write_mode(c.mode);
            draw(s);
            EXPECT_EQ(pixel(s, 1, 1), c.expected);
            EXPECT_EQ(pixel(s, 0, 0), under);
        }
    }
}

TEST_F(GdiSurfaceTest, XorTwiceRestoresAndEveryOutlinePixelIsDrawnOnce) {
    const std::uint32_t base = 0x408020;
    auto s = blank(6, 5);
    s->set_colour(zColour(0x40, 0x80, 0x20));
    s->fill_rectangle(0, 0, 6, 5);
    s->set_colour(white);
    s->set_write_mode(z_write_xor);
    // The last two arguments are a width and a height, so the outline spans columns 1 to 4 and
    // rows 1 to 3. Under xor a corner drawn by two sides would flip back to the base colour, which
    // is how a pixel drawn twice is found.
    s->rectangle(1, 1, 4, 3);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool outline =
                x >= 1 && x <= 4 && y >= 1 && y <= 3 && (x == 1 || x == 4 || y == 1 || y == 3);
            EXPECT_EQ(pixel(*s, x, y), outline ? base ^ 0xFFFFFF : base) << x << "," << y;
        }
    }
    // A second xor with the same colour undoes the first. The lines and corner lines are drawn in
    // pairs for the same reason, so the whole surface must be back at the base colour.
    s->rectangle(1, 1, 4, 3);
    s->line(0, 0, 5, 4);
    s->line(0, 0, 5, 4);
    s->corner_line(0, 4, 5, 0, true);
    s->corner_line(0, 4, 5, 0, true);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(pixel(*s, x, y), base) << x << "," << y;
    }
}

TEST_F(GdiSurfaceTest, PrimitivesDrawTheirPixels) {
    struct Case {
        const char* name;
        std::function<void(zSurfaceBase&)> draw;
        std::vector<std::string> expected;
    };
    // Lengths count the starting pixel, so horizontal_line(4, 1, -3) covers columns 4, 3 and 2. A
    // line stops before its end point, and so does a corner line: from (0, 0) to (3, 2) the pixel
    // (3, 2) stays black in both directions.
    const Case cases[] = {
        {"a line leaves out its end point",
         [](zSurfaceBase& s) { s.line(0, 0, 4, 0); },
         {"####..", "......", "......", "......"}},
        {"a diagonal line",
         [](zSurfaceBase& s) { s.line(0, 0, 3, 3); },
         {"#.....", ".#....", "..#...", "......"}},
        {"a steep line backwards",
         [](zSurfaceBase& s) { s.line(2, 3, 1, 0); },
         {"......", ".#....", "..#...", "..#..."}},
        {"horizontal, negative length",
         [](zSurfaceBase& s) { s.horizontal_line(4, 1, -3); },
         {"......", "..###.", "......", "......"}},
        {"lengths up to the largest",
         [](zSurfaceBase& s) {
             // Adding such a length to the start would overflow an int, so the extent has to be
             // limited to the surface first. The negative one runs upwards from row 3 to the top
             // edge.
             s.horizontal_line(2, 0, INT_MAX);
             s.vertical_line(0, 3, INT_MIN);
             s.fill_rectangle(4, 2, INT_MAX, INT_MAX);
         },
         {"#.####", "#.....", "#...##", "#...##"}},
        {"vertical",
         [](zSurfaceBase& s) { s.vertical_line(5, 1, 3); },
         {"......", ".....#", ".....#", ".....#"}},
        {"corner across then down",
         [](zSurfaceBase& s) { s.corner_line(0, 0, 3, 2, false); },
         {"####..", "...#..", "......", "......"}},
        {"corner down then across",
         [](zSurfaceBase& s) { s.corner_line(0, 0, 3, 2, true); },
         {"#.....", "#.....", "###...", "......"}},
        {"rectangle outline",
         [](zSurfaceBase& s) { s.rectangle(1, 0, 4, 3); },
         {".####.", ".#..#.", ".####.", "......"}},
        {"filled rectangle",
         [](zSurfaceBase& s) { s.fill_rectangle(2, 1, 3, 2); },
         {"......", "..###.", "..###.", "......"}},
        {"a pixel",
         [](zSurfaceBase& s) { s.set_pixel(5, 3); },
         {"......", "......", "......", ".....#"}},
        {"shifted by the origin",
         [](zSurfaceBase& s) {
             // Local (0, 0) now lies at column 2, row 1, so the 2 by 2 square covers columns 2 and
             // 3 in rows 1 and 2.
             s.set_origin(2, 1);
             s.fill_rectangle(0, 0, 2, 2);
         },
         {"......", "..##..", "..##..", "......"}},
        {"kept inside the clip",
         [](zSurfaceBase& s) {
             // The clip takes edges, not sizes, and its right and bottom edges are exclusive: only
             // columns 1 and 2 in rows 1 and 2 can be drawn.
             s.set_clip(1, 1, 3, 3);
             s.fill_rectangle(0, 0, 6, 4);
             s.line(0, 1, 6, 1);
         },
         {"......", ".##...", ".##...", "......"}},
        {"ellipses and arcs draw nothing",
         [](zSurfaceBase& s) {
             s.ellipse(0, 0, 6, 4);
             s.fill_ellipse(0, 0, 6, 4);
             s.arc(0, 0, 6, 4, 0, 90);
             s.fill_arc(0, 0, 6, 4, 0, 360);
         },
         {"......", "......", "......", "......"}},
        {"clear ignores the clip",
         [](zSurfaceBase& s) {
             s.set_clip(0, 0, 1, 1);
             s.set_back_colour(white);
             s.clear();
         },
         {"######", "######", "######", "######"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new surface for each case, so that an origin, clip or colour set by one does not carry
        // over to the next.
        auto s = blank(6, 4);
        c.draw(*s);
        EXPECT_EQ(picture(*s), c.expected);
    }
}

TEST_F(GdiSurfaceTest, AnEmptyClipStaysEmptyWhenIntersected) {
    auto s = blank(20, 20);
    s->set_clip(2, 2, 12, 12);
    s->push_clip_intersect(15, 15, 18, 18);  // outside: empty
    zRectangle empty = s->get_clip();
    // Empty means that one pair of edges has met or crossed. The test accepts either direction and
    // does not fix which coordinates an empty clip has.
    EXPECT_TRUE(empty.get_right() <= empty.get_left() || empty.get_bottom() <= empty.get_top());
    // Intersecting with the full surface must not bring the area back, even though this rectangle
    // on its own would allow everything.
    s->push_clip_intersect(0, 0, 20, 20);
    zRectangle still = s->get_clip();
    EXPECT_TRUE(still.get_right() <= still.get_left() || still.get_bottom() <= still.get_top());
    s->narrow_clip(0, 0, 50, 50);
    zRectangle narrowed = s->get_clip();
    EXPECT_TRUE(narrowed.get_right() <= narrowed.get_left() ||
                narrowed.get_bottom() <= narrowed.get_top());
    // Shapes and text are both tried, as both must respect the empty clip.
    s->fill_rectangle(0, 0, 20, 20);
    s->text(zString("Hello"), 0, 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) ASSERT_EQ(pixel(*s, x, y), 0u) << x << "," << y;
    }
    // Two pops match the two pushes. The narrowing in between changed the top clip in place
    // without pushing one, so it disappears along with it.
    s->pop_clip();
    s->pop_clip();
    zRectangle back = s->get_clip();
    EXPECT_EQ(back.get_left(), 2);
    EXPECT_EQ(back.get_top(), 2);
    EXPECT_EQ(back.get_right(), 12);
    EXPECT_EQ(back.get_bottom(), 12);
    // The edges are counted from the corner of the current clip: with its left edge at 2, a right
    // edge of 3 ends up at 5.
    s->narrow_clip(1, 1, 3, 3);
    EXPECT_EQ(s->get_clip().get_right(), 5);
    s->fill_rectangle(0, 0, 20, 20);
    EXPECT_EQ(pixel(*s, 3, 3), 0xFFFFFFu);
    EXPECT_EQ(pixel(*s, 5, 5), 0u);
}

TEST_F(GdiSurfaceTest, TheClipIsReadInLocalCoordinates) {
    auto s = blank(20, 20);
    s->set_origin(5, 5);
    // Set while the origin is at (5, 5), so the clip covers 5 to 9 on the surface. It stays there
    // when the origin moves back, and reading it then gives those surface positions.
    s->set_clip(0, 0, 4, 4);
    s->set_origin(0, 0);
    zRectangle c = s->get_clip();
    EXPECT_EQ(c.get_left(), 5);
    EXPECT_EQ(c.get_bottom(), 9);
}

TEST_F(GdiSurfaceTest, MemoryIsRealAndWritesToItAreSeenByLaterCopies) {
    auto s = blank(7, 3);
    EXPECT_EQ(s->get_bits_per_pixel(), 32);
    EXPECT_EQ(s->get_stride(), 28);
    // A renderer writes straight into the memory.
    std::uint8_t* memory = s->get_memory_ptr();
    const std::uint32_t red = 0x00FF0000;
    // Goes around the drawing calls and writes pixel (2, 1) at byte 28 + 8. The copy that follows
    // has to pick up the change without being told of it.
    std::memcpy(memory + 1 * s->get_stride() + 2 * 4, &red, 4);
    auto copy = blank(7, 3);
    copy->transcribe(*s, 0, 0);
    EXPECT_EQ(pixel(*copy, 2, 1), 0xFF0000u);
    // A stretched copy doubles each pixel.
    auto big = blank(14, 6);
    // Twice the size in both directions, so pixel (2, 1) becomes columns 4 and 5 in rows 2 and 3,
    // and column 6 is the first one beyond it.
    big->transcribe(*s, 0, 0, 14, 6);
    EXPECT_EQ(pixel(*big, 4, 2), 0xFF0000u);
    EXPECT_EQ(pixel(*big, 5, 3), 0xFF0000u);
    EXPECT_EQ(pixel(*big, 6, 3), 0u);
    // Half size averages 2 × 2 blocks.
    auto half = blank(3, 2);
    // The size given is that of the result. Pixel (2, 1) averages columns 4 and 5 of rows 2 and 3,
    // all of them red, so the colour stays pure; the neighbouring blocks hold no red at all.
    half->transcribe_half(*big, 0, 0, 3, 2);
    EXPECT_EQ(pixel(*half, 2, 1), 0xFF0000u);
    EXPECT_EQ(pixel(*half, 1, 1), 0u);
    EXPECT_EQ(pixel(*half, 2, 0), 0u);
}

TEST_F(GdiSurfaceTest, MemorySurfacesKeepTheCurrentSurfaceAndResizeLosesTheContents) {
    auto s = blank(4, 4);
    EXPECT_EQ(current_surface, nullptr);
    // The caller owns the new surface. A width of 0 is raised to 1, so the surface has at least
    // one column.
    std::unique_ptr<zSurfaceBase> made(s->create_memory_surface_new(0, 5));
    EXPECT_EQ(made->get_class_id(), 164);
    EXPECT_TRUE(made->is_kind_of(237));
    EXPECT_EQ(made->get_width(), 1);
    // Creating a memory surface leaves the global alone, unlike a surface made on a given context,
    // which becomes the current one.
    EXPECT_EQ(current_surface, nullptr);
    s->fill_rectangle(0, 0, 4, 4);
    s->set_clip(0, 0, 2, 2);
    // The white pixels are gone after this, but the clip set before it still applies to the next
    // fill: (1, 1) is inside it and (2, 2) is not.
    s->resize(8, 3);
    EXPECT_EQ(s->get_width(), 8);
    EXPECT_EQ(pixel(*s, 0, 0), 0u);
    s->fill_rectangle(0, 0, 8, 3);  // the clip stays with the surface
    EXPECT_EQ(pixel(*s, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(pixel(*s, 2, 2), 0u);
    s->set_line_style(0x00FF);
    EXPECT_EQ(s->get_line_style(), 0xFFFF);
    s->swap();  // a memory surface has nothing to present
    // The call throws before delete receives a pointer; the delete is there so that an object
    // returned against expectation would not leak.
    EXPECT_EQ(thrown_text([&] { delete s->new_instance(1); }),
              "zGDIMemorySurface - data in new_instance not allocated");
}

// A context of someone else's, as a print job's page is: no pixels of ours.
struct ForeignPage {
    cairo_surface_t* image;
    cairo_t* cr;
    // Painted black at the start, so a pixel that reads as 0 has not been drawn on.
    ForeignPage(int w, int h) {
        image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cr = cairo_create(image);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    ~ForeignPage() {
        cairo_destroy(cr);
        cairo_surface_destroy(image);
    }
    std::uint32_t at(int x, int y) {
        // Cairo may hold back drawing, so the image must be flushed before its bytes are read
        // directly.
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        std::uint32_t v;
        // Uses the stride that cairo reports, since it may be larger than four bytes times the
        // width.
        std::memcpy(&v, data + y * cairo_image_surface_get_stride(image) + x * 4, 4);
        return v & 0xFFFFFF;
    }
};

TEST_F(GdiSurfaceTest, ASurfaceOnAGivenContextDrawsInReplaceModeOnly) {
    ForeignPage page(40, 20);
    auto surface = std::make_unique<zGdiSurface>(vxp::CairoCanvas::adopt(page.cr, 40, 20));
    // Creating this kind of surface makes it the current one. Destroying it resets the global to
    // null, as checked at the end of the test.
    EXPECT_EQ(current_surface, surface.get());
    EXPECT_EQ(surface->get_width(), 40);
    // There is no target because the pixels belong to the context's owner. This is why direct
    // memory access and copying from this surface are refused below.
    EXPECT_EQ(surface->get_dc()->target, nullptr);
    surface->set_colour(zColour(0x10, 0x20, 0x30));
    surface->set_write_mode(z_write_xor);
    surface->fill_rectangle(0, 0, 2, 2);
    EXPECT_EQ(page.at(1, 1), 0x102030u);
    EXPECT_EQ(page.at(2, 2), 0u);
    surface->set_write_mode(z_write_replace);
    surface->set_colour(white);
    surface->set_clip(10, 0, 40, 20);
    // Starts two columns to the left of the clip, so part of the first letter has to be cut off.
    surface->text(zString("Wm"), 8, 2);
    int lit = 0, outside = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Skips the 2 by 2 square filled earlier, then adds to one of two counters: columns
            // left of 10 must stay black, while the columns from 10 on must show text.
            if (page.at(x, y) != 0 && !(x < 2 && y < 2)) (x < 10 ? outside : lit)++;
        }
    }
    EXPECT_GT(lit, 10);
    EXPECT_EQ(outside, 0);
    // A run far wider than any page is cut, not refused.
    EXPECT_EQ(thrown_text([&] { surface->text(zString(std::string(8000, 'W').c_str()), -5, 30); }),
              "<nothing thrown>");

    // Printing a page with pictures: the renderer draws into a memory surface
    // made for the printer's surface, which is then copied onto the page, plain
    // and stretched; keyed bitmaps leave the page where their key is.
    std::unique_ptr<zSurfaceBase> rendered(surface->create_memory_surface_new(2, 2));
    rendered->set_colour(zColour(0, 0xFF, 0));
    rendered->fill_rectangle(0, 0, 2, 2);
    std::uint8_t* memory = rendered->get_memory_ptr();
    const std::uint32_t blue = 0x0000FF;
    // Writes pixel (1, 1) of the green square directly, one row down and four bytes in, the way a
    // renderer would.
    std::memcpy(memory + rendered->get_stride() + 4, &blue, 4);
    // Opens the clip to the whole page again; the one set for the text would still cut off columns
    // 0 to 9.
    surface->set_clip(0, 0, 40, 20);
    surface->transcribe(*rendered, 30, 10);
    EXPECT_EQ(page.at(30, 10), 0x00FF00u);
    EXPECT_EQ(page.at(31, 11), 0x0000FFu);
    // Stretched to twice its size, the blue pixel covers columns 36 and 37 in rows 16 and 17.
    // Column 38 and row 18 lie just outside the copy.
    surface->transcribe(*rendered, 34, 14, 4, 4);
    EXPECT_EQ(page.at(35, 15), 0x00FF00u);
    EXPECT_EQ(page.at(37, 17), 0x0000FFu);
    EXPECT_EQ(page.at(38, 18), 0u);
    std::string file = put("key.bmp", make_bmp24(2, 1, {0xFF00FF, 0x123456}));
    const zColour magenta(255, 0, 255);
    // The left pixel has the key colour and leaves the page black, while the right one is drawn.
    // The bitmap is not deleted here, since the cache holds it.
    surface->bitmap(*surface->load_bitmap(zString(file.c_str()), &magenta), 20, 15);
    EXPECT_EQ(page.at(20, 15), 0u);
    EXPECT_EQ(page.at(21, 15), 0x123456u);

    const std::string no_memory =
        "zGdiSurface::get_memory_ptr() -\nzGdiSurface does not support direct reads or writes!";
    EXPECT_EQ(thrown_text([&] { surface->get_memory_ptr(); }), no_memory);
    auto s = blank(4, 4);
    // Halving reads the source through its memory, so it fails with the same message as asking for
    // that memory directly.
    EXPECT_EQ(thrown_text([&] { s->transcribe_half(*surface, 0, 0, 2, 2); }), no_memory);
    // Only the first line of the message is compared, because what follows it is left open by this
    // test.
    EXPECT_EQ(thrown_text([&] {
                  s->transcribe(*surface, 0, 0);
              }).rfind("Win32 API Error in: zGdiSurface::transcribe\n", 0),
              0u);
    EXPECT_EQ(
        thrown_text([&] { surface->swap(); }).rfind("Win32 API Error in: zGdiSurface::swap\n", 0),
        0u);
    EXPECT_EQ(thrown_text([&] { surface->resize(10, 10); }),
              "zGdiSurface::resize -\nUnable to resize off-screen buffer");
    surface.reset();
    EXPECT_EQ(current_surface, nullptr);
}

TEST_F(GdiSurfaceTest, TextOnMemoryIsClippedAndFitted) {
    auto s = blank(80, 20);
    s->text(zString("Hello"), 0, 0);
    int plain = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) plain += pixel(*s, x, y) != 0;
    EXPECT_GT(plain, 10);
    // Fitted to a wider width, the last word moves right.
    auto wide = blank(80, 20);
    // The 60 is the width to fill. The extra space goes to the blank between the letters, which
    // pushes the second one towards the right end.
    wide->text(zString("a b"), 0, 0, 0, -1, 60);
    int rightmost = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            if (pixel(*wide, x, y) != 0) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, 50);
    // Tightened to a narrow width, the font's own spacing comes back afterwards.
    const int own = s->get_font().get_font()->get_character_extra();
    wide->text(zString("a b c d e"), 0, 0, 0, -1, 5);
    EXPECT_EQ(s->get_font().get_font()->get_character_extra(), own);
    // A start past the end draws nothing.
    auto none = blank(20, 20);
    none->text(zString("ab"), 0, 0, 5);
    EXPECT_EQ(picture(*none), picture(*blank(20, 20)));
}

TEST_F(GdiSurfaceTest, BitmapsAreCachedByFileRangeAndKey) {
    Bytes bmp = make_bmp24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF});
    // The picture sits 100 bytes into a larger file with other bytes on both sides, so it can be
    // loaded only when the range is respected.
    Bytes archive(100, 0x55);
    archive.insert(archive.end(), bmp.begin(), bmp.end());
    archive.insert(archive.end(), 20, 0x55);
    std::string file = put("pic.bmp", bmp);
    std::string pak = put("skin.pak", archive);
    auto s = blank(4, 4);
    // Other tests may have filled the cache already, so the checks count from here rather than
    // from zero.
    const std::size_t before = gdi_bitmap_cache_size();
    const zColour magenta(255, 0, 255);
    zBitmapBase* a = s->load_bitmap(zString(file.c_str()));
    zBitmapBase* keyed = s->load_bitmap(zString(file.c_str()), &magenta);
    // Both ends of the range are inclusive. The picture has 54 header bytes and two rows of 8,
    // which makes 70, so the range runs from 100 to 169.
    zBitmapBase* ranged =
        s->load_bitmap(zString(pak.c_str()), nullptr, 100, 100 + static_cast<int>(bmp.size()) - 1);
    // The same file with and without a key colour makes two entries, because the key changes what
    // is drawn.
    EXPECT_EQ(gdi_bitmap_cache_size(), before + 3);
    EXPECT_NE(a, keyed);
    // Equal pointers show that repeated loads return the kept bitmap instead of reading the file
    // again.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s->load_bitmap(zString(file.c_str())), a);
        EXPECT_EQ(s->load_bitmap(zString(file.c_str()), &magenta), keyed);
        EXPECT_EQ(s->load_bitmap(zString(pak.c_str()), nullptr, 100,
                                 100 + static_cast<int>(bmp.size()) - 1),
                  ranged);
    }
    EXPECT_EQ(gdi_bitmap_cache_size(), before + 3);
    EXPECT_EQ(a->get_width(), 2);
    EXPECT_EQ(a->get_class_id(), 241);
    // The name is the path followed by the start of the range, here 0. With a start of -1 nothing
    // is appended and the bare path remains.
    EXPECT_STREQ(static_cast<zGdiBitmap*>(a)->get_name().c_str(), (file + "0").c_str());
    std::string other = put("other.bmp", bmp);
    EXPECT_STREQ(static_cast<zGdiBitmap*>(s->load_bitmap(zString(other.c_str()), nullptr, -1))
                     ->get_name()
                     .c_str(),
                 other.c_str());
    EXPECT_EQ(s->load_bitmap(zString(other.c_str()), nullptr, -1),
              s->load_bitmap(zString(other.c_str()), nullptr, -1));

    // Plain, keyed and stretched drawing.
    s->bitmap(*ranged, 0, 0);
    EXPECT_EQ(pixel(*s, 0, 0), 0xFF0000u);
    EXPECT_EQ(pixel(*s, 1, 1), 0xFF00FFu);
    auto k = blank(4, 4);
    // Placed at (1, 1), the bitmap puts its bottom right pixel, the one in the key colour, at (2,
    // 2).
    k->bitmap(*keyed, 1, 1);
    EXPECT_EQ(pixel(*k, 1, 1), 0xFF0000u);
    EXPECT_EQ(pixel(*k, 2, 2), 0u);  // the key colour leaves the destination
    auto st = blank(4, 4);
    // Each source pixel becomes a 2 by 2 block: green fills the top right corner and blue the
    // bottom left.
    st->bitmap(*a, 0, 0, 4, 4);
    EXPECT_EQ(pixel(*st, 3, 0), 0x00FF00u);
    EXPECT_EQ(pixel(*st, 0, 3), 0x0000FFu);
    st->set_write_mode(z_write_xor);
    // Drawn unstretched over the enlarged copy: red on red gives black at (0, 0), and green on red
    // gives 0xFFFF00 at (1, 0).
    st->bitmap(*a, 0, 0);
    EXPECT_EQ(pixel(*st, 0, 0), 0u);
    EXPECT_EQ(pixel(*st, 1, 0), 0xFFFF00u);
}

TEST_F(GdiSurfaceTest, DamagedBmpHeadersAreRefusedBeforeAnyPixelIsRead) {
    // The undamaged picture has two rows of 12 bytes after its 54 header bytes, 78 in all. Each
    // damaged case changes one field of it or cuts it short.
    const Bytes good = make_bmp24(3, 2, {1, 2, 3, 4, 5, 6});
    // Overwrites four bytes of a copy, low byte first. Offset 10 holds the start of the pixels, 14
    // the info header size, 18 the width, 22 the height, 30 the compression and 46 the number of
    // palette colours.
    auto with32 = [&](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    auto with16 = [&](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        b[at] = v & 0xFF;
        b[at + 1] = (v >> 8) & 0xFF;
        return b;
    };
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + n); };
    Bytes eight_bit = with16(28, 8);  // a palette of 256 entries it does not have
    struct Case {
        const char* name;
        Bytes bytes;
        zBmpCheck expected;
    };
    // The rows also fix which fault is reported. A height of 3 would need 36 bytes of pixels where
    // 24 are present, so it counts as cut short and not as a bad header, while a width of
    // 0x7FFFFFFF is turned down as a bad header.
    const Case cases[] = {
        {"empty", {}, zBmpCheck::not_bmp},
        {"no magic", with16(0, 0x5842), zBmpCheck::not_bmp},
        {"only the magic", cut(2), zBmpCheck::truncated_header},
        {"file header cut", cut(16), zBmpCheck::truncated_header},
        {"info header cut", cut(40), zBmpCheck::truncated_header},
        {"header size too small", with32(14, 8), zBmpCheck::bad_header},
        {"header size past the bytes", with32(14, 0x7FFFFFF0), zBmpCheck::truncated_header},
        {"zero width", with32(18, 0), zBmpCheck::bad_header},
        {"negative width", with32(18, 0xFFFFFFFE), zBmpCheck::bad_header},
        {"zero height", with32(22, 0), zBmpCheck::bad_header},
        {"huge size", with32(18, 0x7FFFFFFF), zBmpCheck::bad_header},
        {"two planes", with16(26, 2), zBmpCheck::bad_header},
        {"depth 7", with16(28, 7), zBmpCheck::bad_header},
        {"unknown compression", with32(30, 9), zBmpCheck::bad_header},
        {"run lengths at 24 bits", with32(30, 1), zBmpCheck::bad_header},
        {"missing palette", eight_bit, zBmpCheck::bad_palette},
        {"palette larger than the depth", with32(46, 300), zBmpCheck::bad_palette},
        {"true-colour palette past the bytes", with32(46, 0x10000000), zBmpCheck::bad_palette},
        {"offset inside the headers", with32(10, 20), zBmpCheck::bad_offset},
        {"offset past the bytes", with32(10, 0x7FFFFFFF), zBmpCheck::bad_offset},
        {"bits cut short", cut(good.size() - 1), zBmpCheck::truncated_bits},
        {"taller than the bits", with32(22, 3), zBmpCheck::truncated_bits},
        {"good", good, zBmpCheck::ok},
    };
    auto s = blank(4, 4);
    const std::size_t cached = gdi_bitmap_cache_size();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly the bytes, so that a read past them is caught.
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.bytes.size() + 1]);
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (!c.bytes.empty()) std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(check_bmp(c.bytes.empty() ? nullptr : exact.get(), c.bytes.size()), c.expected);
        // The number gives each case its own path, so the cache cannot answer with a picture
        // loaded for an earlier one.
        std::string path = put("damaged" + std::to_string(n++) + ".bmp", c.bytes);
        std::string text = thrown_text([&] { s->load_bitmap(zString(path.c_str())); });
        // Loading has three outcomes: success, a message of its own for bytes that are no BMP, and
        // an API error for a BMP with damaged contents. The two error texts name the bitmap by its
        // path followed by 0.
        if (c.expected == zBmpCheck::ok) {
            EXPECT_EQ(text, "<nothing thrown>");
        } else if (c.expected == zBmpCheck::not_bmp) {
            EXPECT_EQ(text, "zGdiSurface::load_bitmap -\nInvalid bitmap file:\n" + path + "0");
        } else {
            EXPECT_EQ(
                text.rfind("Win32 API Error in: zGdiSurface::load_bitmap - " + path + "0\n", 0), 0u)
                << text;
        }
    }
    // Only the good picture was kept.
    EXPECT_EQ(gdi_bitmap_cache_size(), cached + 1);
}

TEST_F(GdiSurfaceTest, ClassesAndRefusedCopies) {
    auto s = blank(2, 2);
    EXPECT_STREQ(s->get_class_name().c_str(), "zGDIMemorySurface");
    ForeignPage page(4, 4);
    zGdiSurface on_page(vxp::CairoCanvas::adopt(page.cr, 4, 4));
    EXPECT_EQ(on_page.get_class_id(), 237);
    EXPECT_TRUE(on_page.is_kind_of(236));
    // Surfaces and bitmaps refuse to be copied through new_instance, each with its own class name
    // at the start of the message.
    EXPECT_EQ(thrown_text([&] { delete on_page.new_instance(1); }),
              "zGdiSurface - data in new_instance not allocated");
    Bytes bmp = make_bmp24(1, 1, {0});
    zBitmapBase* b = s->load_bitmap(zString(put("one.bmp", bmp).c_str()));
    EXPECT_EQ(thrown_text([&] { delete b->new_instance(1); }),
              "zGdiBitmap - data in new_instance not allocated");
}

// A drawn page for a person to look at: gdi_surface_scene.png in the build tree.
TEST_F(GdiSurfaceTest, ADrawnSurfaceIsWrittenAsAPicture) {
    auto s = blank(160, 90);
    s->set_back_colour(zColour(240, 240, 230));
    s->clear();
    s->set_colour(zColour(200, 40, 40));
    s->fill_rectangle(10, 10, 50, 30);
    s->set_colour(zColour(20, 60, 200));
    s->rectangle(70, 10, 80, 30);
    s->line(10, 80, 150, 50);
    s->draw_bevel(100, 50, 50, 30, z_bevel_double_raised, white, zColour(90, 90, 90),
                  zColour(180, 180, 180));
    s->set_colour(zColour(0, 0, 0));
    s->text(zString("GDI surface"), 12, 45);
    // The white square is drawn last so that it inverts what lies beneath it, including parts of
    // the red rectangle, the blue outline and the background. The red (200, 40, 40) turns into
    // (55, 215, 215).
    s->set_write_mode(z_write_xor);
    s->set_colour(white);
    s->fill_rectangle(40, 20, 40, 40);
    EXPECT_TRUE(s->get_canvas().write_png("gdi_surface_scene.png"));
}

}  // namespace gdi_test
