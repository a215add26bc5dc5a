// The page view of the program on a real (virtual) X display over the generated tiny archive and
// skin: resumed on issue 1 in facing pages, paged on with the keyboard to its last page and on
// across the issue boundary to issue 2, then switched to a single page. The screenshots are left
// in the build tree (page_view_facing.png, page_view_last.png, page_view_next_issue.png,
// page_view_single.png) for a person to look at. A second run turns the pages of issue 1 with
// the keyboard, the page-corner button and the go-to popup, goes to facing pages, quits and starts
// again on the same spread (page_view_turn_single.png, page_view_turn_facing.png,
// page_view_turn_resumed.png). Run by with_display.sh.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/tests/display_test_support.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

// The program started in the background; killed if the test leaves it running.
class Program {
public:
    explicit Program(const std::string& path) {
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // The exit code once the program has ended by itself; -1 when it had not by the deadline.
    int wait_for_exit() {
        int code = -1;
        poll([&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
            pid_ = -1;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        });
        return code;
    }

    template <class F>
    static bool poll(F done) {
        const std::uint32_t start = vxp::milliseconds();
        while (!done()) {
            if (vxp::milliseconds() - start >= deadline_ms) return false;
            vxp::sleep_ms(20);
        }
        return true;
    }

private:
    pid_t pid_ = -1;
};

// The window's client area at (0, 0), 785 x 570: the book's pages lie inside this.
constexpr int left = 46, top = 71, right = 735, bottom = 511;

// Paper white in the pages' area.
int paper(const Screenshot& s) {
    int white = 0;
    for (int y = top; y < bottom; y += 3)
        for (int x = left; x < right; x += 3) white += s.at(x, y) == 0xFFFFFFu;
    return white;
}

// Paper on the left and on the right half of the spread.
int paper_in(const Screenshot& s, int from, int to) {
    int white = 0;
    for (int y = top; y < bottom; y += 3)
        for (int x = from; x < to; x += 3) white += s.at(x, y) == 0xFFFFFFu;
    return white;
}

int differences(const Screenshot& a, const Screenshot& b) {
    int n = 0;
    for (int y = 0; y < 570; y += 2)
        for (int x = 0; x < 785; x += 2) n += a.at(x, y) != b.at(x, y);
    return n;
}

// Differences inside the book's pages only: a highlighted button outside them does not count.
int page_differences(const Screenshot& a, const Screenshot& b) {
    int n = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = left; x < right; x += 2) n += a.at(x, y) != b.at(x, y);
    return n;
}

void keep(const std::string& name) {
    run({"import", "-window", "root", "-crop", "785x570+0+0", "+repage",
         std::string(PAGE_VIEW_SMOKE_OUTPUT_DIR) + "/" + name});
}

class PageViewSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path archive = generated_archive::tiny_archive();
        const fs::path skin = generated_skin::folder();
        ASSERT_FALSE(archive.empty());
        ASSERT_FALSE(skin.empty());
        dir_ = archive_test::make_temp_dir("page-view-smoke");
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(archive / name, dir_ / name);
        for (const char* name : {"vellix.pak", "intro.pak"})
            fs::copy_file(skin / name, dir_ / name);
        // Small enough for both pages of a pair to stand on the book.
        std::ofstream(dir_ / "VellixArchive.INI")
            << "[COMMON]\nVellixPath=" << archive.string() << "/\n"
            << "Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=2\nZoomDPI=38\nDisplay=2\n"
            << "[Position]\nX=0\nY=0\nWidth=785\nHeight=570\n";
        setenv("VX_PROGRAM_DIR", (dir_.string() + "/").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VX_PROGRAM_DIR");
        fs::remove_all(dir_);
    }
    std::string ini_text() { return archive_test::read_file(dir_ / "VellixArchive.INI"); }

    // Sends the key and waits for the picture to change from the one before.
    static bool key_changes_the_page(const std::string& id, const std::string& key,
                                     Screenshot& shot) {
        const Screenshot before = shot;
        run({"xdotool", "key", "--window", id, key});
        return Program::poll([&] { return shot.take() && differences(before, shot) > 200; });
    }

    // Waits for the pages to change from the picture before, then for two shots alike in a
    // row (an opening popup or a render in progress has stopped moving).
    static bool pages_change(const Screenshot& before, Screenshot& shot) {
        if (!Program::poll([&] { return shot.take() && page_differences(before, shot) > 200; }))
            return false;
        Screenshot last = shot;
        return Program::poll([&] {
            if (!shot.take()) return false;
            const bool still = differences(last, shot) == 0;
            last = shot;
            return still;
        });
    }

    void write_ini(const std::string& common) {
        std::ofstream(dir_ / "VellixArchive.INI")
            << "[COMMON]\nVellixPath=" << archive_.string() << "/\n"
            << common << "[Position]\nX=0\nY=0\nWidth=785\nHeight=570\n";
    }

    fs::path dir_;
    fs::path archive_ = generated_archive::tiny_archive();
};

