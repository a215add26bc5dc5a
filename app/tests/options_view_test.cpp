// The options view: every option changed through its gadget and OK, written to the settings
// file at once, read back by the next run; the two numbers clamped; Cancel and leaving drop the
// changes; and the effects where they show: sounds fall silent, the page gadget draws its text
// with or without smoothing, the maximum caps a search.

#include "app/options_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/options.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "app/tests/dialog_support.h"
#include "app/tests/main_window_support.h"
#include "app/updater.h"
#include "archive/article.h"
#include "archive/constraint.h"
#include "archive/search_engine.h"
#include "gadgets/edit_line.h"
#include "gadgets/toggle.h"
#include "pdfview/pdf_gadget.h"
#include "platform/audio.h"
#include "system/application.h"

namespace {

using namespace main_window_test;
using namespace dialog_test;
namespace vk = vxp::vk;

// Takes the length from the zString rather than stopping at a zero byte, and gives the checks a
// type that compares and prints by content.
std::string s(const zString& text) {
    return std::string(text.c_str(), text.length());
}

// Each test hands its steps to session() as a function of the main window and expects 0 back.
// Settings reach a later session through the settings file, with restart() called in between.
class OptionsViewTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        plug_recording_views();
        // Comes after plug_recording_views() so that the real options view is the maker left
        // registered for this kind; options_of() depends on it.
        set_view_maker(zVXViewKind::options, &make_options_view);
        // The starting point the tests count on: one click on a toggle turns Resume on and Sounds
        // or PrintImages off, and a dropped change must lead back to these values.
        write_ini("Sounds=on\nResume=off\nPrintImages=on\nSearchCount=10\nMaxSearch=300\n");
    }
    static zVXOptionsView& options_of(zVXMainWindow& window) {
        // The cast is unchecked and holds only because SetUp registered make_options_view for this
        // kind.
        return *static_cast<zVXOptionsView*>(window.get_options_view());
    }
    // Posts the click and then pumps the messages, so its effects can be checked on the next line.
    static void click(zVXMainWindow& window, const zDrawBase& drawable) {
        post_click(window, drawable);
        pump_messages(false, 0);
    }
    // The click gives the line the focus, Ctrl+A selects the old text and Backspace removes it, so
    // the new text replaces the old instead of joining it. An empty text therefore leaves the line
    // empty, which the "results empty" case needs.
    static void type_into(zVXMainWindow& window, zEditLine& line, const char* text) {
        post_click(window, line);
        post_key(window, vk::letter_a, {vk::control});
        post_key(window, vk::back);
        post_text(window, text);
        pump_messages(false, 0);
    }
    // The page view over the manual (browse-tree element 1), drawn.
    static zPDF& open_manual(zVXMainWindow& window) {
        zVXPDFView& page = *window.get_page_view();
        auto* manual = dynamic_cast<zVXIssue*>(window.get_browse_tree()->get(1));
        // A function that returns a value cannot use ASSERT, so the null case is reported here and
        // the use of the pointer is guarded separately.
        EXPECT_NE(manual, nullptr);
        if (manual != nullptr) {
            EXPECT_TRUE(page.open_issue_record(*manual, 1));
        }
        page.show();
        // The tick draws the shown page, so the caller gets a gadget that has already been through
        // a frame.
        window.tick();
        return *page.get_gadget();
    }
};

