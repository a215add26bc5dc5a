// The tree's mouse and keyboard controllers: clicks, latches, multiple
// selection, drag and drop with auto-scrolling, and keyboard navigation.

#include <algorithm>

#include "gadgets/tree.h"
#include "ui/keyboard.h"

namespace {

// Bit masks over zKeyboard::get_modifiers(), so both can be set at once; the code that picks a
// selection mode tests shift first, which makes shift win over ctrl.
constexpr int shift_down = 1;
constexpr int ctrl_down = 2;

enum : unsigned {
    key_enter = 13,
    key_space = 32,
    key_page_up = 33,
    key_page_down = 34,
    key_end = 35,
    key_home = 36,
    key_left = 37,
    key_up = 38,
    key_right = 39,
    key_down = 40,
    key_delete = 46,
};

}  // namespace

// ---------------------------------------------------------------- zTreeMouseControl

zTreeMouseControl::zTreeMouseControl(zTree* tree)
    : zMouseControl(tree, tree, 1, false, zMouse::no_cursor), tree_(tree) {}

// Touches the tree as well as the members, so a caller that has just run a report must check that
// the tree is alive before coming here.
void zTreeMouseControl::reset() {
    drop_target_ = nullptr;
    armed_item_ = nullptr;
    scroll_speed_ = 0;
    drop_mode_ = 0;
    drag_armed_ = false;
    dragging_ = false;
    pressed_ = false;
    dragged_.clear();
    tree_->clear_scroll_requests(true);
    tree_->clear_scroll_requests(false);
}

void zTreeMouseControl::forget(zObjectBase* item) {
    if (drop_target_ == item) {
        drop_target_ = nullptr;
        drop_mode_ = 0;
    }
    // Disarming goes with clearing the item: an armed drag with a null item would differ from the
    // row under the pointer and start at the next move.
    if (armed_item_ == item) {
        armed_item_ = nullptr;
        drag_armed_ = false;
    }
    dragged_.erase(std::remove(dragged_.begin(), dragged_.end(), item), dragged_.end());
}

void zTreeMouseControl::on_left_down(int x, int y) {
    const int modifiers = zKeyboard::get_modifiers();
    // Reports below can run code that deletes the tree; this flag outlives it and is tested before
    // the tree is touched again.
    auto alive = tree_->alive();
    zObjectBase* p = tree_->item_at(x, y, nullptr, false);
    if (p != nullptr) {
        if (tree_->is_drag_enabled() &&
            (p != tree_->get_at(0) || tree_->is_first_item_draggable())) {
            // Arming alone drags nothing; on_move starts the drag once the pointer leaves this
            // row.
            drag_armed_ = true;
            armed_item_ = p;
        }
        if (tree_->is_multi_select()) {
            if (!tree_->move_focus(p) || !alive) return;
            if (tree_->find_record(p) == nullptr) return;
            if ((modifiers & shift_down) != 0) {
                tree_->select(p, zTree::range, true);
            } else if ((modifiers & ctrl_down) != 0 && tree_->has_ctrl_toggles()) {
                tree_->select(p, zTree::toggle, true);
            } else if (!tree_->is_selected(p)) {
                // Reached only when the row is unselected. Pressing a row that is already selected
                // keeps the whole selection, so the group can be dragged; on_left_up reduces it to
                // the one row if no drag followed.
                tree_->select(p, zTree::single, true);
            }
        } else {
            // With single selection the focus waits for the release, where on_left_up moves it.
            tree_->set_pending_item(p);
            tree_->on_clicked(p);
            if (!alive) return;
            if (tree_->find_record(p) == nullptr) return;
            tree_->select(p, zTree::single, true);
        }
    }
    if (tree_->hit_test(x, y)) pressed_ = true;
}

// Sets the mode that on_left_up carries out: 0 moves nothing, 1 (upper half of a row) puts the
// items before the target, 2 (lower half) after it, 3 (middle third of a row that is not a leaf)
// makes them its subitems. The target stays set even when the mode is 0, so the mode has to be
// checked too.
void zTreeMouseControl::update_drop(int y) {
    bool upper = false;
    bool middle = false;
    zObjectBase* target = tree_->drop_position_at(y, upper, middle);
    drop_target_ = target;
    if (target == nullptr) {
        drop_mode_ = 0;
        return;
    }
    // Nothing is dropped onto itself or inside what is being dragged.
    zTreeItem* record = tree_->find_record(target);
    for (zObjectBase* item : dragged_) {
        zTreeItem* block = tree_->find_record(item);
        if (block != nullptr && tree_->inside_block(block, record)) {
            drop_mode_ = 0;
            return;
        }
    }
    if (!tree_->is_leaf(target) && middle) {
        drop_mode_ = 3;
    } else if (target == tree_->get_at(0) && !tree_->is_first_item_draggable()) {
        // An undraggable first item keeps its place: even its upper half counts as a drop after
        // it.
        drop_mode_ = 2;
    } else {
        drop_mode_ = upper ? 1 : 2;
    }
}

