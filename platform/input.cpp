/*
 * Each native or scripted event arrives as one call, which looks up its window, updates a single
 * static record of held keys, pointer and last press, and usually posts a message carrying a time
 * and the pointer's screen position. The record changes before the message is built, so modifier
 * bits and positions describe the moment just after the event. Geometry and state calls first
 * compare with the window record and post only on a difference. Focus and exposure go to the
 * window layer instead of being posted here.
 */
#include "platform/input.h"

#include <bitset>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/window_internal.h"
#include "platform/windows_1252.h"

namespace vxp {

namespace {

struct InputState {
    // One bit per virtual key. Mouse buttons share the table under their own key codes.
    std::bitset<256> down;
    Point pointer;  // screen
    std::uint32_t double_time = 500;
    int double_distance = 4;
    // The last press, for the double-click rule.
    bool have_press = false;
    // Only compared with later presses, never looked up, so it may outlive its window.
    WindowHandle press_window;
    MouseButton press_button = MouseButton::left;
    Point press_point;
    std::uint32_t press_time = 0;
};

InputState& state() {
    static InputState s;
    return s;
}

// Reads the table above, not the key state kept by the message queue, which lags behind until
// messages are taken. Callers update the table first, so a left press carries mk::left and its
// release does not.
unsigned mouse_bits() {
    const InputState& s = state();
    unsigned bits = 0;
    if (s.down[vk::left_button]) bits |= mk::left;
    if (s.down[vk::right_button]) bits |= mk::right;
    if (s.down[vk::middle_button]) bits |= mk::middle;
    if (s.down[vk::shift]) bits |= mk::shift;
    if (s.down[vk::control]) bits |= mk::control;
    return bits;
}

// Only an absent time falls back to the clock; a given 0 is used as it is. The point is wherever
// the pointer was last placed, so mouse callers run track_pointer first.
void post_input(WindowHandle window, std::uint32_t code, WParam wparam, LParam lparam,
                std::optional<std::uint32_t> time, std::uint32_t flags = 0) {
    detail::post_message_at(window, code, wparam, lparam, time ? *time : milliseconds(),
                            state().pointer, flags);
}

unsigned button_key(MouseButton button) {
    switch (button) {
        case MouseButton::left:
            return vk::left_button;
        case MouseButton::right:
            return vk::right_button;
        default:
            return vk::middle_button;
    }
}

// Relies on the codes of each button being consecutive in the order down, up, double: the right
// button with kind 2 gives msg::right_down + 2.
std::uint32_t button_code(MouseButton button, int kind) {  // kind 0 down, 1 up, 2 double
    std::uint32_t base = button == MouseButton::left    ? msg::left_down
                         : button == MouseButton::right ? msg::right_down
                                                        : msg::middle_down;
    return base + static_cast<std::uint32_t>(kind);
}

// When the conversion fails, the pointer keeps its previous position.
void track_pointer(WindowHandle window, int x, int y) {
    Point p{x, y};
    if (client_to_screen(window, p)) state().pointer = p;
}

}  // namespace

namespace detail {

// Also puts the double-click rule back to 500 ms and 4 px.
void reset_input() {
    state() = InputState{};
}

}  // namespace detail

void set_double_click_rule(std::uint32_t time_ms, int distance_px) {
    state().double_time = time_ms;
    state().double_distance = distance_px;
}

void input_mouse_move(WindowHandle window, int x, int y, std::optional<std::uint32_t> time) {
    if (!is_window(window)) return;
    track_pointer(window, x, y);
    post_input(window, msg::mouse_move, mouse_bits(), make_lparam(x, y), time);
}

void input_mouse_button(WindowHandle window, MouseButton button, bool down, int x, int y,
                        std::optional<std::uint32_t> time) {
    if (!is_window(window)) return;
    InputState& s = state();
    track_pointer(window, x, y);
    // Read once, so the double-click test and the posted message use the same time.
    std::uint32_t now = time ? *time : milliseconds();
    unsigned key = button_key(button);
    if (!down) {
        // Releases leave the remembered press alone; otherwise press, release, press could not
        // pair up.
        s.down[key] = false;
        post_input(window, button_code(button, 1), mouse_bits(), make_lparam(x, y), now);
        return;
    }
    s.down[key] = true;
    // The unsigned subtraction survives a wrap of the millisecond clock: a press at 0xFFFFFF00 and
    // one at 0x64 are 0x164 = 356 ms apart, within 500. Both limits are inclusive, so with 4 px a
    // press at x = 10 pairs with one at 14 but not at 15.
    bool is_double = s.have_press && s.press_window == window && s.press_button == button &&
                     now - s.press_time <= s.double_time &&
                     std::abs(x - s.press_point.x) <= s.double_distance &&
                     std::abs(y - s.press_point.y) <= s.double_distance &&
                     detail::class_has_double_clicks(window);
    if (is_double) {
        s.have_press = false;  // a third press starts a new pair
    } else {
        s.have_press = true;
        s.press_window = window;
        s.press_button = button;
        s.press_point = Point{x, y};
        s.press_time = now;
    }
    post_input(window, button_code(button, is_double ? 2 : 0), mouse_bits(), make_lparam(x, y),
               now);
}

void input_mouse_wheel(WindowHandle window, int delta, int x, int y,
                       std::optional<std::uint32_t> time) {
    // The focus window receives the message, but x and y belong to `window`, so both must exist
    // and the conversion goes through `window`.
    WindowHandle target = get_focus();
    if (!target) target = window;
    if (!is_window(target) || !is_window(window)) return;
    track_pointer(window, x, y);
    Point screen = state().pointer;
    // The mask keeps the low 16 bits, so a delta of -120 travels as 0xFF88 and the receiver has to
    // read that half as signed.
    post_input(target, msg::mouse_wheel,
               make_wparam(mouse_bits(), static_cast<unsigned>(delta) & 0xFFFFu),
               make_lparam(screen.x, screen.y), time);
}

void input_key(WindowHandle window, unsigned virtual_key, bool down, bool repeat,
               unsigned scan_code, bool extended, bool characters_follow,
               std::optional<std::uint32_t> time) {
    if (!is_window(window)) return;
    InputState& s = state();
    unsigned key = virtual_key & 0xFF;
    // Both old values are read before the table changes; the lines below need the state before and
    // after the event.
    bool was_down = s.down[key];
    bool alt_before = s.down[vk::alt];
    s.down[key] = down;
    // A release of Alt itself has already cleared its bit, so releases use the earlier value and
    // Alt going up is still a system message. A press uses the new value, which makes Alt going
    // down one too.
    bool alt = down ? s.down[vk::alt] : alt_before;
    bool system = (alt && !s.down[vk::control]) || key == vk::f1 + 9;  // F10 too
    std::uint32_t code = down ? (system ? msg::sys_key_down : msg::key_down)
                              : (system ? msg::sys_key_up : msg::key_up);
    // F10 without Alt is a system message but leaves the Alt flag clear. A release is always
    // reported as previously down; a press is when it repeats or the table already had the key.
    LParam lparam = make_key_lparam(1, scan_code, extended, alt && system,
                                    down ? (repeat || was_down) : true, !down);
    post_input(window, code, key, lparam, time,
               down && characters_follow ? message_flag::characters_follow : 0);
}

void input_text(WindowHandle window, std::string_view utf8, std::optional<std::uint32_t> time) {
    if (!is_window(window)) return;
    // Typed with Alt (and not Ctrl) they are system characters, as from translation.
    bool system = state().down[vk::alt] && !state().down[vk::control];
    // One Windows-1252 byte is one message: the two UTF-8 bytes C3 A9 arrive as the single
    // character 0xE9.
    for (unsigned char c : utf8_to_windows1252(utf8)) {
        post_input(window, system ? msg::sys_char : msg::character, c,
                   make_key_lparam(1, 0, false, system, false, false), time);
    }
}

Point input_pointer_position() {
    return state().pointer;
}

void input_focus(WindowHandle window) {
    if (window) {
        detail::change_focus(window, true, false);
    } else {
        detail::change_focus(null_window, true, true);
    }
}

void input_moved(WindowHandle window, int x, int y) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return;
    Point origin{0, 0};
    if (detail::WindowRecord* parent = detail::find_window(r->parent)) {
        origin = detail::screen_origin(*parent);
    }
    // The record holds positions relative to the parent: with the parent's origin at 100,50 a move
    // to 130,90 is stored as 30,40. A window without a parent keeps screen coordinates.
    int left = x - origin.x, top = y - origin.y;
    // A report of the position already on record ends here and posts nothing.
    if (left == r->rect.left && top == r->rect.top) return;
    int w = r->rect.width(), h = r->rect.height();
    r->rect = Rect{left, top, left + w, top + h};
    // Only the normal state updates the restore rectangle, so a maximised position never replaces
    // the one to return to.
    if (r->state == detail::ShowState::normal) r->restore_rect = r->rect;
    post_input(window, msg::move, 0, make_lparam(left, top), std::nullopt);
    // Native child windows follow their parent.
    std::vector<WindowHandle> children = r->children;
    // The loop runs over a copy, so it stays valid if a sync changes the window's list of
    // children.
    for (WindowHandle c : children) detail::sync_native_tree(c);
}