// The cases share one session and are not reset, so each starts from what the one before it saved.
// A second case for the same toggle would flip it back.
TEST_F(OptionsViewTest, EveryOptionIsWrittenAtOnceReadBackAndTheNumbersClamped) {
    struct Case {
        const char* name;
        // Edits the gadget only; the loop presses OK.
        std::function<void(zVXMainWindow&, zVXOptionsView&)> change;
        const char* section;
        const char* key;
        const char* stored;
        // The gadget's state when the view is shown again (toggles 0/1, lines their text).
        std::function<std::string(zVXOptionsView&)> shown;
        const char* shown_value;
    };
    // The table is built before there is a window or a view, so the helpers capture which getter
    // to call and receive the view when the case runs.
    auto toggle = [](zToggle* (zVXOptionsView::*which)() const) {
        return [which](zVXMainWindow& w, zVXOptionsView& v) { click(w, *(v.*which)()); };
    };
    // Turns the state into "0" or "1" so that toggles and edit lines can be compared through the
    // same string field.
    auto state = [](zToggle* (zVXOptionsView::*which)() const) {
        return [which](zVXOptionsView& v) { return std::to_string((v.*which)()->get_state()); };
    };
    // Only the pointer is captured, which is enough because the texts passed in are literals.
    auto history = [](const char* text) {
        return [text](zVXMainWindow& w, zVXOptionsView& v) {
            type_into(w, *v.get_history_line(), text);
        };
    };
    auto results = [](const char* text) {
        return [text](zVXMainWindow& w, zVXOptionsView& v) {
            type_into(w, *v.get_results_line(), text);
        };
    };
    auto history_text = [](zVXOptionsView& v) { return s(v.get_history_line()->get_text()); };
    auto results_text = [](zVXOptionsView& v) { return s(v.get_results_line()->get_text()); };
    // The history count is held to 1 to 25, with 0 and text that is no number giving 10: "30" is
    // stored as 25 and "abc" as 10. The maximum results are held to 1 to 300, with 0 and an empty
    // line giving 100: "500" is stored as 300. The last row for each number matters too, since the
    // next session expects to find 10 and 1.
    const Case cases[] = {
        {"resume on", toggle(&zVXOptionsView::get_resume_toggle), "COMMON", "Resume", "on",
         state(&zVXOptionsView::get_resume_toggle), "1"},
        {"sounds off", toggle(&zVXOptionsView::get_sounds_toggle), "COMMON", "Sounds", "off",
         state(&zVXOptionsView::get_sounds_toggle), "0"},
        {"smoothing off", toggle(&zVXOptionsView::get_font_smoothing_toggle), "Options",
         "FontSmoothing", "0", state(&zVXOptionsView::get_font_smoothing_toggle), "0"},
        {"print images off", toggle(&zVXOptionsView::get_print_images_toggle), "COMMON",
         "PrintImages", "off", state(&zVXOptionsView::get_print_images_toggle), "0"},
        {"history 7", history("7"), "COMMON", "SearchCount", "7", history_text, "7"},
        {"history 0", history("0"), "COMMON", "SearchCount", "10", history_text, "10"},
        {"history 30", history("30"), "COMMON", "SearchCount", "25", history_text, "25"},
        {"history 25", history("25"), "COMMON", "SearchCount", "25", history_text, "25"},
        {"history 1", history("1"), "COMMON", "SearchCount", "1", history_text, "1"},
        {"history abc", history("abc"), "COMMON", "SearchCount", "10", history_text, "10"},
        {"results 250", results("250"), "COMMON", "MaxSearch", "250", results_text, "250"},
        {"results 0", results("0"), "COMMON", "MaxSearch", "100", results_text, "100"},
        {"results 500", results("500"), "COMMON", "MaxSearch", "300", results_text, "300"},
        {"results 999999", results("999999"), "COMMON", "MaxSearch", "300", results_text, "300"},
        {"results empty", results(""), "COMMON", "MaxSearch", "100", results_text, "100"},
        {"results 1", results("1"), "COMMON", "MaxSearch", "1", results_text, "1"},
    };
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXOptionsView& view = options_of(window);
                  for (const Case& c : cases) {
                      SCOPED_TRACE(c.name);
                      window.show_view(zVXViewKind::options);
                      // A failed ASSERT returns from this function only, so the cases after it are
                      // skipped but the session still ends normally.
                      ASSERT_TRUE(view.is_shown());
                      window.tick();
                      c.change(window, view);
                      click(window, *view.get_ok_button());
                      EXPECT_FALSE(view.is_shown());
                      // Read straight after OK and before the session ends, which shows that the
                      // value does not wait for the program to close.
                      EXPECT_EQ(ini_value(c.section, c.key), c.stored);
                      // Showing the view again loads the gadgets from the options, so a typed 30
                      // must now appear as 25.
                      window.show_view(zVXViewKind::options);
                      EXPECT_EQ(c.shown(view), c.shown_value);
                      // Leaves the view hidden, so the next case begins by showing it afresh.
                      view.close();
                  }
              }));
    // The next run reads what the last one wrote.
    restart();
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  // The view has not been shown in this session, yet its gadgets must already hold
                  // the stored values.
                  zVXOptionsView& view = options_of(window);
                  EXPECT_EQ(view.get_resume_toggle()->get_state(), 1);
                  EXPECT_EQ(view.get_sounds_toggle()->get_state(), 0);
                  EXPECT_FALSE(view.get_sounds());
                  EXPECT_EQ(view.get_font_smoothing_toggle()->get_state(), 0);
                  EXPECT_EQ(vx_font_smoothing, 0);
                  EXPECT_EQ(view.get_print_images_toggle()->get_state(), 0);
                  // Left by the "history abc" case, as the 1 below is by "results 1".
                  EXPECT_EQ(s(view.get_history_line()->get_text()), "10");
                  EXPECT_EQ(s(view.get_results_line()->get_text()), "1");
              }));
    // The flag is a global that outlives the session, and this test left it at 0.
    vx_font_smoothing = 1;
}

