#pragma once
// zRadio: a radio group. Item drawables stand in a column (their own positions)
// and each is drawn beside a mark: the selected mark for the chosen item, the
// unselected mark for the others. Exactly one item is chosen; clicking another
// chooses it and runs the change function object, which reads get_state.
// zRadioMouse chooses the item under the pointer when the button comes up;
// zRadioKeyboard turns Enter into a press and release of the group.
//
// Points are in the radio's parent coordinates everywhere.

#include <cstdint>
#include <vector>

#include "foundation/collection_base.h"
#include "foundation/dynamic_array.h"
#include "gadgets/owned_functions.h"
#include "ui/draw_group.h"
#include "ui/gadget_base.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"
#include "windows/geometry.h"

class zFuncBase;
class zRadioMouse;
class zRadioKeyboard;

class zRadio : public zGadgetBase {
public:
    static constexpr int class_id = 285;

    // The items become the radio's; the marks stay the caller's. The first item
    // is chosen.
    zRadio(const zIndexCollectionBase& items, zDrawBase* selected_mark, zDrawBase* unselected_mark,
           int x, int y);
    // Copies of the items and the change function object, the same marks,
    // controllers of its own.
    zRadio(const zRadio& other);
    ~zRadio() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    // The items with their marks.
    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void get_position(int& x, int& y) const override;
    int get_x() const override { return x_; }
    int get_y() const override { return y_; }
    int get_width() const override;
    int get_height() const override;
    const zDynamicArray& get_children() const override { return children_; }
    zSurfaceBase* get_surface() const override;
    void draw(zSurfaceBase& surface, int argument) override;
    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    void set_position(int x, int y) override;
    // The size follows the items and marks.
    void set_size(int width, int height) override;
    bool hit_test(int x, int y) const override;
    // Hidden while pressed: released without a click.
    void hide() override;

    virtual void draw_items(zSurfaceBase& surface, int argument);
    virtual void draw_marks(zSurfaceBase& surface, int argument);
    virtual void draw_focus(int width, int height, zSurfaceBase& surface);
    virtual void press();
    virtual void release(bool cancel);
    virtual void create_controls();
    // The item at the point, or null.
    virtual zDrawBase* item_at(int x, int y) const;
    virtual void on_change(zUInt32 index);
    virtual void on_first_press(zUInt32 state);
    virtual void on_press(zUInt32 state);
    virtual void on_click(zUInt32 state);

    // Throws zSimpleEx (severity 1) for an index not below the item count.
    void set_state(zUInt32 index);
    // Throws zSimpleEx (severity 1) for a drawable that is not an item.
    void set_selected(zDrawBase* item);
    zUInt32 get_state() const { return state_; }
    // Stores a copy; null clears. The old one goes once it has stopped running.
    void set_change_callback(const zFuncBase* function);

    zUInt32 get_item_count() const { return items_.get_count(); }
    zDrawBase* get_item(zUInt32 index) const { return items_.get_at(index); }
    const zDrawGroup& get_items() const { return items_; }
    bool is_pressed() const { return pressed_; }
    int get_mark_column() const { return mark_column_; }
    int get_item_offset() const { return item_offset_; }
    int get_mark_offset() const { return mark_offset_; }
    // In the radio's own coordinates.
    const std::vector<zRectangle>& get_hit_rectangles() const { return hit_rectangles_; }
    zRadioMouse* get_mouse_control() const { return mouse_; }
    zRadioKeyboard* get_keyboard_control() const { return keyboard_; }

    // Releases without a click and forgets every held button and key.
    void reset_press();

private:
    void place(zSurfaceBase* surface, bool attach);
    int mark_height() const;
    bool local_bounds(int& left, int& top, int& right, int& bottom) const;

    int x_;
    int y_;
    int spacing_ = 4;
    int mark_column_ = 0;
    int item_offset_ = 0;
    int mark_offset_ = 0;
    bool pressed_ = false;
    zUInt32 state_ = 0;
    zDynamicArray children_;
    zDrawGroup items_;
    zSurfaceBase* surface_ = nullptr;
    zDrawBase* selected_mark_;
    zDrawBase* unselected_mark_;
    int margin_ = 2;
    std::vector<zRectangle> hit_rectangles_;
    zFuncBase* on_change_ = nullptr;
    zRadioMouse* mouse_ = nullptr;
    zRadioKeyboard* keyboard_ = nullptr;
    zOwnedFunctions functions_;
};

class zRadioMouse : public zMouseControl {
public:
    static constexpr int class_id = 286;

    explicit zRadioMouse(zRadio* radio);
    zRadioMouse(const zRadioMouse& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void on_left_down(int x, int y) override;
    void on_tick(std::uint32_t elapsed_ms) override;
    void on_left_up(int x, int y) override;
    // Stopping being hot while pressed (hidden, disabled) releases without a click.
    void on_deactivate() override;

    bool is_holding() const { return holding_; }
    bool is_pressed() const { return pressed_; }
    void forget_hold() { holding_ = pressed_ = false; }

private:
    zRadio* radio() const { return static_cast<zRadio*>(get_owner()); }

    bool holding_ = false;
    bool pressed_ = false;
    std::uint32_t countdown_ = 0;
};

class zRadioKeyboard : public zKeyboardControl {
public:
    static constexpr int class_id = 287;

    explicit zRadioKeyboard(zRadio* radio);
    zRadioKeyboard(const zRadioKeyboard& other);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Only 1 (a copy).
    zObjectBase* new_instance(int copy) const override;

    void on_key_down(unsigned virtual_key, bool repeat) override;
    void on_key_up(unsigned virtual_key) override;
    // Losing the focus while pressed releases without a click.
    void on_deactivate() override;

    bool is_entered() const { return entered_; }
    void forget_hold() { entered_ = false; }

private:
    zRadio* radio() const { return static_cast<zRadio*>(get_owner()); }

    bool entered_ = false;
};
