/*
 * Keeps an integer within a range and shows it as a thumb on a horizontal or vertical track.
 * Positions are worked out along and across the axis, then swapped into x and y. The controllers
 * change the value through store_value, which reports each step to on_value_changed, and call
 * on_change once when the press or key ends; set_value does both at once. Drawing also advances
 * the stepping towards a held pointer, so it can change the value. Listeners may delete the
 * slider, so callers keep its shared life flag and test it before going on.
 */
#include "gadgets/slider.h"

#include <algorithm>
#include <cstdint>

#include "foundation/class_registry.h"
#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "graphics/surface_base.h"
#include "platform/window_system.h"

VX_REGISTER_CLASS(262, 268);
VX_REGISTER_CLASS(271, 269);
VX_REGISTER_CLASS(272, 270);

namespace {

// The thumb's size along the axis; across it the size follows the slider's thickness.
constexpr int thumb_along = 5;
constexpr int track_step_ms = 100;

// Widened so that a large range times a long travel cannot overflow.
int scale(int a, int b, int divisor) {
    // The division drops the fraction: scale(50, 95, 100) is 47.
    return static_cast<int>(static_cast<std::int64_t>(a) * b / divisor);
}

}  // namespace

// ---------------------------------------------------------------- zSlider

zSlider::zSlider() {
    make_controllers();
}

zSlider::zSlider(int x, int y, int width, int height, int value, int minimum, int maximum, int step,
                 int page, bool horizontal, int tick_style)
    : x_(x),
      y_(y),
      length_(horizontal ? width : height),
      thickness_(horizontal ? height : width),
      value_(value),
      minimum_(minimum),
      maximum_(std::max(minimum, maximum)),
      step_(step),
      page_(page),
      horizontal_(horizontal),
      tick_style_(tick_style) {
    // Runs after the maximum has been raised to at least the minimum, which clamp relies on.
    value_ = clamp(value_);
    make_controllers();
}

zSlider::zSlider(const zSlider& other)
    : zGadgetBase(other),
      x_(other.x_),
      y_(other.y_),
      length_(other.length_),
      thickness_(other.thickness_),
      value_(other.value_),
      minimum_(other.minimum_),
      maximum_(other.maximum_),
      step_(other.step_),
      page_(other.page_),
      horizontal_(other.horizontal_),
      tick_style_(other.tick_style_),
      listener_(other.listener_) {
    // The copy takes the value, the layout and the listener, but gets controllers of its own,
    // since each slider deletes its pair.
    make_controllers();
}

zSlider::~zSlider() {
    *alive_ = false;
    // The life flag has already fallen here, so whoever holds it sees that the slider and these
    // controllers are going.
    delete mouse_;
    delete keyboard_;
}

void zSlider::make_controllers() {
    mouse_ = new zSliderMouse(this);
    keyboard_ = new zSliderKeyboard(this);
    attach_controller(mouse_);
    attach_controller(keyboard_);
}

zString zSlider::get_class_name() const {
    return zString("zSlider");
}

zObjectBase* zSlider::new_instance(int copy) const {
    if (copy == 1) return new zSlider(*this);
    // A value other than 1 gives a default slider, not an error as in the two controllers.
    return new zSlider();
}

void zSlider::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + (horizontal_ ? length_ : thickness_);
    bottom = y_ + (horizontal_ ? thickness_ : length_);
}

void zSlider::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

void zSlider::set_size(int width, int height) {
    // The value stays as it is, and the thumb moves because its place is computed from the length
    // whenever it is needed.
    length_ = horizontal_ ? width : height;
    thickness_ = horizontal_ ? height : width;
}

int zSlider::clamp(int value) const {
    // std::clamp needs the lower limit not to exceed the upper. The full constructor and
    // set_slider_range keep this by raising the maximum to the minimum.
    return std::clamp(value, minimum_, maximum_);
}

int zSlider::travel() const {
    // A slider shorter than its thumb has a negative raw travel: length 3 gives -2, which becomes
    // 0 here. A length of 100 gives 95.
    return std::max(0, get_travel());
}

