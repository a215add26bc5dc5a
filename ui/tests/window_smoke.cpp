// A drawing window on a real (virtual) X display: its frames show the drawables
// where their bounds say, and the real pointer, moved and clicked by xdotool,
// reaches a mouse control through the router as hover and click. The frame's
// screenshot is left in the build tree. Run by with_display.sh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/native_backend.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/wait_probe.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "ui/border.h"
#include "ui/draw_rectangle.h"
#include "ui/mouse.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

using namespace display_test;

constexpr int window_x = 100;
constexpr int window_y = 80;

const zColour grey(128, 128, 128);
const zColour red(255, 0, 0);
const zColour white(255, 255, 255);
const zColour black(0, 0, 0);
const zColour blue(0, 0, 255);

unsigned rgb(const zColour& c) {
    return static_cast<unsigned>(c.get_red()) << 16 | static_cast<unsigned>(c.get_green()) << 8 |
           c.get_blue();
}

// Keeps what reaches it, in its drawable's parent coordinates.
class zSmokeControl : public zMouseControl {
public:
    explicit zSmokeControl(zDrawBase* drawable)
        : zMouseControl(nullptr, drawable, 0, true, zMouse::no_cursor) {}
    void on_activate() override { ++entered; }
    void on_deactivate() override { ++left; }
    void on_left_down(int x, int y) override { downs.push_back({x, y}); }
    void on_left_up(int x, int y) override { ups.push_back({x, y}); }

    int entered = 0;
    int left = 0;
    std::vector<std::vector<int>> downs;
    std::vector<std::vector<int>> ups;
};

// Moves all the time (each frame asks for the next at once) and quits the main
// loop after a number of frames.
class zCountingWindow : public zWindow {
public:
    zCountingWindow(int x, int y, int width, int height, std::size_t frames)
        : zWindow(x, y, width, height), frames_(frames) {}
    void on_frame(int elapsed) override {
        elapsed_times.push_back(elapsed);
        if (elapsed_times.size() == frames_) quit();
        request_frame(0);
    }
    std::vector<int> elapsed_times;

private:
    std::size_t frames_;
};

class WindowSmoke : public NativeDisplayTest {
protected:
    void SetUp() override {
        vxp::reset_window_system();
        NativeDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        init_graphics_system();
        reset_mouse_state();
    }
    void TearDown() override {
        reset_mouse_state();
        exit_graphics_system();
        vxp::reset_window_system();
        NativeDisplayTest::TearDown();
    }

    // Frames run as the main loop would run them, until the condition holds.
    template <class F>
    static bool frames_until(zWindow& window, F done) {
        const std::uint32_t start = vxp::milliseconds();
        for (;;) {
            pump_pending();
            window.tick();
            if (done()) return true;
            if (vxp::milliseconds() - start >= deadline_ms) return false;
            vxp::wait_message(10);
        }
    }
    static void move_pointer(int x, int y) {
        ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}), 0);
    }
};

