#include "app/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/chrome.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/page_view.h"
#include "app/tests/main_window_support.h"
#include "archive/article.h"
#include "foundation/dynamic_array.h"
#include "foundation/function.h"
#include "gadgets/edit_line.h"
#include "gadgets/tree.h"
#include "pdfview/pdf_gadget.h"
#include "pdfview/pdf_outline.h"
#include "platform/clipboard.h"
#include "platform/window_system.h"

namespace {

using namespace main_window_test;
namespace vk = vxp::vk;

constexpr unsigned ctrl = vk::control;
constexpr unsigned alt = vk::alt;
constexpr unsigned shift = vk::shift;

unsigned letter(char c) {
    return vk::letter_a + static_cast<unsigned>(c - 'A');
}

std::string sound(int resource) {
    return "resource " + std::to_string(resource);
}

// The page view over the manual, which the browse tree holds as its element 1.
zVXPDFView& open_manual(zVXMainWindow& window) {
    zVXPDFView& page = *window.get_page_view();
    auto* manual = dynamic_cast<zVXIssue*>(window.get_browse_tree()->get(1));
    EXPECT_NE(manual, nullptr);
    if (manual != nullptr) {
        EXPECT_TRUE(page.open_issue_record(*manual, 3));
    }
    page.show();
    window.tick();
    return page;
}

// Everything a shortcut may change, as it stands.
struct State {
    int page = 0;
    int pan_x = 0;
    int pan_y = 0;
    int dpi = 0;
    int tool = 0;
    int cursor = 0;
    int mode = 0;
    int fit = 0;
    bool page_current = false;
    bool quitting = false;
};

State state_of(zVXMainWindow& window) {
    zPDF* gadget = window.get_page_view()->get_gadget();
    State s;
    s.page = gadget->get_current_page();
    s.pan_x = gadget->get_pan_x();
    s.pan_y = gadget->get_pan_y();
    s.dpi = gadget->get_dpi();
    s.tool = gadget->get_tool();
    s.cursor = gadget->get_mouse()->get_cursor();
    s.mode = gadget->get_display_mode();
    s.fit = gadget->get_fit_mode();
    s.page_current = window.is_page_view_current();
    s.quitting = zVXMainWindow::is_quitting();
    return s;
}

struct ShortcutCase {
    const char* name;
    unsigned key;
    std::vector<unsigned> mods;
    // The views asked, the sounds played, and the state afterwards from the state before.
    std::vector<std::string> log;
    std::vector<std::string> sounds;
    std::function<void(State&)> change;
    // Run before the stroke, after the common start (page view current at page 3).
    std::function<void(zVXMainWindow&)> before = nullptr;
};

class KeyboardTest : public MainWindowFixture {
protected:
    // The common start of each case: the page view current on page 3 of the manual at 72 dpi,
    // facing pages, no fit, no pan, the hand tool.
    static void reset(zVXMainWindow& window) {
        zVXPDFView& page = *window.get_page_view();
        zPDF* gadget = page.get_gadget();
        page.show();
        gadget->set_display_mode(zPDF::facing_pages);
        gadget->set_zoom_dpi(72);
        page.go_to_page(3);
        window.get_chrome()->select_tool(zVXChrome::tool_hand, false);
        window.tick();
        gadget->pan_by(-gadget->get_pan_x(), -gadget->get_pan_y());
        view_log.clear();
        vxp::clear_played_sounds();
    }
};

TEST_F(KeyboardTest, EveryShortcutReachesItsAction) {
    plug_recording_views();
    write_ini("");
    auto page_count = std::make_shared<int>(0);
    auto outline_before = std::make_shared<int>(0);
    auto outline_after = std::make_shared<int>(0);
    const std::vector<ShortcutCase> cases = {
        // Ctrl: the views and popups.
        {"Ctrl+B",
         letter('B'),
         {ctrl},
         {"browse show"},
         {},
         [](State& s) { s.page_current = false; }},
        {"Ctrl+D",
         letter('D'),
         {ctrl},
         {"credits show"},
         {},
         [](State& s) { s.page_current = false; }},
        {"Ctrl+G",
         letter('G'),
         {ctrl},
         {"go_to show"},
         {},
         [](State& s) { s.page_current = false; }},
        {"Ctrl+K",
         letter('K'),
         {ctrl},
         {"bookmarks show"},
         {},
         [](State& s) { s.page_current = false; }},
        {"Ctrl+M",
         letter('M'),
         {ctrl},
         {"ribbon show"},
         {},
         [](State& s) { s.page_current = false; }},
        {"Ctrl+O",
         letter('O'),
         {ctrl},
         {"options show"},
         {},
         [](State& s) { s.page_current = false; }},
        {"Ctrl+R",
         letter('R'),
         {ctrl},
         {"view_options show"},
         {},
         [](State& s) { s.page_current = false; }},
        {"Ctrl+V",
         letter('V'),
         {ctrl},
         {"view_options show"},
         {},
         [](State& s) { s.page_current = false; }},
        {"Ctrl+S",
         letter('S'),
         {ctrl},
         {"search show"},
         {},
         [](State& s) { s.page_current = false; }},
        // Ctrl with the page view current: the popups' actions, done on the page without them.
        {"Ctrl+Left",
         vk::left,
         {ctrl},
         {"go_to command 0"},
         {sound(120)},
         [=](State& s) { s.page = *outline_before; }},
        {"Ctrl+Right",
         vk::right,
         {ctrl},
         {"go_to command 1"},
         {sound(123)},
         [=](State& s) { s.page = *outline_after; }},
        {"Ctrl+1",
         vk::digit_0 + 1,
         {ctrl},
         {"view_options command 2"},
         {sound(117)},
         [](State& s) { s.mode = zPDF::single_page; }},
        {"Ctrl+2",
         vk::digit_0 + 2,
         {ctrl},
         {"view_options command 3"},
         {sound(117)},
         [](State& s) { s.mode = zPDF::facing_pages; },
         [](zVXMainWindow& w) {
             w.get_page_view()->get_gadget()->set_display_mode(zPDF::single_page);
         }},
        {"Ctrl+W",
         letter('W'),
         {ctrl},
         {"view_options command 4"},
         {sound(117)},
         [](State& s) {
             s.fit = zPDF::fit_width;
             s.dpi = -1;
         }},
        {"Ctrl+H",
         letter('H'),
         {ctrl},
         {"view_options command 5"},
         {sound(117)},
         [](State& s) {
             s.fit = zPDF::fit_height;
             s.dpi = -1;
         }},
        {"Ctrl+P", letter('P'), {ctrl}, {"view_options command 6"}, {}, [](State&) {}},
        // Paging.
        {"Page Down", vk::page_down, {}, {}, {sound(122)}, [](State& s) { s.page = 5; }},
        {"Shift+Page Down", vk::page_down, {shift}, {}, {sound(122)}, [](State& s) { s.page = 5; }},
        {"Ctrl+Alt+Page Down",
         vk::page_down,
         {ctrl, alt},
         {},
         {sound(122)},
         [](State& s) { s.page = 5; }},
        {"Page Up", vk::page_up, {}, {}, {sound(124)}, [](State& s) { s.page = 1; }},
        {"Home", vk::home, {}, {}, {sound(120)}, [](State& s) { s.page = 1; }},
        {"End", vk::end, {}, {}, {sound(123)}, [=](State& s) { s.page = *page_count; }},
        // Panning.
        {"Left", vk::left, {}, {}, {}, [](State& s) { s.pan_x += 10; }},
        {"Right", vk::right, {}, {}, {}, [](State& s) { s.pan_x -= 10; }},
        {"Up", vk::up, {}, {}, {}, [](State& s) { s.pan_y += 10; }},
        {"Down", vk::down, {}, {}, {}, [](State& s) { s.pan_y -= 10; }},
        {"Alt+Left", vk::left, {alt}, {}, {}, [](State& s) { s.pan_x += 40; }},
        {"Alt+Right", vk::right, {alt}, {}, {}, [](State& s) { s.pan_x -= 40; }},
        {"Alt+Up", vk::up, {alt}, {}, {}, [](State& s) { s.pan_y += 40; }},
        {"Alt+Down", vk::down, {alt}, {}, {}, [](State& s) { s.pan_y -= 40; }},
        // Zooming from 72 dots per inch.
        {"keypad +", vk::add, {}, {}, {}, [](State& s) { s.dpi = 90; }},
        {"keypad -", vk::subtract, {}, {}, {}, [](State& s) { s.dpi = 54; }},
        {"Alt+keypad +", vk::add, {alt}, {}, {}, [](State& s) { s.dpi = 144; }},
        {"Alt+keypad -", vk::subtract, {alt}, {}, {}, [](State& s) { s.dpi = 36; }},
        // The tools.
        {"F5 on the hand", vk::f1 + 4, {}, {}, {}, [](State&) {}},
        {"F6",
         vk::f1 + 5,
         {},
         {},
         {sound(117)},
         [](State& s) {
             s.tool = zPDF::tool_zoom;
             s.cursor = vx_cursor::zoom;
         }},
        {"F7",
         vk::f1 + 6,
         {},
         {},
         {sound(117)},
         [](State& s) {
             s.tool = zPDF::tool_image;
             s.cursor = vx_cursor::image;
         }},
        {"F8",
         vk::f1 + 7,
         {},
         {},
         {sound(117)},
         [](State& s) {
             s.tool = zPDF::tool_text;
             s.cursor = vx_cursor::text;
         }},
        {"F5 from the text tool",
         vk::f1 + 4,
         {},
         {},
         {sound(117)},
         [](State& s) {
             s.tool = zPDF::tool_hand;
             s.cursor = vx_cursor::hand;
         },
         [](zVXMainWindow& w) {
             w.get_chrome()->select_tool(zVXChrome::tool_text, false);
             vxp::clear_played_sounds();
         }},
        // Escape and F1.
        {"Escape on the page view", vk::escape, {}, {}, {}, [](State&) {}},
        {"Escape on a view",
         vk::escape,
         {},
         {"options close", "options hide"},
         {},
         [](State&) {},
         [](zVXMainWindow& w) { w.show_view(zVXViewKind::options); }},
        {"F1 from a view",
         vk::f1,
         {},
         {"options close", "options hide"},
         {sound(143)},
         [](State& s) {
             s.page = 1;
             s.page_current = true;
         },
         [](zVXMainWindow& w) { w.show_view(zVXViewKind::options); }},
        // Keys without a shortcut change nothing.
        {"Ctrl+Z", letter('Z'), {ctrl}, {}, {}, [](State&) {}},
        {"Alt+B", letter('B'), {alt}, {}, {}, [](State&) {}},
        {"Shift+Ctrl+B", letter('B'), {shift, ctrl}, {}, {}, [](State&) {}},
    };
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open_manual(window);
                  zPDF* gadget = window.get_page_view()->get_gadget();
                  ASSERT_TRUE(gadget->is_open());
                  *page_count = gadget->get_page_count();
                  ASSERT_GT(*page_count, 6);
                  ASSERT_NE(gadget->get_outline(), nullptr);
                  *outline_before = 3;
                  for (int p = 2; p >= 1; --p)
                      if (gadget->get_outline()->find_page(p) != nullptr) {
                          *outline_before = p;
                          break;
                      }
                  *outline_after = 3;
                  for (int p = 4; p <= *page_count; ++p)
                      if (gadget->get_outline()->find_page(p) != nullptr) {
                          *outline_after = p;
                          break;
                      }
                  ASSERT_NE(*outline_after, 3) << "the manual's outline reaches past page 3";
                  for (const ShortcutCase& c : cases) {
                      SCOPED_TRACE(c.name);
                      reset(window);
                      if (c.before) c.before(window);
                      view_log.clear();
                      State expected = state_of(window);
                      c.change(expected);
                      stroke(window, c.key, c.mods);
                      const State seen = state_of(window);
                      EXPECT_EQ(view_log, c.log);
                      EXPECT_EQ(vxp::played_sounds(), c.sounds);
                      EXPECT_EQ(seen.page, expected.page);
                      EXPECT_EQ(seen.pan_x, expected.pan_x);
                      EXPECT_EQ(seen.pan_y, expected.pan_y);
                      // A fit mode sets its own resolution.
                      if (expected.dpi >= 0) {
                          EXPECT_EQ(seen.dpi, expected.dpi);
                      }
                      EXPECT_EQ(seen.tool, expected.tool);
                      EXPECT_EQ(seen.cursor, expected.cursor);
                      EXPECT_EQ(seen.mode, expected.mode);
                      EXPECT_EQ(seen.fit, expected.fit);
                      EXPECT_EQ(seen.page_current, expected.page_current);
                      EXPECT_FALSE(seen.quitting);
                  }
              }));
}

