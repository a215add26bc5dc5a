#pragma once
// The GUI thread's message queue. Any thread may post (and ask to quit); only the
// GUI thread takes, translates and dispatches. A post or a quit from any thread
// wakes a GUI thread blocked in get_message or wait_message, with or without a
// native back end.
//
// Order of taking: posted messages first in order of posting (input from the
// native back end or from injected input is posted too), then the quit message
// when one was asked for, then paint for a window that needs it.
//
// The GUI thread is the first thread that takes from the queue or creates a
// window (or the one that calls claim_gui_thread). On any other thread the queue
// looks empty: peek finds nothing, get_message fails.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/window_system.h"

namespace vxp {

// Message::flags
namespace message_flag {
// A key-down whose characters the source posts itself (native text input):
// translation adds none.
inline constexpr std::uint32_t characters_follow = 0x1;
}  // namespace message_flag

struct Message {
    WindowHandle window;  // null: a message to the thread (the quit message, for one)
    std::uint32_t code = 0;
    WParam wparam = 0;
    LParam lparam = 0;
    std::uint32_t time = 0;  // millisecond clock when posted
    Point point;             // pointer position (screen) when posted
    std::uint32_t flags = 0;
};

// Makes the calling thread the GUI thread. Answers false when another thread is
// the GUI thread already.
bool claim_gui_thread();
bool is_gui_thread();

// Appends a message for the window (null: for the thread). Fails with
// error::invalid_window_handle for a dead handle. Any thread.
bool post_message(WindowHandle window, std::uint32_t code, WParam wparam = 0, LParam lparam = 0);

// Asks for msg::quit with the exit code in its wparam; it is taken once the posted
// messages before it are. Any thread.
void post_quit_message(int exit_code);

// peek_message `remove` values.
namespace pm {
inline constexpr unsigned no_remove = 0;
inline constexpr unsigned remove = 1;
}  // namespace pm

// Looks for a message for `window` (null: any) whose code lies in first..last
// (0, 0: any code); removes it with pm::remove. Never blocks.
bool peek_message(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                  unsigned remove);

// Waits for and removes the next message as peek_message would find it. Answers 0
// for msg::quit, -1 when it cannot wait (not the GUI thread, a dead window
// filter), 1 otherwise.
int get_message(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last);

// Blocks until a message can be taken, or until the timeout (ms) passes. Answers
// whether one can be taken now. Without a timeout it waits as long as it takes.
bool wait_message(std::optional<std::uint32_t> timeout_ms = std::nullopt);

// Test seam: called on the GUI thread each time get_message or wait_message is
// about to block, with the timeout it was asked for in ms (-1: none). It runs with the queue
// locked, so a post made once it has returned ends the wait it announces; it
// must not post or take messages itself. Null (the default): nothing is called.
// Answers the previous hook.
using WaitHook = void (*)(int timeout_ms);
WaitHook set_wait_hook(WaitHook hook);

// A key-down (or system key-down) that gives a character posts msg::character (or
// msg::sys_char) for it right after, ahead of anything queued: the character of
// the key with the current Shift and Caps Lock state in Windows-1252, control
// codes with Ctrl held (Ctrl+A is 1), Enter 13, Backspace 8, Tab 9, Escape 27.
// Answers whether the message was a key message.
bool translate_message(const Message& message);

// The character a key gives (0 for none); what translate_message posts.
unsigned key_to_character(unsigned virtual_key, bool shift, bool control, bool caps_lock);

// Hands the message to its window's procedure and answers the procedure's answer.
// A message for a dead handle, or for the thread, reaches nothing and answers 0.
LResult dispatch_message(const Message& message);

// ---- input state, tracked from the messages taken off the queue (so injected
// and synthetic messages drive it too)

// High bit (the value is negative) while the key or button is down, low bit
// toggled by each press (Caps Lock's state).
std::int16_t get_key_state(unsigned virtual_key);

// The number of messages waiting (tests).
std::size_t queued_message_count();

}  // namespace vxp
