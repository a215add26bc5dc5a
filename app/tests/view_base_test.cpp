/*
 * Drives the base classes of the main window's views inside a running window and checks placement,
 * the popup slide, switching between views and copying. The fixture plugs in recording views, then
 * swaps two of them for a small popup class whose overrides write to a shared log. The maker
 * functions leave each popup in a table, where the test bodies pick it up. Tests switch views
 * through show_view() and pass elapsed milliseconds to draw() by hand, so a slide advances without
 * real time. A document has to be open before a popup will appear.
 */
#include "app/view_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/page_view.h"
#include "app/tests/main_window_support.h"
#include "archive/article.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "pdfview/pdf_gadget.h"
#include "ui/draw_group.h"
#include "ui/draw_rectangle.h"

namespace {

using namespace main_window_test;

// A popup as the go-to and view-options popups are: step 80, full extent 140.
std::vector<std::string> popup_log;
class TestPopup : public zVXPopupViewBase {
public:
    // The panel set here is what the base puts into the window and takes out again, so tests look
    // for that pointer to see whether the popup is on screen.
    TestPopup(zVXMainWindow& window, std::string name)
        : zVXPopupViewBase(window, 80, 140), name_(std::move(name)) {
        set_panel(new zViewport(0, 0, 60, 0));
    }
    // Called once the full extent is reached, after the extent change that reached it: the log
    // shows "go_to 140" and then "go_to open".
    void on_open() override { popup_log.push_back(name_ + " open"); }
    // Receives the new extent after each step in both directions, including the final 0 of a
    // closing slide.
    void on_extent_changed(int extent) override {
        popup_log.push_back(name_ + " " + std::to_string(extent));
    }
    // Logged first, then passed on. The base call must stay, since it takes the panel out of the
    // window and resets the slide.
    void hide() override {
        popup_log.push_back(name_ + " hide");
        zVXPopupViewBase::hide();
    }

private:
    std::string name_;
};

// Indexed by view kind and filled by make_popup() when a window builds its views. The entries are
// plain pointers for the tests' use; a later session overwrites them with its own popups.
TestPopup* popups[vx_view_kind_count] = {};
// A view maker is a plain function that gets just the window, so the kind is built in as a
// template argument. It selects both the log name and the slot in the table.
template <zVXViewKind kind>
zVXViewBase* make_popup(zVXMainWindow& window) {
    auto* popup = new TestPopup(window, kind_names[static_cast<int>(kind)]);
    popups[static_cast<int>(kind)] = popup;
    return popup;
}

class ViewBaseTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        popup_log.clear();
        // Has to come before the two set_view_maker() calls. They replace the recording makers for
        // go_to and view_options, and the reverse order would put the recorders back.
        plug_recording_views();
        set_view_maker(zVXViewKind::go_to, &make_popup<zVXViewKind::go_to>);
        set_view_maker(zVXViewKind::view_options, &make_popup<zVXViewKind::view_options>);
        write_ini("");
    }
    static void open_manual(zVXMainWindow& window) {
        zVXPDFView& page = *window.get_page_view();
        // Entry 1 of the browse tree has to be an issue for the page view to open it. The cast
        // gives null for another kind of record, and the assertion stops the helper before it is
        // used.
        auto* manual = dynamic_cast<zVXIssue*>(window.get_browse_tree()->get(1));
        ASSERT_NE(manual, nullptr);
        ASSERT_TRUE(page.open_issue_record(*manual, 1));
        // Opening the record does not by itself make the page view current; showing it does. Popup
        // tests need both.
        page.show();
        ASSERT_TRUE(window.is_page_view_current());
    }
    // Compares pointers among the root's direct children. A drawable nested inside another group
    // is not found.
    static bool in_window(zVXMainWindow& window, const zDrawBase* drawable) {
        for (zUInt32 i = 0; i < window.get_root().get_count(); ++i)
            if (window.get_root().get_at(i) == drawable) return true;
        return false;
    }
};

// At the minimum size the content rectangle is 686 x 440 from (49, 71): right 735, half 343.
struct XCase {
    // Position across the chosen area: 0 is its left edge and 1 its right edge.
    double fraction;
    int page;
    int x;
};

