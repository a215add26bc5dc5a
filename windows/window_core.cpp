/*
 * Wraps one platform window in an object: the constructor creates the window and stores the
 * object's address in its user-data slot, where from_handle finds it again. A message enters
 * through handle_message; dispatch_message decodes its parameters and calls a virtual handler, and
 * an answer of 1 passes it on to the platform's default procedure. Scroll messages run through
 * scroll_action to set_scroll_position and scroll_window, using the two scroll records that
 * fit_scroll_bar fills from the client and content sizes. The object that created the window also
 * destroys it, while copies merely refer to it.
 */
#include "windows/window_core.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>

#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "platform/message_queue.h"

// The first number is zWindowCore::class_id; the two have to stay in step.
VX_REGISTER_CLASS(21, 3);

namespace {

// The drawing window, whose objects keep a list of their child windows.
constexpr int drawing_window_class_id = 22;

// Longest dropped file name the buffer takes, terminator included.
constexpr unsigned drop_name_buffer = 1024;

// The lparam of msg::set_font that asks for a redraw.
constexpr vxp::LParam redraw_with_font = 1;

// Shared by all windows and read once per construction, so a source installed later does not
// change the font of windows that exist already.
zDefaultFontSource the_font_source = nullptr;

// The length is passed along, so the text is not measured up to its first null character.
zString text_of(const std::string& text) {
    return zString(text.data(), static_cast<zUInt32>(text.size()));
}

// The platform's drop record is released however the delivery ends.
class zDropRelease {
public:
    explicit zDropRelease(vxp::DropHandle drop) : drop_(drop) {}
    // Copying is ruled out because two holders would finish the same drop record twice.
    zDropRelease(const zDropRelease&) = delete;
    zDropRelease& operator=(const zDropRelease&) = delete;
    ~zDropRelease() { vxp::drop_finish(drop_); }

private:
    vxp::DropHandle drop_;
};

}  // namespace

void set_default_font_source(zDefaultFontSource source) {
    the_font_source = source;
}

// Asks the source on each call and keeps nothing, so any caching of the font is up to the source.
vxp::FontHandle default_window_font() {
    return the_font_source != nullptr ? the_font_source() : vxp::null_font;
}

// ---- construction and destruction

zWindowCore::zWindowCore(const zString& title, std::uint32_t style, std::uint32_t ex_style, int x,
                         int y, int width, int height, zWindowCore* parent,
                         zWindowClass* window_class, std::uintptr_t menu)
    : self_delete_(0),
      window_(vxp::null_window),
      parent_(parent),
      window_class_(window_class != nullptr ? window_class : default_window_class()),
      parent_window_(parent != nullptr ? parent->window_ : vxp::null_window),
      font_(default_window_font()),
      class_registered_(false),
      owns_window_(true),
      parent_keeps_children_(keeps_child_list(parent)) {
    vxp::CreateWindowParams params;
    params.ex_style = ex_style;
    // Built from pointer and length, so a null character inside the title does not cut it short
    // here.
    params.title = std::string(title.c_str(), title.length());
    params.style = style;
    params.x = x;
    params.y = y;
    params.width = width;
    params.height = height;
    params.parent = parent_window_;
    params.id = menu;
    // The name and the registered flag are copied into the object because the destructor needs the
    // flag and must not ask a class object that may be gone by then.
    if (window_class_ != nullptr) {
        class_name_ = window_class_->get_name();
        class_registered_ = window_class_->is_registered();
        params.class_name = std::string(class_name_.c_str(), class_name_.length());
        window_ = vxp::create_window(params);
    } else {
        // Without a class no creation is attempted and window_ stays null. Setting the error code
        // here lets the common failure path below report this case like a failed creation.
        vxp::set_last_error(vxp::error::cannot_find_class);
    }
    if (!window_) {
        zString context(256, "zWindowCore:create() for window\"%s\"", title.c_str());
        throw zSimpleEx(win32_error_text(context), 3);
    }
    // Until this call from_handle cannot return this object. The pointer stored is a zWindowCore
    // pointer, and from_handle casts back to exactly that type; storing a derived pointer instead
    // could give a different address.
    vxp::set_window_user_data(window_, static_cast<void*>(this));
    try {
        // Sent after the user-data slot is filled, so the object can be found for it. During
        // construction virtual calls still reach the zWindowCore versions, not the overrides of a
        // derived class.
        vxp::send_message(window_, vxp::msg::set_font, vxp::font_to_param(font_), redraw_with_font);
        // The parent is complete, so its own override runs, but the child it receives is at this
        // point no more than a zWindowCore.
        if (parent_keeps_children_) parent->add_child_window(this);
        // The derived get_content_area is not reachable yet, so this first fit takes the client
        // area as the content. A derived class with larger content has to fit again once it is
        // built.
        if ((style & (vxp::ws::hscroll | vxp::ws::vscroll)) != 0) fit_scroll_bars();
    } catch (...) {
        // No destructor runs for a half-built object: the window must not outlive it.
        vxp::set_window_user_data(window_, nullptr);
        // The slot was cleared first, so messages sent while the window goes down no longer find
        // the object that is being abandoned.
        vxp::destroy_window(window_);
        throw;
    }
}

