// The go-to popup in the real main window: its rule of printed page numbers (the document's
// page less 2), its buttons through the window's input, the keyboard's outline steps and its
// slide by elapsed time.

#include "app/goto_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/popup_test_support.h"
#include "gadgets/edit_line.h"
#include "platform/audio.h"

namespace {

using namespace popup_test;

// Drives the go-to popup inside a running main window and checks the page reached, the sounds
// played and the popup's geometry. A table of cases feeds the first test, which opens the popup on
// a given page, acts once through the window's input and expects to be back on the page view. The
// other tests cover the slide, advanced only by the elapsed times handed to draw, the keyboard
// steps that bypass the popup, and Escape. Within a session the popup belongs to the window and is
// reused, so a case relies on the one before having left it fully closed.
enum class Act { first, last, previous, next, enter };

// One opening of the popup and one action in it. Both from and to are document pages counted from
// 1, while shown and typed are printed numbers, two lower: page 12 shows 10, and typing 25 leads
// to page 27. Pages 1 and 2 have no printed number and show a single space, which Enter reads as
// 0, so page 1 moves to page 2.
struct GotoCase {
    const char* name;
    int from;
    const char* shown;  // the field's text when the popup has opened
    Act act;
    const char* typed;  // for enter: typed over the selection (nullptr: nothing typed)
    int to;
    // Depends on the action, not on the direction travelled: Enter expects step_forward even when
    // going from page 30 back to 2, and a previous or next with no entry left still expects its
    // sound.
    zVXSound sound;
};

// The long document: 60 pages, outline entries on pages 5, 20 and 40.
const GotoCase goto_cases[] = {
    {"typed page on page 12", 12, "10", Act::enter, "25", 27, zVXSound::step_forward},
    {"Enter untouched stays", 12, "10", Act::enter, nullptr, 12, zVXSound::step_forward},
    {"page 1 shows a blank", 1, " ", Act::enter, nullptr, 2, zVXSound::step_forward},
    {"page 2 shows a blank", 2, " ", Act::enter, "7", 9, zVXSound::step_forward},
    {"page 3 shows 1", 3, "1", Act::enter, "0", 2, zVXSound::step_forward},
    {"past the end is clamped", 40, "38", Act::enter, "999", 60, zVXSound::step_forward},
    {"not a number reads as 0", 30, "28", Act::enter, "x", 2, zVXSound::step_forward},
    {"first page", 30, "28", Act::first, nullptr, 1, zVXSound::step_back},
    {"last page", 1, " ", Act::last, nullptr, 60, zVXSound::step_forward},
    {"previous entry", 30, "28", Act::previous, nullptr, 20, zVXSound::step_back},
    {"next entry", 30, "28", Act::next, nullptr, 40, zVXSound::step_forward},
    {"no entry before the first", 5, "3", Act::previous, nullptr, 5, zVXSound::step_back},
    {"no entry after the last", 40, "38", Act::next, nullptr, 40, zVXSound::step_forward},
};

class GotoPopupTest : public PopupFixture {
protected:
    // The cast reaches the page field and the buttons of the concrete popup. The reference is to
    // the window's own object, so it must not be kept beyond the session.
    static zVXGotoView& popup_of(zVXMainWindow& window) {
        auto* popup = dynamic_cast<zVXGotoView*>(window.get_go_to_popup());
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
};

TEST_F(GotoPopupTest, ThePrintedPageRuleAndTheButtons) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXGotoView& popup = popup_of(window);
                  for (const GotoCase& c : goto_cases) {
                      // Names the case in any failure below, since all the cases run through the
                      // same lines.
                      SCOPED_TRACE(c.name);
                      open(window, long_document, c.from);
                      ASSERT_TRUE(open_popup(window, zVXViewKind::go_to));
                      zEditLine& field = popup.get_page_field();
                      EXPECT_EQ(std::string(field.get_text().c_str()), c.shown);
                      EXPECT_TRUE(field.has_focus());
                      EXPECT_EQ(field.get_undo_count(), 0u);
                      EXPECT_EQ(field.get_selection_start(), 0u);
                      // With the whole text selected, typing replaces it: on page 40 the field
                      // goes from 38 to 999, which is then clamped to page 60.
                      EXPECT_EQ(field.get_selection_end(), field.get_length());
                      // Cleared only after the popup is open, so that the comparison below sees
                      // nothing but the sounds of the action itself.
                      vxp::clear_played_sounds();
                      switch (c.act) {
                          case Act::first:
                              click(window, *popup.get_first_button());
                              break;
                          case Act::last:
                              click(window, *popup.get_last_button());
                              break;
                          case Act::previous:
                              click(window, *popup.get_previous_button());
                              break;
                          case Act::next:
                              click(window, *popup.get_next_button());
                              break;
                          case Act::enter:
                              if (c.typed != nullptr) type(window, c.typed);
                              stroke(window, vxp::vk::enter, {});
                              break;
                      }
                      EXPECT_EQ(current_page(window), c.to);
                      // Comparing the whole list also proves that the action played exactly one
                      // sound.
                      EXPECT_EQ(vxp::played_sounds(),
                                std::vector<std::string>{sound_name(c.sound)});
                      // Back to the page at once, without the closing slide.
                      EXPECT_TRUE(window.is_page_view_current());
                      EXPECT_FALSE(in_window(window, popup.get_panel()));
                      EXPECT_EQ(popup.get_state(), zVXPopupViewBase::still);
                      EXPECT_EQ(popup.get_extent(), 0);
                  }
              }));
}

