// The splash window on the headless back end (a 1024 x 768 screen): placement, cursor, status
// lines drawn on the GUI thread, and a missing picture.
#include "app/splash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/skin.h"
#include "graphics/surface.h"
#include "platform/message_queue.h"
#include "platform/present.h"
#include "platform/raster.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "system/file_core.h"
#include "ui/mouse.h"
#include "ui/picture.h"
#include "windows/window_class.h"

namespace {

namespace fs = std::filesystem;

// Writes the value lowest byte first, as BMP headers need, independent of the host's byte order.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A plain light 24-bit picture.
std::string light_bmp(int width, int height) {
    // Rows are padded to four bytes: a width of 201 needs 603 bytes and gets 604. Without the
    // padding the odd-sized case would not be a valid picture.
    const int row = (width * 3 + 3) / 4 * 4;
    std::string f = "BM";
    put32(f, static_cast<std::uint32_t>(54 + row * height));
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, static_cast<std::uint32_t>(width));
    put32(f, static_cast<std::uint32_t>(height));
    // Plane count 1 and depth 24 as 16-bit fields; the length is given because the bytes include
    // zeros.
    f += std::string("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i) put32(f, 0);
    for (int y = 0; y < height; ++y) {
        // All three channels are 0xF0, the exact grey that ink_pixels() takes as background.
        // Changing one means changing the other.
        f.append(static_cast<size_t>(width) * 3, '\xF0');
        f.append(static_cast<size_t>(row - width * 3), '\0');
    }
    return f;
}

// Runs each test on a freshly started window and graphics system, with a small picture already on
// disk. Window class, file system and mouse state are global to the program's code, so they are
// set up in order here and taken down before the systems below them.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxp::reset_window_system();
        // The global surface pointer is cleared before the graphics system is shut down and
        // started again, so nothing from an earlier test is still selected.
        current_surface = nullptr;
        exit_graphics_system();
        init_graphics_system();
        window_class_ = std::make_unique<zWindowClass>(false);
        set_default_window_class(window_class_.get());
        file_system_ = std::make_unique<zFileSystem>(nullptr);
        reset_mouse_state();
        base_ = fs::temp_directory_path() / ("vx-splash-test-" + std::to_string(::getpid()));
        fs::remove_all(base_);
        write_intro(400, 300);
    }
    void TearDown() override {
        reset_mouse_state();
        file_system_.reset();
        // The default is cleared before the window class itself is destroyed, so the global never
        // points to a deleted object.
        set_default_window_class(nullptr);
        window_class_.reset();
        exit_graphics_system();
        vxp::forget_presented_frames();
        vxp::reset_window_system();
        fs::remove_all(base_);
    }
    // Loaded pictures are kept by file name: each case has a folder of its own.
    void write_intro(int width, int height) {
        // The counter is raised first, so SetUp's picture goes to folder 1 and the next call to
        // folder 2. program_directory() follows the latest one, which is why a test calls this
        // before it makes its splash.
        dir_ = base_ / std::to_string(++cases_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "intro.pak", std::ios::binary) << light_bmp(width, height);
    }
    zString program_directory() const { return zString((dir_.string() + "/").c_str()); }

    // Pixels of the last presented frame that are not the picture's own light grey.
    static int ink_pixels(zVXIntroWindow& splash, int x0, int y0, int x1, int y1) {
        const vxp::Raster* frame = vxp::presented_frame(splash.get_window());
        // With no presented frame the result is -1, which fails both the checks for more than some
        // number of pixels and the check for exactly 0. A splash that never drew therefore cannot
        // pass as blank.
        if (frame == nullptr) return -1;
        int ink = 0;
        // The right and bottom edges are exclusive, in coordinates of the presented frame.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ink += (frame->pixel_at(x, y) & 0xFFFFFF) != 0xF0F0F0;
        return ink;
    }

    std::unique_ptr<zWindowClass> window_class_;
    std::unique_ptr<zFileSystem> file_system_;
    fs::path base_, dir_;
    int cases_ = 0;
};

