#pragma once
// The platform's window system, in place of the operating system's window
// manager: window records reached through generation-counted handles, window
// classes with a procedure, and the operations the window core needs on a
// window. Top-level windows are realised by the native back end (SDL2) when they
// are first shown or when a surface asks for them; without a native back end, and
// for child windows and windows never shown, a window is a record only. That is
// what unit tests use, and what the hidden message windows are.
//
// Numbers the rest of the system relies on (message codes, key codes, the
// packing of positions into parameters, style bits, show commands) carry their
// traditional values under our own names.
//
// Threads: every function here runs on the GUI thread, except is_window and the
// posting functions of message_queue.h, which any thread may call.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/last_error.h"

namespace vxp {

// ---- handles

// A window handle: slot index and generation. A handle whose window has been
// destroyed reaches nothing, even after its slot is reused.
struct WindowHandle {
    std::uint32_t index = 0;  // 0 is the null handle
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const WindowHandle&) const = default;
};
inline constexpr WindowHandle null_window{};

// Handles travel in message parameters (focus messages, parent notification):
// index in the low half, generation in the high half.
inline constexpr std::uintptr_t handle_to_param(WindowHandle h) {
    return static_cast<std::uintptr_t>(h.index) | (static_cast<std::uintptr_t>(h.generation) << 32);
}
inline constexpr WindowHandle handle_from_param(std::uintptr_t v) {
    return WindowHandle{static_cast<std::uint32_t>(v & 0xFFFFFFFFu),
                        static_cast<std::uint32_t>(v >> 32)};
}

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// ---- message codes

namespace msg {
inline constexpr std::uint32_t create = 0x0001;
inline constexpr std::uint32_t destroy = 0x0002;
inline constexpr std::uint32_t move = 0x0003;        // lparam: client origin in the parent
inline constexpr std::uint32_t size = 0x0005;        // wparam: size_type; lparam: width, height
inline constexpr std::uint32_t set_focus = 0x0007;   // wparam: handle losing the focus
inline constexpr std::uint32_t kill_focus = 0x0008;  // wparam: handle gaining the focus
inline constexpr std::uint32_t paint = 0x000F;
inline constexpr std::uint32_t close = 0x0010;
inline constexpr std::uint32_t quit = 0x0012;
inline constexpr std::uint32_t erase_background = 0x0014;
inline constexpr std::uint32_t show_window = 0x0018;       // wparam: shown; lparam: show_reason
inline constexpr std::uint32_t activate_app = 0x001C;      // wparam: 1 active, 0 inactive
inline constexpr std::uint32_t get_min_max_info = 0x0024;  // lparam: MinMaxInfo*
inline constexpr std::uint32_t draw_item = 0x002B;
inline constexpr std::uint32_t set_font = 0x0030;
inline constexpr std::uint32_t notify = 0x004E;
inline constexpr std::uint32_t context_menu = 0x007B;  // lparam: screen position
inline constexpr std::uint32_t nc_destroy = 0x0082;
inline constexpr std::uint32_t key_down = 0x0100;  // wparam: virtual key; lparam: key_lparam
inline constexpr std::uint32_t key_up = 0x0101;
inline constexpr std::uint32_t character = 0x0102;  // wparam: Windows-1252 code
inline constexpr std::uint32_t sys_key_down = 0x0104;
inline constexpr std::uint32_t sys_key_up = 0x0105;
inline constexpr std::uint32_t sys_char = 0x0106;
inline constexpr std::uint32_t command = 0x0111;
inline constexpr std::uint32_t hscroll = 0x0114;  // wparam: code, position; lparam: control
inline constexpr std::uint32_t vscroll = 0x0115;
inline constexpr std::uint32_t mouse_move = 0x0200;  // wparam: mk_ bits; lparam: client x, y
inline constexpr std::uint32_t left_down = 0x0201;
inline constexpr std::uint32_t left_up = 0x0202;
inline constexpr std::uint32_t left_double = 0x0203;
inline constexpr std::uint32_t right_down = 0x0204;
inline constexpr std::uint32_t right_up = 0x0205;
inline constexpr std::uint32_t right_double = 0x0206;
inline constexpr std::uint32_t middle_down = 0x0207;
inline constexpr std::uint32_t middle_up = 0x0208;
inline constexpr std::uint32_t middle_double = 0x0209;
// wparam: signed delta (120 a notch) in the high half, mk_ bits in the low half;
// lparam: screen position.
inline constexpr std::uint32_t mouse_wheel = 0x020A;
inline constexpr std::uint32_t parent_notify = 0x0210;  // wparam: event, child id; lparam: child
inline constexpr std::uint32_t drop_files = 0x0233;     // wparam: DropHandle
inline constexpr std::uint32_t palette_changed = 0x0311;
inline constexpr std::uint32_t user = 0x0400;
inline constexpr std::uint32_t file_queue = user + 102;       // 0x466
inline constexpr std::uint32_t deferred_delete = user + 108;  // 0x46C
}  // namespace msg

