/*
 * Draws a column of items with a mark beside each one and turns mouse and Enter key input into
 * presses, clicks and a new choice. place measures marks and items and sets the offsets and hit
 * rectangles that drawing and hit testing then use. A mouse release goes through release,
 * set_selected and set_state to on_change, which runs the stored function object. Handlers along
 * that path may delete the radio and its controllers, so code that continues after such a call
 * first checks a token taken before it.
 */
#include "gadgets/radio.h"

#include <algorithm>

#include "foundation/class_registry.h"
#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "graphics/surface_base.h"

// The first number in each line equals the class_id that the class declares: 285 for the radio,
// 286 for its mouse control, 287 for its keyboard control.
VX_REGISTER_CLASS(285, 268);
VX_REGISTER_CLASS(286, 269);
VX_REGISTER_CLASS(287, 270);

namespace {

constexpr int no_drag_image = 2;

}  // namespace

// ---- zRadio

zRadio::zRadio(const zIndexCollectionBase& items, zDrawBase* selected_mark,
               zDrawBase* unselected_mark, int x, int y)
    : x_(x), y_(y), selected_mark_(selected_mark), unselected_mark_(unselected_mark) {
    items_.add_all(items);
    items_.set_parent(this);
    for (zDrawBase* mark : {selected_mark_, unselected_mark_}) {
        // Either mark may be null; the layout and drawing code then skips it.
        if (mark == nullptr) continue;
        children_.add(mark);
        mark->set_parent(this);
    }
    create_controls();
}

zRadio::zRadio(const zRadio& other)
    : zGadgetBase(other),
      x_(other.x_),
      y_(other.y_),
      spacing_(other.spacing_),
      mark_column_(other.mark_column_),
      item_offset_(other.item_offset_),
      mark_offset_(other.mark_offset_),
      state_(other.state_),
      items_(other.items_),
      selected_mark_(other.selected_mark_),
      unselected_mark_(other.unselected_mark_),
      margin_(other.margin_),
      hit_rectangles_(other.hit_rectangles_) {
    items_.set_parent(this);
    // The marks are shared, so they keep their parent: the original radio.
    for (zDrawBase* mark : {selected_mark_, unselected_mark_})
        if (mark != nullptr) children_.add(mark);
    // Copied rather than shared because each radio retires its own function object in its
    // destructor.
    if (other.on_change_ != nullptr) on_change_ = other.on_change_->copy_new();
    create_controls();
}

zRadio::~zRadio() {
    delete mouse_;
    delete keyboard_;
    // The marks outlive the radio. A copied radio leaves them parented to the original, so the
    // parent is cleared only where it is this radio.
    for (zDrawBase* mark : {selected_mark_, unselected_mark_})
        if (mark != nullptr && mark->get_parent() == this) mark->set_parent(nullptr);
    // Retired rather than deleted, since this destructor may have been reached from inside that
    // very function object.
    functions_.retire(on_change_);
    on_change_ = nullptr;
}

zString zRadio::get_class_name() const {
    return zString("zRadio");
}

zObjectBase* zRadio::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zRadio");
    return new zRadio(*this);
}

void zRadio::create_controls() {
    if (mouse_ != nullptr) return;  // built once
    mouse_ = new zRadioMouse(this);
    keyboard_ = new zRadioKeyboard(this);
    attach_controller(mouse_);
    attach_controller(keyboard_);
}

// Gives the union of the item group's bounds and the hit rectangles, in the radio's own
// coordinates. With neither present it returns false and four zeros, so get_bounds then reports an
// empty box at the radio's position.
bool zRadio::local_bounds(int& left, int& top, int& right, int& bottom) const {
    bool any = false;
    if (items_.get_count() > 0) {
        items_.get_bounds(left, top, right, bottom);
        any = true;
    }
    for (const zRectangle& r : hit_rectangles_) {
        if (!any) {
            left = r.get_left(), top = r.get_top(), right = r.get_right(), bottom = r.get_bottom();
            any = true;
            continue;
        }
        left = std::min(left, r.get_left());
        top = std::min(top, r.get_top());
        right = std::max(right, r.get_right());
        bottom = std::max(bottom, r.get_bottom());
    }
    if (!any) left = top = right = bottom = 0;
    return any;
}

void zRadio::get_bounds(int& left, int& top, int& right, int& bottom) const {
    local_bounds(left, top, right, bottom);
    left += x_;
    right += x_;
    top += y_;
    bottom += y_;
}

