/*
 * Drives window, memory and other-depth surfaces through a headless window system and checks the
 * results by reading single pixels back from the surface's draw target. The fixture rebuilds the
 * window system, the graphics system and a 40 × 30 popup window around each test, so no surface,
 * cached bitmap or presented frame carries over. Pictures are built in memory as BMP or PCX bytes,
 * written to a temporary directory and loaded through the surface's own calls. Expected colours
 * are packed by the surface under test, so the pixel checks hold for whatever channel layout it
 * has.
 */
#include "graphics/surface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/file_system.h"
#include "platform/present.h"
#include "platform/window_system.h"
#include "system/application.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The window class needs a procedure, and the tests need no behaviour beyond the default one.
vxp::LResult plain_proc(vxp::WindowHandle w, std::uint32_t code, vxp::WParam wp, vxp::LParam lp) {
    return vxp::default_window_proc(w, code, wp, lp);
}

// Low byte first, as BMP headers store their numbers; bits above the sixteenth are dropped.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

struct Rgb {
    std::uint8_t r, g, b;
};

// A 24-bit bottom-up BMP of the colours given row by row from the top.
Bytes make_bmp24(int width, int height, const std::vector<Rgb>& pixels) {
    Bytes rows;
    // BMP rows run from the bottom up, so the last row given is stored first, with its channels in
    // the order blue, green, red. The padding test may use the total size because the rows before
    // it already end on a multiple of four: a 3 × 2 picture gives 9 bytes padded to 12 per row, 24
    // in all.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& c = pixels[static_cast<std::size_t>(y * width + x)];
            rows.push_back(c.b);
            rows.push_back(c.g);
            rows.push_back(c.r);
        }
        while (rows.size() % 4) rows.push_back(0);
    }
    Bytes b{'B', 'M'};
    // The headers take 14 + 40 = 54 bytes, which is also the offset of the pixels. A 3 × 2 picture
    // therefore makes a file of 54 + 24 = 78 bytes, a size the byte range tests count on.
    put32(b, 54 + static_cast<std::uint32_t>(rows.size()));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, 24);
    // The zeros cover the rest of the info header, among them the compression field, where 0 means
    // plain uncompressed rows.
    for (int i = 0; i < 6; ++i) put32(b, 0);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// An 8-bit PCX of one colour; the header's box starts at (2, 3).
Bytes make_pcx(int width, int height, const Rgb& colour) {
    // PCX lines have an even number of bytes: a width of 5 is stored as 6, and the reader has to
    // drop the extra byte.
    int bytes_per_line = (width + 1) & ~1;
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[4] = 2;
    b[6] = 3;
    // The box corners are inclusive: width 5 and height 4 from (2, 3) end at (6, 6). Only the low
    // byte of each corner and of the line length is written, so this helper suits small pictures
    // only.
    b[8] = static_cast<std::uint8_t>(2 + width - 1);
    b[10] = static_cast<std::uint8_t>(3 + height - 1);
    b[65] = 1;
    b[66] = static_cast<std::uint8_t>(bytes_per_line);
    b[68] = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < bytes_per_line; ++x) {
            // The two top bits mark a run and the low six hold its length, so 0xC1 followed by 1
            // is a single pixel of palette index 1.
            b.push_back(0xC1);
            b.push_back(1);
        }
    }
    // This marker byte announces the 256-colour palette, which has to be the last 768 bytes of the
    // file. Only index 1 gets the colour, so a wrongly decoded index shows up as black.
    b.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        b.push_back(i == 1 ? colour.r : 0);
        b.push_back(i == 1 ? colour.g : 0);
        b.push_back(i == 1 ? colour.b : 0);
    }
    return b;
}

// Magenta doubles as the colour key in the bitmap and copy tests.
const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
const Rgb magenta{255, 0, 255};

// A kit surface of another depth, for the half-size copy; without a record the
// depth's standard layout.
class DepthSurface : public zSurface {
public:
    DepthSurface(int bits, int width, int height)
        : zSurface(zFont::default_font(), bits, format_of(bits), width, height) {}
    DepthSurface(int bits, int width, int height, const vxp::PixelFormat& format)
        : zSurface(zFont::default_font(), bits, format, width, height) {}

private:
    // Static because it runs while the arguments of the base constructor are built, before there
    // is an object to call it on.
    static vxp::PixelFormat format_of(int bits) {
        vxp::PixelFormat f;
        vxp::standard_pixel_format(bits, &f);
        return f;
    }
};

// Width of a channel in bits and the place of its lowest bit within the pixel.
struct Channel {
    std::uint32_t bits, position;
};

// A format record of the given channel widths and places.
vxp::PixelFormat layout(Channel red, Channel green, Channel blue) {
    vxp::PixelFormat f;
    // The mask is not shifted to its place: five bits give mask 31, with the position kept apart
    // and an adjustment of 8 - 5 = 3. Widths above 8 would wrap the unsigned adjustment.
    f.red_mask = (1u << red.bits) - 1;
    f.red_position = red.position;
    f.red_adjust = 8 - red.bits;
    f.green_mask = (1u << green.bits) - 1;
    f.green_position = green.position;
    f.green_adjust = 8 - green.bits;
    f.blue_mask = (1u << blue.bits) - 1;
    f.blue_position = blue.position;
    f.blue_adjust = 8 - blue.bits;
    return f;
}

