/*
 * Draws a push button and turns mouse and keyboard input into presses, releases and reports to the
 * owner's function objects. The two controls decide when something happens and call press() or
 * release() on the button. The button keeps the one pressed state they share, while each control
 * keeps its own hold flag. A hold flag is set before press() and cleared before release(), because
 * both calls can run reports that delete the button together with its controls. A size left at
 * INT_MAX is settled when a surface is attached, after the contents have been attached.
 */
#include "gadgets/button.h"

#include "foundation/class_registry.h"
#include "foundation/colour.h"
#include "foundation/function.h"
#include "graphics/surface_base.h"
#include "ui/border.h"
#include "ui/draw_group.h"
#include "ui/draw_rectangle.h"
#include "ui/text.h"

// The first numbers, 279 to 281, are the class_id constants of zButton, zButtonMouse and
// zButtonKeyboard, so keep them in step with the header.
VX_REGISTER_CLASS(279, 268);
VX_REGISTER_CLASS(280, 269);
VX_REGISTER_CLASS(281, 270);

namespace {

// Drag-image mode of the button's mouse control: no drag image.
constexpr int no_drag_image = 2;

// Both faces of a text button are built here from the same text and font, so they come out equal
// in size. A label of 40 by 13 gives a face of 46 by 17. Only bevel and offset differ: 3 when
// raised and 4 when sunken, which moves the text one pixel down and right on a press.
zDrawGroup* text_face(const zString& text, const zFont& font, int style, int offset, int& width,
                      int& height) {
    auto* label = new zText(text, offset, offset, zColour::window_text_colour, font);
    width = label->get_width() + 6;
    height = label->get_height() + 4;
    auto* face = new zDrawGroup(0, 0);
    face->add_child(new zBorder(0, 0, width, height, style, zColour::button_highlight_colour,
                                zColour::button_shadow_colour, zColour::button_face_colour));
    face->add_child(
        new zDrawRectangle(1, 1, width - 2, height - 2, zColour::button_face_colour, true));
    face->add_child(label);
    return face;
}

zDrawBase* copy_of(const zDrawBase* drawable) {
    return drawable == nullptr ? nullptr : static_cast<zDrawBase*>(drawable->new_instance(1));
}

zFuncBase* copy_of(const zFuncBase* function) {
    return function == nullptr ? nullptr : function->copy_new();
}

}  // namespace

// ---- zButton

zButton::zButton(zDrawBase* content, zDrawBase* pressed_content, int x, int y, int width,
                 int height, zDrawBase* keyboard_drawable)
    : x_(x), y_(y), width_(width), height_(height) {
    content_ = content;
    pressed_content_ = pressed_content;
    adopt(content_);
    adopt(pressed_content_);
    create_controls(keyboard_drawable);
}

// The two extra pixels leave a one-pixel margin around the face, since draw() shifts the content
// by (1, 1) and puts the focus rectangle at the outer edge. A face of 46 by 17 makes a button of
// 48 by 19.
zButton::zButton(const zString& text, int x, int y, zDrawBase* keyboard_drawable, const zFont& font)
    : x_(x), y_(y) {
    int w = 0, h = 0;
    content_ = text_face(text, font, z_bevel_raised, 3, w, h);
    pressed_content_ = text_face(text, font, z_bevel_sunken, 4, w, h);
    adopt(content_);
    adopt(pressed_content_);
    width_ = w + 2;
    height_ = h + 2;
    create_controls(keyboard_drawable);
}

// The surface and the reporting flag keep their defaults, so the copy has to be given a surface of
// its own. One object shared by mouse over and mouse out stays shared in the copy. A null keyboard
// drawable is passed on as null, which makes the copy its own keyboard drawable, while any other
// is used by both buttons.
zButton::zButton(const zButton& other)
    : zGadgetBase(other),
      x_(other.x_),
      y_(other.y_),
      width_(other.width_),
      height_(other.height_),
      pressed_(other.pressed_),
      focus_mark_(other.focus_mark_) {
    content_ = copy_of(other.content_);
    pressed_content_ = copy_of(other.pressed_content_);
    adopt(content_);
    adopt(pressed_content_);
    on_press_ = copy_of(other.on_press_);
    on_double_click_ = copy_of(other.on_double_click_);
    action_ = copy_of(other.action_);
    on_mouse_over_ = copy_of(other.on_mouse_over_);
    on_mouse_out_ =
        other.on_mouse_out_ == other.on_mouse_over_ ? on_mouse_over_ : copy_of(other.on_mouse_out_);
    // The copy's own controllers, never the original's.
    create_controls(other.keyboard_drawable_);
}