void zTreeMouseControl::on_move(int x, int y) {
    if (pressed_) {
        int left = 0, top = 0, right = 0, bottom = 0;
        tree_->get_bounds(left, top, right, bottom);
        const int m = tree_->get_edge_margin();
        // The speed grows by one for every 5 pixels past the margin and is never zero there. With
        // left + m = 20, x = 8 gives 12 / 5 + 1 = 3; with right - m = 200, x = 212 gives -12 / 5 -
        // 1 = -3.
        if (x < left + m) scroll_speed_ = (left + m - x) / 5 + 1;
        if (x > right - m) scroll_speed_ = (right - m - x) / 5 - 1;
        if (y < top + m) {
            tree_->add_scroll_request(false);
            tree_->clear_scroll_requests(true);
        } else if (y > bottom - m) {
            tree_->clear_scroll_requests(false);
            tree_->add_scroll_request(true);
        }
    }
    if (dragging_) update_drop(y);
    // Leaving the armed row for another row, or for no row at all, starts the drag; movement
    // within the row does not.
    if (drag_armed_ && tree_->item_at(x, y, nullptr, false) != armed_item_) {
        dragging_ = true;
        drag_armed_ = false;
        dragged_.clear();
        // A selected item inside another selected one moves with it.
        for (zTreeItem* record : tree_->get_records()) {
            // The records are in display order, so dragged_ is too, whatever order the items were
            // selected in; on_left_up relies on that.
            if (!record->selected) continue;
            bool covered = false;
            for (zTreeItem* r = record->superitem; r != nullptr && !covered; r = r->superitem)
                covered = r->selected;
            if (!covered) dragged_.push_back(record->item);
        }
        update_drop(y);
        // The report gets a copy because forget or reset may change dragged_ while it runs. It
        // comes last, so nothing is touched if the tree is deleted.
        std::vector<zObjectBase*> dragged = dragged_;
        tree_->on_drag_start(dragged);
    }
}

void zTreeMouseControl::on_left_up(int x, int y) {
    const int modifiers = zKeyboard::get_modifiers();
    auto alive = tree_->alive();
    if (!dragging_) {
        zObjectBase* p = tree_->item_at(x, y, nullptr, false);
        if (p == nullptr) {
            // Latches act on release, and only where no row was hit.
            if (zObjectBase* latch = tree_->latch_at(x, y)) tree_->toggle_expanded(latch);
        } else if (!tree_->is_multi_select()) {
            tree_->move_focus(p);
        } else if ((modifiers & shift_down) == 0 &&
                   !((modifiers & ctrl_down) != 0 && tree_->has_ctrl_toggles())) {
            tree_->select(p, zTree::single, true);
        }
        if (!alive) return;
    } else {
        std::vector<zObjectBase*> dragged = dragged_;
        zObjectBase* target = drop_target_;
        zObjectBase* focus = nullptr;
        if (target != nullptr && !dragged.empty()) {
            if (drop_mode_ == 1 || drop_mode_ == 2) {
                zObjectBase* d0 = dragged.front();
                if (drop_mode_ == 1) {
                    tree_->move(d0, target, false);
                } else if (!tree_->is_expanded(target)) {
                    tree_->move(d0, target);
                } else if (zObjectBase* first = tree_->get_next_shown(target);
                           first != nullptr && first != d0) {
                    // The row after an expanded target is its first subitem, so going before that
                    // row makes d0 the new first subitem. If d0 is already there, nothing moves.
                    tree_->move(d0, first, false);
                }
                // Each further item is chained behind the one before: for A, B, C, B goes after A
                // and then C after B, which keeps their order.
                for (std::size_t k = 1; k < dragged.size(); ++k)
                    tree_->move(dragged[k], dragged[k - 1]);
                focus = d0;
            } else if (drop_mode_ == 3) {
                for (zObjectBase* item : dragged) tree_->move(item, target, true);
                focus = target;
            }
        }
        if (focus != nullptr) {
            if (!tree_->move_focus(focus) || !alive) return;
        }
        tree_->clear_selection();
        dragged_.clear();
        // The drag state is cleared before the report, so the function object finds the controller
        // idle; the local copy still holds the items.
        reset();
        tree_->on_drop(dragged);
        if (!alive) return;
    }
    reset();
}

void zTreeMouseControl::on_left_double(int x, int y) {
    if (tree_->item_at(x, y, nullptr, false) != nullptr) tree_->on_double_click();
}

