#pragma once
// Keyboard input and focus. Key and character messages do not follow the
// window focus: the pre-filter hands them to every active handler wherever it
// lives, and swallows them. A gadget's keyboard controls are active while the
// gadget has the focus; the focus moves with Tab, Shift+Tab and left clicks.
//
// Two process-wide lists, not owning: the active list (every active handler, in
// order of activation) and the focus queue (the enabled controls that may take
// the focus and do not have it, in Tab order, each once).
//
// GUI thread only.

#include <cstdint>
#include <vector>

#include "platform/window_system.h"
#include "ui/input_base.h"

class zDrawBase;
class zGadgetBase;

class zKeyboard : public zInputBase {
public:
    static constexpr int class_id = 188;

    // Active at once when `active` is true.
    explicit zKeyboard(bool active = true);
    // The same flags; a copy of an active handler is active itself (in the list).
    zKeyboard(const zKeyboard& other);
    // Leaves the active list.
    ~zKeyboard() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: an active handler.
    zObjectBase* new_instance(int copy) const override;

    void set_active(bool flag) override;
    bool is_active() const override { return active_; }
    bool is_enabled() const { return enabled_; }

    virtual void on_char(unsigned code, bool repeat);
    virtual void on_key_down(unsigned virtual_key, bool repeat);
    virtual void on_key_up(unsigned virtual_key);
    virtual void on_activate();
    virtual void on_deactivate();

    // 1 Shift, 2 Ctrl, 4 Alt: the keys the input state has down.
    static int get_modifiers();
    // Milliseconds, from the repeat settings: delay (0-3) x 250 + 250, and
    // 1000 / (speed (0-31) + 1).
    static int get_repeat_delay();
    static int get_repeat_interval();
    // The settings behind them; the defaults are delay 1 and speed 31.
    static void set_repeat_settings(int delay, int speed);

    // The pre-filter the window procedure offers every message to first; true
    // when consumed.
    static bool filter_message(std::uint32_t msg, vxp::WParam wparam, vxp::LParam lparam);

    // The lists as they stand (tests, diagnostics).
    static std::vector<zKeyboard*> get_active_list();

protected:
    bool enabled_ = false;
    bool active_ = false;

    friend class zKeyboardControl;
};

class zKeyboardControl : public zKeyboard {
public:
    static constexpr int class_id = 270;

    // Inactive; a focusable control is enabled and joins the focus queue.
    zKeyboardControl(zGadgetBase* owner, zDrawBase* drawable, bool focusable);
    // The same owner, drawable and enabled state (queued when enabled), without
    // the focus.
    zKeyboardControl(const zKeyboardControl& other);
    // A focused control hands the focus to the first queued one.
    ~zKeyboardControl() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy); a control has no default form.
    zObjectBase* new_instance(int copy) const override;

    // Whether the control takes part in the Tab order.
    void set_enabled(bool flag) override;
    // Gives or takes the focus.
    void set_active(bool flag) override;
    // These tell the owner gadget.
    void on_activate() override;
    void on_deactivate() override;
    virtual void on_click_elsewhere();

    zGadgetBase* get_owner() const { return owner_; }
    zDrawBase* get_drawable() const { return drawable_; }
    // The owner gadget is going away: nothing is told to it any more.
    void forget_owner() { owner_ = nullptr; }

    // Tab (forward) and Shift+Tab.
    static void cycle_focus(bool forward);
    // Click-to-focus at a window point.
    static void focus_at(int x, int y);
    // Takes the focus from every control whose drawable is not null and not this one.
    static void kill_other_focus(const zDrawBase* drawable);

    static std::vector<zKeyboardControl*> get_focus_queue();

private:
    zGadgetBase* owner_;
    zDrawBase* drawable_;
};
