#pragma once
// The controllers every zList makes: zListMouse turns clicks into selection,
// focus and the focus column, a double click into the list's on_activate, and a
// press dragged past the top or bottom edge into scrolling; zListKeyboard moves
// the focus with the selection by the arrow, page and Home/End keys.

#include <cstdint>

#include "ui/keyboard.h"
#include "ui/mouse.h"

class zList;

class zListKeyboard : public zKeyboardControl {
public:
    static constexpr int class_id = 274;

    // Not in the Tab order.
    zListKeyboard(zList* list, int flag);
    zListKeyboard(const zListKeyboard& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    void on_key_down(unsigned key, bool repeat) override;

private:
    zList* list_;
    int flag_;
};

class zListMouse : public zMouseControl {
public:
    static constexpr int class_id = 273;
    static constexpr int target_header = 0;
    static constexpr int target_item = 1;
    static constexpr int target_none = 2;
    static constexpr int scroll_left = 0;
    static constexpr int scroll_right = 1;
    static constexpr int scroll_up = 2;
    static constexpr int scroll_down = 3;
    static constexpr int scroll_none = 4;
    static constexpr int edge_margin = 4;
    static constexpr int rest_interval = 128;

    zListMouse(zList* list, int flag);
    zListMouse(const zListMouse& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    void on_tick(std::uint32_t elapsed_ms) override;
    void on_move(int x, int y) override;
    void on_left_down(int x, int y) override;
    void on_left_up(int x, int y) override;
    void on_left_double(int x, int y) override;
    // Hidden, disabled or no longer hot while pressed: the press ends here.
    void on_deactivate() override;

    int get_target() const { return target_; }
    bool is_pressed() const { return pressed_; }
    int get_scroll_direction() const { return direction_; }
    int get_interval() const { return interval_; }
    bool is_double_armed() const { return double_armed_; }
    int get_armed_index() const { return armed_index_; }

private:
    void reset_press();

    zList* list_;
    int last_x_ = 0;
    int last_y_ = 0;
    int column_index_ = -1;
    int item_index_ = -1;
    int target_ = target_none;
    bool pressed_ = false;
    int direction_ = scroll_none;
    int interval_ = rest_interval;
    int accumulated_ = 0;
    bool double_armed_ = false;
    int armed_index_ = -1;
    int flag_;
};
