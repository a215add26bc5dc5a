// The go-to, view-options and ribbon popups and the welcome and credits views over the main
// window on a real (virtual) X display, with the generated tiny archive and skin. Each is
// opened the way the user opens it (its chrome button or shortcut), its slide stepped by
// elapsed time, and the screen taken once the skin's picture of it shows there; the pictures
// are left in the build tree as popups_*.png for a person to look at. Run by with_display.sh.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/application.h"
#include "app/chrome.h"
#include "app/credits_view.h"
#include "app/goto_popup.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/ribbon_popup.h"
#include "app/skin.h"
#include "app/view_options_popup.h"
#include "app/welcome_view.h"
#include "gadgets/edit_line.h"
#include "platform/input.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"
#include "tools/tests/skin_reader.h"
#include "ui/picture.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

// Packs a skin pixel as 0xRRGGBB, so that look can compare it with a screenshot sample and with
// the key colour: r 255, g 0, b 255 gives 0xFF00FF.
unsigned rgb(const skin_test::Pixel& p) {
    return static_cast<unsigned>(p.r) << 16 | static_cast<unsigned>(p.g) << 8 | p.b;
}

// The skin's pictures by their pak key. The test fills this before vx_entry runs; look reads it
// with at(), which throws for a name the pak does not hold.
std::map<std::string, skin_test::Bmp> pictures;
// What look returned for each view, written by tour and read once vx_entry is back. A view that
// tour never reached has no entry and so reads as false.
std::map<std::string, bool> shown;

// Where a drawable's top-left corner is in the window.
void window_position(const zDrawBase& drawable, int& x, int& y) {
    // The drawable's own position is relative to its parent; parent_to_window then converts both
    // values in place.
    x = drawable.get_x();
    y = drawable.get_y();
    drawable.parent_to_window(x, y);
}

// Renders frames and takes the screen until most of the picture's opaque samples show where
// the drawable stands, then writes the window's picture.
bool look(zVXMainWindow& window, const zDrawBase& drawable, const std::string& picture,
          const std::string& file) {
    const skin_test::Bmp& bmp = pictures.at(picture);
    // Screenshots cover the whole screen, so the window's corner is added to the drawable's window
    // position before sampling.
    vxp::Rect rect;
    vxp::get_window_rect(window.get_window(), rect);
    int x = 0, y = 0;
    window_position(drawable, x, y);
    Screenshot shot;
    const bool seen = screenshot_until(
        shot, [&] { window.tick(); },
        [&](const Screenshot& s) {
            int opaque = 0, matching = 0;
            // Every third pixel in both directions, about one in nine, is enough to recognise the
            // picture.
            for (int py = 0; py < bmp.height; py += 3)
                for (int px = 0; px < bmp.width; px += 3) {
                    const unsigned want = rgb(bmp.at(px, py));
                    // Magenta marks the see-through parts of a skin picture: whatever lies behind
                    // shows there, so those samples count neither for nor against.
                    if (want == 0xFF00FF) continue;
                    ++opaque;
                    matching += s.at(rect.left + x + px, rect.top + y + py) == want;
                }
            // Six in ten opaque samples must match exactly, for example 60 of 100, which leaves
            // room for controls and text drawn over the picture. Without the opaque > 0 test a
            // picture that is all key colour would pass as 0 >= 0.
            return opaque > 0 && matching * 10 >= opaque * 6;
        });
    // The picture is written even when the match failed, so that there is something to look at.
    // The crop is width x height + left + top: a window from (10, 20) to (650, 500) gives
    // 640x480+10+20.
    run({"import", "-window", "root", "-crop",
         std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top) +
             "+" + std::to_string(rect.left) + "+" + std::to_string(rect.top),
         "+repage", std::string(POPUPS_SMOKE_OUTPUT_DIR) + "/" + file});
    return seen;
}