// msg::size wparam.
namespace size_type {
inline constexpr unsigned restored = 0;
inline constexpr unsigned minimized = 1;
inline constexpr unsigned maximized = 2;
}  // namespace size_type

// msg::show_window lparam: 0 when the window itself was shown or hidden.
namespace show_reason {
inline constexpr unsigned parent_closing = 1;
inline constexpr unsigned parent_opening = 3;
}  // namespace show_reason

// Button and modifier bits in the wparam of mouse messages.
namespace mk {
inline constexpr unsigned left = 0x01;
inline constexpr unsigned right = 0x02;
inline constexpr unsigned shift = 0x04;
inline constexpr unsigned control = 0x08;
inline constexpr unsigned middle = 0x10;
}  // namespace mk

// ---- parameter packing

// Positions and sizes travel in the low and high 16-bit halves of a parameter.
inline constexpr LParam make_lparam(int low, int high) {
    return static_cast<LParam>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                               ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}
inline constexpr WParam make_wparam(unsigned low, unsigned high) {
    return static_cast<WParam>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
inline constexpr unsigned low_word(std::uintptr_t v) {
    return static_cast<unsigned>(v & 0xFFFF);
}
inline constexpr unsigned high_word(std::uintptr_t v) {
    return static_cast<unsigned>((v >> 16) & 0xFFFF);
}
inline constexpr int signed_low(std::uintptr_t v) {
    return static_cast<std::int16_t>(v & 0xFFFF);
}
inline constexpr int signed_high(std::uintptr_t v) {
    return static_cast<std::int16_t>((v >> 16) & 0xFFFF);
}

// The lparam of key messages: repeat count (bits 0-15), scan code (16-23),
// extended key (24), Alt held (29), key was already down (30), key is being
// released (31).
inline constexpr LParam make_key_lparam(unsigned repeat_count, unsigned scan_code, bool extended,
                                        bool alt, bool was_down, bool releasing) {
    return static_cast<LParam>(static_cast<std::uint32_t>(
        (repeat_count & 0xFFFFu) | ((scan_code & 0xFFu) << 16) | (extended ? 1u << 24 : 0u) |
        (alt ? 1u << 29 : 0u) | (was_down ? 1u << 30 : 0u) | (releasing ? 1u << 31 : 0u)));
}
inline constexpr bool key_was_down(LParam lparam) {
    return (static_cast<std::uint32_t>(lparam) & (1u << 30)) != 0;
}

// ---- virtual key codes

namespace vk {
inline constexpr unsigned left_button = 0x01;
inline constexpr unsigned right_button = 0x02;
inline constexpr unsigned middle_button = 0x04;
inline constexpr unsigned back = 0x08;
inline constexpr unsigned tab = 0x09;
inline constexpr unsigned enter = 0x0D;
inline constexpr unsigned shift = 0x10;
inline constexpr unsigned control = 0x11;
inline constexpr unsigned alt = 0x12;
inline constexpr unsigned pause = 0x13;
inline constexpr unsigned caps_lock = 0x14;
inline constexpr unsigned escape = 0x1B;
inline constexpr unsigned space = 0x20;
inline constexpr unsigned page_up = 0x21;
inline constexpr unsigned page_down = 0x22;
inline constexpr unsigned end = 0x23;
inline constexpr unsigned home = 0x24;
inline constexpr unsigned left = 0x25;
inline constexpr unsigned up = 0x26;
inline constexpr unsigned right = 0x27;
inline constexpr unsigned down = 0x28;
inline constexpr unsigned print_screen = 0x2C;
inline constexpr unsigned insert = 0x2D;
inline constexpr unsigned del = 0x2E;
inline constexpr unsigned help = 0x2F;
inline constexpr unsigned digit_0 = 0x30;   // '0'..'9' are 0x30..0x39
inline constexpr unsigned letter_a = 0x41;  // 'A'..'Z' are 0x41..0x5A
inline constexpr unsigned left_super = 0x5B;
inline constexpr unsigned right_super = 0x5C;
inline constexpr unsigned apps = 0x5D;
inline constexpr unsigned numpad_0 = 0x60;  // ..numpad_9 0x69
inline constexpr unsigned multiply = 0x6A;
inline constexpr unsigned add = 0x6B;
inline constexpr unsigned subtract = 0x6D;
inline constexpr unsigned decimal = 0x6E;
inline constexpr unsigned divide = 0x6F;
inline constexpr unsigned f1 = 0x70;  // ..f24 0x87
inline constexpr unsigned num_lock = 0x90;
inline constexpr unsigned scroll_lock = 0x91;
inline constexpr unsigned semicolon = 0xBA;      // ; :
inline constexpr unsigned plus = 0xBB;           // = +
inline constexpr unsigned comma = 0xBC;          // , <
inline constexpr unsigned minus = 0xBD;          // - _
inline constexpr unsigned period = 0xBE;         // . >
inline constexpr unsigned slash = 0xBF;          // / ?
inline constexpr unsigned grave = 0xC0;          // ` ~
inline constexpr unsigned left_bracket = 0xDB;   // [ {
inline constexpr unsigned backslash = 0xDC;      // \ |
inline constexpr unsigned right_bracket = 0xDD;  // ] }
inline constexpr unsigned quote = 0xDE;          // ' "
}  // namespace vk

// ---- styles

namespace ws {
inline constexpr std::uint32_t overlapped = 0x00000000;
inline constexpr std::uint32_t popup = 0x80000000;
inline constexpr std::uint32_t child = 0x40000000;
inline constexpr std::uint32_t minimize = 0x20000000;
inline constexpr std::uint32_t visible = 0x10000000;
inline constexpr std::uint32_t clip_children = 0x02000000;
inline constexpr std::uint32_t maximize = 0x01000000;
inline constexpr std::uint32_t caption = 0x00C00000;
inline constexpr std::uint32_t vscroll = 0x00200000;
inline constexpr std::uint32_t hscroll = 0x00100000;
inline constexpr std::uint32_t system_menu = 0x00080000;
inline constexpr std::uint32_t thick_frame = 0x00040000;
inline constexpr std::uint32_t minimize_box = 0x00020000;
inline constexpr std::uint32_t maximize_box = 0x00010000;
inline constexpr std::uint32_t overlapped_window =
    overlapped | caption | system_menu | thick_frame | minimize_box | maximize_box;
}  // namespace ws

namespace ws_ex {
inline constexpr std::uint32_t window_edge = 0x00000100;
inline constexpr std::uint32_t no_parent_notify = 0x00000004;
}  // namespace ws_ex

// Class styles.
namespace cs {
inline constexpr std::uint32_t vredraw = 0x0001;
inline constexpr std::uint32_t hredraw = 0x0002;
inline constexpr std::uint32_t double_clicks = 0x0008;  // the class's windows get double clicks
inline constexpr std::uint32_t own_dc = 0x0020;
}  // namespace cs

// A position or size that the system chooses.
inline constexpr int use_default = static_cast<int>(0x80000000u);

// System icon and cursor ids.
namespace res {
inline constexpr int icon_application = 0x7F00;
inline constexpr int cursor_arrow = 0x7F00;  // 32512
inline constexpr int color_window = 5;
}  // namespace res

// Show commands.
namespace sw {
inline constexpr int hide = 0;
inline constexpr int show_normal = 1;
inline constexpr int show_minimized = 2;
inline constexpr int show_maximized = 3;
inline constexpr int show_no_activate = 4;
inline constexpr int show = 5;
inline constexpr int minimize = 6;
inline constexpr int show_min_no_active = 7;
inline constexpr int show_na = 8;
inline constexpr int restore = 9;
}  // namespace sw

// set_window_pos flags.
namespace swp {
inline constexpr unsigned no_size = 0x0001;
inline constexpr unsigned no_move = 0x0002;
inline constexpr unsigned no_zorder = 0x0004;
inline constexpr unsigned no_redraw = 0x0008;
inline constexpr unsigned no_activate = 0x0010;
inline constexpr unsigned frame_changed = 0x0020;
inline constexpr unsigned show_window = 0x0040;
inline constexpr unsigned hide_window = 0x0080;
inline constexpr unsigned no_copy_bits = 0x0100;
inline constexpr unsigned no_owner_zorder = 0x0200;
}  // namespace swp

// Scroll bars.
namespace sb {
inline constexpr int horizontal = 0;
inline constexpr int vertical = 1;
inline constexpr int control = 2;
inline constexpr int both = 3;
// Actions in the low half of msg::hscroll / msg::vscroll wparam.
inline constexpr unsigned line_up = 0;
inline constexpr unsigned line_down = 1;
inline constexpr unsigned page_up = 2;
inline constexpr unsigned page_down = 3;
inline constexpr unsigned thumb_position = 4;
inline constexpr unsigned thumb_track = 5;
inline constexpr unsigned end_scroll = 8;
}  // namespace sb

namespace sif {
inline constexpr std::uint32_t range = 0x01;
inline constexpr std::uint32_t page = 0x02;
inline constexpr std::uint32_t pos = 0x04;
inline constexpr std::uint32_t track_pos = 0x10;
inline constexpr std::uint32_t all = range | page | pos | track_pos;
}  // namespace sif

namespace esb {
inline constexpr unsigned enable_both = 0;
inline constexpr unsigned disable_both = 3;
}  // namespace esb

// A scroll bar's state as set and read (28 bytes, the layout the window core's
// scroll records embed).
struct ScrollInfo {
    std::uint32_t size = sizeof(ScrollInfo);
    std::uint32_t mask = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::uint32_t page = 0;
    std::int32_t pos = 0;
    std::int32_t track_pos = 0;
};
static_assert(sizeof(ScrollInfo) == 28);

// ---- geometry

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Right and bottom lie one past the last pixel.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// The lparam of msg::get_min_max_info points at one of these.
struct MinMaxInfo {
    Point reserved;
    Point max_size;
    Point max_position;
    Point min_track_size;
    Point max_track_size;
};

// ---- window classes and procedures

using WindowProc = LResult (*)(WindowHandle window, std::uint32_t code, WParam wparam,
                               LParam lparam);

struct WindowClassInfo {
    std::string name;         // compared without regard to case
    std::uint32_t style = 0;  // cs:: bits
    WindowProc procedure = nullptr;
    int icon = 0;    // resource or system icon id, 0 none
    int cursor = 0;  // resource or system cursor id, 0 none
    int background = 0;
    std::string menu;
    int class_extra = 0;
    int window_extra = 0;
};

// Fails (false, last error) when the name is empty, the procedure is missing or
// the class exists already.
bool register_window_class(const WindowClassInfo& info);
bool window_class_exists(const std::string& name);
// The class's record; false when there is none.
bool get_window_class_info(const std::string& name, WindowClassInfo& info);

// What the system does with a message nobody handled: close destroys the window,
// paint validates it, a right-button release asks for a context menu, a context
// menu request goes on to the parent; everything else answers 0.
LResult default_window_proc(WindowHandle window, std::uint32_t code, WParam wparam, LParam lparam);

// ---- creation and destruction

struct CreateWindowParams {
    std::uint32_t ex_style = 0;
    std::string class_name;
    std::string title;
    std::uint32_t style = 0;
    int x = use_default;
    int y = use_default;
    int width = use_default;
    int height = use_default;
    WindowHandle parent;
    std::uintptr_t id = 0;  // child id (the menu argument of a child window)
};

// Creates the record (and sends msg::create, then msg::parent_notify to the parent
// of a child window). Null with the last error set on failure (unknown class,
// parent that is no window, create answered -1). The window is hidden unless the
// style has ws::visible.
WindowHandle create_window(const CreateWindowParams& params);

// Sends msg::destroy to the window and then to its children, destroys the
// children, sends msg::nc_destroy and frees the record; messages still queued for
// the window are discarded. The handle reaches nothing afterwards.
bool destroy_window(WindowHandle window);

// True while the handle names a live window. Any thread.
bool is_window(WindowHandle window);

// Calls the window's procedure at once (on the GUI thread) and returns its
// answer; 0 and nothing called for a dead handle.
LResult send_message(WindowHandle window, std::uint32_t code, WParam wparam = 0, LParam lparam = 0);

// ---- per-window data

// The user-data slot (the window object lives there). set answers the previous
// value; both answer null for a dead handle.
void* set_window_user_data(WindowHandle window, void* data);
void* get_window_user_data(WindowHandle window);

std::uint32_t get_window_style(WindowHandle window);
// Answers the previous style. Changing the frame bits has no visible effect until
// set_window_pos with swp::frame_changed.
std::uint32_t set_window_style(WindowHandle window, std::uint32_t style);
std::uint32_t get_window_ex_style(WindowHandle window);
std::uint32_t set_window_ex_style(WindowHandle window, std::uint32_t ex_style);
std::uintptr_t get_window_id(WindowHandle window);
std::string get_window_class_name(WindowHandle window);

bool set_window_text(WindowHandle window, const std::string& text);
std::string get_window_text(WindowHandle window);
int get_window_text_length(WindowHandle window);

// ---- geometry and state
//
// Windows have no frame of their own: the client area is the whole window
// rectangle (the system draws its own chrome).

// The window rectangle in screen coordinates.
bool get_window_rect(WindowHandle window, Rect& rect);
// The client rectangle: (0, 0, width, height).
bool get_client_rect(WindowHandle window, Rect& rect);
// Moves and sizes as the swp:: flags say; x and y are in the parent's client
// coordinates (the screen for a top-level window). Sends msg::move and msg::size
// when they change, msg::show_window for swp::show_window / hide_window.
bool set_window_pos(WindowHandle window, WindowHandle insert_after, int x, int y, int width,
                    int height, unsigned flags);
// Answers whether the window was visible before.
bool show_window(WindowHandle window, int command);
bool is_window_visible(WindowHandle window);  // visible itself and every ancestor
bool is_zoomed(WindowHandle window);
bool is_iconic(WindowHandle window);
// Answers the previous parent; null parent makes the window top level. The
// window's position numbers are kept (they are now relative to the new parent).
WindowHandle set_parent(WindowHandle window, WindowHandle parent);
WindowHandle get_parent(WindowHandle window);
bool client_to_screen(WindowHandle window, Point& point);
bool screen_to_client(WindowHandle window, Point& point);
// The screen's size (the native display's, or the headless one's).
Rect get_screen_rect();

// ---- painting

// Marks the area (null: the whole client area) as needing paint; msg::paint
// follows once the queue has nothing else for the window.
bool invalidate_rect(WindowHandle window, const Rect* rect, bool erase);
bool validate_rect(WindowHandle window, const Rect* rect);
// Moves the child windows by (dx, dy) and invalidates the client area.
bool scroll_window(WindowHandle window, int dx, int dy, const Rect* scroll, const Rect* clip);

// ---- scroll bars (sb::horizontal or sb::vertical of a window)

// Applies the fields that info.mask names, with the usual limits (page within the
// range, position within min .. max - page + 1); answers the new position.
int set_scroll_info(WindowHandle window, int bar, const ScrollInfo& info, bool redraw);
bool get_scroll_info(WindowHandle window, int bar, ScrollInfo& info);
bool enable_scroll_bar(WindowHandle window, int bar, unsigned arrows);
// The esb:: state last set on the bar (tests and the surface read it).
unsigned get_scroll_bar_enabled(WindowHandle window, int bar);

// ---- focus

// The window with the keyboard focus; null when it lies outside the program.
WindowHandle get_focus();
// Sends msg::kill_focus to the old focus and msg::set_focus to the new one (and
// msg::activate_app when the program gains or loses the focus). Answers the
// previous focus.
WindowHandle set_focus(WindowHandle window);

// ---- dropped files

// The wparam of msg::drop_files. The files and the drop point stay available until
// drop_finish; a drop whose message is discarded (its window destroyed) is
// released with it.
using DropHandle = std::uintptr_t;

unsigned drop_query_count(DropHandle drop);
// The length of the file's name (without a terminator); with a buffer of
// capacity > 0 it also copies at most capacity - 1 bytes and a terminating 0 and
// answers the number of bytes copied. 0 for an unknown drop or index.
unsigned drop_query_file(DropHandle drop, unsigned index, char* buffer, unsigned capacity);
// The drop point in the target's client coordinates; answers whether it lies in
// the client area.
bool drop_query_point(DropHandle drop, Point& point);
void drop_finish(DropHandle drop);

// ---- native back end

// The window's native window (an SDL_Window*), realised now when it does not
// exist yet; null without a native back end, or with the last error set when it
// cannot be made. Top-level windows are realised when first shown; a child window
// only when asked for here, and then it is a borderless native window kept at its
// place over the parent (SDL has no child windows).
void* native_window(WindowHandle window);

// ---- tests

// Destroys every window without sending messages, forgets the classes, empties
// the queue, clears the quit request, the key state and the GUI thread. For test
// fixtures only.
void reset_window_system();

}  // namespace vxp
