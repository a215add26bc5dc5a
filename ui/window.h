#pragma once
// zWindow: the window the system draws into. A top-level popup with a surface of
// its own, a root drawing group holding everything shown in it, a list of child
// windows and a frame timer. It renders frames instead of answering invalidation:
// each tick draws the whole tree into the back buffer and presents it.
//
// Frames: the frame timer draws a frame only when something is new since the last
// one: a message handled outside frames (input, paint, size, timers and posts all
// come as messages), a drawable added or removed, a surface change, or a frame a
// drawable asked for with request_frame falling due; while a mouse button is held
// every pass is a frame (drags, repeats on a held button). Otherwise it draws and
// presents nothing and lets the main loop sleep. Drawables that change with time
// ask for their next frame each time they draw.

#include <climits>
#include <cstdint>
#include <memory>

#include "foundation/dynamic_array.h"
#include "system/timer.h"
#include "ui/draw_group.h"
#include "windows/window_core.h"

class zDrawBase;
class zSurfaceBase;

class zWindow : public zWindowCore {
public:
    static constexpr int class_id = 22;

    // INT_MAX stands for the default: x 0, y 0, width 320, height 200.
    explicit zWindow(int x = INT_MAX, int y = INT_MAX, int width = INT_MAX, int height = INT_MAX);
    // A copy refers to the same window and surface but owns neither, and holds no
    // drawables or child windows of its own: a group copy would delete the same
    // children twice.
    zWindow(const zWindow& other);
    zWindow& operator=(const zWindow&) = delete;
    ~zWindow() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // ---- overrides of the window core

    void set_title(const zString& title) override;
    int dispatch_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                         vxp::LResult& result) override;
    int on_command(unsigned notify_code, unsigned id, vxp::WindowHandle control_window) override;
    // Answers 1, so that the switch fits the scroll bars.
    int on_size(int width, int height, unsigned size_type) override;
    void on_paint() override;
    // The union of the child windows' rectangles and the drawables' bounding boxes.
    zArea get_content_area() override;
    void add_child_window(zWindowCore* child) override;
    void remove_child_window(zWindowCore* child) override;

    // ---- operations added here, in slot order

    // interval 0 stops the timer thread's ticks.
    virtual void set_frame_timer(bool idle, int interval);
    // One frame whether or not anything is new; does nothing while a frame of
    // this window runs.
    virtual void tick();
    // elapsed: milliseconds since the previous frame, 0 on the first.
    virtual void on_frame(int elapsed);
    virtual void render(int elapsed);
    virtual void draw_tree(int argument);

    // ---- other operations

    // What the frame timer calls: a frame when something is new, else nothing.
    // Answers whether it drew.
    bool tick_if_new();
    // Draw again no later than delay_ms from now (0: at the next pass of the loop).
    void request_frame(int delay_ms);
    // Frames drawn and presented by this window so far.
    std::uint64_t get_frame_count() const { return frame_count_; }

    void add_drawable(zDrawBase* drawable);
    // The drawable given up (not deleted), or null when it is not in the root group.
    zDrawBase* remove_drawable(zDrawBase* drawable);
    // Deletes every drawable and lets every child window go.
    void clear();
    // The platform keeps no class icons: the id is only recorded.
    void set_icon(int icon) { icon_ = icon; }
    int get_icon() const { return icon_; }

    zDrawGroup& get_root() { return root_; }
    zSurfaceBase* get_surface() const { return surface_; }
    zTimer& get_frame_timer() { return frame_timer_; }
    const zDynamicArray& get_child_windows() const { return children_; }
    bool is_in_tick() const { return in_tick_ != 0; }
    bool get_auto_render() const { return auto_render_ != 0; }
    void set_auto_render(bool on) {
        auto_render_ = on ? 1 : 0;
        note_change();
    }
    // The promise that the root group's first drawable paints every pixel of its
    // bounds in every frame (a finished page, a picture without a key): while its
    // bounds cover the surface, frames leave out clearing the back buffer, which
    // that drawable overwrites anyway.
    void set_opaque_backdrop(bool on) {
        opaque_backdrop_ = on;
        note_change();
    }
    bool get_opaque_backdrop() const { return opaque_backdrop_; }
    void set_paint_origin(int x, int y) {
        paint_origin_x_ = x;
        paint_origin_y_ = y;
        note_change();
    }

protected:
    // Derived windows set these directly.
    unsigned char min_size_ = 0;
    int min_width_ = 0;
    int min_height_ = 0;

private:
    struct zWindowClassDeleter {
        void operator()(zWindowClass* window_class) const;
    };
    using zOwnClass = std::unique_ptr<zWindowClass, zWindowClassDeleter>;
    zWindow(zOwnClass own_class, int x, int y, int width, int height);
    bool has_gdi_surface() const;
    bool backdrop_covers_surface();
    void invalidate_drawable(zDrawBase* drawable);
    void note_change();
    void detach_children();
    bool owns_parts() const { return owns_parts_; }

    zTimer frame_timer_;
    unsigned char in_tick_ = 0;
    std::uint32_t last_tick_time_ = 0;
    zDrawGroup root_;
    zSurfaceBase* surface_ = nullptr;
    unsigned char resized_ = 0;
    unsigned char moved_ = 0;
    zDynamicArray children_;
    int paint_origin_x_ = 0;
    int paint_origin_y_ = 0;
    unsigned char auto_render_ = 1;
    int icon_ = 0;
    bool owns_parts_ = true;
    bool opaque_backdrop_ = false;
    // Frame bookkeeping: what the last frame saw.
    bool changed_ = true;
    bool frame_asked_ = false;
    std::uint32_t frame_deadline_ = 0;
    std::uint64_t seen_messages_ = 0;
    std::uint64_t frame_count_ = 0;
};
