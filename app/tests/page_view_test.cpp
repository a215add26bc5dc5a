/*
 * Runs the page view inside real main-window sessions over generated PDF documents and checks what
 * the user would see: page, label, sounds, cursor, settings, prompts and printed output. A test
 * writes its ini settings first and then starts a session, whose lambda gets the window; settings
 * stored at closing are read back after the session has ended. The location prompt is replaced by
 * a scripted one that records each ask in the fixture and takes its answer from a function the
 * test can swap. A second fixture builds on the first and puts the documents on exchangeable
 * discs, so that paging on can meet a file that is not there.
 */
#include "app/page_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/chrome.h"
#include "app/issue_files.h"
#include "app/keyboard.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/page_printing.h"
#include "app/skin.h"
#include "app/tests/main_window_support.h"
#include "archive/article.h"
#include "archive/search_engine.h"
#include "pdfview/pdf_gadget.h"
#include "pdfview/pdf_outline.h"
#include "platform/audio.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/tests/display_test_support.h"

namespace {

using namespace main_window_test;

// What the location prompt was asked, and what it does before it answers.
struct PromptScript {
    // Counts the prompts created, not the questions asked. The cancel test is asked twice and
    // still expects 1 here, because the view keeps its prompt and asks it again.
    int made = 0;
    std::vector<std::string> messages;
    // Runs parallel to messages: ask() appends to both, so the same index in each belongs to the
    // same ask.
    std::vector<std::string> missing;
    // Runs at each ask; its answer is the prompt's.
    std::function<bool()> answer = [] { return false; };
};

// Keeps no record of its own. Everything goes into the script it refers to, so a test can still
// read the asks after the view has dropped the prompt; the script therefore has to outlive the
// prompt.
class ScriptedPrompt : public zVXLocationPrompt {
public:
    explicit ScriptedPrompt(PromptScript& script) : script_(script) {}
    bool ask(const zString& message, const zString& missing_file) override {
        script_.messages.emplace_back(message.c_str());
        script_.missing.emplace_back(missing_file.c_str());
        // Called after the ask is recorded, so the function can already see it, and it may change
        // the disc or the archive path before it answers. False counts as a cancel, true makes the
        // view look for the file again.
        return script_.answer();
    }

private:
    PromptScript& script_;
};

// Copies by length rather than up to the first zero byte, so a stray zero inside the string would
// show up as a difference in a comparison.
std::string text(const zString& s) {
    return std::string(s.c_str(), s.length());
}

// Compares only the tail, since the front of a document's full path is a temporary folder that
// differs from run to run.
bool ends_with(const zString& path, const std::string& name) {
    return text(path).ends_with(name);
}

class PageViewTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the lines below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        plug_recording_views();
        // Each prompt made shares the fixture's one script. The function captures this, so it must
        // not stay installed after the fixture is gone; TearDown takes it out.
        set_location_prompt_maker([this](zVXPDFView&, const zString&) {
            ++prompt.made;
            return std::make_unique<ScriptedPrompt>(prompt);
        });
        // The archive of these tests: the generated documents, some of them again under the
        // names of the issues at the ends of the reading order.
        library = fs::path(dir.path()) / "archive";
        fs::create_directories(library);
        // The generated folder has to be remembered here, because archive_ is pointed at the
        // library at the end, while the copies below still read from the old place.
        const fs::path generated = archive_;
        for (const char* name : {"Manual.pdf", "Vlxq001.pdf", "Vlxq002.pdf", "Qvnx101.pdf"})
            fs::copy_file(generated / name, library / name);
        // Source first, then the name it gets. Vlxq013 and Vlxq042 thus have the same contents as
        // Vlxq001, so a difference in how they are labelled can only come from the name.
        const std::pair<const char*, const char*> copies[] = {
            {"Vlxq001.pdf", "Vlxq013.pdf"}, {"Vlxq001.pdf", "Vlxq042.pdf"},
            {"Vlxq002.pdf", "Vlxq250.pdf"}, {"Vlxq002.pdf", "Qvnx105.pdf"},
            {"Vlxq001.pdf", "Qvnx201.pdf"}, {"Vlxq002.pdf", "Qvnx202.pdf"},
        };
        for (const auto& [from, to] : copies) fs::copy_file(generated / from, library / to);
        // Comes last, when the library is complete. The test bodies start their sessions
        // afterwards and so find these documents instead of the generated folder.
        archive_ = library;
    }
    void TearDown() override {
        // Done before the base class tears down, so that nothing can reach the prompt through a
        // captured fixture that is already being taken apart.
        set_location_prompt_maker(nullptr);
        MainWindowFixture::TearDown();
    }

    // The page view current on the document at the page, drawn once.
    static zVXPDFView& open(zVXMainWindow& window, const char* document, int page) {
        zVXPDFView& view = *window.get_page_view();
        // The second argument is 0 because the documents opened through this helper are expected
        // to be in place. The missing-disc test passes 3 there and is asked for CD 3.
        const zVXIssue record(zString(), 0, zString(document), zString(), nullptr);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void. After a failure the test goes on with whatever the view shows, and the
        // document's name stands in the message.
        EXPECT_TRUE(view.open_issue_record(record, page)) << document;
        view.show();
        window.tick();
        return view;
    }

    // GoogleTest builds a new fixture for each test, so the counts start at zero and the answer is
    // back to cancelling.
    PromptScript prompt;
    fs::path library;
};

