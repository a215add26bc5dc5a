// Window classes, creation and destruction, geometry, show state, painting and
// focus, over the records of window_records.cpp.

#include "platform/window_system.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "platform/input.h"
#include "platform/window_internal.h"

namespace vxp {

namespace {

// Makes class names compare without regard to case: "Button" and "BUTTON" share the key "button".
// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF.
std::string folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Windows {
    std::vector<WindowHandle> top_levels;            // front first
    std::map<std::string, WindowClassInfo> classes;  // by folded name
    // May name a window that has gone; get_focus checks it before handing it out.
    WindowHandle focus;
    // Whether the top-level windows were last told that the program is active; change_focus sends
    // activate_app when this flips.
    bool program_active = false;
};

Windows& windows() {
    static Windows* w = new Windows;  // outlives every static destructor
    return *w;
}

bool fail(std::uint32_t code) {
    set_last_error(code);
    return false;
}

// The list that holds the record in z-order, chosen by its present parent. A change of parent must
// therefore unlink first and set the new parent afterwards.
std::vector<WindowHandle>& sibling_list(detail::WindowRecord& record) {
    if (detail::WindowRecord* parent = detail::find_window(record.parent)) return parent->children;
    return windows().top_levels;
}

void unlink(detail::WindowRecord& record) {
    auto& list = sibling_list(record);
    list.erase(std::remove(list.begin(), list.end(), record.handle), list.end());
}

// Climbs from the window towards the top until it meets the root. A window counts as part of its
// own subtree, and a null or stale handle gives false.
bool in_subtree(WindowHandle root, WindowHandle window) {
    while (detail::WindowRecord* r = detail::find_window(window)) {
        if (r->handle == root) return true;
        window = r->parent;
    }
    return false;
}

Rect parent_client_rect(const detail::WindowRecord& record) {
    if (detail::WindowRecord* parent = detail::find_window(record.parent)) {
        return Rect{0, 0, parent->rect.width(), parent->rect.height()};
    }
    return get_screen_rect();
}

void send_geometry(detail::WindowRecord& record, bool moved, bool sized) {
    // Everything the messages need is copied first, because the procedure may destroy the window
    // while it handles the move. The size message then goes out only if the window is still there,
    // with the size it had on entry.
    WindowHandle h = record.handle;
    unsigned type = record.state == detail::ShowState::maximized   ? size_type::maximized
                    : record.state == detail::ShowState::minimized ? size_type::minimized
                                                                   : size_type::restored;
    int left = record.rect.left, top = record.rect.top;
    int width = record.rect.width(), height = record.rect.height();
    if (moved) send_message(h, msg::move, 0, make_lparam(left, top));
    if (sized && detail::find_window(h)) {
        send_message(h, msg::size, type, make_lparam(width, height));
    }
}

void sync_native(WindowHandle h) {
    detail::sync_native_tree(h);
}

void free_record(detail::WindowRecord& record, bool tell_backend) {
    // The back end needs the record's native fields, so it goes first. The record is freed when
    // this function returns, and the caller's reference must not be used after that.
    if (tell_backend && record.native != nullptr) {
        if (detail::NativeBackend* backend = detail::native_backend()) backend->destroy(record);
    }
    WindowHandle h = record.handle;
    std::unique_ptr<detail::WindowRecord> doomed = detail::release_window_record(h);
    detail::purge_window_messages(h);
}

// A top-level window about to be seen gets its native window, and the limits its
// procedure sets (a minimum tracking size) are taken anew: the procedure may only
// know them once its object is attached, after creation.
void prepare_native(WindowHandle h) {
    // The call to native_window also creates the native window when there is none yet. Without a
    // back end the procedure is not asked, and min_track stays as it was.
    if (detail::native_backend() == nullptr || native_window(h) == nullptr) return;
    MinMaxInfo limits{};
    Rect screen = get_screen_rect();
    limits.max_size = Point{screen.width(), screen.height()};
    limits.max_track_size = limits.max_size;
    send_message(h, msg::get_min_max_info, 0, reinterpret_cast<LParam>(&limits));
    // The procedure ran in between and may have destroyed the window, so the record is looked up
    // again.
    if (detail::WindowRecord* r = detail::find_window(h)) {
        r->min_track = limits.min_track_size;
    }
}

void activate(detail::WindowRecord& record) {
    if (record.parent) return;  // only top-level windows take the focus by showing
    // Focus that is already on the window or on something inside it stays where it is, so showing
    // a window again does not take the focus from one of its children.
    if (!in_subtree(record.handle, windows().focus)) set_focus(record.handle);
    if (detail::NativeBackend* backend = detail::native_backend()) {
        if (record.native != nullptr) backend->raise(record);
    }
}

}  // namespace

namespace detail {

const std::vector<WindowHandle>& top_level_windows() {
    return windows().top_levels;
}

bool class_has_double_clicks(WindowHandle window) {
    WindowRecord* r = find_window(window);
    return r != nullptr && (r->class_style & cs::double_clicks) != 0;
}

void change_focus(WindowHandle window, bool post, bool program_leaves) {
    // Moves the focus and tells the windows concerned. When the program becomes active, the
    // top-level windows first get activate_app with 1; then the old window gets kill_focus naming
    // the new one, and the new one gets set_focus naming the old. The state is changed before the
    // focus messages go out, so a handler that calls get_focus already sees the new focus. When
    // the program leaves, the window argument is not used.
    Windows& w = windows();
    auto deliver = [post](WindowHandle h, std::uint32_t code, WParam wp, LParam lp) {
        if (post) {
            // A posted message waits in the queue, so no window procedure runs inside this call; a
            // sent one has been handled by the time it returns.
            post_message(h, code, wp, lp);
        } else {
            send_message(h, code, wp, lp);
        }
    };
    WindowHandle old = w.focus;
    if (program_leaves) {
        w.focus = null_window;
        if (find_window(old)) deliver(old, msg::kill_focus, 0, 0);
        if (w.program_active) {
            w.program_active = false;
            // A handler may create, destroy or reorder top-level windows, which would upset a loop
            // over the list itself.
            std::vector<WindowHandle> tops = w.top_levels;
            for (WindowHandle t : tops) deliver(t, msg::activate_app, 0, 0);
        }
        return;
    }
    // An unknown handle changes nothing: the old focus stays and the program is not marked active.
    if (!find_window(window)) return;
    if (!w.program_active) {
        w.program_active = true;
        std::vector<WindowHandle> tops = w.top_levels;
        for (WindowHandle t : tops) deliver(t, msg::activate_app, 1, 0);
    }
    if (old == window) return;
    w.focus = window;
    if (find_window(old)) deliver(old, msg::kill_focus, handle_to_param(window), 0);
    // Checked again, because a handler of the earlier messages may have destroyed the window that
    // was to get the focus.
    if (find_window(window)) deliver(window, msg::set_focus, handle_to_param(old), 0);
}

void sync_native_tree(WindowHandle window) {
    NativeBackend* backend = native_backend();
    if (backend == nullptr) return;
    WindowRecord* r = find_window(window);
    if (r == nullptr) return;
    // The whole subtree is visited because a native window's screen position and visibility depend
    // on its ancestors: moving or hiding a parent changes what its children's native windows must
    // show.
    if (r->native != nullptr) backend->sync(*r);
    std::vector<WindowHandle> children = r->children;
    for (WindowHandle c : children) sync_native_tree(c);
}

}  // namespace detail

// ---- classes

bool register_window_class(const WindowClassInfo& info) {
    if (info.name.empty() || info.procedure == nullptr) return fail(error::invalid_parameter);
    auto& classes = windows().classes;
    std::string key = folded(info.name);
    if (classes.count(key) != 0) return fail(error::class_already_exists);
    // Only the key is folded; the stored info keeps the name as registered, and windows of the
    // class report that spelling.
    classes.emplace(key, info);
    return true;
}

bool window_class_exists(const std::string& name) {
    return windows().classes.count(folded(name)) != 0;
}

bool get_window_class_info(const std::string& name, WindowClassInfo& info) {
    auto& classes = windows().classes;
    auto it = classes.find(folded(name));
    if (it == classes.end()) return fail(error::cannot_find_class);
    // Written only on success; when the class is unknown the caller's info stays as it was.
    info = it->second;
    return true;
}

// ---- creation and destruction

WindowHandle create_window(const CreateWindowParams& params) {
    claim_gui_thread();
    // The parameters are checked before anything is built, so a refused request leaves no record
    // behind. The record then gets its handle and its place among its siblings before the create
    // message, so the procedure can already use the handle in calls of its own.
    Windows& w = windows();
    auto cls = w.classes.find(folded(params.class_name));
    if (cls == w.classes.end()) {
        fail(error::cannot_find_class);
        return null_window;
    }
    if (params.parent && detail::find_window(params.parent) == nullptr) {
        fail(error::invalid_window_handle);
        return null_window;
    }
    if ((params.style & ws::child) != 0 && !params.parent) {
        fail(error::top_level_child);
        return null_window;
    }

    auto record = std::make_unique<detail::WindowRecord>();
    detail::WindowRecord& r = *record;
    r.class_name = cls->second.name;
    r.class_style = cls->second.style;
    r.procedure = cls->second.procedure;
    r.title = params.title;
    r.style = params.style;
    r.ex_style = params.ex_style;
    r.id = params.id;
    r.parent = params.parent;
    for (auto& bar : r.bars) {
        bar.info.mask = 0;
        bar.info.max = 100;
    }

    Rect area = params.parent ? Rect{} : get_screen_rect();
    // Only a window that is neither popup nor child gets a default size, three quarters of the
    // screen: on 1024 by 768 that is 768 by 576. The others get 0 for a size left to default, and
    // negative sizes become 0 as well.
    bool defaults_size = (params.style & (ws::popup | ws::child)) == 0;
    int x = params.x == use_default ? 0 : params.x;
    int y = params.y == use_default ? 0 : params.y;
    int width = params.width == use_default ? (defaults_size ? area.width() * 3 / 4 : 0)
                                            : std::max(0, params.width);
    int height = params.height == use_default ? (defaults_size ? area.height() * 3 / 4 : 0)
                                              : std::max(0, params.height);
    r.rect = Rect{x, y, x + width, y + height};
    r.restore_rect = r.rect;
    r.visible = (params.style & ws::visible) != 0;
    // These bits are not kept in style, since visible and state hold that knowledge;
    // get_window_style puts them back from there.
    r.style &= ~(ws::visible | ws::minimize | ws::maximize);

    // The reference r outlives this move: the table takes over the same heap object, so its
    // address does not change.
    WindowHandle h = detail::adopt_window_record(std::move(record));
    auto& siblings = sibling_list(r);
    // The front of the list is the top of the z-order, so a new window starts above its siblings.
    siblings.insert(siblings.begin(), h);

    // A procedure refuses its window by answering -1. The error is set after destroy_window,
    // because the messages sent in there may leave another one.
    if (send_message(h, msg::create, 0, reinterpret_cast<LParam>(&params)) == -1) {
        destroy_window(h);
        fail(error::create_refused);
        return null_window;
    }
    // The procedure may have destroyed the window during the create message, so r is not used from
    // here on and the record is looked up by handle.
    detail::WindowRecord* live = detail::find_window(h);
    if (live == nullptr) {
        fail(error::create_refused);
        return null_window;
    }
    if (live->parent && (live->ex_style & ws_ex::no_parent_notify) == 0) {
        send_message(live->parent, msg::parent_notify, make_wparam(msg::create, live->id),
                     static_cast<LParam>(handle_to_param(h)));
    }
    // The parent's procedure has run too and may have destroyed the new window.
    if ((live = detail::find_window(h)) == nullptr) {
        fail(error::create_refused);
        return null_window;
    }
    if (live->visible) {
        if (live->parent) {
            invalidate_rect(h, nullptr, true);
        } else {
            // A top-level window gets its native window and its size limits before it is marked
            // for painting. A child is only marked.
            prepare_native(h);
            sync_native(h);
            invalidate_rect(h, nullptr, true);
        }
    }
    // Clears whatever error a handler left behind during creation, so that a caller who checks it
    // after success does not see a failure.
    set_last_error(error::success);
    return h;
}

bool destroy_window(WindowHandle h) {
    detail::WindowRecord* r = detail::find_window(h);
    if (r == nullptr) return fail(error::invalid_window_handle);
    // A handler may ask again for a window that is on its way out; it gets true at once, and the
    // steps below run a single time.
    if (r->destroying) return true;
    r->destroying = true;
    Windows& w = windows();
    // The focus leaves before the window is told to go. It is cleared first, so the kill_focus
    // handler does not find the dying window when it asks for the focus.
    if (in_subtree(h, w.focus)) {
        WindowHandle old = w.focus;
        w.focus = null_window;
        send_message(old, msg::kill_focus, 0, 0);
    }
    if ((r = detail::find_window(h)) == nullptr) return true;
    if (r->parent && (r->ex_style & ws_ex::no_parent_notify) == 0) {
        send_message(r->parent, msg::parent_notify, make_wparam(msg::destroy, r->id),
                     static_cast<LParam>(handle_to_param(h)));
    }
    // The window hears destroy while its children still exist and nc_destroy once they are gone.
    // For a parent with one child the order is: parent destroy, child destroy, child nc_destroy,
    // parent nc_destroy. After each message the record is looked up again, since a handler may
    // have removed it.
    send_message(h, msg::destroy, 0, 0);
    if ((r = detail::find_window(h)) == nullptr) return true;
    // Each child takes itself out of its parent's list as it goes, so the loop needs a copy.
    std::vector<WindowHandle> children = r->children;
    for (WindowHandle c : children) destroy_window(c);
    send_message(h, msg::nc_destroy, 0, 0);
    if ((r = detail::find_window(h)) == nullptr) return true;
    // Must come before the record is freed: the list is found through its parent, and the entry
    // through its handle.
    unlink(*r);
    free_record(*r, true);
    return true;
}

bool is_window(WindowHandle window) {
    return detail::find_window(window) != nullptr;
}

LResult send_message(WindowHandle window, std::uint32_t code, WParam wparam, LParam lparam) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return 0;
    }
    WindowProc procedure = r->procedure;  // the record may go while the procedure runs
    // A plain call on the caller's thread, past the queue: the procedure has finished when this
    // returns. Since register_window_class refuses a null procedure, windows made from a class
    // always have one to call.
    return procedure(window, code, wparam, lparam);
}

