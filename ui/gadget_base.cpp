/*
 * Ties a gadget's visibility and focus to the raw controller pointers it lists. Showing or hiding
 * runs the drawable's own step first and then passes the flag to the controllers, which report
 * back through the notice methods to optional function objects. Walks that switch controllers work
 * on a snapshot, because the notices they set off can change the list; plain queries read the list
 * directly.
 */
#include "ui/gadget_base.h"

#include <algorithm>
#include <utility>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "foundation/string.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"

VX_REGISTER_CLASS(268, 39);

zGadgetBase::zGadgetBase() = default;

zGadgetBase::zGadgetBase(const zGadgetBase& other) : zDrawBase(other) {}

zGadgetBase::~zGadgetBase() {
    // A controller can outlive its gadget, and its destructor calls detach_controller on its
    // owner, so the owner pointer is cleared here while both still exist.
    for (zInputBase* controller : controllers_) {
        if (auto* mouse = dynamic_cast<zMouseControl*>(controller)) mouse->forget_owner();
        if (auto* keyboard = dynamic_cast<zKeyboardControl*>(controller)) keyboard->forget_owner();
    }
}

zString zGadgetBase::get_class_name() const {
    return zString("zGadgetBase");
}

zObjectBase* zGadgetBase::new_instance(int) const {
    throw_abstract_new_instance("zGadgetBase");
}

void zGadgetBase::show() {
    zDrawBase::show();
    enable_controllers(true);
}

void zGadgetBase::hide() {
    zDrawBase::hide();
    enable_controllers(false);
}

void zGadgetBase::enable_controllers(bool flag) {
    // A notice from a controller may delete controllers, or the whole gadget.
    auto refs = snapshot_inputs(controllers_);
    // The index is unsigned, so the walk stops at 1 and reads i - 1; a test for i >= 0 would hold
    // forever.
    for (std::size_t i = refs.size(); i > 0; --i)
        if (zInputBase* controller = refs[i - 1].get()) controller->set_enabled(flag);
}

void zGadgetBase::hook(zDrawBase*, zDrawBase*) {}

void zGadgetBase::on_activate(zInputBase*) {
    if (on_activate_ != nullptr) (*on_activate_)();
}

void zGadgetBase::on_deactivate(zInputBase*) {
    if (on_deactivate_ != nullptr) (*on_deactivate_)();
}

void zGadgetBase::on_control_event(zInputBase*) {
    if (on_event_ != nullptr) (*on_event_)();
}

void zGadgetBase::attach_controller(zInputBase* controller) {
    if (controller == nullptr) return;
    // A controller listed twice would be switched twice, so a second attach changes nothing.
    if (std::find(controllers_.begin(), controllers_.end(), controller) == controllers_.end())
        controllers_.push_back(controller);
}

void zGadgetBase::detach_controller(zInputBase* controller) {
    controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), controller),
                       controllers_.end());
}

zMouseControl* zGadgetBase::find_mouse_control() const {
    for (std::size_t i = controllers_.size(); i > 0; --i)
        if (auto* mouse = dynamic_cast<zMouseControl*>(controllers_[i - 1])) return mouse;
    return nullptr;
}

void zGadgetBase::set_keyboard_focus(bool flag) {
    // Activating one control takes the focus from others and tells their gadgets, so a controller
    // may be gone before its turn comes.
    for (const auto& ref : snapshot_inputs(controllers_))
        if (auto* keyboard = dynamic_cast<zKeyboardControl*>(ref.get())) keyboard->set_active(flag);
}

bool zGadgetBase::has_keyboard_focus() const {
    for (zInputBase* controller : controllers_) {
        // The test is for the wider zKeyboard type, so an active plain handler counts as well as a
        // zKeyboardControl.
        auto* keyboard = dynamic_cast<zKeyboard*>(controller);
        if (keyboard != nullptr && keyboard->is_active()) return true;
    }
    return false;
}

bool zGadgetBase::has_active_controller() const {
    // Mouse controllers count too, so a gadget that is merely hovered answers true.
    return std::any_of(controllers_.begin(), controllers_.end(),
                       [](const zInputBase* controller) { return controller->is_active(); });
}

zFuncBase* zGadgetBase::set_on_activate(zFuncBase* function) {
    return std::exchange(on_activate_, function);
}

zFuncBase* zGadgetBase::set_on_deactivate(zFuncBase* function) {
    return std::exchange(on_deactivate_, function);
}

zFuncBase* zGadgetBase::set_on_event(zFuncBase* function) {
    return std::exchange(on_event_, function);
}