// Labels come from the issue's name as well as the page. Issue 42 counts its first two pages as i
// and ii, so page 3 becomes p1, while issue 13, a copy of the same document, labels page 3 as p3.
// The sister magazine gets an N before its number, and the manual its name instead of a number.
TEST_F(PageViewTest, LabelsThePagesByTheIssuesNumbering) {
    write_ini("");
    struct Case {
        const char* document;
        int page;
        const char* label;
    };
    const Case cases[] = {
        {"Vlxq042.pdf", 1, "#42 p i"},  {"Vlxq042.pdf", 2, "#42 p ii"},
        {"Vlxq042.pdf", 3, "#42 p1"},   {"Vlxq013.pdf", 3, "#13 p3"},
        {"Manual.pdf", 3, "Manual p3"}, {"Qvnx101.pdf", 3, "#N101 p3"},
        {"Vlxq001.pdf", 1, "#1 p1"},
    };
    session([&](zVXMainWindow& window) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.document) + " page " + std::to_string(c.page));
            zVXPDFView& view = open(window, c.document, c.page);
            EXPECT_EQ(text(view.get_page_label().get_text()), c.label);
        }
    });
}

// Paging on from either end of an issue, and what lies past the ends of the archive.
TEST_F(PageViewTest, PagesAcrossIssueBoundariesInTheReadingOrder) {
    write_ini("");
    struct Case {
        const char* what;
        const char* document;
        bool at_end;  // start on the last page, else on page 1
        bool forward;
        const char* shown;  // the document shown afterwards
        int page;           // its page: 0 for the last
        // Decides whether a second sound is expected after that of the page turn.
        bool opened;        // another document was opened
    };
    // Together the cases walk one chain: Qvnx101 to Qvnx105, Qvnx201 to Qvnx202, then Vlxq001 up
    // to Vlxq250. Both ends are dead ends, and the manual stands outside the chain, so it leads
    // nowhere in either direction.
    const Case cases[] = {
        {"1 on to 2", "Vlxq001.pdf", true, true, "Vlxq002.pdf", 1, true},
        {"2 back to 1", "Vlxq002.pdf", false, false, "Vlxq001.pdf", 0, true},
        {"1 back to the sister magazine's last", "Vlxq001.pdf", false, false, "Qvnx202.pdf", 0,
         true},
        {"the sister magazine's last on to 1", "Qvnx202.pdf", true, true, "Vlxq001.pdf", 1, true},
        {"volume 1 on to volume 2", "Qvnx105.pdf", true, true, "Qvnx201.pdf", 1, true},
        {"volume 2 back to volume 1", "Qvnx201.pdf", false, false, "Qvnx105.pdf", 0, true},
        {"nothing after 250", "Vlxq250.pdf", true, true, "Vlxq250.pdf", 0, false},
        {"nothing before the archive's first", "Qvnx101.pdf", false, false, "Qvnx101.pdf", 1,
         false},
        {"nothing after the manual", "Manual.pdf", true, true, "Manual.pdf", 0, false},
        {"nothing before the manual", "Manual.pdf", false, false, "Manual.pdf", 1, false},
    };
    session([&](zVXMainWindow& window) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            zVXPDFView& view = open(window, c.document, c.at_end ? zVXPDFView::last_page : 1);
            // Taken before the page is turned and used afterwards: the view shows the next
            // document in the same gadget, so the reference stays good across an issue boundary.
            zPDF& gadget = *view.get_gadget();
            // Cleared after the opening, so that only the sounds of the turn itself are compared.
            vxp::clear_played_sounds();
            if (c.forward)
                view.next_page();
            else
                view.previous_page();
            window.tick();
            EXPECT_EQ(text(view.get_document()), c.shown);
            EXPECT_TRUE(ends_with(gadget.get_document_path(), c.shown));
            EXPECT_EQ(gadget.get_current_page(), c.page == 0 ? gadget.get_page_count() : c.page);
            // The order counts, as whole vectors are compared: first the turn, then the opening of
            // another document. The sound of the turn is expected even when there is nothing to
            // turn to, as after issue 250.
            std::vector<std::string> sounds = {c.forward ? "resource 122" : "resource 124"};
            if (c.opened) sounds.push_back("resource 143");
            EXPECT_EQ(vxp::played_sounds(), sounds);
            // The last document read is the one shown.
            EXPECT_EQ(text(zVellixArchive::get_options()->get_text("LastDoc")), c.shown);
            EXPECT_EQ(zVellixArchive::get_options()->get_number("LastPage"),
                      gadget.get_current_page());
        }
    });
    // Running off either end of the archive must not be taken for a missing file, which would
    // bring up the question for a disc.
    EXPECT_EQ(prompt.made, 0);
}

