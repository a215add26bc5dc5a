// The search view in the real main window, headless: the program starts over
// the tiny index and the generated skin, and each test drives the view from
// inside the main window maker before the main loop takes over and the quit
// ends the program.

#include "app/search_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/page_view.h"
#include "app/search_drop_down.h"
#include "app/search_results.h"
#include "app/tests/search_test_support.h"
#include "gadgets/edit_line.h"
#include "gadgets/radio.h"
#include "pdfview/pdf_gadget.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/png_writer.h"
#include "platform/present.h"
#include "platform/raster.h"
#include "platform/tests/temp_directory.h"
#include "resources/resources.h"
#include "system/sound.h"
#include "system/tests/app_test_support.h"
#include "system/timer.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"
#include "ui/picture.h"
#include "ui/text.h"

namespace {

namespace fs = std::filesystem;

// The body of the running test. The window maker is installed as a plain function with no room for
// captures, so the test hands its lambda over through this variable. The lambdas capture locals of
// the test by reference, which holds because run_program() returns before those locals go.
std::function<void(zVXMainWindow&, zVXSearchView&)> scenario;
// Tells a scenario that was reached from a program that ended without one. A test that runs the
// program twice must clear it in between, or the first run would vouch for the second.
bool scenario_ran = false;

bool make_window_and_run_scenario(zVXStartupWindow* splash, zVXSearchEngine* engine) {
    auto* window = new zVXMainWindow(splash, engine);
    auto* view = dynamic_cast<zVXSearchView*>(window->get_search_view());
    EXPECT_NE(view, nullptr);
    if (view != nullptr && scenario) {
        scenario(*window, *view);
        scenario_ran = true;
    }
    // Reached even when an assertion in the scenario fails, since ASSERT returns from the lambda
    // alone. scenario_ran therefore means the scenario was entered, not that it got to its end.
    window->quit();
    return true;
}

bool program_wave(std::uint16_t id, const unsigned char** data, std::uint32_t* size) {
    return find_resource(zResourceKind::wave, id, data, size);
}

// A clock that jumps a second at every reading, so the engine pumps after every issue.
std::uint32_t fast_clock_now = 0;
// Adds before it returns, so readings go 1000, 2000, 3000. The count is not set back between
// tests; only the differences between readings matter.
std::uint32_t fast_clock() {
    return fast_clock_now += 1000;
}

// Lets a lambda serve as the callback of a zTimer, which takes a zFuncBase. The tests use it to
// act from inside a search while view.search() has not yet returned.
class IdleCall : public zFuncBase {
public:
    explicit IdleCall(std::function<void()> body) : body_(std::move(body)) {}
    int operator()() override {
        body_();
        return 0;
    }
    // The copy holds its own std::function, but what the lambda captured by reference is still
    // shared, so a flag such as stopped is the same one for every copy. State captured by value
    // would drift apart.
    zFuncBase* copy_new() const override { return new IdleCall(body_); }

private:
    std::function<void()> body_;
};

// The presented frame as an RGB PNG, for a person to look at.
void write_png(const std::string& path, const vxp::Raster& frame) {
    std::vector<std::uint8_t> rgb;
    // Three bytes for each pixel, rows from the top: a frame of 4 by 2 gives 24 bytes. The cast
    // comes first so that the whole product is computed as size_t and not as int.
    rgb.reserve(static_cast<std::size_t>(frame.width()) * frame.height() * 3);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            std::uint8_t r, g, b;
            vxp::unpack_colour(frame.format(), frame.pixel_at(x, y), &r, &g, &b);
            rgb.insert(rgb.end(), {r, g, b});
        }
    std::ofstream(path, std::ios::binary)
        << vxp::encode_png_rgb(frame.width(), frame.height(), rgb);
}

// Returns a copy, so a test can keep a status line and compare it after the view has changed the
// text.
std::string text_of(const zText* text) {
    return text->get_text().c_str();
}

