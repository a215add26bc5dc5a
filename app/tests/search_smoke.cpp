// The search view in the program on a real (virtual) X display. Over the generated tiny
// archive: Ctrl+S opens the view, a planted word is typed and Enter runs the search, the results
// list shows its row, and Okay opens that page in the page view with its hits marked in blue.
// Over a full-size index: Escape right after Enter stops the search and closes the view, and the
// program goes on answering. Screenshots are left in the build tree (search_results.png,
// search_opened_page.png, search_stopped.png). Run by with_display.sh.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/program_under_test.h"
#include "platform/clock.h"
#include "platform/tests/display_test_support.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

template <class F>
bool poll_until(F done) {
    const std::uint32_t start = vxp::milliseconds();
    while (!done()) {
        if (vxp::milliseconds() - start >= deadline_ms) return false;
        vxp::sleep_ms(20);
    }
    return true;
}

struct Box {
    int x, y, width, height;
};

// The window opens at (0, 0) with its minimum size; these places are in the book drawn there.
constexpr Box window_box{0, 0, 785, 570};
// The left page (the query controls), the results list's rows below its header, and the Okay
// button below them.
constexpr Box left_page{60, 60, 300, 440};
constexpr Box results_rows{456, 162, 224, 60};
constexpr int okay_x = 662, okay_y = 462;

// The pixels of a box, to tell when it changes.
std::vector<unsigned> pixels_of(const Screenshot& shot, const Box& b) {
    std::vector<unsigned> out;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x) out.push_back(shot.at(x, y));
    return out;
}

int count_colour(const Screenshot& shot, const Box& b, unsigned colour) {
    int n = 0;
    for (unsigned p : pixels_of(shot, b)) n += p == colour;
    return n;
}

// Waits for a screenshot whose box differs from the one given.
bool box_changes(const std::vector<unsigned>& before, const Box& b, Screenshot& shot) {
    return poll_until([&] { return shot.take() && pixels_of(shot, b) != before; });
}

void save_screenshot(const std::string& name) {
    run({"import", "-window", "root", "-crop", "785x570+0+0", "+repage",
         std::string(SEARCH_SMOKE_OUTPUT_DIR) + "/" + name});
}

void click(int x, int y) {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    run({"xdotool", "mousedown", "1"});
    run({"xdotool", "mouseup", "1"});
}

void key(const std::string& id, const std::string& keys) {
    run({"xdotool", "key", "--window", id, keys});
}

// The first planted word of the ground truth whose pages are all in one of the issues.
std::string planted_word(const fs::path& folder, const std::vector<std::string>& issues) {
    std::ifstream in(folder / "groundtruth.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, query, places;
        std::getline(fields, kind, '\t');
        std::getline(fields, query, '\t');
        std::getline(fields, places);
        if (kind != "word") continue;
        std::istringstream each(places);
        std::string place;
        bool inside = true;
        while (each >> place) {
            bool found = false;
            for (const std::string& issue : issues)
                found = found || place.rfind(issue + ":", 0) == 0;
            inside = inside && found;
        }
        if (inside || issues.empty()) return query;
    }
    return {};
}

class SearchSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        skin_ = generated_skin::folder();
        ASSERT_FALSE(skin_.empty());
        dir_ = archive_test::make_temp_dir("search-smoke");
        setenv("VX_PROGRAM_DIR", (dir_.string() + "/").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VX_PROGRAM_DIR");
        fs::remove_all(dir_);
    }
    // The index, browse tree and skin in the program directory; the documents in the archive.
    void install(const fs::path& index, const fs::path& archive) {
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(index / name, dir_ / name, fs::copy_options::overwrite_existing);
        for (const char* name : {"vellix.pak", "intro.pak"})
            fs::copy_file(skin_ / name, dir_ / name, fs::copy_options::overwrite_existing);
        std::ofstream(dir_ / "VellixArchive.INI")
            << "[COMMON]\nVellixPath=" << archive.string() << "/\n[Position]\nX=0\nY=0\n";
    }
    // Starts the program and waits for its book.
    std::string start(Program& program) {
        if (!program.started()) return {};
        std::string id;
        poll_until([&] { return !(id = find_window_named("Vellix Archive")).empty(); });
        if (id.empty()) return {};
        Screenshot shot;
        poll_until([&] { return shot.take() && count_colour(shot, window_box, 0) < 100000; });
        run({"xdotool", "mousemove", "400", "300"});
        return id;
    }
    // Opens the search view and waits for its controls on the left page.
    bool open_search(const std::string& id) {
        Screenshot shot;
        if (!shot.take()) return false;
        const std::vector<unsigned> before = pixels_of(shot, left_page);
        key(id, "ctrl+s");
        return box_changes(before, left_page, shot);
    }

    fs::path dir_;
    fs::path skin_;
};

