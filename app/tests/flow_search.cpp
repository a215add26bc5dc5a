// Searching as a user does, in the program on a real (virtual) X display and only through it:
// the level, mode, toggles, NEAR distance and range are chosen by clicks and keys, the query is
// typed, Search is pressed, and what the view then shows (the parsed query, the status line, the
// issue:page labels of the result rows, "No Search Results") is read from screenshots. Each
// outcome is compared with the engine's own answer for the same request on the same generated
// index, and planted words with the generator's ground truth. One program run does every search.
// Screenshots are left in the build tree (flow_search_*.png). Run by with_display.sh.
//
// Reading the screen: the view's texts are drawn without antialiasing, so the pixels of a text's
// exact colour in its box are the text's ink. The same string drawn here by the same font gives
// the same ink, compared line by line after moving both to their top-left corner.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/search_query.h"
#include "app/tests/program_under_test.h"
#include "archive/constraint.h"
#include "archive/search_engine.h"
#include "archive/search_index.h"
#include "archive/search_result.h"
#include "graphics/font.h"
#include "platform/clock.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "system/file_core.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

struct Box {
    int x, y, width, height;
};

// ---- ink

using Point = std::pair<int, int>;  // y, x
using Ink = std::vector<Point>;     // sorted, moved to its top-left corner

Ink normalised(std::vector<Point> points) {
    if (points.empty()) return {};
    int top = points[0].first, left = points[0].second;
    for (const Point& p : points) {
        top = std::min(top, p.first);
        left = std::min(left, p.second);
    }
    for (Point& p : points) p = {p.first - top, p.second - left};
    std::sort(points.begin(), points.end());
    return points;
}

// Lines are told apart by the blank pixel rows between them.
std::vector<Ink> split_lines(std::vector<Point> points) {
    std::sort(points.begin(), points.end());
    std::vector<Ink> lines;
    std::vector<Point> line;
    for (const Point& p : points) {
        if (!line.empty() && p.first > line.back().first + 1) {
            lines.push_back(normalised(std::move(line)));
            line.clear();
        }
        line.push_back(p);
    }
    if (!line.empty()) lines.push_back(normalised(std::move(line)));
    return lines;
}

bool is_one_of(unsigned pixel, const std::vector<unsigned>& colours) {
    return std::find(colours.begin(), colours.end(), pixel) != colours.end();
}

std::vector<Ink> lines_on_screen(const Screenshot& shot, const Box& b,
                                 const std::vector<unsigned>& colours) {
    std::vector<Point> points;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
            if (is_one_of(shot.at(x, y), colours)) points.emplace_back(y, x);
    return split_lines(std::move(points));
}

// The lines of a text ('\n' between them) as the font draws them.
std::vector<Ink> lines_of_text(const zFont& font, const std::string& text) {
    std::vector<Ink> lines;
    std::istringstream each(text);
    std::string line;
    while (std::getline(each, line)) {
        const zString s(line.c_str());
        const int width = font.get_width(s) + 8;
        const int height = font.get_font()->get_height() + 8;
        std::unique_ptr<vxp::Raster> raster = vxp::Raster::create(width, height, 32);
        if (raster == nullptr) return {};
        const std::uint32_t ink = vxp::pack_colour(raster->format(), 255, 255, 255);
        font.get_font()->draw(*raster, 4, 4, s, 0, -1, ink);
        const std::uint32_t rgb = vxp::rgb_bits(raster->format());
        std::vector<Point> points;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = raster->data() + y * raster->stride();
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, row + x * 4, 4);
                if ((pixel & rgb) == (ink & rgb)) points.emplace_back(y, x);
            }
        }
        for (Ink& piece : split_lines(std::move(points))) lines.push_back(std::move(piece));
    }
    return lines;
}

// A text of the view: where it is drawn, in which colours and font.
class TextPlace {
public:
    // A wrap width above 0 wraps the text as the view does before drawing it.
    TextPlace(Box box, std::vector<unsigned> colours, zFont font, int wrap = 0)
        : box_(box), colours_(std::move(colours)), font_(std::move(font)), wrap_(wrap) {}