// Expects the popup to be the current view already and feeds its slide whole step intervals
// instead of waiting for the clock. The loop stops after eight steps, so a slide that never ends
// fails on the extent check rather than hanging.
void open_fully(zVXMainWindow& window, zVXViewKind kind) {
    auto* popup = dynamic_cast<zVXPopupViewBase*>(window.get_view(kind));
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(window.get_current_view(), popup);
    for (int i = 0; i < 8 && popup->get_state() == zVXPopupViewBase::opening; ++i)
        popup->draw(zVXPopupViewBase::step_interval);
    ASSERT_EQ(popup->get_extent(), popup->get_full_extent());
}

// Clicks the middle of the button through the window's input path: a 30 x 20 button at (100, 40)
// is pressed at (115, 50). The pointer is moved there first, and the queued input is handled
// before returning, so callers can check the result at once.
void press(zVXMainWindow& window, const zDrawBase& button) {
    int x = 0, y = 0;
    window_position(button, x, y);
    x += button.get_width() / 2;
    y += button.get_height() / 2;
    vxp::input_mouse_move(window.get_window(), x, y);
    vxp::input_mouse_button(window.get_window(), vxp::MouseButton::left, true, x, y);
    vxp::input_mouse_button(window.get_window(), vxp::MouseButton::left, false, x, y);
    pump_pending();
}

// Clears the way for the next view. A popup is hidden and the page view made current explicitly,
// while another view is left through its own close(). Nothing happens when the page view is
// already current.
void back_to_page(zVXMainWindow& window) {
    zVXViewBase* current = window.get_current_view();
    if (auto* popup = dynamic_cast<zVXPopupViewBase*>(current)) {
        popup->hide();
        window.set_current_view(window.get_page_view());
    } else if (current != nullptr && current != window.get_page_view()) {
        current->close();
    }
}

// Visits the views one at a time, going back to the page between them so that each opens over the
// book.
void tour(zVXMainWindow& window) {
    zVXChrome& chrome = *window.get_chrome();
    zVXPDFView& page = *window.get_page_view();
    ASSERT_TRUE(page.has_document()) << "start-up resumed the last document";

    press(window, *chrome.get_go_to_button());
    open_fully(window, zVXViewKind::go_to);
    auto& go_to = dynamic_cast<zVXGotoView&>(*window.get_go_to_popup());
    shown["go-to"] = look(window, *go_to.get_background(), "goto popup.bmp", "popups_goto.png");
    back_to_page(window);

    press(window, *chrome.get_view_options_button());
    open_fully(window, zVXViewKind::view_options);
    auto& view = dynamic_cast<zVXViewView&>(*window.get_view_options_popup());
    shown["view options"] =
        look(window, *view.get_background(), "view popup.bmp", "popups_view_options.png");
    back_to_page(window);

    press(window, *chrome.get_ribbon_button());
    open_fully(window, zVXViewKind::ribbon);
    auto& ribbon = dynamic_cast<zVXRibbonView&>(*window.get_ribbon_popup());
    // The field is filled before the screen is taken, so the saved picture shows the ribbon popup
    // with a name in it.
    ribbon.get_name_field().set_text(zString("Cover story"));
    shown["ribbon"] = look(window, *ribbon.get_background(), "newbkmark.bmp", "popups_ribbon.png");
    back_to_page(window);

    // Credits and welcome are not stepped through a slide as the popups are; they only have to be
    // the current view before look runs.
    press(window, *chrome.get_seal_button());
    auto& credits = dynamic_cast<zVXCreditsView&>(*window.get_credits_view());
    ASSERT_EQ(window.get_current_view(), &credits);
    shown["credits"] = look(window, *credits.get_developer_credit(), "corvell credits ctr.bmp",
                            "popups_credits.png");
    back_to_page(window);

    // Welcome is shown directly rather than through a chrome button. It comes last and is left
    // open, since the window is told to quit next.
    window.show_view(zVXViewKind::welcome);
    auto& welcome = dynamic_cast<zVXWelcomeView&>(*window.get_welcome_view());
    ASSERT_EQ(window.get_current_view(), &welcome);
    shown["welcome"] =
        look(window, *welcome.get_left_picture(), "welcomel.bmp", "popups_welcome.png");
}

