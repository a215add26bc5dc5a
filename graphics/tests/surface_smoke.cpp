// A window's surface on a real (virtual) X display: what a frame draws into the
// back buffer must appear on the screen at the window's place once it is
// presented, also after the window has been resized. Run by with_display.sh.

#include <gtest/gtest.h>

#include <string>

#include "graphics/surface.h"
#include "platform/native_backend.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"

namespace {

using namespace vxp;
using namespace display_test;

LResult plain_proc(WindowHandle w, std::uint32_t code, WParam wp, LParam lp) {
    return default_window_proc(w, code, wp, lp);
}

class SurfaceSmoke : public NativeDisplayTest {
protected:
    void SetUp() override {
        reset_window_system();
        NativeDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        init_graphics_system();
        set_display_mode(nullptr);
        WindowClassInfo info;
        info.name = "SurfaceSmokeClass";
        info.procedure = plain_proc;
        ASSERT_TRUE(register_window_class(info));
    }
    void TearDown() override {
        exit_graphics_system();
        reset_window_system();
        NativeDisplayTest::TearDown();
    }
};

TEST_F(SurfaceSmoke, PresentedPixelsAppearAtTheWindowsPlace) {
    // The native back end lists the display's modes.
    EXPECT_FALSE(get_display_modes().empty());

    CreateWindowParams p;
    p.class_name = "SurfaceSmokeClass";
    p.title = "vx surface smoke";
    p.style = ws::popup;
    p.x = 100;
    p.y = 80;
    p.width = 64;
    p.height = 48;
    WindowHandle w = create_window(p);
    ASSERT_TRUE(w);
    show_window(w, sw::show);
    ASSERT_TRUE(wait_until_viewable(w));

    zSurface s(nullptr, w);
    ASSERT_EQ(s.get_width(), 64);
    // Presented again before each screenshot, as a paint would after an exposure.
    auto frame = [&] {
        s.set_back_colour(zColour(0, 0, 255));
        s.clear();
        s.set_colour(zColour(255, 0, 0));
        s.fill_rectangle(10, 8, 20, 12);
        s.swap();
    };
    Screenshot a;
    ASSERT_TRUE(screenshot_until(
        a, frame, [](const Screenshot& shot) { return shot.at(100 + 10, 80 + 8) == 0xFF0000u; }));
    EXPECT_EQ(a.at(100 + 29, 80 + 19), 0xFF0000u);
    EXPECT_EQ(a.at(100 + 30, 80 + 19), 0x0000FFu);
    EXPECT_EQ(a.at(100 + 29, 80 + 20), 0x0000FFu);
    EXPECT_EQ(a.at(100, 80), 0x0000FFu);
    EXPECT_EQ(a.at(100 + 63, 80 + 47), 0x0000FFu);
    EXPECT_NE(a.at(99, 80), 0x0000FFu);
    EXPECT_NE(a.at(100 + 64, 80 + 47), 0x0000FFu);

    // Larger: the new area shows what the next frame draws.
    ASSERT_TRUE(set_window_pos(w, null_window, 0, 0, 120, 90, swp::no_move | swp::no_zorder));
    s.resize(120, 90);
    ASSERT_EQ(s.get_width(), 120);
    ASSERT_EQ(s.get_height(), 90);
    auto larger = [&] {
        s.set_back_colour(zColour(0, 255, 0));
        s.clear();
        s.set_colour(zColour(255, 0, 0));
        s.fill_rectangle(100, 70, 10, 10);
        s.swap();
    };
    Screenshot b;
    ASSERT_TRUE(screenshot_until(b, larger, [](const Screenshot& shot) {
        return shot.at(100 + 105, 80 + 75) == 0xFF0000u;
    }));
    EXPECT_EQ(b.at(100 + 99, 80 + 75), 0x00FF00u);
    EXPECT_EQ(b.at(100 + 119, 80 + 89), 0x00FF00u);
    EXPECT_EQ(b.at(100 + 5, 80 + 5), 0x00FF00u);
    EXPECT_NE(b.at(100 + 120, 80 + 89), 0x00FF00u);
}

}  // namespace