zButton::~zButton() {
    delete_controls();
    for (zUInt32 i = children_.length(); i > 0; --i) delete children_.get(i - 1);
    children_.clear();
    // A shared object must be retired once only, so the second slot is emptied first.
    if (on_mouse_out_ == on_mouse_over_) on_mouse_out_ = nullptr;
    for (zFuncBase** slot :
         {&on_press_, &on_double_click_, &action_, &on_mouse_over_, &on_mouse_out_}) {
        functions_.retire(*slot);
        *slot = nullptr;
    }
}

void zButton::delete_controls() {
    // Each leaves the controller list as it goes.
    delete mouse_;
    delete keyboard_;
    mouse_ = nullptr;
    keyboard_ = nullptr;
}

zString zButton::get_class_name() const {
    return zString("zButton");
}

zObjectBase* zButton::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zButton");
    return new zButton(*this);
}

void zButton::adopt(zDrawBase* drawable) {
    if (drawable == nullptr) return;
    children_.add(drawable);
    drawable->set_parent(this);
}

// Ownership goes back to the caller, so the drawable must leave children_ here, or the destructor
// would delete it as well.
zDrawBase* zButton::give_up(zDrawBase* drawable) {
    if (drawable == nullptr) return nullptr;
    for (zUInt32 i = 0; i < children_.length(); ++i) {
        if (children_.get(i) == drawable) {
            children_.pop(i);
            break;
        }
    }
    drawable->set_parent(nullptr);
    return drawable;
}

// Virtual, but a call from zButton's constructors reaches this version and not an override. A
// later call does nothing until delete_controls() has cleared the pointers.
void zButton::create_controls(zDrawBase* keyboard_drawable) {
    if (mouse_ != nullptr) return;  // built once
    keyboard_drawable_ = keyboard_drawable;
    mouse_ = new zButtonMouse(this);
    keyboard_ = new zButtonKeyboard(this, get_keyboard_drawable());
    attach_controller(mouse_);
    attach_controller(keyboard_);
}

zDrawBase* zButton::get_keyboard_drawable() const {
    return keyboard_drawable_ != nullptr ? keyboard_drawable_ : const_cast<zButton*>(this);
}

// Adding a positive position to INT_MAX would overflow, so an unsettled size gives an empty extent
// at the position.
void zButton::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    // A size still to come from the content counts as none.
    right = width_ == INT_MAX ? x_ : x_ + width_;
    bottom = height_ == INT_MAX ? y_ : y_ + height_;
}

zSurfaceBase* zButton::get_surface() const {
    return surface_ != nullptr ? surface_ : zGadgetBase::get_surface();
}

// Content normally sits at (1, 1). A pressed button without a pressed face draws its ordinary
// content at (2, 2) instead, so the press still shows as a one-pixel shift.
void zButton::draw(zSurfaceBase& surface, int argument) {
    surface.push_origin_relative(x_, y_);
    if (focus_mark_ != 0 && has_keyboard_focus()) draw_focus(width_, height_, surface, argument);
    zDrawBase* shown = content_;
    if (pressed_ == 0 || pressed_content_ != nullptr) {
        surface.translate_origin(1, 1);
        if (pressed_ != 0) shown = pressed_content_;
    } else {
        surface.translate_origin(2, 2);
    }
    if (shown != nullptr) shown->draw(surface, argument);
    surface.pop_origin();
}

bool zButton::attach_surface(zSurfaceBase* surface) {
    pressed_ = 0;
    surface_ = surface;
    bool ready = true;
    // The attach call stands before "&& ready" so that the pressed content is attached even when
    // the content has failed.
    if (content_ != nullptr) ready = content_->attach_surface(surface) && ready;
    if (pressed_content_ != nullptr) ready = pressed_content_->attach_surface(surface) && ready;
    // Settles any INT_MAX size now that the contents are attached. The result replaces INT_MAX, so
    // a later attach does not measure again.
    set_size(width_, height_);
    return ready;
}

