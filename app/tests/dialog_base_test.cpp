// The dialog base: a dialog shown over the main window becomes the current view with the modal
// flag set, sits centred on the spread and catches every click; a modal run takes the scripted
// input through the real router, ignoring the shortcuts and quit, until an action ends it.

#include "app/dialog_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/call.h"
#include "app/main_window.h"
#include "app/skin.h"
#include "app/tests/dialog_support.h"
#include "app/tests/main_window_support.h"
#include "app/title_bar.h"
#include "platform/audio.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "ui/picture.h"

namespace {

using namespace main_window_test;
using namespace dialog_test;
namespace vk = vxp::vk;

// A dialog whose keys and one button record what reached them.
class TestDialog : public zVXDialogViewBase {
public:
    // The button and both keys follow the same three steps: log a word, set a result, end the
    // modal run. Their results differ (7, 1 and 0), so the value run_modal returns tells which of
    // them answered.
    explicit TestDialog(zVXMainWindow& window) : zVXDialogViewBase(window) {
        button = make_pak_button(zString("Okay dk reg.bmp"), zString("Okay dk sel.bmp"),
                                 zString("Okay dk mo.bmp"));
        // The position is relative to the dialog, not to the window. Tests that need to click the
        // button go through centre_of, which converts it.
        button->set_position(32, 84);
        button->set_action(new zVXCall([this] {
            log.push_back("button");
            set_result(7);
            end_modal();
        }));
        add_to_dialog(button);
    }
    void on_enter_key() override {
        log.push_back("enter");
        set_result(1);
        end_modal();
    }
    // A run ended by a quit request also returns 0, so a test that must tell the two apart looks
    // at the log as well: Escape leaves a word there and quit leaves none.
    void on_escape_key() override {
        log.push_back("escape");
        set_result(0);
        end_modal();
    }

    zVXButton* button = nullptr;
    // Words in the order the input arrived. It is kept over repeated showings until a test clears
    // it.
    std::vector<std::string> log;
};

class DialogBaseTest : public MainWindowFixture {
protected:
    // The recording views and the empty settings file are put in place here, before a test body
    // starts its session and with it the main window.
    void SetUp() override {
        MainWindowFixture::SetUp();
        plug_recording_views();
        write_ini("");
    }
    // The recorders are indexed by view kind, so this is the view that the tests expect back once
    // a dialog has gone.
    RecordingView* browse() const { return recorded[static_cast<int>(zVXViewKind::browse)]; }
};

TEST_F(DialogBaseTest, ShowMakesItCurrentCentredAndModalAndHideGivesTheWindowBack) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  window.show_view(zVXViewKind::browse);
                  TestDialog dialog(window);
                  // The frame's size is read further down through this pointer, so a missing skin
                  // picture has to stop the test here.
                  ASSERT_NE(dialog.get_frame(), nullptr);
                  vxp::clear_played_sounds();
                  dialog.show();
                  EXPECT_EQ(window.get_current_view(), &dialog);
                  EXPECT_EQ(dialog.get_previous_view(), browse());
                  EXPECT_TRUE(zVXMainWindow::is_modal_dialog_running());
                  EXPECT_EQ(vxp::played_sounds(), (std::vector<std::string>{"resource 117"}));
                  EXPECT_TRUE(dialog.get_handle()->has_keyboard_focus());

                  // The frame's size, centred on the whole spread.
                  zVXDialogHandle& handle = *dialog.get_handle();
                  const int width = dialog.get_frame()->get_width();
                  const int height = dialog.get_frame()->get_height();
                  EXPECT_EQ(handle.get_width(), width);
                  EXPECT_EQ(handle.get_height(), height);
                  // The fraction 0.5 gives the middle of the spread, and half the frame's width is
                  // taken off it in whole numbers. With the middle at 400 and a frame 301 wide,
                  // 301 / 2 is 150 and the left edge is expected at 250.
                  EXPECT_EQ(handle.get_x(),
                            dialog.get_x(0.5, zVXViewBase::whole_spread) - width / 2);
                  EXPECT_EQ(handle.get_y(), dialog.get_y(0.5) - height / 2);
                  // The dialog's gadgets lie on its frame.
                  const vxp::Point button = centre_of(*dialog.button);
                  // centre_of returns window coordinates, so its result can be compared directly
                  // with the handle's place in the window.
                  EXPECT_GT(button.x, handle.get_x());
                  EXPECT_LT(button.y, handle.get_y() + height);