void zRadio::get_position(int& x, int& y) const {
    x = x_;
    y = y_;
}

int zRadio::get_width() const {
    return items_.get_width() + 2 * margin_;
}

int zRadio::get_height() const {
    return items_.get_height() + 2 * margin_;
}

zSurfaceBase* zRadio::get_surface() const {
    // The surface last given to place wins; before any placement the base class answers.
    return surface_ != nullptr ? surface_ : zGadgetBase::get_surface();
}

int zRadio::mark_height() const {
    int height = 0;
    for (zDrawBase* mark : {selected_mark_, unselected_mark_})
        if (mark != nullptr) height = std::max(height, mark->get_height());
    return height;
}

void zRadio::place(zSurfaceBase* surface, bool attach) {
    surface_ = surface;
    mark_column_ = 0;
    for (zDrawBase* mark : {selected_mark_, unselected_mark_}) {
        if (mark == nullptr) continue;
        if (attach)
            mark->attach_surface(surface);
        else
            mark->set_surface(surface);
        // The column fits the wider mark plus the gap: marks 12 and 10 wide with a spacing of 4
        // give 16.
        mark_column_ = std::max(mark_column_, mark->get_width() + spacing_);
    }
    if (attach)
        items_.attach_surface(surface);
    else
        items_.set_surface(surface);
    const int marks = mark_height();
    const zDrawBase* first = items_.get_at(0);
    // The first item alone decides the vertical offsets, which then apply to all the rows. Without
    // items the mark height stands in, so both offsets become 0.
    const int item = first != nullptr ? first->get_height() : marks;
    // The shorter of the two is moved down to centre it on the taller. Marks 20 high and an item
    // 12 high give an item offset of 4 and no mark offset; an item 30 high gives a mark offset of
    // 5 instead.
    item_offset_ = item < marks ? (marks - item) / 2 : 0;
    mark_offset_ = marks < item ? (item - marks) / 2 : 0;
    items_.set_position(mark_column_, item_offset_);

    const int mark_width = selected_mark_ != nullptr ? selected_mark_->get_width() : 0;
    // Rebuilt from nothing, since place can run more than once and the rectangles must match the
    // items by index.
    hit_rectangles_.clear();
    for (zUInt32 i = 0; i < items_.get_count(); ++i) {
        int left, top, right, bottom;
        // These bounds leave out the group's own shift by mark_column_. On attach the rectangle
        // therefore starts where the mark is drawn and covers the selected mark's width, so that a
        // click on the mark counts for its item.
        items_.get_at(i)->get_bounds(left, top, right, bottom);
        if (attach)
            hit_rectangles_.emplace_back(left, top, left + mark_width, top + marks);
        else
            hit_rectangles_.emplace_back(left, top, right, bottom);
    }
}

bool zRadio::attach_surface(zSurfaceBase* surface) {
    place(surface, true);
    return true;
}

void zRadio::set_surface(zSurfaceBase* surface) {
    place(surface, false);
}

void zRadio::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

void zRadio::set_size(int, int) {}

// Takes a point in the parent's coordinates. The items are asked first, and the hit rectangles
// after them.
zDrawBase* zRadio::item_at(int x, int y) const {
    const int local_x = x - x_;
    const int local_y = y - y_;
    int index = 0;
    if (zDrawBase* item = items_.find_child_at(local_x, local_y, index)) return item;
    // The rectangles are empty until place has run, so the shorter of the two counts limits the
    // loop.
    const zUInt32 count = std::min<zUInt32>(items_.get_count(), hit_rectangles_.size());
    for (zUInt32 i = 0; i < count; ++i)
        if (hit_rectangles_[i].contains(local_x, local_y)) return items_.get_at(i);
    return nullptr;
}

bool zRadio::hit_test(int x, int y) const {
    return item_at(x, y) != nullptr;
}

void zRadio::draw(zSurfaceBase& surface, int argument) {
    // From here to the matching pop, drawing uses the radio's own coordinates; each push needs its
    // pop or later drawing would be displaced.
    surface.push_origin_relative(x_, y_);
    draw_marks(surface, argument);
    draw_items(surface, argument);
    int left, top, right, bottom;
    // An empty radio has no bounds and so gets no focus frame. Bounds from 0,0 to 80,40 with a
    // margin of 2 give a frame at -2,-2 that is 84 by 44.
    if (has_keyboard_focus() && local_bounds(left, top, right, bottom)) {
        surface.push_origin_relative(left - margin_, top - margin_);
        draw_focus(right - left + 2 * margin_, bottom - top + 2 * margin_, surface);
        surface.pop_origin();
    }
    surface.pop_origin();
}

