// The bookmark view in the real main window, headless, with the generated archive and skin.

#include "app/bookmark_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/bookmark_database.h"
#include "app/browse_data.h"
#include "app/page_view.h"
#include "app/tests/bookmark_test_support.h"
#include "app/tests/main_window_support.h"
#include "app/tests/tree_rows_check.h"
#include "archive/article.h"
#include "gadgets/tree.h"
#include "pdfview/pdf_gadget.h"
#include "tools/mkarchive/archive_plan.h"
#include "tools/mkarchive/issue_numbers.h"

namespace {

using bookmark_test::outline_list;
using bookmark_test::text_of;
using bookmark_test::tree_outline;

// The tests work inside session(), which hands a main window to the lambda. An ASSERT that fails
// there leaves only the lambda, so the checks after the session still run. In a fresh tree row 0
// is the root, row 1 is First Group and the first bookmark added is row 2, which is where the
// get_at numbers below come from.
class BookmarkViewTest : public main_window_test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        write_ini("");
        main_window_test::plug_recording_views();
        // Set after plug_recording_views, so that make_bookmark_view is the maker that holds for
        // bookmarks, whatever was plugged before.
        set_view_maker(zVXViewKind::bookmarks, &make_bookmark_view);
    }

    static zVXBookmarkView& view_of(zVXMainWindow& window) {
        auto* view = dynamic_cast<zVXBookmarkView*>(window.get_bookmark_view());
        // An ASSERT macro needs a function that returns void, so the check here is the non-fatal
        // one. A view of another class gives null from the dynamic_cast and is reported.
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // bookmark.db as read back by hand (no file system is needed between the sessions).
    std::string stored() const {
        std::ifstream in(dir.file("bookmark.db"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (bytes.size() < 12 || bytes.compare(0, 4, "\xCE\xFA\xCA\xCA") != 0) return "<none>";
        zDataBlock block(bytes.data() + 4, false, static_cast<zUInt32>(bytes.size() - 4), false);
        // Nothing else holds the objects read here, so the deleter is the one for a list together
        // with its contents.
        std::unique_ptr<zDynamicArray, void (*)(zDynamicArray*)> list(new zDynamicArray(block),
                                                                      &vx_delete_bookmark_list);
        return outline_list(*list);
    }

    // An issue of the archive that has its document, and the page its last article starts on.
    static void issue_with_document(zVXMainWindow& window, std::string& title, int& page) {
        const uint32_t number = mkarchive::tiny_pdf_issues().front();
        title = mkarchive::issue_long_title(number);
        // Page 1 stays if the issue is not in the tree or has no articles, which the caller can
        // notice. The last article is taken because articles stand in page order, so it starts
        // furthest from the first page.
        page = 1;
        for (zVXIssue* issue : vx_browse_issues(*window.get_browse_tree()))
            if (text_of(issue->name) == title && issue->articles != nullptr &&
                issue->articles->length() > 0)
                page = static_cast<zVXArticle*>(issue->articles->get(issue->articles->length() - 1))
                           ->get_page();
    }
};

// The first session writes the bookmark and the second has to get it from bookmark.db. The title
// and page are kept outside the lambdas because the expected text and the second session need them
// too.
TEST_F(BookmarkViewTest, ABookmarkSurvivesARestartAndOpensAtItsPage) {
    std::string title;
    int page = 0;
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  issue_with_document(window, title, page);
                  view_of(window).add_bookmark(new zVXArticle(
                      zString("Mine"), zString(title.c_str()), page, zString("2026-12-27"), 0));
              }));
    // With page 1 the page check at the end could pass even if the bookmark's page were ignored.
    ASSERT_GT(page, 1) << "the bookmark lies past the first page";
    const std::string expected = "Vellix Magazine Bookmarks(First Group [Mine|" + title + "|" +
                                 std::to_string(page) + "|2026-12-27])";
    EXPECT_EQ(stored(), expected) << "written when it was added";

    restart();
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXBookmarkView& view = view_of(window);
                  EXPECT_EQ(tree_outline(view.get_tree()), expected);
                  view.show();
                  EXPECT_EQ(window.get_current_view(), &view);
                  zTree& tree = view.get_tree();
                  zObjectBase* mine = tree.get_at(2);
                  ASSERT_EQ(mine->get_class_id(), zVXArticle::class_id);
                  // go() takes no argument and opens the focused row, so the focus has to be on
                  // the bookmark first. Afterwards the page view, and no longer the bookmark view,
                  // must be the current one.
                  tree.move_focus(mine);
                  view.go();
                  zVXPDFView* page_view = window.get_page_view();
                  ASSERT_NE(page_view, nullptr);
                  ASSERT_TRUE(page_view->has_document());
                  EXPECT_EQ(page_view->get_gadget()->get_current_page(), page);
                  EXPECT_EQ(window.get_current_view(), page_view);
              }));
    EXPECT_EQ(stored(), expected) << "leaving the program keeps the bookmark";
}

