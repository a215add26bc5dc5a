/*
 * Takes key and character messages before normal handling and passes them to the active handlers,
 * working on snapshots because a handler may delete itself or others. Focus is kept in two lists
 * that must agree with each control's flags: an enabled control without the focus waits in the
 * queue, and gaining the focus moves it to the active list. Tab, Shift+Tab and clicks all end in
 * set_active, which makes the other controls give up the focus and so appends them to the queue.
 */
#include "ui/keyboard.h"

#include <algorithm>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"
#include "platform/message_queue.h"
#include "system/application.h"
#include "ui/draw_base.h"
#include "ui/gadget_base.h"

VX_REGISTER_CLASS(188, 190);
VX_REGISTER_CLASS(270, 188);

namespace {

constexpr std::uint32_t dead_char = 0x0103;
constexpr std::uint32_t sys_dead_char = 0x0107;
constexpr std::uint32_t unicode_char = 0x0108;

struct KeyboardState {
    std::vector<zKeyboard*> active;
    std::vector<zKeyboardControl*> queue;
    int repeat_delay = 1;
    int repeat_speed = 31;
};

// Never destroyed: handlers held by static objects may end after it would.
KeyboardState& state() {
    static KeyboardState* s = new KeyboardState;
    return *s;
}

template <class T, class U>
void remove_from(std::vector<T*>& list, U* item) {
    list.erase(std::remove(list.begin(), list.end(), static_cast<T*>(item)), list.end());
}

// Appended at the end, and only once.
void queue_at_end(zKeyboardControl* control) {
    // A control that is already queued loses its old place, so queueing it again moves it to the
    // back of the Tab order.
    remove_from(state().queue, control);
    state().queue.push_back(control);
}

void focus_first_queued() {
    if (!state().queue.empty()) state().queue.front()->set_active(true);
}

// Destructors report instead of throwing.
template <class F>
void reporting(F&& action) {
    try {
        action();
    } catch (...) {
        report_caught_exception();
    }
}

// The topmost hit control of the list, walked last to first; a later one wins
// only when it lies strictly above.
template <class List>
zKeyboardControl* topmost_hit(const List& list, zKeyboardControl* candidate, int x, int y) {
    for (std::size_t i = list.size(); i > 0; --i) {
        auto* control = dynamic_cast<zKeyboardControl*>(list[i - 1]);
        if (control == nullptr || control->get_drawable() == nullptr) continue;
        if (!control->get_drawable()->hit_test_window(x, y)) continue;
        if (candidate == nullptr || control->get_drawable()->is_above(candidate->get_drawable()))
            candidate = control;
    }
    return candidate;
}

}  // namespace

// ---- zKeyboard

zKeyboard::zKeyboard(bool active) {
    // The call is qualified because virtual dispatch in a constructor does not reach a derived
    // class; on_activate likewise runs the version of this class, not an override.
    if (active) zKeyboard::set_active(true);
}

zKeyboard::zKeyboard(const zKeyboard& other) : zInputBase(other), enabled_(other.enabled_) {
    if (other.active_) zKeyboard::set_active(true);
}

zKeyboard::~zKeyboard() {
    // A zKeyboardControl has already cleared active_ and left the list in its own destructor, so
    // this step covers plain handlers. No on_deactivate notice is sent here.
    if (active_) remove_from(state().active, this);
}

zString zKeyboard::get_class_name() const {
    return zString("zKeyboard");
}

zObjectBase* zKeyboard::new_instance(int copy) const {
    if (copy == 1) return new zKeyboard(*this);
    return new zKeyboard(true);
}

void zKeyboard::set_active(bool flag) {
    if (flag == active_) return;
    if (flag) {
        // The list and the flag are settled before the notice, so a nested call with the same flag
        // returns at once and a handler deleted by its own notice is not touched afterwards.
        state().active.push_back(this);
        active_ = true;
        on_activate();
    } else {
        active_ = false;
        remove_from(state().active, this);
        on_deactivate();
    }
}

void zKeyboard::on_char(unsigned, bool) {}
void zKeyboard::on_key_down(unsigned, bool) {}
void zKeyboard::on_key_up(unsigned) {}
void zKeyboard::on_activate() {}
void zKeyboard::on_deactivate() {}

