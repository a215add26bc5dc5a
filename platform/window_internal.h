#pragma once
// Internals shared by the window system, the queue, the input layer and the
// native back end. Not for use outside platform/.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "platform/window_system.h"

namespace vxp::detail {

enum class ShowState { normal, minimized, maximized };

struct ScrollBarState {
    ScrollInfo info;
    unsigned arrows = esb::enable_both;
};

struct WindowRecord {
    WindowHandle handle;
    std::string class_name;
    std::uint32_t class_style = 0;
    WindowProc procedure = nullptr;
    std::string title;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::uintptr_t id = 0;
    WindowHandle parent;
    std::vector<WindowHandle> children;  // front (top of the z-order) first
    Rect rect;                           // in the parent's client coordinates
    Rect restore_rect;                   // the normal placement while min/maximised
    bool visible = false;
    ShowState state = ShowState::normal;
    void* user_data = nullptr;
    bool needs_paint = false;
    bool erase = false;
    bool destroying = false;
    ScrollBarState bars[2];
    Point min_track;         // the smallest size the user may give it (0: none)
    void* native = nullptr;  // the back end's window
    std::uint32_t native_id = 0;
};

// The slot table (window_records.cpp). Adopting gives the record its handle;
// releasing hands the record back and makes every handle to it stale.
WindowHandle adopt_window_record(std::unique_ptr<WindowRecord> record);
std::unique_ptr<WindowRecord> release_window_record(WindowHandle window);
std::vector<std::unique_ptr<WindowRecord>> release_all_window_records();
// The live record of a handle, or null. GUI thread (the record stays valid until
// the GUI thread destroys the window).
WindowRecord* find_window(WindowHandle window);
// Screen position of the window's client origin.
Point screen_origin(const WindowRecord& record);
// Every live record (GUI thread).
std::vector<WindowRecord*> all_windows();
// Top-level windows, front first.
const std::vector<WindowHandle>& top_level_windows();
bool class_has_double_clicks(WindowHandle window);

// Focus changes from the native side post their messages instead of sending them.
void change_focus(WindowHandle window, bool post, bool program_leaves);

// Queue internals.
bool post_message_at(WindowHandle window, std::uint32_t code, WParam wparam, LParam lparam,
                     std::uint32_t time, Point point, std::uint32_t flags);
// Marks the last queued key-down for the window: its characters follow from the
// source. False when no key-down for it waits in the queue.
bool mark_characters_follow(WindowHandle window);
// Drops every queued message for the window (releasing drop handles).
void purge_window_messages(WindowHandle window);
void reset_queue();
void forget_gui_thread();
// Called from set_focus paths etc.: windows that need paint changed.
void note_paint_needed(WindowHandle window);
DropHandle open_drop(WindowHandle target, Point point, const std::vector<std::string>& files);
void release_drop(DropHandle drop);
void reset_drops();
void reset_input();
void reset_key_state();

// The native back end, when one runs.
class NativeBackend {
public:
    virtual ~NativeBackend() = default;
    // Native events become messages (GUI thread).
    virtual void pump() = 0;
    // Waits for a native event or a wake-up, at most timeout_ms (negative: no
    // limit), and handles what came (GUI thread).
    virtual void wait(int timeout_ms) = 0;
    // Ends a wait from any thread.
    virtual void wake() = 0;
    // Creates the native window of a record; false with the last error set.
    virtual bool realise(WindowRecord& record) = 0;
    virtual void destroy(WindowRecord& record) = 0;
    // Brings the native window in line with the record: screen position, size,
    // visibility (of the record and its ancestors), title, resizable frame.
    virtual void sync(WindowRecord& record) = 0;
    virtual void raise(WindowRecord& record) = 0;
    virtual Rect screen() = 0;
};

NativeBackend* native_backend();
void set_native_backend(NativeBackend* backend);
// Brings the realised windows of a subtree in line with their records.
void sync_native_tree(WindowHandle window);
// The record whose native window has the back end's id.
WindowRecord* find_window_by_native_id(std::uint32_t native_id);

void set_native_error(const std::string& text);

}  // namespace vxp::detail
