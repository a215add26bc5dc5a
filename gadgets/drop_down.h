#pragma once
// zDropDownEditLine: an edit line with a list of earlier entries under it. The
// list is open exactly while it has the keyboard focus: Up, Down, Page Up or
// Page Down in the line opens it, and choosing an item (Enter or a double
// click) puts the item's text into the line before the line reports Enter.
// Opening and closing leave typed text alone; Escape in the open list closes
// it and gives the focus back to the line.
//
// The list is drawn under the line in the gadget's own coordinates, and owns
// the items the gadget is given (remove and the destructor delete them).

#include <memory>

#include "foundation/dynamic_array.h"
#include "gadgets/button.h"
#include "gadgets/edit_line.h"
#include "gadgets/list.h"

class zDrawBase;
class zDropDownEditLine;
class zSlider;

// The drop-down's list: its focus and its activation go to the gadget.
class zDropDownList : public zList {
public:
    zDropDownList(zDropDownEditLine* owner, int x, int y, int width, int height, bool sorted);

    using zList::on_activate;
    // An item chosen with Enter or a double click.
    void on_activate() override;
    void on_activate(zInputBase* controller) override;
    void on_deactivate(zInputBase* controller) override;
    // A click elsewhere: the line takes the keys back.
    void on_control_event(zInputBase* controller) override;
    // Goes through the gadget's on_list_scroll.
    void on_scroll(int first_visible) override;
    // The list's own notice, which tells a connected scroll bar.
    void notify_scroll(int first_visible) { zList::on_scroll(first_visible); }

private:
    zDropDownEditLine* owner_;
};

// Escape in the open list closes it and gives the keys back to the line; the
// list's own keyboard control moves through the items.
class zDropDownListKeys : public zKeyboardControl {
public:
    zDropDownListKeys(zDropDownEditLine* owner, zDropDownList* list);

    void on_key_down(unsigned key, bool repeat) override;

private:
    zDropDownEditLine* owner_;
};

// The arrow button: every report goes to the drop-down's button slots, after
// the button's own function object.
class zDropDownButton : public zButton {
public:
    zDropDownButton(zDropDownEditLine* owner, zDrawBase* normal_face, zDrawBase* pressed_face);
    zDropDownButton(zDropDownEditLine* owner, const zString& text, const zFont& font);
    // Reports to the given gadget.
    zDropDownButton(const zDropDownButton& other, zDropDownEditLine* owner);

    // A copy reports to the same gadget.
    zObjectBase* new_instance(int copy) const override;

    void on_mouse_over() override;
    void on_mouse_out() override;
    void on_press() override;
    void after_press() override;
    void on_click() override;

private:
    zDropDownEditLine* owner_;
};

// A press in the edit part closes the list; the rest is the edit line's.
class zDropDownMouse : public zEditLineMouse {
public:
    zDropDownMouse(zDropDownEditLine* owner, zDrawBase* drawable);

    void on_left_down(int x, int y) override;

private:
    zDropDownEditLine* owner_;
};

// Up, Down, Page Up and Page Down without a modifier give the list the keys,
// which opens it; with a modifier they do nothing. Every other key is the
// edit line's.
class zDropDownKeyboard : public zEditLineKeyboard {
public:
    zDropDownKeyboard(zDropDownEditLine* owner, zDrawBase* drawable);

    void on_key_down(unsigned key, bool repeat) override;

private:
    zDropDownEditLine* owner_;
};

class zDropDownEditLine : public zEditLine {
public:
    static constexpr int class_id = 339;

    // The faces become the arrow button's; with both null it shows "\\/". A
    // negative height comes from the font. The item text function (owned;
    // null: the items' to_string) gives the text of an item in the list and in
    // the line.
    zDropDownEditLine(zDrawBase* normal_face, zDrawBase* pressed_face, int x, int y, int width,
                      int height, int list_height, int maximum_length, const zColour& text_colour,
                      const zColour& selected_colour, const zColour& item_colour, const zFont& font,
                      bool read_only, bool border, bool button_right, bool sorted,
                      zStringFuncBase* item_text = nullptr);
    // Copies of the text, the items, the button and the function objects, with
    // controllers of its own; the scroll bar stays with the original.
    zDropDownEditLine(const zDropDownEditLine& other);
    zDropDownEditLine& operator=(const zDropDownEditLine&) = delete;
    ~zDropDownEditLine() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    const zDynamicArray& get_children() const override;
    void draw(zSurfaceBase& surface, int elapsed) override;
    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    // The edit part only, both ends included.
    bool hit_test(int x, int y) const override;
    // Builds the drop-down's own mouse and keyboard controls, in place of any it had.
    void hook(zDrawBase* mouse_drawable, zDrawBase* keyboard_drawable) override;