int zKeyboard::get_modifiers() {
    int bits = 0;
    if (vxp::get_key_state(vxp::vk::shift) < 0) bits |= 1;
    if (vxp::get_key_state(vxp::vk::control) < 0) bits |= 2;
    if (vxp::get_key_state(vxp::vk::alt) < 0) bits |= 4;
    return bits;
}

int zKeyboard::get_repeat_delay() {
    // The default setting of 1 gives 500 ms; the range 0 to 3 gives 250 to 1000 ms.
    return state().repeat_delay * 250 + 250;
}

int zKeyboard::get_repeat_interval() {
    // Integer division: speed 31 gives 1000 / 32 = 31 ms, and speed 0 gives 1000 ms.
    return 1000 / (state().repeat_speed + 1);
}

void zKeyboard::set_repeat_settings(int delay, int speed) {
    // Clamping also protects the interval, since a speed of -1 would make its divisor zero.
    state().repeat_delay = std::clamp(delay, 0, 3);
    state().repeat_speed = std::clamp(speed, 0, 31);
}

bool zKeyboard::filter_message(std::uint32_t msg, vxp::WParam wparam, vxp::LParam lparam) {
    namespace m = vxp::msg;
    bool repeat = vxp::key_was_down(lparam);
    switch (msg) {
        case m::key_down:
        case m::sys_key_down: {
            if ((wparam & 0xFF) == vxp::vk::tab) {
                // Plain Tab goes forward and Shift alone goes back; any other combination, such as
                // Shift+Ctrl with bits 3, leaves the focus where it is.
                int modifiers = get_modifiers();
                if (modifiers == 0) zKeyboardControl::cycle_focus(true);
                if (modifiers == 1) zKeyboardControl::cycle_focus(false);
            }
            // The snapshot is taken after the focus has moved, so the newly focused control
            // receives this same Tab press and the one that lost the focus does not.
            for (const auto& ref : snapshot_inputs(state().active))
                if (zKeyboard* handler = ref.get()) handler->on_key_down(wparam, repeat);
            return true;
        }
        case m::key_up:
        case m::sys_key_up:
            for (const auto& ref : snapshot_inputs(state().active))
                if (zKeyboard* handler = ref.get()) handler->on_key_up(wparam);
            return true;
        case m::character:
        case m::sys_char:
            // Character codes from 32 to 126 reach the handlers. Others, such as Enter with code
            // 13, are swallowed here and can be handled through on_key_down instead.
            if (wparam >= 32 && wparam <= 126) {
                for (const auto& ref : snapshot_inputs(state().active))
                    if (zKeyboard* handler = ref.get()) handler->on_char(wparam, repeat);
            }
            return true;
        case dead_char:
        case sys_dead_char:
        case unicode_char:
            return true;
        default:
            return false;
    }
}

std::vector<zKeyboard*> zKeyboard::get_active_list() {
    return state().active;
}

// ---- zKeyboardControl

zKeyboardControl::zKeyboardControl(zGadgetBase* owner, zDrawBase* drawable, bool focusable)
    : zKeyboard(false), owner_(owner), drawable_(drawable) {
    if (focusable) {
        enabled_ = true;
        queue_at_end(this);
    }
}

zKeyboardControl::zKeyboardControl(const zKeyboardControl& other)
    : zKeyboard(false), owner_(other.owner_), drawable_(other.drawable_) {
    // The base is built with zKeyboard(false), because its copy constructor would put a copy of a
    // focused control into the active list. The copy does not add itself to the owner's controller
    // list.
    if (other.enabled_) {
        enabled_ = true;
        queue_at_end(this);
    }
}

zKeyboardControl::~zKeyboardControl() {
    if (owner_ != nullptr) owner_->detach_controller(this);
    remove_from(state().queue, this);
    if (!active_) return;
    // Clearing the flag and leaving the list first keeps the base destructor from repeating the
    // work and keeps this object out of any walk started by the notice.
    active_ = false;
    remove_from(state().active, this);
    reporting([this] { on_deactivate(); });
    // Reported separately from the notice, so an exception from the owner does not stop the focus
    // from passing on.
    reporting([] { focus_first_queued(); });
}

zString zKeyboardControl::get_class_name() const {
    return zString("zKeyboardControl");
}