TEST_F(GotoPopupTest, ItRisesOutOfItsButtonInTwoStepsAndSinksInTwo) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open(window, long_document, 12);
                  zVXGotoView& popup = popup_of(window);
                  const zVXButton& button = *window.get_chrome()->get_go_to_button();
                  zViewport& panel = *popup.get_panel();
                  window.show_view(zVXViewKind::go_to);
                  ASSERT_TRUE(in_window(window, &panel));
                  const int width = popup.get_background()->get_width();
                  // A zero width would let the expected boxes below match a panel that has no
                  // picture.
                  ASSERT_GT(width, 0);
                  std::vector<std::vector<int>> seen;
                  // Each row holds the extent, left, top, width and height, so the extent can be
                  // checked against the panel's real bounds.
                  auto record = [&] {
                      int left = 0, top = 0, right = 0, bottom = 0;
                      panel.get_bounds(left, top, right, bottom);
                      seen.push_back({popup.get_extent(), left, top, right - left, bottom - top});
                  };
                  record();  // nothing shows before the first step
                  // A step falls due after 80 of elapsed time, added up across calls: 50 moves
                  // nothing, 30 more completes the first step, 79 again moves nothing and the last
                  // 1 completes the second.
                  for (int elapsed : {50, 30, 79, 1}) {
                      popup.draw(elapsed);
                      record();
                  }
                  EXPECT_EQ(popup.get_state(), zVXPopupViewBase::still);
                  EXPECT_EQ(std::string(popup.get_page_field().get_text().c_str()), "10");
                  // Asking for the view that is already open starts the closing slide instead of
                  // opening it again.
                  window.show_view(zVXViewKind::go_to);  // its button again
                  for (int elapsed : {80, 80}) {
                      popup.draw(elapsed);
                      record();
                  }
                  const int x = button.get_x() - 36, y = button.get_y();
                  // The bottom edge stays at the button's y while the top moves, so top plus
                  // height is y in every row. Opening goes 0, 80, 140, the second step being cut
                  // short at the full height; closing takes off 80 to leave 60, then stops at 0.
                  const std::vector<std::vector<int>> expected = {
                      {0, x, y, width, 0},           {0, x, y, width, 0},
                      {80, x, y - 80, width, 80},    {80, x, y - 80, width, 80},
                      {140, x, y - 140, width, 140}, {60, x, y - 60, width, 60},
                      {0, x, y, width, 0},
                  };
                  EXPECT_EQ(seen, expected);
                  // Reaching extent 0 ends the closing: the page view is current again and the
                  // panel has left the window.
                  EXPECT_TRUE(window.is_page_view_current());
                  EXPECT_FALSE(in_window(window, &panel));
              }));
}

// The popup is never opened here. From page 30 the steps go to 40, then back through 20 to 5, the
// outline entries of the long document.
TEST_F(GotoPopupTest, TheKeyboardsOutlineStepsAreThePopupsButtons) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open(window, long_document, 30);
                  vxp::clear_played_sounds();
                  stroke(window, vxp::vk::right, {vxp::vk::control});
                  EXPECT_EQ(current_page(window), 40);
                  stroke(window, vxp::vk::left, {vxp::vk::control});
                  stroke(window, vxp::vk::left, {vxp::vk::control});
                  EXPECT_EQ(current_page(window), 5);
                  // Three sounds in order show that each stroke acted, including the middle one,
                  // whose page 20 is not checked by itself.
                  EXPECT_EQ(vxp::played_sounds(),
                            (std::vector<std::string>{sound_name(zVXSound::step_forward),
                                                      sound_name(zVXSound::step_back),
                                                      sound_name(zVXSound::step_back)}));
                  EXPECT_TRUE(window.is_page_view_current());
              }));
}

TEST_F(GotoPopupTest, EscapeSlidesItShutAndItsButtonOpensIt) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open(window, long_document, 12);
                  zVXGotoView& popup = popup_of(window);
                  // A real click on the button, where the slide test calls show_view directly.
                  click(window, *window.get_chrome()->get_go_to_button());
                  EXPECT_EQ(window.get_current_view(), &popup);
                  EXPECT_EQ(popup.get_state(), zVXPopupViewBase::opening);
                  // Two full steps bring the popup to rest, so Escape meets an open popup and not
                  // one still rising.
                  popup.draw(80);
                  popup.draw(80);
                  // Untouched, the field does not take the Escape: the popup closes.
                  stroke(window, vxp::vk::escape, {});
                  // No draw follows the Escape, so the slide has only begun and the state is
                  // closing, not yet still.
                  EXPECT_EQ(popup.get_state(), zVXPopupViewBase::closing);
                  EXPECT_EQ(current_page(window), 12);
              }));
}

}  // namespace