TEST_F(KeyboardTest, CtrlQAndAltF4Quit) {
    struct QuitCase {
        const char* name;
        unsigned key;
        unsigned mod;
    };
    for (const QuitCase& c :
         {QuitCase{"Ctrl+Q", letter('Q'), ctrl}, QuitCase{"Alt+F4", vk::f1 + 3, alt}}) {
        SCOPED_TRACE(c.name);
        write_ini("");
        bool gone = false;
        EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                      // The window deletes itself while the keys are taken: only its handle
                      // is used from here on.
                      const vxp::WindowHandle handle = window.get_window();
                      vxp::input_key(handle, c.mod, true);
                      vxp::input_key(handle, c.key, true);
                      for (int i = 0; i < 10 && zVXMainWindow::get_main_window() != nullptr; ++i)
                          pump_messages(false, 0);
                      gone = zVXMainWindow::get_main_window() == nullptr;
                      vxp::input_key(handle, c.key, false);
                      vxp::input_key(handle, c.mod, false);
                      pump_messages(false, 0);
                  }));
        // It went through the whole destruction.
        EXPECT_EQ(vxp::played_sounds().back(), sound(130));
        EXPECT_TRUE(gone);
        restart();
    }
}

TEST_F(KeyboardTest, ShortcutsWaitWhileAModalDialogRunsAndViewKeysSkipADialog) {
    plug_recording_views();
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open_manual(window);
                  zVXMainWindow::set_modal_dialog_running(true);
                  view_log.clear();
                  for (unsigned key : {letter('B'), letter('Q')}) stroke(window, key, {ctrl});
                  stroke(window, vk::page_down, {});
                  stroke(window, vk::f1 + 3, {alt});
                  EXPECT_TRUE(view_log.empty());
                  EXPECT_EQ(window.get_page_view()->get_gadget()->get_current_page(), 3);
                  EXPECT_FALSE(zVXMainWindow::is_quitting());
                  zVXMainWindow::set_modal_dialog_running(false);

                  // A dialog view is current: Ctrl+B does nothing, other keys go on.
                  RecordingView* dialog = recorded[static_cast<int>(zVXViewKind::options)];
                  dialog->dialog = true;
                  window.show_view(zVXViewKind::options);
                  view_log.clear();
                  stroke(window, letter('B'), {ctrl});
                  EXPECT_TRUE(view_log.empty());
                  EXPECT_EQ(window.get_current_view(), dialog);
                  stroke(window, vk::escape, {});
                  EXPECT_EQ(view_log, (std::vector<std::string>{"options close", "options hide"}));
              }));
}