void input_resized(WindowHandle window, int width, int height) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return;
    if (width == r->rect.width() && height == r->rect.height()) return;
    r->rect.right = r->rect.left + width;
    r->rect.bottom = r->rect.top + height;
    if (r->state == detail::ShowState::normal) r->restore_rect = r->rect;
    unsigned type =
        r->state == detail::ShowState::maximized ? size_type::maximized : size_type::restored;
    post_input(window, msg::size, type, make_lparam(width, height), std::nullopt);
    invalidate_rect(window, nullptr, true);
}

void input_state_changed(WindowHandle window, unsigned type) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return;
    detail::ShowState target = type == size_type::maximized   ? detail::ShowState::maximized
                               : type == size_type::minimized ? detail::ShowState::minimized
                                                              : detail::ShowState::normal;
    if (target == r->state) return;
    // Must come before the state changes, as this is the last moment the rectangle is known to be
    // the normal one. The rectangle itself is not altered here; new dimensions come through
    // input_resized.
    if (r->state == detail::ShowState::normal) r->restore_rect = r->rect;
    r->state = target;
    post_input(window, msg::size, type, make_lparam(r->rect.width(), r->rect.height()),
               std::nullopt);
}

void input_close(WindowHandle window) {
    if (!is_window(window)) return;
    post_input(window, msg::close, 0, 0, std::nullopt);
}

