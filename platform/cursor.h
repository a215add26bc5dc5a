#pragma once
// The pointer: its shape, the capture and its position.
//
// Shapes are ids. 0x7F00 to 0x7F8B are the system cursors (the traditional
// numbers: arrow 0x7F00, I-beam 0x7F01, wait 0x7F02, cross 0x7F03, hand 0x7F89,
// ...); with the native back end they are SDL's system cursors. Any other id
// but 0 is a cursor of the program; until the program gives it an image (the
// bytes of a .CUR file) it shows as the arrow. 0 hides the pointer. SDL has one pointer shape for
// the whole display, so the shape set on a window is the shape shown.
//
// Capture: the window that gets the pointer's events while a button is held,
// also outside it (with the native back end SDL's mouse capture). Scripted input
// names its window itself, so headless, capture is a record that tests read.
//
// GUI thread only.

#include <cstddef>

#include "platform/cursor_image.h"
#include "platform/window_system.h"

namespace vxp {

namespace cursor_id {
inline constexpr int none = 0;
inline constexpr int arrow = 0x7F00;  // 32512
inline constexpr int ibeam = 0x7F01;
inline constexpr int wait = 0x7F02;
inline constexpr int cross = 0x7F03;
inline constexpr int up_arrow = 0x7F04;
inline constexpr int size_nwse = 0x7F82;
inline constexpr int size_nesw = 0x7F83;
inline constexpr int size_we = 0x7F84;
inline constexpr int size_ns = 0x7F85;
inline constexpr int size_all = 0x7F86;
inline constexpr int no = 0x7F88;
inline constexpr int hand = 0x7F89;
inline constexpr int app_starting = 0x7F8A;
inline constexpr int help = 0x7F8B;
inline constexpr int first_system = arrow;
inline constexpr int last_system = help;
}  // namespace cursor_id

inline constexpr bool is_system_cursor(int id) {
    return id >= cursor_id::first_system && id <= cursor_id::last_system;
}

// Sets the shape of the pointer over the window (a dead handle: nothing) and
// shows it at once. Answers false for a dead handle.
bool set_window_cursor(WindowHandle window, int id);
// The shape last set on the window, 0 when none or for a dead handle.
int get_window_cursor(WindowHandle window);
// The shape last shown, and how many times a shape was shown (tests).
int get_shown_cursor();
unsigned get_cursor_show_count();
// What the pointer looks like now: the shown id, or the arrow while the shown id
// is a program cursor without an image.
int get_shown_cursor_shape();

// Gives program cursor `id` the image in the bytes of a .CUR file, replacing any
// it had. False, and nothing changes, for a system id, 0 or a damaged file.
bool register_program_cursor(int id, const unsigned char* data, std::size_t size);
// The image of a program cursor, null when it has none.
const CursorImage* find_program_cursor(int id);

// Answers the previous capture window (null when none or when it has died since).
WindowHandle set_capture(WindowHandle window);
// Answers whether a live window had the capture.
bool release_capture();
WindowHandle get_capture();

// The pointer's last known position in screen coordinates.
Point get_pointer_position();

// Forgets the capture, the shapes, the program cursors' images and the count (tests).
void reset_pointer_state();

}  // namespace vxp