TEST_F(WindowSmoke, FramesShowTheDrawablesAndThePointerReachesAControl) {
    zWindow window(window_x, window_y, 320, 200);
    window.set_title(zString("vx window smoke"));
    window.add_drawable(new zDrawRectangle(0, 0, 320, 200, grey, true));
    auto* button = new zDrawRectangle(20, 20, 100, 60, red, true);
    window.add_drawable(button);
    window.add_drawable(new zBorder(150, 20, 120, 60, z_bevel_raised, white, black, grey));
    window.add_drawable(new zDrawRectangle(150, 120, 40, 30, blue, false));
    window.add_drawable(new zText(zString("Frames"), 200, 120, black, zFont::default_font()));
    zSmokeControl control(button);
    window.show(1);
    ASSERT_TRUE(wait_until_viewable(window.get_window()));

    Screenshot shot;
    ASSERT_TRUE(screenshot_until(
        shot, [&] { window.tick(); },
        [](const Screenshot& s) { return s.at(window_x + 20, window_y + 20) == 0xFF0000u; }));
    const std::string picture = std::string(UI_SMOKE_OUTPUT_DIR) + "/window_smoke.png";
    EXPECT_EQ(run({"import", "-window", "root", "-crop", "320x200+100+80", "+repage", picture}), 0);

    struct Expect {
        int x, y;
        unsigned colour;
    };
    const std::vector<Expect> expected{
        {20, 20, rgb(red)},    {119, 79, rgb(red)},   {120, 79, rgb(grey)},  {119, 80, rgb(grey)},
        {19, 20, rgb(grey)},   {0, 0, rgb(grey)},     {319, 199, rgb(grey)}, {160, 20, rgb(white)},
        {150, 50, rgb(white)}, {160, 79, rgb(black)}, {269, 50, rgb(black)}, {200, 50, rgb(grey)},
        {150, 120, rgb(blue)}, {189, 149, rgb(blue)}, {170, 135, rgb(grey)}, {190, 150, rgb(grey)},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(shot.at(window_x + e.x, window_y + e.y), e.colour) << e.x << "," << e.y;
    }
    // The text lies right of its position and below it, in its colour.
    int text_pixels = 0;
    for (int y = 120; y < 140; ++y) {
        for (int x = 200; x < 260; ++x) text_pixels += shot.at(window_x + x, window_y + y) == 0;
    }
    EXPECT_GT(text_pixels, 10);
    EXPECT_EQ(shot.at(window_x + 199, window_y + 125), rgb(grey));

    // Hover: in, out, in again.
    move_pointer(window_x + 50, window_y + 40);
    ASSERT_TRUE(frames_until(window, [&] { return control.entered == 1; }));
    move_pointer(window_x + 250, window_y + 150);
    ASSERT_TRUE(frames_until(window, [&] { return control.left == 1; }));
    move_pointer(window_x + 60, window_y + 45);
    ASSERT_TRUE(frames_until(window, [&] { return control.entered == 2; }));
    EXPECT_TRUE(control.downs.empty());

    // A click at the pointer.
    ASSERT_EQ(run({"xdotool", "click", "1"}), 0);
    ASSERT_TRUE(frames_until(window, [&] { return control.ups.size() == 1; }));
    ASSERT_EQ(control.downs.size(), 1u);
    EXPECT_EQ(control.downs[0], (std::vector<int>{60, 45}));
    EXPECT_EQ(control.ups[0], (std::vector<int>{60, 45}));
}

TEST_F(WindowSmoke, TheMainLoopPacesFramesOfAMovingWindowWithoutSpinning) {
    reset_quit_state();
    {
        // Each wait of the loop lasts as long as it asked for, on a clock of our own.
        vxp_test::SteppedClock clock;
        vxp_test::WaitProbe probe;
        probe.on_wait = [&clock](int timeout_ms) {
            if (timeout_ms > 0) clock.advance(static_cast<std::uint32_t>(timeout_ms));
        };
        zCountingWindow window(window_x, window_y, 160, 100, 6);
        window.add_drawable(new zDrawRectangle(0, 0, 160, 100, red, true));
        window.show(1);
        window.set_frame_timer(true, 0);
        HangGuard guard("the main loop to quit");
        main_loop();
        window.set_frame_timer(false, 0);
        // A frame at each deadline, and between them the loop waited, never blocked.
        // Paints of the newly shown window are frames too, at the same moment.
        int paced = 0;
        for (int elapsed : window.elapsed_times) {
            EXPECT_TRUE(elapsed == 0 || elapsed == 16) << elapsed;
            paced += elapsed == 16;
        }
        EXPECT_GE(paced, 4);
        EXPECT_GE(probe.waits(), paced);
        EXPECT_EQ(probe.untimed_waits(), 0);
    }
    reset_quit_state();
}

}  // namespace
