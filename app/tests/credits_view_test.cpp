// The credits view in the real main window: opened by the seal button and Ctrl+D, its pieces
// over the pages and the watermarks, and the way back by OK and Escape.

#include "app/credits_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/popup_test_support.h"
#include "platform/audio.h"
#include "ui/picture.h"

namespace {

using namespace popup_test;

class CreditsViewTest : public PopupFixture {
protected:
    // The window hands its credits view out under another type, so the cast also checks that the
    // object it made really is this view class.
    static zVXCreditsView& view_of(zVXMainWindow& window) {
        auto* view = dynamic_cast<zVXCreditsView*>(window.get_credits_view());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // The five drawables that must come and go together. The first test walks this list twice,
    // once to find each of them in the window and once to find none left after OK.
    static std::vector<const zDrawBase*> pieces(const zVXCreditsView& view) {
        return {view.get_left_title(), view.get_right_title(), view.get_developer_credit(),
                view.get_publisher_credit(), view.get_ok_button()};
    }
};

TEST_F(CreditsViewTest, TheSealOpensItOnceAndOkGoesBackToThePage) {
    EXPECT_EQ(
        0, session([&](zVXMainWindow& window) {
            zVXCreditsView& view = view_of(window);
            open(window, "Vlxq001.pdf", 1);
            // The sound checks compare the whole record with an exact list, so whatever opening
            // the document played has to be dropped just before the click.
            vxp::clear_played_sounds();
            click(window, *window.get_chrome()->get_seal_button());
            EXPECT_EQ(window.get_current_view(), &view);
            EXPECT_FALSE(window.get_page_view()->is_shown());
            for (const zDrawBase* piece : pieces(view)) {
                // The getters return pointers, and in_window should not be asked about a null one.
                // ASSERT leaves only the lambda here, and the session around it still ends in the
                // usual way.
                ASSERT_NE(piece, nullptr);
                EXPECT_TRUE(in_window(window, piece));
            }
            EXPECT_EQ(vxp::played_sounds(), std::vector<std::string>{sound_name(zVXSound::click)});
            // Again while shown: nothing, not even the sound.
            vxp::clear_played_sounds();
            stroke(window, 'D', {vxp::vk::control});
            EXPECT_EQ(window.get_current_view(), &view);
            EXPECT_TRUE(vxp::played_sounds().empty());

            click(window, *view.get_ok_button());
            EXPECT_TRUE(window.is_page_view_current());
            EXPECT_TRUE(window.get_page_view()->is_shown());
            for (const zDrawBase* piece : pieces(view)) EXPECT_FALSE(in_window(window, piece));
            // The record was last cleared before the refused Ctrl+D, which added nothing to it, so
            // the single click sound found here belongs to the OK button.
            EXPECT_EQ(vxp::played_sounds(), std::vector<std::string>{sound_name(zVXSound::click)});
        }));
}

TEST_F(CreditsViewTest, EscapeGoesBackToThePage) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXCreditsView& view = view_of(window);
                  open(window, "Vlxq001.pdf", 1);
                  stroke(window, 'D', {vxp::vk::control});
                  // This has to stop the test. If Ctrl+D had opened nothing, the page view would
                  // simply have stayed current, and the checks after Escape could pass without the
                  // credits ever being on screen.
                  ASSERT_EQ(window.get_current_view(), &view);
                  stroke(window, vxp::vk::escape, {});
                  EXPECT_TRUE(window.is_page_view_current());
                  EXPECT_FALSE(view.is_shown());
              }));
}

TEST_F(CreditsViewTest, ItsPiecesStandOnThePagesAndTheWatermarks) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXCreditsView& view = view_of(window);
                  view.show();
                  const zVXPanelGeometry& panel = window.get_panel_geometry();
                  const zVXChrome& chrome = *window.get_chrome();
                  const zDrawBase& left_mark = *chrome.find_piece("watermark.bmp");
                  const zDrawBase& right_mark = *chrome.find_piece("watermark right");
                  int lx = 0, ly = 0, rx = 0, ry = 0;
                  // Both titles use the same offset inside their page tile, so the two tile
                  // positions are all that sets them apart.
                  window.get_page_tile_position(zVXViewBase::left_page, lx, ly);
                  window.get_page_tile_position(zVXViewBase::right_page, rx, ry);
                  struct At {
                      const zDrawBase* piece;
                      int x, y;
                  };
                  // The titles are measured from the page tiles, the credits from the watermark
                  // under them, and the button from both a watermark and the chrome's bottom edge.
                  // With the right watermark at x 500 and the bottom at 600, for example, the
                  // button is expected at 680, 560. The one pixel shifts differ on purpose between
                  // the sides: left by one for the developer credit, down by one for the publisher
                  // credit.
                  const At expected[] = {
                      {view.get_left_title(), lx + panel.title_x, ly + panel.title_y},
                      {view.get_right_title(), rx + panel.title_x, ry + panel.title_y},
                      {view.get_developer_credit(), left_mark.get_x() - 1, left_mark.get_y()},
                      {view.get_publisher_credit(), right_mark.get_x(), right_mark.get_y() + 1},
                      {view.get_ok_button(), right_mark.get_x() + 180,
                       window.get_chrome_geometry().bottom - 40},
                  };
                  for (const At& at : expected) {
                      EXPECT_EQ(at.piece->get_x(), at.x);
                      EXPECT_EQ(at.piece->get_y(), at.y);
                  }
                  // A panel view: the pages carry the parchment frame; the credits need no
                  // document.
                  EXPECT_EQ(window.get_current_view(), &view);
              }));
}

}  // namespace