// Issue 1 has four pages. In facing mode a step is two pages, held inside the document: 1 + 2
// gives 3, 3 + 2 would be 5 and stops at 4, 2 - 2 would be 0 and stops at 1. A step that
// overshoots therefore ends on the last or first page and does not run into the next issue.
TEST_F(PageViewTest, PagesByTwoInFacingModeAndByOneInSingleMode) {
    write_ini("");
    struct Case {
        int mode;
        int start;
        bool forward;
        int page;
    };
    const Case cases[] = {
        {zPDF::facing_pages, 2, false, 1}, {zPDF::facing_pages, 3, false, 1},
        {zPDF::facing_pages, 1, true, 3},  {zPDF::facing_pages, 3, true, 4},
        {zPDF::single_page, 2, false, 1},  {zPDF::single_page, 3, true, 4},
        {zPDF::single_page, 1, true, 2},
    };
    session([&](zVXMainWindow& window) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.mode) + " from " + std::to_string(c.start));
            zVXPDFView& view = open(window, "Vlxq001.pdf", c.start);
            // Set for each case after opening, so that no case depends on the mode its predecessor
            // left behind.
            view.get_gadget()->set_display_mode(c.mode);
            c.forward ? view.next_page() : view.previous_page();
            EXPECT_EQ(view.get_gadget()->get_current_page(), c.page);
            EXPECT_EQ(text(view.get_document()), "Vlxq001.pdf");
        }
        // Not the current view: the corners and keys leave the page alone.
        zVXPDFView& view = open(window, "Vlxq001.pdf", 2);
        window.show_view(zVXViewKind::search);
        // Without this the two calls below might be turning a page that is showing, and 2 could
        // come out simply because one step undoes the other.
        ASSERT_FALSE(window.is_page_view_current());
        view.next_page();
        view.previous_page();
        EXPECT_EQ(view.get_gadget()->get_current_page(), 2);
    });
}

// The page-turning corners stand inside the page tiles, where the page gadget lies: clicked while
// a page shows, they still turn it.
TEST_F(PageViewTest, TheCornersTurnThePageTheyStandOn) {
    write_ini("");
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = open(window, "Vlxq001.pdf", 2);
        // With single pages one click moves from 2 to 3 and the other back to 2. With facing pages
        // the first would go on to 4, so the mode has to be fixed for the numbers to hold.
        view.get_gadget()->set_display_mode(zPDF::single_page);
        ASSERT_TRUE(window.is_page_view_current());
        const auto click = [&](const zDrawBase& corner) {
            int left = 0, top = 0, right = 0, bottom = 0;
            corner.get_bounds(left, top, right, bottom);
            int x = (left + right) / 2, y = (top + bottom) / 2;
            // The bounds are relative to the corner's parent, whereas input is given in window
            // coordinates. The call converts x and y in place.
            corner.parent_to_window(x, y);
            // The pointer goes there before the button does, as with a real mouse, so the press
            // and the release meet a corner that is already under the pointer.
            vxp::input_mouse_move(window.get_window(), x, y);
            vxp::input_mouse_button(window.get_window(), vxp::MouseButton::left, true, x, y);
            vxp::input_mouse_button(window.get_window(), vxp::MouseButton::left, false, x, y);
            // Lets the window handle the input before the test reads the page number.
            pump_messages(false, 0);
        };
        click(*window.get_chrome()->get_next_corner());
        EXPECT_EQ(view.get_gadget()->get_current_page(), 3);
        click(*window.get_chrome()->get_previous_corner());
        EXPECT_EQ(view.get_gadget()->get_current_page(), 2);
    });
}

// The manual has an entry for each of its sections, issue 2 one for each of its three articles.
TEST_F(PageViewTest, StepsThroughTheOutline) {
    write_ini("");
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = open(window, "Manual.pdf", 1);
        zPDF& gadget = *view.get_gadget();
        const zOutlineTree* outline = gadget.get_outline();
        ASSERT_NE(outline, nullptr);
        const int last = gadget.get_page_count();
        // The forward steps can only end on the last page if that page has an entry. It also
        // guarantees that the search for the first entry further down comes to an end.
        ASSERT_NE(outline->find_page(last), nullptr);

        // Forwards entry by entry up to the last page, where there is nothing further.
        std::vector<int> forwards;
        // At most last different pages can be stops, so last + 2 steps are more than enough, and
        // the surplus ones show that stepping on at the end stays where it is.
        for (int step = 0; step < last + 2; ++step) {
            view.next_outline_entry();
            forwards.push_back(gadget.get_current_page());
        }
        EXPECT_EQ(forwards.back(), last);
        EXPECT_TRUE(std::is_sorted(forwards.begin(), forwards.end()));
        // The set drops the repeats from the surplus steps, so each page reached is checked once.
        for (int p : std::set<int>(forwards.begin(), forwards.end()))
            EXPECT_NE(outline->find_page(p), nullptr) << p;
        EXPECT_EQ(text(view.get_page_label().get_text()), "Manual p" + std::to_string(last));

        // And back to the first page that has an entry.
        int first_entry = 1;
        while (outline->find_page(first_entry) == nullptr) ++first_entry;
        for (int step = 0; step < last + 2; ++step) view.previous_outline_entry();
        EXPECT_EQ(gadget.get_current_page(), first_entry);

        // Only the pages with an entry are stops: issue 2's three articles start on 1, 2, 3.
        zVXPDFView& issue = open(window, "Vlxq002.pdf", 1);
        ASSERT_NE(gadget.get_outline(), nullptr);
        std::vector<int> stops;
        for (int p = 1; p <= gadget.get_page_count(); ++p)
            if (gadget.get_outline()->find_page(p) != nullptr) stops.push_back(p);
        std::vector<int> visited = {1};
        // Two steps lead from 1 to 3. The other two stay on 3 and add nothing to visited, since
        // only a change of page is recorded.
        for (int step = 0; step < 4; ++step) {
            issue.next_outline_entry();
            if (gadget.get_current_page() != visited.back())
                visited.push_back(gadget.get_current_page());
        }
        EXPECT_EQ(stops, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(visited, stops);
    });
}

