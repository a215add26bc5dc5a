// A window's surface on a real (virtual) X display: what a frame draws into the
// back buffer must appear on the screen at the window's place once it is
// presented, also after the window has been resized. Run by with_display.sh.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/native_backend.h"
#include "platform/window_system.h"

extern char** environ;

namespace {

using namespace vxp;

int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void pump_for(std::uint32_t ms) {
    std::uint32_t start = milliseconds();
    Message m;
    while (milliseconds() - start < ms) {
        while (peek_message(m, null_window, 0, 0, pm::remove)) {
            translate_message(m);
            dispatch_message(m);
        }
        wait_message(20);
    }
}

// The whole display as RGB bytes, read from ImageMagick's PPM screenshot.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool take(const std::string& path) {
        if (run({"import", "-window", "root", "-depth", "8", "ppm:" + path}) != 0) return false;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        int maxval = 0;
        bool ok = std::fscanf(f, "P6 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255 &&
                  std::fgetc(f) != EOF && width > 0 && height > 0;
        if (ok) {
            rgb.resize(static_cast<std::size_t>(width) * height * 3);
            ok = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
        }
        std::fclose(f);
        std::remove(path.c_str());
        return ok;
    }
    // 0xRRGGBB.
    unsigned at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2];
    }
};

LResult plain_proc(WindowHandle w, std::uint32_t code, WParam wp, LParam lp) {
    return default_window_proc(w, code, wp, lp);
}

class SurfaceSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        reset_window_system();
        std::string error;
        ASSERT_TRUE(start_native_backend(&error)) << error;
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
        stop_native_backend();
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
    pump_for(300);

    zSurface s(nullptr, w);
    ASSERT_EQ(s.get_width(), 64);
    auto frame = [&](const zColour& back) {
        s.set_back_colour(back);
        s.clear();
        s.set_colour(zColour(255, 0, 0));
        s.fill_rectangle(10, 8, 20, 12);
        s.swap();
    };
    frame(zColour(0, 0, 255));
    pump_for(200);
    frame(zColour(0, 0, 255));

    std::string shot = "/tmp/surface_smoke_" + std::to_string(getpid()) + ".ppm";
    Screenshot a;
    ASSERT_TRUE(a.take(shot));
    EXPECT_EQ(a.at(100 + 10, 80 + 8), 0xFF0000u);
    EXPECT_EQ(a.at(100 + 29, 80 + 19), 0xFF0000u);
    EXPECT_EQ(a.at(100 + 30, 80 + 19), 0x0000FFu);
    EXPECT_EQ(a.at(100 + 29, 80 + 20), 0x0000FFu);
    EXPECT_EQ(a.at(100, 80), 0x0000FFu);
    EXPECT_EQ(a.at(100 + 63, 80 + 47), 0x0000FFu);
    EXPECT_NE(a.at(99, 80), 0x0000FFu);
    EXPECT_NE(a.at(100 + 64, 80 + 47), 0x0000FFu);

    // Larger: the new area shows what the next frame draws.
    ASSERT_TRUE(set_window_pos(w, null_window, 0, 0, 120, 90, swp::no_move | swp::no_zorder));
    pump_for(300);
    s.resize(120, 90);
    ASSERT_EQ(s.get_width(), 120);
    ASSERT_EQ(s.get_height(), 90);
    s.set_back_colour(zColour(0, 255, 0));
    s.clear();
    s.set_colour(zColour(255, 0, 0));
    s.fill_rectangle(100, 70, 10, 10);
    s.swap();
    pump_for(100);
    s.swap();
    Screenshot b;
    ASSERT_TRUE(b.take(shot));
    EXPECT_EQ(b.at(100 + 105, 80 + 75), 0xFF0000u);
    EXPECT_EQ(b.at(100 + 99, 80 + 75), 0x00FF00u);
    EXPECT_EQ(b.at(100 + 119, 80 + 89), 0x00FF00u);
    EXPECT_EQ(b.at(100 + 5, 80 + 5), 0x00FF00u);
    EXPECT_NE(b.at(100 + 120, 80 + 89), 0x00FF00u);
}

}  // namespace
