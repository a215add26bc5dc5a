// The welcome view in the real main window: shown at start-up without a document to resume,
// OK continuing to the last document, to the first issue when there is none, or to the browse
// view, and Upgrade waiting on stand-ins for the external updater.

#include "app/welcome_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/bookmark_database.h"
#include "app/tests/popup_test_support.h"
#include "app/updater.h"
#include "platform/audio.h"
#include "ui/picture.h"

namespace {

using namespace popup_test;
using main_window_test::view_log;

// Each test hands its checks to session() as a lambda taking the main window and expects 0 back,
// so a session that ends with another value fails even when the checks inside it passed.
class WelcomeViewTest : public PopupFixture {
protected:
    // The window hands out its welcome view under a type that lacks the buttons, pictures and wait
    // used here, hence the checked downcast.
    static zVXWelcomeView& view_of(zVXMainWindow& window) {
        auto* view = dynamic_cast<zVXWelcomeView*>(window.get_welcome_view());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    void use_updater(const char* program) const {
        std::ofstream(dir.file("Updater.ini"), std::ios::binary)
            << "[COMMON]\nUCFile=" << program << "\n";
    }
};

TEST_F(WelcomeViewTest, AFirstStartShowsItAndOkWithResumeOffShowsTheBrowseView) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXWelcomeView& view = view_of(window);
                  ASSERT_EQ(window.get_current_view(), &view);
                  EXPECT_TRUE(view.is_shown());
                  EXPECT_FALSE(window.get_page_view()->is_shown());
                  // Start-up has already logged views and may have played sounds. Both records are
                  // emptied so that the exact comparisons below see just what the click causes.
                  view_log.clear();
                  vxp::clear_played_sounds();
                  click(window, *view.get_ok_button());
                  EXPECT_FALSE(view.is_shown());
                  EXPECT_EQ(window.get_current_view(), window.get_browse_view());
                  // The whole log is compared, so a second show, or another view shown on the way,
                  // would fail here too.
                  EXPECT_EQ(view_log, std::vector<std::string>{"browse show"});
                  EXPECT_EQ(vxp::played_sounds(),
                            std::vector<std::string>{sound_name(zVXSound::click)});
              }));
}

// One row of the resume table: the settings text written before start-up, then the state the page
// view must have after OK.
struct ResumeCase {
    const char* name;
    std::string settings;
    const char* document;  // what OK opens
    int page;
    int dpi;
    int display;
};

TEST_F(WelcomeViewTest, OkWithResumeOnContinuesReading) {
    // Start-up resumes the first two itself; the view is then shown again over a page set
    // otherwise, and OK must restore what the settings say.
    const ResumeCase cases[] = {
        {"the last document, a negative page read as 1",
         "Resume=on\nLastDoc=Vlxq060.pdf\nLastPage=-1\nZoomDPI=100\nDisplay=0\n", "Vlxq060.pdf", 1,
         100, zPDF::single_page},
        {"zoom and display clamped",
         "Resume=on\nLastDoc=Vlxq060.pdf\nLastPage=7\nZoomDPI=5000\nDisplay=1\n", "Vlxq060.pdf", 7,
         zPDF::max_dpi, zPDF::facing_pages},
        {"no last document: the first issue",
         "Resume=on\nLastDoc=NuLl\nLastPage=9\nZoomDPI=100\nDisplay=0\n", "Vlxq001.pdf", 1, 72,
         zPDF::facing_pages},
        {"a refused last document: the first issue",
         "Resume=on\nLastDoc=../Vlxq060.pdf\nLastPage=9\n", "Vlxq001.pdf", 1, 72,
         zPDF::facing_pages},
    };
    // The settings are written before the session opens, since start-up itself reads them and
    // decides whether to resume.
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_settings(c.settings);
        EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                      zVXWelcomeView& view = view_of(window);
                      zVXPDFView& page = *window.get_page_view();
                      // True for the first two rows, where start-up has already left the welcome
                      // view. The last two have no usable document, so the welcome view is still
                      // current and the block is skipped.
                      if (window.get_current_view() != &view) {
                          // Start-up resumed: undo what it set, and come back to the view.
                          page.get_gadget()->set_zoom_dpi(50);
                          // The mode is changed just for the row that expects single pages. In the
                          // facing pages row it stays as start-up left it, so there the zoom and
                          // the page are what show that OK restored the settings.
                          if (c.display == zPDF::single_page)
                              page.get_gadget()->set_display_mode(zPDF::facing_pages);
                          // Page 3 is neither of the expected pages 1 and 7, just as 50 dpi is
                          // neither 100 nor the maximum, so a click that restores nothing cannot
                          // pass.
                          page.go_to_page(3);
                          view.show();
                      }
                      ASSERT_EQ(window.get_current_view(), &view);
                      click(window, *view.get_ok_button());
                      // Fatal, because the checks below read the path, page and zoom of an open
                      // document.
                      ASSERT_TRUE(page.has_document());
                      EXPECT_TRUE(window.is_page_view_current());
                      EXPECT_TRUE(page.is_shown());
                      EXPECT_FALSE(view.is_shown());
                      const std::string path = page.get_gadget()->get_document_path().c_str();
                      // The gadget reports a path with directories, while the table holds bare
                      // file names.
                      EXPECT_EQ(fs::path(path).filename().string(), c.document);
                      EXPECT_EQ(page.get_gadget()->get_current_page(), c.page);
                      EXPECT_EQ(page.get_gadget()->get_dpi(), c.dpi);
                      EXPECT_EQ(page.get_gadget()->get_display_mode(), c.display);
                  }));
        restart();
    }
}