// The paper of an open page.
constexpr unsigned paper = 0xFFFFFF;
// The blue of the hits' frames and of the page's hits label.
constexpr unsigned hit_blue = 0x0000FF;

TEST_F(SearchSmoke, ASearchShowsItsResultAndOpensItsPage) {
    const fs::path archive = generated_archive::tiny_archive();
    ASSERT_FALSE(archive.empty());
    install(archive, archive);
    // The tiny archive has the documents of issues 1 and 2.
    const std::string word = planted_word(archive, {"1", "2"});
    ASSERT_FALSE(word.empty());

    Program program(VELLIX_ARCHIVE_PATH);
    const std::string id = start(program);
    ASSERT_FALSE(id.empty()) << "the main window did not show";
    ASSERT_TRUE(open_search(id));

    Screenshot shot;
    ASSERT_TRUE(shot.take());
    const std::vector<unsigned> no_rows = pixels_of(shot, results_rows);
    run({"xdotool", "type", "--window", id, word});
    key(id, "Return");
    EXPECT_TRUE(box_changes(no_rows, results_rows, shot)) << "no result rows for " << word;
    save_screenshot("search_results.png");

    // Okay opens the focused (first) result: the page's paper fills the book.
    click(okay_x, okay_y);
    EXPECT_TRUE(
        poll_until([&] { return shot.take() && count_colour(shot, window_box, paper) > 20000; }));
    // Fitted to its height the whole page is in sight, with its hits' frames.
    key(id, "ctrl+h");
    EXPECT_TRUE(poll_until([&] {
        return shot.take() && count_colour(shot, window_box, hit_blue) > 0;
    })) << "the page shows no marked hits";
    save_screenshot("search_opened_page.png");

    key(id, "ctrl+q");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST_F(SearchSmoke, ALongSearchStopsFromTheKeyboardAndTheProgramGoesOn) {
    // A full-size index: 257 issues of realistic length, the most there is to search.
    const fs::path full = dir_ / "full";
    ASSERT_EQ(0, run({archive_test::mkarchive_path(), "--out", full.string(), "--size", "full",
                      "--index-only", "--seed", "3", "--threads", "2"}));
    install(full, full);
    const std::string word = planted_word(full, {});
    ASSERT_FALSE(word.empty());

    Program program(VELLIX_ARCHIVE_PATH);
    const std::string id = start(program);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(open_search(id));
    Screenshot shot;
    ASSERT_TRUE(shot.take());
    const std::vector<unsigned> idle = pixels_of(shot, left_page);
    run({"xdotool", "type", "--window", id, word});
    ASSERT_TRUE(box_changes(idle, left_page, shot));
    const std::vector<unsigned> typed = pixels_of(shot, left_page);
    key(id, "Return");
    // The parsed query shows as the run begins.
    ASSERT_TRUE(box_changes(typed, left_page, shot));
    const std::vector<unsigned> running = pixels_of(shot, left_page);
    key(id, "Escape");
    // The view closes: its controls leave the left page.
    EXPECT_TRUE(poll_until([&] {
        return shot.take() && pixels_of(shot, left_page) != running &&
               pixels_of(shot, left_page) != typed;
    }));
    save_screenshot("search_stopped.png");
    EXPECT_TRUE(program.running());

    // Still answering: the view opens again, and Ctrl+Q ends the program normally.
    EXPECT_TRUE(open_search(id));
    key(id, "ctrl+q");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