TEST_F(BookmarkViewTest, DeleteAsksFirstAndSavesWhatIsLeft) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXBookmarkView& view = view_of(window);
                  view.add_bookmark(new zVXArticle(zString("A"), zString("x"), 3, zString("d"), 0));
                  zTree& tree = view.get_tree();
                  zObjectBase* added = tree.get_at(2);
                  // ask_delete() works on the selection, so the bookmark is selected before the
                  // first question. It is not selected again before the second one: a no has to
                  // leave the selection as it was.
                  tree.select(added, zTree::single, true);

                  // Forgets earlier boxes, so that the counts below are exact: one box after the
                  // no, two after the yes.
                  boxes.clear();
                  boxes.script(vxp::BoxChoice::no);
                  view.ask_delete();
                  EXPECT_EQ(boxes.shown().size(), 1u);
                  EXPECT_EQ(stored(), "Vellix Magazine Bookmarks(First Group [A|x|3|d])");

                  boxes.script(vxp::BoxChoice::yes);
                  view.ask_delete();
                  EXPECT_EQ(boxes.shown().size(), 2u);
                  // The group stays although its neighbour is gone; only the selected row is
                  // removed from the file.
                  EXPECT_EQ(stored(), "Vellix Magazine Bookmarks(First Group)");
              }));
}

// Takes the same path as above, but through a key stroke sent to the window, so the tree must be
// shown and hold the keyboard focus for the key to reach it.
TEST_F(BookmarkViewTest, TheDeleteKeyAsksToo) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXBookmarkView& view = view_of(window);
                  view.add_bookmark(new zVXArticle(zString("A"), zString("x"), 3, zString("d"), 0));
                  view.show();
                  zTree& tree = view.get_tree();
                  tree.move_focus(tree.get_at(2));
                  tree.select(tree.get_at(2), zTree::single, true);
                  tree.set_keyboard_focus(true);
                  boxes.clear();
                  boxes.script(vxp::BoxChoice::no);
                  stroke(window, vxp::vk::del, {});
                  EXPECT_EQ(boxes.shown().size(), 1u);
                  // The three rows are the root, First Group and the bookmark; after the yes two
                  // are left.
                  EXPECT_EQ(tree.get_count(), 3u) << "nothing is deleted without a yes";
                  tree.move_focus(tree.get_at(2));
                  tree.select(tree.get_at(2), zTree::single, true);
                  boxes.script(vxp::BoxChoice::yes);
                  stroke(window, vxp::vk::del, {});
                  EXPECT_EQ(boxes.shown().size(), 2u);
                  EXPECT_EQ(tree.get_count(), 2u);
                  EXPECT_EQ(stored(), "Vellix Magazine Bookmarks(First Group)");
              }));
}