    bool shows(const Screenshot& shot, const std::string& text) const {
        return lines_on_screen(shot, box_, colours_) == ink_of(text);
    }
    bool is_blank(const Screenshot& shot) const {
        return lines_on_screen(shot, box_, colours_).empty();
    }
    // The first of the texts that the place shows; "(something else)" when none is.
    std::string read(const Screenshot& shot, const std::vector<std::string>& texts) const {
        const std::vector<Ink> seen = lines_on_screen(shot, box_, colours_);
        if (seen.empty()) return {};
        for (const std::string& text : texts)
            if (seen == ink_of(text)) return text;
        return "(something else)";
    }
    TextPlace at(Box box) const { return TextPlace(box, colours_, font_, wrap_); }

private:
    const std::vector<Ink>& ink_of(const std::string& text) const {
        for (const auto& [known, ink] : cache_)
            if (known == text) return ink;
        zString wrapped(text.c_str());
        if (wrap_ > 0) font_.word_wrap(wrapped, wrap_);
        cache_.emplace_back(text, lines_of_text(font_, wrapped.c_str()));
        return cache_.back().second;
    }

    Box box_;
    std::vector<unsigned> colours_;
    zFont font_;
    int wrap_;
    mutable std::vector<std::pair<std::string, std::vector<Ink>>> cache_;
};

// ---- the places on the screen

// The window opens at (0, 0) with its minimum size; these places are in the book drawn there.
constexpr Box window_box{0, 0, 785, 570};
constexpr Box left_page{60, 60, 300, 440};
constexpr Box status_box{96, 446, 176, 60};
constexpr Box parsed_box{96, 380, 262, 64};
constexpr Box constraint_box{190, 303, 125, 16};
constexpr Box right_page{430, 120, 280, 340};
// The panels' content width, to which the parsed query is wrapped (the results list's width).
constexpr int panel_width = 224;
// The issue:page column of the results list; rows are 14 pixels from y 162. The focused row's
// frame runs along its top and bottom edges, so only the inside of each row is read.
constexpr int label_x = 636, label_width = 43, rows_top = 162, row_height = 14;
constexpr int rows_read = 8;

Box row_box(int row) {
    return {label_x, rows_top + row * row_height + 1, label_width, row_height - 3};
}

struct Spot {
    int x, y;
};
constexpr Spot basic_item{109, 196}, advanced_item{162, 196};
constexpr Spot any_item{110, 282}, all_item{151, 282}, phrase_item{190, 282};
constexpr Spot titles_toggle{111, 245}, text_toggle{197, 245};
constexpr Spot near_line{197, 268}, query_line{200, 220}, constraint_line{230, 311};
constexpr Spot search_button{305, 462}, okay_button{662, 462};

constexpr unsigned brown = 0x7F5710;         // status and no-results texts
constexpr unsigned parsed_blue = 0x205F80;   // the parsed query
constexpr unsigned drop_down = 0x705B45;     // the drop-down lines' texts
constexpr unsigned row_colour = 0x4B3A1C;    // result rows
constexpr unsigned focus_colour = 0x2D6588;  // the focused result row
constexpr unsigned paper = 0xFFFFFF;

int count_colour(const Screenshot& shot, const Box& b, unsigned colour) {
    int n = 0;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x) n += shot.at(x, y) == colour;
    return n;
}

std::vector<unsigned> pixels_of(const Screenshot& shot, const Box& b) {
    std::vector<unsigned> out;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x) out.push_back(shot.at(x, y));
    return out;
}

// ---- the generator's ground truth

struct Planted {
    std::string kind;  // "word" or "phrase"
    std::string query;
    std::vector<std::pair<zUInt32, zUInt32>> places;  // issue, page
};

std::vector<Planted> ground_truth(const fs::path& folder) {
    std::vector<Planted> out;
    std::ifstream in(folder / "groundtruth.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Planted p;
        std::string places;
        std::getline(fields, p.kind, '\t');
        std::getline(fields, p.query, '\t');
        std::getline(fields, places);
        std::istringstream each(places);
        std::string place;
        while (each >> place) {
            const std::size_t colon = place.find(':');
            p.places.emplace_back(std::stoul(place.substr(0, colon)),
                                  std::stoul(place.substr(colon + 1)));
        }
        out.push_back(std::move(p));
    }
    return out;
}