// The scroll records are copied by value, so from here on each object tracks its own positions.
// The user-data slot is left alone: messages keep going to the object already there.
zWindowCore::zWindowCore(const zWindowCore& other)
    : zObjectBase(other),
      self_delete_(other.self_delete_),
      horizontal_(other.horizontal_),
      vertical_(other.vertical_),
      window_(other.window_),
      parent_(other.parent_),
      window_class_(other.window_class_),
      parent_window_(other.parent_window_),
      font_(other.font_),
      class_name_(other.class_name_),
      class_registered_(other.class_registered_),
      owns_window_(false),
      parent_keeps_children_(other.parent_keeps_children_) {}

// Virtual calls made from here, including those caused by messages during the destruction, reach
// the zWindowCore versions, since the derived part has already ended.
zWindowCore::~zWindowCore() {
    try {
        if (owns_window_) {
            // A window destroyed with its parent window has nothing left to destroy.
            if (vxp::is_window(window_)) {
                // A window of a class the framework registered is destroyed directly. One of an
                // existing class, such as a system control, is sent the close message instead and
                // ends through its own window procedure.
                if (class_registered_) {
                    if (!vxp::destroy_window(window_)) {
                        zSimpleEx(win32_error_text(zString("zWindowCore::~zWindowCore")), 3)
                            .report(error_reporter());
                    }
                } else {
                    vxp::send_message(window_, vxp::msg::close);
                }
            }
            if (parent_ != nullptr) {
                // Uses the answer stored when the parent was set. A parent with a child list is
                // told to drop this entry; with any other parent the link is cut through
                // set_parent.
                if (parent_keeps_children_) {
                    parent_->remove_child_window(this);
                } else {
                    set_parent(nullptr, true);
                }
            }
        }
    } catch (const zExceptionBase& e) {
        // Reported rather than passed on, because an exception leaving a destructor would end the
        // program.
        e.report(error_reporter());
    } catch (...) {
        // Nothing may leave a destructor; the window is gone either way.
    }
    // Marks the object as having no window. from_handle compares handles, so it cannot match this
    // object to its former window any more.
    window_ = z_destroyed_window;
}

// Answers false when class 22 is not in the class hierarchy, so is_kind_of is asked only about a
// known class. Being static, it is usable in the constructor's initialiser list, before the object
// is complete.
bool zWindowCore::keeps_child_list(const zWindowCore* parent) {
    return parent != nullptr && class_hierarchy().find_node(drawing_window_class_id) != nullptr &&
           parent->is_kind_of(drawing_window_class_id);
}

// ---- object protocol

bool zWindowCore::is_equal(const zObjectBase& other) const {
    // The class ids are compared first: equal ids are what make the cast of the other object
    // valid. A copy and its original are equal, since they share the window.
    return get_class_id() == other.get_class_id() &&
           window_ == static_cast<const zWindowCore&>(other).window_;
}

// Orders by class id first, so an object with id 21 comes before one with id 22 whatever their
// windows. The same class and window give 0, and is_less decides the rest.
int zWindowCore::compare(const zObjectBase& other) const {
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine != theirs) return mine < theirs ? -1 : 1;
    if (window_ == static_cast<const zWindowCore&>(other).window_) return 0;
    return is_less(other) ? -1 : 1;
}

zString zWindowCore::get_class_name() const {
    return zString("zWindowCore");
}

