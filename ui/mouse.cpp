/*
 * Routes mouse messages of a window first to the plain listeners, in window coordinates, and then
 * to the hot control, in parent coordinates. A move without a pressed button first chooses the hot
 * control: the topmost one under the pointer among those listed for that window. An enabled
 * control waits in its window's list, or in the pending list while its drawable has no window, and
 * leaves these lists while it is hot. Being active also puts an entry on a cursor stack ordered by
 * priority. Callbacks may delete controls or windows, so walks use snapshots and routing checks
 * whether its window has gone.
 */
#include "ui/mouse.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"
#include "graphics/surface_base.h"
#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/message_queue.h"
#include "system/application.h"
#include "ui/draw_base.h"
#include "ui/gadget_base.h"
#include "ui/keyboard.h"
#include "windows/window_core.h"

VX_REGISTER_CLASS(187, 190);
VX_REGISTER_CLASS(269, 187);

// A marker address that is compared and not dereferenced; it stands for the bottom cursor entry,
// which pop_cursor refuses to remove.
const void* const zMouse::base_owner = reinterpret_cast<const void*>(std::intptr_t{-1});

namespace {

using CursorEntry = zMouse::CursorEntry;

// The pointers here are not owned, so destructors and forget_window must take them out. The shown
// cursor is held in current, apart from the stack in below, and current_hot is the control that
// hover tracking last made active.
struct MouseState {
    std::vector<zMouse*> listeners;
    std::unordered_map<zWindowCore*, std::vector<zMouseControl*>> windows;  // by window core
    std::vector<zMouseControl*> pending;
    std::vector<zMouseControl*> hot_list;
    zWindowCore* current_window = nullptr;
    zMouseControl* current_hot = nullptr;
    bool pressed = false;
    zWindowCore* pressed_window = nullptr;
    bool tick_guard = false;
    bool ticked = false;
    std::uint32_t last_tick = 0;
    CursorEntry current{vxp::cursor_id::arrow, zMouse::base_owner, 0};
    std::vector<CursorEntry> below;  // rising priority from the first
    zMouse::zWindowFromCore from_core = nullptr;
    zMouse::zCoreFromWindow to_core = nullptr;
    // The window of the message being routed, and whether it went away meanwhile.
    zWindowCore* routing_window = nullptr;
    bool routing_window_gone = false;
};

// Never destroyed: receivers held by static objects may end after it would.
MouseState& state() {
    static MouseState* s = new MouseState;
    return *s;
}

template <class T, class U>
void remove_from(std::vector<T*>& list, U* item) {
    list.erase(std::remove(list.begin(), list.end(), static_cast<T*>(item)), list.end());
}

template <class T, class U>
void add_once(std::vector<T*>& list, U* item) {
    // Joining twice would make a listener receive each message twice.
    if (std::find(list.begin(), list.end(), static_cast<T*>(item)) == list.end())
        list.push_back(item);
}

template <class F>
void reporting(F&& action) {
    try {
        action();
    } catch (...) {
        report_caught_exception();
    }
}

zWindowCore* core_of(zWindow* window) {
    // Until the window links are installed this answers null, so controls enabled earlier go to
    // the pending list and are sorted into windows by a later hover pass.
    zMouse::zCoreFromWindow to_core = state().to_core;
    return window != nullptr && to_core != nullptr ? to_core(window) : nullptr;
}

// The window whose list a control with this area belongs in.
zWindowCore* window_of(const zDrawBase* drawable) {
    return drawable != nullptr ? core_of(drawable->get_window()) : nullptr;
}

vxp::WindowHandle display_window() {
    if (current_surface == nullptr) return vxp::null_window;
    zWindowCore* core = core_of(current_surface->get_window());
    return core != nullptr ? core->get_window() : vxp::null_window;
}

void lose_press() {
    MouseState& s = state();
    // The flags are cleared before the capture is released, so anything that runs during the
    // release already sees the button state as ended.
    s.pressed = false;
    s.pressed_window = nullptr;
    vxp::release_capture();
}

// The pressed state ends with the capture: the program lost the focus, or the
// window that holds the capture is being destroyed.
void watch_capture(std::uint32_t msg, vxp::WParam wparam, zWindowCore* core) {
    MouseState& s = state();
    // With no press and no capture there is nothing to lose, so other messages leave at once.
    if (!s.pressed && !vxp::get_capture()) return;
    bool lost = false;
    if (msg == vxp::msg::activate_app) lost = wparam == 0;
    // The parameter of this message names the window that gains the focus. Passing it to another
    // existing window keeps the press; when there is no such window the press ends.
    if (msg == vxp::msg::kill_focus) lost = !vxp::is_window(vxp::handle_from_param(wparam));
    if (msg == vxp::msg::destroy && core != nullptr)
        lost = core == s.pressed_window || core->get_window() == vxp::get_capture();
    if (lost) lose_press();
}

using Handler = void (zMouse::*)(int x, int y);

// The default branch stands for the middle double click, so the caller must have checked that the
// message lies in the mouse range. Calling through the returned member pointer still reaches
// overrides.
Handler handler_of(std::uint32_t msg) {
    namespace m = vxp::msg;
    switch (msg) {
        case m::mouse_move:
            return &zMouse::on_move;
        case m::left_down:
            return &zMouse::on_left_down;
        case m::left_up:
            return &zMouse::on_left_up;
        case m::left_double:
            return &zMouse::on_left_double;
        case m::right_down:
            return &zMouse::on_right_down;
        case m::right_up:
            return &zMouse::on_right_up;
        case m::right_double:
            return &zMouse::on_right_double;
        case m::middle_down:
            return &zMouse::on_middle_down;
        case m::middle_up:
            return &zMouse::on_middle_up;
        default:
            return &zMouse::on_middle_double;
    }
}

// Every hot control, last first, in its owner's parent coordinates.
void dispatch_to_hot(Handler handler, int x, int y) {
    auto refs = snapshot_inputs(state().hot_list);
    for (std::size_t i = refs.size(); i > 0; --i) {
        zMouseControl* control = refs[i - 1].get();
        if (control == nullptr) continue;
        // Fresh copies for each control, because window_to_parent rewrites its arguments and the
        // next control needs the window point again.
        int px = x;
        int py = y;
        // The owner decides the coordinate space even when the hit area is another drawable. A
        // control with neither receives plain window coordinates.
        if (control->get_owner() != nullptr) {
            static_cast<zDrawBase*>(control->get_owner())->window_to_parent(px, py);
        } else if (control->get_drawable() != nullptr) {
            control->get_drawable()->window_to_parent(px, py);
        }
        (control->*handler)(px, py);
    }
}

bool hits(const zMouseControl* control, int x, int y) {
    // A control whose drawable was dropped is not hit, so it cannot become hot by hovering.
    return control->get_drawable() != nullptr && control->get_drawable()->hit_test_window(x, y);
}

// Marks which window a message is being routed for, so that forget_window can raise the flag when
// that window disappears during a callback. The previous values are saved and put back, which
// gives a message routed from inside a handler its own mark without losing the outer one.
struct RoutingScope {
    explicit RoutingScope(zWindowCore* window)
        : saved_window(state().routing_window), saved_gone(state().routing_window_gone) {
        state().routing_window = window;
        state().routing_window_gone = false;
    }
    ~RoutingScope() {
        state().routing_window = saved_window;
        state().routing_window_gone = saved_gone;
    }
    RoutingScope(const RoutingScope&) = delete;
    RoutingScope& operator=(const RoutingScope&) = delete;
    bool gone() const { return state().routing_window_gone; }

