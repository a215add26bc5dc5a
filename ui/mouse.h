#pragma once
// Mouse input, routing and cursors. The window procedure offers every message,
// after the keyboard pre-filter, to the router here, which consumes the ten
// mouse messages (move to middle double click). Listeners (zMouse) get every
// event in window coordinates; of the mouse controls (zMouseControl, a gadget's
// mouse controllers) the one under the pointer, the hot control, gets them in
// its gadget's parent coordinates. While a button is held the hot control does
// not change, so the pressed control gets every event up to the release.
//
// Cursor stack: a current entry {id, owner, priority} over entries in rising
// priority; the shown shape is the current entry's. Owners are identities only;
// base_owner marks the bottom entry.
//
// GUI thread only.

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/window_system.h"
#include "ui/input_base.h"

class zDrawBase;
class zGadgetBase;
class zSurfaceBase;
class zWindow;
class zWindowCore;

class zMouse : public zInputBase {
public:
    static constexpr int class_id = 187;
    // A receiver without a cursor of its own; pushed, it keeps the shape below.
    static constexpr int no_cursor = INT_MAX;

    // Inactive; an enabled listener joins the listener list.
    explicit zMouse(bool enabled = true, int cursor = no_cursor);
    // The same flags and cursor, inactive.
    zMouse(const zMouse& other);
    // Leaves the listener list and pops its cursor entry.
    ~zMouse() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: an enabled listener without a cursor.
    zObjectBase* new_instance(int copy) const override;

    void set_enabled(bool flag) override;
    void set_active(bool flag) override;
    bool is_active() const override { return active_; }
    bool is_enabled() const { return enabled_; }

    virtual void on_tick(std::uint32_t elapsed_ms);
    virtual void on_move(int x, int y);
    virtual void on_right_down(int x, int y);
    virtual void on_middle_down(int x, int y);
    virtual void on_left_down(int x, int y);
    virtual void on_left_up(int x, int y);
    virtual void on_middle_up(int x, int y);
    virtual void on_right_up(int x, int y);
    virtual void on_left_double(int x, int y);
    virtual void on_middle_double(int x, int y);
    virtual void on_right_double(int x, int y);
    virtual void on_activate();
    virtual void on_deactivate();

    // Applied at once when active, unless a higher-priority cursor lies above.
    void set_cursor(int id);
    int get_cursor() const { return cursor_; }

    // ---- the cursor stack
    static const void* const base_owner;
    static void push_cursor(int id, const void* owner, int priority);
    static void pop_cursor(const void* owner);
    // Shows the id (not no_cursor) on the display window and makes it the
    // current entry's; without a display window only the id is kept.
    static void apply_cursor(int id);
    static int get_current_cursor();
    // The entries below the current one, lowest first, and the current one's
    // owner and priority (tests).
    struct CursorEntry {
        int id;
        const void* owner;
        int priority;
    };
    static std::vector<CursorEntry> get_cursor_stack();
    static CursorEntry get_current_cursor_entry();

    // The pointer: in the display window's client coordinates when asked, else
    // on the screen.
    static void get_position(int& x, int& y, bool client);
    static bool is_left_button_down();
    // From a press (or double click) to the next release, or to the loss of the
    // capture.
    static bool is_pressed();

    // The router: true when consumed. The window is the message's window object
    // or null; every window object's mouse messages are consumed, its
    // listeners served, and its controls (those of a drawing window) routed.
    static bool route_message(std::uint32_t msg, vxp::WParam wparam, vxp::LParam lparam,
                              zWindowCore* window);
    // The per-frame mouse tick: listener and hot-control ticks, the drag image.
    static void tick(zSurfaceBase* surface, int argument);
    // The window is going away: its controls leave the registry, and nothing
    // that pointed at it (current window, hot control, pressed state) remains.
    static void forget_window(zWindow* window);

    // The router sees window cores; drawables know their zWindow. The module of
    // zWindow installs the two conversions (a zWindowCore that is no zWindow
    // gives null). Until then no control reaches a window's list.
    using zWindowFromCore = zWindow* (*)(zWindowCore* core);
    using zCoreFromWindow = zWindowCore* (*)(zWindow* window);
    static void set_window_links(zWindowFromCore from_core, zCoreFromWindow to_core);
    static zWindowFromCore get_window_from_core();
    static zCoreFromWindow get_core_from_window();

    static std::vector<zMouse*> get_listeners();
    // The drawing window the pointer moved over last (null: none, or not a zWindow).
    static zWindow* get_current_window();
    // Hover tracking at a window point: the topmost control hit in the current
    // window becomes hot (the router runs it on moves while no button is held).
    static void track_hover(int x, int y);

protected:
    bool enabled_ = false;
    bool active_ = false;
    int cursor_;

    friend class zMouseControl;
};

class zMouseControl : public zMouse {
public:
    static constexpr int class_id = 269;

    // drawable null: the owner's own area. drag_image_mode 1: draws a drag image
    // at the pointer while hot. Enabled ones join their window's list (or the
    // pending list while the drawable is in no window).
    zMouseControl(zGadgetBase* owner, zDrawBase* drawable, int drag_image_mode, bool enabled,
                  int cursor);
    zMouseControl(const zMouseControl& other);
    // Leaves whichever list holds it and pops its cursor entry.
    ~zMouseControl() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy); a control has no default form.
    zObjectBase* new_instance(int copy) const override;

    void set_enabled(bool flag) override;
    // Hot or not.
    void set_active(bool flag) override;
    // These tell the owner gadget.
    void on_activate() override;
    void on_deactivate() override;

    virtual int get_drag_hot_x() const;
    virtual int get_drag_hot_y() const;
    virtual int get_drag_extent_x() const;
    virtual int get_drag_extent_y() const;
    virtual void draw_drag_image(int x, int y, zSurfaceBase* surface, std::uint32_t elapsed_ms);

    zGadgetBase* get_owner() const { return owner_; }
    zDrawBase* get_drawable() const { return drawable_; }
    int get_drag_image_mode() const { return drag_image_mode_; }
    // The owner gadget is going away: nothing is told to it any more.
    void forget_owner();

    // The hot control, null when none.
    static zMouseControl* get_hot();

private:
    void join_list();
    void leave_lists();
    void stop_hot(bool relist);

    zGadgetBase* owner_;
    zDrawBase* drawable_;
    int drag_image_mode_;
    // The window whose list holds the control (or held it before it became hot).
    zWindowCore* listed_window_ = nullptr;

    friend class zMouse;
};

// Installs the keyboard pre-filter and the mouse router in the window procedure.
// Done when the library loads; a test that replaced the hooks puts them back.
void install_input_hooks();

// Process-wide state back to the start (tests): lists, registry, pressed state,
// cursor stack, window links kept.
void reset_mouse_state();