                  dialog.hide();
                  EXPECT_EQ(window.get_current_view(), browse());
                  EXPECT_FALSE(zVXMainWindow::is_modal_dialog_running());
                  // Hiding takes the handle out of its parent but does not destroy it: the
                  // reference taken while the dialog was shown is still read here.
                  EXPECT_EQ(handle.get_parent(), nullptr);
              }));
}

TEST_F(DialogBaseTest, AModalRunIgnoresShortcutsQuitAndStrayClicksUntilAnActionEndsIt) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  window.show_view(zVXViewKind::browse);
                  TestDialog dialog(window);
                  dialog.show();
                  window.tick();
                  zVXDialogHandle& handle = *dialog.get_handle();
                  // The place is noted before any input is queued and compared again after the
                  // run, so a frame that followed the drag would be noticed.
                  const int x = handle.get_x();
                  const int y = handle.get_y();
                  // Showing the browse view may already have been logged. With the log emptied,
                  // one entry after the run is enough to prove that a shortcut got through.
                  view_log.clear();

                  // Shortcuts: the search view (Ctrl+S), the options view (Ctrl+O), quit.
                  post_key(window, vk::letter_a + ('S' - 'A'), {vk::control});
                  post_key(window, vk::letter_a + ('O' - 'A'), {vk::control});
                  post_key(window, vk::letter_a + ('Q' - 'A'), {vk::control});
                  // Three keys after F1 is F4, so this is Alt+F4.
                  post_key(window, vk::f1 + 3, {vk::alt});
                  // The title bar's quit button, a click on the dialog's frame away from its
                  // button, a click far outside it, and a drag of the frame.
                  post_click(window, *window.get_title_bar()->get_quit_button());
                  post_click(window, x + 4, y + 4);
                  post_click(window, 3, zVXMainWindow::title_bar_height + 3);
                  // post_drag also passes through the point halfway, here x + 43, y + 33, so the
                  // dialog sees a real movement with the button down and not just a jump to the
                  // end.
                  post_drag(window, x + 6, y + 6, x + 80, y + 60);
                  // Escape must be queued last. It is the one input here that ends the run, and
                  // whatever stood behind it would stay in the queue untested.
                  post_key(window, vk::escape);
                  EXPECT_EQ(dialog.run_modal(), 0);

                  EXPECT_EQ(dialog.log, (std::vector<std::string>{"escape"}));
                  // The message is built only if the check fails, which means the log has an
                  // entry, so front() is never called on an empty log.
                  EXPECT_TRUE(view_log.empty()) << view_log.front();
                  EXPECT_FALSE(zVXMainWindow::is_quitting());
                  EXPECT_FALSE(dialog.is_running());
                  EXPECT_FALSE(zVXMainWindow::is_modal_dialog_running());
                  EXPECT_EQ(window.get_current_view(), browse());
                  EXPECT_EQ(handle.get_x(), x);
                  EXPECT_EQ(handle.get_y(), y);
                  // The shortcuts work again.
                  stroke(window, vk::letter_a + ('S' - 'A'), {vk::control});
                  EXPECT_FALSE(view_log.empty());
              }));
}

TEST_F(DialogBaseTest, EnterEscapeAndButtonsAnswerOnlyWithoutModifiers) {
    // One row is the keys to post, each with its modifiers, an optional click on the button, and
    // the result and log expected from the run.
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned, std::vector<unsigned>>> keys;
        bool click_button;
        int result;
        std::vector<std::string> log;
    };
    // A key with a modifier is followed by a plain key that ends the run, since the first must
    // not. In the Ctrl+Enter row the plain Escape gives 0 and logs only "escape"; had Ctrl+Enter
    // counted as an answer, the run would have returned 1 with "enter" in the log.
    const Case cases[] = {
        {"Enter", {{vk::enter, {}}}, false, 1, {"enter"}},
        {"Escape", {{vk::escape, {}}}, false, 0, {"escape"}},
        {"Ctrl+Enter then Escape",
         {{vk::enter, {vk::control}}, {vk::escape, {}}},
         false,
         0,
         {"escape"}},
        {"Shift+Escape then Enter",
         {{vk::escape, {vk::shift}}, {vk::enter, {}}},
         false,
         1,
         {"enter"}},
        {"Alt+Enter then Enter", {{vk::enter, {vk::alt}}, {vk::enter, {}}}, false, 1, {"enter"}},
        {"the button", {}, true, 7, {"button"}},
    };
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  // The same dialog object serves all the rows, so the loop also proves that a
                  // dialog can be shown and run again after an answer.
                  TestDialog dialog(window);
                  for (const Case& c : cases) {
                      SCOPED_TRACE(c.name);
                      dialog.log.clear();
                      dialog.show();
                      window.tick();
                      for (const auto& [key, mods] : c.keys) post_key(window, key, mods);
                      // This comes after show and tick because the click is aimed at where the
                      // button lies at this moment.
                      if (c.click_button) post_click(window, *dialog.button);
                      EXPECT_EQ(dialog.run_modal(), c.result);
                      EXPECT_EQ(dialog.log, c.log);
                      EXPECT_FALSE(dialog.is_shown());
                  }
              }));
}

