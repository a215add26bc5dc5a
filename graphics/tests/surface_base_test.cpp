/*
 * Checks the drawing logic that the surface base class builds on top of its virtual calls, without
 * any real back end. A recording subclass turns drawing calls into text lines and stores origin,
 * clip and colours, so a test calls a base method and then compares either the log or the state
 * read back. The origin and clip tests follow the saved entries through push, pop, reset, guards
 * and exceptions. The tests on the current surface share one global pointer, which has to be null
 * when they begin; each surface's destructor clears it if it still points there.
 */
#include "graphics/surface_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/raster.h"

namespace {

// Records the drawing calls it receives and keeps the state the base reads back.
class RecordingSurface : public zSurfaceBase {
public:
    // The context starts transparent because release_info_dc keeps a context in that mode, and dc_
    // is a member that must not be deleted.
    RecordingSurface(int width, int height, int bits_per_pixel)
        : width_(width), height_(height), bits_(bits_per_pixel) {
        dc_.background_mode = vxp::BackgroundMode::transparent;
    }

    std::vector<std::string> log;

    int get_width() const override { return width_; }
    int get_height() const override { return height_; }
    std::uint8_t* get_memory_ptr() override { return nullptr; }
    void clear() override { add("clear"); }
    void set_pixel(int x, int y) override { add("pixel", {x, y}); }
    void line(int x1, int y1, int x2, int y2) override { add("line", {x1, y1, x2, y2}); }
    void horizontal_line(int x, int y, int length) override { add("hline", {x, y, length}); }
    void vertical_line(int x, int y, int length) override { add("vline", {x, y, length}); }
    // The flag is logged as a fifth number, 1 or 0.
    void corner_line(int x1, int y1, int x2, int y2, bool flag) override {
        add("corner", {x1, y1, x2, y2, flag});
    }
    void rectangle(int x, int y, int w, int h) override { add("rect", {x, y, w, h}); }
    void fill_rectangle(int x, int y, int w, int h) override { add("fill", {x, y, w, h}); }
    void ellipse(int x, int y, int w, int h) override { add("ellipse", {x, y, w, h}); }
    void fill_ellipse(int x, int y, int w, int h) override { add("fill_ellipse", {x, y, w, h}); }
    void arc(int x, int y, int w, int h, int a, int b) override { add("arc", {x, y, w, h, a, b}); }
    void fill_arc(int x, int y, int w, int h, int a, int b) override {
        add("pie", {x, y, w, h, a, b});
    }
    // Only the position is logged; the string and the remaining arguments leave no trace, so a log
    // cannot tell two texts at the same place apart.
    void text(const zString&, int x, int y, int, int, int) override { add("text", {x, y}); }
    void bitmap(const zBitmapBase&, int x, int y, int, int) override { add("bitmap", {x, y}); }
    void bitmap(const zBitmapBase&, int x, int y) override { add("bitmap", {x, y}); }
    void transcribe(zSurfaceBase&, int x, int y, int, int, const zColour*, int, int, int,
                    int) override {
        add("transcribe", {x, y});
    }
    void transcribe_half(zSurfaceBase&, int x, int y, int, int) override { add("half", {x, y}); }
    zSurfaceBase* create_memory_surface_new(int, int) override { return nullptr; }
    zBitmapBase* load_bitmap(const zString&, const zColour*, int, int) override { return nullptr; }
    void swap() override { add("swap"); }
    // Stores the new size as well as logging it, so get_width and get_height answer with it
    // afterwards.
    void resize(int w, int h) override {
        add("resize", {w, h});
        width_ = w;
        height_ = h;
    }
    void set_font(const zFont&) override { add("font"); }
    // Colours are told apart by their red value.
    void set_colour(const zColour& c) override {
        colour_ = c;
        add("colour", {c.get_red()});
    }
    // This setter and the ones below for mode, pattern, origin and clip store their value without
    // logging, so expected logs hold no entries for them.
    void set_back_colour(const zColour& c) override { back_colour_ = c; }
    void set_write_mode(int mode) override { mode_ = mode; }
    void set_line_style(std::uint16_t pattern) override { pattern_ = pattern; }
    void set_origin(int x, int y) override {
        // The flag is cleared before the throw, so exactly one call fails, and the stored origin
        // stays as it was because the assignments are not reached.
        if (fail_next_origin_) {
            fail_next_origin_ = false;
            throw zSimpleEx(zString("origin refused"), 3);
        }
        ox_ = x;
        oy_ = y;
    }
    void set_clip(int l, int t, int r, int b) override { clip_ = zRectangle(l, t, r, b); }
    int get_bits_per_pixel() const override { return bits_; }
    zRectangle get_clip() const override { return clip_; }
    zPoint2d get_origin() const override { return zPoint2d(ox_, oy_); }
    const zFont& get_font() const override { throw std::logic_error("no font here"); }
    zColour get_colour() const override { return colour_; }
    zColour get_back_colour() const override { return back_colour_; }
    int get_write_mode() const override { return mode_; }
    std::uint16_t get_line_style() const override { return pattern_; }
    vxp::DeviceContext* get_dc() override { return &dc_; }

