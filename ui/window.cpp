/*
 * Runs a popup window that draws a tree of drawables into its surface one frame at a time. The
 * frame timer's idle function is tick_if_new, which draws when something is new, and its timer
 * function is tick, which draws regardless. on_paint also ends in tick, after handing the surface
 * the moves and resizes that dispatch_message has merely flagged. A tick calls on_frame, renders,
 * runs the mouse and then swaps, while in_tick_ keeps it from being entered again. Counters shared
 * by all windows separate messages handled inside frames from the rest, and each window compares
 * the outside count with the one it last saw.
 */
#include "ui/window.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "graphics/gdi_surface.h"
#include "graphics/surface.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "system/application.h"
#include "ui/draw_base.h"
#include "ui/mouse.h"

VX_REGISTER_CLASS(22, 21);

namespace {

constexpr int default_x = 0;
constexpr int default_y = 0;
constexpr int default_width = 320;
constexpr int default_height = 200;

// Null and cores of another kind give null; the kind is tested before the cast because static_cast
// checks nothing at run time.
zWindow* window_from_core(zWindowCore* core) {
    return core != nullptr && core->is_kind_of(zWindow::class_id) ? static_cast<zWindow*>(core)
                                                                  : nullptr;
}

zWindowCore* core_from_window(zWindow* window) {
    return window;
}

// The mouse router reaches drawing windows through these.
[[maybe_unused]] const bool window_links_installed =
    (zMouse::set_window_links(&window_from_core, &core_from_window), true);

// Each argument falls back on its own: x INT_MAX, y 10 and both sizes INT_MAX give a window at (0,
// 10) of 320 by 200.
int or_default(int value, int fallback) {
    return value == INT_MAX ? fallback : value;
}

// Clears the in-tick flag and takes the frame's time however the frame ends, and
// balances the surface's stacks when an exception left them pushed.
class zTickScope {
public:
    // The flag and the time are references into the window, so the window must outlive the frame.
    // The time stored at the end is the frame's start, so the next elapsed time includes this
    // frame's own drawing: starts at 1000 and 1016 give 16 even when drawing took 10.
    zTickScope(unsigned char& in_tick, std::uint32_t& last_tick_time, std::uint32_t now,
               zSurfaceBase* surface)
        : in_tick_(in_tick), last_tick_time_(last_tick_time), now_(now), surface_(surface) {
        in_tick_ = 1;
    }
    zTickScope(const zTickScope&) = delete;
    zTickScope& operator=(const zTickScope&) = delete;
    ~zTickScope() {
        if (surface_ != nullptr && (surface_->origin_depth() != 0 || surface_->clip_depth() != 0)) {
            surface_->reset_stacks();
        }
        last_tick_time_ = now_;
        in_tick_ = 0;
    }

private:
    unsigned char& in_tick_;
    std::uint32_t& last_tick_time_;
    std::uint32_t now_;
    zSurfaceBase* surface_;
};

// Messages handled inside frames (a frame's own presenting, pumps nested in a
// frame) are nothing new for the next frame of any window: two windows would
// otherwise keep each other drawing.
int frame_depth = 0;
std::uint64_t frame_start_count = 0;
std::uint64_t messages_in_frames = 0;

// The result stands still while a frame runs. With 100 messages dispatched, 30 of them in earlier
// frames, and the outermost frame begun at 90, inside is 30 + 10 = 40 and the result is 60.
std::uint64_t messages_outside_frames() {
    const std::uint64_t count = get_dispatch_count();
    std::uint64_t inside = messages_in_frames;
    if (frame_depth > 0) inside += count - frame_start_count;
    return count - inside;
}

class zFrameDepth {
public:
    zFrameDepth() {
        // The outermost frame alone takes the start count and adds the difference at its end; if
        // nested frames did so too, their messages would be counted twice.
        if (frame_depth++ == 0) frame_start_count = get_dispatch_count();
    }
    zFrameDepth(const zFrameDepth&) = delete;
    zFrameDepth& operator=(const zFrameDepth&) = delete;
    ~zFrameDepth() {
        if (--frame_depth == 0) messages_in_frames += get_dispatch_count() - frame_start_count;
    }
};

// The signed difference stays right when the millisecond clock wraps, as long as the two times are
// less than 2^31 ms apart. With now at 0xFFFFFFFE and the deadline at 5 the difference is -7: not
// due for another 7 ms.
bool is_due(std::uint32_t now, std::uint32_t deadline) {
    return static_cast<std::int32_t>(now - deadline) >= 0;
}

}  // namespace