TEST_F(OptionsViewTest, CancelAndLeavingForAnotherViewDropTheChanges) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXOptionsView& view = options_of(window);
                  // All three rounds start from the same values, because a round that works leaves
                  // nothing behind.
                  for (const char* leave : {"cancel", "escape", "another view"}) {
                      SCOPED_TRACE(leave);
                      window.show_view(zVXViewKind::options);
                      window.tick();
                      click(window, *view.get_resume_toggle());
                      click(window, *view.get_sounds_toggle());
                      type_into(window, *view.get_history_line(), "3");
                      // Makes sure the gadget did change; otherwise the checks after leaving would
                      // pass without a change to drop.
                      EXPECT_EQ(view.get_resume_toggle()->get_state(), 1);
                      if (std::string(leave) == "cancel")
                          click(window, *view.get_cancel_button());
                      else if (std::string(leave) == "escape") {
                          // The edited line takes the first Escape, the view the second.
                          stroke(window, vk::escape, {});
                          EXPECT_TRUE(view.is_shown());
                          // The first Escape undoes the typed 3 and leaves the view open with both
                          // toggles still changed; the second one drops those.
                          EXPECT_EQ(s(view.get_history_line()->get_text()), "10");
                          stroke(window, vk::escape, {});
                      } else
                          window.show_view(zVXViewKind::search);
                      EXPECT_FALSE(view.is_shown());
                      // The file is checked first and the gadgets after the view is shown again,
                      // since a change could be kept in either place.
                      EXPECT_EQ(ini_value("COMMON", "Resume"), "off");
                      EXPECT_EQ(ini_value("COMMON", "Sounds"), "on");
                      EXPECT_EQ(ini_value("COMMON", "SearchCount"), "10");
                      window.show_view(zVXViewKind::options);
                      EXPECT_EQ(view.get_resume_toggle()->get_state(), 0);
                      EXPECT_EQ(view.get_sounds_toggle()->get_state(), 1);
                      EXPECT_EQ(s(view.get_history_line()->get_text()), "10");
                      view.close();
                  }
              }));
}

TEST_F(OptionsViewTest, SoundsOffSilencesEveryLaterSound) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXOptionsView& view = options_of(window);
                  window.show_view(zVXViewKind::options);
                  window.tick();
                  // Drops whatever opening the view may have played, so the list below holds the
                  // toggle's click alone.
                  vxp::clear_played_sounds();
                  click(window, *view.get_sounds_toggle());
                  // The click that turns sounds off is still heard, because the option changes
                  // only with OK.
                  EXPECT_EQ(vxp::played_sounds(), (std::vector<std::string>{"resource 127"}));
                  click(window, *view.get_ok_button());
                  EXPECT_FALSE(view.get_sounds());
                  // The OK click belongs to neither side of the check, so anything it played is
                  // dropped.
                  vxp::clear_played_sounds();
                  window.show_view(zVXViewKind::options);
                  window.tick();
                  click(window, *view.get_resume_toggle());
                  // Cancel keeps the click on Resume out of the settings; only its silence matters
                  // here.
                  click(window, *view.get_cancel_button());
                  // Asks for a sound directly, so the silence is shown to cover more than the
                  // gadgets of this view.
                  zVellixArchive::play_sound(zVXSound::page_forward);
                  EXPECT_TRUE(vxp::played_sounds().empty());
              }));
}

TEST_F(OptionsViewTest, FontSmoothingReachesThePageGadgetWhichDrawsThePageAgain) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zPDF& gadget = open_manual(window);
                  // A further frame before the count is taken, so that drawing still due from
                  // opening the page is not mistaken for the effect of the option.
                  window.tick();
                  ASSERT_TRUE(gadget.get_font_smoothing());
                  const long long renders = gadget.render_count();
                  zVXOptionsView& view = options_of(window);
                  // The first round turns smoothing off and the second turns it on again, so state
                  // is the value expected after OK.
                  for (int state : {0, 1}) {
                      SCOPED_TRACE(state);
                      window.show_view(zVXViewKind::options);
                      window.tick();
                      // Until OK the gadget keeps the opposite value: in round 0 it is still
                      // smooth, in round 1 still not.
                      click(window, *view.get_font_smoothing_toggle());
                      // Nothing reaches the page before OK.
                      EXPECT_EQ(gadget.get_font_smoothing(), state == 0);
                      click(window, *view.get_ok_button());
                      EXPECT_EQ(vx_font_smoothing, state);
                      EXPECT_EQ(gadget.get_font_smoothing(), state == 1);
                      // OK leads back to the page view, which has to be current for the next tick
                      // to draw the page.
                      EXPECT_TRUE(window.is_page_view_current());
                      window.tick();
                      // Each change costs exactly one rendering: the count is renders + 1 after
                      // round 0 and renders + 2 after round 1.
                      EXPECT_EQ(gadget.render_count(), renders + 1 + state);
                  }
              }));
    // Puts the shared flag back even if a check above failed, since EXPECT does not leave the
    // test.
    vx_font_smoothing = 1;
}