LResult default_window_proc(WindowHandle window, std::uint32_t code, WParam wparam, LParam lparam) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return 0;
    switch (code) {
        case msg::close:
            destroy_window(window);
            return 0;
        case msg::paint:
            // Clears the paint flags for a procedure that does not paint itself; otherwise the
            // window would go on counting as one that needs painting.
            validate_rect(window, nullptr);
            return 0;
        case msg::right_up: {
            // The release carries client coordinates, while context_menu takes screen ones. The
            // message goes to the window's own procedure first, which may answer it or pass it on
            // to the case below.
            Point p{signed_low(static_cast<std::uintptr_t>(lparam)),
                    signed_high(static_cast<std::uintptr_t>(lparam))};
            client_to_screen(window, p);
            send_message(window, msg::context_menu, handle_to_param(window), make_lparam(p.x, p.y));
            return 0;
        }
        case msg::context_menu:
            // An unanswered request climbs from parent to parent. The parameters are passed on
            // unchanged, so an ancestor still learns which window was clicked and where on the
            // screen.
            if (r->parent) return send_message(r->parent, code, wparam, lparam);
            return 0;
        case msg::erase_background:
            return 1;
        default:
            return 0;
    }
}

// ---- per-window data

void* set_window_user_data(WindowHandle window, void* data) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return nullptr;
    }
    void* previous = r->user_data;
    r->user_data = data;
    return previous;
}

