// The search view in the program on a real (virtual) X display. Over the generated tiny
// archive: Ctrl+S opens the view, a planted word is typed and Enter runs the search, the results
// list shows its row, and Okay opens that page in the page view with the word framed in blue
// where the document has it. Over a full-size index: a search that takes many seconds is stopped
// with Escape once its progress shows, ends without the results that lie beyond where it was
// stopped, and the program goes on answering. Screenshots are left in the build tree
// (search_results.png, search_opened_page.png, search_running.png, search_stopped.png). Run by
// with_display.sh.

#include <TextOutputDev.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/program_under_test.h"
#include "foundation/string.h"
#include "pdfview/pdf_library.h"
#include "platform/clock.h"
#include "platform/tests/display_test_support.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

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
// The status and progress text below the query controls, and the last of its three lines.
constexpr Box status_box{100, 445, 170, 60};
constexpr Box progress_line{100, 478, 170, 20};
// The query controls above the status, which only closing the view changes during a run.
constexpr Box query_controls{60, 60, 300, 380};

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
    return wait_until([&] { return shot.take() && pixels_of(shot, b) != before; });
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

struct Place {
    int issue, page;
};

struct Planted {
    std::string word;
    std::vector<Place> places;
};

// The planted words of the ground truth with every page they are on.
std::vector<Planted> planted_words(const fs::path& folder) {
    std::vector<Planted> out;
    std::ifstream in(folder / "groundtruth.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, query, place;
        std::getline(fields, kind, '\t');
        std::getline(fields, query, '\t');
        if (kind != "word") continue;
        Planted planted{query, {}};
        while (fields >> place) {
            const std::size_t colon = place.find(':');
            if (colon == std::string::npos) continue;
            planted.places.push_back(
                {std::stoi(place.substr(0, colon)), std::stoi(place.substr(colon + 1))});
        }
        if (!planted.places.empty()) out.push_back(planted);
    }
    return out;
}

// A rectangle in points from the page's top-left corner, and the page's size.
struct PageRect {
    double left, top, right, bottom;
    double page_width, page_height;
};

// Where the PDF library's own text extraction finds the word (whole, in any case) on the page.
std::optional<PageRect> word_on_page(const fs::path& document, int page, const std::string& word) {
    std::unique_ptr<zPDFDocument> doc = zPDFDocument::open(zString(document.c_str()));
    TextOutputDev text(static_cast<TextOutputFunc>(nullptr), nullptr, false, 0, false, false);
    if (!text.isOk()) return std::nullopt;
    doc->render_page(text, page, 72);
    std::vector<Unicode> letters(word.begin(), word.end());
    PageRect r{0, 0, 0, 0, doc->page_width(page), doc->page_height(page)};
    if (!text.findText(letters.data(), static_cast<int>(letters.size()), true, true, false, false,
                       false, false, true, &r.left, &r.top, &r.right, &r.bottom))
        return std::nullopt;
    return r;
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
    // More settings may follow the archive's path in its section, and further sections.
    void install(const fs::path& index, const fs::path& archive,
                 const std::string& more_common = {}, const std::string& more_sections = {}) {
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(index / name, dir_ / name, fs::copy_options::overwrite_existing);
        for (const char* name : {"vellix.pak", "intro.pak"})
            fs::copy_file(skin_ / name, dir_ / name, fs::copy_options::overwrite_existing);
        std::ofstream(dir_ / "VellixArchive.INI")
            << "[COMMON]\nVellixPath=" << archive.string() << "/\n"
            << more_common << "[Position]\nX=0\nY=0\n"
            << more_sections;
    }
    // Starts the program and waits for its book.
    std::string start(Program& program) {
        if (!program.started()) return {};
        std::string id;
        wait_until([&] { return !(id = find_window_named("Vellix Archive")).empty(); });
        if (id.empty()) return {};
        Screenshot shot;
        wait_until([&] { return shot.take() && count_colour(shot, window_box, 0) < 100000; });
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

// The pages' paper on the screenshot, left to right: in each half of the book (the pages of a
// facing pair lie either side of its middle), the bounds of its paper.
std::vector<Box> paper_boxes(const Screenshot& shot) {
    constexpr int top = 60, bottom = 530;
    std::vector<Box> out;
    const int middle = window_box.width / 2;
    for (const auto& [from, to] : {std::pair{0, middle}, std::pair{middle, window_box.width}}) {
        int left = to, right = -1, first = bottom, last = -1, n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = from; x < to; ++x)
                if (shot.at(x, y) == paper) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    first = std::min(first, y);
                    last = std::max(last, y);
                    ++n;
                }
        // A page, not a stray pixel of the chrome.
        if (n > 10000) out.push_back({left, first, right - left + 1, last - first + 1});
    }
    return out;
}

// The frame's pixels on the ring of the given width around the word's place on the page shown in
// the box.
int frame_pixels(const Screenshot& shot, const Box& page, const PageRect& word, int ring) {
    const double sx = page.width / word.page_width, sy = page.height / word.page_height;
    const int left = page.x + static_cast<int>(word.left * sx);
    const int top = page.y + static_cast<int>(word.top * sy);
    const int right = page.x + static_cast<int>(word.right * sx);
    const int bottom = page.y + static_cast<int>(word.bottom * sy);
    int n = 0;
    for (int y = top - ring; y <= bottom + ring; ++y)
        for (int x = left - ring; x <= right + ring; ++x) {
            const bool inside =
                x > left + ring && x < right - ring && y > top + ring && y < bottom - ring;
            n += !inside && shot.at(x, y) == hit_blue;
        }
    return n;
}