// Settings from one run, read by the next; what the file holds may be anything.
TEST_F(PageViewTest, ResumesTheLastPageAfterARestart) {
    write_ini("Resume=on\n");
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = open(window, "Vlxq002.pdf", 3);
        // Both values differ from those a document opens with, facing pages and 72 dpi, so the
        // second session can only get them from the file.
        view.get_gadget()->set_display_mode(zPDF::single_page);
        view.get_gadget()->set_zoom_dpi(100);
    });
    EXPECT_EQ(ini_value("COMMON", "LastDoc"), "Vlxq002.pdf");
    EXPECT_EQ(ini_value("COMMON", "LastPage"), "3");
    EXPECT_EQ(ini_value("COMMON", "ZoomDPI"), "100");
    EXPECT_EQ(ini_value("COMMON", "Display"), "0");

    // Stands between the two sessions so that the second begins like a new run and has to take the
    // page, the zoom and the mode from the ini file.
    restart();
    session([&](zVXMainWindow& window) {
        EXPECT_TRUE(window.is_page_view_current());
        zPDF& gadget = *window.get_page_view()->get_gadget();
        EXPECT_TRUE(ends_with(gadget.get_document_path(), "Vlxq002.pdf"));
        EXPECT_EQ(gadget.get_current_page(), 3);
        EXPECT_EQ(gadget.get_dpi(), 100);
        EXPECT_EQ(gadget.get_display_mode(), zPDF::single_page);
        EXPECT_EQ(text(window.get_page_view()->get_page_label().get_text()), "#2 p3");
    });
    EXPECT_EQ(prompt.made, 0);
}

TEST_F(PageViewTest, ResumeTakesOnlyWhatTheSettingsMayHold) {
    // The full path of a document that does exist. Together with the folder inner, made below, it
    // ensures that the paths in the later cases are refused for their form and not because the
    // file is absent.
    const std::string outside = (library / "Vlxq001.pdf").string();
    fs::create_directories(library / "inner");
    struct Case {
        std::string settings;
        // Where this is false, page, dpi and mode are not compared, so their zeros mean nothing.
        bool resumed;
        int page;
        int dpi;
        int mode;
    };
    // Values out of range are pulled to the nearest allowed one instead of stopping the resume:
    // page -1 becomes 1, a zoom of 5000 becomes 144 and one of 3 becomes 7. Display 7 is read as
    // facing pages. A document that is absent, or named with a path, leaves the welcome view
    // showing.
    const Case cases[] = {
        // No Display reads as 0, single pages.
        {"LastDoc=Vlxq001.pdf\nLastPage=-1\n", true, 1, 72, zPDF::single_page},
        {"LastDoc=Vlxq001.pdf\nLastPage=3\nZoomDPI=5000\nDisplay=7\n", true, 3, 144,
         zPDF::facing_pages},
        {"LastDoc=Vlxq001.pdf\nLastPage=2\nZoomDPI=3\nDisplay=0\n", true, 2, 7, zPDF::single_page},
        // A zoom never recorded keeps the gadget's own.
        {"LastDoc=Vlxq001.pdf\nLastPage=2\nZoomDPI=0\nDisplay=2\n", true, 2, 72,
         zPDF::facing_pages},
        {"LastDoc=NuLl\n", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"LastDoc=Vlxq003.pdf\n", false, 0, 0, 0},
        {"LastDoc=" + outside + "\n", false, 0, 0, 0},
        {"LastDoc=inner/../Vlxq001.pdf\n", false, 0, 0, 0},
        {"LastDoc=inner\\..\\Vlxq001.pdf\n", false, 0, 0, 0},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        if (!first) restart();
        first = false;
        // Written after the restart, so that it replaces what the preceding session stored when it
        // closed.
        write_ini("Resume=on\n" + c.settings);
        view_log.clear();
        session([&](zVXMainWindow& window) {
            zPDF& gadget = *window.get_page_view()->get_gadget();
            EXPECT_EQ(window.is_page_view_current(), c.resumed);
            EXPECT_EQ(gadget.is_open(), c.resumed);
            if (c.resumed) {
                EXPECT_EQ(gadget.get_current_page(), c.page);
                EXPECT_EQ(gadget.get_dpi(), c.dpi);
                EXPECT_EQ(gadget.get_display_mode(), c.mode);
            } else {
                EXPECT_EQ(window.get_current_view(), window.get_welcome_view());
            }
        });
    }
    // A document that is not there is no reason to ask for a disc at start-up.
    EXPECT_EQ(prompt.made, 0);
}