TEST_F(PageViewSmoke, PagesThroughAnIssueAndOnToTheNext) {
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    std::string id;
    ASSERT_TRUE(Program::poll([&] { return !(id = find_window_named("Vellix Archive")).empty(); }))
        << "the main window did not show";
    run({"xdotool", "mousemove", "400", "560"});

    // Pages 2 and 3 side by side: paper either side of the spine.
    const int spine = (left + right) / 2;
    Screenshot shot;
    ASSERT_TRUE(Program::poll([&] {
        return shot.take() && paper_in(shot, left, spine) > 2000 &&
               paper_in(shot, spine, right) > 2000;
    })) << "no facing pages on the book";
    keep("page_view_facing.png");

    // Page Down: the last page, 4, alone on the left.
    ASSERT_TRUE(key_changes_the_page(id, "Next", shot));
    ASSERT_TRUE(Program::poll([&] {
        return shot.take() && paper_in(shot, left, spine) > 2000 &&
               paper_in(shot, spine + 20, right) < 50;
    })) << "page 4 is not alone on the left";
    keep("page_view_last.png");

    // Page Down on the last page: issue 2 opens at page 1, which stands alone on the right.
    ASSERT_TRUE(key_changes_the_page(id, "Next", shot));
    ASSERT_TRUE(Program::poll([&] {
        return shot.take() && paper_in(shot, left, spine - 20) < 50 &&
               paper_in(shot, spine, right) > 2000;
    })) << "issue 2's first page is not alone on the right";
    keep("page_view_next_issue.png");

    // Ctrl+1: the single page, centred.
    ASSERT_TRUE(key_changes_the_page(id, "ctrl+1", shot));
    ASSERT_TRUE(Program::poll([&] { return shot.take() && paper(shot) > 2000; }))
        << "no single page shown";
    keep("page_view_single.png");

    run({"xdotool", "key", "--window", id, "alt+F4"});
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string ini = ini_text();
    EXPECT_NE(ini.find("LastDoc=Vlxq002.pdf"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LastPage=1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Display=0\n"), std::string::npos) << ini;
}

// Issue 1 (four pages) from page 1: Page Down to 2, the next-page corner to 3, the go-to popup's
// typed page to 4 (the field's number runs two behind), Ctrl+2 to facing pages, where page 4
// stands alone on the left; after a restart the same spread is back.
TEST_F(PageViewSmoke, TurnsPagesAndResumesOnTheSameSpread) {
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=1\nZoomDPI=38\nDisplay=0\n");
    const int spine = (left + right) / 2;
    Screenshot facing;
    {
        Program program(VELLIX_ARCHIVE_PATH);
        ASSERT_TRUE(program.started());
        std::string id;
        ASSERT_TRUE(Program::poll([&] {
            return !(id = find_window_named("Vellix Archive")).empty();
        })) << "the main window did not show";
        run({"xdotool", "mousemove", "400", "560"});
        Screenshot shot;
        ASSERT_TRUE(Program::poll([&] { return shot.take() && paper(shot) > 2000; }))
            << "no page on the book";
        keep("page_view_turn_single.png");
        const Screenshot page1 = shot;

        run({"xdotool", "key", "--window", id, "Next"});
        ASSERT_TRUE(pages_change(page1, shot)) << "Page Down did not turn the page";
        const Screenshot page2 = shot;

        // The next-page corner at (R - 46, B - 41) of the book; pointed at first, so that its
        // highlight is in the picture before the click.
        const std::string corner_x = std::to_string(right - 46 + 32);
        const std::string corner_y = std::to_string(bottom - 41 + 30);
        run({"xdotool", "mousemove", corner_x, corner_y});
        Screenshot pointed = page2;
        ASSERT_TRUE(Program::poll([&] {
            if (!shot.take()) return false;
            const bool still = differences(pointed, shot) == 0;
            pointed = shot;
            return still;
        }));
        run({"xdotool", "mousedown", "1"});
        run({"xdotool", "mouseup", "1"});
        const bool turned = pages_change(pointed, shot);
        if (!turned) keep("page_view_turn_corner_failed.png");
        ASSERT_TRUE(turned) << "the page corner did not turn the page";
        run({"xdotool", "mousemove", "400", "560"});
        const Screenshot page3 = shot;
        EXPECT_GT(page_differences(page1, page3), 200);

        run({"xdotool", "key", "--window", id, "ctrl+g"});
        ASSERT_TRUE(pages_change(page3, shot)) << "the go-to popup did not open";
        run({"xdotool", "type", "--window", id, "2"});
        run({"xdotool", "key", "--window", id, "Return"});
        ASSERT_TRUE(Program::poll([&] { return shot.take() && paper(shot) > 2000; }));

        // Page 4, the last and even one, alone on the left of the spread.
        run({"xdotool", "key", "--window", id, "ctrl+2"});
        ASSERT_TRUE(Program::poll([&] {
            return shot.take() && paper_in(shot, left, spine) > 2000 &&
                   paper_in(shot, spine + 20, right) < 50;
        })) << "page 4 is not alone on the left in facing pages";
        ASSERT_TRUE(pages_change(page3, shot));
        keep("page_view_turn_facing.png");
        facing = shot;

        run({"xdotool", "key", "--window", id, "alt+F4"});
        ASSERT_EQ(program.wait_for_exit(), 0);
    }
    const std::string ini = ini_text();
    EXPECT_NE(ini.find("LastDoc=Vlxq001.pdf"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LastPage=4\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Display=2\n"), std::string::npos) << ini;

    // The same spread, label and all, in the new run.
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    std::string id;
    ASSERT_TRUE(Program::poll([&] { return !(id = find_window_named("Vellix Archive")).empty(); }))
        << "the main window did not show again";
    run({"xdotool", "mousemove", "400", "560"});
    Screenshot shot;
    EXPECT_TRUE(Program::poll([&] { return shot.take() && differences(facing, shot) < 20; }))
        << "the new run does not show the spread it was left on";
    keep("page_view_turn_resumed.png");
    run({"xdotool", "key", "--window", id, "alt+F4"});
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