    void fail_next_origin() { fail_next_origin_ = true; }
    void set_bits(int bits) { bits_ = bits; }

private:
    void add(const std::string& what, std::initializer_list<int> args = {}) {
        std::string entry = what;
        for (int a : args) entry += " " + std::to_string(a);
        log.push_back(entry);
    }

    int width_, height_, bits_;
    int ox_ = 0, oy_ = 0;
    zRectangle clip_{0, 0, 0, 0};
    zColour colour_, back_colour_;
    int mode_ = 0;
    std::uint16_t pattern_ = 0xFFFF;
    bool fail_next_origin_ = false;
    vxp::DeviceContext dc_;
};

// Differs from the recording surface only in its class id, which is enough for get_info_dc to
// refuse its context and create a separate one.
class PrinterSurface : public RecordingSurface {
public:
    PrinterSurface() : RecordingSurface(10, 10, 32) {}
    int get_class_id() const override { return 344; }
};

using Log = std::vector<std::string>;

void expect_clip(const zSurfaceBase& s, int l, int t, int r, int b) {
    zRectangle c = s.get_clip();
    EXPECT_EQ(c.get_left(), l);
    EXPECT_EQ(c.get_top(), t);
    EXPECT_EQ(c.get_right(), r);
    EXPECT_EQ(c.get_bottom(), b);
}

void expect_origin(const zSurfaceBase& s, int x, int y) {
    zPoint2d o = s.get_origin();
    EXPECT_EQ(o.get_x(), x);
    EXPECT_EQ(o.get_y(), y);
}

TEST(SurfaceBase, ClassIdentityAndAbstractNewInstance) {
    RecordingSurface s(1, 1, 32);
    // The recording class does not override get_class_id, so the number comes from the base
    // itself.
    EXPECT_EQ(s.get_class_id(), 236);
    EXPECT_TRUE(s.get_class_name() == zString("zSurfaceBase"));
    EXPECT_TRUE(s.is_kind_of(3));
    try {
        // The delete matters only if the call wrongly returns an object: it would be freed before
        // FAIL reports it.
        delete s.new_instance(1);
        FAIL() << "new_instance returned";
    } catch (const zSimpleEx& e) {
        EXPECT_TRUE(e.get_message() ==
                    zString("zSurfaceBase - new_instance cannot be called for an abstract class!"));
        EXPECT_EQ(e.get_severity(), 4);
    }
}

TEST(SurfaceBase, StrideRoundsRowsUpToFourBytes) {
    struct Case {
        int bits, width, stride;
    };
    // The row's bytes are rounded up to a multiple of 4, with 15 bits taking 2 whole bytes: 5
    // pixels need 10 bytes and get 12. At 24 bits, 3 pixels need 9 and also get 12, while 4 pixels
    // need exactly 12 and gain nothing.
    const Case cases[] = {{15, 5, 12}, {24, 3, 12}, {8, 8, 8},  {8, 5, 8},
                          {16, 1, 4},  {32, 3, 12}, {24, 4, 12}};
    for (const Case& c : cases) {
        RecordingSurface s(c.width, 1, c.bits);
        EXPECT_EQ(s.get_stride(), c.stride) << c.bits << " bits, width " << c.width;
    }
    // Depths the base has no row size for must throw instead of returning a number, including near
    // misses such as 12 and 31.
    for (int bits : {0, 1, 4, 12, 31, 64}) {
        RecordingSurface s(4, 1, bits);
        try {
            s.get_stride();
            FAIL() << bits;
        } catch (const zSimpleEx& e) {
            EXPECT_TRUE(e.get_message() == zString("zSurfaceBase::get_stride"));
            EXPECT_EQ(e.get_severity(), 3);
        }
    }
}

TEST(SurfaceBase, OriginStackSavesAndRestores) {
    RecordingSurface s(10, 10, 32);
    s.set_origin(5, 6);
    s.push_origin(100, 200);
    expect_origin(s, 100, 200);
    // The offset is added to the current origin, giving 100 - 1 = 99 and 200 + 2 = 202, and the
    // previous origin is saved as with an absolute push.
    s.push_origin_relative(-1, 2);
    expect_origin(s, 99, 202);
    // Moves the origin without saving anything, so the depth stays 2 and the next pop discards the
    // shift along with the pushed origin.
    s.translate_origin(1, 1);
    expect_origin(s, 100, 203);
    EXPECT_EQ(s.origin_depth(), 2u);
    s.pop_origin();
    expect_origin(s, 100, 200);
    s.pop_origin();
    expect_origin(s, 5, 6);
    s.pop_origin();  // empty: nothing
    expect_origin(s, 5, 6);
    EXPECT_EQ(s.origin_depth(), 0u);
}

TEST(SurfaceBase, LocalAndSurfaceCoordinates) {
    RecordingSurface s(10, 10, 32);
    s.set_origin(3, -4);
    int x = 10, y = 10;
    // Local coordinates are the surface ones minus the origin: 10 - 3 = 7 and 10 - (-4) = 14.
    // to_surface adds the origin back, and both change their arguments in place.
    s.to_local(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 14);
    s.to_surface(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
}

TEST(SurfaceBase, ClipStackSavesAndRestores) {
    RecordingSurface s(10, 10, 32);
    s.set_clip(10, 10, 100, 100);
    s.push_clip(0, 0, 5, 5);
    expect_clip(s, 0, 0, 5, 5);
    s.pop_clip();
    expect_clip(s, 10, 10, 100, 100);
    // The intersection takes the larger left and top and the smaller right and bottom: 10..100
    // with 50..200 gives 50..100 across, and 10..100 with 0..60 gives 10..60 down.
    s.push_clip_intersect(50, 0, 200, 60);
    expect_clip(s, 50, 10, 100, 60);
    // Outside the current clip: an empty clip with its right below its left.
    s.push_clip_intersect(300, 300, 400, 400);
    zRectangle empty = s.get_clip();
    EXPECT_LT(empty.get_right(), empty.get_left());
    EXPECT_LT(empty.get_bottom(), empty.get_top());
    // Intersecting an empty clip keeps it empty.
    s.push_clip_intersect(0, 0, 1000, 1000);
    zRectangle still = s.get_clip();
    EXPECT_LE(still.get_right(), still.get_left());
    // Two pops, one for each empty clip: a push whose result is empty still saves an entry and
    // needs its own pop.
    s.pop_clip();
    s.pop_clip();
    expect_clip(s, 50, 10, 100, 60);
    s.pop_clip();
    expect_clip(s, 10, 10, 100, 100);
    s.pop_clip();  // empty: nothing
    expect_clip(s, 10, 10, 100, 100);
}

TEST(SurfaceBase, NarrowClipTakesOffsetsFromTheClipCorner) {
    struct Case {
        int x1, y1, x2, y2;
        int l, t, r, b;
    };
    // Both corners are offsets from the clip's left top at (10, 10), and the result never leaves
    // the old clip. In the second case 10 + 5 = 15 and 10 + 7 = 17, while 510 is cut to 100; in
    // the third, 10 - 5 = 5 is held at 10.
    const Case cases[] = {
        {0, 0, 50, 50, 10, 10, 60, 60},
        {5, 7, 500, 500, 15, 17, 100, 100},
        {-5, -5, 20, 30, 10, 10, 30, 40},
    };
    // Each case needs a fresh surface, since narrow_clip replaces the clip that the next case
    // would measure from.
    for (const Case& c : cases) {
        RecordingSurface s(10, 10, 32);
        s.set_clip(10, 10, 100, 100);
        s.narrow_clip(c.x1, c.y1, c.x2, c.y2);
        expect_clip(s, c.l, c.t, c.r, c.b);
    }
}

TEST(SurfaceBase, ResetStacksPutsBackTheStateOfTheFrameStart) {
    RecordingSurface s(10, 10, 32);
    s.set_origin(1, 2);
    s.set_clip(0, 0, 10, 10);
    s.push_origin(5, 5);
    s.push_origin(7, 7);
    s.push_clip(1, 1, 2, 2);
    s.push_clip(3, 3, 4, 4);
    s.push_clip(5, 5, 6, 6);
    // Returns to the oldest saved entries, not the newest: the origin becomes (1, 2) and not (5,
    // 5), and the clip the one set before the first push. The two stacks may hold different
    // numbers of entries, here two and three.
    s.reset_stacks();
    expect_origin(s, 1, 2);
    expect_clip(s, 0, 0, 10, 10);
    EXPECT_EQ(s.origin_depth(), 0u);
    EXPECT_EQ(s.clip_depth(), 0u);
    s.reset_stacks();  // nothing saved: nothing changes
    expect_origin(s, 1, 2);
}

TEST(SurfaceBase, GuardsRestoreWhenAnExceptionPasses) {
    RecordingSurface s(10, 10, 32);
    s.set_origin(1, 1);
    s.set_clip(0, 0, 50, 50);
    try {
        // The origin guard moves relative to the current origin, so (1, 1) becomes (11, 21). The
        // clip guard intersects, so its right and bottom stay at 50. Both must be named locals: an
        // unnamed guard would restore at the end of its own statement.
        zOriginGuard origin(s, 10, 20);
        zClipGuard clip(s, 5, 5, 100, 100);
        expect_origin(s, 11, 21);
        expect_clip(s, 5, 5, 50, 50);
        // Unwinding destroys the guards in reverse order before the handler runs, so the checks
        // after it already see the restored state.
        throw std::runtime_error("draw failed");
    } catch (const std::runtime_error&) {
    }
    expect_origin(s, 1, 1);
    expect_clip(s, 0, 0, 50, 50);
    EXPECT_EQ(s.origin_depth(), 0u);
    EXPECT_EQ(s.clip_depth(), 0u);
}

TEST(SurfaceBase, FailedPushLeavesTheStackAsItWas) {
    RecordingSurface s(10, 10, 32);
    s.fail_next_origin();
    // The refusal comes from set_origin inside push_origin. An entry left behind would make a
    // later pop restore an origin for a push that never took effect.
    EXPECT_THROW(s.push_origin(3, 3), zSimpleEx);
    EXPECT_EQ(s.origin_depth(), 0u);
    expect_origin(s, 0, 0);
}

TEST(SurfaceBase, DestructionFreesWhatIsLeftOnTheStacks) {
    // LeakSanitizer checks that the entries are deleted.
    auto s = std::make_unique<RecordingSurface>(10, 10, 32);
    s->push_origin(1, 1);
    s->push_origin(2, 2);
    s->push_clip(0, 0, 1, 1);
    // Destroys the surface while two origins and one clip are still saved, so the destructor has
    // to free them without any pops.
    s.reset();
}

TEST(SurfaceBase, CurrentSurfaceFollowsMakeCurrentAndDestruction) {
    EXPECT_EQ(current_surface, nullptr);
    auto a = std::make_unique<RecordingSurface>(1, 1, 32);
    auto b = std::make_unique<RecordingSurface>(1, 1, 32);
    a->make_current();
    EXPECT_EQ(current_surface, a.get());
    b->make_current();
    EXPECT_EQ(current_surface, b.get());
    // Destroying a surface that is not current must leave the pointer alone; only the destruction
    // of b, the current one, sets it to null.
    a.reset();
    EXPECT_EQ(current_surface, b.get());
    b.reset();
    EXPECT_EQ(current_surface, nullptr);
}

TEST(SurfaceBase, EnsureSizeResizesOnlyWhenTooSmall) {
    struct Case {
        int w, h, need_w, need_h;
        bool resized;
    };
    // One short side is enough to resize, and both sides then take the needed size: 800 x 400
    // becomes 640 x 480, so the width shrinks. A surface of exactly the needed size is left alone.
    const Case cases[] = {{800, 400, 640, 480, true},
                          {800, 600, 640, 480, false},
                          {600, 600, 640, 480, true},
                          {640, 480, 640, 480, false}};
    for (const Case& c : cases) {
        RecordingSurface s(c.w, c.h, 32);
        s.ensure_size(c.need_w, c.need_h);
        EXPECT_EQ(s.log, c.resized ? Log{"resize " + std::to_string(c.need_w) + " " +
                                         std::to_string(c.need_h)}
                                   : Log{});
    }
}

TEST(SurfaceBase, ScalingRoundsHalfUp) {
    RecordingSurface s(3, 10, 32);
    // 3 * 0.5 = 1.5 gives 2 and 3 * 0.3 = 0.9 gives 1. For the height, 10 * 0.25 = 2.5 gives 3,
    // where rounding halves to even would give 2, and 2.4 gives 2.
    EXPECT_EQ(s.scale_width(0.5), 2);
    EXPECT_EQ(s.scale_width(0.3), 1);
    EXPECT_EQ(s.scale_height(0.25), 3);
    EXPECT_EQ(s.scale_height(0.24), 2);
}

TEST(SurfaceBase, BaseOperationsWithoutBackEnd) {
    RecordingSurface s(3, 3, 32);
    s.begin_pixels();
    s.put_pixel(1, 2);
    s.end_pixels();
    s.move(40, 50);
    // put_pixel ends in the virtual set_pixel, while begin_pixels, end_pixels and move add nothing
    // to the log.
    EXPECT_EQ(s.log, (Log{"pixel 1 2"}));
    EXPECT_FALSE(uses_screen_coordinates());
}

// One call of draw_bevel with the full log it must leave. Order counts, because a later frame or
// line overwrites pixels where it crosses an earlier one.
struct BevelCase {
    int style;
    int x, y, w, h;
    Log expected;
};

TEST(SurfaceBase, BevelStyles) {
    // Colours 1, 2 and 3 log as "colour 1" etc.
    const BevelCase cases[] = {
        {0, 0, 0, 10, 10, {}},
        {8, 0, 0, 10, 10, {}},
        {-1, 0, 0, 10, 10, {}},
        {1, 2, 3, 10, 6, {"colour 2", "rect 2 3 10 6"}},
        {2,
         2,
         3,
         10,
         6,
         {"colour 1", "line 2 3 11 3", "line 2 3 2 8", "colour 2", "line 2 8 11 8",
          "line 11 3 11 8"}},
        {3,
         2,
         3,
         10,
         6,
         {"colour 2", "line 2 3 11 3", "line 2 3 2 8", "colour 1", "line 2 8 11 8",
          "line 11 3 11 8"}},
        // The two corner pixels use the height for the first one's y.
        {4,
         2,
         3,
         10,
         6,
         {"colour 2", "rect 2 3 9 5", "pixel 2 8", "pixel 11 3", "colour 1", "rect 3 4 9 5"}},
        {5,
         2,
         3,
         10,
         6,
         {"colour 2", "rect 3 4 9 5", "pixel 2 8", "pixel 11 3", "colour 1", "rect 2 3 9 5"}},
        // Double raised: the inner sunken frame on the 6 × 6 box at (x + 2, y + 2).
        {6,
         0,
         0,
         10,
         10,
         {"colour 1", "line 0 0 9 0", "line 0 0 0 9", "colour 2", "line 0 9 9 9", "line 9 0 9 9",
          "colour 3", "rect 1 1 8 8", "colour 2", "line 2 2 7 2", "line 2 2 2 7", "colour 1",
          "line 2 7 7 7", "line 7 2 7 7"}},
        {7,
         0,
         0,
         10,
         10,
         {"colour 2", "line 0 0 9 0", "line 0 0 0 9", "colour 1", "line 0 9 9 9", "line 9 0 9 9",
          "colour 3", "rect 1 1 8 8", "colour 1", "line 2 2 7 2", "line 2 2 2 7", "colour 2",
          "line 2 7 7 7", "line 7 2 7 7"}},
        // Too small for three frames: nothing rather than lines outside the box.
        {6, 0, 0, 4, 10, {}},
        {7, 0, 0, 10, 4, {}},
        {6,
         0,
         0,
         5,
         5,
         {"colour 1", "line 0 0 4 0", "line 0 0 0 4", "colour 2", "line 0 4 4 4", "line 4 0 4 4",
          "colour 3", "rect 1 1 3 3", "colour 2", "line 2 2 2 2", "line 2 2 2 2", "colour 1",
          "line 2 2 2 2", "line 2 2 2 2"}},
    };
    for (const BevelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " " << c.w << "x" << c.h);
        RecordingSurface s(20, 20, 32);
        // The three colours differ only in red, the one component the log keeps, so each "colour"
        // entry shows which argument was used.
        s.draw_bevel(c.x, c.y, c.w, c.h, c.style, zColour(1, 0, 0), zColour(2, 0, 0),
                     zColour(3, 0, 0));
        EXPECT_EQ(s.log, c.expected);
    }
}

TEST(SurfaceBase, InfoContextIsTheCurrentSurfacesUnlessPrinting) {
    // Fatal, because the first part relies on there being no current surface; one left by an
    // earlier test would lend its own context instead.
    ASSERT_EQ(current_surface, nullptr);
    // No current surface: a new information context, deleted on release
    // (LeakSanitizer would see it otherwise).
    vxp::DeviceContext* info = get_info_dc();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->background_mode, vxp::BackgroundMode::opaque);
    EXPECT_EQ(info->target, nullptr);
    release_info_dc(info);