// The last bookmark deleted with the Delete key: the one before it takes the focus and the
// selection, not the root.
TEST_F(BookmarkViewTest, DeletingTheLastBookmarkLeavesItsNeighbourFocusedAndSelected) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXBookmarkView& view = view_of(window);
                  view.add_bookmark(new zVXArticle(zString("A"), zString("x"), 3, zString("d"), 0));
                  view.add_bookmark(new zVXArticle(zString("B"), zString("x"), 4, zString("d"), 0));
                  view.show();
                  window.tick();
                  zTree& tree = view.get_tree();
                  // The rows are root, First Group, A and B. The pointer to A is taken before the
                  // deletion and stays usable, because only B, in row 3, is deleted.
                  zObjectBase* a = tree.get_at(2);
                  tree.move_focus(tree.get_at(3));
                  tree.select(tree.get_at(3), zTree::single, true);
                  tree.set_keyboard_focus(true);
                  boxes.clear();
                  boxes.script(vxp::BoxChoice::yes);
                  stroke(window, vxp::vk::del, {});
                  // The focus and selection are checked after another tick, so they must also last
                  // through the window's next round and not just through the key stroke.
                  window.tick();
                  ASSERT_EQ(tree.get_count(), 3u);
                  EXPECT_EQ(tree.get_focus_item(), a);
                  EXPECT_TRUE(tree.is_selected(a));
                  EXPECT_FALSE(tree.is_selected(tree.get_at(0)));
                  EXPECT_TRUE(tree.has_keyboard_focus());
              }));
}

TEST_F(BookmarkViewTest, ADropIsSavedWhenItHappens) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXBookmarkView& view = view_of(window);
                  view.add_bookmark(new zVXArticle(zString("A"), zString("x"), 3, zString("d"), 0));
                  zTree& tree = view.get_tree();
                  zObjectBase* group = tree.get_at(1);
                  zObjectBase* added = tree.get_at(2);
                  // No mouse is used: the row is moved directly, and on_drop is then called by
                  // hand with the moved items, as the end of a drag. The file is compared only
                  // after that call.
                  ASSERT_TRUE(tree.move(added, group, true));
                  tree.on_drop({added});
                  // The second bracket shows the move: the bookmark was beside First Group, as in
                  // (First Group [A|x|3|d]), and is now in a list of the group's own.
                  EXPECT_EQ(stored(), "Vellix Magazine Bookmarks(First Group([A|x|3|d]))");
              }));
}

TEST_F(BookmarkViewTest, ScreenshotOfGroupsAndBookmarks) {
    EXPECT_EQ(
        0, session([&](zVXMainWindow& window) {
            zVXBookmarkView& view = view_of(window);
            view.add_bookmark(
                new zVXArticle(zString("Cover story"), zString("x"), 3, zString("d"), 0));
            view.new_group();
            // Ends the naming of the new group before the next bookmark is added and the picture
            // is taken.
            view.get_tree().finish_rename();
            view.add_bookmark(new zVXArticle(zString("Letters"), zString("x"), 9, zString("d"), 0));
            view.show();
            window.tick();
            EXPECT_GT(bookmark_test::write_screenshot("bookmark_view.ppm", window), 0);
            // The root's latch, the new group's latch and both bookmarks' pictures.
            EXPECT_EQ(tree_rows_check::expect_side_by_side(view.get_tree()), 4);
        }));
}

// The main window reads any list; one that is no bookmark tree is set aside, not overwritten.
TEST_F(BookmarkViewTest, AListThatIsNoBookmarkTreeIsSetAsideAndANewOneBegun) {
    // The bytes form a readable list, so reading them succeeds, but it begins with an article
    // where a bookmark tree has the label of its root.
    const std::string bytes = bookmark_test::data_file(bookmark_test::list_block(
        {bookmark_test::article_block("A", "x", 3, "d"), bookmark_test::string_block("late")}));
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the session starts and reads it.
    std::ofstream(dir.file("bookmark.db"), std::ios::binary) << bytes;
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  EXPECT_EQ(tree_outline(view_of(window).get_tree()),
                            "Vellix Magazine Bookmarks(First Group)");
              }));
    // The old bytes must turn up unchanged under the new name, while bookmark.db holds the default
    // tree.
    std::ifstream in(dir.file("bookmark.db.damaged"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              bytes);
    EXPECT_EQ(stored(), "Vellix Magazine Bookmarks(First Group)");
}

}  // namespace
