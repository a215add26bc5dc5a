/*
 * Left-button events are turned into moves of either the gadget itself or the window it is shown
 * in. The mouse controller remembers the press and passes points to drag_to, whose first call only
 * records where the target and the pointer started; later calls place the target at its start plus
 * the pointer's travel. end_drag then keeps the result or puts the start position back. Two flags
 * must stay in step: pressed_ in the controller lets moves through, and dragging_ in the handle
 * tells a running drag from a new one.
 */
#include "gadgets/handle.h"

#include "foundation/class_registry.h"
#include "foundation/colour.h"
#include "graphics/surface_base.h"
#include "platform/window_system.h"
#include "ui/window.h"
#include "windows/window_core.h"

VX_REGISTER_CLASS(293, 268);
VX_REGISTER_CLASS(294, 269);

namespace {

// On failure x and y are left as they were, so callers must test the result before using them.
bool window_origin(const zWindowCore* window, int& x, int& y) {
    vxp::Rect rect;
    if (window == nullptr || !vxp::get_window_rect(window->get_window(), rect)) return false;
    x = rect.left;
    y = rect.top;
    return true;
}

}  // namespace

// ---- zHandle

zHandle::zHandle(int x, int y, int width, int height, bool window_mode, int drag_image_mode)
    : x_(x),
      y_(y),
      width_(width),
      height_(height),
      window_mode_(window_mode ? 1 : 0),
      drag_image_mode_(drag_image_mode) {
    mouse_ = new zHandleMouse(this, drag_image_mode_);
    attach_controller(mouse_);
}

zHandle::zHandle(const zHandle& other)
    : zGadgetBase(other),
      x_(other.x_),
      y_(other.y_),
      width_(other.width_),
      height_(other.height_),
      window_mode_(other.window_mode_),
      drag_image_mode_(other.drag_image_mode_) {
    mouse_ = new zHandleMouse(this, drag_image_mode_);
    attach_controller(mouse_);
}

// The handle owns its controller, which is why the copy constructor builds a new one instead of
// sharing the pointer.
zHandle::~zHandle() {
    delete mouse_;
}

zString zHandle::get_class_name() const {
    return zString("zHandle");
}

zObjectBase* zHandle::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zHandle");
    return new zHandle(*this);
}

void zHandle::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

void zHandle::draw(zSurfaceBase& surface, int) {
    surface.draw_bevel(x_, y_, width_, height_, z_bevel_raised, zColour::button_highlight_colour,
                       zColour::button_shadow_colour, zColour::button_face_colour);
    surface.set_colour(zColour::button_face_colour);
    // The fill is inset by one pixel on each side to keep the bevel's edge: a 20 by 10 handle gets
    // an 18 by 8 face.
    surface.fill_rectangle(x_ + 1, y_ + 1, width_ - 2, height_ - 2);
}

bool zHandle::attach_surface(zSurfaceBase* surface) {
    // The flag is cleared directly, not through end_drag, so the position stays where the drag
    // left it and no hook runs.
    dragging_ = 0;
    if (mouse_ != nullptr) mouse_->forget_press();
    if (window_mode_ != 0) window_ = surface != nullptr ? surface->get_window() : nullptr;
    return true;
}

void zHandle::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

void zHandle::set_size(int width, int height) {
    width_ = width;
    height_ = height;
}

void zHandle::hide() {
    // With the press forgotten, a later on_move can't start a new drag on the hidden handle.
    if (mouse_ != nullptr) mouse_->forget_press();
    end_drag(true);
    zGadgetBase::hide();
}