// With copy equal to 1 the result is a non-owning copy on the same window. Any other value creates
// a new, untitled top-level window of the default class, which the new object owns.
zObjectBase* zWindowCore::new_instance(int copy) const {
    zWindowCore* made = nullptr;
    if (copy == 1) {
        made = new (std::nothrow) zWindowCore(*this);
    } else {
        // The nothrow form covers the allocation only. A failure to create the window still leaves
        // the constructor as an exception.
        made = new (std::nothrow) zWindowCore(
            zString(), vxp::ws::overlapped_window | vxp::ws::clip_children, vxp::ws_ex::window_edge,
            vxp::use_default, vxp::use_default, vxp::use_default, vxp::use_default);
    }
    if (made == nullptr) throw_new_instance_not_allocated("zWindowCore");
    return made;
}

// Null comes back for an empty slot and also when the object found holds a different handle, so
// callers have to test the result before using it.
zWindowCore* zWindowCore::from_handle(vxp::WindowHandle window) {
    auto* object = static_cast<zWindowCore*>(vxp::get_window_user_data(window));
    return object != nullptr && object->window_ == window ? object : nullptr;
}

// ---- placement

void zWindowCore::move_to(const zRectangle& rectangle) {
    move(rectangle.get_left(), rectangle.get_top(), rectangle.get_width(), rectangle.get_height());
}

bool zWindowCore::set_window_pos(zWindowCore* insert_after, int x, int y, int width, int height,
                                 unsigned flags) {
    // The window rectangle is fetched only when a size is to be kept. With width -1 and height 80
    // on a window 200 by 100, the call goes out as 200 by 80.
    if (width == -1 || height == -1) {
        vxp::Rect current;
        vxp::get_window_rect(window_, current);
        if (width == -1) width = current.width();
        if (height == -1) height = current.height();
    }
    vxp::WindowHandle after = insert_after != nullptr ? insert_after->window_ : vxp::null_window;
    return vxp::set_window_pos(window_, after, x, y, width, height, flags);
}

bool zWindowCore::move(int x, int y, int width, int height) {
    // Goes through the virtual set_window_pos, so an override there sees moves as well, and -1
    // keeps the current size here too.
    return set_window_pos(nullptr, x, y, width, height, vxp::swp::no_owner_zorder);
}

// Style bits affect the drawn frame only after the platform has recalculated it, which
// frame_changed requests. The zeros are ignored because no_move and no_size are set.
void zWindowCore::refresh_frame() {
    vxp::set_window_pos(window_, vxp::null_window, 0, 0, 0, 0,
                        vxp::swp::no_copy_bits | vxp::swp::frame_changed | vxp::swp::no_activate |
                            vxp::swp::no_zorder | vxp::swp::no_move | vxp::swp::no_size);
}

// Popup and child exclude each other, so both bits are cleared before the wanted one is set; the
// rest of the style is kept.
void zWindowCore::set_top_bits(std::uint32_t bits) {
    std::uint32_t style = vxp::get_window_style(window_);
    vxp::set_window_style(window_, (style & ~(vxp::ws::popup | vxp::ws::child)) | bits);
}

// The platform's parent is changed first and the style bits follow; parent_ and the child-list
// flag are updated last, once the window has its new place.
void zWindowCore::set_parent(zWindowCore* parent, bool keep_position) {
    if (parent != nullptr) {
        // Taken before the move: the platform keeps the position numbers, which
        // then count from the new parent.
        vxp::Rect screen;
        vxp::get_window_rect(window_, screen);
        parent_window_ = parent->window_;
        vxp::set_parent(window_, parent_window_);
        set_top_bits(vxp::ws::child);
        if (keep_position) {
            // The screen corner is turned into the new parent's client coordinates. A window at
            // 300, 200 under a parent whose client area starts at 250, 150 is placed at 50, 50 and
            // so stays where it was on the screen.
            vxp::Point origin{screen.left, screen.top};
            vxp::screen_to_client(parent_window_, origin);
            vxp::set_window_pos(window_, vxp::null_window, origin.x, origin.y, 0, 0,
                                vxp::swp::frame_changed | vxp::swp::no_activate |
                                    vxp::swp::no_zorder | vxp::swp::no_size);
        } else {
            refresh_frame();
        }
    } else {
        if (keep_position) {
            // Placed at its screen coordinates while still a child, so that the same
            // numbers name the same place once it is top level.
            vxp::Rect screen;
            vxp::get_window_rect(window_, screen);
            vxp::set_window_pos(window_, vxp::null_window, screen.left, screen.top, 0, 0,
                                vxp::swp::no_owner_zorder | vxp::swp::no_activate |
                                    vxp::swp::no_redraw | vxp::swp::no_zorder | vxp::swp::no_size);
        }
        parent_window_ = vxp::null_window;
        vxp::set_parent(window_, vxp::null_window);
        set_top_bits(vxp::ws::popup);
        refresh_frame();
    }
    parent_ = parent;
    parent_keeps_children_ = keeps_child_list(parent);
}