void zWindow::zWindowClassDeleter::operator()(zWindowClass* window_class) const {
    delete window_class;
}

// The class object is held by a smart pointer before the core's constructor sees it, so it is
// freed if creating the window throws.
zWindow::zWindow(int x, int y, int width, int height)
    : zWindow(zOwnClass(new zWindowClass(true)), x, y, width, height) {}

zWindow::zWindow(zOwnClass own_class, int x, int y, int width, int height)
    : zWindowCore(zString(), vxp::ws::popup | vxp::ws::clip_children, 0, or_default(x, default_x),
                  or_default(y, default_y), or_default(width, default_width),
                  or_default(height, default_height), nullptr, own_class.get()),
      root_(0, 0) {
    // The class stays registered; its object is not needed once the window exists.
    own_class.reset();
    frame_timer_.set_idle_function(new zMethod(this, &zWindow::tick_if_new));
    frame_timer_.set_timer_function(new zMethod(this, &zWindow::tick));
    set_display_mode(nullptr);
    // The surface needs the window handle, which exists once the core is constructed. Until
    // surface_ takes it over, the smart pointer frees it if applying the cursor throws.
    std::unique_ptr<zSurfaceBase> surface(new zSurface(this, get_window()));
    zMouse::apply_cursor(zMouse::get_current_cursor());
    surface_ = surface.release();
    root_.set_root_window(this);
    root_.attach_surface(surface_);
}

zWindow::zWindow(const zWindow& other)
    : zWindowCore(other),
      in_tick_(0),
      last_tick_time_(other.last_tick_time_),
      root_(0, 0),
      surface_(other.surface_),
      resized_(other.resized_),
      moved_(other.moved_),
      paint_origin_x_(other.paint_origin_x_),
      paint_origin_y_(other.paint_origin_y_),
      auto_render_(other.auto_render_),
      icon_(other.icon_),
      owns_parts_(false) {
    min_size_ = other.min_size_;
    min_width_ = other.min_width_;
    min_height_ = other.min_height_;
    // The callbacks are bound to this copy; bound to the source, its timer would draw the other
    // window object.
    frame_timer_.set_idle_function(new zMethod(this, &zWindow::tick_if_new));
    frame_timer_.set_timer_function(new zMethod(this, &zWindow::tick));
}