void* get_window_user_data(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return nullptr;
    }
    return r->user_data;
}

std::uint32_t get_window_style(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return 0;
    }
    // The stored style lacks the visible, minimise and maximise bits, so they are rebuilt from the
    // record's present state.
    std::uint32_t style = r->style;
    if (r->visible) style |= ws::visible;
    if (r->state == detail::ShowState::minimized) style |= ws::minimize;
    if (r->state == detail::ShowState::maximized) style |= ws::maximize;
    return style;
}

std::uint32_t set_window_style(WindowHandle window, std::uint32_t style) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return 0;
    }
    std::uint32_t previous = get_window_style(window);
    // The three state bits are ignored: passing ws::visible here does not show the window, which
    // is the work of show_window and set_window_pos.
    r->style = style & ~(ws::visible | ws::minimize | ws::maximize);
    return previous;
}

std::uint32_t get_window_ex_style(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return 0;
    }
    return r->ex_style;
}

std::uint32_t set_window_ex_style(WindowHandle window, std::uint32_t ex_style) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return 0;
    }
    std::uint32_t previous = r->ex_style;
    r->ex_style = ex_style;
    return previous;
}

std::uintptr_t get_window_id(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return 0;
    }
    return r->id;
}

std::string get_window_class_name(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return {};
    }
    return r->class_name;
}