void input_exposed(WindowHandle window) {
    if (!is_window(window)) return;
    invalidate_rect(window, nullptr, false);
}

void input_drop(WindowHandle window, Point point, const std::vector<std::string>& files) {
    if (!is_window(window) || files.empty()) return;
    // The message carries only the handle, so the list is opened before posting. If the post is
    // refused, no receiver can finish the drop and it is released here.
    DropHandle drop = detail::open_drop(window, point, files);
    if (!detail::post_message_at(window, msg::drop_files, drop, 0, milliseconds(), state().pointer,
                                 0)) {
        detail::release_drop(drop);
    }
}

bool input_key_down(unsigned virtual_key) {
    return state().down[virtual_key & 0xFF];
}

std::string utf8_to_windows1252(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // This call advances i, malformed input included, which is why the loop has no step of its
        // own. A negative result marks malformed bytes.
        long c = next_utf8_code_point(utf8, i);
        int mapped = c < 0 ? -1 : unicode_to_windows_1252(static_cast<char32_t>(c));
        if (mapped >= 0 && windows_1252_assigned(static_cast<unsigned char>(mapped))) {
            out.push_back(static_cast<char>(mapped));
        }
    }
    return out;
}

std::string windows1252_to_utf8(std::string_view text) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up do not turn negative. Unassigned bytes are left out,
    // and the result may have fewer characters than the input.
    for (unsigned char b : text) {
        if (windows_1252_assigned(b)) append_utf8(out, windows_1252_to_unicode(b));
    }
    return out;
}

}  // namespace vxp