// ---- what the engine answers

// The label the results list gives a page: sister issues from 100001 as N, the main magazine's
// covers from issue 14 on as i and ii.
std::string result_label(zUInt32 issue, zUInt32 page) {
    char text[32];
    if (issue >= 100001)
        std::snprintf(text, sizeof text, " N%u:%u", issue - 100000, page);
    else if (issue > 13 && page <= 2)
        std::snprintf(text, sizeof text, " %u:%s", issue, page == 1 ? "i" : "ii");
    else
        std::snprintf(text, sizeof text, " %u:%u", issue, issue > 13 ? page - 2 : page);
    return text;
}

std::string found_text(std::size_t pages) {
    return "Found matches on " + std::to_string(pages) + " pages.";
}

constexpr int mode_any = zVXSearchEngine::mode_any_words;
constexpr int mode_all = zVXSearchEngine::mode_all_words;
constexpr int mode_phrase = zVXSearchEngine::mode_exact_phrase;
constexpr int mode_boolean = zVXSearchEngine::mode_boolean;

// One search as the user composes it.
struct Request {
    std::string query;
    int mode = mode_all;  // mode_boolean: the advanced level
    zUInt32 constraint = 1;
    zUInt32 near = 10;
    bool text = true;
    bool titles = false;
    zUInt32 current_issue = 0;  // the issue open in the page view, for "Current Issue"
};

struct Answer {
    std::string parsed;
    std::vector<std::pair<zUInt32, zUInt32>> pages;  // issue, page, in the list's order
};

// Rows are listed by the focus column, article hits: ascending by the article's total, then
// the page's hits, then issue and page.
Answer ask(zVXSearchEngine& engine, const Request& r) {
    Answer answer;
    engine.parse_query(zString(r.query.c_str()), r.mode);
    zString parsed;
    answer.parsed = engine.get_query_text(parsed).c_str();
    zVXSearchConstraint& constraint = *engine.get_constraint(r.constraint);
    if (constraint.is_current_issue())
        constraint.set_current_issue(engine.find_issue(r.current_issue));
    zUInt32 remaining = constraint.get_issue_count();
    const zDynamicArray& results = engine.run(remaining, r.near, constraint, r.text, r.titles, 300);
    struct Row {
        zUInt32 total, hits, issue, page;
    };
    std::vector<Row> rows;
    for (zUInt32 i = 0; i < results.length(); ++i) {
        const auto* result = static_cast<const zVXSearchResult*>(results.get(i));
        rows.push_back({result->get_article_hits(), result->get_hits(),
                        result->get_issue()->get_issue_number(), result->get_page()});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.total, a.hits, a.issue, a.page) <
               std::tie(b.total, b.hits, b.issue, b.page);
    });
    for (const Row& row : rows) answer.pages.emplace_back(row.issue, row.page);
    return answer;
}

std::string title_of(zVXSearchEngine& engine, zUInt32 constraint) {
    return engine.get_constraint(constraint)->get_name().c_str();
}

// ---- the fixture

class SearchFlow : public ::testing::Test {
protected:
    void SetUp() override {
        skin_ = generated_skin::folder();
        ASSERT_FALSE(skin_.empty());
        archive_ = generated_archive::tiny_archive();
        ASSERT_FALSE(archive_.empty());
        dir_ = archive_test::make_temp_dir("flow-search");
        setenv("VX_PROGRAM_DIR", (dir_.string() + "/").c_str(), 1);
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(archive_ / name, dir_ / name, fs::copy_options::overwrite_existing);
        for (const char* name : {"vellix.pak", "intro.pak"})
            fs::copy_file(skin_ / name, dir_ / name, fs::copy_options::overwrite_existing);
        std::ofstream(dir_ / "VellixArchive.INI")
            << "[COMMON]\nVellixPath=" << archive_.string() << "/\n[Position]\nX=0\nY=0\n";
        file_system_ = std::make_unique<zFileSystem>(nullptr);
        engine_ =
            std::make_unique<zVXSearchEngine>(zString((dir_.string() + "/").c_str()), nullptr);
        planted_ = ground_truth(archive_);
        ASSERT_FALSE(planted_.empty());
    }
    void TearDown() override {
        engine_.reset();
        file_system_.reset();
        unsetenv("VX_PROGRAM_DIR");
        fs::remove_all(dir_);
    }

