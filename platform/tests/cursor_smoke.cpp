// Pointer shapes through SDL on a real (virtual) X display. Run by with_display.sh.

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/cursor.h"
#include "platform/native_backend.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"
#include "tools/mkskin/formats.h"
#include "tools/mkskin/painter.h"
#include "tools/mkskin/skin_manifest.h"

namespace {

using namespace vxp;
using namespace display_test;

// Leaves every message to the default handling, so the pointer shape changes only where a test
// sets it.
LResult smoke_proc(WindowHandle w, std::uint32_t code, WParam wp, LParam lp) {
    return default_window_proc(w, code, wp, lp);
}

// Each test gets its own 320 by 200 popup on a freshly started back end. The window and pointer
// state is reset before the base SetUp starts SDL, and the windows are dropped in TearDown before
// the base stops it.
class CursorSmoke : public NativeDisplayTest {
protected:
    void SetUp() override {
        reset_window_system();
        reset_pointer_state();
        NativeDisplayTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so without this check a
        // failed start would go on to create a window.
        if (HasFatalFailure()) return;
        WindowClassInfo info;
        info.name = "CursorSmokeClass";
        info.procedure = smoke_proc;
        ASSERT_TRUE(register_window_class(info));
        CreateWindowParams p;
        p.class_name = "CursorSmokeClass";
        p.style = ws::popup;
        p.x = 100;
        p.y = 120;
        p.width = 320;
        p.height = 200;
        window = create_window(p);
        ASSERT_TRUE(window);
        show_window(window, sw::show);
        // Mapping happens in the X server's own time. Waiting here keeps the tests from setting
        // shapes on a window not yet on the display.
        ASSERT_TRUE(wait_until_viewable(window));
    }
    void TearDown() override {
        reset_window_system();
        NativeDisplayTest::TearDown();
    }
    WindowHandle window;
};

TEST_F(CursorSmoke, EveryShapeBecomesAnSdlCursor) {
    // 1000 lies outside the system range and this test registers no image for it; it must still
    // give a cursor. No two neighbours may be equal, because each cursor is compared with the one
    // before it.
    const std::vector<int> ids = {
        cursor_id::hand,  cursor_id::wait,    cursor_id::cross,    cursor_id::ibeam,
        cursor_id::arrow, cursor_id::size_we, cursor_id::size_all, 1000};
    // Kept only for comparing addresses, never dereferenced: the cursor may be gone by the time
    // the next one is set.
    SDL_Cursor* before = SDL_GetCursor();
    for (int id : ids) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(set_window_cursor(window, id));
        SDL_Cursor* now = SDL_GetCursor();
        EXPECT_NE(now, nullptr);
        EXPECT_NE(now, before);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
        before = now;
    }
    // The id none hides the pointer, and the next real shape must bring it back.
    ASSERT_TRUE(set_window_cursor(window, cursor_id::none));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    ASSERT_TRUE(set_window_cursor(window, cursor_id::hand));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// A shape is set before the stop so that a cursor exists for SDL to free. After the restart two
// are set: the first takes over from the state left by the old run, the second from a cursor made
// in the new one.
TEST_F(CursorSmoke, AShapeSurvivesTheBackEndStoppingAndStartingAgain) {
    ASSERT_TRUE(set_window_cursor(window, cursor_id::hand));
    // SDL frees its cursors when its video stops: ours must not be freed again.
    stop_native_backend();
    std::string error;
    ASSERT_TRUE(start_native_backend(&error)) << error;
    // The handle from SetUp outlives the back end: its native window is there again without
    // another create_window.
    ASSERT_TRUE(native_window(window) != nullptr);
    ASSERT_TRUE(set_window_cursor(window, cursor_id::wait));
    ASSERT_TRUE(set_window_cursor(window, cursor_id::cross));
    EXPECT_NE(SDL_GetCursor(), nullptr);
}

// Draws each skin cursor, packs it with its hot spot into cursor file bytes and registers those
// under the cursor's id before the id is set.
TEST_F(CursorSmoke, EverySkinCursorBecomesAnSdlColourCursor) {
    SDL_Cursor* before = SDL_GetCursor();
    for (const mkskin::Cursor& c : mkskin::skin_cursors()) {
        SCOPED_TRACE(c.id);
        const std::string file =
            mkskin::cursor_file(mkskin::draw_cursor(c.shape, c.colour), c.colour, c.hot_x, c.hot_y);
        ASSERT_TRUE(register_program_cursor(
            c.id, reinterpret_cast<const unsigned char*>(file.data()), file.size()));
        ASSERT_TRUE(set_window_cursor(window, c.id));
        SDL_Cursor* now = SDL_GetCursor();
        EXPECT_NE(now, nullptr);
        EXPECT_NE(now, before);
        // The id itself must be reported, so falling back to another shape would fail here even
        // though SDL has a cursor.
        EXPECT_EQ(get_shown_cursor_shape(), c.id);
        before = now;
    }
    // Made again from the image after SDL has freed its cursors with its video.
    stop_native_backend();
    std::string error;
    ASSERT_TRUE(start_native_backend(&error)) << error;
    ASSERT_TRUE(set_window_cursor(window, 150));
    EXPECT_NE(SDL_GetCursor(), nullptr);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(CursorSmoke, ThePositionIsThePointersOnTheDisplay) {
    // Another process moves the pointer, so the new position has to be waited for. With the window
    // asked for at 100,120 the point is 50,50 inside it, which tells screen coordinates from
    // window ones.
    ASSERT_EQ(run({"xdotool", "mousemove", "150", "170"}), 0);
    EXPECT_TRUE(pump_until([] { return get_pointer_position() == Point{150, 170}; }));
}

}  // namespace