// With 1 the window becomes an icon and is activated; with any other value it is minimised and the
// activation passes on.
void zWindowCore::minimise(int flag) {
    vxp::show_window(window_, flag == 1 ? vxp::sw::show_minimized : vxp::sw::minimize);
}

void zWindowCore::set_title(const zString& title) {
    vxp::set_window_text(window_, std::string(title.c_str(), title.length()));
}

// ---- the message switch

vxp::LResult zWindowCore::handle_message(std::uint32_t code, vxp::WParam wparam,
                                         vxp::LParam lparam) {
    // Kept apart from the object: the deferred delete ends it inside the switch.
    vxp::WindowHandle window = window_;
    // Stays 0 unless an override of dispatch_message sets it, as the switch in this class does not
    // write to it.
    vxp::LResult result = 0;
    if (dispatch_message(code, wparam, lparam, result) == 1) {
        // Uses the local handle because after the deferred delete this object, and window_ with
        // it, no longer exists.
        return vxp::default_window_proc(window, code, wparam, lparam);
    }
    return result;
}

int zWindowCore::dispatch_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                                  vxp::LResult& /*result*/) {
    namespace msg = vxp::msg;
    // The words are taken from an unsigned value, so the sign of lparam plays no part in splitting
    // it.
    const auto lparam_bits = static_cast<std::uintptr_t>(lparam);
    switch (code) {
        case msg::size:
            // An override that answers 1 asks the switch to fit the scroll bars. The default
            // on_size fits them itself and answers 0, which avoids a second fit. The platform's
            // default procedure runs in both cases.
            if (on_size(static_cast<int>(vxp::low_word(lparam_bits)),
                        static_cast<int>(vxp::high_word(lparam_bits)),
                        static_cast<unsigned>(wparam)) == 1) {
                fit_scroll_bars();
            }
            return 1;
        case msg::set_focus:
            return on_set_focus(from_param(wparam));
        case msg::kill_focus:
            return on_kill_focus(from_param(wparam));
        case msg::paint:
            on_paint();
            return 1;
        case msg::close:
            // Counts as handled, so the default procedure does not run and a close request does
            // not by itself destroy the window. A derived class that wants to close has to handle
            // it.
            return 0;
        case msg::show_window:
            if (wparam != 0) return on_show(lparam == vxp::show_reason::parent_opening);
            return on_hide(lparam == vxp::show_reason::parent_closing);
        case msg::activate_app:
            on_activate_app(wparam != 0);
            return 1;
        case msg::draw_item: {
            auto* item = reinterpret_cast<zDrawItem*>(lparam);
            // The message arrives at the window that contains the control, so it is passed to the
            // control's own object. Without such an object the answer 1 leaves the drawing to the
            // default procedure.
            zWindowCore* control = item != nullptr ? from_handle(item->item_window) : nullptr;
            return control != nullptr ? control->draw_item(item) : 1;
        }
        case msg::notify: {
            auto* header = reinterpret_cast<zNotifyHeader*>(lparam);
            // The answer of on_notify is dropped: the default procedure runs after each
            // notification.
            if (header != nullptr && header->from) on_notify(header);
            return 1;
        }
        case msg::context_menu:
            // Read as signed words because screen coordinates can be negative: the word 0xFFF6
            // means -10, not 65526.
            on_context_menu(vxp::signed_low(lparam_bits), vxp::signed_high(lparam_bits));
            return 0;
        case msg::command:
            return on_command(vxp::high_word(wparam), vxp::low_word(wparam),
                              vxp::handle_from_param(lparam_bits));
        case msg::hscroll:
        case msg::vscroll: {
            int bar = code == msg::hscroll ? vxp::sb::horizontal : vxp::sb::vertical;
            // Messages for a bar the window style lacks are ignored, because their scroll record
            // is not kept fitted.
            if (has_bar(bar)) {
                // The position is one word of the message, so it lies between 0 and 65535. The
                // control is null when the parameter names no window with an object.
                scroll_action(bar, vxp::low_word(wparam), static_cast<int>(vxp::high_word(wparam)),
                              from_param(lparam_bits));
            }
            return 1;
        }
        case msg::parent_notify: {
            unsigned event = vxp::low_word(wparam);
            unsigned child_id = vxp::high_word(wparam);
            // The event is dispatched once either way. The default on_parent_notify dispatches it
            // and answers 0; an override that answers non-zero leaves that step to the line below.
            if (on_parent_notify(lparam, child_id, event) != 0) {
                dispatch_parent_event(lparam, child_id, event);
            }
            return 1;
        }
        case msg::drop_files:
            drop_files(static_cast<vxp::DropHandle>(wparam));
            return 1;
        case msg::palette_changed:
            on_palette_changed();
            return 1;
        case msg::deferred_delete:
            // Nothing of the object may be touched after this.
            delete this;
            return 1;
        default:
            return 1;
    }
}