    // ---- driving the program

    bool start() {
        program_ = std::make_unique<Program>(VELLIX_ARCHIVE_PATH);
        if (!program_->started()) return false;
        wait_until([&] { return !(id_ = find_window_named("Vellix Archive")).empty(); });
        if (id_.empty()) return false;
        Screenshot shot;
        return wait_until(
            [&] { return shot.take() && count_colour(shot, window_box, 0) < 100000; });
    }
    void click(Spot at) {
        run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y)});
        run({"xdotool", "mousedown", "1"});
        run({"xdotool", "mouseup", "1"});
    }
    void key(const std::string& keys) { run({"xdotool", "key", "--window", id_, keys}); }
    void type(const std::string& text) {
        run({"xdotool", "type", "--window", id_, "--delay", "5", text});
    }
    // Opens the search view and waits for its controls; the view keeps the level, mode,
    // toggles and range it had.
    bool open_search() {
        Screenshot shot;
        if (!shot.take()) return false;
        const std::vector<unsigned> before = pixels_of(shot, left_page);
        key("ctrl+s");
        return wait_until([&] { return shot.take() && pixels_of(shot, left_page) != before; });
    }
    // Waits for the page view to show a page.
    bool page_shows() {
        Screenshot shot;
        return wait_until(
            [&] { return shot.take() && count_colour(shot, window_box, paper) > 20000; });
    }

    // Brings the view's controls to the request's, the way a user would.
    void compose(const Request& r) {
        const bool advanced = r.mode == mode_boolean;
        if (advanced != advanced_) click(advanced ? advanced_item : basic_item);
        advanced_ = advanced;
        if (!advanced && r.mode != mode_) {
            click(r.mode == mode_any ? any_item : r.mode == mode_all ? all_item : phrase_item);
            mode_ = r.mode;
        }
        if (advanced && r.near != near_) {
            click(near_line);
            key("ctrl+a");
            type(std::to_string(r.near));
            near_ = r.near;
        }
        if (r.titles != titles_) click(titles_toggle);
        titles_ = r.titles;
        if (r.text != text_) click(text_toggle);
        text_ = r.text;
        if (r.constraint != constraint_) choose_constraint(r.constraint);
        click(query_line);
        key("ctrl+a");
        type(r.query);
    }
    // The range list opens from the keyboard and is walked from its top.
    void choose_constraint(zUInt32 index) {
        click(constraint_line);
        key("Down");
        key("Home");
        if (index > 0)
            run({"xdotool", "key", "--window", id_, "--delay", "5", "--repeat",
                 std::to_string(index), "Down"});
        key("Return");
        constraint_ = index;
        const std::string name = title_of(*engine_, index);
        Screenshot shot;
        EXPECT_TRUE(wait_until([&] { return shot.take() && constraint_text_.shows(shot, name); }))
            << "the range line does not show " << name;
    }

    // Every status a finished search can leave.
    static std::vector<std::string> final_statuses() {
        std::vector<std::string> texts{"No current issue to search!"};
        for (int n = 1; n <= 300; ++n) texts.push_back(found_text(n));
        return texts;
    }

    // Runs the request through the display (Search pressed, or Enter in the query line) and
    // checks what the view shows against the engine's answer. The status and the parsed query
    // together must differ from the last search's, or the end of this one could not be told
    // from the screen.
    Answer search(const std::string& name, const Request& r, bool by_enter = false) {
        SCOPED_TRACE(name + ": \"" + r.query + "\" in " + title_of(*engine_, r.constraint));
        const Answer expected = ask(*engine_, r);
        const std::string status =
            expected.pages.empty() ? std::string() : found_text(expected.pages.size());
        EXPECT_TRUE(expected.parsed != last_parsed_ || status != last_status_)
            << "the search cannot be told from the one before it";
        const bool same_parsed = expected.parsed == last_parsed_;
        const std::string last_status = last_status_;
        last_parsed_ = expected.parsed;
        last_status_ = status;

        compose(r);
        if (by_enter)
            key("Return");
        else
            click(search_button);
        static const std::vector<std::string> finals = final_statuses();
        Screenshot shot;
        std::string seen_status;
        // Parsing shows the new query, and the run ends with its count or with nothing found;
        // while the query is the last one's, the end is the first screen that is not the last.
        const bool ended = wait_until([&] {
            if (!shot.take() || !parsed_.shows(shot, expected.parsed)) return false;
            seen_status = status_.read(shot, finals);
            const bool done = (!seen_status.empty() && seen_status != "(something else)") ||
                              no_results_.shows(shot, "No Search Results");
            return done && !(same_parsed && seen_status == last_status);
        });
        save(name);
        EXPECT_TRUE(ended) << "the search did not end as the engine's did: status \"" << seen_status
                           << "\", expected \"" << status << "\" with parsed query \""
                           << expected.parsed << "\"";
        if (!ended) return expected;
        EXPECT_EQ(seen_status, status);
        EXPECT_EQ(no_results_.shows(shot, "No Search Results"), expected.pages.empty());
        for (int row = 0; row < rows_read; ++row) {
            const TextPlace place = label_.at(row_box(row));
            if (static_cast<std::size_t>(row) < expected.pages.size()) {
                const auto& [issue, page] = expected.pages[row];
                EXPECT_TRUE(place.shows(shot, result_label(issue, page)))
                    << "row " << row << " is not" << result_label(issue, page);
            } else {
                EXPECT_TRUE(place.is_blank(shot)) << "row " << row << " should be empty";
            }
        }
        return expected;
    }

    // "Current Issue" while the page view shows no issue of the index: the query is not even
    // parsed, so the last parsed query stays.
    void no_current_issue(const std::string& name, const Request& r) {
        SCOPED_TRACE(name);
        compose(r);
        click(search_button);
        const std::string status = "No current issue to search!";
        Screenshot shot;
        const bool ended = wait_until([&] {
            return shot.take() && status_.shows(shot, status) &&
                   no_results_.shows(shot, "No Search Results");
        });
        save(name);
        EXPECT_TRUE(ended) << "no \"" << status << "\" and \"No Search Results\"";
        EXPECT_TRUE(parsed_.shows(shot, last_parsed_));
        for (int row = 0; row < rows_read; ++row)
            EXPECT_TRUE(label_.at(row_box(row)).is_blank(shot)) << "row " << row;
        last_status_ = status;
    }
    void save(const std::string& name) {
        run({"import", "-window", "root", "-crop", "785x570+0+0", "+repage",
             std::string(FLOW_SEARCH_OUTPUT_DIR) + "/flow_search_" + name + ".png"});
    }

    // The planted item's pages, as the results count them.
    static std::size_t pages_of(const Planted& p) { return p.places.size(); }

    fs::path skin_, archive_, dir_;
    std::unique_ptr<zFileSystem> file_system_;
    std::unique_ptr<zVXSearchEngine> engine_;
    std::vector<Planted> planted_;
    std::unique_ptr<Program> program_;
    std::string id_;
    // The view's controls as the program starts.
    bool advanced_ = false, titles_ = false, text_ = true;
    int mode_ = mode_all;
    zUInt32 near_ = 10, constraint_ = 1;
    std::string last_parsed_, last_status_;

    const char* const times = "Times New Roman";
    TextPlace status_{status_box, {brown}, zFont(zString(times), 12)};
    TextPlace parsed_{parsed_box, {parsed_blue}, zFont(zString(times), 10.0), panel_width};
    TextPlace no_results_{right_page, {brown}, zFont(zString(times), 16.0)};
    TextPlace constraint_text_{constraint_box, {drop_down}, zFont(zString(times), 11)};
    TextPlace label_{row_box(0), {row_colour, focus_colour}, zFont(zString(times), 9.5)};
};

