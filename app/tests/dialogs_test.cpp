// The delete-bookmarks confirmation: shown over the bookmark view while the main loop goes on,
// Okay (button or Enter) removes the selected bookmarks and has the view save them, Cancel
// (button or Escape) removes nothing; either way the tree has the keyboard focus afterwards.

#include "app/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/skin.h"
#include "app/tests/dialog_support.h"
#include "app/tests/main_window_support.h"
#include "gadgets/tree.h"
#include "platform/audio.h"
#include "ui/text.h"

namespace {

using namespace main_window_test;
using namespace dialog_test;
namespace vk = vxp::vk;

// The bookmark view's part: a tree of three bookmarks under its root on the window.
class FakeBookmarks : public zVXBookmarkDeletion {
public:
    // The tree belongs to the window's drawables only while this object lives; the destructor
    // takes it back and deletes it, so the window must outlive the object.
    explicit FakeBookmarks(zVXMainWindow& window) : window_(window) {
        tree = new zTree(60, 80, 200, 120, 4);
        tree->set_multi_select(true);
        auto* root = new zString("Bookmarks");
        tree->append(root);
        // The items are kept in the order they are appended, so a case can select by index:
        // items[0] is "one" and items[2] is "three". The root is not among them.
        for (const char* name : {"one", "two", "three"}) {
            auto* item = new zString(name);
            items.push_back(item);
            tree->append(item, root);
        }
        tree->expand(root);
        window_.add_drawable(tree);
    }
    // The tree is taken off the window before it is deleted, so the window keeps no pointer to it
    // and the next case can add a tree of its own.
    ~FakeBookmarks() override { delete window_.remove_drawable(tree); }
    zTree* get_bookmark_tree() const override { return tree; }
    // Counts the calls instead of saving, so a case can tell one save from none or from a repeated
    // one.
    void after_bookmarks_deleted() override { ++saves; }

    zTree* tree;
    std::vector<zString*> items;
    int saves = 0;

private:
    zVXMainWindow& window_;
};

class DeleteBookmarksTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        plug_recording_views();
        write_ini("Sounds=on\n");
    }
};

TEST_F(DeleteBookmarksTest, OkayRemovesTheSelectionCancelNothingAndTheTreeGetsTheFocus) {
    struct Case {
        const char* name;
        std::function<void(zVXMainWindow&, zVXDeleteBookmarksDialog&)> answer;
        // The tree's count after the answer, with the root included: 4 when nothing is removed, 2
        // when two of the three bookmarks are.
        zUInt32 left;
        int saves;
    };
    const Case cases[] = {
        {"Enter", [](zVXMainWindow& w, zVXDeleteBookmarksDialog&) { post_key(w, vk::enter); }, 2,
         1},
        {"Okay",
         [](zVXMainWindow& w, zVXDeleteBookmarksDialog& d) { post_click(w, *d.get_okay_button()); },
         2, 1},
        {"Escape", [](zVXMainWindow& w, zVXDeleteBookmarksDialog&) { post_key(w, vk::escape); }, 4,
         0},
        {"Cancel",
         [](zVXMainWindow& w, zVXDeleteBookmarksDialog& d) {
             post_click(w, *d.get_cancel_button());
         },
         4, 0},
        {"Ctrl+Enter, then Escape",
         [](zVXMainWindow& w, zVXDeleteBookmarksDialog&) {
             // Enter with Control held must not count as Okay: if it did, the case would end with
             // 2 entries and 1 save. The Escape after it then closes the dialog.
             post_key(w, vk::enter, {vk::control});
             post_key(w, vk::escape);
         },
         4, 0},
    };
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  for (const Case& c : cases) {
                      SCOPED_TRACE(c.name);
                      FakeBookmarks bookmarks(window);
                      // The view is drawn before the user selects in it.
                      window.tick();
                      // The first call selects "one" alone and the toggle adds "three", which
                      // leaves "two" unselected between them. A removal that took a neighbour or
                      // only one of the two would change the outcome.
                      bookmarks.tree->select(bookmarks.items[0], zTree::single, true);
                      bookmarks.tree->select(bookmarks.items[2], zTree::toggle, true);
                      ASSERT_TRUE(bookmarks.tree->is_selected(bookmarks.items[0]));
                      ASSERT_TRUE(bookmarks.tree->is_selected(bookmarks.items[2]));
                      // Declared after the bookmarks it refers to, so at the end of each case the
                      // dialog is destroyed first, while the tree still exists.
                      zVXDeleteBookmarksDialog dialog(window, bookmarks);
                      EXPECT_EQ(std::string(dialog.get_message()->get_text().c_str()),
                                "Are you sure you want to delete\n       selected bookmarks?");
                      // Cleared before the dialog is shown, so the list checked at the end covers
                      // both its opening and its answer and nothing from the case before.
                      vxp::clear_played_sounds();
                      dialog.show();
                      window.tick();
                      // Not a modal run: the ordinary pump takes the answer.
                      c.answer(window, dialog);
                      pump_messages(false, 0);
                      EXPECT_FALSE(dialog.is_shown());
                      EXPECT_FALSE(zVXMainWindow::is_modal_dialog_running());
                      // For Enter and Okay, 4 entries less the 2 selected leaves the root and
                      // "two".
                      EXPECT_EQ(bookmarks.tree->get_count(), c.left);
                      EXPECT_EQ(bookmarks.saves, c.saves);
                      EXPECT_TRUE(bookmarks.tree->has_keyboard_focus());
                      EXPECT_EQ(vxp::played_sounds(),
                                (std::vector<std::string>{"resource 117", "resource 120"}));
                  }
              }));
}

}  // namespace
