// The program on a real (virtual) X display over the generated tiny archive and skin: the
// skinned main window shows, its title bar drags it, maximises and restores it, and its quit
// button ends the program with exit code 0. Screenshots are left in the build tree
// (main_window_785x570.png, main_window_1279x800.png) for a person to look at. Run by
// with_display.sh.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/tests/program_under_test.h"
#include "platform/clock.h"
#include "platform/tests/display_test_support.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"
#include "tools/tests/skin_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

// xdotool's view of the window.
Geometry geometry_of(const std::string& id) {
    Geometry g;
    const ProgramResult r = run_program({"xdotool", "getwindowgeometry", "--shell", id});
    std::sscanf(r.out.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.width,
                &g.height);
    return g;
}

std::string wait_for_window(const std::string& title) {
    std::string id;
    wait_until([&] { return !(id = find_window_named(title)).empty(); });
    return id;
}

void click(int x, int y) {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    run({"xdotool", "mousedown", "1"});
    run({"xdotool", "mouseup", "1"});
}

// Colours seen in a rectangle of the display: the book brings many, an empty window one.
std::size_t colours_in(const Screenshot& shot, const Geometry& g) {
    std::set<unsigned> seen;
    for (int y = g.y; y < g.y + g.height; y += 4)
        for (int x = g.x; x < g.x + g.width; x += 4) seen.insert(shot.at(x, y));
    return seen.size();
}

// Waits until the window shows the book, and keeps the picture.
bool shows_the_book(const Geometry& g, const std::string& name) {
    Screenshot shot;
    const bool drawn = wait_until([&] { return shot.take() && colours_in(shot, g) > 40; });
    run({"import", "-window", "root", "-crop",
         std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
             "+" + std::to_string(g.y),
         "+repage", std::string(MAIN_WINDOW_SMOKE_OUTPUT_DIR) + "/" + name});
    return drawn;
}

class MainWindowSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path archive = generated_archive::tiny_archive();
        const fs::path skin = generated_skin::folder();
        ASSERT_FALSE(archive.empty());
        ASSERT_FALSE(skin.empty());
        dir_ = archive_test::make_temp_dir("main-window-smoke");
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(archive / name, dir_ / name);
        for (const char* name : {"vellix.pak", "intro.pak"})
            fs::copy_file(skin / name, dir_ / name);
        archive_ = archive;
        const skin_test::Pak pak =
            skin_test::read_pak(archive_test::read_file(dir_ / "vellix.pak"));
        const std::string bytes = archive_test::read_file(dir_ / "vellix.pak");
        for (const skin_test::PakEntry& e : pak.entries)
            if (e.key == "quit up.bmp")
                button_width_ =
                    skin_test::read_bmp(bytes.substr(e.first, e.last - e.first + 1)).width;
        ASSERT_GT(button_width_, 0);
        setenv("VX_PROGRAM_DIR", (dir_.string() + "/").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VX_PROGRAM_DIR");
        fs::remove_all(dir_);
    }
    void write_ini(const std::string& position, const std::string& common = "") {
        std::ofstream(dir_ / "VellixArchive.INI")
            << "[COMMON]\nVellixPath=" << archive_.string() << "/\n"
            << common << "[Position]\n"
            << position;
    }
    std::string ini_text() { return archive_test::read_file(dir_ / "VellixArchive.INI"); }

    fs::path dir_;
    fs::path archive_;
    int button_width_ = 0;
};

TEST_F(MainWindowSmoke, TheTitleBarMovesMaximisesRestoresAndQuits) {
    write_ini("X=40\nY=30\n");
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_window("Vellix Archive");
    ASSERT_FALSE(id.empty()) << "the main window did not show";
    const Geometry start{40, 30, 785, 570};
    ASSERT_TRUE(wait_until([&] { return geometry_of(id) == start; }));
    EXPECT_TRUE(shows_the_book(start, "main_window_785x570.png"));

    // Dragging the strip moves the window by as much as the pointer moved; the button is let go
    // once the window has followed.
    run({"xdotool", "mousemove", "140", "39"});
    run({"xdotool", "mousedown", "1"});
    run({"xdotool", "mousemove", "200", "79"});
    const Geometry moved{100, 70, 785, 570};
    EXPECT_TRUE(wait_until([&] { return geometry_of(id) == moved; }))
        << "at " << geometry_of(id).x << ", " << geometry_of(id).y;
    run({"xdotool", "mouseup", "1"});

    // The maximise button, then the same button again.
    const int b = button_width_;
    const Geometry now = geometry_of(id);
    click(now.x + now.width - 2 * b + b / 2, now.y + 9);
    EXPECT_TRUE(wait_until([&] { return geometry_of(id).width == 1280; }));
    const Geometry full = geometry_of(id);
    click(full.x + full.width - 2 * b + b / 2, full.y + 9);
    EXPECT_TRUE(wait_until([&] { return geometry_of(id) == moved; }));

    // Maximised again and quit: the saved geometry is the restored one.
    click(moved.x + moved.width - 2 * b + b / 2, moved.y + 9);
    ASSERT_TRUE(wait_until([&] { return geometry_of(id).width == 1280; }));
    const Geometry last = geometry_of(id);
    click(last.x + last.width - b / 2, last.y + 9);
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string ini = ini_text();
    EXPECT_NE(ini.find("X=100\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Y=70\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Width=785\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Height=570\n"), std::string::npos) << ini;
}