void zButton::set_surface(zSurfaceBase* surface) {
    pressed_ = 0;
    surface_ = surface;
    if (content_ != nullptr) content_->set_surface(surface);
    if (pressed_content_ != nullptr) pressed_content_->set_surface(surface);
}

bool zButton::delete_child(zDrawBase*) {
    return true;
}

void zButton::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

// Dimensions other than INT_MAX are taken as given when content exists. For a free width, content
// whose right edge is 20 gives 22 with a pressed face, and 23 without one to leave room for the
// shift in draw().
void zButton::set_size(int width, int height) {
    width_ = width;
    height_ = height;
    const bool free_width = width == INT_MAX;
    const bool free_height = height == INT_MAX;
    if (!free_width && !free_height) return;
    if (content_ == nullptr) {
        width_ = 2;
        height_ = 2;
    } else {
        int left, top, right, bottom;
        content_->get_bounds(left, top, right, bottom);
        // Without a pressed face the content shifts one more pixel when pressed.
        const int extra = pressed_content_ == nullptr ? 1 : 0;
        if (free_width) width_ = right + 2 + extra;
        if (free_height) height_ = bottom + 2 + extra;
    }
    if (pressed_content_ != nullptr) {
        int left, top, right, bottom;
        pressed_content_->get_bounds(left, top, right, bottom);
        if (free_width && width_ < right) width_ = right + 2;
        if (free_height && height_ < bottom) height_ = bottom + 2;
    }
}

void zButton::hide() {
    reset_press();
    zGadgetBase::hide();
}

// The holds go first, so that no later tick repeats the press and no later Enter key-up clicks.
// The release is a cancelled one, so the action does not run.
void zButton::reset_press() {
    if (mouse_ != nullptr) mouse_->forget_hold();
    if (keyboard_ != nullptr) keyboard_->forget_hold();
    release(true);
}

// Only the change from released to pressed runs on_press(). A repeat finds pressed_ already set
// and goes straight to after_press(). The alive token is taken before the report, because
// afterwards the members may be gone, reporting_press_ included.
void zButton::press() {
    auto still = alive();
    if (pressed_ == 0) {
        pressed_ = 1;
        zDrawBase* shown = pressed_content_ != nullptr ? pressed_content_ : content_;
        if (shown != nullptr) shown->set_surface(surface_);
        reporting_press_ = true;
        on_press();
        if (!still) return;
        reporting_press_ = false;
    }
    after_press();
}

// pressed_ is cleared before the click, so the action sees a released button and a nested
// release() returns false. The action may delete the button, so no member is used after
// on_click().
bool zButton::release(bool cancel) {
    if (pressed_ == 0) return false;
    pressed_ = 0;
    if (content_ != nullptr) content_->set_surface(surface_);
    if (!cancel) on_click();
    return true;
}

void zButton::draw_focus(int width, int height, zSurfaceBase& surface, int) {
    surface.set_line_style(0xCCCC);
    surface.set_colour(zColour::highlight_colour);
    surface.rectangle(0, 0, width, height);
    // Back to solid, so that the content drawn next does not inherit the focus pattern.
    surface.set_line_style(z_solid_line);
}

void zButton::on_mouse_over() {
    report(on_mouse_over_);
}

void zButton::on_mouse_out() {
    report(on_mouse_out_);
}

void zButton::on_press() {
    report(on_press_);
}

void zButton::on_double_click() {
    report(on_double_click_);
}

// Empty here; an override can act on repeats, which on_press() does not report.
void zButton::after_press() {}

void zButton::on_click() {
    report(action_);
}

// The new content is attached at once only if the button already has a surface; otherwise
// attach_surface() does it later. The button's size is not measured again.
zDrawBase* zButton::set_content(zDrawBase* content) {
    zDrawBase* old = give_up(content_);
    content_ = content;
    adopt(content_);
    if (content_ != nullptr && surface_ != nullptr) content_->attach_surface(surface_);
    return old;
}