bool set_window_text(WindowHandle window, const std::string& text) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    r->title = text;
    if (r->native != nullptr) {
        // Just this window is synced, not its subtree, as a title has no effect on the children.
        if (detail::NativeBackend* backend = detail::native_backend()) backend->sync(*r);
    }
    return true;
}

std::string get_window_text(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return {};
    }
    return r->title;
}

int get_window_text_length(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return 0;
    }
    // Counts bytes, so a character that takes several bytes in the string counts several times.
    return static_cast<int>(r->title.size());
}

// ---- geometry and state

bool get_window_rect(WindowHandle window, Rect& rect) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    Point o = detail::screen_origin(*r);
    // The record's rectangle is relative to its parent, so only its size is used here. A window of
    // 200 by 80 whose origin is at 100,50 on the screen gives 100,50 to 300,130.
    rect = Rect{o.x, o.y, o.x + r->rect.width(), o.y + r->rect.height()};
    return true;
}

bool get_client_rect(WindowHandle window, Rect& rect) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    // The same size as the window rectangle, moved to 0,0: the records know no frame around the
    // client area.
    rect = Rect{0, 0, r->rect.width(), r->rect.height()};
    return true;
}

bool set_window_pos(WindowHandle window, WindowHandle insert_after, int x, int y, int width,
                    int height, unsigned flags) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    if (insert_after && detail::find_window(insert_after) == nullptr) {
        return fail(error::invalid_window_handle);
    }
    // The record is changed first and the messages follow, so handlers see the new placement. A
    // value equal to the old one does not count as a change and sends nothing.
    bool moved = false, sized = false;
    if ((flags & swp::no_move) == 0 && (x != r->rect.left || y != r->rect.top)) {
        int w = r->rect.width(), h = r->rect.height();
        // A move keeps the size, and the size step below keeps the top left corner, so the two
        // flags work independently. From 10,10 to 110,60, a move to 30,40 gives 30,40 to 130,90.
        r->rect = Rect{x, y, x + w, y + h};
        moved = true;
    }
    if ((flags & swp::no_size) == 0) {
        width = std::max(0, width);
        height = std::max(0, height);
        if (width != r->rect.width() || height != r->rect.height()) {
            r->rect.right = r->rect.left + width;
            r->rect.bottom = r->rect.top + height;
            sized = true;
        }
    }
    // While minimised or maximised, the normal placement must survive for the later restore.
    if (r->state == detail::ShowState::normal) r->restore_rect = r->rect;
    if ((flags & swp::no_zorder) == 0) {
        auto& list = sibling_list(*r);
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
        // Searched after the window has been taken out, so the position is right for the shortened
        // list. In a list of first, second, third, putting first after third gives second, third,
        // first. A null insert_after, one that is no sibling, or the window itself puts it in
        // front.
        auto at = std::find(list.begin(), list.end(), insert_after);
        list.insert(insert_after && at != list.end() ? at + 1 : list.begin(), window);
    }
    // Both count only when they change something, and they test opposite states, so at most one of
    // them is true.
    bool show = (flags & swp::show_window) != 0 && !r->visible;
    bool hide = (flags & swp::hide_window) != 0 && r->visible;
    if (show || hide) {
        r->visible = show;
        send_message(window, msg::show_window, show ? 1 : 0, 0);
        if ((r = detail::find_window(window)) == nullptr) return true;
        if (show && !r->parent) prepare_native(window);
    }
    if (moved || sized) send_geometry(*r, moved, sized);
    if ((r = detail::find_window(window)) == nullptr) return true;
    // A move alone leaves the contents as they are and asks for no repaint.
    if (sized || show) invalidate_rect(window, nullptr, true);
    sync_native(window);
    if ((flags & swp::no_activate) == 0 && r->visible && (r = detail::find_window(window))) {
        activate(*r);
    }
    return true;
}

