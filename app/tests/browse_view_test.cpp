// The browse view in the real main window, headless, with the generated archive and skin.

#include "app/browse_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browse_data.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "app/tests/bookmark_test_support.h"
#include "app/tests/main_window_support.h"
#include "app/tests/tree_rows_check.h"
#include "archive/article.h"
#include "gadgets/list.h"
#include "gadgets/tree.h"
#include "pdfview/pdf_gadget.h"
#include "tools/mkarchive/archive_plan.h"
#include "tools/mkarchive/issue_numbers.h"

namespace {

using bookmark_test::text_of;

// Each test runs its checks inside session() on a real main window. The focused tree item decides
// what the view's right page holds, and open() acts on that same focus, so a test moves the focus
// first and then looks or opens.
class BrowseViewTest : public main_window_test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        write_ini("");
        main_window_test::plug_recording_views();
        // Set after plug_recording_views(), so the browse kind gets the real view whatever maker
        // that call gave it.
        set_view_maker(zVXViewKind::browse, &make_browse_view);
    }

    static zVXBrowseView& view_of(zVXMainWindow& window) {
        // The window hands out its browse view by a more general type; the cast proves that the
        // maker set in SetUp() was the one used.
        auto* view = dynamic_cast<zVXBrowseView*>(window.get_browse_view());
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // The tree's item whose label is the text.
    static zObjectBase* item(zTree& tree, const std::string& label) {
        // Compares the whole label and returns the first match in record order, so a label that
        // occurs twice finds the earlier item.
        for (zTreeItem* record : tree.get_records())
            if (text_of(record->label) == label) return record->item;
        ADD_FAILURE() << "no item " << label;
        return nullptr;
    }
};

TEST_F(BrowseViewTest, TheRightPageFollowsTheFocus) {
    // An ASSERT that fails inside the lambda leaves only the lambda. session() still gets control
    // back, and its result is still compared with 0.
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXBrowseView& view = view_of(window);
                  view.show();
                  zTree& tree = view.get_tree();
                  EXPECT_TRUE(tree.is_expanded(tree.get_at(0)));

                  // A year group: a cover for every issue of the year, labelled by its number.
                  const mkarchive::YearGroup& year = mkarchive::year_groups().front();
                  // Moving the focus is the whole trigger: nothing is called on the view between
                  // this and the checks of its right page.
                  tree.move_focus(item(tree, std::to_string(year.year)));
                  const std::vector<zVXThumbnail*>& covers = view.get_thumbnails();
                  // The year's issue numbers run from first to last inclusive, hence the + 1:
                  // first 10 and last 14 would need 5 covers. ASSERT, because covers[0] is read
                  // next.
                  ASSERT_EQ(covers.size(), year.last - year.first + 1);
                  const std::string title = mkarchive::issue_long_title(year.first);
                  // The cover's label keeps the title from its '#' on, so a title ending in "#12"
                  // gives "Issue #12". A title without '#' would make substr() throw.
                  EXPECT_EQ(text_of(covers[0]->get_label().get_text()),
                            "Issue " + title.substr(title.find('#')));
                  // No parent means that the list is out of the drawing tree; covers and article
                  // list are not shown together.
                  EXPECT_EQ(view.get_details().get_parent(), nullptr);

                  // An issue: its articles, with the page column's numbers.
                  zObjectBase* issue_item = item(tree, title);
                  tree.move_focus(issue_item);
                  EXPECT_TRUE(view.get_thumbnails().empty());
                  // The cast is unchecked and relies on the item having been found by an issue's
                  // long title.
                  const auto* issue = static_cast<const zVXIssue*>(issue_item);
                  zList& details = view.get_details();
                  ASSERT_NE(details.get_parent(), nullptr);
                  EXPECT_EQ(details.get_count(), static_cast<int>(issue->articles->length()));
                  EXPECT_EQ(details.get_column_count(), 2);

                  // A CD: nothing.
                  tree.move_focus(item(tree, mkarchive::cd_label(1)));
                  // Both kinds of content must go, the covers of a year and the list of an issue.
                  // The details reference taken earlier is still used here, so the list is
                  // detached, not destroyed.
                  EXPECT_TRUE(view.get_thumbnails().empty());
                  EXPECT_EQ(details.get_parent(), nullptr);

                  // Shown again, the list still has its two columns.
                  tree.move_focus(issue_item);
                  // Two rounds of hiding and showing with an issue focused. If show() added its
                  // columns each time, the count would have grown from 2 to 6 by the last check.
                  view.hide();
                  window.set_current_view(nullptr);
                  view.show();
                  view.hide();
                  window.set_current_view(nullptr);
                  view.show();
                  EXPECT_EQ(details.get_column_count(), 2);
              }));
}