// Pages with a hit carry the label; the flag follows the engine's current result.
TEST_F(PageViewTest, MarksThePagesThatTheLastSearchFound) {
    write_ini("");
    session([&](zVXMainWindow& window) {
        zVXSearchEngine* engine = zVellixArchive::get_search_engine();
        ASSERT_NE(engine, nullptr);
        zVXPDFView& view = open(window, "Vlxq001.pdf", 1);
        zPDF& gadget = *view.get_gadget();
        // A precondition: with marking turned off the flag would stay clear on all pages, whatever
        // the search found.
        ASSERT_NE(vx_mark_searches, 0);

        // A word of issue 1 that stands on some of its pages but not on all.
        zVXMappedIssue* issue = engine->find_issue(1);
        ASSERT_NE(issue, nullptr);
        zVXSearchConstraint only_1(zString("one"));
        // Limits the search to the range from issue 1 to issue 1, so the page numbers collected
        // below cannot stem from another issue.
        only_1.add_range(1, 1, *engine);
        std::set<zUInt32> hit_pages;
        // The break below leaves only the loop over the words; the second condition here ends this
        // one too. No further query may run after the suitable one, because the gadget marks pages
        // by the engine's current result, and that has to be the one hit_pages was taken from.
        for (zUInt32 a = 0; a < issue->get_article_count() && hit_pages.empty(); ++a) {
            std::istringstream words(issue->get_article(a)->get_title().c_str());
            std::string word;
            while (words >> word) {
                engine->parse_query(zString(word.c_str()), zVXSearchEngine::mode_any_words);
                zUInt32 remaining = 1;
                const zDynamicArray& results = engine->run(remaining, 10, only_1, true, false, 300);
                std::set<zUInt32> pages;
                for (zUInt32 i = 0; i < results.length(); ++i)
                    pages.insert(engine->get_result(i)->get_page());
                // A word on no page or on every page proves nothing, since a flag that never
                // changed would pass as well. Some pages must have a hit and some must not.
                if (!pages.empty() && pages.size() < issue->get_page_count()) {
                    hit_pages = pages;
                    break;
                }
            }
        }
        ASSERT_FALSE(hit_pages.empty()) << "no word of the titles suits";

        // What the search view does after a run, then paging through every page.
        gadget.update_search_hits();
        for (int p = 1; p <= gadget.get_page_count(); ++p) {
            view.go_to_page(p);
            // Checks both directions: pages in the set must be marked, the others must not be.
            // count gives 1 or 0 for a set.
            EXPECT_EQ(gadget.get_page_has_hits(), hit_pages.count(static_cast<zUInt32>(p)) == 1)
                << p;
        }
        // The same numbers in another issue are no hits.
        open(window, "Vlxq002.pdf", static_cast<int>(*hit_pages.begin()));
        EXPECT_FALSE(gadget.get_page_has_hits());

        // After a search that found nothing, no page is marked.
        open(window, "Vlxq001.pdf", static_cast<int>(*hit_pages.begin()));
        // The mark returns with the issue, without another call to update_search_hits, because the
        // engine's result has not changed in between.
        EXPECT_TRUE(gadget.get_page_has_hits());
        engine->parse_query(zString("zzzzqqqq"), zVXSearchEngine::mode_any_words);
        zUInt32 remaining = 1;
        engine->run(remaining, 10, only_1, true, false, 300);
        // The page stays the same here, so it is this call that has to clear a mark already
        // showing.
        gadget.update_search_hits();
        EXPECT_FALSE(gadget.get_page_has_hits());
    });
}