bool show_window(WindowHandle window, int command) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    // The answer is the visibility before the call, not success. The command is first split into
    // visibility, a target state and whether to activate; the steps below then apply these in that
    // order.
    bool was_visible = r->visible;
    bool activates = false;
    detail::ShowState target = r->state;
    bool visible = true;
    switch (command) {
        case sw::hide:
            // The state is left alone, so a maximised window that is hidden comes back maximised
            // with sw::show.
            visible = false;
            break;
        case sw::show_normal:
        case sw::restore:
            target = detail::ShowState::normal;
            activates = true;
            break;
        case sw::show_no_activate:
            target = detail::ShowState::normal;
            break;
        case sw::show_minimized:
            target = detail::ShowState::minimized;
            activates = true;
            break;
        case sw::minimize:
        case sw::show_min_no_active:
            target = detail::ShowState::minimized;
            break;
        case sw::show_maximized:
            target = detail::ShowState::maximized;
            activates = true;
            break;
        case sw::show:
            activates = true;
            break;
        case sw::show_na:
            break;
        default:
            fail(error::invalid_parameter);
            return was_visible;
    }

    if (visible != was_visible) {
        r->visible = visible;
        send_message(window, msg::show_window, visible ? 1 : 0, 0);
        if ((r = detail::find_window(window)) == nullptr) return was_visible;
        // A hidden window must not keep the focus, nor may anything inside it. No successor is
        // chosen: the focus becomes null and the old holder gets kill_focus with 0.
        if (!visible && in_subtree(window, windows().focus)) {
            WindowHandle old = windows().focus;
            windows().focus = null_window;
            send_message(old, msg::kill_focus, 0, 0);
            if ((r = detail::find_window(window)) == nullptr) return was_visible;
        }
    }
    if (visible && target != r->state) {
        detail::ShowState from = r->state;
        // Saved only on leaving the normal state. Going from normal to minimised to maximised
        // keeps the first rectangle, and restoring returns to it. A window at 50,60 to 450,360
        // becomes 0,0 to 1024,768 when maximised on such a screen and gets its old corners back
        // afterwards.
        if (from == detail::ShowState::normal) r->restore_rect = r->rect;
        Rect before = r->rect;
        if (target == detail::ShowState::maximized) {
            r->rect = parent_client_rect(*r);
            if (r->parent) r->rect = Rect{0, 0, r->rect.width(), r->rect.height()};
        } else if (target == detail::ShowState::normal) {
            r->rect = r->restore_rect;
        }
        r->state = target;
        bool moved = r->rect.left != before.left || r->rect.top != before.top;
        // The size message is sent even if the rectangle is unchanged, as when minimising: its
        // type is what tells the procedure about the new state.
        send_geometry(*r, moved, true);
        if ((r = detail::find_window(window)) == nullptr) return was_visible;
    }
    if (visible && !was_visible && !r->parent) prepare_native(window);
    if ((r = detail::find_window(window)) == nullptr) return was_visible;
    if (visible && !was_visible) invalidate_rect(window, nullptr, true);
    sync_native(window);
    // A window that ends up minimised does not take the focus, even when the command asks to
    // activate.
    if (visible && activates && r->state != detail::ShowState::minimized) activate(*r);
    return was_visible;
}