TEST_F(BrowseViewTest, OpenTogglesAGroupAndOpensAnIssueOrAnArticleAtItsPage) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXBrowseView& view = view_of(window);
                  view.show();
                  zTree& tree = view.get_tree();
                  const mkarchive::YearGroup& year = mkarchive::year_groups().front();
                  zObjectBase* group = item(tree, std::to_string(year.year));
                  tree.move_focus(group);
                  // The state is read before open() and compared for a difference, so the test
                  // holds whether the group starts expanded or collapsed.
                  const bool expanded = tree.is_expanded(group);
                  view.open();
                  EXPECT_NE(tree.is_expanded(group), expanded) << "a group toggles";
                  EXPECT_EQ(window.get_current_view(), &view);

                  const uint32_t number = mkarchive::tiny_pdf_issues().front();
                  zObjectBase* issue = item(tree, mkarchive::issue_long_title(number));
                  tree.move_focus(issue);
                  zList& details = view.get_details();
                  // With more than one row the last differs from the first, so opening at the
                  // selected article can't be confused with opening at the top of the list.
                  ASSERT_GT(details.get_count(), 1);
                  details.select(details.get_count() - 1);
                  // The row is read again after open() has switched views, so the article has to
                  // outlive that switch.
                  const auto* row =
                      static_cast<const zVXArticle*>(details.get_at(details.get_count() - 1));
                  view.open();
                  zVXPDFView* page_view = window.get_page_view();
                  // ASSERT, since the checks below go through the page view's gadget and ask for
                  // its current page.
                  ASSERT_TRUE(page_view->has_document());
                  EXPECT_EQ(page_view->get_gadget()->get_current_page(), row->get_page());
                  EXPECT_EQ(window.get_current_view(), page_view);
                  EXPECT_EQ(page_view->get_gadget()->get_fit_mode(), zPDF::fit_page);
              }));
}

TEST_F(BrowseViewTest, TheManualComesFirstAndOpensAtPageOne) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXBrowseView& view = view_of(window);
                  view.show();
                  zTree& tree = view.get_tree();
                  // Index 0 is the root that holds the archive, so index 1 is the first item below
                  // it.
                  zObjectBase* manual = tree.get_at(1);
                  // The class id is checked before the item is cast to an issue; the cast itself
                  // would not notice a wrong type.
                  ASSERT_EQ(manual->get_class_id(), zVXIssue::class_id);
                  EXPECT_EQ(text_of(static_cast<zVXIssue*>(manual)->document), "Manual.pdf");
                  tree.move_focus(manual);
                  // The test selects no article row, so the page comes from the issue alone and
                  // has to be 1.
                  view.open();
                  ASSERT_TRUE(window.get_page_view()->has_document());
                  EXPECT_EQ(window.get_page_view()->get_gadget()->get_current_page(), 1);
              }));
}

TEST_F(BrowseViewTest, ScreenshotsOfAYearAndAnIssue) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXBrowseView& view = view_of(window);
                  view.show();
                  zTree& tree = view.get_tree();
                  const mkarchive::YearGroup& year = mkarchive::year_groups().front();
                  tree.move_focus(item(tree, std::to_string(year.year)));
                  // The tick lets the window draw the new right page before the picture is taken;
                  // the focus move alone only changes what the next frame will show.
                  window.tick();
                  EXPECT_GT(bookmark_test::write_screenshot("browse_view_year.ppm", window), 0);
                  tree.move_focus(item(tree, mkarchive::issue_long_title(year.first)));
                  window.tick();
                  EXPECT_GT(bookmark_test::write_screenshot("browse_view_issue.ppm", window), 0);
                  // Archive, CDs, years and issues: every depth with its icons.
                  EXPECT_GE(tree_rows_check::expect_side_by_side(tree), 4);
              }));
}

}  // namespace