zDrawBase* zButton::set_pressed_content(zDrawBase* pressed_content) {
    zDrawBase* old = give_up(pressed_content_);
    pressed_content_ = pressed_content;
    adopt(pressed_content_);
    if (pressed_content_ != nullptr && surface_ != nullptr)
        pressed_content_->attach_surface(surface_);
    return old;
}

// The slot is overwritten before the search, so a match means another slot still uses the old
// object. If over and out both hold F, setting over to G keeps F alive for out, and replacing out
// afterwards retires it.
void zButton::replace(zFuncBase*& slot, zFuncBase* function) {
    zFuncBase* old = slot;
    slot = function;
    if (old == nullptr || old == function) return;
    // Mouse over and mouse out may hold the same object.
    for (zFuncBase* held : {on_press_, on_double_click_, action_, on_mouse_over_, on_mouse_out_})
        if (held == old) return;
    functions_.retire(old);
}

void zButton::set_on_press(zFuncBase* function) {
    replace(on_press_, function);
}

void zButton::set_on_double_click(zFuncBase* function) {
    replace(on_double_click_, function);
}

void zButton::set_action(zFuncBase* function) {
    replace(action_, function);
}

void zButton::set_on_mouse_over(zFuncBase* function) {
    replace(on_mouse_over_, function);
}

void zButton::set_on_mouse_out(zFuncBase* function) {
    replace(on_mouse_out_, function);
}

// ---- zButtonMouse

zButtonMouse::zButtonMouse(zButton* button)
    : zMouseControl(button, button, no_drag_image, false, zMouse::no_cursor) {}

zButtonMouse::zButtonMouse(const zButtonMouse& other)
    : zMouseControl(other),
      over_(other.over_),
      holding_(other.holding_),
      countdown_(other.countdown_) {}

zString zButtonMouse::get_class_name() const {
    return zString("zButtonMouse");
}

zObjectBase* zButtonMouse::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zButtonMouse");
    return new zButtonMouse(*this);
}

zButton* zButtonMouse::button() const {
    return static_cast<zButton*>(get_owner());
}

// Repeats the press while the button is held and the pointer has not been dragged off. Lateness is
// carried over: with 100 left, 200 elapsed and an interval of 150, the press happens and the next
// countdown is 50. With an interval of 50 it is held at 0, since the unsigned subtraction would
// wrap. One tick gives at most one press.
void zButtonMouse::on_tick(std::uint32_t elapsed) {
    zButton* owner = button();
    if (owner == nullptr || holding_ == 0 || !owner->is_pressed()) return;
    if (countdown_ >= elapsed) {
        countdown_ -= elapsed;
        return;
    }
    countdown_ += static_cast<std::uint32_t>(zKeyboard::get_repeat_interval());
    countdown_ = countdown_ < elapsed ? 0 : countdown_ - elapsed;
    owner->press();
}

// During a hold, crossing the edge cancels the press on the way out and presses again on the way
// in, with a fresh repeat delay. Without a hold, only the first move over the button is reported;
// on_deactivate() reports the leaving.
void zButtonMouse::on_move(int x, int y) {
    zButton* owner = button();
    if (owner == nullptr) return;
    zInputRef<zButtonMouse> self(this);
    if (holding_ != 0) {
        const bool inside = owner->hit_test(x, y);
        if (inside && !owner->is_pressed()) {
            over_ = 1;
            countdown_ = static_cast<std::uint32_t>(zKeyboard::get_repeat_delay());
            owner->on_mouse_over();
            if (self.get() == nullptr) return;
            owner->press();
        } else if (!inside && owner->is_pressed()) {
            if (over_ != 0) {
                over_ = 0;
                owner->on_mouse_out();
                if (self.get() == nullptr) return;
            }
            owner->release(true);
        }
        return;
    }
    if (over_ == 0) {
        over_ = 1;
        owner->on_mouse_over();
    }
}

void zButtonMouse::on_left_down(int, int) {
    zButton* owner = button();
    if (owner == nullptr) return;
    // Set before press(), because the keyboard control asks is_holding() if the press report moves
    // the focus away.
    holding_ = 1;
    countdown_ = static_cast<std::uint32_t>(zKeyboard::get_repeat_delay());
    owner->press();
}