// Input typed ahead of a dialog shown again: what follows the answer to the first showing
// stays queued for the second, whose scripted fallback is then never needed.
TEST_F(DialogBaseTest, InputAfterTheAnswerWaitsForTheNextShowing) {
    struct Case {
        const char* name;
        bool click_second;
        int second_result;
        std::vector<std::string> log;
    };
    // The expected logs cover both showings, as the log is cleared once per row and not between
    // the two runs.
    const Case cases[] = {
        {"Escape", false, 0, {"enter", "escape"}},
        {"the button", true, 7, {"enter", "button"}},
    };
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  window.show_view(zVXViewKind::browse);
                  TestDialog dialog(window);
                  for (const Case& c : cases) {
                      SCOPED_TRACE(c.name);
                      dialog.log.clear();
                      dialog.show();
                      window.tick();
                      // The centre is taken during the first showing but the click is meant for
                      // the second. This works because the dialog returns to the same centred
                      // place each time.
                      const vxp::Point button = centre_of(*dialog.button);
                      post_key(window, vk::enter);
                      if (c.click_second)
                          post_click(window, button.x, button.y);
                      else
                          post_key(window, vk::escape);
                      // The fallback acts only while a modal dialog is up and the queue is empty.
                      // If the second input were lost, its Enter would end a run that otherwise
                      // had nothing to wait for, and the result 1 would fail the check for 0 or 7.
                      ScriptedUser fallback;
                      fallback.then([&] { post_key(window, vk::enter); });
                      EXPECT_EQ(dialog.run_modal(), 1);
                      EXPECT_EQ(dialog.log, std::vector<std::string>{"enter"});
                      dialog.show();
                      EXPECT_EQ(dialog.run_modal(), c.second_result);
                      EXPECT_EQ(dialog.log, c.log);
                      // The batch is still there, so the second run found its answer in the queue
                      // and never had to wait for one.
                      EXPECT_EQ(fallback.left(), 1u);
                      EXPECT_FALSE(zVXMainWindow::is_modal_dialog_running());
                  }
              }));
}

TEST_F(DialogBaseTest, AQuitRequestEndsTheRunAndUndoesTheModalState) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  window.show_view(zVXViewKind::browse);
                  TestDialog dialog(window);
                  dialog.show();
                  ::quit();
                  // Quit is requested before the run starts, so run_modal has to notice a request
                  // that is already pending. It returns 0 as Escape does, and the empty log
                  // checked below shows that no key handler ran.
                  EXPECT_EQ(dialog.run_modal(), 0);
                  EXPECT_FALSE(dialog.is_shown());
                  EXPECT_FALSE(dialog.is_running());
                  EXPECT_FALSE(zVXMainWindow::is_modal_dialog_running());
                  EXPECT_EQ(window.get_current_view(), browse());
                  EXPECT_TRUE(dialog.log.empty());
              }));
}

TEST_F(DialogBaseTest, ADialogDeletedWhileShownGivesTheWindowBack) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  window.show_view(zVXViewKind::browse);
                  // The dialog is on the heap so that it can be destroyed while still shown, with
                  // no hide or run_modal before it. Restoring the previous view and the modal flag
                  // is then left to its destructor.
                  auto* dialog = new TestDialog(window);
                  dialog->show();
                  delete dialog;
                  EXPECT_EQ(window.get_current_view(), browse());
                  EXPECT_FALSE(zVXMainWindow::is_modal_dialog_running());
                  // One more pass of the window after the delete would bring out a pointer to the
                  // dead dialog still held somewhere in it.
                  window.tick();
              }));
}

}  // namespace