    zWindowCore* saved_window;
    bool saved_gone;
};

void move_dispatch(int x, int y, zWindowCore* window, const RoutingScope& scope) {
    MouseState& s = state();
    // While a button is pressed hover tracking stands still, so the hot control keeps receiving
    // moves even when the pointer leaves its area. This is what lets a drag continue outside.
    if (!s.pressed) {
        if (window != s.current_window) {
            s.current_window = window;
            s.windows[window];
            // The hot control belongs to the window just left, so it ends before the new window is
            // searched. Its notice may destroy the new window, hence the check that follows.
            if (s.current_hot != nullptr) s.current_hot->set_active(false);
            if (scope.gone()) return;
        }
        zMouse::track_hover(x, y);
        if (scope.gone()) return;
    }
    dispatch_to_hot(&zMouse::on_move, x, y);
}

}  // namespace

// ---- zMouse

zMouse::zMouse(bool enabled, int cursor) : cursor_(cursor) {
    // Qualified because a constructor does not dispatch to derived overrides. zMouseControl passes
    // false to this constructor and enables itself afterwards, which keeps it out of the listener
    // list.
    if (enabled) zMouse::set_enabled(true);
}

zMouse::zMouse(const zMouse& other) : zInputBase(other), cursor_(other.cursor_) {
    if (other.enabled_) zMouse::set_enabled(true);
}