TEST_F(SearchFlow, EveryModeAndRangeFindsWhatTheEngineFinds) {
    // The words and phrases the generator planted, and where.
    std::vector<const Planted*> words, phrases;
    for (const Planted& p : planted_) (p.kind == "word" ? words : phrases).push_back(&p);
    ASSERT_GE(words.size(), 4u);
    ASSERT_FALSE(phrases.empty());
    const Planted* busy = nullptr;  // a word on several pages
    for (const Planted* w : words)
        if (busy == nullptr || pages_of(*w) > pages_of(*busy)) busy = w;
    ASSERT_GE(pages_of(*busy), 2u);
    // Two words that share a page and each have pages of their own, for AND, OR and NOT.
    const Planted *first = nullptr, *second = nullptr;
    for (const Planted* a : words)
        for (const Planted* b : words) {
            if (a == b || first != nullptr) continue;
            std::size_t shared = 0;
            for (const auto& place : a->places)
                shared += std::count(b->places.begin(), b->places.end(), place);
            if (shared > 0 && shared < pages_of(*a) && shared < pages_of(*b)) first = a, second = b;
        }
    ASSERT_NE(first, nullptr) << "no two planted words share a page";
    const std::string both = first->query + " " + second->query;

    ASSERT_TRUE(start()) << "the main window did not show";
    ASSERT_TRUE(open_search());

    // ---- the basic modes over all issues
    Request one_word{busy->query};
    EXPECT_EQ(search("all_one_word", one_word).pages.size(), pages_of(*busy));

    Request any{both, mode_any};
    std::vector<std::pair<zUInt32, zUInt32>> either = first->places;
    for (const auto& place : second->places)
        if (std::count(either.begin(), either.end(), place) == 0) either.push_back(place);
    EXPECT_EQ(search("any_words", any).pages.size(), either.size());

    search("all_words", Request{both, mode_all});

    const Planted& planted_phrase = *phrases.front();
    EXPECT_EQ(search("phrase", Request{planted_phrase.query, mode_phrase}).pages.size(),
              pages_of(planted_phrase));
    // The same words out of order are not the phrase.
    std::istringstream split(planted_phrase.query);
    std::vector<std::string> phrase_words{std::istream_iterator<std::string>(split), {}};
    ASSERT_GE(phrase_words.size(), 2u);
    std::swap(phrase_words[0], phrase_words[1]);
    std::string shuffled;
    for (const std::string& w : phrase_words) shuffled += (shuffled.empty() ? "" : " ") + w;
    EXPECT_TRUE(search("phrase_out_of_order", Request{shuffled, mode_phrase}).pages.empty());

    // ---- titles instead of the text: a word of a found article's title
    engine_->parse_query(zString(busy->query.c_str()), mode_all);
    zUInt32 remaining = engine_->get_constraint(1)->get_issue_count();
    const zDynamicArray& found =
        engine_->run(remaining, 10, *engine_->get_constraint(1), true, false, 300);
    ASSERT_GT(found.length(), 0u);
    std::string title_word;
    {
        const auto* result = static_cast<const zVXSearchResult*>(found.get(0));
        std::istringstream title(result->get_article()->get_title().c_str());
        std::string w;
        while (title >> w && title_word.empty()) {
            std::string letters;
            for (char c : w)
                if (std::isalpha(static_cast<unsigned char>(c)))
                    letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (letters.size() >= 4) title_word = letters;
        }
    }
    ASSERT_FALSE(title_word.empty());
    Request titles{title_word};
    titles.titles = true;
    titles.text = false;
    EXPECT_FALSE(search("titles", titles).pages.empty());
    titles.text = true;
    search("titles_and_text", titles);

    // ---- the advanced level: the operators, and a NEAR distance that changes the answer
    search("and", Request{first->query + " AND " + second->query, mode_boolean});
    search("or", Request{first->query + " OR " + second->query, mode_boolean});
    search("not", Request{first->query + " AND NOT " + second->query, mode_boolean});
    Request near{first->query + " NEAR " + second->query, mode_boolean};
    const std::size_t at_ten = ask(*engine_, near).pages.size();
    for (zUInt32 distance : {1u, 2u, 4u, 40u, 200u, 999u}) {
        near.near = distance;
        if (ask(*engine_, near).pages.size() != at_ten) break;
    }
    EXPECT_NE(ask(*engine_, near).pages.size(), at_ten) << "no distance changes the answer";
    search("near", near);
    // Words the index does not know leave nothing to search.
    search("unknown_words", Request{"zzqqxx AND qqzzxx", mode_boolean});

    // ---- the ranges: a planted word found both inside and outside each
    std::vector<std::string> used{busy->query};
    auto partly_inside = [&](zUInt32 constraint) -> const Planted* {
        const zVXSearchConstraint& c = *engine_->get_constraint(constraint);
        for (const Planted* w : words) {
            if (std::count(used.begin(), used.end(), w->query) > 0) continue;
            std::size_t in = 0;
            for (const auto& place : w->places)
                for (zUInt32 i = 0; i < c.get_issue_count(); ++i)
                    in += c.get_issue(i)->get_issue_number() == place.first;
            if (in > 0 && in < pages_of(*w)) return w;
        }
        return nullptr;
    };
    struct Range {
        const char* name;
        zUInt32 first, last;  // constraint indexes to try
    };
    // The fixed list: 0 the current issue, 1 all issues, 2-6 the CDs, 7 the sister magazine,
    // 8-30 the years, 31-37 the sister issues, then issues 1 to 250 (a far one is walked to).
    for (const Range& range : {Range{"cd", 2, 6}, Range{"year", 8, 30}, Range{"sister", 7, 7},
                               Range{"one_sister_issue", 31, 37}, Range{"one_issue", 138, 287}}) {
        const Planted* w = nullptr;
        zUInt32 index = range.first;
        for (; index <= range.last && w == nullptr; ++index) w = partly_inside(index);
        ASSERT_NE(w, nullptr) << "no planted word for the range " << range.name;
        used.push_back(w->query);
        Request in_range{w->query};
        in_range.constraint = index - 1;
        const zVXSearchConstraint& c = *engine_->get_constraint(in_range.constraint);
        std::size_t inside = 0;
        for (const auto& place : w->places)
            for (zUInt32 i = 0; i < c.get_issue_count(); ++i)
                inside += c.get_issue(i)->get_issue_number() == place.first;
        EXPECT_EQ(search(range.name, in_range).pages.size(), inside);
    }

    // ---- the current issue: a page opened from a result, then the manual
    // The documents of the tiny archive are those of a few issues only.
    auto has_document = [&](zUInt32 number) {
        zVXMappedIssue* issue = engine_->find_issue(number);
        zString name;
        if (issue != nullptr) issue->issue_pdf_file_name(name);
        return issue != nullptr && fs::exists(archive_ / name.c_str());
    };
    const Planted* alone = nullptr;
    for (const Planted* w : words) {
        bool one_issue = true;
        for (const auto& place : w->places)
            one_issue = one_issue && place.first == w->places[0].first;
        if (one_issue && has_document(w->places[0].first) &&
            std::count(used.begin(), used.end(), w->query) == 0)
            alone = w;
    }
    ASSERT_NE(alone, nullptr) << "no planted word in one issue with its document";
    const zUInt32 open_issue = alone->places[0].first;
    search("to_open", Request{alone->query}, true);
    click(okay_button);
    ASSERT_TRUE(page_shows());
    ASSERT_TRUE(open_search());
    const Planted* shared = nullptr;
    for (const Planted* w : words) {
        std::size_t in = 0;
        for (const auto& place : w->places) in += place.first == open_issue;
        if (w != alone && in > 0 && in < pages_of(*w)) shared = w;
    }
    ASSERT_NE(shared, nullptr);
    Request current{shared->query};
    current.constraint = 0;
    current.current_issue = open_issue;
    const Answer in_open = search("current_issue", current);
    EXPECT_FALSE(in_open.pages.empty());
    for (const auto& [issue, page] : in_open.pages) EXPECT_EQ(issue, open_issue) << page;

    // F1 opens the manual, which is no issue of the index.
    key("F1");
    ASSERT_TRUE(page_shows());
    ASSERT_TRUE(open_search());
    Request manual{busy->query};
    manual.constraint = 0;
    no_current_issue("current_issue_manual", manual);

    key("ctrl+q");
    EXPECT_EQ(program_->wait_for_exit(), 0);
}

}  // namespace