// Gives each test a program folder with copies of the index and the skin, puts the test's hooks
// for windows, views, sounds and message boxes in place, and takes them out again afterwards. A
// test sets scenario, calls run_program(), and may then look at the settings the program left.
// Derived fixtures choose another index through index_folder().
class SearchViewTest : public app_test::AppFixture {
public:
    // The index of the archive with the issue PDFs, instead of the index alone.

protected:
    void SetUp() override {
        AppFixture::SetUp();
        vxp::clear_played_sounds();
        // The former backend, lookup and view maker are kept before the first assertion below.
        // GoogleTest calls TearDown() even when SetUp() fails, and TearDown() puts these values
        // back.
        previous_boxes_ = vxp::set_message_box_backend(&boxes_);
        previous_lookup_ = set_wave_lookup(&program_wave);
        set_main_window_maker(&make_window_and_run_scenario);
        previous_maker_ = set_view_maker(zVXViewKind::search, &make_search_view);
        // Virtual dispatch reaches a derived fixture here because SetUp() runs on the finished
        // object; in the constructor the base version would be called.
        const std::string index = index_folder();
        ASSERT_FALSE(index.empty());
        const fs::path skin = generated_skin::folder();
        ASSERT_FALSE(skin.empty());
        // The program runs on copies, so the settings it writes land in the temporary folder and
        // not beside the shared index. copy_file throws when a source is missing, which fails the
        // test here and not later in the program.
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(fs::path(index) / name, fs::path(dir_.path()) / name);
        fs::copy_file(skin / "vellix.pak", fs::path(dir_.path()) / "vellix.pak");
        ::setenv("VX_PROGRAM_DIR", (dir_.path() + "/").c_str(), 1);
        // Stays on the source folder, not the copy: ground_truth() reads groundtruth.txt from it,
        // which is not among the copied files, and the PDF tests name it as the archive path.
        folder_ = index;
        scenario = nullptr;
        scenario_ran = false;
    }
    void TearDown() override {
        // Covers a scenario left by an exception while the fast clock was in place; otherwise the
        // clock is back already. The hooks below must go before the members do, since the message
        // box backend points at boxes_.
        vxp::set_clock_source(nullptr);
        scenario = nullptr;
        ::unsetenv("VX_PROGRAM_DIR");
        set_view_maker(zVXViewKind::search, previous_maker_);
        set_main_window_maker(nullptr);
        set_wave_lookup(previous_lookup_);
        vxp::set_message_box_backend(previous_boxes_);
        AppFixture::TearDown();
    }

    // The folder must end in a slash, because ground_truth() appends a bare file name to it. An
    // empty string means the index could not be had and stops SetUp() at its assertion.
    virtual std::string index_folder() { return generated_index::folder(); }

