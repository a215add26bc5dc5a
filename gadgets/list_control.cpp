/*
 * Turns key presses and mouse events into calls on one list, which itself holds the selection, the
 * focus and the scroll position. A key is handled completely in one call, while a mouse action is
 * spread over several: the press records what was hit, moves set a scroll direction and speed,
 * ticks do the scrolling, and the release changes focus and selection. Changing the focus can run
 * code that shortens or destroys the list, so handlers that go on using it take its life flag
 * beforehand and test it afterwards.
 */
#include "gadgets/list_control.h"

#include <algorithm>
#include <memory>

#include "foundation/class_registry.h"
#include "gadgets/list.h"

VX_REGISTER_CLASS(273, 269);
VX_REGISTER_CLASS(274, 270);

namespace {

constexpr unsigned key_enter = 13;
constexpr unsigned key_space = 32;
constexpr unsigned key_page_up = 33;
constexpr unsigned key_page_down = 34;
constexpr unsigned key_end = 35;
constexpr unsigned key_home = 36;
constexpr unsigned key_left = 37;
constexpr unsigned key_up = 38;
constexpr unsigned key_right = 39;
constexpr unsigned key_down = 40;

// Modifiers are compared for equality, so a value other than these three matches no modifier
// branch.
constexpr int no_modifier = 0;
constexpr int shift_only = 1;
constexpr int ctrl_only = 2;
constexpr int widest_column = 32767;

// Both ends are included and may come in either order: 5 and 2 select rows 2, 3, 4 and 5, lowest
// first.
void select_range(zList& list, int from, int to) {
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) list.select(i);
}

}  // namespace

// ---------------------------------------------------------------- zListKeyboard

zListKeyboard::zListKeyboard(zList* list, int flag)
    : zKeyboardControl(list, list, false), list_(list), flag_(flag) {}

zListKeyboard::zListKeyboard(const zListKeyboard& other)
    : zKeyboardControl(other), list_(other.list_), flag_(other.flag_) {}

zString zListKeyboard::get_class_name() const {
    return zString("zListKeyboard");
}

// Only a copy (1) can be made, since a controller needs a list to act on; the copy works on the
// same list.
zObjectBase* zListKeyboard::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zListKeyboard");
    return new zListKeyboard(*this);
}