// Facing pages, single pages, fit and zoom, through the keys, as the gadget then draws them.
TEST_F(PageViewTest, ZoomFitAndFacingChangeWhatTheGadgetShows) {
    write_ini("");
    namespace vk = vxp::vk;
    const unsigned ctrl = vk::control, alt = vk::alt;
    struct Case {
        const char* what;
        std::vector<unsigned> keys;  // modifiers, then the key
        int left_page;
        int right_page;
        int dpi;  // 0: the fit's, computed below
        int fit;
    };
    // The cases are steps of one sequence, each starting from the state the one before it left, so
    // their order matters. The zoom goes from 72 to 90, then doubled to 180 but held at 144, then
    // halved to 72 again.
    const Case cases[] = {
        {"facing pages on page 3", {ctrl, vk::digit_0 + 2}, 2, 3, 72, zPDF::fit_none},
        {"single page", {ctrl, vk::digit_0 + 1}, 3, 0, 72, zPDF::fit_none},
        {"zoom in", {vk::add}, 3, 0, 90, zPDF::fit_none},
        {"zoom in by twice", {alt, vk::add}, 3, 0, 144, zPDF::fit_none},
        {"zoom out by half", {alt, vk::subtract}, 3, 0, 72, zPDF::fit_none},
        {"fit width", {ctrl, 'W'}, 3, 0, 0, zPDF::fit_width},
        {"fit height", {ctrl, 'H'}, 3, 0, 0, zPDF::fit_height},
        // New devices end the fit; the resolution stays.
        {"facing pages after a fit", {ctrl, vk::digit_0 + 2}, 2, 3, -1, zPDF::fit_none},
    };
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = open(window, "Vlxq001.pdf", 3);
        zPDF& gadget = *view.get_gadget();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Read before the key is struck, for the case with dpi -1, which expects the
            // resolution the preceding fit arrived at to remain.
            const int dpi_before = gadget.get_dpi();
            std::vector<unsigned> mods(c.keys.begin(), c.keys.end() - 1);
            unsigned key = c.keys.back();
            // The table writes letters as characters, the key codes count from letter_a. W is 22
            // letters after A and so becomes letter_a + 22.
            if (key >= 'A' && key <= 'Z') key = vk::letter_a + (key - 'A');
            stroke(window, key, mods);
            window.tick();
            EXPECT_EQ(gadget.get_left_page(), c.left_page);
            EXPECT_EQ(gadget.get_right_page(), c.right_page);
            EXPECT_EQ(gadget.get_fit_mode(), c.fit);
            int left = 0, top = 0, right = 0, bottom = 0;
            gadget.get_bounds(left, top, right, bottom);
            const int pages = gadget.get_display_mode() == zPDF::facing_pages ? 2 : 1;
            // A point is 1/72 inch, so the pixels available times 72, divided by the points to be
            // shown, give the resolution. With a tile 617 wide and a page of 612 points that is
            // (617 - 5) * 72 / 612 = 72; two such pages side by side would get 36.
            const int fit_width = static_cast<int>(
                (right - left - 5) * 72 / static_cast<int>(gadget.get_page_width_points() * pages));
            // No factor for the number of pages here, because facing pages lie next to each other
            // and share one height.
            const int fit_height = static_cast<int>(
                (bottom - top - 5) * 72 / static_cast<int>(gadget.get_page_height_points()));
            int dpi = c.dpi;
            if (dpi == 0) dpi = c.fit == zPDF::fit_width ? fit_width : fit_height;
            if (dpi < 0) dpi = dpi_before;
            // A fit is subject to the same limits as a zoom, so a very large or very small window
            // ends at 144 or 7.
            EXPECT_EQ(gadget.get_dpi(), std::clamp(dpi, 7, 144));
            // The rendered page has the resolution's size.
            const double expected_width = gadget.get_page_width_points() * gadget.get_dpi() / 72;
            // Leaves room for the rounding of the page's size to whole pixels.
            EXPECT_NEAR(gadget.get_page_width_pixels(), expected_width, 1.5);
        }
    });
}

// The hand tool's cursor closes while its button is down and opens when it comes up.
TEST_F(PageViewTest, TheHandCursorClosesWhileTheButtonIsDown) {
    write_ini("");
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = open(window, "Vlxq001.pdf", 2);
        zPDF& gadget = *view.get_gadget();
        ASSERT_EQ(gadget.get_tool(), zPDF::tool_hand);
        int left = 0, top = 0, right = 0, bottom = 0;
        gadget.get_bounds(left, top, right, bottom);
        const int x = (left + right) / 2, y = (top + bottom) / 2;
        // The cursors are numbered by shape, with the colour setting added on top, so each
        // expected value below is the sum of the two.
        const int colour = vx_color_cursors;
        EXPECT_EQ(gadget.get_mouse()->get_cursor(), vx_cursor::hand + colour);
        gadget.get_mouse()->on_left_down(x, y);
        EXPECT_EQ(gadget.get_mouse()->get_cursor(), vx_cursor::hand_held + colour);
        // The page follows the pointer while the button is held: from x to x + 30 is a pan of 30.
        gadget.get_mouse()->on_move(x + 30, y + 10);
        EXPECT_EQ(gadget.get_pan_x(), 30);
        gadget.get_mouse()->on_left_up(x + 30, y + 10);
        EXPECT_EQ(gadget.get_mouse()->get_cursor(), vx_cursor::hand + colour);

        // The other tools leave the cursor to the tool.
        gadget.set_tool(zPDF::tool_zoom);
        set_tool_cursor(zPDF::tool_zoom);
        // With a tool other than the hand, the press and the release must leave the cursor that
        // was set just before as it is.
        gadget.get_mouse()->on_left_down(x, y);
        gadget.get_mouse()->on_left_up(x, y);
        EXPECT_EQ(gadget.get_mouse()->get_cursor(), vx_cursor::zoom + colour);
    });
}