int zSlider::get_travel() const {
    int width = 0;
    int height = 0;
    get_thumb_size(width, height);
    return length_ - (horizontal_ ? width : height);
}

int zSlider::get_track_width() const {
    return thickness_ / 3;
}

int zSlider::get_tick_length() const {
    // Zero or less for a thickness below 9, in which case draw_tick draws nothing. A thickness of
    // 24 gives a track 8 wide and ticks 6 long.
    return thickness_ / 3 - 2;
}

void zSlider::get_thumb_size(int& width, int& height) const {
    width = horizontal_ ? thumb_along : thickness_ / 2;
    height = horizontal_ ? thickness_ / 2 : thumb_along;
}

void zSlider::on_change(int) {}

void zSlider::on_value_changed(int value) {
    if (listener_) {
        // The listener may replace itself or delete the slider.
        auto listener = listener_;
        listener(value);
    }
}

void zSlider::set_value(int value) {
    value = clamp(value);
    if (value == value_) return;
    value_ = value;
    // Taken before the listener runs, as alive_ itself cannot be read once the slider is deleted.
    std::shared_ptr<const bool> alive = alive_;
    on_value_changed(value_);
    if (!*alive) return;
    // Passes the current value_, which the listener may have changed again.
    on_change(value_);
}

void zSlider::set_slider_range(int maximum) {
    maximum_ = std::max(minimum_, maximum);
    // A step in progress must not head for a value outside the new range.
    if (target_ > maximum_) target_ = maximum_;
    // Pulls the value into the new range: 80 with a new maximum of 50 becomes 50. on_value_changed
    // hears of it, on_change does not.
    store_value(value_);
}

void zSlider::set_slider_page(int step) {
    step_ = step;
}

// Returns false only when the listener deleted the slider. An unchanged value, such as a step past
// a limit already reached, returns true without a notification.
bool zSlider::store_value(int value) {
    value = clamp(value);
    if (value == value_) return true;
    value_ = value;
    std::shared_ptr<const bool> alive = alive_;
    on_value_changed(value_);
    return *alive;
}

// ---- geometry

zSlider::Box zSlider::get_track_box() const {
    int t = travel();
    int width = get_track_width();
    // Half the thumb's length is left free at each end, so the thumb stays inside the slider. With
    // length 100 and travel 95 the track starts 2 in.
    int along = start_along() + (length_ - t) / 2;
    int across = start_across() + (thickness_ - width) / 2;
    if (horizontal_) return {along, across, t, width};
    return {across, along, width, t};
}

void zSlider::get_thumb_centre(int& x, int& y) const {
    int t = travel();
    int range = maximum_ - minimum_;
    int along = start_along() + (length_ - t) / 2;
    // An empty range would divide by zero, so the thumb then stays at the start. Value 50 in 0 to
    // 100 with travel 95 adds 47 to the 2 before the track, giving 49.
    if (range > 0) along += scale(value_ - minimum_, t, range);
    int across = start_across() + thickness_ / 2;
    x = horizontal_ ? along : across;
    y = horizontal_ ? across : along;
}

zSlider::Box zSlider::get_thumb_box() const {
    int cx = 0;
    int cy = 0;
    get_thumb_centre(cx, cy);
    int width = 0;
    int height = 0;
    get_thumb_size(width, height);
    // The extents are rounded down to even numbers, the same halves on both sides of the centre: a
    // thumb 5 long spans 4, from 2 before the centre to 2 after it. draw_thumb adds one for the
    // last pixel.
    return {cx - width / 2, cy - height / 2, width / 2 * 2, height / 2 * 2};
}

int zSlider::value_at(int x, int y) const {
    int t = travel();
    // Without travel there is nothing to divide by, so the minimum is returned.
    if (t == 0) return minimum_;
    Box track = get_track_box();
    int offset = horizontal_ ? x - track.left : y - track.top;
    // Not clamped here: an offset of -20 on a travel of 95 and a range of 0 to 100 gives -21,
    // which store_value brings back to 0 during a drag.
    return minimum_ + scale(maximum_ - minimum_, offset, t);
}