zWindow::~zWindow() {
    try {
        // No frame may start while the parts go.
        frame_timer_.set_idle(false);
        frame_timer_.set_interval(0, 0);
        // A copy skips this and just drops its pointer, leaving the shared surface to the window
        // that created it.
        if (owns_parts()) {
            detach_children();
            zMouse::forget_window(this);
            // Drawables may still refer to the surface (pictures, fonts) as they go.
            while (root_.get_count() > 0) root_.delete_child(root_.get_at(root_.get_count() - 1));
            delete surface_;
        }
        surface_ = nullptr;
    } catch (const zExceptionBase& e) {
        e.report(error_reporter());
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

// Children are let go, not deleted: each leaves the list, loses its parent and is hidden.
void zWindow::detach_children() {
    while (children_.length() > 0) {
        auto* child = static_cast<zWindowCore*>(children_.pop_stack());
        child->set_parent(nullptr, true);
        child->hide();
    }
}

zString zWindow::get_class_name() const {
    return zString("zWindow");
}

zObjectBase* zWindow::new_instance(int copy) const {
    zWindow* made = nullptr;
    if (copy == 1) {
        made = new (std::nothrow) zWindow(*this);
    } else {
        // A failed allocation on this path throws std::bad_alloc by itself, so the null test below
        // matters for the copy.
        made = new zWindow(default_x, default_y, default_width, default_height);
    }
    if (made == nullptr) throw_new_instance_not_allocated("zWindow");
    return made;
}

// ---- overrides of the window core

void zWindow::set_title(const zString& title) {
    zWindowCore::set_title(title);
    // Only a full-screen surface shows a title of its own.
    if (is_full_screen() != nullptr && surface_ != nullptr &&
        surface_->get_class_id() == zSurface::class_id) {
        static_cast<zSurface*>(surface_)->set_title(title);
    }
}

int zWindow::dispatch_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                              vxp::LResult& result) {
    namespace msg = vxp::msg;
    switch (code) {
        case msg::move:
            // Moves and sizes set a flag and the surface follows in the next on_paint, so a drag
            // that sends many moves before a paint costs one surface move.
            moved_ = 1;
            return 0;
        case msg::size:
            resized_ = 1;
            return zWindowCore::dispatch_message(code, wparam, lparam, result);
        case msg::get_min_max_info:
            // The minimum is filled in when a derived window has set min_size_; otherwise the
            // limits stay as they came.
            if (min_size_ != 0 && lparam != 0) {
                auto* info = reinterpret_cast<vxp::MinMaxInfo*>(lparam);
                info->min_track_size.x = min_width_;
                info->min_track_size.y = min_height_;
            }
            return 1;
        case msg::context_menu: {
            // The screen position is packed as two signed 16-bit halves. On a monitor left of the
            // primary one x is negative: a low half of 0xFFF6 means -10, where an unsigned reading
            // would give 65526.
            const auto bits = static_cast<std::uintptr_t>(lparam);
            const int x = vxp::signed_low(bits);
            const int y = vxp::signed_high(bits);
            // The first child in list order whose rectangle holds the point gets the menu, and
            // this window gets it when none does. Right and bottom edges are outside: a child from
            // 100 to 200 takes 100 but not 200.
            for (zUInt32 i = 0; i < children_.length(); ++i) {
                auto* child = static_cast<zWindowCore*>(children_.get(i));
                vxp::Rect rect;
                if (vxp::get_window_rect(child->get_window(), rect) && rect.left <= x &&
                    x < rect.right && rect.top <= y && y < rect.bottom) {
                    child->on_context_menu(x, y);
                    return 0;
                }
            }
            on_context_menu(x, y);
            return 0;
        }
        default:
            return zWindowCore::dispatch_message(code, wparam, lparam, result);
    }
}

int zWindow::on_command(unsigned notify_code, unsigned id, vxp::WindowHandle control_window) {
    return zWindowCore::on_command(notify_code, id, control_window);
}

int zWindow::on_size(int /*width*/, int /*height*/, unsigned /*size_type*/) {
    return 1;
}

void zWindow::on_paint() {
    if (surface_ == nullptr) return;
    if (moved_ != 0 || resized_ != 0) {
        vxp::Rect rect;
        vxp::get_window_rect(get_window(), rect);
        if (moved_ != 0) {
            surface_->move(rect.left, rect.top);
            moved_ = 0;
        }
        if (resized_ != 0) {
            surface_->resize(rect.width(), rect.height());
            resized_ = 0;
        }
        // tick clears this flag when it starts a frame. If a frame is already running, tick
        // returns at once and the flag stays set, so a later idle pass draws the change.
        changed_ = true;
    }
    const bool gdi = has_gdi_surface();
    if (gdi) surface_->set_origin(paint_origin_x_, paint_origin_y_);
    tick();
    // The default procedure validates after a graphics-kit surface's paint.
    if (gdi) vxp::validate_rect(get_window(), nullptr);
}

zArea zWindow::get_content_area() {
    // The union starts from the first rectangle, not from zeros, which would pull the origin in:
    // boxes from 10 to 50 and from 30 to 90 give a width of 80, not 90. The size is returned
    // without the position.
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    auto take = [&](int l, int t, int r, int b) {
        if (!any) {
            left = l, top = t, right = r, bottom = b;
            any = true;
            return;
        }
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    };
    for (zUInt32 i = 0; i < children_.length(); ++i) {
        zRectangle r = static_cast<zWindowCore*>(children_.get(i))->get_parent_rectangle();
        take(r.get_left(), r.get_top(), r.get_right(), r.get_bottom());
    }
    for (zUInt32 i = 0; i < root_.get_count(); ++i) {
        zRectangle r = root_.get_at(i)->get_bounding_box();
        take(r.get_left(), r.get_top(), r.get_right(), r.get_bottom());
    }
    return any ? zArea(right - left, bottom - top) : zArea(0, 0);
}

void zWindow::add_child_window(zWindowCore* child) {
    if (child == nullptr) return;
    for (zUInt32 i = 0; i < children_.length(); ++i) {
        if (children_.get(i) == child) return;
    }
    // The child is listed before its parent changes, so if set_parent should lead back here, the
    // duplicate test ends the call.
    children_.add(child);
    if (child->get_parent() != this) child->set_parent(this, true);
    // Windows here are never disabled, so a child is shown with activation.
    if (!vxp::is_window_visible(child->get_window())) child->show(1);
}

void zWindow::remove_child_window(zWindowCore* child) {
    for (zUInt32 i = 0; i < children_.length(); ++i) {
        if (children_.get(i) == child) {
            // The entry goes before the parent changes, so the list no longer holds the child
            // during set_parent. A child that is not listed is left untouched.
            children_.pop(i);
            child->set_parent(nullptr, true);
            return;
        }
    }
}

// ---- frames

void zWindow::set_frame_timer(bool idle, int interval) {
    frame_timer_.set_idle(idle);
    frame_timer_.set_interval(interval, 0);
}

// The locals end in reverse order on every way out, exceptions included: the scope stores the time
// and clears the flag, then the seen count is taken, then the frame depth drops.
void zWindow::tick() {
    if (in_tick_ != 0) return;
    const std::uint32_t now = vxp::milliseconds();
    // Zero stands for no frame yet. Without this the first frame would get the whole clock value
    // as its elapsed time.
    if (last_tick_time_ == 0) last_tick_time_ = now;
    const int elapsed = static_cast<int>(now - last_tick_time_);
    // Only a frame timer on the GUI thread keeps the books of what is new.
    std::optional<zFrameDepth> depth;
    if (vxp::is_gui_thread()) depth.emplace();
    struct zSeen {
        zWindow& window;
        bool gui;
        ~zSeen() {
            // Messages handled during this frame count as inside, so they do not make the next
            // pass draw. A tick on another thread leaves the seen count alone.
            if (gui) window.seen_messages_ = messages_outside_frames();
        }
    } seen{*this, depth.has_value()};
    // What asks for a frame during this one asks for the next.
    changed_ = false;
    frame_asked_ = false;
    ++frame_count_;
    zTickScope scope(in_tick_, last_tick_time_, now, surface_);
    // A frame starts with clean stacks even when the last one ended in an exception.
    if (surface_ != nullptr) surface_->reset_stacks();
    // This runs even when automatic rendering is off, and before the tree is drawn, so what it
    // changes shows in this same frame.
    on_frame(elapsed);
    const bool drawing = auto_render_ != 0 && surface_ != nullptr;
    if (drawing) {
        surface_->make_current();
        render(elapsed);
    }
    // The mouse comes between rendering and the swap, so whatever it draws on the surface is
    // presented with this frame. It also runs when nothing is drawn, and the surface may then be
    // null.
    zMouse::tick(surface_, 0);
    if (drawing) surface_->swap();
}

bool zWindow::tick_if_new() {
    if (in_tick_ != 0) return false;
    const std::uint32_t now = vxp::milliseconds();
    // A held button drives what happens without a message: a repeating button,
    // a slider stepping towards the pointer, a drag image.
    if (changed_ || (frame_asked_ && is_due(now, frame_deadline_)) || zMouse::is_pressed() ||
        messages_outside_frames() != seen_messages_) {
        tick();
        rest_idle();
        return true;
    }
    // A frame was asked for but is not due, so the remaining wait is positive: deadline 1040 at
    // time 1010 leaves 30 ms. This pass may have come for another reason, so the loop is asked
    // again for the rest.
    if (frame_asked_) request_idle_pass(static_cast<int>(frame_deadline_ - now));
    rest_idle();
    return false;
}

void zWindow::request_frame(int delay_ms) {
    const std::uint32_t deadline =
        vxp::milliseconds() + static_cast<std::uint32_t>(std::max(0, delay_ms));
    // The earliest request wins. With 1050 stored, a request for 1020 replaces it and one for 1080
    // does not, so several drawables can ask without delaying each other.
    if (!frame_asked_ || !is_due(deadline, frame_deadline_)) frame_deadline_ = deadline;
    frame_asked_ = true;
    request_idle_pass(delay_ms);
}

void zWindow::on_frame(int /*elapsed*/) {}

void zWindow::render(int elapsed) {
    if (surface_ == nullptr) return;
    // The elapsed time is handed to the root group as its draw argument.
    if (!backdrop_covers_surface()) surface_->clear();
    draw_tree(elapsed);
}

// The surface must not be null; render tests it before calling. On a 320 by 200 surface a first
// drawable from (0, 0) to (320, 200) covers it, but with the root moved to x 1 the left column
// stays bare, so the answer is false and the frame clears first.
bool zWindow::backdrop_covers_surface() {
    if (!opaque_backdrop_ || root_.get_count() == 0) return false;
    const zRectangle box = root_.get_at(0)->get_bounding_box();
    const int x = root_.get_x() + surface_->get_origin().get_x();
    const int y = root_.get_y() + surface_->get_origin().get_y();
    return box.get_left() + x <= 0 && box.get_top() + y <= 0 &&
           box.get_right() + x >= surface_->get_width() &&
           box.get_bottom() + y >= surface_->get_height();
}

void zWindow::draw_tree(int argument) {
    if (surface_ == nullptr) return;
    root_.draw(*surface_, argument);
}

// ---- drawables

bool zWindow::has_gdi_surface() const {
    return surface_ != nullptr && surface_->is_kind_of(zGdiSurface::class_id);
}

void zWindow::invalidate_drawable(zDrawBase* drawable) {
    // On other kinds of surface a change is shown by the next frame alone, which the callers bring
    // about with note_change.
    if (!has_gdi_surface()) return;
    zRectangle box = drawable->get_bounding_box();
    invalidate(box, false);
}

void zWindow::add_drawable(zDrawBase* drawable) {
    if (drawable == nullptr) return;
    root_.add_child(drawable);
    invalidate_drawable(drawable);
    note_change();
}

// The flag makes the next pass draw, and the request makes sure a pass comes; with the flag alone
// a sleeping loop would show the change late.
void zWindow::note_change() {
    changed_ = true;
    request_idle_pass(0);
}

zDrawBase* zWindow::remove_drawable(zDrawBase* drawable) {
    if (drawable == nullptr) return nullptr;
    if (root_.remove_child(drawable) == nullptr) return nullptr;
    drawable->set_parent(nullptr);
    // The box is read from the drawable after it has left the group, so it must still exist here;
    // the caller owns it from the return on.
    invalidate_drawable(drawable);
    note_change();
    return drawable;
}

void zWindow::clear() {
    note_change();
    while (root_.get_count() > 0) root_.delete_child(root_.get_at(root_.get_count() - 1));
    // Unlike detach_children, this leaves the child windows as visible as they were.
    while (children_.length() > 0) {
        auto* child = static_cast<zWindowCore*>(children_.pop_stack());
        child->set_parent(nullptr, true);
    }
}
