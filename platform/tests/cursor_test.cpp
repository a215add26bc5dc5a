// Pointer shapes, capture and position on the headless back end.

#include "platform/cursor.h"

#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/tests/test_windows.h"
#include "platform/window_system.h"

namespace {

using namespace vxp;

// Shapes, capture and position are state shared by the whole process, hence the resets on both
// sides of each test.
class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_window_system();
        reset_pointer_state();
        WindowClassInfo info;
        info.name = "CursorClass";
        info.procedure = vxp_test::recording_proc;
        ASSERT_TRUE(register_window_class(info));
    }
    void TearDown() override {
        reset_pointer_state();
        reset_window_system();
    }
    // A popup's client area starts exactly at x, y; the position test adds its offsets to that
    // corner.
    static WindowHandle make(int x, int y) {
        CreateWindowParams p;
        p.class_name = "CursorClass";
        p.style = ws::popup;
        p.x = x;
        p.y = y;
        p.width = 200;
        p.height = 100;
        return create_window(p);
    }
};

// Both ends of the range belong to it: 0x7F00 is 32512, the arrow, and 0x7F8B is 32651. The ids
// one below and one above are refused, and so is 0.
TEST_F(CursorTest, SystemIdsAreTheTraditionalRange) {
    EXPECT_EQ(cursor_id::arrow, 32512);
    EXPECT_EQ(cursor_id::wait, 32514);
    EXPECT_EQ(cursor_id::hand, 32649);
    EXPECT_TRUE(is_system_cursor(0x7F00));
    EXPECT_TRUE(is_system_cursor(0x7F8B));
    EXPECT_FALSE(is_system_cursor(0x7EFF));
    EXPECT_FALSE(is_system_cursor(0x7F8C));
    EXPECT_FALSE(is_system_cursor(0));
}

TEST_F(CursorTest, ShapesAreKeptPerWindowAndTheLastOneShows) {
    WindowHandle a = make(0, 0);
    WindowHandle b = make(300, 0);
    // Before any shape is set the arrow shows.
    EXPECT_EQ(get_shown_cursor(), cursor_id::arrow);
    EXPECT_TRUE(set_window_cursor(a, cursor_id::hand));
    EXPECT_TRUE(set_window_cursor(b, cursor_id::wait));
    EXPECT_EQ(get_window_cursor(a), cursor_id::hand);
    EXPECT_EQ(get_window_cursor(b), cursor_id::wait);
    EXPECT_EQ(get_shown_cursor(), cursor_id::wait);
    // One for each successful set so far. The refused call on the destroyed window below must
    // leave it at 2.
    EXPECT_EQ(get_cursor_show_count(), 2u);
    destroy_window(b);
    EXPECT_FALSE(set_window_cursor(b, cursor_id::cross));
    EXPECT_EQ(get_window_cursor(b), 0);
    EXPECT_EQ(get_cursor_show_count(), 2u);
}

// set_capture returns the previous holder, or null_window when there was none.
TEST_F(CursorTest, TheCaptureEndsWithItsWindow) {
    WindowHandle a = make(0, 0);
    WindowHandle b = make(300, 0);
    EXPECT_EQ(set_capture(a), null_window);
    EXPECT_EQ(get_capture(), a);
    EXPECT_EQ(set_capture(b), a);
    // Destroying the holder ends the capture by itself, so the release that follows finds nothing
    // and returns false.
    destroy_window(b);
    EXPECT_EQ(get_capture(), null_window);
    EXPECT_FALSE(release_capture());
    EXPECT_EQ(set_capture(b), null_window);  // a dead window takes nothing
    EXPECT_EQ(get_capture(), null_window);
    set_capture(a);
    EXPECT_TRUE(release_capture());
    EXPECT_EQ(get_capture(), null_window);
}

TEST_F(CursorTest, ThePositionFollowsTheMouseInputOnTheScreen) {
    WindowHandle w = make(100, 120);
    // Input coordinates are relative to the window: 100 + 5 and 120 + 6 give 105,126.
    input_mouse_move(w, 5, 6);
    EXPECT_EQ(get_pointer_position(), (Point{105, 126}));
    // A button event moves the position too, and a point outside the window is not clamped to it:
    // 100 - 30 is 70, left of the edge at 100.
    input_mouse_button(w, MouseButton::left, true, -30, 7);
    EXPECT_EQ(get_pointer_position(), (Point{70, 127}));
}

}  // namespace