bool zSlider::is_before_thumb(int x, int y) const {
    Box thumb = get_thumb_box();
    return horizontal_ ? x < thumb.left : y < thumb.top;
}

// ---- tracking

void zSlider::start_tracking(int target) {
    // A new target during a hold keeps the clock running, so moving the pointer does not delay the
    // next step.
    if (!tracking_) track_time_ = 0;
    tracking_ = true;
    target_ = target;
}

void zSlider::step_tracking(int elapsed) {
    if (!tracking_) return;
    // Time is gathered until it passes the limit, and the next call takes the step. Draws 40 ms
    // apart gather 40, 80 and 120; the fourth steps and leaves 20.
    if (track_time_ <= track_step_ms) {
        track_time_ += elapsed;
        return;
    }
    track_time_ -= track_step_ms;
    int value = value_;
    // The step is cut short at the target: from 48 with step 5 and target 50 the value becomes 50,
    // not 53. At the target store_value finds no change.
    if (value < target_)
        value = std::min(value + step_, target_);
    else if (value > target_)
        value = std::max(value - step_, target_);
    store_value(value);
}

// ---- drawing

void zSlider::draw(zSurfaceBase& surface, int elapsed) {
    std::shared_ptr<const bool> alive = alive_;
    step_tracking(elapsed);
    // The step above may have run a listener that deleted the slider.
    if (!*alive) return;

    int left, top, right, bottom;
    get_bounds(left, top, right, bottom);
    int t = travel();
    draw_track((left + right) / 2, (top + bottom) / 2, t, surface, elapsed);

    if (tick_style_ != tick_none) {
        Box track = get_track_box();
        int start = horizontal_ ? track.left : track.top;
        // The two points of a tick: before and after the track, across the axis.
        auto tick_at = [&](int along) {
            if (horizontal_)
                draw_tick(along, track.top - 2, along, track.top + track.height + 1, surface);
            else
                draw_tick(track.left - 2, along, track.left + track.width + 1, along, surface);
        };
        // A page of 0 or less gives no inner ticks and avoids the division. Range 100 with page 30
        // gives 3 intervals, spread evenly over the travel: with 95 the inner ticks stand at 31
        // and 63.
        int intervals = page_ > 0 ? (maximum_ - minimum_) / page_ : 0;
        tick_at(start);
        for (int k = 1; k < intervals; ++k) tick_at(start + scale(k, t, intervals));
        // One less than the travel, so the end tick stands on the track's last pixel.
        tick_at(start + t - 1);
    }

    int cx = 0;
    int cy = 0;
    get_thumb_centre(cx, cy);
    draw_thumb(cx, cy, has_active_controller(), surface, elapsed);
}

namespace {

// A box with light top and left edges and dark bottom and right ones.
void edge_box(zSurfaceBase& surface, int left, int top, int width, int height) {
    if (width <= 0 || height <= 0) return;
    surface.set_colour(zColour::button_highlight_colour);
    surface.horizontal_line(left, top, width);
    surface.vertical_line(left, top, height);
    // The dark edges are drawn second and so own the two corners they share with the light ones.
    surface.set_colour(zColour::button_shadow_colour);
    surface.horizontal_line(left, top + height - 1, width);
    surface.vertical_line(left + width - 1, top, height);
}

}  // namespace

void zSlider::draw_track(int x, int y, int travel, zSurfaceBase& surface, int) {
    int width = get_track_width();
    int along = horizontal_ ? x : y;
    int across = horizontal_ ? y : x;
    // Rounding half the travel up matches get_track_box: centre 50 and travel 95 give 2 in both.
    int start = along - (travel + 1) / 2;
    int side = across - width / 2;
    int left = horizontal_ ? start : side;
    int top = horizontal_ ? side : start;
    int w = horizontal_ ? travel : width;
    int h = horizontal_ ? width : travel;
    if (w <= 0 || h <= 0) return;
    surface.set_colour(zColour::window_text_colour);
    surface.fill_rectangle(left, top, w, h);
    edge_box(surface, left, top, w, h);
}