bool is_window_visible(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return false;
    while (r != nullptr) {
        // One hidden ancestor hides everything below it, so a child with its own visible set still
        // gives false inside a hidden parent.
        if (!r->visible) return false;
        r = detail::find_window(r->parent);
    }
    return true;
}

bool is_zoomed(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    return r != nullptr && r->state == detail::ShowState::maximized;
}

bool is_iconic(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    return r != nullptr && r->state == detail::ShowState::minimized;
}

WindowHandle set_parent(WindowHandle window, WindowHandle parent) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr || (parent && !detail::find_window(parent))) {
        fail(error::invalid_window_handle);
        return null_window;
    }
    // A loop in the parent chain would keep the upward walks, such as screen_origin and
    // in_subtree, from ever ending.
    if (parent && in_subtree(window, parent)) {
        fail(error::invalid_parameter);  // a window cannot go inside itself
        return null_window;
    }
    WindowHandle previous = r->parent;
    // The old list is found through the present parent, so this must come before the parent
    // changes. The rectangle is kept and read against the new parent: a child at 10,10 moves on
    // the screen from 110,110 to 310,10 when its parent at 100,100 is replaced by one at 300,0.
    unlink(*r);
    r->parent = parent;
    auto& list = sibling_list(*r);
    list.insert(list.begin(), window);
    sync_native(window);
    return previous;
}

WindowHandle get_parent(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return null_window;
    }
    return r->parent;
}

