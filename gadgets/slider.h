#pragma once
// zSlider: a horizontal or vertical track with a thumb standing for an integer
// value between a minimum and a maximum, with optional tick marks. The value
// moves by dragging the thumb, by holding the button on the track (the value
// walks towards the pressed point, one step per 100 ms of drawn time) and by
// the arrow, paging, Home and End keys.
//
// Two notices: on_value_changed after every change of the value (it calls the
// listener), and on_change once when an interaction (button or key release)
// ends with a value other than the one it started with.

#include <climits>
#include <functional>
#include <memory>

#include "ui/gadget_base.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"

class zSurfaceBase;
class zSlider;

class zSliderMouse : public zMouseControl {
public:
    static constexpr int class_id = 271;
    static constexpr int no_start = INT_MAX;

    explicit zSliderMouse(zSlider* slider);
    // The copy serves the same slider but is not one of its controllers.
    zSliderMouse(const zSliderMouse& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    void on_left_down(int x, int y) override;
    void on_move(int x, int y) override;
    void on_left_up(int x, int y) override;
    // Hidden, disabled or no longer hot while pressed: the press ends here.
    void on_deactivate() override;

    bool is_pressed() const { return pressed_; }
    bool is_dragging() const { return dragging_; }
    int get_start_value() const { return start_value_; }

private:
    // Ends the press as a release does; false when the slider went away in its report.
    bool finish();

    zSlider* slider_;
    bool pressed_ = false;
    bool dragging_ = false;
    int start_value_ = no_start;
};

class zSliderKeyboard : public zKeyboardControl {
public:
    static constexpr int class_id = 272;
    static constexpr int no_start = INT_MAX;

    explicit zSliderKeyboard(zSlider* slider);
    zSliderKeyboard(const zSliderKeyboard& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    void on_key_down(unsigned key, bool repeat) override;
    void on_key_up(unsigned key) override;
    // Losing the focus with a key down ends the step as a release does.
    void on_deactivate() override;

    bool is_stepped() const { return stepped_; }
    int get_start_value() const { return start_value_; }

private:
    bool finish();

    zSlider* slider_;
    bool stepped_ = false;
    int start_value_ = no_start;
};

class zSlider : public zGadgetBase {
public:
    static constexpr int class_id = 262;
    static constexpr int tick_none = 0;
    static constexpr int tick_above = 1;
    static constexpr int tick_below = 2;
    static constexpr int tick_both = 3;

    // The default slider: 180 x 30 at (0, 0), 0 to 100, step 1, page 10,
    // horizontal, ticks on both sides.
    zSlider();
    zSlider(int x, int y, int width, int height, int value, int minimum, int maximum, int step,
            int page, bool horizontal, int tick_style);
    // A copy has controllers of its own.
    zSlider(const zSlider& other);
    zSlider& operator=(const zSlider&) = delete;
    ~zSlider() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: the default slider.
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void draw(zSurfaceBase& surface, int elapsed) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;

    // ---- virtual operations added here, in slot order
    virtual void draw_track(int x, int y, int travel, zSurfaceBase& surface, int elapsed);
    virtual void draw_thumb(int x, int y, bool highlighted, zSurfaceBase& surface, int elapsed);
    virtual void draw_tick(int x1, int y1, int x2, int y2, zSurfaceBase& surface);
    virtual int get_travel() const;
    virtual int get_track_width() const;
    virtual int get_tick_length() const;
    virtual void get_thumb_size(int& width, int& height) const;
    virtual void on_change(int value);
    virtual void on_value_changed(int value);

    // ---- value and range

    // Clamped to the range; a change runs on_value_changed, then on_change.
    void set_value(int value);
    int get_value() const { return value_; }
    int get_minimum() const { return minimum_; }
    int get_maximum() const { return maximum_; }
    int get_step() const { return step_; }
    int get_page() const { return page_; }
    bool is_horizontal() const { return horizontal_; }
    int get_tick_style() const { return tick_style_; }
    // The new maximum (never below the minimum); a value outside it is pulled in.
    void set_slider_range(int maximum);
    // The step of the arrow keys and of the track.
    void set_slider_page(int step);

    template <class T>
    void set_change_callback(T* object, void (T::*member)(int)) {
        if (object == nullptr || member == nullptr) {
            listener_ = nullptr;
            return;
        }
        listener_ = [object, member](int value) { (object->*member)(value); };
    }

    // ---- geometry in parent coordinates
    struct Box {
        int left, top, width, height;
        // Edges included.
        bool contains(int x, int y) const {
            return x >= left && x <= left + width && y >= top && y <= top + height;
        }
    };
    Box get_track_box() const;
    Box get_thumb_box() const;
    // The thumb centre along the axis and across it.
    void get_thumb_centre(int& x, int& y) const;
    // The value under a point (not clamped).
    int value_at(int x, int y) const;
    // True when the point lies before the thumb (left of it, or above it).
    bool is_before_thumb(int x, int y) const;

    // ---- the held button on the track
    bool is_tracking() const { return tracking_; }
    int get_target() const { return target_; }
    int get_track_time() const { return track_time_; }
    void start_tracking(int target);
    void stop_tracking() { tracking_ = false; }
    // One step towards the target per 100 ms of drawn time.
    void step_tracking(int elapsed);

    // The clamped value stored, with on_value_changed when it changed; false
    // when the slider was deleted from inside the notice.
    bool store_value(int value);
    // False once the slider is gone; controllers ask it after every notice.
    std::shared_ptr<const bool> life() const { return alive_; }

    zSliderMouse* get_mouse() const { return mouse_; }
    zSliderKeyboard* get_keyboard() const { return keyboard_; }

private:
    void make_controllers();
    int clamp(int value) const;
    int travel() const;
    int start_along() const { return horizontal_ ? x_ : y_; }
    int start_across() const { return horizontal_ ? y_ : x_; }

    int x_ = 0;
    int y_ = 0;
    int length_ = 180;
    int thickness_ = 30;
    int value_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
    int step_ = 1;
    int page_ = 10;
    bool horizontal_ = true;
    int tick_style_ = tick_both;
    bool tracking_ = false;
    int track_time_ = 0;
    int target_ = 0;
    std::function<void(int)> listener_;

    zSliderMouse* mouse_ = nullptr;
    zSliderKeyboard* keyboard_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