zMouse::~zMouse() {
    // No on_deactivate notice is sent from here. Removing an owner that has no cursor entry does
    // nothing, so this is harmless after zMouseControl has already removed its own.
    remove_from(state().listeners, this);
    reporting([this] { pop_cursor(this); });
}

zString zMouse::get_class_name() const {
    return zString("zMouse");
}

zObjectBase* zMouse::new_instance(int copy) const {
    if (copy == 1) return new zMouse(*this);
    return new zMouse(true, no_cursor);
}

void zMouse::set_enabled(bool flag) {
    if (flag) {
        enabled_ = true;
        // An enabled plain listener receives messages without being active; activation adds a
        // cursor entry and the notice.
        add_once(state().listeners, this);
        return;
    }
    enabled_ = false;
    if (active_) {
        set_active(false);
    } else {
        remove_from(state().listeners, this);
    }
}

void zMouse::set_active(bool flag) {
    if (flag == active_) return;
    active_ = flag;
    if (flag) {
        add_once(state().listeners, this);
        push_cursor(cursor_, this, 0);
        on_activate();
    } else {
        remove_from(state().listeners, this);
        pop_cursor(this);
        on_deactivate();
    }
}

void zMouse::on_tick(std::uint32_t) {}
void zMouse::on_move(int, int) {}
void zMouse::on_right_down(int, int) {}
void zMouse::on_middle_down(int, int) {}
void zMouse::on_left_down(int, int) {}
void zMouse::on_left_up(int, int) {}
void zMouse::on_middle_up(int, int) {}
void zMouse::on_right_up(int, int) {}
void zMouse::on_left_double(int, int) {}
void zMouse::on_middle_double(int, int) {}
void zMouse::on_right_double(int, int) {}
void zMouse::on_activate() {}
void zMouse::on_deactivate() {}

void zMouse::set_cursor(int id) {
    cursor_ = id;
    if (!active_) return;
    MouseState& s = state();
    // Its own entry below keeps the new shape for when it comes back on top.
    for (CursorEntry& entry : s.below)
        if (entry.owner == this) entry.id = id;
    // An entry on top with a priority above 0 keeps its shape; the new one then waits in the entry
    // updated above.
    if (s.current.priority <= 0 && id != no_cursor) apply_cursor(id);
}

void zMouse::push_cursor(int id, const void* owner, int priority) {
    MouseState& s = state();
    // An owner already on top changes its shape but keeps the priority it was pushed with.
    if (s.current.owner == owner) {
        if (id != no_cursor) apply_cursor(id);
        return;
    }
    std::size_t place = 0;
    bool placed = false;
    // The walk goes from the top down and continues after a place is found, because the owner may
    // still have an entry further down, which must be updated instead of doubled. A new entry goes
    // right above the first one of equal or lower priority: with 0, 0, 5 below and 9 on top,
    // priority 3 gets index 2, giving 0, 0, 3, 5.
    for (std::size_t i = s.below.size(); i > 0; --i) {
        CursorEntry& entry = s.below[i - 1];
        if (entry.owner == owner) {
            entry.id = id;
            return;
        }
        if (!placed && entry.priority <= priority) {
            place = i;
            placed = true;
        }
    }
    // A lower priority than the shown entry means no visible change; an equal one goes on top, so
    // the latest of two equals wins.
    if (priority < s.current.priority) {
        s.below.insert(s.below.begin() + static_cast<std::ptrdiff_t>(place),
                       CursorEntry{id, owner, priority});
        return;
    }
    s.below.push_back(s.current);
    s.current.owner = owner;
    s.current.priority = priority;
    // With no_cursor the shape stays as it was, although the owner and priority on top have
    // changed.
    if (id != no_cursor) apply_cursor(id);
}