class SurfaceTest : public ::testing::Test {
protected:
    // The order matters: the window system is emptied first, then graphics is ended and started
    // anew, and only then is the window class registered and a window made, since the reset would
    // take both away.
    void SetUp() override {
        vxp::reset_window_system();
        vxp::forget_presented_frames();
        current_surface = nullptr;
        // Ending before starting drops what an earlier test left in the graphics system, such as
        // cached bitmaps, so the cache test can count from zero.
        exit_graphics_system();
        init_graphics_system();
        set_display_mode(nullptr);
        vxp::WindowClassInfo info;
        info.name = "SurfaceTestClass";
        info.procedure = plain_proc;
        ASSERT_TRUE(vxp::register_window_class(info));
        window_ = make_window(40, 30);
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        char templ[] = "/tmp/surface_test_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        exit_graphics_system();
        // rmdir removes only an empty directory, so the files recorded by write() go first. A file
        // made by other means would keep the directory alive.
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(dir_.c_str());
        vxp::forget_presented_frames();
        vxp::reset_window_system();
    }

    // A popup has no frame, so the client area that a surface measures equals the size asked for.
    vxp::WindowHandle make_window(int w, int h) {
        vxp::CreateWindowParams p;
        p.class_name = "SurfaceTestClass";
        p.style = vxp::ws::popup;
        p.x = 0;
        p.y = 0;
        p.width = w;
        p.height = h;
        return vxp::create_window(p);
    }

    // Records the path so that TearDown can delete it. EXPECT is used because the fatal ASSERT
    // macros cannot return from a function with a result.
    std::string write(const std::string& name, const Bytes& bytes) {
        std::string path = dir_ + "/" + name;
        EXPECT_TRUE(vxp::fs::replace_file(path, bytes.data(), bytes.size()));
        files_.push_back(path);
        return path;
    }

    // Reads in raster coordinates, past the surface's origin and clip. With the origin at (5, 4),
    // a pixel drawn at (20, 20) is therefore looked up at (25, 24).
    static std::uint32_t at(zSurface& s, int x, int y) {
        return s.get_draw_target()->pixel_at(x, y);
    }
    static std::uint32_t px(zSurface& s, const Rgb& c) { return s.pack(zColour(c.r, c.g, c.b)); }

    // Expects the exact message of a zSimpleEx and its severity.
    template <typename F>
    static void expect_throw(F&& f, const std::string& message, int severity) {
        // A call that returns normally fails the test through ADD_FAILURE; an exception of another
        // type is not caught here and fails the test in the framework.
        try {
            f();
            ADD_FAILURE() << "no exception, expected: " << message;
        } catch (const zSimpleEx& e) {
            EXPECT_EQ(std::string(e.get_message().c_str()), message);
            EXPECT_EQ(e.get_severity(), severity);
        }
    }