void zRadio::draw_items(zSurfaceBase& surface, int argument) {
    items_.draw(surface, argument);
}

void zRadio::draw_marks(zSurfaceBase& surface, int argument) {
    for (zUInt32 i = 0; i < items_.get_count(); ++i) {
        zDrawBase* mark = i == state_ ? selected_mark_ : unselected_mark_;
        if (mark == nullptr) continue;
        const zDrawBase* item = items_.get_at(i);
        // The item's position is used without the group's shift, which puts the mark in the column
        // to the left of the item.
        surface.push_origin_relative(item->get_x(), item->get_y() + mark_offset_);
        mark->draw(surface, argument);
        surface.pop_origin();
    }
}

void zRadio::draw_focus(int width, int height, zSurfaceBase& surface) {
    surface.set_line_style(0xCCCC);
    surface.set_colour(zColour::highlight_colour);
    surface.rectangle(0, 0, width, height);
    // The line style belongs to the surface, so it is put back before anything else is drawn on
    // it.
    surface.set_line_style(z_solid_line);
}

// Called again for each repeat while a button or key is held: on_first_press runs once per hold,
// on_press on each call. The flag is set before the handler, so a nested press does not count as a
// first one.
void zRadio::press() {
    if (!pressed_) {
        pressed_ = true;
        // Taken before the handler, which may delete the radio; after that not even on_press may
        // be called.
        auto still = functions_.alive();
        on_first_press(state_);
        if (!still) return;
    }
    on_press(state_);
}

void zRadio::release(bool cancel) {
    if (!pressed_) return;
    // Cleared before on_click, so a release made from within the handler returns at once and no
    // second click follows.
    pressed_ = false;
    if (!cancel) on_click(state_);
}

void zRadio::hide() {
    reset_press();
    zGadgetBase::hide();
}

void zRadio::reset_press() {
    // The controllers forget their hold before the release, so that a later tick, button release
    // or key release cannot carry on with the cancelled press.
    if (mouse_ != nullptr) mouse_->forget_hold();
    if (keyboard_ != nullptr) keyboard_->forget_hold();
    release(true);
}

void zRadio::set_state(zUInt32 index) {
    // In a radio without items even index 0 is refused.
    if (index >= items_.get_count())
        throw zSimpleEx(
            zString("zRadio::set_state: specified state value exceeds item count in the Radio"), 1);
    if (index == state_) return;
    // Stored before on_change, because the function object reads the new choice through get_state.
    // Choosing the current item again runs nothing.
    state_ = index;
    on_change(index);
}

void zRadio::set_selected(zDrawBase* item) {
    const zDynamicArray& items = items_.get_children();
    for (zUInt32 i = 0; i < items.length(); ++i) {
        // Items are matched by address, and the matching position becomes the state.
        if (items.get(i) == item) {
            set_state(i);
            return;
        }
    }
    throw zSimpleEx(zString("zRadio::set_selected: specified drawbase does not exist in the Radio"),
                    1);
}

void zRadio::set_change_callback(const zFuncBase* function) {
    zFuncBase* old = on_change_;
    // The new copy is made and installed before the old object is retired. A function object can
    // thus replace itself while it runs: the old one is then kept until its run ends.
    on_change_ = function != nullptr ? function->copy_new() : nullptr;
    functions_.retire(old);
}

void zRadio::on_change(zUInt32) {
    // The result of run can be ignored, since nothing here touches the radio afterwards.
    functions_.run(on_change_);
}

void zRadio::on_first_press(zUInt32) {}

void zRadio::on_press(zUInt32) {}

void zRadio::on_click(zUInt32) {}

// ---- zRadioMouse

zRadioMouse::zRadioMouse(zRadio* radio)
    : zMouseControl(radio, radio, no_drag_image, false, zMouse::no_cursor) {}

zRadioMouse::zRadioMouse(const zRadioMouse& other)
    : zMouseControl(other),
      holding_(other.holding_),
      pressed_(other.pressed_),
      countdown_(other.countdown_) {}

zString zRadioMouse::get_class_name() const {
    return zString("zRadioMouse");
}

zObjectBase* zRadioMouse::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zRadioMouse");
    return new zRadioMouse(*this);
}