    // ---- virtual operations added here, in slot order
    virtual void draw_list(zSurfaceBase& surface, int elapsed);
    virtual void draw_button(zSurfaceBase& surface, int elapsed);
    virtual void draw_edit(zSurfaceBase& surface, int elapsed);
    // Shows the item's text in the line.
    virtual void on_item_text(zObjectBase* item);
    virtual void on_spare_1();
    virtual void on_spare_2();
    virtual void on_spare_3();
    virtual void on_list_scroll(int first_visible);
    virtual void on_button_over();
    virtual void on_button_out();
    virtual void on_button_press();
    virtual void on_button_after_press();
    virtual void on_button_click();
    virtual void on_choose();
    virtual void on_open_changed(bool open);
    // The list stops being drawn; the typed text stays.
    void on_escape() override;

    // ---- the list
    zList& get_list() { return list_; }
    int get_count() const { return list_.get_count(); }
    // Owned by the caller.
    zDynamicArray* get_items_new() const { return list_.get_items_new(); }
    zObjectBase* get_focus_item() { return list_.get_focus_item(); }
    zObjectBase* get_at(int index) const { return list_.get_at(index); }
    int get_list_height() const { return list_height_; }
    // Owned from here on.
    void append(zObjectBase* item);
    void append_all(const zCollectionBase& collection);
    void insert(zObjectBase* item, int index);
    // Taken out and deleted.
    void remove(zObjectBase* item);
    void remove_all();
    void set_column_width(int width);
    // An item not in the list yet is appended, focused and shown in the line;
    // one already there changes nothing. Answers the item's index.
    int select(zObjectBase* item);
    // What the list and the line show for the item.
    zString item_text(const zObjectBase& item) const;

    // ---- opening and closing
    bool is_open() const { return open_; }
    // explicit false: toggles; true: becomes open.
    void set_open(bool explicit_value, bool open);
    // The list takes the keyboard focus, which opens it.
    void open_list();
    // The line takes the keyboard focus back, which closes the list.
    void close_list();

    // ---- the arrow button and the scroll bar
    zButton* get_button() const { return button_; }
    bool is_button_right() const { return button_right_; }
    // The caller's; null disconnects. A bar deleted while connected is
    // forgotten.
    void set_scroll_bar(zSlider* slider);
    zSlider* get_scroll_bar() const;
    // The pointer is over the arrow button, or the button has the keys.
    bool button_holds_pointer_or_keys() const;

    // ---- the controllers
    zDropDownMouse* get_mouse() const { return mouse_; }
    zDropDownKeyboard* get_keyboard() const { return keyboard_; }

    // ---- function objects, owned; null clears. Enter, Escape, changes,
    // overflow and scrolling are the edit line's.
    void set_choose_callback(zFuncBase* function);
    void set_open_changed_callback(zFuncBase* function);
    void set_button_over_callback(zFuncBase* function);
    void set_button_out_callback(zFuncBase* function);
    void set_button_press_callback(zFuncBase* function);
    void set_button_after_press_callback(zFuncBase* function);
    void set_button_click_callback(zFuncBase* function);

    std::shared_ptr<const bool> drop_down_life() const { return alive_; }

private:
    void run(std::unique_ptr<zFuncBase>& slot);
    int edit_height() const;
    void build(const zColour& selected_colour, const zColour& item_colour, int row,
               zStringFuncBase* item_text);
    void connect_button();
    void set_children();
    // The connected bar, or null once it has been deleted.
    zSlider* live_scroll_bar() const;
    void delete_controls();
    // The list's scroll notices, passed on while the bar lives.
    void bar_first_visible(int first_visible);
    void bar_range(int range);
    void bar_page(int page);

    int list_height_;
    zDropDownList list_;
    bool open_ = false;
    bool button_right_ = true;
    bool sorted_ = true;
    zDropDownButton* button_ = nullptr;
    zSlider* scroll_bar_ = nullptr;
    std::shared_ptr<const bool> scroll_bar_life_;
    bool surface_attached_ = false;
    zDynamicArray children_;
    zDropDownMouse* mouse_ = nullptr;
    zDropDownKeyboard* keyboard_ = nullptr;
    zDropDownListKeys* list_keys_ = nullptr;
    std::unique_ptr<zFuncBase> choose_;
    std::unique_ptr<zFuncBase> open_changed_;
    std::unique_ptr<zFuncBase> button_over_;
    std::unique_ptr<zFuncBase> button_out_;
    std::unique_ptr<zFuncBase> button_press_;
    std::unique_ptr<zFuncBase> button_after_press_;
    std::unique_ptr<zFuncBase> button_click_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