// The parameter has two readings: for create and destroy it is the child's handle, for the mouse
// events it holds x in the low word and y in the high word. Each branch uses only the reading that
// fits its event.
void zWindowCore::dispatch_parent_event(vxp::LParam lparam, unsigned child_id, unsigned event) {
    const auto bits = static_cast<std::uintptr_t>(lparam);
    const int x = static_cast<int>(vxp::low_word(bits));
    const int y = static_cast<int>(vxp::high_word(bits));
    switch (event) {
        case vxp::msg::create:
            on_child_created(from_param(bits), child_id);
            break;
        case vxp::msg::destroy:
            on_child_destroyed(from_param(bits), child_id);
            break;
        case vxp::msg::left_down:
            on_child_left_down(x, y);
            break;
        case vxp::msg::middle_down:
            on_child_middle_down(x, y);
            break;
        case vxp::msg::right_down:
            on_child_right_down(x, y);
            break;
        default:
            break;
    }
}

void zWindowCore::drop_files(vxp::DropHandle drop) {
    // Declared before anything that can throw, so the record is finished even when a name is
    // refused or a handler fails.
    zDropRelease release(drop);
    vxp::Point point;
    vxp::drop_query_point(drop, point);
    const unsigned count = vxp::drop_query_count(drop);
    for (unsigned i = 0; i < count; ++i) {
        // A call without a buffer gives the length alone. Names of up to 1022 characters pass the
        // test, which leaves room for the terminator in the 1024 bytes.
        const unsigned length = vxp::drop_query_file(drop, i, nullptr, 0);
        // Ends the whole delivery. Names ahead of the long one have already been handed to
        // on_drop_file and are not taken back.
        if (length >= drop_name_buffer - 1) throw zSimpleEx(zString("Filename is too long"), 3);
        // A fresh, zeroed buffer for each name, so nothing of a longer earlier name can remain
        // behind a shorter one.
        std::array<char, drop_name_buffer> name{};
        vxp::drop_query_file(drop, i, name.data(), drop_name_buffer);
        on_drop_file(zString(name.data()), point.x, point.y);
    }
}

// ---- default handlers

int zWindowCore::on_command(unsigned notify_code, unsigned /*id*/,
                            vxp::WindowHandle control_window) {
    // A command without a control handle, as from a menu, is not handled here; a derived class
    // overrides on_command for it.
    if (!control_window) return 1;
    zWindowCore* control = from_handle(control_window);
    // The control's object gets the command of its own window and its answer decides whether the
    // default procedure runs.
    return control != nullptr ? control->on_control_command(notify_code) : 1;
}

int zWindowCore::on_size(int /*width*/, int /*height*/, unsigned /*size_type*/) {
    fit_scroll_bars();
    return 0;
}

int zWindowCore::draw_item(zDrawItem* /*item*/) {
    return 1;
}
void zWindowCore::on_drop_file(const zString& /*name*/, int /*x*/, int /*y*/) {}
int zWindowCore::on_hide(bool /*parent_closing*/) {
    return 1;
}
int zWindowCore::on_show(bool /*parent_opening*/) {
    return 1;
}
void zWindowCore::on_paint() {}
void zWindowCore::on_activate_app(bool /*active*/) {}
void zWindowCore::on_palette_changed() {}