    RecordingSurface s(4, 4, 32);
    s.make_current();
    vxp::DeviceContext* dc = get_info_dc();
    // With an ordinary current surface the context is borrowed, so the same pointer comes back and
    // is still usable after the release.
    EXPECT_EQ(dc, s.get_dc());
    release_info_dc(dc);  // transparent: kept (deleting it would be a bad free)
    EXPECT_EQ(s.get_dc()->background_mode, vxp::BackgroundMode::transparent);

    PrinterSurface printer;
    printer.make_current();
    vxp::DeviceContext* own = get_info_dc();
    // Although the printer is current, its context is not lent out: a new opaque one is created,
    // and releasing it deletes it.
    EXPECT_NE(own, printer.get_dc());
    EXPECT_EQ(own->background_mode, vxp::BackgroundMode::opaque);
    release_info_dc(own);
    // Releasing null is accepted and does nothing.
    release_info_dc(nullptr);
}

TEST(SurfaceBase, FindBestModeTakesTheLargestFittingArea) {
    const std::vector<zDisplayMode> modes = {
        {640, 480, 8, 2},   {800, 600, 16, 2}, {1024, 768, 32, 2},  {1024, 768, 16, 2},
        {1280, 1024, 8, 1}, {600, 800, 16, 2}, {1600, 1200, 32, 2},
    };
    struct Case {
        int min_x, max_x, min_y, max_y, min_bits, max_bits;
        int expected;  // index, -1 for none
    };
    // The limits are inclusive and the largest width times height wins, with the earlier entry
    // kept on a tie. In the second case both 1024 x 768 modes fit with equal area, so index 2
    // wins; limiting the depth to 16 bits leaves index 3. In the fourth, 800 x 600 and 600 x 800
    // both cover 480000 pixels, so index 1 wins.
    const Case cases[] = {
        {0, 10000, 0, 10000, 0, 64, 6},
        {640, 1024, 480, 768, 16, 32, 2},  // closed ranges; first of equal areas
        {640, 1024, 480, 768, 16, 16, 3},
        {0, 800, 0, 800, 15, 16, 1},  // 800 × 600 before 600 × 800
        {0, 10000, 0, 10000, 24, 24, -1},
        {700, 700, 0, 10000, 0, 64, -1},
    };
    for (const Case& c : cases) {
        const zDisplayMode* best =
            find_best_mode(modes, c.min_x, c.max_x, c.min_y, c.max_y, c.min_bits, c.max_bits);
        if (c.expected < 0) {
            EXPECT_EQ(best, nullptr);
        } else {
            // Compares addresses, not contents: the result points into the caller's list, so it is
            // valid only while that list exists and is not changed.
            EXPECT_EQ(best, &modes[c.expected]);
        }
    }
    EXPECT_EQ(find_best_mode({}, 0, 10000, 0, 10000, 0, 64), nullptr);
}

}  // namespace
