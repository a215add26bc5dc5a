// The view-options popup in the real main window: single and facing pages and the fits as the
// page gadget shows them, the zoom field in percent, the print request, the keyboard's
// shortcuts through its buttons, and its slide.

#include "app/view_options_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/popup_test_support.h"
#include "gadgets/edit_line.h"
#include "platform/audio.h"

namespace {

using namespace popup_test;

class ViewOptionsPopupTest : public PopupFixture {
protected:
    void TearDown() override {
        // The print request is shared by the whole class and the tests give it lambdas that
        // capture their own locals. It is cleared after each test so that no later print calls
        // into variables that are gone.
        zVXViewView::set_print_request(nullptr);
        PopupFixture::TearDown();
    }
    static zVXViewView& popup_of(zVXMainWindow& window) {
        auto* popup = dynamic_cast<zVXViewView*>(window.get_view_options_popup());
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
    // Looked up at each use through the window's page view, so callers do not depend on a pointer
    // taken before a document was opened.
    static zPDF& gadget_of(zVXMainWindow& window) { return *window.get_page_view()->get_gadget(); }
    // A frame, so that the gadget renders what it was told.
    static void frame(zVXMainWindow& window) {
        // The tick draws the frame first, then the pump handles the messages waiting by then.
        window.tick();
        pump_messages(false, 0);
    }
};

struct ZoomCase {
    // 72 dots per inch count as 100 percent, so the field shows dpi * 100 / 72 and a typed
    // percentage becomes percent * 72 / 100.
    int dpi;            // before the popup opens
    const char* shown;  // the field then
    const char* typed;  // over the selection, then Enter
    int resulting_dpi;
};

const ZoomCase zoom_cases[] = {
    {72, "100", "150", 108},           {144, "200", "50", 36},
    {100, "138", "999", 144},           // 2.0 at most
    {72, "100", "5", zPDF::min_dpi},    // 0.05: raised to the gadget's minimum
    {72, "100", "abc", zPDF::min_dpi},  // not a number: 0
    {72, "100", "nan", zPDF::min_dpi}, {7, "9", "inf", zPDF::min_dpi},
    {72, "100", "1.5", zPDF::min_dpi}, {36, "50", "100", 72},
};

TEST_F(ViewOptionsPopupTest, TheZoomFieldIsInPercent) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXViewView& popup = popup_of(window);
                  open(window, "Vlxq001.pdf", 1);
                  for (const ZoomCase& c : zoom_cases) {
                      SCOPED_TRACE(std::to_string(c.dpi) + " then " + c.typed);
                      // Set before the popup opens, because the field takes its text from the
                      // gadget's zoom at that moment.
                      gadget_of(window).set_zoom_dpi(c.dpi);
                      ASSERT_TRUE(open_popup(window, zVXViewKind::view_options));
                      zEditLine& field = popup.get_zoom_field();
                      EXPECT_EQ(std::string(field.get_text().c_str()), c.shown);
                      EXPECT_TRUE(field.has_focus());
                      // The old number is selected up to its end when the popup opens, so typing
                      // replaces it. Without that, "150" would be added to "100".
                      EXPECT_EQ(field.get_selection_end(), field.get_length());
                      // Opening the popup makes a sound of its own. It is dropped here so that the
                      // single click expected below comes from Enter.
                      vxp::clear_played_sounds();
                      type(window, c.typed);
                      stroke(window, vxp::vk::enter, {});
                      EXPECT_EQ(gadget_of(window).get_dpi(), c.resulting_dpi);
                      EXPECT_EQ(vxp::played_sounds(),
                                std::vector<std::string>{sound_name(zVXSound::click)});
                      EXPECT_TRUE(window.is_page_view_current());
                      EXPECT_FALSE(in_window(window, popup.get_panel()));
                  }
              }));
}