void zSlider::draw_thumb(int x, int y, bool highlighted, zSurfaceBase& surface, int) {
    int width = 0;
    int height = 0;
    get_thumb_size(width, height);
    int left = x - width / 2;
    int top = y - height / 2;
    // Made odd so that the centre falls on a pixel: 5 stays 5 and 12 becomes 13.
    width = width / 2 * 2 + 1;
    height = height / 2 * 2 + 1;
    surface.set_colour(zColour::button_face_colour);
    surface.fill_rectangle(left, top, width, height);
    if (highlighted) {
        surface.set_colour(zColour::highlight_colour);
        surface.set_line_style(0x3333);
        if (horizontal_)
            for (int i = 1; i < width - 1; ++i)
                surface.vertical_line(left + i, top + 1, height - 2);
        else
            for (int i = 1; i < height - 1; ++i)
                surface.horizontal_line(left + 1, top + i, width - 2);
        // Restored before edge_box, whose edges would otherwise take the highlight's line style.
        surface.set_line_style(z_solid_line);
    }
    edge_box(surface, left, top, width, height);
}

void zSlider::draw_tick(int x1, int y1, int x2, int y2, zSurfaceBase& surface) {
    int length = get_tick_length();
    if (length <= 0) return;
    // Draws a light line and a dark one a pixel further on, which together form one tick.
    auto pair = [&](int x, int y, bool horizontal_line) {
        surface.set_colour(zColour::button_highlight_colour);
        if (horizontal_line)
            surface.horizontal_line(x, y, length);
        else
            surface.vertical_line(x, y, length);
        surface.set_colour(zColour::button_shadow_colour);
        if (horizontal_line)
            surface.horizontal_line(x, y + 1, length);
        else
            surface.vertical_line(x + 1, y, length);
    };
    // A horizontal slider's ticks are vertical lines above and below the track.
    if (tick_style_ == tick_above || tick_style_ == tick_both) {
        // Starts length - 1 before the given point so that the tick ends on it: with length 6 and
        // y1 at 20 it covers 15 to 20.
        if (horizontal_)
            pair(x1, y1 - length + 1, false);
        else
            pair(x1 - length + 1, y1, true);
    }
    if (tick_style_ == tick_below || tick_style_ == tick_both) {
        if (horizontal_)
            pair(x2, y2, false);
        else
            pair(x2, y2, true);
    }
}

// ---------------------------------------------------------------- zSliderMouse

zSliderMouse::zSliderMouse(zSlider* slider)
    : zMouseControl(slider, slider, 2, false, zMouse::no_cursor), slider_(slider) {}

zSliderMouse::zSliderMouse(const zSliderMouse& other)
    : zMouseControl(other), slider_(other.slider_) {}

zString zSliderMouse::get_class_name() const {
    return zString("zSliderMouse");
}

zObjectBase* zSliderMouse::new_instance(int copy) const {
    if (copy == 1) return new zSliderMouse(*this);
    throw zSimpleEx(zString("zSliderMouse - data in new_instance not allocated"), 3);
}

void zSliderMouse::on_left_down(int x, int y) {
    pressed_ = true;
    // Remembered before any step, so that finish can tell whether the whole press changed the
    // value.
    start_value_ = slider_->get_value();
    // The thumb is tested before the track because it lies over it; a press there starts a drag
    // and changes nothing yet.
    if (slider_->get_thumb_box().contains(x, y)) {
        dragging_ = true;
        return;
    }
    if (!slider_->get_track_box().contains(x, y)) return;
    // The target is set before the first step is stored. That store comes last because its
    // listener may delete the slider and this controller.
    slider_->start_tracking(slider_->value_at(x, y));
    int step = slider_->get_step();
    int value = slider_->get_value();
    slider_->store_value(slider_->is_before_thumb(x, y) ? value - step : value + step);
}