TEST_F(ViewBaseTest, PositionsFollowTheContentRectangle) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  const zVXContentRect& r = window.get_content_rect();
                  // These numbers are asserted first because each expected position below is
                  // worked out from them. A changed layout then fails here and not in a dozen
                  // puzzling places.
                  ASSERT_EQ(r.left, 49);
                  ASSERT_EQ(r.top, 71);
                  ASSERT_EQ(r.width, 686);
                  ASSERT_EQ(r.height, 440);
                  ASSERT_EQ(r.right, 735);
                  zVXViewBase& view = *window.get_options_view();
                  // On the left page 0.5 gives 49 + 171.5, cut to 220. On the right page 564
                  // equals 735 less 171, the truncated half page; counting from the spine at 392
                  // would give 563. The whole spread uses the full width: 49 + 343 = 392.
                  const XCase cases[] = {
                      {0.5, zVXViewBase::right_page, 564},  // the right page's middle
                      {0.0, zVXViewBase::right_page, 392},  // its spine side
                      {1.0, zVXViewBase::right_page, 735},
                      {0.5, zVXViewBase::whole_spread, 392},
                      {1.0, zVXViewBase::whole_spread, 735},
                      {0.0, zVXViewBase::left_page, 49},
                      {0.5, zVXViewBase::left_page, 220},
                      {0.999, zVXViewBase::left_page, 391},  // truncated, not rounded
                      {0.5, 7, 220},                         // any other page is the left one
                  };
                  for (const XCase& c : cases)
                      EXPECT_EQ(view.get_x(c.fraction, c.page), c.x)
                          << c.fraction << " on page " << c.page;
                  // Height has no page argument, as both pages share it: 71 + 0.5 * 440 = 291, and
                  // the bottom edge is 71 + 440 = 511.
                  EXPECT_EQ(view.get_y(0.0), 71);
                  EXPECT_EQ(view.get_y(0.5), 291);
                  EXPECT_EQ(view.get_y(1.0), 511);
              }));
}

struct PlaceCase {
    const char* name;
    // Zero or more is a fraction of the content rectangle; below zero, the value without its sign
    // is a pixel position.
    double fx, fy;
    // Anchor 0 puts the drawable's near edge on the point, 1 its centre and 2 its far edge. Page 2
    // in the table is the right page, 1 the whole spread and 0 the left page.
    int x_anchor, y_anchor, page;
    int x, y;
};

TEST_F(ViewBaseTest, PlaceAnchorsTheDrawableAndTakesNegativeFractionsAsPixels) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXViewBase& view = *window.get_options_view();
                  // Pixel positions lose their decimals before the anchor is applied: -12.7
                  // becomes 12, and centring a width of 40 gives 12 - 20 = -8, so a result may lie
                  // outside the window. Half of 11 counts as 5. The last case pins down that 0.0
                  // means the rectangle's corner and not pixel 0.
                  const PlaceCase cases[] = {
                      {"absolute", -12.7, -3.9, 0, 0, 0, 12, 3},
                      {"absolute, centred", -12.7, -30.2, 1, 1, 0, 12 - 20, 30 - 5},
                      {"absolute, far edge", -100.0, -50.0, 2, 2, 0, 60, 39},
                      {"fractions, start", 0.5, 0.5, 0, 0, 2, 564, 291},
                      {"fractions, centre", 0.5, 0.5, 1, 1, 1, 392 - 20, 291 - 5},
                      {"fractions, end", 1.0, 1.0, 2, 2, 2, 735 - 40, 511 - 11},
                      {"zero is a fraction", 0.0, 0.0, 0, 0, 0, 49, 71},
                  };
                  for (const PlaceCase& c : cases) {
                      SCOPED_TRACE(c.name);
                      // 40 x 11: the centre anchor halves with truncation.
                      zDrawRectangle box(0, 0, 40, 11, zColour(0, 0, 0), true);
                      view.place(&box, c.fx, c.fy, c.x_anchor, c.y_anchor, c.page);
                      EXPECT_EQ(box.get_x(), c.x);
                      EXPECT_EQ(box.get_y(), c.y);
                  }
                  zDrawRectangle box(0, 0, 1, 1, zColour(0, 0, 0), true);
                  // The last argument chooses the width a fraction refers to. False takes one
                  // page, 0.5 * 343 cut to 171; true takes the spread, 0.5 * 686 = 343. Height
                  // refers to 440 in both cases.
                  view.size(&box, 0.5, 0.25, false);
                  EXPECT_EQ(box.get_width(), 171);
                  EXPECT_EQ(box.get_height(), 110);
                  view.size(&box, 0.5, 1.0, true);
                  EXPECT_EQ(box.get_width(), 343);
                  EXPECT_EQ(box.get_height(), 440);
                  // Nothing to place is nothing done.
                  view.place(nullptr, 0.5, 0.5, 0, 0, 0);
                  view.size(nullptr, 0.5, 0.5, true);
              }));
}

