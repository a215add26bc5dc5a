// Frames on a real (virtual) X display: a frame drawn straight in the window's
// display memory must show exactly as the same frame copied there, and must keep
// its pixels when that memory goes. Run by with_display.sh.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/present.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"

namespace {

using namespace vxp;
using namespace display_test;

LResult plain_proc(WindowHandle w, std::uint32_t code, WParam wp, LParam lp) {
    return default_window_proc(w, code, wp, lp);
}

class PresentSmoke : public NativeDisplayTest {
protected:
    void SetUp() override {
        reset_window_system();
        NativeDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        WindowClassInfo info;
        info.name = "PresentSmokeClass";
        info.procedure = plain_proc;
        ASSERT_TRUE(register_window_class(info));
    }
    void TearDown() override {
        reset_window_system();
        NativeDisplayTest::TearDown();
    }
};

constexpr int left = 50, top = 40, width = 96, height = 64;

std::uint32_t colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return pack_colour(display_pixel_format(), r, g, b);
}

// Every kind of pixel: fills, a clipped line, an outline in XOR.
void draw(Raster& r) {
    r.set_back_colour(colour(0, 0, 255));
    r.clear();
    r.set_colour(colour(255, 0, 0));
    r.fill_rectangle(10, 8, 41, 30);
    r.set_colour(colour(0, 255, 0));
    r.line(-5, height + 3, width + 7, -2);
    r.set_write_mode(write_mode::op_xor);
    r.set_colour(colour(255, 255, 0));
    r.rectangle(3, 3, width - 3, height - 3);
    r.set_write_mode(write_mode::replace);
}

std::vector<unsigned> window_pixels(const Screenshot& shot) {
    std::vector<unsigned> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(shot.at(left + x, top + y));
    return pixels;
}

TEST_F(PresentSmoke, AFrameDrawnInTheWindowsMemoryShowsAsTheCopiedFrame) {
    CreateWindowParams p;
    p.class_name = "PresentSmokeClass";
    p.title = "vx present smoke";
    p.style = ws::popup;
    p.x = left;
    p.y = top;
    p.width = width;
    p.height = height;
    WindowHandle w = create_window(p);
    ASSERT_TRUE(w);
    show_window(w, sw::show);
    ASSERT_TRUE(wait_until_viewable(w));

    std::unique_ptr<Raster> copied = Raster::create(width, height, display_bits_per_pixel);
    ASSERT_TRUE(copied);
    draw(*copied);
    auto shows_frame = [](const Screenshot& shot) {
        return shot.at(left + 10, top + 8) == 0xFF0000u &&
               shot.at(left + 40, top + 29) == 0xFF0000u;
    };
    Screenshot a;
    ASSERT_TRUE(screenshot_until(
        a, [&] { ASSERT_TRUE(present(w, *copied)); }, shows_frame));
    // The copy stays in its own memory.
    const std::uint8_t* copied_memory = copied->data();
    ASSERT_TRUE(present(w, *copied));
    EXPECT_EQ(copied->data(), copied_memory);

    // The first present moves the frame into the window's memory; the frame is
    // drawn there and presented without a copy.
    std::unique_ptr<Raster> in_place = Raster::create(width, height, display_bits_per_pixel);
    ASSERT_TRUE(in_place);
    const std::uint8_t* own_memory = in_place->data();
    ASSERT_TRUE(present_in_place(w, *in_place));
    ASSERT_NE(in_place->data(), own_memory);
    draw(*in_place);
    Screenshot b;
    ASSERT_TRUE(screenshot_until(
        b, [&] { ASSERT_TRUE(present_in_place(w, *in_place)); }, shows_frame));
    EXPECT_EQ(window_pixels(a), window_pixels(b));
    const std::vector<std::uint8_t> drawn(in_place->data(),
                                          in_place->data() + in_place->stride() * height);

    // Another frame shown in the window: the back buffer moves out with its pixels.
    ASSERT_TRUE(present(w, *copied));
    EXPECT_EQ(in_place->data(), own_memory);
    EXPECT_EQ(drawn, std::vector<std::uint8_t>(in_place->data(),
                                               in_place->data() + in_place->stride() * height));

    // A size change: SDL gives the memory up at the next present; the frame has
    // moved out before, pixels and all, and presents again.
    ASSERT_TRUE(present_in_place(w, *in_place));
    ASSERT_NE(in_place->data(), own_memory);
    ASSERT_TRUE(set_window_pos(w, null_window, 0, 0, width + 30, height + 20,
                               swp::no_move | swp::no_zorder));
    ASSERT_TRUE(pump_until([&] { return in_place->data() == own_memory; }));
    EXPECT_EQ(drawn, std::vector<std::uint8_t>(in_place->data(),
                                               in_place->data() + in_place->stride() * height));
    ASSERT_TRUE(present_in_place(w, *in_place));
    Screenshot c;
    ASSERT_TRUE(screenshot_until(
        c, [&] { ASSERT_TRUE(present_in_place(w, *in_place)); }, shows_frame));
    EXPECT_EQ(window_pixels(a), window_pixels(c));
    EXPECT_EQ(in_place->data(), own_memory) << "a frame smaller than the window is copied";

    // A destroyed window gives its memory back first.
    std::unique_ptr<Raster> last = Raster::create(width + 30, height + 20, display_bits_per_pixel);
    ASSERT_TRUE(last);
    draw(*last);
    const std::uint8_t* last_memory = last->data();
    ASSERT_TRUE(present_in_place(w, *last));
    ASSERT_NE(last->data(), last_memory);
    ASSERT_TRUE(destroy_window(w));
    EXPECT_EQ(last->data(), last_memory);
    EXPECT_EQ(last->pixel_at(10, 8), colour(255, 0, 0));
}

}  // namespace