void zMouse::pop_cursor(const void* owner) {
    if (owner == base_owner) return;
    MouseState& s = state();
    if (s.current.owner != owner) {
        for (std::size_t i = s.below.size(); i > 0; --i) {
            // An entry that is not on top goes without touching the shape on screen.
            if (s.below[i - 1].owner == owner) {
                s.below.erase(s.below.begin() + static_cast<std::ptrdiff_t>(i - 1));
                return;
            }
        }
        return;
    }
    if (s.below.empty()) {
        s.current.owner = base_owner;
        s.current.priority = 0;
        return;
    }
    CursorEntry taken = s.below.back();
    s.below.pop_back();
    int id = taken.id;
    // An entry without a shape borrows from the nearest one below that has one. If the arrow entry
    // lies under a shapeless entry of A and B is popped, A becomes the top owner and the arrow is
    // shown.
    for (std::size_t i = s.below.size(); id == no_cursor && i > 0; --i) id = s.below[i - 1].id;
    s.current.owner = taken.owner;
    s.current.priority = taken.priority;
    if (id != no_cursor) apply_cursor(id);
}

void zMouse::apply_cursor(int id) {
    if (id == no_cursor) return;
    // The shape is recorded even when there is no display window to set it on, so
    // get_current_cursor stays in step with the stack.
    state().current.id = id;
    vxp::WindowHandle window = display_window();
    if (window) vxp::set_window_cursor(window, id);
}

int zMouse::get_current_cursor() {
    return state().current.id;
}

std::vector<zMouse::CursorEntry> zMouse::get_cursor_stack() {
    return state().below;
}

zMouse::CursorEntry zMouse::get_current_cursor_entry() {
    return state().current;
}

void zMouse::get_position(int& x, int& y, bool client) {
    vxp::Point point = vxp::get_pointer_position();
    if (client) {
        vxp::WindowHandle window = display_window();
        // Without a display window the result stays in screen coordinates, even when client
        // coordinates were asked for.
        if (window) vxp::screen_to_client(window, point);
    }
    x = point.x;
    y = point.y;
}

bool zMouse::is_left_button_down() {
    return vxp::get_key_state(vxp::vk::left_button) < 0;
}

bool zMouse::is_pressed() {
    return state().pressed;
}

bool zMouse::route_message(std::uint32_t msg, vxp::WParam wparam, vxp::LParam lparam,
                           zWindowCore* core) {
    namespace m = vxp::msg;
    MouseState& s = state();
    // Messages outside the mouse range are only inspected for the loss of the capture and are left
    // for others to handle.
    if (msg < m::mouse_move || msg > m::middle_double) {
        watch_capture(msg, wparam, core);
        return false;
    }
    if (core == nullptr) return false;
    zWindowCore* window = core;
    // The halves are read as signed, because a captured pointer can lie left of or above the
    // window: a low half of 0xFFFB means x = -5, not 65531.
    int x = vxp::signed_low(static_cast<std::uintptr_t>(lparam));
    int y = vxp::signed_high(static_cast<std::uintptr_t>(lparam));
    RoutingScope scope(window);
    switch (msg) {
        case m::left_down:
        case m::left_double:
        case m::right_down:
        case m::right_double:
        case m::middle_down:
        case m::middle_double:
            s.pressed = true;
            s.pressed_window = window;
            // The capture keeps moves and the release coming to this window when the pointer
            // leaves it.
            vxp::set_capture(core->get_window());
            // Only a single left press moves the keyboard focus, and it does so before any mouse
            // handler runs, so handlers see the new focus.
            if (msg == m::left_down) zKeyboardControl::focus_at(x, y);
            break;
        case m::left_up:
        case m::right_up:
        case m::middle_up:
            // Releasing any button ends the press, whichever button began it.
            lose_press();
            break;
        default:
            break;
    }
    // Focus notices may have destroyed the window. The message then still counts as consumed, but
    // no handler is given a point in a window that is gone.
    if (scope.gone()) return true;
    Handler handler = handler_of(msg);
    // Listeners run in list order before hover changes, so on a move they still see the previous
    // hot control.
    for (const auto& ref : snapshot_inputs(s.listeners))
        if (zMouse* listener = ref.get()) (listener->*handler)(x, y);
    if (scope.gone()) return true;
    if (msg == m::mouse_move) {
        move_dispatch(x, y, window, scope);
    } else {
        dispatch_to_hot(handler, x, y);
    }
    return true;
}