int escape_count = 0;
void count_escape() {
    ++escape_count;
}

// An edit line of a panel view, with the keyboard focus; its Escapes are counted.
zEditLine* add_focused_line(zVXMainWindow& window, const char* text) {
    auto* line = new zEditLine(zEditLineSettings(zString(text), 40, 100, 100, 120, 16,
                                                 zColour(0, 0, 0), zFont(zString("Arial"), 11)));
    line->set_escape_callback(new zVoidFunc(&count_escape));
    window.add_drawable(line);
    line->set_keyboard_focus(true);
    return line;
}

TEST_F(KeyboardTest, EscapeRevertsAnEditedLineOnceAndLeavesTheViewOpen) {
    plug_recording_views();
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  window.show_view(zVXViewKind::search);
                  zEditLine* line = add_focused_line(window, "old");
                  ASSERT_TRUE(line->has_focus());
                  vxp::input_text(window.get_window(), "x");
                  pump_messages(false, 0);
                  ASSERT_EQ(std::string(line->get_text().c_str()), "xold");
                  view_log.clear();
                  escape_count = 0;
                  stroke(window, vk::escape, {});
                  EXPECT_EQ(std::string(line->get_text().c_str()), "old");
                  EXPECT_EQ(escape_count, 1);
                  EXPECT_TRUE(view_log.empty()) << "the view stays open";
                  EXPECT_EQ(window.get_current_view(), window.get_search_view());
                  // Unedited now: the next Escape closes the view.
                  stroke(window, vk::escape, {});
                  EXPECT_EQ(view_log, (std::vector<std::string>{"search close", "search hide"}));
                  delete window.remove_drawable(line);
              }));
}

