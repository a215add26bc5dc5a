/*
 * Runs the real start-up, window and quit without a display and compares the window, its views,
 * the sounds and the settings file with what is expected. The usual path is to write the settings,
 * plug in view makers, call session with a body, and read the file after session has returned.
 * Views and makers must be in place before session, because the window builds its views as it
 * starts. The recording views share one log, which shows their order. Tests that hold several
 * sessions call restart between them, since the window system and the quit state outlive a
 * session.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/chrome.h"
#include "app/chrome_geometry.h"
#include "app/keyboard.h"
#include "app/options.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "app/tests/main_window_support.h"
#include "app/title_bar.h"
#include "archive/article.h"
#include "foundation/dynamic_array.h"
#include "pdfview/pdf_gadget.h"
#include "platform/window_system.h"
#include "system/ini.h"
#include "ui/mouse.h"

namespace {

using namespace main_window_test;

// ---- [Position]

struct PositionCase {
    const char* name;
    const char* stored;  // the [Position] lines before
    zVXWindowPosition opened;
    // The values the file holds afterwards, X Y Width Height.
    const char* after[4];
};

// The position reader gets the screen size as arguments, so this fixture needs a folder for the
// files but neither an application nor a window system.
class PositionTest : public ::testing::Test {
protected:
    vxp_test::TempDirectory dir{"vx-position"};
};

// A 1024 x 768 screen.
const PositionCase position_cases[] = {
    {"defaults are written", "", {0, 0, 785, 570}, {"0", "0", "785", "570"}},
    {"too small opens at the minimum",
     "Width=600\nHeight=400\n",
     {0, 0, 785, 570},
     {"0", "0", "785", "570"}},
    {"wider than the screen",
     "Width=5000\nHeight=600\n",
     {0, 0, 1023, 600},
     {"0", "0", "1023", "600"}},
    {"as wide as the screen", "Width=1024\n", {0, 0, 1023, 570}, {"0", "0", "1023", "570"}},
    {"one less than the screen stays",
     "Width=1023\nHeight=767\n",
     {0, 0, 1023, 767},
     {"0", "0", "1023", "767"}},
    {"taller than the screen", "Height=768\n", {0, 0, 785, 767}, {"0", "0", "785", "767"}},
    {"x 31 from the right edge", "X=993\n", {0, 0, 785, 570}, {"0", "0", "785", "570"}},
    {"x 32 from the right edge stays", "X=992\n", {992, 0, 785, 570}, {"992", "0", "785", "570"}},
    {"y 31 from the bottom", "Y=737\n", {0, 0, 785, 570}, {"0", "0", "785", "570"}},
    {"y 32 from the bottom stays", "Y=736\n", {0, 736, 785, 570}, {"0", "736", "785", "570"}},
    {"negative corner", "X=-5\nY=-1\n", {0, 0, 785, 570}, {"0", "0", "785", "570"}},
    {"kept as it is",
     "X=40\nY=30\nWidth=800\nHeight=600\n",
     {40, 30, 800, 600},
     {"40", "30", "800", "600"}},
};

// Widths below 785 and heights below 570 are raised to those. A size equal to the screen or above
// it becomes one less than the screen: 1024 and 5000 both give 1023. A corner that is negative or
// leaves fewer than 32 pixels goes back to 0, not to the nearest place that fits: 1024 - 992 = 32
// stays, 1024 - 993 = 31 does not.
TEST_F(PositionTest, ClampsToTheScreenAndWritesBackWhatItClamped) {
    for (const PositionCase& c : position_cases) {
        SCOPED_TRACE(c.name);
        // The loop variable is a reference into the array, so the pointer difference is the case's
        // index. It gives each case a file of its own, and values written back by one case can't
        // reach the next.
        const std::string path = dir.file(std::string("ini") + std::to_string(&c - position_cases));
        // The unnamed stream is destroyed at the end of this statement, so the text is in the file
        // before zIni is given its path.
        std::ofstream(path) << "[Position]\n" << c.stored;
        const zIni ini{zString(path.c_str())};
        const zVXWindowPosition at = read_window_position(ini, 1024, 768);
        EXPECT_EQ(at.x, c.opened.x);
        EXPECT_EQ(at.y, c.opened.y);
        EXPECT_EQ(at.width, c.opened.width);
        EXPECT_EQ(at.height, c.opened.height);
        const char* keys[] = {"X", "Y", "Width", "Height"};
        // All four keys are looked up, also those the case did not store, because a default has to
        // be written back just like a clamped value.
        for (int i = 0; i < 4; ++i)
            EXPECT_STREQ(ini.read_string(zString(keys[i]), zString("Position")).c_str(), c.after[i])
                << keys[i];
    }
}

// ---- the real start-up

class MainWindowTest : public MainWindowFixture {};

TEST_F(MainWindowTest, ATooSmallStoredSizeOpensAtTheMinimumAndIsWrittenBack) {
    write_ini("[Position]\nWidth=600\nHeight=400\n");
    // The sizes are copied out of the body because the window has deleted itself by the time
    // session returns.
    int width = 0, height = 0;
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  width = window.get_width();
                  height = window.get_height();
              }));
    EXPECT_EQ(width, 785);
    EXPECT_EQ(height, 570);
    EXPECT_EQ(ini_value("Position", "Width"), "785");
    EXPECT_EQ(ini_value("Position", "Height"), "570");
}

// Only the page view is real here, so the log holds what start-up asked of the others. The
// settings name no last document, which is why start-up ends on the welcome view.
TEST_F(MainWindowTest, StartUpBuildsTheWindowInOrderAndShowsTheWelcomeView) {
    plug_recording_views();
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  EXPECT_EQ(std::string(window.get_title().c_str()), "Vellix Archive");
                  EXPECT_EQ(window.get_icon(), zVXMainWindow::icon_resource);
                  EXPECT_TRUE(vxp::is_window_visible(window.get_window()));
                  EXPECT_EQ(window.get_content_width(), window.get_client_width());
                  // The content is 18 rows lower than the window: 570 - 18 = 552, the height given
                  // to compute_chrome_geometry further down.
                  EXPECT_EQ(window.get_content_height(), 570 - 18);
                  // The page view had no document: it showed the browse view, and the welcome
                  // view took over as the last step.
                  EXPECT_EQ(view_log, (std::vector<std::string>{"browse show", "browse hide",
                                                                "welcome show"}));
                  EXPECT_EQ(window.get_current_view(), window.get_welcome_view());
                  // The hand is the tool, chosen without a sound.
                  ASSERT_NE(window.get_chrome(), nullptr);
                  EXPECT_EQ(window.get_chrome()->get_tool(), zVXChrome::tool_hand);
                  zPDF* gadget = window.get_page_view()->get_gadget();
                  EXPECT_EQ(gadget->get_tool(), zPDF::tool_hand);
                  EXPECT_EQ(gadget->get_mouse()->get_cursor(), vx_cursor::hand);
                  // SetUp emptied the list of sounds, so this one entry comes from the start
                  // itself. Choosing the tool through a path that clicks would add a second.
                  EXPECT_EQ(vxp::played_sounds(), std::vector<std::string>{"resource 129"});
                  // The title bar is the tree's first piece, the chrome after it.
                  ASSERT_GT(window.get_root().get_count(), 1u);
                  EXPECT_EQ(window.get_root().get_at(0), window.get_title_bar());
                  // The chrome stands where the geometry puts it for this size.
                  const zVXChromeGeometry expected = compute_chrome_geometry(785, 552);
                  EXPECT_EQ(window.get_content_rect().left, expected.content.left);
                  EXPECT_EQ(window.get_content_rect().width, expected.content.width);
                  EXPECT_EQ(get_pump_interval(), 0);
              }));
    // Checked after the session, so it covers the shut-down as well as the start.
    EXPECT_TRUE(reporter.reports().empty());
}

// The test collects the leaves with its own walk instead of asking the window, so a leaf the index
// had missed would show up in the count.
TEST_F(MainWindowTest, FindsIssuesByNameWithoutRegardToCase) {
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  // Every issue leaf of the browse tree, walked here on its own.
                  std::vector<const zVXIssue*> leaves;
                  // A stack of nodes still to visit replaces recursion. The order of the visits
                  // doesn't matter, as the leaves are only counted and looked up one by one.
                  std::vector<const zDynamicArray*> nodes{window.get_browse_tree()};
                  while (!nodes.empty()) {
                      const zDynamicArray* node = nodes.back();
                      nodes.pop_back();
                      // The walk begins at 1, so entry 0 of a node is neither followed nor counted
                      // as an issue. A node with one entry or none adds nothing.
                      for (zUInt32 i = 1; i < node->length(); ++i) {
                          if (auto* child = dynamic_cast<const zDynamicArray*>(node->get(i)))
                              nodes.push_back(child);
                          else if (auto* issue = dynamic_cast<const zVXIssue*>(node->get(i)))
                              leaves.push_back(issue);
                      }
                  }
                  // Guards against an empty tree, for which the loop below would pass without
                  // checking anything.
                  ASSERT_GT(leaves.size(), 2u);
                  EXPECT_EQ(window.get_issue_index().length(), leaves.size());
                  for (const zVXIssue* leaf : leaves) {
                      // A name with capitals is then found only if the lookup ignores case.
                      std::string lower = leaf->name.c_str();
                      for (char& c : lower) c = static_cast<char>(std::tolower(c));
                      const zVXIssue* found = window.find_issue(zString(lower.c_str()));
                      ASSERT_NE(found, nullptr) << leaf->name.c_str();
                      EXPECT_NE(found, leaf) << "the index keeps copies";
                      // Since the entry found is another object than the leaf, the two are
                      // compared field by field and not by address.
                      EXPECT_EQ(found->document, leaf->document);
                      EXPECT_EQ(found->cd_number, leaf->cd_number);
                      // Entries reached through the index have no article list, so a caller must
                      // not follow this pointer.
                      EXPECT_EQ(found->articles, nullptr);
                  }
                  EXPECT_EQ(window.find_issue(zString("no such issue")), nullptr);
                  // The fixture copies no bookmark.db, and without that file the list is null, not
                  // empty. Code that uses the bookmarks has to allow for that.
                  EXPECT_EQ(window.get_bookmark_list(), nullptr);
              }));
}

// Writes the file by hand, so the reader is checked against the stored form and not against the
// program's own saving.
TEST_F(MainWindowTest, ReadsTheBookmarksWhenThereAreAny) {
    write_ini("");
    {
        // A data file by hand: the magic, then the list's block.
        zString label("Bookmarks");
        zDynamicArray tree;
        // The tree is given the address of an object on the stack. The block has to be taken while
        // the label is in the tree, and clear then lets go of it before either is destroyed.
        tree.add(&label);
        const zDataBlock block = tree.to_data_block();
        tree.clear();
        // The braces around this part close the stream, and so complete the file, before session
        // starts and reads it.
        std::ofstream out(dir.file("bookmark.db"), std::ios::binary);
        out.write("\xCE\xFA\xCA\xCA", 4);
        out.write(reinterpret_cast<const char*>(block.get_buffer()), block.get_size());
    }
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  ASSERT_NE(window.get_bookmark_list(), nullptr);
                  ASSERT_EQ(window.get_bookmark_list()->length(), 1u);
                  EXPECT_EQ(window.get_bookmark_list()->get(0)->to_string(), zString("Bookmarks"));
              }));
}

// A start that lacks one of its files must end before session looks for a window, since session
// itself counts a missing window as a failure. The exit code, the reports and the program's global
// pointers then show that it failed cleanly.
TEST_F(MainWindowTest, AMissingDataFileFailsTheStartAndLeavesNothingBehind) {
    for (const char* missing : {"browse.db", "vellix.pak"}) {
        SCOPED_TRACE(missing);
        write_ini("");
        // The file is moved aside and not deleted, so that it can be put back for the next case,
        // which needs everything except its own missing file.
        fs::rename(fs::path(dir.path()) / missing, fs::path(dir.path()) / "aside");
        bool body_ran = false;
        const int code = session([&](zVXMainWindow&) { body_ran = true; });
        EXPECT_NE(code, 0);
        EXPECT_FALSE(body_ran);
        EXPECT_FALSE(reporter.reports().empty());
        // These pointers are global and would carry over into the next start. A failed start has
        // to put them back to null, although no window was there to quit.
        EXPECT_EQ(zVXMainWindow::get_main_window(), nullptr);
        EXPECT_EQ(get_skin_dictionary(), nullptr);
        EXPECT_EQ(zVellixArchive::get_search_engine(), nullptr);
        fs::rename(fs::path(dir.path()) / "aside", fs::path(dir.path()) / missing);
        restart();
    }
}

// ---- the saved geometry

struct GeometryCase {
    const char* name;
    // Done to the open window inside the session, before session quits it.
    std::function<void(zVXMainWindow&)> steps;
    // The geometry expected in the file: the one the window would be restored to, which is not
    // always the one it has at the end.
    int x, y, width, height;
};

// If the maximised size were saved, the next start would open a normal window as large as the
// screen and the user's own size would be lost. Each case starts from 40, 30, 800 x 600. A move
// made while the window is in its normal state replaces those values, whether it comes before a
// maximise or after a restore.
TEST_F(MainWindowTest, SavesTheRestoredGeometryWhateverStateTheWindowEndsIn) {
    // The sizes are all above the 785 x 570 minimum, so no value in the file can come from
    // clamping.
    const GeometryCase cases[] = {
        {"normal", [](zVXMainWindow&) {}, 40, 30, 800, 600},
        {"maximised", [](zVXMainWindow& w) { w.maximise(); }, 40, 30, 800, 600},
        {"minimised", [](zVXMainWindow& w) { w.minimise(1); }, 40, 30, 800, 600},
        {"maximised, then minimised",
         [](zVXMainWindow& w) {
             w.maximise();
             w.minimise(1);
         },
         40, 30, 800, 600},
        {"maximised, restored and moved",
         [](zVXMainWindow& w) {
             w.maximise();
             w.restore(1);
             w.move(70, 80, 900, 620);
         },
         70, 80, 900, 620},
        {"moved, then maximised",
         [](zVXMainWindow& w) {
             w.move(10, 20, 820, 580);
             w.maximise();
         },
         10, 20, 820, 580},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_ini("[Position]\nX=40\nY=30\nWidth=800\nHeight=600\n");
        EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                      c.steps(window);
                      // Handles what the steps have posted before session begins to quit.
                      pump_messages(false, 0);
                  }));
        EXPECT_EQ(ini_value("Position", "X"), std::to_string(c.x));
        EXPECT_EQ(ini_value("Position", "Y"), std::to_string(c.y));
        EXPECT_EQ(ini_value("Position", "Width"), std::to_string(c.width));
        EXPECT_EQ(ini_value("Position", "Height"), std::to_string(c.height));
        restart();
    }
}

TEST_F(MainWindowTest, ResizingLaysOutTheChromeAndTheCurrentView) {
    plug_recording_views();
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  // The maker stored this pointer while the window was being built. The window
                  // deletes its views, so it must not be used after the session.
                  RecordingView* welcome = recorded[static_cast<int>(zVXViewKind::welcome)];
                  ASSERT_EQ(window.get_current_view(), welcome);
                  // Start-up may have laid the view out already, so the test compares with this
                  // count instead of with zero.
                  const int before = welcome->layouts;
                  window.move(0, 0, 901, 650);
                  EXPECT_EQ(window.get_content_width(), 901);
                  // 650 - 18 = 632, which is also the height the expected geometry is computed
                  // from.
                  EXPECT_EQ(window.get_content_height(), 632);
                  const zVXChromeGeometry expected = compute_chrome_geometry(901, 632);
                  EXPECT_EQ(window.get_chrome_geometry().right, expected.right);
                  EXPECT_EQ(window.get_chrome_geometry().rows, expected.rows);
                  EXPECT_EQ(window.get_content_rect().height, expected.content.height);
                  // Asks for more and not for exactly one more, because a single resize may lay
                  // the view out several times.
                  EXPECT_GT(welcome->layouts, before);
                  int x = 0, y = 0;
                  // The position comes back through x and y. Its offsets are taken from the spine
                  // and top of the new geometry, so a tile left at its old place would fail here.
                  window.get_page_tile_position(zVXViewBase::right_page, x, y);
                  EXPECT_EQ(x, expected.spine + 33);
                  EXPECT_EQ(y, expected.top + 24);
              }));
}

// ---- quitting

// A search view with a run that the test controls.
class FakeSearch : public RecordingView, public zVXSearchRun {
public:
    explicit FakeSearch(zVXMainWindow& window) : RecordingView(window, &view_log, "search") {}
    // A run counts as active while remaining is not zero. It starts at zero, so a session that
    // doesn't set it quits without waiting.
    bool is_search_running() const override { return remaining != 0; }
    void stop_search() override {
        view_log.push_back("search stopped");
        remaining = 0;
    }
    int remaining = 0;
};

FakeSearch* fake_search = nullptr;
zVXViewBase* make_fake_search(zVXMainWindow& window) {
    // The pointer lets a test steer the view that the window made and owns. It is good only until
    // the window goes.
    fake_search = new FakeSearch(window);
    return fake_search;
}

// Quitting has two stages: quit sets the flag and posts the delete, and the window goes when the
// pump takes that message. Requests that arrive in between must have no effect.
TEST_F(MainWindowTest, ASecondQuitWhileQuittingDoesNothing) {
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  window.quit();
                  EXPECT_TRUE(zVXMainWindow::is_quitting());
                  EXPECT_EQ(zMouse::get_current_cursor(), vx_cursor::busy);
                  // Taken after the first quit, which has put up the busy cursor. A further quit
                  // that pushed it again would make the stack grow.
                  const std::size_t stack = zMouse::get_cursor_stack().size();
                  window.quit();
                  window.finish_quit();
                  EXPECT_EQ(zMouse::get_cursor_stack().size(), stack);
                  // Still there until the posted delete is taken.
                  EXPECT_EQ(zVXMainWindow::get_main_window(), &window);
                  // From here on the window reference is dead. Session sees that there is no main
                  // window and leaves out its own quit.
                  EXPECT_TRUE(close_down());
              }));
    // The flag is cleared along with the window. Left set, it would make a later window's quit do
    // nothing.
    EXPECT_FALSE(zVXMainWindow::is_quitting());
    // The settings were saved at the end.
    EXPECT_EQ(ini_value("COMMON", "LastDoc"), "NuLl");
    // Exactly one sound for the start and one for the quit; a second pass through quitting would
    // add a third entry.
    EXPECT_EQ(vxp::played_sounds(), (std::vector<std::string>{"resource 129", "resource 130"}));
}

TEST_F(MainWindowTest, ACloseRequestQuits) {
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  // The message is only queued here. It is handled when close_down pumps, and
                  // nothing in the body calls quit, so the request alone must bring the window to
                  // its end.
                  vxp::post_message(window.get_window(), vxp::msg::close);
                  EXPECT_TRUE(close_down());
              }));
    EXPECT_EQ(vxp::played_sounds().back(), "resource 130");
}

TEST_F(MainWindowTest, QuitWhileAModalDialogRunsDoesNothing) {
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXMainWindow::set_modal_dialog_running(true);
                  window.quit();
                  EXPECT_FALSE(zVXMainWindow::is_quitting());
                  // A few rounds of the pump would deliver a delete that had been posted in spite
                  // of the dialog.
                  for (int i = 0; i < 5; ++i) pump_messages(false, 0);
                  EXPECT_EQ(zVXMainWindow::get_main_window(), &window);
                  zVXMainWindow::set_modal_dialog_running(false);
              }));
}

// The window must not be deleted while a search is still running inside one of its views. So quit
// only asks the search to stop, and whoever returns from the run completes the quit with
// finish_quit.
TEST_F(MainWindowTest, QuitWhileASearchRunsStopsItAndTheSearchEndsTheQuit) {
    set_view_maker(zVXViewKind::search, &make_fake_search);
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  ASSERT_EQ(window.get_search_view(), fake_search);
                  // Any value but zero would do, as it only marks the run as active.
                  fake_search->remaining = 12;
                  window.quit();
                  EXPECT_TRUE(zVXMainWindow::is_quitting());
                  EXPECT_EQ(view_log.back(), "search stopped");
                  // A second request while the search winds down changes nothing.
                  window.quit();
                  // The fake's remaining is zero by now, so is_search_running answers false. The
                  // second quit must still hold back, because the quitting flag is already set.
                  EXPECT_EQ(std::count(view_log.begin(), view_log.end(), "search stopped"), 1);
                  for (int i = 0; i < 5; ++i) pump_messages(false, 0);
                  EXPECT_EQ(zVXMainWindow::get_main_window(), &window) << "waits for the run";
                  // The run returns and finds the quitting flag.
                  window.finish_quit();
                  EXPECT_TRUE(close_down());
              }));
}

// ---- the end

// A view that checks, as it goes, that the data it points into is still there.
std::vector<std::string> farewells;
class CheckingView : public RecordingView {
public:
    explicit CheckingView(zVXMainWindow& window) : RecordingView(window, &view_log, "options") {}
    // The view's base part is whole while this body runs, so it can still reach its window. The
    // tree, the skin dictionary and the issue index are looked into, and all of them must outlast
    // the views.
    ~CheckingView() override {
        zVXMainWindow& window = get_main_window();
        farewells.push_back(
            window.get_browse_tree() != nullptr && window.get_browse_tree()->length() > 1 &&
                    get_skin_dictionary() != nullptr && window.get_issue_index().length() > 0
                ? "data still there"
                : "data gone");
    }
};
zVXViewBase* make_checking_view(zVXMainWindow& window) {
    return new CheckingView(window);
}

TEST_F(MainWindowTest, TheViewsGoBeforeTheDataTheyPointInto) {
    // The list lives outside the window and the view, so it can be read after both are gone.
    farewells.clear();
    set_view_maker(zVXViewKind::options, &make_checking_view);
    write_ini("");
    // The body is empty because the test is about what happens when session quits the window.
    EXPECT_EQ(0, session([&](zVXMainWindow&) {}));
    // One entry also shows that the view was deleted, and deleted once.
    EXPECT_EQ(farewells, std::vector<std::string>{"data still there"});
    EXPECT_EQ(get_skin_dictionary(), nullptr);
    EXPECT_EQ(zVellixArchive::get_options(), nullptr) << "the shut-down ran";
}

TEST_F(MainWindowTest, NewInstanceCopiesOnlyWithOne) {
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  // The copy shares the window's tree and views by pointer and owns none of them.
                  // Its destructor must therefore free nothing and leave the main window pointer
                  // alone, or the real window would be left with dead data.
                  std::unique_ptr<zObjectBase> copy(window.new_instance(1));
                  auto* twin = dynamic_cast<zVXMainWindow*>(copy.get());
                  ASSERT_NE(twin, nullptr);
                  EXPECT_EQ(twin->get_browse_tree(), window.get_browse_tree());
                  EXPECT_EQ(twin->get_page_view(), window.get_page_view());
                  copy.reset();
                  // The copy deleted nothing of the window's.
                  EXPECT_NE(window.get_browse_tree(), nullptr);
                  EXPECT_EQ(zVXMainWindow::get_main_window(), &window);
                  try {
                      // With 0 the call is expected to throw, so the delete is reached only if an
                      // object came back after all; then it is freed and the failure recorded.
                      delete window.new_instance(0);
                      ADD_FAILURE() << "no exception";
                  } catch (const zSimpleEx& e) {
                      EXPECT_STREQ(e.get_message().c_str(),
                                   "zVXMainWindow - data in new_instance not allocated");
                  }
              }));
}

// ---- resume and the page view

struct ResumeCase {
    const char* name;
    const char* common;  // [COMMON] lines besides VellixPath
    bool resumed;
    // Looked at only when the document is resumed. A page of -1 stands for the document's last
    // page, whose number is asked from the gadget.
    int page, dpi, mode;
};

// A stored value that can't be used is corrected and the document still opens: page -1 becomes 1,
// page 9999 the last page, zoom 5000 becomes 144 and display 7 facing pages. A missing zoom reads
// as 72. A path that leads out of the archive folder is refused, even when it ends at a file
// inside it.
TEST_F(MainWindowTest, ResumeOpensTheLastDocumentOrShowsTheWelcomeView) {
    plug_recording_views();
    const ResumeCase cases[] = {
        {"never read", "Resume=on\n", false, 0, 0, 0},
        {"resume off", "Resume=off\nLastDoc=Manual.pdf\nLastPage=4\n", false, 0, 0, 0},
        {"the last page", "Resume=on\nLastDoc=Manual.pdf\nLastPage=4\nZoomDPI=60\nDisplay=0\n",
         true, 4, 60, zPDF::single_page},
        // Display missing reads as 0: single pages.
        {"a negative page opens page 1", "Resume=on\nLastDoc=Manual.pdf\nLastPage=-1\n", true, 1,
         72, zPDF::single_page},
        {"a page past the end", "Resume=on\nLastDoc=Manual.pdf\nLastPage=9999\nDisplay=2\n", true,
         -1, 72, zPDF::facing_pages},
        {"a zoom and a mode that cannot be",
         "Resume=on\nLastDoc=Manual.pdf\nLastPage=2\nZoomDPI=5000\nDisplay=7\n", true, 2, 144,
         zPDF::facing_pages},
        {"a file that is not there", "Resume=on\nLastDoc=Nothing.pdf\nLastPage=2\n", false, 0, 0,
         0},
        {"a path out of the archive", "Resume=on\nLastDoc=../@/Manual.pdf\nLastPage=2\n", false, 0,
         0, 0},
        {"an absolute path", "Resume=on\nLastDoc=/@@/Manual.pdf\nLastPage=2\n", false, 0, 0, 0},
        {"the case of the name differs", "Resume=on\nLastDoc=MANUAL.PDF\nLastPage=2\n", true, 2, 72,
         zPDF::single_page},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "@" the archive folder's name, "@@" its whole path: files that are there, reached
        // from outside the archive.
        std::string common = c.common;
        // The double mark has to be replaced first, because a search for a single one would hit
        // its first half. The case already has the leading slash, so substr(1) drops the folder's
        // own: for /tmp/a the result is LastDoc=/tmp/a/Manual.pdf.
        const std::size_t whole = common.find("@@");
        if (whole != std::string::npos) common.replace(whole, 2, archive_.string().substr(1));
        const std::size_t name = common.find('@');
        if (name != std::string::npos) common.replace(name, 1, archive_.filename().string());
        // The file exists, so the cases with a path are refused for the path and not because
        // nothing was found.
        ASSERT_TRUE(fs::exists(archive_ / "Manual.pdf"));
        write_ini(common);
        view_log.clear();
        EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                      zVXPDFView& page = *window.get_page_view();
                      zPDF* gadget = page.get_gadget();
                      EXPECT_EQ(window.is_page_view_current(), c.resumed);
                      EXPECT_EQ(page.has_document(), c.resumed);
                      EXPECT_EQ(window.get_current_view() == window.get_welcome_view(), !c.resumed);
                      // Leaves only the body; session still quits the window. Without a document
                      // there is no page, zoom or mode to compare.
                      if (!c.resumed) return;
                      const int expected = c.page < 0 ? gadget->get_page_count() : c.page;
                      EXPECT_EQ(gadget->get_current_page(), expected);
                      EXPECT_EQ(gadget->get_dpi(), c.dpi);
                      EXPECT_EQ(gadget->get_display_mode(), c.mode);
                      EXPECT_TRUE(page.is_shown());
                  }));
        EXPECT_TRUE(boxes.shown().empty()) << "no prompt";
        restart();
    }
}

// Page, zoom and mode are changed on the open document and must be in the file after the quit. The
// start is on page 2, so the 5 can't be left over from what the test wrote.
TEST_F(MainWindowTest, ThePageViewKeepsItsPlaceInTheSettings) {
    write_ini("Resume=on\nLastDoc=Manual.pdf\nLastPage=2\n");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXPDFView& page = *window.get_page_view();
                  ASSERT_TRUE(page.has_document());
                  page.go_to_page(5);
                  page.get_gadget()->set_zoom_dpi(100);
                  page.get_gadget()->set_display_mode(zPDF::single_page);
                  // The label is the file's name without its extension, then p and the page
                  // number.
                  EXPECT_EQ(std::string(page.get_page_label().get_text().c_str()), "Manual p5");
              }));
    EXPECT_EQ(ini_value("COMMON", "LastDoc"), "Manual.pdf");
    EXPECT_EQ(ini_value("COMMON", "LastPage"), "5");
    EXPECT_EQ(ini_value("COMMON", "ZoomDPI"), "100");
    EXPECT_EQ(ini_value("COMMON", "Display"), "0");
}

// A step is two pages in facing mode and one in single mode: 1 + 2 = 3 and back to 1. From page 2
// a step back would give 0, so it stops at page 1.
TEST_F(MainWindowTest, PagingMovesByTheDisplayModeWithinTheDocument) {
    plug_recording_views();
    write_ini("Resume=on\nLastDoc=Manual.pdf\nLastPage=1\n");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXPDFView& page = *window.get_page_view();
                  zPDF* gadget = page.get_gadget();
                  ASSERT_TRUE(window.is_page_view_current());
                  const int count = gadget->get_page_count();
                  // Set here because the settings have no Display line, which opens the document
                  // in single pages.
                  gadget->set_display_mode(zPDF::facing_pages);
                  page.next_page();
                  EXPECT_EQ(gadget->get_current_page(), 3);
                  page.previous_page();
                  EXPECT_EQ(gadget->get_current_page(), 1);
                  page.go_to_page(2);
                  page.previous_page();  // facing on page 2: page 1
                  EXPECT_EQ(gadget->get_current_page(), 1);
                  gadget->set_display_mode(zPDF::single_page);
                  page.next_page();
                  EXPECT_EQ(gadget->get_current_page(), 2);
                  page.go_to_page(zVXPDFView::last_page);
                  EXPECT_EQ(gadget->get_current_page(), count);
                  // Not current: the corners do nothing.
                  window.show_view(zVXViewKind::options);
                  page.previous_page();
                  // The document stands on its last page, where a step back would show if it were
                  // taken.
                  EXPECT_EQ(gadget->get_current_page(), count);
              }));
}

TEST_F(MainWindowTest, ADamagedLastDocumentIsReportedAndTheWelcomeViewShows) {
    plug_recording_views();
    // The damaged file gets a folder of its own, and VellixPath points there. The settings are
    // written directly because write_ini would name the generated archive.
    const vxp_test::TempDirectory shelf("vx-damaged-archive");
    // The file is there and begins like a PDF, so it gets past the checks on the name and fails
    // only when it is opened.
    std::ofstream(shelf.file("Broken.pdf"), std::ios::binary) << "%PDF-1.2\nnot a document\n";
    std::ofstream(ini_path(), std::ios::binary)
        << "[COMMON]\nVellixPath=" << shelf.path() << "/\nResume=on\nLastDoc=Broken.pdf\n";
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  EXPECT_FALSE(window.get_page_view()->has_document());
                  EXPECT_EQ(window.get_current_view(), window.get_welcome_view());
                  EXPECT_FALSE(window.get_page_view()->is_shown());
              }));
    // One report and no more: the failure is told once, and the start goes on to the welcome view
    // with exit code 0.
    EXPECT_EQ(reporter.reports().size(), 1u);
}

}  // namespace
