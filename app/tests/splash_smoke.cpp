// The start-up on a real (virtual) X display: the shell builds everything over the small
// generated archive and skin, the splash shows centred with its status lines, and the program
// closes cleanly. The screenshot is left in the build tree as splash.png for a person to look
// at. Run by with_display.sh.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/application.h"
#include "app/splash.h"
#include "archive/search_engine.h"
#include "platform/native_backend.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"
#include "tools/tests/skin_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

unsigned rgb(const skin_test::Pixel& p) {
    return static_cast<unsigned>(p.r) << 16 | static_cast<unsigned>(p.g) << 8 | p.b;
}

// The generated archive's index files and skin in one program directory.
fs::path program_directory() {
    const fs::path index = generated_archive::tiny_index();
    const fs::path skin = generated_skin::folder();
    if (index.empty() || skin.empty()) return {};
    const fs::path dir = archive_test::make_temp_dir("splash-smoke");
    for (const fs::path& from : {index, skin})
        for (const fs::directory_entry& e : fs::directory_iterator(from))
            if (e.is_regular_file() && e.path().filename() != "stamp")
                fs::copy_file(e.path(), dir / e.path().filename(),
                              fs::copy_options::overwrite_existing);
    return dir;
}

struct Seen {
    bool splash = false;
    bool centred = false;
    int ink_in_status_band = 0;
    int picture_pixels_matching = 0;
    std::string last_status;
};

Seen seen;
skin_test::Bmp intro;

// Stands in for the main window: the splash has shown the load's lines; the main window's
// own lines follow, and the picture is taken with the last one.
bool look_at_splash(zVXStartupWindow* startup, zVXSearchEngine* engine) {
    auto* splash = dynamic_cast<zVXIntroWindow*>(startup);
    seen.splash = splash != nullptr && zVXIntroWindow::get_intro_window() == splash;
    if (splash != nullptr && wait_until_viewable(splash->get_window())) {
        for (const char* line :
             {"Loading Data - Browse Tree...", "Loading Data - Resources...", "Creating Views...",
              "Loading Bitmaps...", "Initializing GUI...", "Initializing GUI - Drawing..."})
            splash->set_status_text(zString(line));
        seen.last_status = splash->get_status().get_text().c_str();
        vxp::Rect screen = vxp::get_screen_rect(), rect;
        vxp::get_window_rect(splash->get_window(), rect);
        const int x = (screen.right - screen.left) / 2 - intro.width / 2;
        const int y = (screen.bottom - screen.top) / 2 - intro.height / 2;
        seen.centred = rect.left == x && rect.top == y && rect.right - rect.left == intro.width;
        Screenshot shot;
        auto ink = [&](const Screenshot& s) {
            int n = 0;
            for (int py = 250; py < 268; ++py)
                for (int px = 60; px < 300; ++px)
                    n += s.at(x + px, y + py) != rgb(intro.at(px, py)) &&
                         s.at(x + px, y + py) < 0x606060;
            return n;
        };
        if (screenshot_until(
                shot, [&] { splash->tick(); }, [&](const Screenshot& s) { return ink(s) > 50; })) {
            seen.ink_in_status_band = ink(shot);
            for (int py = 0; py < 240; py += 5)
                for (int px = 0; px < intro.width; px += 5)
                    seen.picture_pixels_matching +=
                        shot.at(x + px, y + py) == rgb(intro.at(px, py));
            const std::string picture = std::string(SPLASH_SMOKE_OUTPUT_DIR) + "/splash.png";
            run({"import", "-window", "root", "-crop",
                 std::to_string(intro.width) + "x" + std::to_string(intro.height) + "+" +
                     std::to_string(x) + "+" + std::to_string(y),
                 "+repage", picture});
        }
    }
    // The main window would own both; there is none, so they go here.
    delete startup;
    delete engine;
    return false;
}

class SplashSmoke : public NativeDisplayTest {};

TEST_F(SplashSmoke, StartUpShowsTheSplashWithItsStatusLinesAndClosesCleanly) {
    const fs::path dir = program_directory();
    ASSERT_FALSE(dir.empty());
    intro = skin_test::read_bmp(archive_test::read_file(dir / "intro.pak"));
    ASSERT_GT(intro.width, 0);
    setenv("VX_PROGRAM_DIR", dir.c_str(), 1);
    set_startup_window_maker(&make_intro_window);
    set_main_window_maker(&look_at_splash);
    static const char instance_tag = 0;
    const int code = vx_entry(&instance_tag, zString(""), [](zApplication& application) {
        return application_main(application);
    });
    set_main_window_maker(nullptr);
    set_startup_window_maker(nullptr);
    unsetenv("VX_PROGRAM_DIR");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen.splash);
    EXPECT_TRUE(seen.centred);
    EXPECT_EQ(seen.last_status, "Initializing GUI - Drawing...");
    EXPECT_GT(seen.ink_in_status_band, 50) << "the status line is drawn";
    // The picture shows where no text stands (about 48 x 48 samples).
    EXPECT_GT(seen.picture_pixels_matching, intro.width / 5 * 48 * 9 / 10);
    EXPECT_EQ(zVXIntroWindow::get_intro_window(), nullptr);
    fs::remove_all(dir);
}

}  // namespace