    vxp::WindowHandle window_;
    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(SurfaceTest, WindowSurfaceTakesTheClientSizeAndBecomesCurrent) {
    zSurface s(nullptr, window_);
    EXPECT_EQ(s.get_class_id(), 256);
    EXPECT_TRUE(s.is_kind_of(236));
    EXPECT_EQ(s.get_width(), 40);
    EXPECT_EQ(s.get_height(), 30);
    EXPECT_EQ(s.get_bits_per_pixel(), 32);
    // Constructing a window surface makes it the current one, without a separate call.
    EXPECT_EQ(current_surface, &s);
    EXPECT_EQ(s.get_line_style(), 0xFFFF);
    EXPECT_EQ(s.get_write_mode(), 0);
    zColour text = s.get_colour(), back = s.get_back_colour();
    EXPECT_EQ(text.get_red(), zColour::window_text_colour.get_red());
    EXPECT_EQ(back.get_blue(), zColour::desktop_colour.get_blue());
    EXPECT_EQ(s.get_dc()->background_mode, vxp::BackgroundMode::transparent);
    EXPECT_EQ(s.get_dc()->target, s.get_draw_target());
    zRectangle clip = s.get_clip();
    EXPECT_EQ(clip.get_right(), 40);
    EXPECT_EQ(clip.get_bottom(), 30);
    // The call is expected to throw before it returns, so the delete runs only if it does not, and
    // then prevents a leak.
    expect_throw([&] { delete s.new_instance(1); }, "zSurface - data in new_instance not allocated",
                 3);
}

TEST_F(SurfaceTest, DrawingIsOriginShiftedAndClippedInLocalCoordinates) {
    zSurface s(nullptr, window_);
    s.set_back_colour(zColour(0, 0, 0));
    s.clear();
    s.set_origin(5, 4);
    // The clip is given and returned in local coordinates but kept shifted in the raster: (0, 0)
    // to (10, 10) with the origin at (5, 4) becomes (5, 4) to (15, 14), right and bottom
    // exclusive.
    s.set_clip(0, 0, 10, 10);
    zRectangle clip = s.get_clip();
    EXPECT_EQ(clip.get_left(), 0);
    EXPECT_EQ(clip.get_right(), 10);
    EXPECT_EQ(s.get_draw_target()->clip(), (vxp::RasterRect{5, 4, 15, 14}));
    s.set_colour(zColour(255, 0, 0));
    // The rectangle overshoots the clip on all four sides, so the edges checked below come from
    // the clip alone: column 14 is the last one painted and column 15 stays black.
    s.fill_rectangle(-3, -3, 100, 100);
    EXPECT_EQ(at(s, 5, 4), px(s, red));
    EXPECT_EQ(at(s, 14, 13), px(s, red));
    EXPECT_EQ(at(s, 15, 13), 0u);
    EXPECT_EQ(at(s, 4, 4), 0u);
    // The small clip would swallow local (20, 20), so it is widened before the pixel is set.
    s.set_clip(0, 0, 40, 40);
    s.set_colour(zColour(0, 255, 0));
    s.set_pixel(20, 20);
    EXPECT_EQ(at(s, 25, 24), px(s, green));
    // Lengths: from x to x + length − 1, or to x + length + 1 when negative.
    s.set_origin(0, 0);
    s.set_clip(0, 0, 40, 30);
    s.clear();
    // From 10, a length of 3 covers columns 10 to 12, while -3 covers 10 down to 8. The checks
    // take the last pixel of each line and the one just past it.
    s.horizontal_line(10, 2, 3);
    s.horizontal_line(10, 3, -3);
    EXPECT_EQ(at(s, 12, 2), px(s, green));
    EXPECT_EQ(at(s, 13, 2), 0u);
    EXPECT_EQ(at(s, 8, 3), px(s, green));
    EXPECT_EQ(at(s, 7, 3), 0u);
    // XOR twice restores.
    s.set_write_mode(z_write_xor);
    // Applying the same value twice cancels out, p ^ c ^ c = p, for green pixels and black ones
    // alike.
    s.fill_rectangle(0, 0, 40, 30);
    s.fill_rectangle(0, 0, 40, 30);
    EXPECT_EQ(at(s, 12, 2), px(s, green));
    EXPECT_EQ(at(s, 20, 20), 0u);
}

TEST_F(SurfaceTest, ArcAnglesAreTurnedIntoTheRastersConvention) {
    struct Case {
        int start, end, kit_start, kit_end;
    };
    // The conversion is kit_start = 90 - end and kit_end = 90 - start, which mirrors the angles
    // and swaps their order. For 10 to 200 this gives 90 - 200 = -110 and 90 - 10 = 80. The first
    // two cases map to themselves, so only the last two would expose a conversion left out.
    const Case cases[] = {{0, 90, 0, 90}, {30, 60, 30, 60}, {0, 45, 45, 90}, {10, 200, -110, 80}};
    for (const Case& c : cases) {
        zSurface s(nullptr, window_);
        s.set_back_colour(zColour(0, 0, 0));
        s.clear();
        s.set_colour(zColour(255, 255, 255));
        s.set_origin(2, 1);
        s.arc(0, 0, 30, 24, c.start, c.end);
        s.fill_arc(1, 1, 10, 10, c.start, c.end);
        auto expected = vxp::Raster::create(40, 30, 32);
        expected->set_colour(px(s, white));
        // The surface takes a position and a size, the raster takes corners. With the origin at
        // (2, 1), the arc at (0, 0) sized 30 × 24 spans (2, 1) to (32, 25), and the pie at (1, 1)
        // sized 10 × 10 spans (3, 2) to (13, 12).
        expected->arc(2, 1, 32, 25, c.kit_start, c.kit_end);
        expected->pie(3, 2, 13, 12, c.kit_start, c.kit_end);
        const vxp::Raster& got = *s.get_draw_target();
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The whole area is compared, so stray pixels outside the arcs fail as well.
                // ASSERT stops at the first difference instead of reporting up to 1200.
                ASSERT_EQ(got.pixel_at(x, y), expected->pixel_at(x, y))
                    << c.start << "-" << c.end << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(SurfaceTest, SwapPresentsTheBackBufferAndResizeFollowsTheWindow) {
    zSurface s(nullptr, window_);
    s.set_back_colour(zColour(0, 0, 255));
    s.clear();
    s.set_colour(zColour(255, 0, 0));
    // Covers columns 3 and 4 and rows 4 and 5, so (4, 5) is its last pixel and (5, 5) is already
    // background.
    s.fill_rectangle(3, 4, 2, 2);
    s.swap();
    const vxp::Raster* frame = vxp::presented_frame(window_);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 40);
    EXPECT_EQ(frame->pixel_at(4, 5), px(s, red));
    EXPECT_EQ(frame->pixel_at(5, 5), px(s, blue));

    // The same size changes nothing; another size takes the client size.
    vxp::Raster* before = s.get_draw_target();
    // The window still has this client size, so the raster object itself must survive, with its
    // pixels.
    s.resize(40, 30);
    EXPECT_EQ(s.get_draw_target(), before);
    EXPECT_EQ(s.get_draw_target()->pixel_at(4, 5), px(s, red));
    ASSERT_TRUE(vxp::set_window_pos(window_, vxp::null_window, 0, 0, 50, 20,
                                    vxp::swp::no_move | vxp::swp::no_zorder));
    // A line style and a write mode other than the defaults are set before the resize, so that
    // losing them while the raster is replaced would be noticed.
    s.set_line_style(0x00FF);
    s.set_write_mode(z_write_or);
    // Takes over as current surface, so that the check after the resize proves that s claims the
    // place back.
    zSurface other(nullptr, make_window(5, 5));
    EXPECT_EQ(current_surface, &other);
    // The arguments are not the new size: the surface asks its window, which is now 50 × 20.
    s.resize(1, 1);
    EXPECT_EQ(s.get_width(), 50);
    EXPECT_EQ(s.get_height(), 20);
    EXPECT_EQ(current_surface, &s);
    EXPECT_EQ(s.get_line_style(), 0x00FF);
    EXPECT_EQ(s.get_write_mode(), z_write_or);
    // A new raster starts without the surface's settings, so the mode has to be handed on to it,
    // and the device context has to point at it too.
    EXPECT_EQ(s.get_draw_target()->write_mode(), z_write_or);
    EXPECT_EQ(s.get_dc()->target, s.get_draw_target());
    s.set_write_mode(z_write_replace);
    s.clear();
    s.swap();
    frame = vxp::presented_frame(window_);
    ASSERT_NE(frame, nullptr);
    // The second frame has the new size, and its far corner (49, 19) shows that the clear reached
    // all of it.
    EXPECT_EQ(frame->width(), 50);
    EXPECT_EQ(frame->pixel_at(49, 19), px(s, blue));
}

TEST_F(SurfaceTest, MakingAMemorySurfaceKeepsTheCurrentSurface) {
    zSurface s(nullptr, window_);
    for (zSurfaceBase* before :
         {static_cast<zSurfaceBase*>(nullptr), static_cast<zSurfaceBase*>(&s)}) {
        // Both a null and a set current surface are tried, since making and resizing a memory
        // surface must leave either one as it was.
        current_surface = before;
        // INT_MAX asks for the size of the surface it is made from: the width becomes 40, while
        // the explicit height of 7 is kept.
        std::unique_ptr<zSurfaceBase> m(s.create_memory_surface_new(INT_MAX, 7));
        EXPECT_EQ(current_surface, before);
        EXPECT_EQ(m->get_class_id(), 167);
        EXPECT_EQ(m->get_width(), 40);
        EXPECT_EQ(m->get_height(), 7);
        EXPECT_EQ(m->get_bits_per_pixel(), 32);
        EXPECT_EQ(m->get_window(), nullptr);
        EXPECT_TRUE(m->get_font().shares_with(s.get_font()));
        // A width of 0 is raised to 1, so a memory surface does not end up without a column.
        m->resize(0, 5);
        EXPECT_EQ(m->get_width(), 1);
        EXPECT_EQ(m->get_height(), 5);
        EXPECT_EQ(current_surface, before);
        m->swap();  // nothing to present
    }
    // A copy owns its pixels.
    zMemorySurface m(s, 4, 3);
    m.set_colour(zColour(0, 255, 0));
    m.set_pixel(1, 1);
    // The argument 1 asks for a copy with its data. The caller owns the result, hence the
    // unique_ptr.
    std::unique_ptr<zMemorySurface> copy(static_cast<zMemorySurface*>(m.new_instance(1)));
    EXPECT_EQ(copy->get_draw_target()->pixel_at(1, 1), px(s, green));
    EXPECT_NE(copy->get_draw_target(), m.get_draw_target());
    // Without data there is no surface to build, so 0 throws here, whereas the window surface
    // refuses a copy made with 1.
    expect_throw([&] { delete m.new_instance(0); },
                 "zMemorySurface - data in new_instance not allocated", 3);
}

TEST_F(SurfaceTest, PicturesByExtensionAndByteRange) {
    zSurface s(nullptr, window_);
    // Top row red, green, blue; bottom row white, magenta, red. No two rows or columns are alike,
    // so a flipped or mirrored picture is noticed.
    std::vector<Rgb> pixels{red, green, blue, white, magenta, red};
    Bytes bmp = make_bmp24(3, 2, pixels);
    std::string upper = write("pic.BMP", bmp);
    std::string text = write("pic.txt", bmp);
    std::string pcx = write("pic.pcx", make_pcx(5, 4, green));
    int w = 0, h = 0;
    // The upper-case extension and the unknown one both have to end in the BMP loader.
    for (const std::string& name : {upper, text}) {
        auto r = s.load_picture(zString(name.c_str()), w, h, 0, 0);
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        // Blue at the right of the top row and white at the left of the bottom row confirm that
        // the stored bottom-up order has been turned over.
        EXPECT_EQ(r->pixel_at(2, 0), px(s, blue));
        EXPECT_EQ(r->pixel_at(0, 1), px(s, white));
    }
    // PCX sizes come from the header, not from the caller.
    w = 99;
    h = 99;
    auto p = s.load_picture(zString(pcx.c_str()), w, h, 0, 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    // The last pixel of the 5 × 4 picture. The box offset of (2, 3) in the header affects the size
    // only and must not move the pixels.
    EXPECT_EQ(p->pixel_at(4, 3), px(s, green));
    // JPEG pictures are decoded elsewhere: an empty context of the size passed.
    w = 6;
    h = 2;
    // No file of this name is written, yet the call has to succeed and leave the passed size in
    // place.
    auto j = s.load_picture(zString((dir_ + "/none.jpg").c_str()), w, h, 0, 0);
    EXPECT_EQ(j->width(), 6);
    EXPECT_EQ(j->height(), 2);

    // A range: the picture inside an archive.
    Bytes archive(21, 0x77);
    archive.insert(archive.end(), bmp.begin(), bmp.end());
    archive.insert(archive.end(), 9, 0x77);
    std::string pak = write("skin.pak", archive);
    // Both ends of the range are inclusive: the 78 bytes of the picture run from 21 to 98. The
    // filler on both sides would spoil the decoding if either end were off.
    auto r = s.load_picture(zString(pak.c_str()), w, h, 21, 21 + static_cast<int>(bmp.size()) - 1);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(r->pixel_at(1, 1), px(s, magenta));
    // first == last is no range: the extension (".pak", unknown) loads as a BMP.
    expect_throw([&] { s.load_picture(zString(pak.c_str()), w, h, 10, 10); },
                 "Graphics error: not a BMP picture\n", 3);
    // With a range, a file that cannot be opened is reported by load_picture itself, with another
    // text than for a plain picture.
    expect_throw([&] { s.load_picture(zString((dir_ + "/gone.pak").c_str()), w, h, 5, 50); },
                 "zSurface::load_picture - file \"" + dir_ + "/gone.pak\" not found.", 3);
    // These 61 bytes hold the 54 header bytes and only 7 of the 24 pixel bytes, so the header is
    // accepted and the rows run out.
    expect_throw([&] { s.load_picture(zString(pak.c_str()), w, h, 21, 21 + 60); },
                 "Graphics error: truncated BMP picture\n", 3);
    // The file has 21 + 78 + 9 = 108 bytes, so this range is refused for its end and not as a
    // truncated picture.
    expect_throw([&] { s.load_picture(zString(pak.c_str()), w, h, 21, 5000); },
                 "Graphics error: picture beyond the end of its file\n", 3);
}

TEST_F(SurfaceTest, TheBitmapCacheAnswersOneBitmapPerPictureAndKey) {
    zSurface s(nullptr, window_);
    Bytes bmp = make_bmp24(2, 2, {red, magenta, blue, magenta});
    std::string file = write("b.bmp", bmp);
    Bytes archive(30, 0);
    archive.insert(archive.end(), bmp.begin(), bmp.end());
    archive.insert(archive.end(), bmp.begin(), bmp.end());
    std::string pak = write("a.pak", archive);
    // Each picture has 54 + 16 = 70 bytes, so the inclusive ranges are 30 to 99 and 100 to 169,
    // directly next to each other.
    const int first1 = 30, last1 = 30 + static_cast<int>(bmp.size()) - 1;
    const int first2 = last1 + 1, last2 = first2 + static_cast<int>(bmp.size()) - 1;
    zColour key(255, 0, 255);

    // The pointer belongs to the cache and is not deleted here; repeated loads hand out the same
    // one.
    zBitmapBase* plain = s.load_bitmap(zString(file.c_str()));
    EXPECT_EQ(plain->get_class_id(), 26);
    EXPECT_EQ(plain->get_width(), 2);
    EXPECT_EQ(s.load_bitmap(zString(file.c_str())), plain);
    zBitmapBase* keyed = s.load_bitmap(zString(file.c_str()), &key);
    // The colour key is part of what identifies an entry, so the same file with and without it
    // gives two bitmaps.
    EXPECT_NE(keyed, plain);
    EXPECT_EQ(s.load_bitmap(zString(file.c_str()), &key), keyed);
    zBitmapBase* range1 = s.load_bitmap(zString(pak.c_str()), &key, first1, last1);
    zBitmapBase* range2 = s.load_bitmap(zString(pak.c_str()), &key, first2, last2);
    // Both ranges hold identical bytes; only their place in the archive tells the entries apart.
    EXPECT_NE(range1, range2);
    std::size_t size = bitmap_cache_size();
    // The plain file, the keyed file and the two ranges.
    EXPECT_EQ(size, 4u);
    // The requests alternate, so a cache that remembered only its latest answer would fail.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.load_bitmap(zString(pak.c_str()), &key, first1, last1), range1);
        EXPECT_EQ(s.load_bitmap(zString(pak.c_str()), &key, first2, last2), range2);
        EXPECT_EQ(s.load_bitmap(zString(file.c_str())), plain);
    }
    EXPECT_EQ(bitmap_cache_size(), size);
    const auto* b = static_cast<const zBitmap*>(keyed);
    EXPECT_TRUE(b->has_colour_key());
    // The key is held as a packed pixel and not as a colour, ready to be compared with the
    // bitmap's own pixels.
    EXPECT_EQ(b->get_colour_key(), px(s, magenta));
    EXPECT_TRUE(b->get_name() == zString(file.c_str()));
    // A failed load leaves nothing behind.
    expect_throw([&] { s.load_bitmap(zString((dir_ + "/missing.bmp").c_str())); },
                 "Graphics error: cannot read \"" + dir_ + "/missing.bmp\"\n", 3);
    // The failed name must not stay behind as an entry, which a later load would take for a
    // bitmap.
    EXPECT_EQ(bitmap_cache_size(), size);
    // Ending the graphics empties the cache, so the bitmaps above are not used from here on.
    // TearDown ends it a second time, which has to do no harm.
    exit_graphics_system();
    EXPECT_EQ(bitmap_cache_size(), 0u);
}

TEST_F(SurfaceTest, BitmapsHonourTheirKeyPlainAndStretched) {
    zSurface s(nullptr, window_);
    std::string file = write("k.bmp", make_bmp24(2, 2, {red, magenta, magenta, blue}));
    zColour key(255, 0, 255);
    zBitmapBase* keyed = s.load_bitmap(zString(file.c_str()), &key);
    zBitmapBase* plain = s.load_bitmap(zString(file.c_str()));
    s.set_back_colour(zColour(0, 255, 0));
    s.clear();
    s.set_origin(1, 1);
    s.bitmap(*keyed, 0, 0);
    // With the origin at (1, 1) the bitmap covers (1, 1) to (2, 2). Red and blue lie on its
    // diagonal; the magenta pixels leave the green background standing.
    EXPECT_EQ(at(s, 1, 1), px(s, red));
    EXPECT_EQ(at(s, 2, 1), px(s, green));
    EXPECT_EQ(at(s, 2, 2), px(s, blue));
    s.bitmap(*plain, 4, 0);
    EXPECT_EQ(at(s, 6, 1), px(s, magenta));
    // Stretched to 4 × 4: the keyed quarters stay out.
    s.bitmap(*keyed, 10, 10, 4, 4);
    // Local 10 is raster 11, and each source pixel becomes a 2 × 2 square: red fills columns 11
    // and 12, and the keyed pixel beside it leaves 13 and 14 green.
    EXPECT_EQ(at(s, 11, 11), px(s, red));
    EXPECT_EQ(at(s, 12, 11), px(s, red));
    EXPECT_EQ(at(s, 14, 11), px(s, green));
    EXPECT_EQ(at(s, 11, 14), px(s, green));
    EXPECT_EQ(at(s, 14, 14), px(s, blue));
    // The plain copy combines in the write mode.
    s.set_write_mode(z_write_xor);
    // Drawn over its own earlier copy at the same place, so each pixel meets its equal and becomes
    // 0.
    s.bitmap(*plain, 4, 0);
    EXPECT_EQ(at(s, 6, 1), 0u);
    EXPECT_EQ(at(s, 5, 1), 0u);

    // Copies of a bitmap own their pixels; the default one draws nothing.
    std::unique_ptr<zBitmap> copy(static_cast<zBitmap*>(keyed->new_instance(1)));
    ASSERT_NE(copy->get_context(), nullptr);
    EXPECT_NE(copy->get_context(), static_cast<const zBitmap*>(keyed)->get_context());
    EXPECT_EQ(copy->get_context()->pixel_at(1, 1), px(s, blue));
    EXPECT_TRUE(copy->has_colour_key());
    // Without data a bitmap can still be made, unlike a surface: it has size 0, and drawing it
    // below must simply do nothing.
    std::unique_ptr<zBitmap> empty(static_cast<zBitmap*>(keyed->new_instance(0)));
    EXPECT_EQ(empty->get_width(), 0);
    s.bitmap(*empty, 0, 0);
}

TEST_F(SurfaceTest, TranscribeCopiesPlainKeyedOrStretched) {
    zSurface s(nullptr, window_);
    zMemorySurface src(s, 4, 2);
    src.set_colour(zColour(255, 0, 0));
    src.fill_rectangle(0, 0, 4, 2);
    src.set_colour(zColour(255, 0, 255));
    src.set_pixel(1, 0);
    src.set_origin(7, 7);  // the source rectangle is never shifted
    zColour key(255, 0, 255);
    // A destination size of INT_MAX means the size of the source part, and a source width of
    // INT_MAX means all that is left of the source.
    struct Case {
        const char* name;
        int w, h;
        bool keyed;
        int sw;
        // Expected colour at destination (1 + i, 0) for i = 0..4; 'g' is the
        // background.
        const char* row;
    };
    // The top source row is r m r r. At twice the width it reads r r m m r and so on, with the key
    // leaving the background in place of m. A source width of 2 stops after r m. Naming the
    // source's own size, 4 × 2, must give the same as naming none.
    const Case cases[] = {
        {"plain", INT_MAX, INT_MAX, false, INT_MAX, "rmrrg"},
        {"keyed", INT_MAX, INT_MAX, true, INT_MAX, "rgrrg"},
        {"same size keyed", 4, 2, true, INT_MAX, "rgrrg"},
        {"part of the source", INT_MAX, INT_MAX, false, 2, "rmggg"},
        {"stretched keeps the key", 8, 2, true, INT_MAX, "rrggr"},
        {"stretched plain", 8, 2, false, INT_MAX, "rrmmr"},
    };
    for (const Case& c : cases) {
        s.set_back_colour(zColour(0, 255, 0));
        s.clear();
        s.set_origin(1, 0);
        s.transcribe(src, 0, 0, c.w, c.h, c.keyed ? &key : nullptr, 0, 0, c.sw, INT_MAX);
        for (int i = 0; i < 5; ++i) {
            char e = c.row[i];
            std::uint32_t want = e == 'r' ? px(s, red) : e == 'm' ? px(s, magenta) : px(s, green);
            EXPECT_EQ(at(s, 1 + i, 0), want) << c.name << " at " << i;
        }
        // The column left of the origin stays background, so nothing is copied one pixel too far
        // left.
        EXPECT_EQ(at(s, 0, 0), px(s, green)) << c.name;
    }
}

TEST_F(SurfaceTest, TranscribeHalfAveragesBlocksOfEveryDepth) {
    zSurface s(nullptr, window_);
    for (int bits : {15, 16, 24, 32}) {
        DepthSurface src(bits, 4, 4);
        // Top-left block: two white, two black pixels; the others all blue.
        src.set_colour(zColour(0, 0, 255));
        // The three blue blocks stay uniform, so their average is exactly blue and any mixing
        // between blocks would show.
        src.fill_rectangle(0, 0, 4, 4);
        src.set_colour(zColour(255, 255, 255));
        src.set_pixel(0, 0);
        src.set_pixel(1, 1);
        src.set_colour(zColour(0, 0, 0));
        src.set_pixel(1, 0);
        src.set_pixel(0, 1);
        s.set_back_colour(zColour(0, 255, 0));
        s.clear();
        // Far larger than the source holds: only 2 × 2 pixels are written.
        s.transcribe_half(src, 3, 2, 100, 100);
        std::uint8_t r, g, b;
        // The result is unpacked through the window surface's format, since that is where the
        // averaged pixel was written.
        vxp::unpack_colour(s.get_pixel_format(), at(s, 3, 2), &r, &g, &b);
        // White decodes as 255 at every depth: the average is (2 × 255) / 4.
        EXPECT_EQ(r, 127) << bits;
        EXPECT_EQ(g, 127) << bits;
        EXPECT_EQ(b, 127) << bits;
        // The block diagonally opposite, at (3 + 1, 2 + 1). The next two checks look just right of
        // and just below the 2 × 2 result, where the background has to remain.
        EXPECT_EQ(at(s, 4, 3), px(s, blue)) << bits;
        EXPECT_EQ(at(s, 5, 2), px(s, green)) << bits;
        EXPECT_EQ(at(s, 3, 4), px(s, green)) << bits;
    }
    // A source of a depth the copy does not read writes nothing.
    zMemorySurface src(s, 4, 4);
    s.clear();
    // A width of -5 asks for no pixels, so the green of the clear stays.
    s.transcribe_half(src, 0, 0, -5, 3);
    EXPECT_EQ(at(s, 0, 0), px(s, green));
}

TEST_F(SurfaceTest, TranscribeHalfDecodesEveryLayoutAsAPlainCopyDoes) {
    zSurface s(nullptr, window_);
    struct Case {
        const char* name;
        int bits;
        vxp::PixelFormat format;
    };
    // The entries with red low put red and blue in each other's place, which catches a decoder
    // that assumes the standard order; the one with four bits each has channel widths other than
    // the usual 16-bit ones.
    const Case cases[] = {
        {"15 x555", 15, layout({5, 10}, {5, 5}, {5, 0})},
        {"15 x555 red low", 15, layout({5, 0}, {5, 5}, {5, 10})},
        {"16 565", 16, layout({5, 11}, {6, 5}, {5, 0})},
        {"16 565 red low", 16, layout({5, 0}, {6, 5}, {5, 11})},
        {"16 with four bits each", 16, layout({4, 8}, {4, 4}, {4, 0})},
        {"24 red first", 24, layout({8, 0}, {8, 8}, {8, 16})},
        {"32 red first", 32, layout({8, 0}, {8, 8}, {8, 16})},
    };
    // Values whose short channels widen differently by bit repetition and by
    // scaling (five bits 16: 132 against 131).
    const zColour colours[] = {zColour(0x84, 0x86, 0x08), zColour(0xFF, 0x00, 0x40),
                               zColour(0x10, 0xF0, 0x7C), zColour(0x5A, 0xA5, 0x33)};
    for (const Case& c : cases) {
        DepthSurface src(c.bits, 8, 2, c.format);
        // Checked first, because with the standard layout in its place the comparisons below would
        // pass without testing anything.
        ASSERT_EQ(src.get_draw_target()->format(), c.format) << c.name;
        // One colour per 2 × 2 block.
        for (int i = 0; i < 4; ++i) {
            src.set_colour(colours[i]);
            src.fill_rectangle(2 * i, 0, 2, 2);
        }
        s.set_back_colour(zColour(0, 0, 0));
        s.clear();
        // Since each 2 × 2 block has one colour, averaging it must return that colour. The plain
        // copy in row 10 is the reference: block i starts at column 2 × i there and is pixel 20 +
        // i of the halved copy.
        s.transcribe(src, 0, 10);
        s.transcribe_half(src, 20, 0, 4, 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(at(s, 20 + i, 0), at(s, 2 * i, 10)) << c.name << " block " << i;
            std::uint8_t r, g, b;
            vxp::unpack_colour(c.format, src.get_draw_target()->pixel_at(2 * i, 0), &r, &g, &b);
            // A third route, decoding by hand and packing again, makes sure that the two copies
            // are not wrong in the same way.
            EXPECT_EQ(at(s, 20 + i, 0), s.pack(zColour(r, g, b))) << c.name << " block " << i;
        }
    }
}

TEST_F(SurfaceTest, TextDrawsWithTheFontAndFitsItsWidth) {
    zSurface s(nullptr, window_);
    // At 40 pixels the window could cut off the fitted text, and the right edge would be measured
    // wrongly.
    ASSERT_TRUE(vxp::set_window_pos(window_, vxp::null_window, 0, 0, 200, 30,
                                    vxp::swp::no_move | vxp::swp::no_zorder));
    s.resize(200, 30);
    // The last column holding the exact text colour, or -1 if there is none; pixels of a blended
    // colour do not count.
    auto rightmost = [&] {
        int right = -1;
        for (int y = 0; y < s.get_height(); ++y) {
            for (int x = 0; x < s.get_width(); ++x) {
                if (at(s, x, y) == px(s, red)) right = std::max(right, x);
            }
        }
        return right;
    };
    s.set_back_colour(zColour(0, 0, 0));
    s.set_colour(zColour(255, 0, 0));
    zString line("a b c");
    s.clear();
    s.text(line, 2, 2, 9);  // start beyond the end
    EXPECT_EQ(rightmost(), -1);
    s.text(line, 2, 2);
    int plain = rightmost();
    EXPECT_GT(plain, 2);
    int own = s.get_font().get_width(line);
    // The measured width bounds the drawn one: starting at 2, no red may lie beyond 2 + own.
    EXPECT_LE(plain, 2 + own);
    // Fitted to a wider run, the blanks take the difference.
    s.clear();
    s.text(line, 2, 2, 0, -1, own + 40);
    int wide = rightmost();
    // The 40 extra pixels go to the two blanks, so the final letter moves right by about that
    // much; the bound of 38 leaves two pixels for rounding.
    EXPECT_GE(wide, plain + 38);
    EXPECT_LE(wide, 2 + own + 40);
    // The font's own spacing is back afterwards.
    EXPECT_EQ(s.get_font().get_font()->get_character_extra(), 0);
    s.clear();
    // A target narrower than the text. Only the spacing is checked afterwards, since fitting must
    // restore it in this direction too.
    s.text(line, 2, 2, 0, -1, 3);
    EXPECT_EQ(s.get_font().get_font()->get_character_extra(), 0);
}

TEST_F(SurfaceTest, StartUpListsModesAndTheEntryHooksAreSet) {
    EXPECT_TRUE(graphics_system_initialised());
    EXPECT_TRUE(get_display_modes().empty());  // headless: no display to list
    EXPECT_EQ(get_chosen_display_mode(), nullptr);
    EXPECT_EQ(is_full_screen(), nullptr);
    int bits = 0;
    const vxp::PixelFormat& format = get_global_pixel_format(&bits);
    EXPECT_EQ(bits, 32);
    // The depth is optional, and repeated calls refer to one and the same record.
    EXPECT_EQ(&get_global_pixel_format(nullptr), &format);
    // The setter returns the hook it replaces, which is the way to read it here. It is put back
    // straight away because the program entry depends on it.
    zGraphicsStartup startup = set_graphics_startup(nullptr);
    EXPECT_EQ(startup, &init_graphics_system);
    set_graphics_startup(startup);
    zGraphicsShutdown shutdown = set_graphics_shutdown(nullptr);
    EXPECT_EQ(shutdown, &exit_graphics_system);
    set_graphics_shutdown(shutdown);
}

TEST_F(SurfaceTest, TheEntryStartsAndEndsTheGraphicsAroundTheRun) {
    // The fixture has already started the graphics. Without ending them here, the flag taken
    // during the run would be true whether or not the entry starts them.
    exit_graphics_system();
    vxp::reset_window_system();
    bool during = false;
    // The return value of the run becomes the result of the entry.
    int code = vx_entry(nullptr, zString(), [&](zApplication&) {
        during = graphics_system_initialised();
        return 7;
    });
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(during);
    EXPECT_FALSE(graphics_system_initialised());
}

TEST_F(SurfaceTest, GraphicsErrorsCarryTheKitsText) {
    // A window that is gone cannot get a surface.
    vxp::WindowHandle gone = make_window(5, 5);
    // The handle value is kept after the window is destroyed, so the constructor gets one that no
    // longer names a window.
    vxp::destroy_window(gone);
    try {
        zSurface s(nullptr, gone);
        ADD_FAILURE() << "no exception";
    } catch (const zSimpleEx& e) {
        std::string m = e.get_message().c_str();
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix. The rest of the text is left open, which is why expect_throw with its exact
        // message is not used.
        EXPECT_EQ(m.rfind("Graphics error: ", 0), 0u) << m;
        EXPECT_EQ(m.back(), '\n');
        EXPECT_EQ(e.get_severity(), 3);
    }
    // Long texts are cut to the message's limit.
    std::string name(400, 'x');
    zSurface s(nullptr, window_);
    try {
        // The name alone has 400 characters, so the message with the path in it would far exceed
        // 160.
        s.load_bitmap(zString((dir_ + "/" + name + ".bmp").c_str()));
        ADD_FAILURE() << "no exception";
    } catch (const zSimpleEx& e) {
        EXPECT_LE(e.get_message().length(), 160u);
        // The cut takes the end of the text, so the start still says what went wrong.
        EXPECT_EQ(std::string(e.get_message().c_str()).rfind("Graphics error: cannot read", 0), 0u);
    }
}

}  // namespace
