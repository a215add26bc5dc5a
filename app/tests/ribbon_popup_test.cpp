// The ribbon popup in the real main window, with the real bookmark view: its texts (the page
// less 2), its slide in from the left, and the bookmark Enter adds.

#include "app/ribbon_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bookmark_view.h"
#include "app/tests/bookmark_test_support.h"
#include "app/tests/popup_test_support.h"
#include "foundation/values.h"
#include "gadgets/edit_line.h"
#include "gadgets/tree.h"
#include "platform/audio.h"
#include "tools/mkarchive/issue_numbers.h"

namespace {

using namespace popup_test;

// The test bodies run inside session(), which hands them the main window and whose result must be
// 0. An ASSERT that fails in such a lambda leaves the lambda alone, not the test, so checks that
// belong after the session would still run.
class RibbonPopupTest : public PopupFixture {
protected:
    // The maker is registered before the test body starts a session, so it is already in place
    // when the window asks for its bookmark view.
    void SetUp() override {
        PopupFixture::SetUp();
        set_view_maker(zVXViewKind::bookmarks, &make_bookmark_view);
    }
    static zVXRibbonView& popup_of(zVXMainWindow& window) {
        auto* popup = dynamic_cast<zVXRibbonView*>(window.get_ribbon_popup());
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
    // Gives the bookmark tree as one line of text, so that a test compares groups, names, titles,
    // pages and dates in a single check. A window whose view is not a zVXBookmarkView gives a
    // marker text, which then shows up in the failed comparison.
    static std::string bookmarks(zVXMainWindow& window) {
        auto* view = dynamic_cast<zVXBookmarkView*>(window.get_bookmark_view());
        return view != nullptr ? bookmark_test::tree_outline(view->get_tree()) : "<no view>";
    }
    static std::string text(const zText& t) { return t.get_text().c_str(); }
};

// Pairs the page opened in the document with the text the popup must show. The text is the page
// less 2, so page 12 gives "10" and page 2 gives "0"; page 1 would be -1 and gives a single space
// instead.
struct PageTextCase {
    int page;
    const char* shown;
};

TEST_F(RibbonPopupTest, ItShowsTheIssueThePrintedPageAndTheDate) {
    const PageTextCase cases[] = {{1, " "}, {2, "0"}, {3, "1"}, {12, "10"}, {60, "58"}};
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXRibbonView& popup = popup_of(window);
                  for (const PageTextCase& c : cases) {
                      SCOPED_TRACE(c.page);
                      open(window, long_document, c.page);
                      // The clock is read on both sides of the opening, because midnight may pass
                      // between them; the popup's date has to equal one of the two.
                      const std::string before = zTime().to_string().c_str();
                      ASSERT_TRUE(open_popup(window, zVXViewKind::ribbon));
                      const std::string after = zTime().to_string().c_str();
                      EXPECT_EQ(text(popup.get_page_text()), c.shown);
                      EXPECT_EQ(text(popup.get_issue_text()), "#60");
                      const std::string date = text(popup.get_date_text());
                      EXPECT_TRUE(date == before || date == after) << date;
                      EXPECT_EQ(date.size(), 10u) << "the program's date format";
                      EXPECT_TRUE(popup.get_name_field().has_focus());
                      EXPECT_TRUE(popup.get_name_field().is_empty());
                      // The popup is hidden and the page view made current again, so that the next
                      // case opens the popup afresh and its text is worked out for the new page.
                      popup.hide();
                      window.set_current_view(window.get_page_view());
                  }
              }));
}

// The expected numbers follow from a move of 160 pixels per draw(80) over a panel 380 wide.
// Opening, the extent goes 0, 160, 320 and then stops at 380, where 480 would pass the end.
// Closing, it goes 220, 60 and then runs out. The content's x is the extent less 380, so 160 gives
// -220: the right end of the content comes into sight first.
TEST_F(RibbonPopupTest, ItSlidesInFromTheLeftInThreeStepsAndOutInThree) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXRibbonView& popup = popup_of(window);
                  open(window, long_document, 12);
                  // Showing the view just starts the slide; the first record, made before any
                  // draw, must still find an extent of 0.
                  window.show_view(zVXViewKind::ribbon);
                  const zVXContentRect& content = window.get_content_rect();
                  EXPECT_EQ(popup.get_panel()->get_x(), content.centre_x);
                  EXPECT_EQ(popup.get_panel()->get_y(), content.top + 5);
                  EXPECT_EQ(popup.get_panel()->get_width(), 380);
                  EXPECT_EQ(popup.get_panel()->get_height(), 17);
                  std::vector<int> extents, offsets;
                  auto record = [&] {
                      extents.push_back(popup.get_extent());
                      offsets.push_back(popup.get_content().get_x());
                  };
                  record();
                  for (int i = 0; i < 3; ++i) {
                      popup.draw(80);
                      record();
                  }
                  EXPECT_EQ(popup.get_state(), zVXPopupViewBase::still);
                  window.show_view(zVXViewKind::ribbon);  // its button again
                  for (int i = 0; i < 2; ++i) {
                      popup.draw(80);
                      record();
                  }
                  // With 60 pixels left the popup is still the current view. The third closing
                  // draw is the one that brings the page view back and takes the panel out of the
                  // window, so no extent is recorded after it.
                  EXPECT_EQ(window.get_current_view(), &popup);
                  popup.draw(80);
                  EXPECT_TRUE(window.is_page_view_current());
                  EXPECT_FALSE(in_window(window, popup.get_panel()));
                  EXPECT_EQ(extents, (std::vector<int>{0, 160, 320, 380, 220, 60}));
                  EXPECT_EQ(offsets, (std::vector<int>{-380, -220, -60, 0, -160, -320}));
              }));
}