void zButtonMouse::on_left_double(int, int) {
    zButton* owner = button();
    if (owner == nullptr) return;
    zInputRef<zButtonMouse> self(this);
    holding_ = 1;
    countdown_ = static_cast<std::uint32_t>(zKeyboard::get_repeat_delay());
    // The second click of a double is a full press too, so its press report comes before the
    // double-click report.
    owner->press();
    if (self.get() == nullptr) return;
    owner->on_double_click();
}

// A pointer dragged off has already cancelled the press, so letting go outside does not click.
void zButtonMouse::on_left_up(int, int) {
    zButton* owner = button();
    holding_ = 0;
    if (owner != nullptr && owner->is_pressed()) owner->release(false);
}

// Ends the hold without a click, then reports the leaving, then lets the base class finish. Either
// step may delete this control, hence the check after each.
void zButtonMouse::on_deactivate() {
    zButton* owner = button();
    zInputRef<zButtonMouse> self(this);
    if (owner != nullptr && holding_ != 0) {
        holding_ = 0;
        owner->release(true);
        if (self.get() == nullptr) return;
    }
    if (owner != nullptr && over_ != 0) {
        over_ = 0;
        owner->on_mouse_out();
        if (self.get() == nullptr) return;
    }
    zMouseControl::on_deactivate();
}

void zButtonMouse::set_enabled(bool flag) {
    zInputRef<zButtonMouse> self(this);
    if (!flag && holding_ != 0) {
        holding_ = 0;
        if (zButton* owner = button()) owner->release(true);
        if (self.get() == nullptr) return;
    }
    zMouseControl::set_enabled(flag);
}

// ---- zButtonKeyboard

zButtonKeyboard::zButtonKeyboard(zButton* button, zDrawBase* drawable)
    : zKeyboardControl(button, drawable, false) {}

zButtonKeyboard::zButtonKeyboard(const zButtonKeyboard& other)
    : zKeyboardControl(other), held_(other.held_) {}

zString zButtonKeyboard::get_class_name() const {
    return zString("zButtonKeyboard");
}

zObjectBase* zButtonKeyboard::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zButtonKeyboard");
    return new zButtonKeyboard(*this);
}

zButton* zButtonKeyboard::button() const {
    return static_cast<zButton*>(get_owner());
}

// The repeat flag is ignored: a held Enter calls press() again, which then reaches only
// after_press(). Escape cancels a press begun with Enter, and clearing held_ keeps the following
// key-up from clicking.
void zButtonKeyboard::on_key_down(unsigned key, bool) {
    zButton* owner = button();
    if (owner == nullptr || zKeyboard::get_modifiers() != 0) return;
    if (key == vxp::vk::enter) {
        held_ = 1;
        owner->press();
    } else if (key == vxp::vk::escape && held_ != 0) {
        held_ = 0;
        owner->release(true);
    }
}

// Without held_, an Enter pressed elsewhere and let go here would count. Modifiers are not
// checked, so one pressed in the meantime does not block the click.
void zButtonKeyboard::on_key_up(unsigned key) {
    zButton* owner = button();
    if (owner == nullptr || key != vxp::vk::enter || held_ == 0) return;
    held_ = 0;
    owner->release(false);
}

void zButtonKeyboard::on_deactivate() {
    zInputRef<zButtonKeyboard> self(this);
    if (zButton* owner = button(); owner != nullptr && owner->is_pressed()) {
        // A press that hands the focus on (a drop-down's arrow opening its
        // list) still ends in the click the mouse's release gives.
        const zButtonMouse* mouse = owner->get_mouse_control();
        // True only while the first press's report runs during a mouse hold with Enter not held.
        // The button then stays pressed, and on_left_up() can still click.
        const bool kept =
            owner->is_reporting_press() && held_ == 0 && mouse != nullptr && mouse->is_holding();
        if (!kept) {
            owner->reset_press();
            if (self.get() == nullptr) return;
        }
    }
    held_ = 0;
    zKeyboardControl::on_deactivate();
}