TEST_F(OptionsViewTest, TheMaximumResultsCapASearch) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXSearchEngine* engine = zVellixArchive::get_search_engine();
                  ASSERT_NE(engine, nullptr);
                  // Takes in each issue the engine knows, so the maximum is what limits the
                  // result.
                  zVXSearchConstraint all{zString("all")};
                  for (zUInt32 i = 0; i < engine->get_issue_count(); ++i)
                      all.add_issue(engine->get_issue(i));
                  // Reads MaxSearch anew on each call, so the second search picks up what the view
                  // stored in between. The query and the constraint stay the same, which leaves
                  // the maximum as the only difference.
                  auto search = [&] {
                      engine->parse_query(zString("the"), 0);
                      zUInt32 remaining = all.get_issue_count();
                      const zUInt32 max = static_cast<zUInt32>(
                          zVellixArchive::get_options()->get_number("MaxSearch"));
                      return engine->run(remaining, 10, all, true, true, max).length();
                  };
                  const zUInt32 uncapped = search();
                  // With three hits or fewer, a cap of 3 would change nothing and the last check
                  // would prove nothing.
                  ASSERT_GT(uncapped, 3u);
                  zVXOptionsView& view = options_of(window);
                  window.show_view(zVXViewKind::options);
                  window.tick();
                  type_into(window, *view.get_results_line(), "3");
                  click(window, *view.get_ok_button());
                  EXPECT_EQ(search(), 3u);
              }));
}

TEST_F(OptionsViewTest, ResumeOnOpensTheLastPageAtTheNextStart) {
    // The round without resume is the control: the same page is opened and OK is pressed, but the
    // next start must come up without a document.
    for (bool resume : {false, true}) {
        SCOPED_TRACE(resume);
        // Written in each round, so that a single click on the toggle turns Resume on whatever the
        // round before left in the file.
        write_ini("Sounds=on\nResume=off\n");
        EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                      zPDF& gadget = open_manual(window);
                      // Page 3 differs from the page the manual was opened at, so finding it again
                      // shows that the page was remembered and not just the document.
                      gadget.go_to_page(3);
                      zVXOptionsView& view = options_of(window);
                      window.show_view(zVXViewKind::options);
                      window.tick();
                      if (resume) click(window, *view.get_resume_toggle());
                      click(window, *view.get_ok_button());
                  }));
        restart();
        EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                      zVXPDFView& page = *window.get_page_view();
                      EXPECT_EQ(page.has_document(), resume);
                      EXPECT_EQ(window.is_page_view_current(), resume);
                      // Without resume no document is open, so there is no current page to ask
                      // for.
                      if (resume) {
                          EXPECT_EQ(page.get_gadget()->get_current_page(), 3);
                      }
                  }));
        // The next round needs a fresh start as well, before it writes its own settings.
        restart();
    }
}

// Upgrade waits for the updater, drawing frames; one that asks the program to close ends it.
TEST_F(OptionsViewTest, UpgradeWaitsForTheUpdaterAndQuitsWhenItSaysClose) {
    struct Case {
        const char* stub;
        bool quits;
    };
    // The stub that finishes comes first and must leave the window alive; the one that asks for a
    // close must take it down.
    for (const Case& c : {Case{UPDATER_STUB_FINISH, false}, Case{UPDATER_STUB_CLOSE, true}}) {
        SCOPED_TRACE(c.stub);
        EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                      // Stored before the button is pressed, so that Upgrade starts the stub
                      // instead of a real updater.
                      ASSERT_TRUE(updater_ini().write_string(zString("UCFile"), zString(c.stub),
                                                             zString("COMMON")));
                      zVXOptionsView& view = options_of(window);
                      window.show_view(zVXViewKind::options);
                      window.tick();
                      // Only posted, not pumped through click(), because handling it can delete
                      // the window; close_down() does the rest.
                      post_click(window, *view.get_upgrade_button());
                      // The click's pass takes the window's own delete when it asked to close.
                      close_down();
                      // The missing main window is the sign that the program closed itself, so it
                      // must be null exactly for the stub that asks for it.
                      EXPECT_EQ(zVXMainWindow::get_main_window() == nullptr, c.quits);
                      // The window has been deleted by now, so the view reference must not be used
                      // any more.
                      if (c.quits) return;
                      // The wait must have ended by itself, and not through a request to quit.
                      EXPECT_TRUE(view.get_updater_wait().is_done());
                      EXPECT_FALSE(view.get_updater_wait().is_quit());
                  }));
        // Gives the next stub a new program, since the last one may have closed.
        restart();
    }
}

}  // namespace