// Hands the request upwards: each ancestor with an object passes it on in turn until one overrides
// this or there is no further parent. The coordinates need no conversion because they refer to the
// screen.
void zWindowCore::on_context_menu(int x, int y) {
    zWindowCore* parent = from_handle(parent_window_);
    if (parent != nullptr) parent->on_context_menu(x, y);
}

int zWindowCore::on_control_command(unsigned /*notify_code*/) {
    return 1;
}
int zWindowCore::on_set_focus(zWindowCore* /*other*/) {
    return 1;
}
int zWindowCore::on_kill_focus(zWindowCore* /*other*/) {
    return 1;
}

// An override that replaces this one and answers 0 must call dispatch_parent_event's work through
// the base, or the child handlers are not called.
int zWindowCore::on_parent_notify(vxp::LParam lparam, unsigned child_id, unsigned event) {
    dispatch_parent_event(lparam, child_id, event);
    return 0;
}

void zWindowCore::on_child_created(zWindowCore* /*child*/, unsigned /*child_id*/) {}
void zWindowCore::on_child_destroyed(zWindowCore* /*child*/, unsigned /*child_id*/) {}
void zWindowCore::on_child_left_down(int /*x*/, int /*y*/) {}
void zWindowCore::on_child_middle_down(int /*x*/, int /*y*/) {}
void zWindowCore::on_child_right_down(int /*x*/, int /*y*/) {}
int zWindowCore::on_notify(zNotifyHeader* /*header*/) {
    return 0;
}

// By default the content is as large as the client area, so there is nothing to scroll. A class
// with larger content overrides this and the fit follows it.
zArea zWindowCore::get_content_area() {
    return get_client_area();
}

void zWindowCore::add_child_window(zWindowCore* /*child*/) {}
void zWindowCore::remove_child_window(zWindowCore* /*child*/) {}

// ---- scroll bars

bool zWindowCore::has_bar(int bar) const {
    // Reads the window's present style, so a bar added or removed through the style is noticed at
    // the next call.
    const std::uint32_t bit = bar == vxp::sb::horizontal ? vxp::ws::hscroll : vxp::ws::vscroll;
    return (vxp::get_window_style(window_) & bit) != 0;
}

int zWindowCore::client_extent(int bar) const {
    zArea client = get_client_area();
    return bar == vxp::sb::horizontal ? client.get_width() : client.get_height();
}

int zWindowCore::content_extent(int bar) {
    zArea content = get_content_area();
    return bar == vxp::sb::horizontal ? content.get_width() : content.get_height();
}

void zWindowCore::fit_scroll_bars() {
    fit_scroll_bar(vxp::sb::horizontal);
    fit_scroll_bar(vxp::sb::vertical);
}

// With a client of 300 and content of 1000 the range becomes 0 to 1000 and the page 300. With
// content of 200 the bar is disabled and both steps become 0. Equal sizes leave it enabled.
void zWindowCore::fit_scroll_bar(int bar) {
    if (!has_bar(bar)) return;
    zScrollRecord& record = scroll_record(bar);
    const int client = client_extent(bar);
    const int content = content_extent(bar);
    record.info.min = 0;
    record.info.max = content;
    // The mask picks which fields the platform takes over. Range and page are sent in separate
    // calls, and the position is not sent by either.
    record.info.mask = vxp::sif::range;
    vxp::set_scroll_info(window_, bar, record.info, true);
    record.content_extent = static_cast<std::uint16_t>(content);
    // The ratio content / client below 1.0, without dividing by an empty client.
    if (content < client) {
        vxp::enable_scroll_bar(window_, bar, vxp::esb::disable_both);
        // A line step of 0 also serves as the mark of a disabled bar, which the thumb handlers
        // test. The default step is kept apart so that a later fit can bring it back.
        record.line_step = 0;
        record.page_step = 0;
        record.info.page = 0;
    } else {
        vxp::enable_scroll_bar(window_, bar, vxp::esb::enable_both);
        record.line_step = record.default_line_step;
        record.page_step = static_cast<std::uint16_t>(client);
        record.info.page = static_cast<std::uint32_t>(client);
    }
    record.info.mask = vxp::sif::page;
    vxp::set_scroll_info(window_, bar, record.info, true);
}