void zListKeyboard::on_key_down(unsigned key, bool) {
    zList* list = list_;
    if (get_owner() == nullptr || list == nullptr) return;
    // Keys need rows to move over and columns to show them.
    if (list->is_empty() || list->get_column_count() == 0) return;
    int modifiers = zKeyboard::get_modifiers();
    int focus = list->get_focus_index();
    int count = list->get_count();
    // Read before any branch clears the selection, because the Shift branches use these as the
    // fixed end of the new range.
    int lowest = list->get_first_selected_index();
    int highest = list->get_last_selected_index();
    std::shared_ptr<const bool> alive = list->life();
    // Focus, then select when it is still there.
    auto focus_select = [&](int i) {
        // The clamp has a valid range because an empty list returned earlier. The count is asked
        // again after the focus change, as a notice may have removed rows.
        i = std::clamp(i, 0, count - 1);
        list->set_focus(i);
        if (*alive && i < list->get_count()) list->select(i);
    };
    switch (key) {
        case key_enter:
            list->on_activate();
            return;
        case key_space:
            // Plain Space makes the same call as a click on the focused column's header.
            if (modifiers == no_modifier)
                list->set_focus_column(list->get_focus_column_index());
            else if (modifiers == ctrl_only)
                list->select_toggle(focus);
            return;
        // The page, Home and End keys ignore the modifiers, so with Shift they still select a
        // single row.
        case key_page_up: {
            list->clear_selection();
            int visible = list->get_visible_count();
            // The first press goes to the top visible row, the next ones a page further. With 10
            // rows visible from row 20, focus 25 goes to 20, then to 10; a focus of 6 already at
            // the top goes to 0.
            if (focus != list->get_first_visible())
                focus_select(list->get_first_visible());
            else
                focus_select(visible < focus ? focus - visible : 0);
            return;
        }
        case key_page_down: {
            list->clear_selection();
            int visible = list->get_visible_count();
            int last = list->get_last_visible_index();
            // With 10 rows visible, 29 the last of them and 100 items, focus 25 goes to 29, then
            // to 39; from 95 it goes to 99. Counting at least one row keeps the key moving when no
            // whole row fits.
            if (last >= 0 && focus != last)
                focus_select(last);
            else
                focus_select(focus + visible < count ? focus + std::max(visible, 1) : count - 1);
            return;
        }
        case key_home:
            list->clear_selection();
            focus_select(0);
            return;
        case key_end:
            list->clear_selection();
            focus_select(count - 1);
            return;
        case key_left:
        case key_right: {
            int column = list->get_focus_column_index();
            bool left = key == key_left;
            if (modifiers == no_modifier) {
                int to = column + (left ? -1 : 1);
                if (to >= 0 && to < list->get_column_count()) list->set_focus_column(to);
            } else if (modifiers == ctrl_only) {
                zColumnBase* c = list->get_column(column);
                if (c == nullptr) return;
                int w = c->get_width();
                // Widths change by one pixel and stay from 3 to 32767: narrowing 4 or 1 gives 3,
                // and widening 1 gives 3 as well.
                if (left)
                    w = w <= 3 ? 3 : std::min(w - 1, widest_column);
                else
                    w = w < 2 ? 3 : std::min(w + 1, widest_column);
                c->set_width(w);
            }
            return;
        }
        case key_up: {
            if (focus <= 0) return;
            int target = focus - 1;
            // Shift extends upwards: with rows 3 to 5 selected and the focus on 3, the focus goes
            // to 2 and rows 2 to 5 are selected. With nothing selected, the range ends at the old
            // focus. Ctrl moves the focus alone, so that Ctrl+Space can then toggle a distant row.
            if (modifiers == no_modifier) {
                list->clear_selection();
                focus_select(target);
            } else if (modifiers == shift_only) {
                list->clear_selection();
                list->set_focus(target);
                if (!*alive) return;
                select_range(*list, target, highest >= 0 ? highest : focus);
            } else if (modifiers == ctrl_only) {
                list->set_focus(target);
            }
            return;
        }
        case key_down: {
            if (focus >= count - 1) return;
            int target = focus + 1;
            // The mirror of the Up key, anchored at the other end: rows 3 to 5 with the focus on 5
            // become rows 3 to 6.
            if (modifiers == no_modifier) {
                list->clear_selection();
                focus_select(target);
            } else if (modifiers == shift_only) {
                list->clear_selection();
                list->set_focus(target);
                if (!*alive) return;
                select_range(*list, target, lowest >= 0 ? lowest : focus);
            } else if (modifiers == ctrl_only) {
                list->set_focus(target);
            }
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------- zListMouse

zListMouse::zListMouse(zList* list, int flag)
    : zMouseControl(list, list, 2, true, zMouse::no_cursor), list_(list), flag_(flag) {}

zListMouse::zListMouse(const zListMouse& other)
    : zMouseControl(other),
      list_(other.list_),
      last_x_(other.last_x_),
      last_y_(other.last_y_),
      column_index_(other.column_index_),
      item_index_(other.item_index_),
      target_(other.target_),
      pressed_(other.pressed_),
      direction_(other.direction_),
      interval_(other.interval_),
      accumulated_(other.accumulated_),
      double_armed_(other.double_armed_),
      armed_index_(other.armed_index_),
      flag_(other.flag_) {}

zString zListMouse::get_class_name() const {
    return zString("zListMouse");
}

zObjectBase* zListMouse::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zListMouse");
    return new zListMouse(*this);
}

// The double-click fields are left alone, since the second press of a double click passes through
// here and must not disarm it.
void zListMouse::reset_press() {
    target_ = target_none;
    pressed_ = false;
    direction_ = scroll_none;
    interval_ = rest_interval;
    accumulated_ = 0;
}

// With the press dropped, later ticks stop scrolling and a late release changes nothing.
void zListMouse::on_deactivate() {
    reset_press();
    zMouseControl::on_deactivate();
}

void zListMouse::on_left_down(int x, int y) {
    last_x_ = x;
    last_y_ = y;
    zList* list = list_;
    if (get_owner() == nullptr || list->is_empty()) return;
    reset_press();
    int left, top, right, bottom;
    list->get_bounds(left, top, right, bottom);
    if (!list->hit_test(x, y)) return;
    int index = -1;
    if (list->hit_test_column(x, y, true, index) != nullptr) {
        target_ = target_header;
        pressed_ = true;
        column_index_ = index;
        return;
    }
    if (zObjectBase* item = list->hit_test_item(x, y, index)) {
        target_ = target_item;
        pressed_ = true;
        item_index_ = index;
        // Called last, so the press state is complete when the notice runs and nothing is read
        // after it.
        list->on_item_pressed(item);
    }
}

void zListMouse::on_left_up(int x, int y) {
    last_x_ = x;
    last_y_ = y;
    zList* list = list_;
    if (get_owner() == nullptr || !pressed_) {
        reset_press();
        return;
    }
    // Kept in a local because the reset clears it. Resetting before the list is called means
    // notices find no press in progress.
    int target = target_;
    reset_press();
    if (list->is_empty()) return;
    std::shared_ptr<const bool> alive = list->life();
    int index = -1;
    if (target == target_header) {
        if (list->hit_test_column(x, y, true, index) != nullptr) list->set_focus_column(index);
        return;
    }
    // The press only decides between header and row; the row acted on is the one under the
    // release.
    if (target != target_item || list->hit_test_item(x, y, index) == nullptr) return;
    int modifiers = zKeyboard::get_modifiers();
    int lowest = list->get_first_selected_index();
    if (modifiers == no_modifier) {
        list->clear_selection();
        // Armed on every plain click, so that a double click always follows one.
        double_armed_ = true;
        // Written before the focus changes, since only locals are used once the notices have run.
        armed_index_ = index;
        list->set_focus(index);
        if (*alive && index < list->get_count()) list->select(index);
    } else if (modifiers == shift_only) {
        double_armed_ = false;
        list->clear_selection();
        list->set_focus(index);
        // With row 3 as the old selection's start, Shift+click on row 7 selects 3 to 7 and on row
        // 1 selects 1 to 3; without a selection only the clicked row is taken.
        if (*alive) select_range(*list, index, lowest >= 0 ? lowest : index);
    } else if (modifiers == ctrl_only) {
        double_armed_ = false;
        list->set_focus(index);
        if (*alive && index < list->get_count()) list->select(index);
    }
}

void zListMouse::on_left_double(int x, int y) {
    last_x_ = x;
    last_y_ = y;
    zList* list = list_;
    if (get_owner() == nullptr || list->is_empty()) return;
    if (zKeyboard::get_modifiers() != no_modifier || !double_armed_) return;
    // Disarmed before activating, so one plain click allows one activation at most.
    double_armed_ = false;
    int index = -1;
    if (list->hit_test_item(x, y, index) != nullptr && index == armed_index_) list->on_activate();
}

void zListMouse::on_move(int x, int y) {
    last_x_ = x;
    last_y_ = y;
    if (!pressed_) {
        interval_ = rest_interval;
        return;
    }
    int left, top, right, bottom;
    list_->get_bounds(left, top, right, bottom);
    int direction = scroll_none;
    int distance = 0;
    // Top and bottom are tested before the sides, so a corner counts as vertical.
    if (y <= top + edge_margin) {
        direction = scroll_up;
        distance = top + edge_margin - y;
    } else if (y >= bottom - edge_margin) {
        direction = scroll_down;
        distance = y + edge_margin - bottom;
    } else if (x <= left + edge_margin) {
        direction = scroll_left;
    } else if (x >= right - edge_margin) {
        direction = scroll_right;
    }
    // The further past the edge, the shorter the time per row: with the top at 100, y 94 gives
    // distance 10 and an interval of 93 ms. The cap of 32 gives 16 ms at the fastest.
    distance = std::min(distance, 32);
    if (direction == direction_) {
        interval_ = std::max(1, static_cast<int>(rest_interval - distance * 3.5));
    } else {
        // A new direction starts at the resting speed without leftover time; the distance counts
        // from the next move in that direction.
        accumulated_ = 0;
        interval_ = rest_interval;
    }
    direction_ = direction;
}

void zListMouse::on_tick(std::uint32_t elapsed_ms) {
    if (!pressed_ || (direction_ != scroll_up && direction_ != scroll_down)) return;
    zList* list = list_;
    if (get_owner() == nullptr || list->is_empty()) return;
    accumulated_ += static_cast<int>(elapsed_ms);
    // The interval is at least 1, so the division is valid. The remainder is carried over: 40 ms
    // at an interval of 16 scrolls 2 rows and keeps 8 ms.
    int steps = accumulated_ / interval_;
    if (steps == 0) return;
    accumulated_ %= interval_;
    int first = list->get_first_visible();
    // Stops at a full last page: 100 items with 10 visible give row 90.
    int last_first = std::max(0, list->get_count() - list->get_visible_count());
    if (direction_ == scroll_up)
        first = std::max(0, first - steps);
    else
        first = std::min(last_first, first + steps);
    // When no row fits, the limit above equals the item count, so the index is held to the last
    // item.
    list->set_first_visible(std::min(first, list->get_count() - 1));
}