    // Replaces the whole file, so one call has to hold every section a test needs, and it has to
    // come before run_program().
    void write_settings(const std::string& text) {
        std::ofstream(dir_.file("VellixArchive.INI"), std::ios::binary) << text;
    }
    // The whole file as it stands now, or an empty string when there is none, so a search for a
    // key in it then finds nothing.
    std::string settings() const {
        std::ifstream in(dir_.file("VellixArchive.INI"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs the program with the scenario; it must end as a program does.
    void run_program() {
        // Runs the program from its entry to its end, so everything the scenario did is over and
        // the settings can be read when this returns.
        const int code = vx_entry(nullptr, zString(), [](zApplication& application) {
            return application_main(application);
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(scenario_ran);
        // Each error report the program made becomes a failure of the test, even if every check in
        // the scenario held.
        for (const app_test::Report& r : reporter.reports()) ADD_FAILURE() << r.text;
    }

    std::vector<std::string> common_words() {
        // A second engine on the same index, to rank its words.
        zFileSystem files(nullptr);
        // Declared after the file system and so destroyed before it, the same order as in
        // EngineHarness. Both are gone when the words are returned; the tests call this before
        // run_program(), so the two engines do not overlap.
        zVXSearchEngine engine(zString(folder_.c_str()), nullptr);
        return search_test::words_by_frequency(engine);
    }

    // The sounds played after a mark, where from is the length of the list at that moment. The
    // minimum keeps the start inside the list: a mark of 5 on a list of 3 gives no sounds instead
    // of a range past the end.
    static std::vector<std::string> sounds_since(std::size_t from) {
        std::vector<std::string> all = vxp::played_sounds();
        return std::vector<std::string>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
    }

    vxp_test::TempDirectory dir_{"vx-search-view"};
    std::string folder_;

private:
    vxp::HeadlessMessageBoxes boxes_;
    vxp::MessageBoxBackend* previous_boxes_ = nullptr;
    zWaveLookup previous_lookup_ = nullptr;
    zVXViewMaker previous_maker_ = nullptr;
};

// Looks only among the direct children of the root and compares addresses. The parameter type
// turns every gadget into its zDrawBase pointer before the comparison.
bool in_window(zVXMainWindow& window, zDrawBase* drawable) {
    const zDynamicArray& children = window.get_root().get_children();
    for (zUInt32 i = 0; i < children.length(); ++i)
        if (children.get(i) == drawable) return true;
    return false;
}

TEST_F(SearchViewTest, ASearchListsItsPagesAndAnEmptyOneSaysSoOnce) {
    // Any word of the ranking occurs at least once, because words_by_frequency() leaves out
    // symbols that no issue uses. Index 30 passes over the thirty most frequent ones and needs an
    // index of at least 31 words.
    const std::string word = common_words()[30];
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        window.show_view(zVXViewKind::search);
        ASSERT_EQ(window.get_current_view(), &view);
        EXPECT_TRUE(in_window(window, view.get_query_line()));

        view.get_query_line()->set_text(zString(word.c_str()));
        const std::size_t before = vxp::played_sounds().size();
        view.search();
        const zVXSearchEngine& engine = view.get_session().get_engine();
        const int found = static_cast<int>(engine.get_results().length());
        ASSERT_GT(found, 0);
        EXPECT_EQ(view.get_results_list()->get_count(), found);
        EXPECT_EQ(text_of(view.get_status_text()),
                  "Found matches on " + std::to_string(found) + " pages.");
        zString parsed;
        engine.get_query_text(parsed);
        // Compared only over the length of the engine's query, so the view may put more text after
        // it.
        EXPECT_EQ(text_of(view.get_parsed_text()).substr(0, parsed.length()), parsed.c_str());
        EXPECT_FALSE(view.is_no_results_shown());
        EXPECT_EQ(search_test::items_of(*view.get_query_line()).front(), word);
        const std::vector<std::string> sounds = sounds_since(before);
        // Sound 144 may come anywhere in the search, while 147 must be the last one. The assertion
        // between the two checks guards back(), which may not be called on an empty list.
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), "resource 144"), sounds.end());
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds.back(), "resource 147");

        // Nothing found: the list empties and the text shows, once.
        view.get_query_line()->set_text(zString("zzqqxxnothing"));
        view.search();
        EXPECT_EQ(view.get_results_list()->get_count(), 0);
        EXPECT_TRUE(view.is_no_results_shown());
        EXPECT_TRUE(in_window(window, view.get_no_results_text()));
        view.search();
        // in_window() stops at the first match and could not tell one entry from two, so the
        // entries are counted. Each comparison adds 1 or 0.
        int shown = 0;
        const zDynamicArray& children = window.get_root().get_children();
        for (zUInt32 i = 0; i < children.length(); ++i)
            shown += children.get(i) == view.get_no_results_text();
        EXPECT_EQ(shown, 1);

        // The next search that finds pages takes the text away.
        view.get_query_line()->set_text(zString(word.c_str()));
        view.search();
        EXPECT_FALSE(view.is_no_results_shown());
        EXPECT_FALSE(in_window(window, view.get_no_results_text()));
        EXPECT_EQ(view.get_results_list()->get_count(), found);
    };
    run_program();
}

TEST_F(SearchViewTest, CurrentIssueWithNoDocumentOpenSaysThereIsNone) {
    const std::string word = common_words()[30];
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        window.show_view(zVXViewKind::search);
        // Entry 0 is the one called Current Issue, as the last check confirms. The word has pages
        // in the index, so the empty list comes from the constraint and not from the query.
        view.get_constraint_line()->get_list().set_focus(0);
        view.get_query_line()->set_text(zString(word.c_str()));
        view.search();
        EXPECT_EQ(text_of(view.get_status_text()), "No current issue to search!");
        EXPECT_TRUE(view.is_no_results_shown());
        EXPECT_EQ(view.get_results_list()->get_count(), 0);
        EXPECT_STREQ(view.get_constraint_line()->get_text().c_str(), "Current Issue");
    };
    run_program();
}