// A drag made of several motions, sent without waiting for the window to follow each one, ends
// with the window moved by the pointer's whole displacement; equal steps leave the pointer at the
// same place in the window, which the display's events alone do not tell apart from no motion.
TEST_F(MainWindowSmoke, ADragOfSeveralMotionsMovesTheWindowByTheWholeDisplacement) {
    struct Step {
        int dx, dy;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"two alike, right and down", {{40, 20}, {40, 20}}},
        {"three, back and forth", {{-50, 10}, {80, -30}, {20, 25}}},
        {"five, up and left", {{-10, 0}, {0, -10}, {-30, -5}, {-30, -5}, {-40, 10}}},
    };
    write_ini("X=300\nY=200\n");
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_window("Vellix Archive");
    ASSERT_FALSE(id.empty());
    Geometry at{300, 200, 785, 570};
    ASSERT_TRUE(wait_until([&] { return geometry_of(id) == at; }));
    int grab = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each press away from the last release, which would make it a double click.
        int px = at.x + grab, py = at.y + 9;
        grab += 80;
        run({"xdotool", "mousemove", std::to_string(px), std::to_string(py)});
        run({"xdotool", "mousedown", "1"});
        // Each motion once the window has followed the one before: a motion that repeats the
        // pointer's place inside the moved window must move it on as well.
        Geometry want = at;
        for (const Step& s : c.steps) {
            px += s.dx;
            py += s.dy;
            want.x += s.dx;
            want.y += s.dy;
            run({"xdotool", "mousemove", std::to_string(px), std::to_string(py)});
            EXPECT_TRUE(wait_until([&] { return geometry_of(id) == want; }))
                << "at " << geometry_of(id).x << ", " << geometry_of(id).y << " instead of "
                << want.x << ", " << want.y;
        }
        run({"xdotool", "mouseup", "1"});
        at = geometry_of(id);
    }
    run({"xdotool", "key", "--window", id, "ctrl+q"});
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// Motions sent in one burst, faster than the program takes them, queue up before the window has
// followed the first: the drag still ends where the pointer's whole displacement puts it. The
// place is read from the settings the program writes as it quits, after all the motions.
TEST_F(MainWindowSmoke, ABurstOfMotionsMovesTheWindowByTheWholeDisplacement) {
    write_ini("X=300\nY=200\n");
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_window("Vellix Archive");
    ASSERT_FALSE(id.empty());
    const Geometry start{300, 200, 785, 570};
    ASSERT_TRUE(wait_until([&] { return geometry_of(id) == start; }));
    int px = start.x + 100, py = start.y + 9;
    run({"xdotool", "mousemove", std::to_string(px), std::to_string(py)});
    run({"xdotool", "mousedown", "1"});
    std::vector<std::string> burst{"xdotool"};
    const int steps[][2] = {{30, 10}, {30, 10}, {30, 10}, {-20, 40}, {60, -15}, {5, 5}};
    for (const auto& s : steps) {
        px += s[0];
        py += s[1];
        for (const std::string& word :
             {std::string("mousemove"), std::to_string(px), std::to_string(py)})
            burst.push_back(word);
    }
    run(burst);
    run({"xdotool", "mouseup", "1"});
    run({"xdotool", "key", "--window", id, "ctrl+q"});
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string ini = ini_text();
    EXPECT_NE(ini.find("X=" + std::to_string(start.x + 135) + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Y=" + std::to_string(start.y + 60) + "\n"), std::string::npos) << ini;
}

TEST_F(MainWindowSmoke, ALargeWindowShowsTheBookAndCtrlQEndsTheProgram) {
    write_ini("X=0\nY=0\nWidth=1279\nHeight=800\n");
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_window("Vellix Archive");
    ASSERT_FALSE(id.empty());
    const Geometry large{0, 0, 1279, 800};
    ASSERT_TRUE(wait_until([&] { return geometry_of(id) == large; }));
    EXPECT_TRUE(shows_the_book(large, "main_window_1279x800.png"));
    run({"xdotool", "mousemove", "600", "400"});
    run({"xdotool", "key", "--window", id, "ctrl+q"});
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// Resumed on the manual: the page view shows its pages over the book.
TEST_F(MainWindowSmoke, ResumeShowsTheLastPageRead) {
    write_ini("X=0\nY=0\n", "Resume=on\nLastDoc=Manual.pdf\nLastPage=3\nZoomDPI=40\nDisplay=2\n");
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_window("Vellix Archive");
    ASSERT_FALSE(id.empty());
    const Geometry g{0, 0, 785, 570};
    ASSERT_TRUE(wait_until([&] { return geometry_of(id) == g; }));
    // The paper's white (the pages are parchment, the book's frame leather and wood).
    Screenshot shot;
    auto paper = [&](const Screenshot& s) {
        int white = 0;
        for (int y = 80; y < 500; y += 4)
            for (int x = 60; x < 720; x += 4) white += s.at(x, y) == 0xFFFFFFu;
        return white > 1000;
    };
    EXPECT_TRUE(wait_until([&] { return shot.take() && paper(shot); }));
    run({"import", "-window", "root", "-crop", "785x570+0+0", "+repage",
         std::string(MAIN_WINDOW_SMOKE_OUTPUT_DIR) + "/main_window_page.png"});
    run({"xdotool", "key", "--window", id, "alt+F4"});
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_NE(ini_text().find("LastPage=3"), std::string::npos) << ini_text();
}

// Dark pixels of the skinned buttons' faces inside a box; parchment and paper have none.
int dark_pixels(const Screenshot& shot, int x0, int y0, int x1, int y1) {
    int dark = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned c = shot.at(x, y);
            if (((c >> 16) & 0xFF) < 0x90 && ((c >> 8) & 0xFF) < 0x70 && (c & 0xFF) < 0x60) ++dark;
        }
    return dark;
}

// Pixels that differ between two pictures of the book's pages.
int changed_pixels(const Screenshot& a, const Screenshot& b) {
    int changed = 0;
    for (int y = 80; y < 500; y += 2)
        for (int x = 60; x < 720; x += 2) changed += a.at(x, y) != b.at(x, y);
    return changed;
}

// A first start, with no settings file at all: the welcome view with its OK button on the right
// page; Ctrl+D shows the credits instead and Escape closes them again.
TEST_F(MainWindowSmoke, AFirstStartShowsTheWelcomeViewAndTheCreditsOpenAndClose) {
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_window("Vellix Archive");
    ASSERT_FALSE(id.empty());
    const Geometry g{0, 0, 785, 570};
    ASSERT_TRUE(wait_until([&] { return geometry_of(id) == g; }));
    // The welcome view's OK button stands at the right page's foot, (621, 468) to (681, 488).
    Screenshot welcome;
    EXPECT_TRUE(wait_until([&] {
        return welcome.take() && dark_pixels(welcome, 621, 468, 681, 488) > 300;
    })) << "no welcome view on a first start";
    run({"import", "-window", "root", "-crop", "785x570+0+0", "+repage",
         std::string(MAIN_WINDOW_SMOKE_OUTPUT_DIR) + "/main_window_welcome.png"});

    run({"xdotool", "key", "--window", id, "ctrl+d"});
    Screenshot credits;
    EXPECT_TRUE(wait_until([&] {
        return credits.take() && changed_pixels(welcome, credits) > 2000;
    })) << "Ctrl+D showed no credits";
    run({"import", "-window", "root", "-crop", "785x570+0+0", "+repage",
         std::string(MAIN_WINDOW_SMOKE_OUTPUT_DIR) + "/main_window_credits.png"});

    run({"xdotool", "key", "--window", id, "Escape"});
    Screenshot after;
    EXPECT_TRUE(wait_until([&] { return after.take() && changed_pixels(credits, after) > 2000; }))
        << "Escape left the credits shown";

    run({"xdotool", "key", "--window", id, "ctrl+q"});
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_TRUE(fs::exists(dir_ / "VellixArchive.INI")) << "the settings were not written";
}

}  // namespace