bool client_to_screen(WindowHandle window, Point& point) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    Point o = detail::screen_origin(*r);
    // With the client origin at 110,70, the client point 5,5 becomes 115,75 on the screen;
    // screen_to_client takes the same origin off again.
    point.x += o.x;
    point.y += o.y;
    return true;
}

bool screen_to_client(WindowHandle window, Point& point) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    Point o = detail::screen_origin(*r);
    point.x -= o.x;
    point.y -= o.y;
    return true;
}

Rect get_screen_rect() {
    if (detail::NativeBackend* backend = detail::native_backend()) return backend->screen();
    return Rect{0, 0, 1024, 768};
}

// ---- painting

bool invalidate_rect(WindowHandle window, const Rect* /*rect*/, bool erase) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    // The whole window is marked, whatever rectangle is passed. A request to erase holds until the
    // window is validated, even if later calls do not ask for it.
    r->erase = r->erase || erase;
    // Repeated calls before the next paint are announced only once.
    if (!r->needs_paint) {
        r->needs_paint = true;
        detail::note_paint_needed(window);
    }
    return true;
}

bool validate_rect(WindowHandle window, const Rect* /*rect*/) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    r->needs_paint = false;
    r->erase = false;
    return true;
}

bool scroll_window(WindowHandle window, int dx, int dy, const Rect* scroll, const Rect* clip) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) return fail(error::invalid_window_handle);
    // No pixels are moved: the window is repainted whole at the end. Children shift along only
    // when the entire client area scrolls, so one at 10,40 scrolled by -15 downwards lands at
    // 10,25.
    if (scroll == nullptr && clip == nullptr && (dx != 0 || dy != 0)) {
        std::vector<WindowHandle> children = r->children;
        for (WindowHandle c : children) {
            // Moving a child sends it messages, and a handler may destroy one of its siblings
            // before the loop gets there.
            if (detail::WindowRecord* cr = detail::find_window(c)) {
                set_window_pos(c, null_window, cr->rect.left + dx, cr->rect.top + dy, 0, 0,
                               swp::no_size | swp::no_zorder | swp::no_activate);
            }
        }
    }
    return invalidate_rect(window, nullptr, true);
}

// ---- focus

WindowHandle get_focus() {
    WindowHandle f = windows().focus;
    return detail::find_window(f) ? f : null_window;
}

WindowHandle set_focus(WindowHandle window) {
    WindowHandle previous = get_focus();
    if (!window) {
        // Giving up the focus this way leaves program_active as it is, so no activate_app messages
        // are sent.
        windows().focus = null_window;
        if (previous) send_message(previous, msg::kill_focus, 0, 0);
        return previous;
    }
    if (detail::find_window(window) == nullptr) {
        fail(error::invalid_window_handle);
        return null_window;
    }
    // The messages are sent, not posted, so both windows have handled the change before this
    // returns. The previous holder was read beforehand, since the focus is different by now.
    detail::change_focus(window, false, false);
    return previous;
}

// ---- native back end

void* native_window(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr) {
        fail(error::invalid_window_handle);
        return nullptr;
    }
    detail::NativeBackend* backend = detail::native_backend();
    if (backend == nullptr) return nullptr;
    if (r->native == nullptr) {
        // The native window is made on first demand and synced at once, so it takes the record's
        // placement and title before anyone gets the pointer. Without a back end the answer is
        // null and no error is set.
        if (!backend->realise(*r)) return nullptr;
        backend->sync(*r);
    }
    return r->native;
}

// ---- tests

void reset_window_system() {
    Windows& w = windows();
    // The windows go without destroy messages, and their handles are stale from here on. The
    // records stay alive until the back end has destroyed their native windows, for which it needs
    // them.
    std::vector<std::unique_ptr<detail::WindowRecord>> doomed =
        detail::release_all_window_records();
    if (detail::NativeBackend* backend = detail::native_backend()) {
        for (auto& r : doomed) {
            if (r->native != nullptr) backend->destroy(*r);
        }
    }
    doomed.clear();
    w.top_levels.clear();
    // Classes go as well, so they must be registered again before the next window is created.
    w.classes.clear();
    w.focus = null_window;
    w.program_active = false;
    detail::reset_queue();
    detail::reset_drops();
    detail::reset_input();
    detail::reset_key_state();
    detail::forget_gui_thread();
    set_last_error(0);
}

}  // namespace vxp