TEST_F(ViewOptionsPopupTest, SingleAndFacingPagesChangeWhatTheGadgetShows) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXViewView& popup = popup_of(window);
                  open(window, "Vlxq001.pdf", 2);
                  zPDF& gadget = gadget_of(window);
                  // The page numbers are asked for after a frame, as the gadget works out what it
                  // shows when it draws.
                  frame(window);
                  // Facing: the even page on the left, the next one on the right.
                  ASSERT_EQ(gadget.get_display_mode(), zPDF::facing_pages);
                  EXPECT_EQ(gadget.get_left_page(), 2);
                  EXPECT_EQ(gadget.get_right_page(), 3);

                  ASSERT_TRUE(open_popup(window, zVXViewKind::view_options));
                  vxp::clear_played_sounds();
                  click(window, *popup.get_single_button());
                  frame(window);
                  EXPECT_EQ(gadget.get_display_mode(), zPDF::single_page);
                  // In single-page mode the page sits in the left slot, and 0 on the right means
                  // no page there.
                  EXPECT_EQ(gadget.get_left_page(), 2);
                  EXPECT_EQ(gadget.get_right_page(), 0);
                  EXPECT_EQ(vxp::played_sounds(),
                            std::vector<std::string>{sound_name(zVXSound::click)});
                  EXPECT_TRUE(window.is_page_view_current());
                  EXPECT_FALSE(in_window(window, popup.get_panel()));

                  // Each choice closes the popup, so it has to be opened again before the next
                  // button can be clicked.
                  ASSERT_TRUE(open_popup(window, zVXViewKind::view_options));
                  click(window, *popup.get_facing_button());
                  frame(window);
                  EXPECT_EQ(gadget.get_display_mode(), zPDF::facing_pages);
                  // Going back to facing pages restores the pair 2 and 3; the detour through
                  // single-page mode does not move the reader to another page.
                  EXPECT_EQ(gadget.get_left_page(), 2);
                  EXPECT_EQ(gadget.get_right_page(), 3);
              }));
}

TEST_F(ViewOptionsPopupTest, TheFitsMakeThePageAsWideOrAsTallAsTheGadget) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXViewView& popup = popup_of(window);
                  open(window, "Vlxq001.pdf", 1);
                  zPDF& gadget = gadget_of(window);
                  // With one page showing, the page's own width and height can be compared
                  // directly with the gadget's.
                  gadget.set_display_mode(zPDF::single_page);
                  frame(window);
                  // One more dot per inch makes the page taller by its height in inches, which is
                  // points / 72. The added 1 makes up for the cut decimals: a page of 800 points
                  // grows by 11.1 pixels, and 12 is used.
                  const int points_per_dpi_height =
                      static_cast<int>(gadget.get_page_height_points() / 72) + 1;
                  const int points_per_dpi_width =
                      static_cast<int>(gadget.get_page_width_points() / 72) + 1;

                  ASSERT_TRUE(open_popup(window, zVXViewKind::view_options));
                  click(window, *popup.get_fit_height_button());
                  frame(window);
                  EXPECT_EQ(gadget.get_fit_mode(), zPDF::fit_height);
                  const int tall = gadget.get_page_height_pixels();
                  // As tall as fits: one more dot per inch would be too tall.
                  EXPECT_LE(tall, gadget.get_height() - 5);
                  // Together with the check above this pins the zoom down from both sides: the
                  // page leaves at least 5 pixels free, and the next higher zoom would not.
                  EXPECT_GT(tall + points_per_dpi_height, gadget.get_height() - 5);
                  // Kept now, since fitting the width changes the gadget's zoom.
                  const int height_dpi = gadget.get_dpi();

                  ASSERT_TRUE(open_popup(window, zVXViewKind::view_options));
                  click(window, *popup.get_fit_width_button());
                  frame(window);
                  EXPECT_EQ(gadget.get_fit_mode(), zPDF::fit_width);
                  const int wide = gadget.get_page_width_pixels();
                  // At the zoom limit the page may stay narrower than the gadget, and one more dot
                  // per inch is not allowed. The two-sided check holds only below that limit.
                  if (gadget.get_dpi() < zPDF::max_dpi) {
                      EXPECT_LE(wide, gadget.get_width() - 5);
                      EXPECT_GT(wide + points_per_dpi_width, gadget.get_width() - 5);
                  }
                  // The width fit must be the larger zoom here, which also proves that the second
                  // button had an effect and did not leave the height fit in place.
                  EXPECT_GT(gadget.get_dpi(), height_dpi) << "the book is wider than it is tall";
              }));
}