// Moving back is limited by the range's lower end, moving forward by content less client. With
// content 1000, client 300 and old position 650, a request for 750 gives 700 and the answer -50.
// The answer is the distance to shift the picture, ready for scroll_window.
int zWindowCore::set_scroll_position(int bar, int position) {
    zScrollRecord& record = scroll_record(bar);
    // Taken before the record changes, since the answer is measured from it.
    const int old_position = record.info.pos;
    int new_position = 0;
    if (position < old_position) {
        new_position = std::max(position, static_cast<int>(record.info.min));
    } else {
        new_position =
            std::min(position, static_cast<int>(record.content_extent) - client_extent(bar));
    }
    // The stored range is larger than the present content, so the content has shrunk since the
    // last fit. Range and steps are refitted before the position is written.
    if (record.info.max > content_extent(bar)) fit_scroll_bars();
    record.info.pos = new_position;
    record.info.mask = vxp::sif::pos;
    vxp::set_scroll_info(window_, bar, record.info, true);
    return old_position - new_position;
}

void zWindowCore::scroll_action(int bar, unsigned code, int position, zWindowCore* control) {
    zScrollRecord& record = scroll_record(bar);
    switch (code) {
        case vxp::sb::line_up:
            on_line_up(bar, record, control);
            break;
        case vxp::sb::line_down:
            on_line_down(bar, record, control);
            break;
        case vxp::sb::page_up:
            on_page_up(bar, record, control);
            break;
        case vxp::sb::page_down:
            on_page_down(bar, record, control);
            break;
        case vxp::sb::thumb_position:
            on_thumb_position(bar, position, control);
            break;
        case vxp::sb::thumb_track:
            on_thumb_track(bar, position, control);
            break;
        default:
            break;
    }
}

void zWindowCore::on_line_up(int bar, zScrollRecord& record, zWindowCore* /*control*/) {
    // Only the distance actually travelled is scrolled. At position 0 another line up is held at
    // 0, so the amount is 0 and the picture stays put.
    scroll_window(bar, set_scroll_position(bar, record.info.pos - record.line_step));
}

void zWindowCore::on_line_down(int bar, zScrollRecord& record, zWindowCore* /*control*/) {
    scroll_window(bar, set_scroll_position(bar, record.info.pos + record.line_step));
}

void zWindowCore::on_page_up(int bar, zScrollRecord& record, zWindowCore* /*control*/) {
    scroll_window(bar, set_scroll_position(bar, record.info.pos - record.page_step));
}

void zWindowCore::on_page_down(int bar, zScrollRecord& record, zWindowCore* /*control*/) {
    // The page step equals the client size at the last fit, so one page moves the picture by a
    // full view unless the end of the content comes sooner.
    scroll_window(bar, set_scroll_position(bar, record.info.pos + record.page_step));
}

void zWindowCore::on_thumb_position(int bar, int position, zWindowCore* /*control*/) {
    const int moved = set_scroll_position(bar, position);
    // Tested after the position is set, because that call can refit the bar and set its line step
    // to 0.
    if (scroll_record(bar).line_step != 0) scroll_window(bar, moved);
}

void zWindowCore::on_thumb_track(int bar, int position, zWindowCore* /*control*/) {
    zScrollRecord& record = scroll_record(bar);
    // A disabled bar is left alone: neither its position nor the picture changes.
    if (record.line_step == 0) return;
    const int old_position = record.info.pos;
    set_scroll_position(bar, position);
    scroll_window(bar, old_position - position);
}

void zWindowCore::scroll_window(int bar, int amount) {
    // A positive amount moves the picture right or down, a negative one left or up. With bar 1 and
    // -50, dx is 0 and dy is -50; bar 3 applies the same amount to both directions.
    const int dx = bar == 0 || bar == 3 ? amount : 0;
    const int dy = bar == 1 || bar == 3 ? amount : 0;
    if (!vxp::scroll_window(window_, dx, dy, nullptr, nullptr)) {
        throw zSimpleEx(win32_error_text(zString("zWindowCore::scroll_window")), 3);
    }
}

// ---- showing and state

void zWindowCore::show(int activate) {
    // Any value other than 1 shows the window without activating it.
    vxp::show_window(window_, activate == 1 ? vxp::sw::show : vxp::sw::show_na);
}

void zWindowCore::hide() {
    vxp::show_window(window_, vxp::sw::hide);
}