TEST_F(ViewBaseTest, APopupDoesNothingWithoutAnOpenDocument) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXViewBase* before = window.get_current_view();
                  // Starting the window may already have played something. Clearing the list makes
                  // the later check speak about show_view() alone.
                  vxp::clear_played_sounds();
                  window.show_view(zVXViewKind::go_to);
                  TestPopup& popup = *popups[static_cast<int>(zVXViewKind::go_to)];
                  // The refusal leaves no trace: the current view stays, the popup does not start
                  // to slide, its panel stays out of the window and no sound is heard.
                  EXPECT_EQ(window.get_current_view(), before);
                  EXPECT_EQ(popup.get_state(), zVXPopupViewBase::still);
                  EXPECT_FALSE(in_window(window, popup.get_panel()));
                  EXPECT_TRUE(vxp::played_sounds().empty());
              }));
}

TEST_F(ViewBaseTest, APopupSlidesOpenAndShutByElapsedTime) {
    EXPECT_EQ(
        0, session([&](zVXMainWindow& window) {
            open_manual(window);
            TestPopup& popup = *popups[static_cast<int>(zVXViewKind::go_to)];
            vxp::clear_played_sounds();
            window.show_view(zVXViewKind::go_to);
            // The popup becomes the current view as soon as it is asked for, while its extent is
            // still 0. The slide itself starts with the first full step.
            EXPECT_EQ(window.get_current_view(), &popup);
            EXPECT_TRUE(in_window(window, popup.get_panel()));
            EXPECT_EQ(popup.get_state(), zVXPopupViewBase::opening);
            EXPECT_EQ(vxp::played_sounds(), std::vector<std::string>{"resource 117"});
            // 40 + 39 ms: not yet a step; the 80th millisecond is.
            popup.draw(40);
            // Frame times add up between steps: 40 + 39 = 79 falls one short of 80, so the extent
            // stays 0 until the next millisecond.
            popup.draw(39);
            EXPECT_EQ(popup.get_extent(), 0);
            popup.draw(1);
            EXPECT_EQ(popup.get_extent(), 80);
            EXPECT_EQ(popup.get_accumulator(), 0);
            // A long frame is still one step.
            popup.draw(500);
            // Of the 500 ms one step is taken, and 80 + 80 = 160 is held at the full extent of
            // 140. A slow frame thus cannot make the popup jump through several steps.
            EXPECT_EQ(popup.get_extent(), 140);
            EXPECT_EQ(popup.get_state(), zVXPopupViewBase::still);
            // An open popup ignores further time. The log checked next has no entry from this
            // call.
            popup.draw(80);
            EXPECT_EQ(popup_log, (std::vector<std::string>{"go_to 80", "go_to 140", "go_to open"}));
            // Its button again: it closes in two steps, 60 and shut.
            popup_log.clear();
            // Asking for the popup that is already open closes it, so one button serves for both
            // directions.
            window.show_view(zVXViewKind::go_to);
            EXPECT_EQ(popup.get_state(), zVXPopupViewBase::closing);
            popup.draw(80);
            EXPECT_EQ(popup.get_extent(), 60);
            EXPECT_EQ(window.get_current_view(), &popup);
            // From 60 a step of 80 would pass zero; the extent stops at 0, is reported once, and
            // then hide() runs and the page view becomes current again.
            popup.draw(80);
            EXPECT_EQ(popup_log, (std::vector<std::string>{"go_to 60", "go_to 0", "go_to hide"}));
            EXPECT_TRUE(window.is_page_view_current());
            EXPECT_FALSE(in_window(window, popup.get_panel()));
            EXPECT_EQ(popup.get_state(), zVXPopupViewBase::still);
            EXPECT_EQ(popup.get_extent(), 0);
        }));
}