// Handles the real button press and also the repeats that on_tick makes. holding_ lasts while the
// button is down, whereas pressed_ follows whether the pointer is over an item: sliding off
// cancels the press, and a later tick over an item presses again.
void zRadioMouse::on_left_down(int x, int y) {
    zRadio* owner = radio();
    if (owner == nullptr) return;
    if (!holding_) {
        countdown_ = static_cast<std::uint32_t>(zKeyboard::get_repeat_delay());
        holding_ = true;
    }
    if (owner->hit_test(x, y)) {
        // Set before the call, because press may delete the radio and this controller with it.
        pressed_ = true;
        owner->press();
    } else if (pressed_) {
        pressed_ = false;
        owner->release(true);
    }
}

void zRadioMouse::on_tick(std::uint32_t elapsed) {
    if (!holding_ || radio() == nullptr) return;
    // Counts down to the next repeat, with at most one repeat per tick. With 30 ms left, 50
    // elapsed and an interval of 100, the tick repeats and leaves 80. With an interval of 10 the
    // sum of 40 is below 50, so the unsigned count is set to 0 instead of wrapping.
    if (countdown_ >= elapsed) {
        countdown_ -= elapsed;
        return;
    }
    countdown_ += static_cast<std::uint32_t>(zKeyboard::get_repeat_interval());
    countdown_ = countdown_ < elapsed ? 0 : countdown_ - elapsed;
    int x = 0, y = 0;
    zMouse::get_position(x, y, true);
    // on_left_down expects the radio's parent coordinates, so the pointer position is converted
    // first.
    radio()->window_to_parent(x, y);
    on_left_down(x, y);
}

void zRadioMouse::on_left_up(int x, int y) {
    zRadio* owner = radio();
    const bool was_pressed = pressed_;
    // Cleared before release, whose click handler may deactivate or delete this controller.
    pressed_ = holding_ = false;
    if (owner == nullptr || !was_pressed) return;
    // Looked up before the handler runs. The item under the pointer at release is chosen, even if
    // the press began on another; off the items the click is still reported but the choice stays.
    zDrawBase* item = owner->item_at(x, y);
    auto still = zInputRef<zRadioMouse>(this);
    // on_click therefore sees the old state; the new choice follows only if this controller
    // outlived the handler.
    owner->release(false);
    if (item != nullptr && still.get() != nullptr) owner->set_selected(item);
}

void zRadioMouse::on_deactivate() {
    // release can lead to this controller's deletion, and the base call below would then use a
    // dead object.
    zInputRef<zRadioMouse> self(this);
    if (zRadio* owner = radio(); owner != nullptr && (pressed_ || holding_)) {
        pressed_ = holding_ = false;
        owner->release(true);
        if (self.get() == nullptr) return;
    }
    zMouseControl::on_deactivate();
}

// ---- zRadioKeyboard

zRadioKeyboard::zRadioKeyboard(zRadio* radio) : zKeyboardControl(radio, radio, false) {}

zRadioKeyboard::zRadioKeyboard(const zRadioKeyboard& other)
    : zKeyboardControl(other), entered_(other.entered_) {}

zString zRadioKeyboard::get_class_name() const {
    return zString("zRadioKeyboard");
}

zObjectBase* zRadioKeyboard::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zRadioKeyboard");
    return new zRadioKeyboard(*this);
}

void zRadioKeyboard::on_key_down(unsigned key, bool) {
    zRadio* owner = radio();
    if (owner == nullptr) return;
    if (key == vxp::vk::enter) {
        // Key repeats come through here too, so holding Enter calls press again each time.
        entered_ = true;
        owner->press();
    } else if (key == vxp::vk::escape && entered_) {
        // After Escape the coming release of Enter finds entered_ false and makes no click.
        entered_ = false;
        owner->release(true);
    }
}

void zRadioKeyboard::on_key_up(unsigned key) {
    zRadio* owner = radio();
    if (owner == nullptr || key != vxp::vk::enter || !entered_) return;
    entered_ = false;
    // Reports a click but leaves the choice as it is, unlike a mouse release.
    owner->release(false);
}

void zRadioKeyboard::on_deactivate() {
    zInputRef<zRadioKeyboard> self(this);
    // Tests the radio's own press rather than entered_, so losing the focus also cancels a press
    // made with the mouse.
    if (zRadio* owner = radio(); owner != nullptr && owner->is_pressed()) {
        owner->reset_press();
        if (self.get() == nullptr) return;
    }
    entered_ = false;
    zKeyboardControl::on_deactivate();
}