void zWindowCore::restore(int flag) {
    vxp::show_window(window_, flag == 1 ? vxp::sw::restore : vxp::sw::show_no_activate);
}

void zWindowCore::maximise() {
    vxp::show_window(window_, vxp::sw::show_maximized);
}
bool zWindowCore::is_maximised() const {
    return vxp::is_zoomed(window_);
}
bool zWindowCore::is_minimised() const {
    return vxp::is_iconic(window_);
}

void zWindowCore::set_resizable(bool flag) {
    std::uint32_t style = vxp::get_window_style(window_);
    style = flag ? (style | vxp::ws::thick_frame) : (style & ~vxp::ws::thick_frame);
    vxp::set_window_style(window_, style);
    // The changed border style becomes visible only with a recalculated frame.
    refresh_frame();
}

void zWindowCore::invalidate(const zRectangle& rectangle, bool erase) {
    vxp::Rect area{rectangle.get_left(), rectangle.get_top(), rectangle.get_right(),
                   rectangle.get_bottom()};
    if (!vxp::invalidate_rect(window_, &area, erase)) {
        throw zSimpleEx(zString("zWindowCore::invalidate -\nUnable to invalidate window area."), 3);
    }
}

// ---- geometry

void zWindowCore::client_to_screen(int& x, int& y) const {
    // Works on a local point because the platform call takes a point structure; the caller's two
    // variables are overwritten with the result.
    vxp::Point point{x, y};
    vxp::client_to_screen(window_, point);
    x = point.x;
    y = point.y;
}

void zWindowCore::screen_to_client(int& x, int& y) const {
    vxp::Point point{x, y};
    vxp::screen_to_client(window_, point);
    x = point.x;
    y = point.y;
}

bool zWindowCore::contains_screen_point(int x, int y) const {
    return get_rectangle().contains(x, y);
}

// Asks the platform each time and keeps no copy, so the size and position getters built on it also
// see moves the object did not make itself.
zRectangle zWindowCore::get_rectangle() const {
    vxp::Rect rect;
    vxp::get_window_rect(window_, rect);
    return zRectangle(rect.left, rect.top, rect.right, rect.bottom);
}

int zWindowCore::get_width() const {
    return get_rectangle().get_width();
}
int zWindowCore::get_height() const {
    return get_rectangle().get_height();
}
int zWindowCore::get_left() const {
    return get_rectangle().get_left();
}
int zWindowCore::get_top() const {
    return get_rectangle().get_top();
}

int zWindowCore::get_client_width() const {
    vxp::Rect rect;
    vxp::get_client_rect(window_, rect);
    // A client rectangle starts at 0, 0, so its right edge is the width.
    return rect.right;
}

zArea zWindowCore::get_client_area() const {
    vxp::Rect rect;
    vxp::get_client_rect(window_, rect);
    return zArea(rect.width(), rect.height());
}

// Both corners are converted separately. A window from 300, 200 to 500, 400 under a parent client
// area starting at 250, 150 gives 50, 50 to 250, 250.
zRectangle zWindowCore::get_parent_rectangle() const {
    vxp::Rect rect;
    vxp::get_window_rect(window_, rect);
    if (!parent_window_) return zRectangle(rect.left, rect.top, rect.right, rect.bottom);
    vxp::Point top_left{rect.left, rect.top};
    vxp::Point bottom_right{rect.right, rect.bottom};
    vxp::screen_to_client(parent_window_, top_left);
    vxp::screen_to_client(parent_window_, bottom_right);
    return zRectangle(top_left.x, top_left.y, bottom_right.x, bottom_right.y);
}

zString zWindowCore::get_title() const {
    return text_of(vxp::get_window_text(window_));
}

// ---- posting

bool zWindowCore::post_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam) {
    // Posting only queues the message, so it has not been handled when this returns. A refused
    // message raises an exception; false is not an answer callers will see.
    if (!vxp::post_message(window_, code, wparam, lparam)) {
        throw zSimpleEx(win32_error_text(zString("zWindowCore::post_message")), 3);
    }
    return true;
}

// Posting lets the running handler finish before the object goes. The caller must treat the object
// as lost once the message loop runs again.
bool zWindowCore::post_delete() {
    if (self_delete_ == 0) return false;
    return post_message(vxp::msg::deferred_delete, 0, 0);
}