TEST_F(ViewBaseTest, AnotherPopupReplacesTheOpenOneAtOnce) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open_manual(window);
                  TestPopup& go_to = *popups[static_cast<int>(zVXViewKind::go_to)];
                  TestPopup& view = *popups[static_cast<int>(zVXViewKind::view_options)];
                  window.show_view(zVXViewKind::go_to);
                  // One step leaves the first popup half open, so the replacement is tested in the
                  // middle of a slide.
                  go_to.draw(80);
                  popup_log.clear();
                  window.show_view(zVXViewKind::view_options);
                  // A lone hide entry shows that the old popup skips its closing slide. Otherwise
                  // two popups would be moving at once.
                  EXPECT_EQ(popup_log, std::vector<std::string>{"go_to hide"});
                  EXPECT_EQ(go_to.get_state(), zVXPopupViewBase::still);
                  // Back at 0, so the next opening starts from the beginning and not from the 80
                  // where it was cut off.
                  EXPECT_EQ(go_to.get_extent(), 0);
                  EXPECT_FALSE(in_window(window, go_to.get_panel()));
                  EXPECT_EQ(window.get_current_view(), &view);
                  EXPECT_EQ(view.get_state(), zVXPopupViewBase::opening);
                  EXPECT_TRUE(in_window(window, view.get_panel()));
                  // Escape's close is the closing slide.
                  view.close();
                  // The second popup has not been drawn yet, so this also shows that a popup can
                  // be turned round before its first step.
                  EXPECT_EQ(view.get_state(), zVXPopupViewBase::closing);
              }));
}

TEST_F(ViewBaseTest, APanelViewHidesThePageViewAndThePageViewComesBack) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open_manual(window);
                  zVXPDFView& page = *window.get_page_view();
                  EXPECT_TRUE(in_window(window, page.get_gadget()));
                  // Browse is a full panel view and not a popup, so it takes the page view's
                  // place: the page gadget leaves the window until the page view is shown again.
                  window.show_view(zVXViewKind::browse);
                  EXPECT_FALSE(page.is_shown());
                  EXPECT_FALSE(in_window(window, page.get_gadget()));
                  EXPECT_EQ(window.get_current_view(), window.get_browse_view());
                  page.show();
                  EXPECT_TRUE(page.is_shown());
                  EXPECT_TRUE(window.is_page_view_current());
                  EXPECT_EQ(view_log.back(), "browse hide");
              }));
}

TEST_F(ViewBaseTest, NewInstanceOfTheBasesFollowsTheirRules) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  try {
                      // Naming the class in the call bypasses the override of the real view, so
                      // the base's own version runs. It must throw with severity 4; the delete
                      // merely covers the case where it returns an object.
                      delete window.get_options_view()->zVXViewBase::new_instance(1);
                      ADD_FAILURE() << "the abstract base made an instance";
                  } catch (const zSimpleEx& e) {
                      EXPECT_STREQ(e.get_message().c_str(),
                                   "zVXViewBase - new_instance cannot be called for an abstract "
                                   "class!");
                      EXPECT_EQ(e.get_severity(), 4);
                  }
                  TestPopup& popup = *popups[static_cast<int>(zVXViewKind::go_to)];
                  // The result is held in a smart pointer because the caller owns it. What comes
                  // back is the popup base itself, not a TestPopup.
                  std::unique_ptr<zObjectBase> copy(popup.zVXPopupViewBase::new_instance(1));
                  auto* twin = dynamic_cast<zVXPopupViewBase*>(copy.get());
                  ASSERT_NE(twin, nullptr);
                  EXPECT_EQ(twin->get_step(), 80);
                  EXPECT_EQ(twin->get_full_extent(), 140);
                  // Both popups point to the same panel. The copy therefore must not delete it, or
                  // the original would be left with a dangling pointer.
                  EXPECT_EQ(twin->get_panel(), popup.get_panel());
                  copy.reset();  // the copy does not delete the panel
                  EXPECT_NE(popup.get_panel(), nullptr);
                  try {
                      // An argument of 0 means there is no object to fill, and that is refused by
                      // exception here too.
                      delete popup.zVXPopupViewBase::new_instance(0);
                      ADD_FAILURE() << "no exception";
                  } catch (const zSimpleEx& e) {
                      EXPECT_STREQ(e.get_message().c_str(),
                                   "zVXPopupViewBase - data in new_instance not allocated");
                  }
              }));
}

}  // namespace