TEST_F(KeyboardTest, EscapeTakesTheFocusFromATreeRenameField) {
    plug_recording_views();
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  window.show_view(zVXViewKind::bookmarks);
                  auto* tree = new zTree(100, 100, 200, 120, 8);
                  window.add_drawable(tree);
                  auto* item = new zString("Group");
                  tree->append(item);
                  tree->rename(item);
                  ASSERT_NE(tree->get_rename_line(), nullptr);
                  ASSERT_TRUE(tree->get_rename_line()->has_focus());
                  view_log.clear();
                  stroke(window, vk::escape, {});
                  EXPECT_FALSE(tree->get_rename_line()->has_focus());
                  EXPECT_TRUE(view_log.empty()) << "the view stays open";
                  EXPECT_EQ(window.get_current_view(), window.get_bookmark_view());
                  delete window.remove_drawable(tree);
              }));
}

TEST_F(KeyboardTest, EditKeysGoToAFocusedEditLineFirst) {
    plug_recording_views();
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  open_manual(window);
                  zEditLine* line = add_focused_line(window, "");
                  vxp::set_headless_clipboard_text("pasted");
                  view_log.clear();
                  stroke(window, letter('V'), {ctrl});
                  EXPECT_EQ(std::string(line->get_text().c_str()), "pasted");
                  EXPECT_TRUE(view_log.empty()) << "Ctrl+V pasted instead of opening the popup";
                  // Other shortcuts still work while the line has the focus.
                  stroke(window, letter('B'), {ctrl});
                  EXPECT_EQ(view_log, std::vector<std::string>{"browse show"});
                  // Without a focused line Ctrl+V is the popup's.
                  line->set_keyboard_focus(false);
                  window.get_page_view()->show();
                  view_log.clear();
                  stroke(window, letter('V'), {ctrl});
                  EXPECT_EQ(view_log, std::vector<std::string>{"view_options show"});
                  delete window.remove_drawable(line);
                  vxp::reset_headless_clipboard();
              }));
}