TEST_F(SearchViewTest, StopDuringARunKeepsThePagesFoundAndASecondSearchIsRefused) {
    const std::vector<std::string> words = common_words();
    const std::string query = words[30] + " " + words[31];
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        window.show_view(zVXViewKind::search);
        view.get_mode_radio()->set_state(0);
        view.get_query_line()->set_text(zString(query.c_str()));
        view.search();
        // The undisturbed run gives the full count. The stopped run must then end strictly between
        // 0 and this number, which shows both that it kept its pages and that it did not go on to
        // the end.
        const zUInt32 all = view.get_session().get_found_count();

        std::vector<std::string> statuses;
        bool stopped = false;
        zTimer poke(true, new IdleCall([&] {
                        // The timer may fire before, during and after the run, and more than once.
                        // These two lines let the body through a single time, while the run is on
                        // and has found at least one page, so that there is something to keep.
                        if (stopped || !view.is_search_running()) return;
                        if (view.get_session().get_found_count() == 0) return;
                        view.search();
                        statuses.push_back(text_of(view.get_status_text()));
                        view.stop();
                        statuses.push_back(text_of(view.get_status_text()));
                        // Stopped but still inside the engine's run: refused again.
                        view.search();
                        statuses.push_back(text_of(view.get_status_text()));
                        stopped = true;
                    }));
        // Installed only for the run to be stopped. The pump after every issue gives the timer its
        // turn between two issues, when some are still to be searched.
        vxp::set_clock_source(&fast_clock);
        view.search();
        vxp::set_clock_source(nullptr);
        poke.set_idle(false);
        // If the timer never got its turn the run went to its end, and the comparisons below would
        // say nothing about stopping.
        ASSERT_TRUE(stopped);
        EXPECT_EQ(statuses, (std::vector<std::string>{vx_search_busy_text, vx_search_stopping_text,
                                                      vx_search_busy_text}));
        const zUInt32 kept = view.get_session().get_found_count();
        EXPECT_GT(kept, 0u);
        EXPECT_LT(kept, all);
        EXPECT_EQ(view.get_results_list()->get_count(), static_cast<int>(kept));
        EXPECT_EQ(text_of(view.get_status_text()),
                  "Found matches on " + std::to_string(kept) + " pages.");
        EXPECT_FALSE(view.is_search_running());
    };
    run_program();
}

// Records the status text each time the window draws its frame.
class StatusRecorder : public zDrawBase {
public:
    explicit StatusRecorder(const zText* status) : status_(status) {}
    // An empty rectangle claims no area of the window; the recorder paints nothing and needs only
    // the call to draw().
    void get_bounds(int& left, int& top, int& right, int& bottom) const override {
        left = top = right = bottom = 0;
    }
    void draw(zSurfaceBase&, int) override { shown.push_back(text_of(status_)); }
    std::vector<std::string> shown;

private:
    const zText* status_;
};

TEST_F(SearchViewTest, TheProgressCountsTheIssuesLeftOnlyOnceTheRunHasCountedThem) {
    const std::string word = common_words()[30];
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        window.show_view(zVXViewKind::search);
        // The window holds the recorder while it draws. It is taken out and deleted before the
        // scenario ends, and its list is copied first because it goes with it.
        auto* recorder = new StatusRecorder(view.get_status_text());
        window.add_drawable(recorder);
        view.get_query_line()->set_text(zString(word.c_str()));
        const zUInt32 issues = view.get_session().get_engine().get_constraint(1)->get_issue_count();
        std::vector<zUInt32> remaining;
        zTimer poke(true, new IdleCall([&] {
                        // Samples the count at each turn of the timer during the run. The first
                        // sample must equal the issue count of constraint 1, which the test takes
                        // as the range being searched.
                        if (view.is_search_running())
                            remaining.push_back(view.get_session().get_remaining());
                    }));
        vxp::set_clock_source(&fast_clock);
        view.search();
        vxp::set_clock_source(nullptr);
        poke.set_idle(false);
        const std::vector<std::string> shown = recorder->shown;
        delete window.remove_drawable(recorder);

        // The frame with the parsed query, drawn before the run begins, says only that.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), vx_search_searching_text) << testing::PrintToString(shown);
        // The frames the run lets the window draw count down from the issues of the range.
        ASSERT_GT(remaining.size(), 1u);
        EXPECT_EQ(remaining.front(), issues);
        std::size_t progress = 0;
        for (const std::string& text : shown) {
            // rfind with position 0 matches only at the start of the text. Frames without a line
            // after the searching text carry no progress and are passed over.
            if (text.rfind(vx_search_searching_text + std::string("\n"), 0) != 0) continue;
            // The line break belongs to the pattern: without it "10 issues remaining" would match
            // on its last digit and fail a correct frame.
            EXPECT_EQ(text.find("\n0 issues remaining"), std::string::npos) << text;
            ++progress;
        }
        // Without this the loop would also pass when no frame showed any progress.
        EXPECT_GT(progress, 0u);
    };
    run_program();
}