TEST_F(RibbonPopupTest, EnterAddsABookmarkOfTheCurrentPage) {
    const std::string title = mkarchive::issue_long_title(60);
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXRibbonView& popup = popup_of(window);
                  open(window, long_document, 12);
                  const std::string empty = bookmarks(window);

                  // An empty name adds nothing and plays nothing.
                  ASSERT_TRUE(open_popup(window, zVXViewKind::ribbon));
                  // Sounds played while the document and the popup were opened are dropped here,
                  // so that the list holds just what follows. It isn't cleared again before the
                  // second Enter, so the single click expected below also shows that typing the
                  // name was silent.
                  vxp::clear_played_sounds();
                  stroke(window, vxp::vk::enter, {});
                  EXPECT_EQ(bookmarks(window), empty);
                  EXPECT_TRUE(vxp::played_sounds().empty());
                  EXPECT_EQ(popup.get_state(), zVXPopupViewBase::still);

                  type(window, "Mine");
                  // The date is taken from the popup before Enter, so the bookmark is compared
                  // with what the popup showed and not with a clock read later.
                  const std::string date = text(popup.get_date_text());
                  stroke(window, vxp::vk::enter, {});
                  // The page gadget's own page number, not the printed one.
                  EXPECT_EQ(bookmarks(window), "Vellix Magazine Bookmarks(First Group [Mine|" +
                                                   title + "|12|" + date + "])");
                  EXPECT_EQ(vxp::played_sounds(),
                            std::vector<std::string>{sound_name(zVXSound::click)});
                  EXPECT_EQ(popup.get_state(), zVXPopupViewBase::closing) << "it slides shut";
              }));
}

// The manual has no issue title, so the bookmark carries "Online Manual" in its place. The popup
// shows a blank for page 1, yet the bookmark still stores page 1.
TEST_F(RibbonPopupTest, ABookmarkOfTheManualNamesTheOnlineManual) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open(window, "Manual.pdf", 1);
                  ASSERT_TRUE(open_popup(window, zVXViewKind::ribbon));
                  zVXRibbonView& popup = popup_of(window);
                  EXPECT_EQ(text(popup.get_page_text()), " ");
                  type(window, "Help");
                  const std::string date = text(popup.get_date_text());
                  stroke(window, vxp::vk::enter, {});
                  EXPECT_EQ(
                      bookmarks(window),
                      "Vellix Magazine Bookmarks(First Group [Help|Online Manual|1|" + date + "])");
              }));
}

// With no document open the request to show the popup is ignored: the current view stays the same
// object and the panel isn't put into the window.
TEST_F(RibbonPopupTest, ItDoesNothingWithoutADocument) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXViewBase* before = window.get_current_view();
                  window.show_view(zVXViewKind::ribbon);
                  EXPECT_EQ(window.get_current_view(), before);
                  EXPECT_FALSE(in_window(window, popup_of(window).get_panel()));
              }));
}

struct ColourCase {
    double red, green, blue;
    int r, g, b;
};

TEST(RibbonColour, FractionsAreTruncatedToEightBits) {
    const ColourCase cases[] = {
        {1.0, 1.0, 0.0, 255, 255, 0},
        {0.5, 0.999, 0.0, 127, 254, 0},
        {0.0, 0.1, 0.2, 0, 25, 51},
    };
    for (const ColourCase& c : cases) {
        const zColour colour = colour_from_fractions(c.red, c.green, c.blue);
        EXPECT_EQ(colour.get_red(), c.r);
        EXPECT_EQ(colour.get_green(), c.g);
        EXPECT_EQ(colour.get_blue(), c.b);
    }
}

}  // namespace