// The documents on five discs: the archive path is the drive's Mags folder, holding one disc.
class PageViewDiscTest : public PageViewTest {
protected:
    void SetUp() override {
        // Has to run first: it makes the temporary folder used here and points archive_ at the
        // library, which this function then replaces with the drive.
        PageViewTest::SetUp();
        if (HasFatalFailure()) return;
        discs = generated_archive::tiny_cd_archive();
        ASSERT_FALSE(discs.empty());
        drive = fs::path(dir.path()) / "drive";
        insert(1);
        archive_ = drive / "Mags";
    }
    // Takes the disc in the drive out and puts the other one in.
    void insert(int cd) {
        // Emptying the drive first keeps files of the former disc from being found. On the first
        // call there is nothing to remove, which is no error. The path of the drive stays the
        // same, so archive_ holds for whichever disc is in.
        fs::remove_all(drive);
        fs::create_directories(drive);
        // The documents lie in the disc's Mags folder, and without the recursive option subfolders
        // would not be copied.
        fs::copy(discs / ("CD" + std::to_string(cd)), drive, fs::copy_options::recursive);
    }

    fs::path discs;
    fs::path drive;
};

// The prompt keeps its default answer here, which is a cancel. A failed opening must leave
// everything as it was: document, page, gadget and the stored LastDoc.
TEST_F(PageViewDiscTest, AMissingFileAsksForItsDiscAndCancelKeepsThePage) {
    write_ini("");
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = open(window, "Vlxq080.pdf", zVXPDFView::last_page);
        zPDF& gadget = *view.get_gadget();
        const int last = gadget.get_page_count();
        // Paging on from issue 80 needs the second disc; the user cancels.
        view.next_page();
        // ASSERT, because the lines below index into the vectors.
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0], text(vx_insert_cd_message(2)));
        EXPECT_EQ(prompt.messages[0],
                  "                  File not found.\nPlease insert CD # 2 or enter new path");
        EXPECT_EQ(prompt.missing[0], (drive / "Mags" / "Vlxq081.pdf").string());
        EXPECT_EQ(text(view.get_document()), "Vlxq080.pdf");
        EXPECT_EQ(gadget.get_current_page(), last);
        EXPECT_TRUE(ends_with(gadget.get_document_path(), "Vlxq080.pdf"));
        EXPECT_EQ(text(zVellixArchive::get_options()->get_text("LastDoc")), "Vlxq080.pdf");

        // Another missing file asks the same prompt again.
        const zVXIssue record(zString(), 3, zString("Vlxq141.pdf"), zString(), nullptr);
        EXPECT_FALSE(view.open_issue_record(record, 1));
        ASSERT_EQ(prompt.messages.size(), 2u);
        EXPECT_EQ(prompt.messages[1], text(vx_insert_cd_message(3)));
        EXPECT_EQ(prompt.made, 1);
    });
}

TEST_F(PageViewDiscTest, TheDiscPutInOpensThePage) {
    write_ini("");
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = open(window, "Vlxq080.pdf", zVXPDFView::last_page);
        // The first Okay comes with the wrong disc still in: the prompt asks again.
        int asked = 0;
        // The first answer is true although disc 1 is still in. The view looks again, finds
        // nothing and asks once more; only then does disc 2 go in, so two asks are expected.
        prompt.answer = [&] {
            if (++asked == 2) insert(2);
            return true;
        };
        view.next_page();
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(text(view.get_document()), "Vlxq081.pdf");
        EXPECT_EQ(view.get_gadget()->get_current_page(), 1);
        EXPECT_EQ(view.get_cd_number(), 2);
        EXPECT_EQ(text(view.get_page_label().get_text()), "#81 p i");
    });
    // The disc's number is stored along with the document, so the settings tell which disc was
    // last in use.
    EXPECT_EQ(ini_value("COMMON", "LastDoc"), "Vlxq081.pdf");
    EXPECT_EQ(ini_value("COMMON", "LastVolume"), "2");
}

TEST_F(PageViewDiscTest, ANewArchivePathOpensThePageAndIsKept) {
    write_ini("");
    const fs::path elsewhere = fs::path(dir.path()) / "copied" / "CD4";
    // Only the parent is made: fs::copy creates CD4 itself, but not the folders above it.
    fs::create_directories(elsewhere.parent_path());
    fs::copy(discs / "CD4", elsewhere, fs::copy_options::recursive);
    const std::string new_path = (elsewhere / "Mags").string() + "/";
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = *window.get_page_view();
        prompt.answer = [&] {
            // Instead of changing the disc, the answer changes where the view looks. When it then
            // tries again, it finds the document under the new path, so one ask is enough.
            zVellixArchive::set_archive_path(zString(new_path.c_str()));
            return true;
        };
        // The search index knows issue 189 although its document is on disc 4 and disc 1 is in the
        // drive; the file is only needed on opening.
        zVXMappedIssue* issue = zVellixArchive::get_search_engine()->find_issue(189);
        ASSERT_NE(issue, nullptr);
        EXPECT_TRUE(view.open_mapped_issue(*issue, 2));
        view.show();
        EXPECT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0], text(vx_insert_cd_message(4)));
        EXPECT_EQ(view.get_gadget()->get_current_page(), 2);
        EXPECT_TRUE(window.is_page_view_current());
    });
    EXPECT_EQ(ini_value("COMMON", "VellixPath"), new_path);
    EXPECT_EQ(ini_value("COMMON", "LastVolume"), "4");
}