TEST_F(SearchViewTest, QuittingTwiceDuringARunEndsTheProgramAfterTheRun) {
    const std::vector<std::string> words = common_words();
    const std::string query = words[30] + " " + words[31];
    int quits = 0;
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        window.show_view(zVXViewKind::search);
        view.get_query_line()->set_text(zString(query.c_str()));
        zTimer poke(true, new IdleCall([&] {
                        // quits is raised right after each call, so later turns of the timer,
                        // still inside the same run, do not quit again. The window maker adds its
                        // own quit once the scenario returns.
                        if (quits > 0 || !view.is_search_running()) return;
                        window.quit();
                        ++quits;
                        // Stopped already: the run has not returned, so this quit must wait too.
                        window.quit();
                        ++quits;
                        EXPECT_TRUE(view.is_search_running());
                    }));
        vxp::set_clock_source(&fast_clock);
        view.search();
        vxp::set_clock_source(nullptr);
        poke.set_idle(false);
        EXPECT_EQ(quits, 2);
        // The program goes instead of showing the results.
        EXPECT_TRUE(zVXMainWindow::is_quitting());
        EXPECT_EQ(view.get_results_list()->get_count(), 0);
    };
    run_program();
}

TEST_F(SearchViewTest, EscapeDuringARunStopsItAndLeavesNothingOfTheViewBehind) {
    // A word the first issue lacks: the stopped run has found nothing.
    std::string query;
    for (const search_test::Planted& p : search_test::ground_truth(folder_))
        if (p.kind == "word" && p.places.front().first > 1) {
            query = p.query;
            break;
        }
    ASSERT_FALSE(query.empty());
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        window.show_view(zVXViewKind::search);
        view.get_query_line()->set_text(zString(query.c_str()));
        view.search();
        // The same query run to its end. That it finds pages shows that the zero after Escape
        // comes from the stop and not from the word.
        const zUInt32 all = view.get_session().get_found_count();

        view.get_query_line()->clear_undo();
        // Taken from the queue by the engine's first pump.
        vxp::input_key(window.get_window(), vxp::vk::escape, true);
        vxp::input_key(window.get_window(), vxp::vk::escape, false);
        const std::size_t before = vxp::played_sounds().size();
        vxp::set_clock_source(&fast_clock);
        view.search();
        vxp::set_clock_source(nullptr);
        EXPECT_FALSE(view.is_search_running());
        const std::vector<std::string> sounds = sounds_since(before);
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), "resource 146"), sounds.end());
        // The run ended after its first issue, where the word is not.
        EXPECT_GT(all, 0u);
        EXPECT_EQ(view.get_session().get_found_count(), 0u);
        // The gadgets have different types, and the casts give the list the single element type it
        // needs.
        for (zDrawBase* d : {static_cast<zDrawBase*>(view.get_query_line()),
                             static_cast<zDrawBase*>(view.get_results_list()),
                             static_cast<zDrawBase*>(view.get_no_results_text()),
                             static_cast<zDrawBase*>(view.get_status_text())})
            EXPECT_FALSE(in_window(window, d));
    };
    run_program();
}