void zHandle::drag_to(int x, int y) {
    if (dragging_ == 0) {
        if (window_mode_ != 0) {
            // Without a window origin the drag stays unstarted; as pressed_ is still set, the next
            // move tries again.
            if (!window_origin(window_, start_x_, start_y_)) return;
            window_->client_to_screen(x, y);
        } else {
            start_x_ = x_;
            start_y_ = y_;
        }
        pointer_start_x_ = x;
        pointer_start_y_ = y;
        // Set before the hook, so that is_dragging() already answers true inside on_drag_start.
        dragging_ = 1;
        on_drag_start();
        return;
    }
    if (window_mode_ == 0) {
        // Offsets are taken from the start, not the last point, so they don't accumulate. A handle
        // at x 10 pressed at 12 and dragged to 20 lands at 10 + 20 - 12 = 18.
        set_position(start_x_ + x - pointer_start_x_, start_y_ + y - pointer_start_y_);
        on_drag(x_, y_);
        return;
    }
    if (window_ == nullptr) return;
    // Screen coordinates are needed here because client coordinates shift with the window that is
    // being moved.
    window_->client_to_screen(x, y);
    const int new_x = start_x_ + x - pointer_start_x_;
    const int new_y = start_y_ + y - pointer_start_y_;
    window_->set_window_pos(nullptr, new_x, new_y, 0, 0,
                            vxp::swp::no_size | vxp::swp::no_owner_zorder);
    on_drag(new_x, new_y);
}

void zHandle::end_drag(bool cancel) {
    if (dragging_ == 0) return;
    // Cleared before any hook runs, so an end_drag called from inside on_drag_end returns at once.
    dragging_ = 0;
    if (window_mode_ == 0) {
        if (cancel)
            set_position(start_x_, start_y_);
        else if (x_ != start_x_ || y_ != start_y_)
            on_drag_end();
        return;
    }
    if (window_ == nullptr) return;
    if (cancel) {
        window_->move(start_x_, start_y_, -1, -1);
        return;
    }
    int x = 0, y = 0;
    // The origin is read again from the window, so a drag that ends where it began reports
    // nothing.
    if (window_origin(window_, x, y) && (x != start_x_ || y != start_y_)) on_drag_end();
}

void zHandle::on_double_click() {}

void zHandle::on_drag_start() {}

void zHandle::on_drag(int, int) {}

void zHandle::on_drag_end() {}

// ---- zHandleMouse

zHandleMouse::zHandleMouse(zHandle* handle, int drag_image_mode)
    : zMouseControl(handle, handle, drag_image_mode, false, zMouse::no_cursor) {}

zHandleMouse::zHandleMouse(const zHandleMouse& other)
    : zMouseControl(other), pressed_(other.pressed_) {}

zString zHandleMouse::get_class_name() const {
    return zString("zHandleMouse");
}

zObjectBase* zHandleMouse::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zHandleMouse");
    return new zHandleMouse(*this);
}

void zHandleMouse::on_left_down(int x, int y) {
    zHandle* owner = handle();
    if (owner == nullptr) return;
    pressed_ = 1;
    owner->drag_to(x, y);
}

void zHandleMouse::on_left_double(int x, int y) {
    zHandle* owner = handle();
    if (owner == nullptr) return;
    // drag_to runs hooks that may delete the handle and this controller with it; the reference
    // shows that before owner is used again.
    zInputRef<zHandleMouse> self(this);
    pressed_ = 1;
    owner->drag_to(x, y);
    if (self.get() == nullptr) return;
    owner->on_double_click();
}

void zHandleMouse::on_move(int x, int y) {
    zHandle* owner = handle();
    if (owner != nullptr && pressed_ != 0) owner->drag_to(x, y);
}

void zHandleMouse::on_left_up(int, int) {
    zHandle* owner = handle();
    // The press is cleared before end_drag, since on_drag_end may delete this object and no member
    // is touched afterwards.
    pressed_ = 0;
    if (owner != nullptr) owner->end_drag(false);
}

void zHandleMouse::on_deactivate() {
    zInputRef<zHandleMouse> self(this);
    if (zHandle* owner = handle(); owner != nullptr && pressed_ != 0) {
        pressed_ = 0;
        owner->end_drag(true);
        if (self.get() == nullptr) return;
    }
    zMouseControl::on_deactivate();
}