zObjectBase* zKeyboardControl::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zKeyboardControl");
    return new zKeyboardControl(*this);
}

void zKeyboardControl::set_enabled(bool flag) {
    if (flag == enabled_) return;
    enabled_ = flag;
    if (flag) {
        // A focused control must not be queued; it joins the queue when it loses the focus,
        // because enabled_ is now set.
        if (!active_) queue_at_end(this);
        return;
    }
    if (!active_) {
        remove_from(state().queue, this);
        return;
    }
    // Unlike set_active(false), disabling a focused control hands the focus on, so the keyboard is
    // not left without a target while others wait. The last step uses no member, as the notice may
    // have deleted this control.
    active_ = false;
    remove_from(state().active, this);
    on_deactivate();
    focus_first_queued();
}

void zKeyboardControl::set_active(bool flag) {
    if (flag == active_) return;
    if (flag) {
        // The control is marked and moved before the others are told, so their notices already see
        // it as focused. It cannot be chosen by kill_other_focus itself, because its drawable is
        // the one passed.
        active_ = true;
        state().active.push_back(this);
        remove_from(state().queue, this);
        zInputRef<zKeyboardControl> self(this);
        kill_other_focus(drawable_);
        // Those that lost the focus were told first; they may have ended this one.
        if (self.get() == nullptr || !active_) return;
        on_activate();
    } else {
        active_ = false;
        // A control taken out of the Tab order stays out of the queue.
        if (enabled_) queue_at_end(this);
        remove_from(state().active, this);
        on_deactivate();
    }
}

void zKeyboardControl::on_activate() {
    if (owner_ != nullptr) owner_->on_activate(this);
}

void zKeyboardControl::on_deactivate() {
    if (owner_ != nullptr) owner_->on_deactivate(this);
}

void zKeyboardControl::on_click_elsewhere() {
    if (owner_ != nullptr) owner_->on_control_event(this);
}

void zKeyboardControl::cycle_focus(bool forward) {
    std::vector<zKeyboardControl*>& queue = state().queue;
    if (queue.empty()) return;
    if (forward) {
        // With A focused and the queue B, C, Tab activates B and A is appended, leaving C, A.
        // Repeated Tabs therefore visit the controls in a circle.
        queue.front()->set_active(true);
        return;
    }
    // The former last takes the focus; the one that lost it, appended by
    // kill_other_focus, ends up at the front once the queue is turned back.
    std::reverse(queue.begin(), queue.end());
    // With A focused and the queue B, C, the reversed queue is C, B. C takes the focus, A is
    // appended to give B, A, and turning it back leaves A, B, so a following Tab returns to A.
    queue.front()->set_active(true);
    std::reverse(queue.begin(), queue.end());
}

void zKeyboardControl::focus_at(int x, int y) {
    KeyboardState& s = state();
    zKeyboardControl* candidate = topmost_hit(s.active, nullptr, x, y);
    // The queue is searched second, so a waiting control takes over from a focused one only when
    // its drawable lies strictly above.
    candidate = topmost_hit(s.queue, candidate, x, y);
    if (candidate != nullptr) {
        if (!candidate->active_) candidate->set_active(true);
        return;
    }
    auto refs = snapshot_inputs(s.active);
    for (std::size_t i = refs.size(); i > 0; --i) {
        auto* control = dynamic_cast<zKeyboardControl*>(refs[i - 1].get());
        // The flag is tested again because an earlier notice in this walk may already have taken
        // the focus from this control.
        if (control != nullptr && control->active_) control->on_click_elsewhere();
    }
}

void zKeyboardControl::kill_other_focus(const zDrawBase* drawable) {
    // Losers are collected first, since set_active(false) edits the active list being walked.
    // Controls on the same drawable may share the focus, and one without a drawable keeps it.
    std::vector<zKeyboardControl*> losing;
    for (zKeyboard* handler : state().active) {
        auto* control = dynamic_cast<zKeyboardControl*>(handler);
        if (control != nullptr && control->drawable_ != nullptr && control->drawable_ != drawable)
            losing.push_back(control);
    }
    for (const auto& ref : snapshot_inputs(losing))
        if (zKeyboardControl* control = ref.get()) control->set_active(false);
}

std::vector<zKeyboardControl*> zKeyboardControl::get_focus_queue() {
    return state().queue;
}