TEST_F(SearchViewTest, SwitchingLevelsSwapsTheModeRadioAndTheNearLineWithOneSound) {
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        window.show_view(zVXViewKind::search);
        EXPECT_FALSE(view.is_advanced());
        EXPECT_TRUE(in_window(window, view.get_mode_radio()));
        EXPECT_FALSE(in_window(window, view.get_near_line()));
        // By the action, and by the level radio as a click changes it.
        int step = 0;
        // The values must alternate, since toggle_advanced() only flips the level. Starting from
        // basic, steps 0, 2 and 4 toggle to advanced, and steps 1 and 3 set the radio back to
        // basic.
        for (bool advanced : {true, false, true, false, true}) {
            const std::size_t before = vxp::played_sounds().size();
            if (step++ % 2 == 0)
                view.toggle_advanced();
            else
                view.get_level_radio()->set_state(advanced ? 1 : 0);
            EXPECT_EQ(view.get_level_radio()->get_state(), advanced ? 1u : 0u);
            // Compares the whole list, so a second sound fails as well as a missing one, for
            // instance if the radio and the action each played theirs.
            EXPECT_EQ(sounds_since(before), std::vector<std::string>{"resource 125"});
            EXPECT_EQ(view.is_advanced(), advanced);
            EXPECT_EQ(window.get_current_view(), &view);
            EXPECT_EQ(in_window(window, view.get_near_line()), advanced);
            EXPECT_EQ(in_window(window, view.get_mode_radio()), !advanced);
            EXPECT_STREQ(view.get_centre_picture_name(),
                         advanced ? "searchctr adv.bmp" : "searchctr basic.bmp");
            EXPECT_TRUE(in_window(window, view.get_centre_picture()));
        }
        // A NEAR distance that is no positive number becomes 10.
        view.get_near_line()->set_text(zString("0"));
        view.get_query_line()->set_text(zString("zzqq"));
        view.search();
        EXPECT_STREQ(view.get_near_line()->get_text().c_str(), "10");
    };
    run_program();
    // The last of the five steps left the view advanced, so that is the level expected in the file
    // once the program has ended.
    EXPECT_NE(settings().find("Advanced=on"), std::string::npos);
    EXPECT_NE(settings().find("NearCount=10"), std::string::npos);
}

TEST_F(SearchViewTest, TheHistoryIsSavedWithItsQuotesAndLoadedAtTheNextStart) {
    // Room for three against four queries: after the last one the list reads zeta, 'e', gamma AND
    // "delta", and the oldest, "alpha beta", has dropped out. Hence Search1 is zeta and there is
    // no Search4.
    write_settings("[COMMON]\nSearchCount=3\n");
    const std::vector<std::string> queries = {"\"alpha beta\"", "gamma AND \"delta\"", "'e'",
                                              "zeta"};
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        window.show_view(zVXViewKind::search);
        EXPECT_EQ(view.get_history_size(), 3);
        for (const std::string& q : queries) {
            view.get_query_line()->set_text(zString(q.c_str()));
            view.search();
        }
        view.hide();
    };
    run_program();
    const std::string saved = settings();
    EXPECT_NE(saved.find("Search1=\"zeta\""), std::string::npos) << saved;
    // The saved value has an outer pair of quotes around the query, whose own quotes stay as they
    // are. Loading must take off the outer pair alone, which the second run checks.
    EXPECT_NE(saved.find("Search3=\"gamma AND \"delta\"\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Search4="), std::string::npos) << saved;

    scenario = [&](zVXMainWindow&, zVXSearchView& view) {
        // Checked without showing the view first, so the history has to be there as soon as the
        // main window has been made.
        EXPECT_EQ(search_test::items_of(*view.get_query_line()),
                  (std::vector<std::string>{"zeta", "'e'", "gamma AND \"delta\""}));
    };
    scenario_ran = false;
    // A fresh start, as the next run of the program.
    vxp::reset_window_system();
    ASSERT_TRUE(vxp::claim_gui_thread());
    // The first run ended by quitting, and that state outlives its window; it is cleared so that
    // the second program does not start out as one already quitting.
    reset_quit_state();
    run_program();
}

// Over the tiny archive with its issue PDFs.
class SearchViewPdfTest : public SearchViewTest {
protected:
    std::string index_folder() override {
        const fs::path archive = generated_archive::tiny_archive();
        // An empty path is passed on as an empty string. With the slash added it would become "/"
        // and get past the check in SetUp().
        return archive.empty() ? std::string() : archive.string() + "/";
    }
};