TEST_F(KeyboardTest, APopupThatOffersACommandCarriesItOut) {
    plug_recording_views();
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXPDFView& page = open_manual(window);
                  recorded[static_cast<int>(zVXViewKind::view_options)]->takes_commands = true;
                  view_log.clear();
                  vxp::clear_played_sounds();
                  stroke(window, vk::digit_0 + 1, {ctrl});
                  EXPECT_EQ(view_log, std::vector<std::string>{"view_options command 2"});
                  EXPECT_EQ(page.get_gadget()->get_display_mode(), zPDF::facing_pages);
                  EXPECT_TRUE(vxp::played_sounds().empty());
              }));
}

// ---- the tool cursors

struct CursorCase {
    int mode;
    int cursor;  // before ColorCursors; 0: unchanged
};

TEST_F(KeyboardTest, ToolCursorsFollowTheModeAndTheColourFlag) {
    write_ini("");
    const CursorCase cases[] = {{1, 156}, {2, 162}, {3, 160}, {4, 154}, {0, 0}, {5, 0}, {-1, 0}};
    const std::uint8_t saved = vx_color_cursors;
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zMouse* mouse = window.get_page_view()->get_gadget()->get_mouse();
                  for (std::uint8_t colour : {0, 1}) {
                      vx_color_cursors = colour;
                      for (const CursorCase& c : cases) {
                          SCOPED_TRACE(testing::Message()
                                       << "mode " << c.mode << " colour " << int(colour));
                          mouse->set_cursor(1000);
                          set_tool_cursor(c.mode);
                          EXPECT_EQ(mouse->get_cursor(), c.cursor == 0 ? 1000 : c.cursor + colour);
                      }
                      set_hand_cursor(false);
                      EXPECT_EQ(mouse->get_cursor(), 158 + colour);
                      set_hand_cursor(true);
                      EXPECT_EQ(mouse->get_cursor(), 156 + colour);
                  }
              }));
    vx_color_cursors = saved;
}

}  // namespace