TEST_F(ViewOptionsPopupTest, TheKeyboardsViewShortcutsAreThePopupsButtons) {
    int printed = 0;
    // Installed before the window runs, and counted so that a shortcut that printed twice would be
    // noticed.
    zVXViewView::set_print_request([&](zVXPDFView& page) {
        ++printed;
        EXPECT_TRUE(page.has_document());
    });
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open(window, "Vlxq001.pdf", 1);
                  zPDF& gadget = gadget_of(window);
                  vxp::clear_played_sounds();
                  // The popup is not opened in this test: the shortcuts work from the page view.
                  // Digit 1 asks for a single page and digit 2 for facing pages, so the display
                  // mode is changed and then changed back.
                  stroke(window, vxp::vk::digit_0 + 1, {vxp::vk::control});
                  EXPECT_EQ(gadget.get_display_mode(), zPDF::single_page);
                  stroke(window, 'H', {vxp::vk::control});
                  EXPECT_EQ(gadget.get_fit_mode(), zPDF::fit_height);
                  stroke(window, 'W', {vxp::vk::control});
                  EXPECT_EQ(gadget.get_fit_mode(), zPDF::fit_width);
                  stroke(window, vxp::vk::digit_0 + 2, {vxp::vk::control});
                  EXPECT_EQ(gadget.get_display_mode(), zPDF::facing_pages);
                  stroke(window, 'P', {vxp::vk::control});
                  EXPECT_EQ(printed, 1);
                  // Five keystrokes give five sounds, one for each button pressed. An extra sound
                  // would mean that a shortcut had also opened the popup.
                  EXPECT_EQ(vxp::played_sounds().size(), 5u);
                  EXPECT_TRUE(window.is_page_view_current());
              }));
}

TEST_F(ViewOptionsPopupTest, PrintHandsThePageViewToThePrintRequest) {
    std::vector<bool> popup_gone;
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXViewView& popup = popup_of(window);
                  // Set inside the session because the lambda needs this window and its popup. The
                  // request must receive the window's own page view, which is checked by address.
                  zVXViewView::set_print_request([&](zVXPDFView& page) {
                      EXPECT_EQ(&page, window.get_page_view());
                      // What is stored is whether the panel is still in the window, so true means
                      // the popup has not gone yet.
                      popup_gone.push_back(in_window(window, popup.get_panel()));
                  });
                  open(window, "Vlxq001.pdf", 1);
                  ASSERT_TRUE(open_popup(window, zVXViewKind::view_options));
                  click(window, *popup.get_print_button());
                  EXPECT_TRUE(window.is_page_view_current());
                  EXPECT_FALSE(in_window(window, popup.get_panel()));
              }));
    // Comparing with a list of one value also shows that the request was made exactly once.
    EXPECT_EQ(popup_gone, std::vector<bool>{true}) << "printing runs before the popup goes";
}

TEST_F(ViewOptionsPopupTest, ItRisesOutOfItsButton) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXViewView& popup = popup_of(window);
                  open(window, "Vlxq001.pdf", 1);
                  const zVXButton& button = *window.get_chrome()->get_view_options_button();
                  // Shown directly and not through open_popup(), so that the slide is still at its
                  // start and can be stepped through below.
                  window.show_view(zVXViewKind::view_options);
                  std::vector<int> tops, heights;
                  for (int i = 0; i < 2; ++i) {
                      // Each call passes one full step, so the extents are 80 and then 140, the
                      // end of the slide.
                      popup.draw(80);
                      tops.push_back(popup.get_panel()->get_y());
                      heights.push_back(popup.get_panel()->get_height());
                  }
                  // The top moves up by the extent while the height grows by the same amount, so
                  // the lower edge stays on the button's top: y - 80 + 80 and y - 140 + 140 are
                  // both y.
                  EXPECT_EQ(tops, (std::vector<int>{button.get_y() - 80, button.get_y() - 140}));
                  EXPECT_EQ(heights, (std::vector<int>{80, 140}));
                  // Sideways nothing slides: the panel stands 36 pixels left of the button and is
                  // as wide as its background picture.
                  EXPECT_EQ(popup.get_panel()->get_x(), button.get_x() - 36);
                  EXPECT_EQ(popup.get_panel()->get_width(), popup.get_background()->get_width());
              }));
}

}  // namespace
