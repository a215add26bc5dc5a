/*
 * Gives a button a second look and a stored state of 0 or 1. A completed release goes through
 * toggle and set_state to one of the two switch hooks and then on to on_click, while draw picks
 * the face from the state and the pressed flag. The on faces join the button's own in
 * attach_surface and set_surface, so that they follow the same surface.
 */
#include "gadgets/toggle.h"

#include "foundation/class_registry.h"
#include "graphics/surface_base.h"

VX_REGISTER_CLASS(282, 268);
// Kinds of the toggle's controllers; the toggle uses the button's own.
VX_REGISTER_CLASS(283, 269);
VX_REGISTER_CLASS(284, 281);

zToggle::zToggle(zDrawBase* content, zDrawBase* on_content, zDrawBase* pressed_content,
                 zDrawBase* on_pressed_content, int x, int y, int width, int height,
                 zDrawBase* keyboard_drawable)
    : zButton(content, pressed_content, x, y, width, height, keyboard_drawable),
      on_content_(on_content),
      on_pressed_content_(on_pressed_content) {
    adopt(on_content_);
    adopt(on_pressed_content_);
}

// The copy gets faces of its own through new_instance, so two toggles share none of the on faces.
// The state is carried over directly, without calling a switch hook.
zToggle::zToggle(const zToggle& other) : zButton(other), state_(other.state_) {
    if (other.on_content_ != nullptr)
        on_content_ = static_cast<zDrawBase*>(other.on_content_->new_instance(1));
    if (other.on_pressed_content_ != nullptr)
        on_pressed_content_ = static_cast<zDrawBase*>(other.on_pressed_content_->new_instance(1));
    adopt(on_content_);
    adopt(on_pressed_content_);
}

zToggle::~zToggle() = default;

zString zToggle::get_class_name() const {
    return zString("zToggle");
}

zObjectBase* zToggle::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zToggle");
    return new zToggle(*this);
}

void zToggle::draw(zSurfaceBase& surface, int argument) {
    surface.push_origin_relative(x_, y_);
    if (has_keyboard_focus()) draw_focus(width_, height_, surface, argument);
    zDrawBase* normal = content_;
    zDrawBase* pressed = pressed_content_;
    // While on, a missing on face falls back to the normal content, but a missing on-pressed face
    // does not fall back to pressed_content_: the unpressed look is then drawn at offset 2 instead
    // of 1 to show the press.
    if (state_ != 0) {
        normal = on_content_ != nullptr ? on_content_ : content_;
        pressed = on_pressed_content_;
    }
    zDrawBase* shown = normal;
    if (pressed_ == 0) {
        surface.translate_origin(1, 1);
    } else if (pressed != nullptr) {
        surface.translate_origin(1, 1);
        shown = pressed;
    } else {
        surface.translate_origin(2, 2);
    }
    if (shown != nullptr) shown->draw(surface, argument);
    surface.pop_origin();
}

bool zToggle::attach_surface(zSurfaceBase* surface) {
    bool ready = zButton::attach_surface(surface);
    if (on_content_ != nullptr) ready = on_content_->attach_surface(surface) && ready;
    if (on_pressed_content_ != nullptr)
        ready = on_pressed_content_->attach_surface(surface) && ready;
    return ready;
}

void zToggle::set_surface(zSurfaceBase* surface) {
    zButton::set_surface(surface);
    if (on_content_ != nullptr) on_content_->set_surface(surface);
    if (on_pressed_content_ != nullptr) on_pressed_content_->set_surface(surface);
}

bool zToggle::release(bool cancel) {
    if (pressed_ == 0) return false;
    pressed_ = 0;
    if (content_ != nullptr) content_->set_surface(surface_);
    if (cancel) return cancel;
    // The switch hooks run by toggle may destroy this object, so the token is taken beforehand and
    // tested before on_click.
    auto still = alive();
    toggle();
    if (!still) return true;
    on_click();
    return true;
}

void zToggle::set_state(int state) {
    state_ = state != 0 ? 1 : 0;
    if (state_ != 0)
        on_switched_on();
    else
        on_switched_off();
}

void zToggle::toggle() {
    set_state(state_ == 0 ? 1 : 0);
}

void zToggle::on_switched_on() {}

void zToggle::on_switched_off() {}
