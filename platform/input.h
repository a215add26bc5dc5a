#pragma once
// Input events turned into posted messages. The native back end feeds every
// mouse, key, text, focus, geometry, close and drop event through these, and the
// headless back end's scripted input is the same calls, so the rules below (double
// clicks, modifier bits, key parameters, Windows-1252 text) hold for both.
//
// All of these run on the GUI thread. Positions are in the window's client
// coordinates unless said otherwise; `time` is the millisecond clock of the event
// (now when not given).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_system.h"

namespace vxp {

enum class MouseButton { left, right, middle };

// A second press of the same button on the same window, at most `time_ms` after
// the first and at most `distance_px` away from it on either axis, is a double
// click (for windows whose class has cs::double_clicks; others get a second
// press). A press after a double click starts a new pair. Defaults 500 ms, 4 px.
void set_double_click_rule(std::uint32_t time_ms, int distance_px);

void input_mouse_move(WindowHandle window, int x, int y,
                      std::optional<std::uint32_t> time = std::nullopt);
void input_mouse_button(WindowHandle window, MouseButton button, bool down, int x, int y,
                        std::optional<std::uint32_t> time = std::nullopt);
// delta: 120 per notch, positive away from the user. Goes to the focus window
// when there is one, else to `window`; the lparam is the screen position.
void input_mouse_wheel(WindowHandle window, int delta, int x, int y,
                       std::optional<std::uint32_t> time = std::nullopt);

// A key press or release. repeat marks an auto-repeated press (the key was down).
// With Alt held (and not Ctrl), and for F10, the messages are the system ones.
// characters_follow: the caller posts the key's characters itself (native text
// input), see message_flag::characters_follow.
void input_key(WindowHandle window, unsigned virtual_key, bool down, bool repeat = false,
               unsigned scan_code = 0, bool extended = false, bool characters_follow = false,
               std::optional<std::uint32_t> time = std::nullopt);
// Text typed (UTF-8); each character that Windows-1252 has becomes msg::character,
// the others are dropped.
void input_text(WindowHandle window, std::string_view utf8,
                std::optional<std::uint32_t> time = std::nullopt);

// The program gained the focus on `window`, or (null) lost it.
void input_focus(WindowHandle window);
// The native window was moved or resized, or minimised, maximised or restored, by
// someone else (the window manager, the user).
void input_moved(WindowHandle window, int x, int y);
void input_resized(WindowHandle window, int width, int height);
void input_state_changed(WindowHandle window, unsigned size_type);
void input_close(WindowHandle window);
void input_exposed(WindowHandle window);
// Files dropped at a client point: a drop handle for msg::drop_files. Names are
// passed on as they are (bytes of the file system).
void input_drop(WindowHandle window, Point point, const std::vector<std::string>& files);

// The modifier state that input_key has seen (pressed and not released), for the
// mk:: bits of mouse messages.
bool input_key_down(unsigned virtual_key);
// The pointer's screen position as the mouse input last placed it.
Point input_pointer_position();

// UTF-8 to Windows-1252: characters it lacks are dropped, as are malformed bytes.
std::string utf8_to_windows1252(std::string_view utf8);
// Windows-1252 to UTF-8 (for the native side: titles, message boxes).
std::string windows1252_to_utf8(std::string_view text);

}  // namespace vxp