void zSliderMouse::on_move(int x, int y) {
    if (!pressed_) return;
    if (!zMouse::is_pressed()) {
        // The press ended without a release reaching us (the capture was lost).
        finish();
        return;
    }
    if (dragging_) {
        slider_->store_value(slider_->value_at(x, y));
        return;
    }
    // Away from the track the stepping pauses, and it resumes with a new target when the pointer
    // returns.
    if (slider_->get_track_box().contains(x, y))
        slider_->start_tracking(slider_->value_at(x, y));
    else
        slider_->stop_tracking();
}

void zSliderMouse::on_left_up(int, int) {
    finish();
}

void zSliderMouse::on_deactivate() {
    zInputRef<zSliderMouse> self(this);
    // Either test failing means this controller may be gone, so the base class must not be called.
    if (!finish() || self.get() == nullptr) return;
    zMouseControl::on_deactivate();
}

bool zSliderMouse::finish() {
    // The fields are copied and reset before on_change, so a nested finish finds no press and
    // reports nothing twice.
    bool was_pressed = pressed_;
    int start = start_value_;
    pressed_ = false;
    dragging_ = false;
    start_value_ = no_start;
    if (!was_pressed) return true;
    slider_->stop_tracking();
    // A drag that ends on its starting value is not reported, though its steps were.
    if (start == no_start || start == slider_->get_value()) return true;
    // Held locally because on_change may delete the slider, and its destructor deletes this
    // controller too.
    std::shared_ptr<const bool> alive = slider_->life();
    slider_->on_change(slider_->get_value());
    return *alive;
}

// ---------------------------------------------------------------- zSliderKeyboard

zSliderKeyboard::zSliderKeyboard(zSlider* slider)
    : zKeyboardControl(slider, slider, false), slider_(slider) {}

zSliderKeyboard::zSliderKeyboard(const zSliderKeyboard& other)
    : zKeyboardControl(other), slider_(other.slider_) {}

zString zSliderKeyboard::get_class_name() const {
    return zString("zSliderKeyboard");
}

zObjectBase* zSliderKeyboard::new_instance(int copy) const {
    if (copy == 1) return new zSliderKeyboard(*this);
    throw zSimpleEx(zString("zSliderKeyboard - data in new_instance not allocated"), 3);
}

void zSliderKeyboard::on_key_down(unsigned key, bool) {
    // With a modifier held, the key is left alone.
    if (zKeyboard::get_modifiers() != 0) return;
    namespace vk = vxp::vk;
    int value = slider_->get_value();
    int step = slider_->get_step();
    int page = slider_->get_page();
    bool horizontal = slider_->is_horizontal();
    int next = 0;
    // The result may leave the range, since store_value clamps it: value 5 less a page of 10 gives
    // -5, stored as 0 when the minimum is 0.
    if (key == vk::page_up)
        next = value - page;
    else if (key == vk::page_down)
        next = value + page;
    else if (key == vk::end)
        next = slider_->get_maximum();
    else if (key == vk::home)
        next = slider_->get_minimum();
    else if ((horizontal && key == vk::left) || (!horizontal && key == vk::up))
        next = value - step;
    else if ((horizontal && key == vk::right) || (!horizontal && key == vk::down))
        next = value + step;
    else
        return;
    stepped_ = true;
    // Key repeats keep the first start value. Three steps from 50 to 53 thus give three
    // on_value_changed calls and a single on_change with 53 on release.
    if (start_value_ == no_start) start_value_ = value;
    slider_->store_value(next);
}

void zSliderKeyboard::on_key_up(unsigned) {
    // The release of whichever key ends the change; finish does nothing if no step was begun.
    finish();
}

void zSliderKeyboard::on_deactivate() {
    zInputRef<zSliderKeyboard> self(this);
    if (!finish() || self.get() == nullptr) return;
    zKeyboardControl::on_deactivate();
}

bool zSliderKeyboard::finish() {
    int start = start_value_;
    stepped_ = false;
    start_value_ = no_start;
    // Stepping away and back to the start is not reported through on_change.
    if (start == no_start || start == slider_->get_value()) return true;
    std::shared_ptr<const bool> alive = slider_->life();
    slider_->on_change(slider_->get_value());
    return *alive;
}