// Checks the search on the real browse tree first, then on a small tree built by hand for the
// cases the real one may not contain.
TEST_F(WelcomeViewTest, TheFirstIssueIsTheFirstLeafBelowTheTopLevel) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  const zVXIssue* first =
                      zVXWelcomeView::find_first_issue(*window.get_browse_tree());
                  ASSERT_NE(first, nullptr);
                  EXPECT_EQ(std::string(first->document.c_str()), "Vlxq001.pdf");
              }));
    // The custom deleter passes the tree to vx_delete_bookmark_list when the test ends, also after
    // a failed expectation. The test itself deletes none of the entries it adds.
    std::unique_ptr<zDynamicArray, void (*)(zDynamicArray*)> tree(new zDynamicArray,
                                                                  &vx_delete_bookmark_list);
    zDynamicArray& root = *tree;
    // Each list built here starts with a zString as its heading, which the search has to step
    // over: "Archive" for the root, "CD 1" and "1997" below it.
    root.add(new zString("Archive"));
    root.add(new zVXIssue(zString("Manual"), 0, zString("Manual.pdf"), zString(), nullptr));
    EXPECT_EQ(zVXWelcomeView::find_first_issue(root), nullptr) << "the manual is not an issue";
    auto* cd = new zDynamicArray;
    cd->add(new zString("CD 1"));
    // This list holds nothing but its heading. The search must come back out of it and go on to
    // the next entry of "CD 1" instead of giving up.
    auto* year = new zDynamicArray;
    year->add(new zString("1997"));
    cd->add(year);
    auto* issue = new zVXIssue(zString("#5"), 1, zString("Vlxq005.pdf"), zString(), nullptr);
    cd->add(issue);
    // Added only now, after the null result above, so the same root first has no issue below its
    // top level and then exactly one.
    root.add(cd);
    EXPECT_EQ(zVXWelcomeView::find_first_issue(root), issue) << "an empty year is passed over";
}

// Positions are compared with what the view and window compute, not with fixed pixels, so the test
// holds for other window sizes.
TEST_F(WelcomeViewTest, ItsPiecesStandOnThePages) {
    EXPECT_EQ(
        0, session([&](zVXMainWindow& window) {
            zVXWelcomeView& view = view_of(window);
            const zPicture& left = *view.get_left_picture();
            const zPicture& right = *view.get_right_picture();
            // Compares centres: the left edge plus half the width must fall on the middle (0.5) of
            // the page.
            EXPECT_EQ(left.get_x() + left.get_width() / 2, view.get_x(0.5, zVXViewBase::left_page));
            EXPECT_EQ(right.get_x() + right.get_width() / 2,
                      view.get_x(0.5, zVXViewBase::right_page));
            EXPECT_EQ(left.get_y() + left.get_height() / 2, view.get_y(0.5));
            int tile_x = 0, tile_y = 0;
            window.get_page_tile_position(zVXViewBase::right_page, tile_x, tile_y);
            const zVXPanelGeometry& panel = window.get_panel_geometry();
            // Upgrade starts at the left edge of the right page's content area, and OK ends at its
            // right edge. With a tile at 400, content_x 20 and content_width 300, Upgrade's x is
            // 420 and OK's right edge is 720.
            EXPECT_EQ(view.get_upgrade_button()->get_x(), tile_x + panel.content_x);
            EXPECT_EQ(view.get_upgrade_button()->get_y(), view.get_y(0.9));
            const zVXButton& ok = *view.get_ok_button();
            EXPECT_EQ(ok.get_x() + ok.get_width(), tile_x + panel.content_x + panel.content_width);
            EXPECT_EQ(ok.get_y(), view.get_y(0.9));
        }));
}

TEST_F(WelcomeViewTest, UpgradeWaitsForTheUpdaterAndComesBack) {
    use_updater(UPDATER_STUB_FINISH);
    int frames = 0;
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXWelcomeView& view = view_of(window);
                  // Replaces the wait's frame function, so the test can count frames while the
                  // window still ticks.
                  view.set_wait_frame([&] {
                      ++frames;
                      window.tick();
                  });
                  click(window, *view.get_upgrade_button());
                  // Read straight after the click, so the wait must have ended within it. The
                  // finished signal sets done alone, which is why quit stays false.
                  EXPECT_TRUE(view.get_wait().is_done());
                  EXPECT_FALSE(view.get_wait().is_quit());
                  EXPECT_GE(frames, 1);
                  EXPECT_EQ(window.get_current_view(), &view);
                  EXPECT_TRUE(view.is_shown());
                  EXPECT_FALSE(zVXMainWindow::is_quitting());
              }));
    // A missing updater is also reported as finished, but shows a message box first. The empty
    // list tells a real answer from that case.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(WelcomeViewTest, AnUpdaterThatAsksToCloseEndsTheProgram) {
    use_updater(UPDATER_STUB_CLOSE);
    // Lives outside the lambda because it is checked after the session, when the window can no
    // longer be asked.
    bool gone = false;
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXWelcomeView& view = view_of(window);
                  // The click's own pumping may already take the window's deferred delete,
                  // and the view with it: nothing of theirs is touched after it.
                  click(window, *view.get_upgrade_button());
                  gone = close_down();
              }));
    EXPECT_TRUE(gone) << "the main window went";
}

}  // namespace