TEST_F(SplashTest, TheWindowIsThePictureCentredOnTheScreen) {
    // Screen and picture are halved separately before subtracting. For 201 x 101 that gives 512 -
    // 100 = 412 and 384 - 50 = 334, where halving the difference would give 411 and 333. The last
    // case fills the screen and lands at 0, 0.
    struct Case {
        int width, height, x, y;
    } cases[] = {{400, 300, 312, 234}, {201, 101, 412, 334}, {1024, 768, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        write_intro(c.width, c.height);
        // The splash lives for one pass of the loop, so each case registers a new current window
        // after the last one has gone.
        zVXIntroWindow splash(program_directory());
        EXPECT_EQ(zVXIntroWindow::get_intro_window(), &splash);
        vxp::Rect rect;
        ASSERT_TRUE(vxp::get_window_rect(splash.get_window(), rect));
        EXPECT_EQ(rect.left, c.x);
        EXPECT_EQ(rect.top, c.y);
        EXPECT_EQ(rect.right - rect.left, c.width);
        EXPECT_EQ(rect.bottom - rect.top, c.height);
        EXPECT_TRUE(vxp::is_window_visible(splash.get_window()));
        EXPECT_EQ(splash.get_title(), zString("Welcome to Vellix Archive"));
        EXPECT_EQ(splash.get_status().get_text(), zString("Initializing..."));
        EXPECT_EQ(splash.get_status().get_x(), 60);
        EXPECT_EQ(splash.get_status().get_y(), 250);
    }
    EXPECT_EQ(zVXIntroWindow::get_intro_window(), nullptr);
}

// The wait cursor shows while the splash exists unless a higher entry is pushed; the cursor
// before comes back after it.
TEST_F(SplashTest, TheWaitCursorShowsWhileTheSplashExists) {
    int owner = 0;
    // The address identifies who pushed the entry and is what pop_cursor() takes to remove it. The
    // last argument ranks the entries: the splash's cursor wins over this one at 0 and gives way
    // to the one at 2.
    zMouse::push_cursor(150, &owner, 0);
    ASSERT_EQ(zMouse::get_current_cursor(), 150);
    auto splash = std::make_unique<zVXIntroWindow>(program_directory());
    EXPECT_EQ(zMouse::get_current_cursor(), zVXIntroWindow::wait_cursor);
    int higher = 0;
    zMouse::push_cursor(152, &higher, 2);
    EXPECT_EQ(zMouse::get_current_cursor(), 152);
    zMouse::pop_cursor(&higher);
    EXPECT_EQ(zMouse::get_current_cursor(), zVXIntroWindow::wait_cursor);
    // Destroying the splash must take out its own entry alone; the one pushed before it is still
    // there and shows again.
    splash.reset();
    EXPECT_EQ(zMouse::get_current_cursor(), 150);
    zMouse::pop_cursor(&owner);
}

TEST_F(SplashTest, AMissingOrDamagedPictureIsRefusedWithoutAWindowOrCursorLeft) {
    const int cursor = zMouse::get_current_cursor();
    // An empty string makes a file with no bytes, while the null pointer stands for no file at
    // all.
    for (const char* bytes : std::initializer_list<const char*>{"", "BM not a picture", nullptr}) {
        SCOPED_TRACE(bytes == nullptr ? "missing" : bytes);
        // Called for its new folder: the picture it writes is removed straight away and replaced
        // by the damaged bytes, or by nothing.
        write_intro(1, 1);
        fs::remove(dir_ / "intro.pak");
        if (bytes != nullptr) std::ofstream(dir_ / "intro.pak", std::ios::binary) << bytes;
        try {
            zVXIntroWindow splash(program_directory());
            ADD_FAILURE() << "made a splash";
        } catch (const zVXSkinError& e) {
            EXPECT_NE(std::string(e.what()).find((dir_ / "intro.pak").string()), std::string::npos)
                << e.what();
        }
        // When a constructor throws, the object's destructor does not run. The constructor itself
        // has to leave no registered window and no pushed cursor behind.
        EXPECT_EQ(zVXIntroWindow::get_intro_window(), nullptr);
        EXPECT_EQ(zMouse::get_current_cursor(), cursor);
    }
}

// A new status line is drawn at once by the GUI thread that sets it: it is busy loading and
// pumps nothing meanwhile.
TEST_F(SplashTest, ANewStatusLineIsDrawnAtOnce) {
    zVXIntroWindow splash(program_directory());
    splash.tick();
    EXPECT_GT(ink_pixels(splash, 55, 245, 400, 270), 20) << "the first line";
    // Sets the text on the status control directly and draws with tick(), to get a frame without
    // any ink as the starting point for the checks below.
    splash.get_status().set_text(zString(""));
    splash.tick();
    EXPECT_EQ(ink_pixels(splash, 0, 0, 400, 300), 0);
    const std::uint64_t frames = splash.get_frame_count();
    splash.set_status_text(zString("Search Data - Loading symbol table..."));
    // Exactly one more frame, with no tick() or message pumping in between: set_status_text() does
    // the drawing before it returns.
    EXPECT_EQ(splash.get_frame_count(), frames + 1);
    // The area encloses the status line, which starts at (60, 250). The next check makes sure that
    // nothing was drawn on the picture above it.
    EXPECT_GT(ink_pixels(splash, 55, 245, 400, 270), 20);
    EXPECT_EQ(ink_pixels(splash, 0, 0, 400, 240), 0);

    // The line break makes a second line, looked for from y 268 down, below the first.
    splash.set_status_text(zString("Loading Data -\nBrowse Tree..."));
    EXPECT_EQ(splash.get_status().get_line_count(), 2u);
    EXPECT_GT(ink_pixels(splash, 55, 268, 400, 300), 10) << "the second line is drawn";
}

// Another thread (the start-up pump timer) only asks for a frame; the GUI thread draws it when
// it takes the message, once for any number of requests.
TEST_F(SplashTest, ARepaintAskedForByAnotherThreadIsDrawnByTheGuiThread) {
    zVXIntroWindow splash(program_directory());
    // Clears out the messages and frames left from making the window, so the count taken next
    // changes just through the requests made by the thread.
    pump_messages(false, 0);
    splash.tick();
    while (splash.tick_if_new()) pump_messages(false, 0);
    const std::uint64_t frames = splash.get_frame_count();
    std::thread timer([&] {
        for (int i = 0; i < 5; ++i) splash.request_repaint();
    });
    // Joining first means all five requests have been made before the counters are read.
    timer.join();
    EXPECT_EQ(splash.get_frame_count(), frames) << "nothing drawn off the GUI thread";
    EXPECT_TRUE(splash.is_repaint_requested());
    int posted = 0;
    vxp::Message m;
    // Takes the messages by hand instead of through pump_messages(), so that the repaint messages
    // can be counted on their way to the window.
    while (vxp::peek_message(m, vxp::null_window, 0, 0, vxp::pm::remove)) {
        posted += m.code == zVXIntroWindow::repaint_message;
        vxp::translate_message(m);
        vxp::dispatch_message(m);
    }
    // Five requests give one message: while a repaint is still pending, further requests post
    // nothing more.
    EXPECT_EQ(posted, 1);
    // Dispatching and this call together add exactly one frame and clear the request, so that a
    // later one can post again.
    EXPECT_TRUE(splash.tick_if_new());
    EXPECT_EQ(splash.get_frame_count(), frames + 1);
    EXPECT_FALSE(splash.is_repaint_requested());
}

}  // namespace