// The print dialog offers the shown page of the document; the pages go to the printer and the
// view comes back as it was. Smoothed text is left out: its surface belongs to the window.
TEST_F(PageViewTest, PrintsThroughTheDialogAndComesBackAsItWas) {
    write_ini("PrintImages=on\n[Options]\nFontSmoothing=0\n");
    vxp::HeadlessDialogs dialogs;
    // The backend points at a local object, so the previous one is kept and put back after the
    // session, before dialogs goes out of scope.
    vxp::DialogBackend* previous = vxp::set_dialog_backend(&dialogs);
    const std::string printed = dir.file("printed.pdf");
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = open(window, "Vlxq001.pdf", 3);
        zPDF& gadget = *view.get_gadget();
        gadget.set_zoom_dpi(60);
        view.get_printing()->set_pause([](int) {});
        vxp::PrintSettings settings;
        settings.output_file = printed;
        settings.all_pages = false;
        // Deliberately not what the dialog is offered. It is offered page 3 to 3, the answer is 2
        // to 4, so the three pages counted at the end must come from the answer.
        settings.from_page = 2;
        settings.to_page = 4;
        settings.resolution_x = settings.resolution_y = 72;
        dialogs.script_print(settings);
        view.print();
        ASSERT_EQ(dialogs.print_asked().size(), 1u);
        const vxp::PrintDialogRequest& asked = dialogs.print_asked()[0];
        EXPECT_EQ(asked.from_page, 3);
        EXPECT_EQ(asked.to_page, 3);
        EXPECT_EQ(asked.min_page, 1);
        EXPECT_EQ(asked.max_page, 4);
        EXPECT_EQ(view.get_printing()->get_print_dialog(), nullptr);
        EXPECT_EQ(gadget.get_current_page(), 3);
        EXPECT_EQ(gadget.get_dpi(), 60);
        EXPECT_EQ(gadget.get_display_mode(), zPDF::facing_pages);
        int left = 0, top = 0, right = 0, bottom = 0;
        gadget.get_bounds(left, top, right, bottom);
        int x = 0, y = 0;
        // Printing must also give the gadget its place back: two pixels inside the left page tile
        // in both directions.
        window.get_page_tile_position(zVXViewBase::left_page, x, y);
        EXPECT_EQ(left, x + 2);
        EXPECT_EQ(top, y + 2);
        EXPECT_TRUE(view.is_shown());

        // Cancelled: nothing printed, nothing changed.
        view.print();
        // Only one answer was scripted, so this second request finds none and counts as cancelled.
        EXPECT_EQ(dialogs.print_asked().size(), 2u);
        EXPECT_EQ(gadget.get_current_page(), 3);
    });
    vxp::set_dialog_backend(previous);
    EXPECT_TRUE(reporter.reports().empty());
    ASSERT_TRUE(fs::exists(printed));
    // Three pages were printed.
    const display_test::ProgramResult info = display_test::run_program({"pdfinfo", printed});
    // The line break in the pattern keeps a count such as 30 from passing as 3.
    EXPECT_NE(info.out.find("Pages:           3\n"), std::string::npos) << info.out;
}

TEST_F(PageViewTest, WithoutADocumentTheBrowseViewShowsInstead) {
    write_ini("");
    session([&](zVXMainWindow& window) {
        zVXPDFView& view = *window.get_page_view();
        // Cleared before the two calls below, so the single entry expected in the log is all that
        // they cause together.
        view_log.clear();
        window.set_current_view(window.get_browse_view());
        view.show();
        EXPECT_FALSE(view.is_shown());
        EXPECT_EQ(view_log, std::vector<std::string>{"browse show"});
        EXPECT_EQ(window.get_current_view(), window.get_browse_view());
        // A record without a document, or one that may not be looked up, opens nothing.
        const zVXIssue empty(zString(), 1, zString(), zString(), nullptr);
        EXPECT_FALSE(view.open_issue_record(empty, 1));
        // Leads back into the library to a file that exists, so it is refused because of the path
        // and not for want of the file.
        const zVXIssue outside(zString(), 1, zString("../archive/Vlxq001.pdf"), zString(), nullptr);
        EXPECT_FALSE(view.open_issue_record(outside, 1));
        EXPECT_FALSE(view.has_document());
        // Print without a document does nothing.
        view.print();
        EXPECT_EQ(view.get_printing()->get_print_dialog(), nullptr);
    });
    // Records that are refused must not be treated as documents on another disc, so nobody is
    // asked for one.
    EXPECT_EQ(prompt.made, 0);
}

}  // namespace