TEST_F(SearchSmoke, ASearchShowsItsResultAndOpensItsPageWithTheWordFramed) {
    const fs::path archive = generated_archive::tiny_archive();
    ASSERT_FALSE(archive.empty());
    install(archive, archive);
    // A word on exactly one page, of an issue whose document the tiny archive has.
    std::string word;
    Place place{0, 0};
    fs::path document;
    for (const Planted& planted : planted_words(archive)) {
        if (planted.places.size() != 1) continue;
        char name[32];
        std::snprintf(name, sizeof name, "Vlxq%03d.pdf", planted.places[0].issue);
        if (!fs::exists(archive / name)) continue;
        word = planted.word;
        place = planted.places[0];
        document = archive / name;
        break;
    }
    ASSERT_FALSE(word.empty());
    const std::optional<PageRect> where = word_on_page(document, place.page, word);
    ASSERT_TRUE(where.has_value())
        << word << " is not on page " << place.page << " of " << document;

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

    // Okay opens the (only) result: the page's paper fills the book.
    click(okay_x, okay_y);
    EXPECT_TRUE(
        wait_until([&] { return shot.take() && count_colour(shot, window_box, paper) > 20000; }));
    // Fitted to its height the whole page is in sight, the word framed where the page has it.
    // Facing pages show the even page on the left and the odd one on the right.
    key(id, "ctrl+h");
    int framed = 0;
    Box shown{0, 0, 0, 0};
    const bool seen = wait_until([&] {
        if (!shot.take()) return false;
        const std::vector<Box> pages = paper_boxes(shot);
        if (pages.empty()) return false;
        shown = place.page % 2 == 0 ? pages.front() : pages.back();
        framed = frame_pixels(shot, shown, *where, 3);
        return framed > 0;
    });
    save_screenshot("search_opened_page.png");
    EXPECT_TRUE(seen) << "no frame around " << word << " on the page at (" << shown.x << ", "
                      << shown.y << ") " << shown.width << " x " << shown.height;
    // Its four sides: at least the top and bottom edges along the word.
    const double sx = shown.width / where->page_width;
    EXPECT_GE(framed, static_cast<int>(2 * (where->right - where->left) * sx * 0.8));

    key(id, "ctrl+q");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// Where a search's position in its run puts an issue: the main issues in number order, then the
// sister magazine's.
int run_order(int issue) {
    return issue > 100000 ? 250 + (issue - 100000) : issue;
}

TEST_F(SearchSmoke, ALongSearchStopsFromTheKeyboardBeforeItsEndAndTheProgramGoesOn) {
    // A full-size index: 257 issues of realistic length, the most there is to search.
    const fs::path full = dir_ / "full";
    ASSERT_EQ(0, run({archive_test::mkarchive_path(), "--out", full.string(), "--size", "full",
                      "--index-only", "--seed", "3", "--threads", "2"}));
    // The planted word that the run meets last: the stopped run never gets there.
    Planted late;
    int late_order = 0;
    for (const Planted& planted : planted_words(full)) {
        int first = run_order(planted.places[0].issue);
        for (const Place& p : planted.places) first = std::min(first, run_order(p.issue));
        if (first > late_order) {
            late = planted;
            late_order = first;
        }
    }
    ASSERT_GT(late_order, 100) << "no planted word in the later issues";
    // The planted word, or "the" near a phrase that no text holds (eight of "the"). On every page
    // without the word each "the" has its window of twenty thousand words searched for the
    // phrase in vain, which takes many seconds over the whole index; only the word's pages are
    // found. The distance comes from the settings (the near line takes three digits from the
    // keyboard), the query is the saved search that the query line shows when the view opens.
    const std::string query = late.word + " OR the NEAR \"the the the the the the the the\"";
    install(full, full, "Advanced=on\nNearCount=20000\n",
            "[SAVED SEARCHES]\nSearch1=\"" + query + "\"\n");

    Program program(VELLIX_ARCHIVE_PATH);
    const std::string id = start(program);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(open_search(id));
    Screenshot shot;
    ASSERT_TRUE(shot.take());
    const std::vector<unsigned> idle_status = pixels_of(shot, status_box);
    const std::vector<unsigned> idle_progress = pixels_of(shot, progress_line);
    const std::vector<unsigned> no_rows = pixels_of(shot, results_rows);
    key(id, "Return");
    // The progress (its last line: the pages found so far) shows once the run has searched for
    // half a second and let the window draw.
    ASSERT_TRUE(box_changes(idle_progress, progress_line, shot)) << "no progress shown";
    save_screenshot("search_running.png");
    const std::vector<unsigned> running = pixels_of(shot, query_controls);
    // Escape closes the view, which stops the run: the controls leave the left page.
    key(id, "Escape");
    EXPECT_TRUE(box_changes(running, query_controls, shot));
    EXPECT_TRUE(program.running());

    // Opened again, the view shows the run over, with nothing found: the planted word's pages lie
    // beyond where it stopped. A run still going would show its progress here.
    ASSERT_TRUE(open_search(id));
    EXPECT_TRUE(wait_until([&] {
        return shot.take() && pixels_of(shot, status_box) == idle_status &&
               pixels_of(shot, results_rows) == no_rows;
    })) << "the run was not stopped before the pages of "
        << late.word;
    save_screenshot("search_stopped.png");

    // Still answering: the planted word alone is found at once, and Ctrl+Q ends the program.
    run({"xdotool", "type", "--window", id, late.word});
    key(id, "Return");
    EXPECT_TRUE(box_changes(no_rows, results_rows, shot)) << "no result rows for " << late.word;
    key(id, "ctrl+q");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