void zMouse::tick(zSurfaceBase* surface, int) {
    MouseState& s = state();
    // A callback or the drag drawing may lead back into tick; the nested call returns at once, and
    // the guard's destructor clears the flag even when a callback throws.
    if (s.tick_guard) return;
    struct Guard {
        Guard() { state().tick_guard = true; }
        ~Guard() { state().tick_guard = false; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    } guard;
    std::uint32_t now = vxp::milliseconds();
    // The first tick has no predecessor, so it reports an elapsed time of 0.
    if (!s.ticked) {
        s.ticked = true;
        s.last_tick = now;
    }
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32.
    std::uint32_t elapsed = now - s.last_tick;
    // Even a tick that throws counts as the last one.
    struct LastTime {
        std::uint32_t now;
        ~LastTime() { state().last_tick = now; }
    } last_time{now};
    for (const auto& ref : snapshot_inputs(s.listeners))
        if (zMouse* listener = ref.get()) listener->on_tick(elapsed);
    for (const auto& ref : snapshot_inputs(s.hot_list))
        if (zMouseControl* control = ref.get()) control->on_tick(elapsed);
    // Read after the callbacks, since one of them may have deleted the hot control, whose
    // destructor sets this pointer to null.
    zMouseControl* hot = s.current_hot;
    if (hot == nullptr || hot->get_drag_image_mode() != 1 || surface == nullptr) return;
    int x = 0;
    int y = 0;
    get_position(x, y, true);
    // Counts the pushes that succeeded and undoes just those, so the surface is left balanced even
    // if a later push or the drawing throws.
    struct Pushed {
        zSurfaceBase& surface;
        int origins = 0;
        int clips = 0;
        ~Pushed() {
            while (origins-- > 0) surface.pop_origin();
            while (clips-- > 0) surface.pop_clip();
        }
    } pushed{*surface};
    surface->push_origin(0, 0);
    ++pushed.origins;
    surface->push_clip(0, 0, surface->get_width() - 1, surface->get_height() - 1);
    ++pushed.clips;
    // Shifting back by the hot point puts that point of the image under the pointer: with a hot
    // point of 4, 6, what is drawn at x, y lands 4 to the left and 6 up.
    surface->push_origin_relative(-hot->get_drag_hot_x(), -hot->get_drag_hot_y());
    ++pushed.origins;
    hot->draw_drag_image(x, y, surface, elapsed);
}

void zMouse::forget_window(zWindow* drawing_window) {
    // The link must still yield the core for this window, so the call has to come before that
    // connection is cut; with a null core nothing is cleaned up.
    zWindowCore* window = core_of(drawing_window);
    if (window == nullptr) return;
    MouseState& s = state();
    if (s.routing_window == window) s.routing_window_gone = true;
    if (s.pressed_window == window) lose_press();
    if (s.current_window == window) s.current_window = nullptr;
    zMouseControl* hot = s.current_hot;
    // While hot, a control is in no window list but keeps listed_window_, which is how it is
    // matched here. The field is cleared and the control is stopped without relisting, so it does
    // not return to the list about to be erased.
    if (hot != nullptr && hot->listed_window_ == window) {
        hot->listed_window_ = nullptr;
        hot->stop_hot(false);
    }
    // Walking from the end keeps the remaining indexes valid when an entry is erased.
    for (std::size_t i = s.pending.size(); i > 0; --i) {
        zMouseControl* control = s.pending[i - 1];
        if (window_of(control->get_drawable()) == window)
            s.pending.erase(s.pending.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return;
    // The controls forget the window before its list goes, so a later window at the same address
    // is not mistaken for theirs. They stay enabled but unlisted until something makes them join
    // again.
    for (zMouseControl* control : it->second) control->listed_window_ = nullptr;
    s.windows.erase(it);
}

void zMouse::set_window_links(zWindowFromCore from_core, zCoreFromWindow to_core) {
    state().from_core = from_core;
    state().to_core = to_core;
}

zMouse::zWindowFromCore zMouse::get_window_from_core() {
    return state().from_core;
}

zMouse::zCoreFromWindow zMouse::get_core_from_window() {
    return state().to_core;
}

zWindow* zMouse::get_current_window() {
    MouseState& s = state();
    return s.current_window != nullptr && s.from_core != nullptr ? s.from_core(s.current_window)
                                                                 : nullptr;
}

std::vector<zMouse*> zMouse::get_listeners() {
    return state().listeners;
}

void zMouse::track_hover(int x, int y) {
    MouseState& s = state();
    zMouseControl* candidate = s.current_hot;
    // The hot control has left its window's list, so it has to be put forward separately here or
    // it would lose to whatever lies beneath it.
    if (candidate != nullptr && !hits(candidate, x, y)) candidate = nullptr;
    for (std::size_t i = s.pending.size(); i > 0; --i) {
        zMouseControl* control = s.pending[i - 1];
        zWindowCore* window = window_of(control->get_drawable());
        // A control whose drawable is still outside any window stays pending for a later pass.
        if (window == nullptr) continue;
        s.pending.erase(s.pending.begin() + static_cast<std::ptrdiff_t>(i - 1));
        s.windows[window].push_back(control);
        control->listed_window_ = window;
    }
    if (s.current_window != nullptr) {
        const std::vector<zMouseControl*>& list = s.windows[s.current_window];
        for (std::size_t i = list.size(); i > 0; --i) {
            zMouseControl* control = list[i - 1];
            if (!hits(control, x, y)) continue;
            // The walk runs from last to first and replaces the candidate only for one strictly
            // above, so the current hot control wins ties, and after it the control listed last.
            if (candidate == nullptr ||
                control->get_drawable()->is_above(candidate->get_drawable()))
                candidate = control;
        }
    }
    if (candidate != nullptr) {
        // For the control that is already hot this does nothing, so moving within it sends no
        // repeated notice. For another one, set_active ends the old hot control first.
        candidate->set_active(true);
    } else if (s.current_hot != nullptr) {
        s.current_hot->set_active(false);
    }
}

// ---- zMouseControl

zMouseControl::zMouseControl(zGadgetBase* owner, zDrawBase* drawable, int drag_image_mode,
                             bool enabled, int cursor)
    : zMouse(false, cursor),
      owner_(owner),
      drawable_(drawable != nullptr ? drawable : owner),
      drag_image_mode_(drag_image_mode) {
    // The base is built disabled, so this class's version runs once and places the control in a
    // window list or the pending list, not among the plain listeners.
    if (enabled) zMouseControl::set_enabled(true);
}

zMouseControl::zMouseControl(const zMouseControl& other)
    : zMouse(false, other.cursor_),
      owner_(other.owner_),
      drawable_(other.drawable_),
      drag_image_mode_(other.drag_image_mode_) {
    // The copy starts without being hot. It does not go through the zMouse copy constructor, which
    // would make an enabled copy a plain listener.
    if (other.enabled_) zMouseControl::set_enabled(true);
}

zMouseControl::~zMouseControl() {
    MouseState& s = state();
    if (owner_ != nullptr) owner_->detach_controller(this);
    // Pointers in the shared state are cleared directly instead of through stop_hot, so the owner
    // gets no notice from a control that is half destroyed.
    if (s.current_hot == this) s.current_hot = nullptr;
    remove_from(s.hot_list, this);
    leave_lists();
    active_ = false;
    enabled_ = false;
    reporting([this] { pop_cursor(this); });
}

zString zMouseControl::get_class_name() const {
    return zString("zMouseControl");
}

zObjectBase* zMouseControl::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zMouseControl");
    return new zMouseControl(*this);
}

void zMouseControl::set_enabled(bool flag) {
    if (flag == enabled_) return;
    enabled_ = flag;
    if (flag) {
        join_list();
    } else if (active_) {
        // A hot control has already left the waiting lists, so stopping it without relisting is
        // enough to take it out of use.
        stop_hot(false);
    } else {
        leave_lists();
    }
}

void zMouseControl::set_active(bool flag) {
    if (flag == active_) return;
    MouseState& s = state();
    if (!flag) {
        stop_hot(true);
        return;
    }
    if (s.current_hot != nullptr && s.current_hot != this) {
        zInputRef<zMouseControl> self(this);
        s.current_hot->set_active(false);
        // The old control's notice may have deleted this one or made it active already; in both
        // cases there is nothing left to do.
        if (self.get() == nullptr || active_) return;
    }
    active_ = true;
    s.current_hot = this;
    // Only hover tracking looks through these lists, and it treats the hot control separately, so
    // the control must not stand in both places. The window it came from stays in listed_window_
    // for forget_window.
    leave_lists();
    add_once(s.hot_list, this);
    push_cursor(cursor_, this, 0);
    // Comes last, when the lists and the cursor are settled, because the owner's notice may delete
    // this control.
    on_activate();
}

void zMouseControl::on_activate() {
    if (owner_ != nullptr) owner_->on_activate(this);
}

void zMouseControl::on_deactivate() {
    if (owner_ != nullptr) owner_->on_deactivate(this);
}

int zMouseControl::get_drag_hot_x() const {
    return 0;
}

int zMouseControl::get_drag_hot_y() const {
    return 0;
}

int zMouseControl::get_drag_extent_x() const {
    return 11;
}

int zMouseControl::get_drag_extent_y() const {
    return 18;
}

void zMouseControl::draw_drag_image(int, int, zSurfaceBase*, std::uint32_t) {}

void zMouseControl::forget_owner() {
    // Compared before the owner pointer is cleared. When the gadget itself is the hit area it is
    // being destroyed too, so the drawable must go with it; a separate drawable is kept.
    if (drawable_ == static_cast<zDrawBase*>(owner_)) drawable_ = nullptr;
    owner_ = nullptr;
}

zMouseControl* zMouseControl::get_hot() {
    return state().current_hot;
}

void zMouseControl::join_list() {
    MouseState& s = state();
    zWindowCore* window = window_of(drawable_);
    // Records where the control was put, so leave_lists can find it again even if its drawable has
    // moved to another window since. Null stands for the pending list.
    listed_window_ = window;
    if (window != nullptr) {
        add_once(s.windows[window], this);
    } else {
        add_once(s.pending, this);
    }
}

void zMouseControl::leave_lists() {
    MouseState& s = state();
    if (listed_window_ != nullptr) {
        // Looked up with find, because indexing the map would create an empty list for a window
        // that has been forgotten.
        auto it = s.windows.find(listed_window_);
        if (it != s.windows.end()) remove_from(it->second, this);
    }
    remove_from(s.pending, this);
}

// The common end of being hot. With relist the control goes back to waiting and can be hovered
// again; without it, because it is disabled or its window is going, it stays out.
void zMouseControl::stop_hot(bool relist) {
    MouseState& s = state();
    // Cleared first, so a nested set_active(false) returns without a second notice.
    active_ = false;
    if (s.current_hot == this) s.current_hot = nullptr;
    if (relist) join_list();
    remove_from(s.hot_list, this);
    pop_cursor(this);
    // Must stay last: the owner may delete the control from here, and no member is used after it.
    on_deactivate();
}

void reset_mouse_state() {
    MouseState& s = state();
    zMouse::zWindowFromCore from_core = s.from_core;
    zMouse::zCoreFromWindow to_core = s.to_core;
    // Drops the lists, the press and the cursor stack at once. Controls that still exist are not
    // told and keep their own flags; the window links survive because they are set up separately.
    s = MouseState{};
    s.from_core = from_core;
    s.to_core = to_core;
}

namespace {

bool route_mouse(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam, zWindowCore* window) {
    return zMouse::route_message(code, wparam, lparam, window);
}

}  // namespace

void install_input_hooks() {
    set_keyboard_pre_filter(&zKeyboard::filter_message);
    set_mouse_router(&route_mouse);
}

namespace {

// The initializer runs the installation during static initialization and stores true. The state is
// created on first use, so the hooks do not depend on the order in which static objects are built.
[[maybe_unused]] const bool input_hooks_installed = (install_input_hooks(), true);

}  // namespace