// Stands in as the main window maker, so the tour runs inside the program's own start-up. The
// window quits whether or not the tour passed; if it never becomes viewable the tour is skipped
// and the test's closing checks fail for every view.
bool make_and_tour(zVXStartupWindow* splash, zVXSearchEngine* engine) {
    if (!make_main_window(splash, engine)) return false;
    zVXMainWindow* window = zVXMainWindow::get_main_window();
    if (window == nullptr) return false;
    if (wait_until_viewable(window->get_window())) tour(*window);
    window->quit();
    return true;
}

class PopupsSmoke : public NativeDisplayTest {};

TEST_F(PopupsSmoke, EachPopupAndViewShowsOverTheBook) {
    const fs::path archive = generated_archive::tiny_archive();
    const fs::path skin = generated_skin::folder();
    ASSERT_FALSE(archive.empty());
    ASSERT_FALSE(skin.empty());
    const fs::path dir = archive_test::make_temp_dir("popups-smoke");
    // Only the index files and browse.db are copied; the documents stay in the generated archive,
    // which VellixPath names.
    for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
        fs::copy_file(archive / name, dir / name);
    for (const char* name : {"vellix.pak", "intro.pak"}) fs::copy_file(skin / name, dir / name);
    // Resuming Vlxq001.pdf at page 3 gives the tour the open document that its first check
    // demands.
    std::ofstream(dir / "VellixArchive.INI", std::ios::binary)
        << "[COMMON]\nVellixPath=" << archive.string()
        << "/\nResume=on\nLastDoc=Vlxq001.pdf\nLastPage=3\nLastVolume=1\nZoomDPI=50\n"
           "Display=2\nSounds=off\n";
    const std::string pak = archive_test::read_file(dir / "vellix.pak");
    // An entry's last offset is inclusive, hence the + 1: first 10 and last 19 make 10 bytes.
    for (const skin_test::PakEntry& e : skin_test::read_pak(pak).entries)
        pictures[e.key] = skin_test::read_bmp(
            pak.substr(static_cast<size_t>(e.first), static_cast<size_t>(e.last - e.first + 1)));

    // The folder, the settings and the makers must all be in place before vx_entry, because the
    // whole tour happens during that call.
    setenv("VX_PROGRAM_DIR", (dir.string() + "/").c_str(), 1);
    set_view_maker(zVXViewKind::go_to, &make_goto_popup);
    set_view_maker(zVXViewKind::view_options, &make_view_options_popup);
    set_view_maker(zVXViewKind::ribbon, &make_ribbon_popup);
    set_view_maker(zVXViewKind::welcome, &make_welcome_view);
    set_view_maker(zVXViewKind::credits, &make_credits_view);
    set_main_window_maker(&make_and_tour);
    static const char instance_tag = 0;
    const int code = vx_entry(&instance_tag, zString(""), [](zApplication& application) {
        return application_main(application);
    });
    // The makers are global to the process, so every kind is cleared to keep them from reaching
    // another test.
    set_main_window_maker(nullptr);
    for (int i = 0; i < vx_view_kind_count; ++i)
        set_view_maker(static_cast<zVXViewKind>(i), nullptr);
    unsetenv("VX_PROGRAM_DIR");
    EXPECT_EQ(code, 0);
    // These names must equal the keys tour writes; a misspelt one would read as false.
    for (const char* name : {"go-to", "view options", "ribbon", "credits", "welcome"})
        EXPECT_TRUE(shown[name]) << name << " did not show its picture";
    fs::remove_all(dir);
}

}  // namespace