void zTreeMouseControl::on_tick(std::uint32_t) {
    // Horizontal scrolling advances by the speed once per tick, however long the tick was;
    // vertical scrolling goes through the tree's scroll requests instead.
    if (pressed_ && scroll_speed_ != 0) tree_->scroll_to(-1, tree_->get_scroll_x() + scroll_speed_);
}

void zTreeMouseControl::on_deactivate() {
    // A press that loses the pointer's capture drops nothing.
    reset();
    zMouseControl::on_deactivate();
}

// ---------------------------------------------------------------- zTreeKeyboardControl

zTreeKeyboardControl::zTreeKeyboardControl(zTree* tree)
    : zKeyboardControl(tree, tree, false), tree_(tree) {}

void zTreeKeyboardControl::on_char(unsigned, bool) {}

void zTreeKeyboardControl::on_key_down(unsigned key, bool) {
    if (!tree_->has_keyboard_focus() || tree_->get_shown_count() == 0) return;
    const int modifiers = zKeyboard::get_modifiers();
    const bool multi = tree_->is_multi_select();
    const bool ctrl_toggle = multi && (modifiers & ctrl_down) != 0 && tree_->has_ctrl_toggles();
    auto alive = tree_->alive();
    zObjectBase* f = tree_->get_focus_item();
    // A focus item that was removed or is hidden under a collapsed ancestor counts as none, so the
    // arrow keys start from the first shown row.
    if (f != nullptr && (tree_->find_record(f) == nullptr || !tree_->is_shown(f))) f = nullptr;
    const int count = static_cast<int>(tree_->get_shown_count());
    // Rows per page, at least 1 so that paging always advances: height 200 with rows of 18 and a
    // gap of 2 gives 10. A step of zero would otherwise divide by zero.
    auto page = [&](zObjectBase* item) {
        int step = tree_->get_item_height(item) + tree_->get_row_gap();
        return std::max(1, step > 0 ? tree_->height_ / step : 1);
    };

    zObjectBase* target = nullptr;
    switch (key) {
        case key_enter:
            if (f != nullptr) tree_->on_double_click();
            return;
        case key_space:
            if (f != nullptr && !ctrl_toggle) tree_->toggle_expanded(f);
            if (!alive) return;
            break;
        case key_page_up:
            target = tree_->get_first_visible();
            // The first press goes to the top visible row; only from there does it page back,
            // stopping at 0: index 4 with a page of 10 gives -6, so row 0.
            if (f != nullptr && f == target) {
                int index = static_cast<int>(tree_->get_shown_index(f)) - page(f);
                target = tree_->get_shown_at(static_cast<zUInt32>(std::max(0, index)));
            }
            break;
        case key_page_down:
            target = tree_->get_last_visible();
            if (f != nullptr && f == target) {
                int index = static_cast<int>(tree_->get_shown_index(f)) + page(f);
                target = tree_->get_shown_at(static_cast<zUInt32>(std::min(count - 1, index)));
            }
            break;
        case key_end:
            target = tree_->get_last_shown();
            break;
        case key_home:
            target = tree_->get_first_shown();
            break;
        case key_left:
            target = f != nullptr ? tree_->get_superitem(f) : tree_->get_first_shown();
            break;
        case key_up:
            target = f != nullptr ? tree_->get_prev_shown(f) : tree_->get_first_shown();
            break;
        case key_right:
            if (f == nullptr) {
                target = tree_->get_first_shown();
            } else if (zObjectBase* next = tree_->get_next_shown(f);
                       next != nullptr && tree_->get_superitem(next) == f) {
                // Moves only to a subitem that is already shown; a collapsed item is not expanded.
                target = next;
            }
            break;
        case key_down:
            target = f != nullptr ? tree_->get_next_shown(f) : tree_->get_first_shown();
            break;
        case key_delete:
            if (tree_->has_delete_key()) tree_->on_delete();
            return;
        default:
            return;
    }
    if (target != nullptr) {
        if (!tree_->move_focus(target) || !alive) return;
        if (tree_->find_record(target) == nullptr) return;
        if (multi && (modifiers & shift_down) != 0) {
            tree_->select(target, zTree::range, true);
        } else if (!ctrl_toggle) {
            // With ctrl toggling the focus moves alone and the selection stays as it is, until
            // space toggles the focused row below.
            tree_->select(target, zTree::single, true);
        }
    }
    // The local tests come first, so after other keys the tree is not touched here, even if a
    // report in select deleted it.
    if (ctrl_toggle && key == key_space && f != nullptr && tree_->find_record(f) != nullptr)
        tree_->select(f, zTree::toggle, true);
}

void zTreeKeyboardControl::on_key_up(unsigned) {
    // The pending item was left by a mouse press in single selection; releasing any key moves the
    // focus to it.
    if (zObjectBase* pending = tree_->get_pending_item()) tree_->move_focus(pending);
}
