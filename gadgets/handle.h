#pragma once
// zHandle: a gadget dragged with the left button. In drawable mode it moves
// itself inside its parent; in window mode it moves the window it is shown in.
// Derived gadgets follow a drag through the hooks.

#include <cstdint>

#include "ui/gadget_base.h"
#include "ui/mouse.h"

class zHandleMouse;
class zWindowCore;

class zHandle : public zGadgetBase {
public:
    static constexpr int class_id = 293;

    zHandle(int x, int y, int width, int height, bool window_mode = false, int drag_image_mode = 0);
    // The same place and mode, idle, with a controller of its own.
    zHandle(const zHandle& other);
    ~zHandle() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void draw(zSurfaceBase& surface, int argument) override;
    // Ends a drag; in window mode the window to move is the surface's.
    bool attach_surface(zSurfaceBase* surface) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    // A handle hidden during a drag puts back what it moved.
    void hide() override;

    // Points in the handle's parent coordinates, which are the window's client
    // coordinates in window mode.
    virtual void drag_to(int x, int y);
    virtual void end_drag(bool cancel);
    virtual void on_double_click();
    virtual void on_drag_start();
    // The new position: the handle's, or the window's on the screen.
    virtual void on_drag(int x, int y);
    virtual void on_drag_end();

    bool is_dragging() const { return dragging_ != 0; }
    bool is_window_mode() const { return window_mode_ != 0; }
    zWindowCore* get_moved_window() const { return window_; }
    zHandleMouse* get_mouse_control() const { return mouse_; }

private:
    int x_;
    int y_;
    int width_;
    int height_;
    int start_x_ = 0;
    int start_y_ = 0;
    int pointer_start_x_ = 0;
    int pointer_start_y_ = 0;
    zWindowCore* window_ = nullptr;
    std::uint8_t window_mode_;
    std::uint8_t dragging_ = 0;
    int drag_image_mode_;
    zHandleMouse* mouse_ = nullptr;
};

class zHandleMouse : public zMouseControl {
public:
    static constexpr int class_id = 294;

    zHandleMouse(zHandle* handle, int drag_image_mode);
    zHandleMouse(const zHandleMouse& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void on_move(int x, int y) override;
    void on_left_down(int x, int y) override;
    void on_left_up(int x, int y) override;
    void on_left_double(int x, int y) override;
    // Stopping being hot while pressed (hidden, disabled) cancels the drag.
    void on_deactivate() override;

    bool is_pressed() const { return pressed_ != 0; }
    void forget_press() { pressed_ = 0; }

private:
    zHandle* handle() const { return static_cast<zHandle*>(get_owner()); }

    std::uint8_t pressed_ = 0;
};