TEST_F(SearchViewPdfTest, OpeningTheFirstResultShowsItsPageInThePageView) {
    // The issue PDFs are not copied to the program folder, so the settings point the program at
    // the archive they lie in.
    write_settings("[COMMON]\nVellixPath=" + folder_ + "\n[Options]\nMarkSearches=1\n");
    const std::string word = common_words()[30];
    std::string screenshot;
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        window.show_view(zVXViewKind::search);
        view.get_query_line()->set_text(zString(word.c_str()));
        view.search();
        ASSERT_GT(view.get_results_list()->get_count(), 0);
        view.get_results_list()->set_focus(0);
        window.tick();
        // Goes up two levels from the tool: build/tools/mkarchive gives build. The app folder
        // below it must exist, because opening a file for writing creates no folders.
        const std::string build =
            fs::path(archive_test::mkarchive_path()).parent_path().parent_path().string();
        if (const vxp::Raster* frame = vxp::presented_frame(window.get_window()))
            write_png(build + "/app/search_view_results.png", *frame);
        // Borrowed from the list and read again after open_result(), so the results have to
        // outlive the change to the page view.
        const zVXSearchResult* first = view.get_results_list()->get_result(0);
        zString file;
        first->get_issue()->issue_pdf_file_name(file);

        view.open_result();
        zVXPDFView* page = window.get_page_view();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(window.get_current_view(), static_cast<zVXViewBase*>(page));
        ASSERT_TRUE(page->has_document());
        const std::string path = page->get_gadget()->get_document_path().c_str();
        // Only the end of the path is compared, since the folder in front depends on where the
        // archive was generated.
        EXPECT_EQ(path.substr(path.size() - file.length()), file.c_str());
        EXPECT_EQ(page->get_gadget()->get_current_page(), static_cast<int>(first->get_page()));
        EXPECT_FALSE(in_window(window, view.get_query_line()));

        window.tick();
        const vxp::Raster* frame = vxp::presented_frame(window.get_window());
        ASSERT_NE(frame, nullptr);
        screenshot = (fs::path(archive_test::mkarchive_path()).parent_path().parent_path() / "app" /
                      "search_first_result.png")
                         .string();
        write_png(screenshot, *frame);
    };
    run_program();
    // The path is set inside the scenario just before the picture is written, so a scenario that
    // left early fails here too.
    EXPECT_TRUE(fs::exists(screenshot));
}

TEST_F(SearchViewPdfTest, CurrentIssueSearchesTheOpenIssueAndNotTheManual) {
    write_settings("[COMMON]\nVellixPath=" + folder_ + "\n");
    const std::string word = common_words()[30];
    scenario = [&](zVXMainWindow& window, zVXSearchView& view) {
        zVXPDFView* page = window.get_page_view();
        ASSERT_NE(page, nullptr);
        page->open_document(zString("Vlxq002.pdf"), 1, 1);
        ASSERT_TRUE(page->has_document());
        window.show_view(zVXViewKind::search);
        view.get_constraint_line()->get_list().set_focus(0);
        view.get_query_line()->set_text(zString(word.c_str()));
        view.search();
        // Asserted before the loop, which would pass without checking anything on an empty list.
        ASSERT_GT(view.get_results_list()->get_count(), 0);
        for (int i = 0; i < view.get_results_list()->get_count(); ++i)
            EXPECT_EQ(view.get_results_list()->get_result(i)->get_issue()->get_issue_number(), 2u);

        // The manual is open: no issue of the index to search.
        page->open_document(zString("Manual.pdf"), 1, 1);
        ASSERT_TRUE(page->has_document());
        window.show_view(zVXViewKind::search);
        view.get_constraint_line()->get_list().set_focus(0);
        // The query line still holds the word that has just found pages in issue 2, so the empty
        // list comes from the open document and not from the query.
        view.search();
        EXPECT_EQ(text_of(view.get_status_text()), "No current issue to search!");
        EXPECT_EQ(view.get_results_list()->get_count(), 0);
        EXPECT_TRUE(view.is_no_results_shown());
    };
    run_program();
}

}  // namespace
