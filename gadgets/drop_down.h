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
#include "gadgets/edit_line.h"
#include "gadgets/list.h"

class zButton;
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

// Up, Down, Page Up and Page Down in the line open the list; Escape in the
// open list closes it.
class zDropDownKeys : public zKeyboardControl {
public:
    zDropDownKeys(zDropDownEditLine* owner, zGadgetBase* gadget, bool in_list);

    void on_key_down(unsigned key, bool repeat) override;

private:
    zDropDownEditLine* owner_;
    bool in_list_;
};

class zDropDownEditLine : public zEditLine {
public:
    static constexpr int class_id = 339;

    // The faces become the arrow button's; with both null it shows "\\/". A
    // negative height comes from the font.
    zDropDownEditLine(zDrawBase* normal_face, zDrawBase* pressed_face, int x, int y, int width,
                      int height, int list_height, int maximum_length, const zColour& text_colour,
                      const zColour& selected_colour, const zColour& item_colour, const zFont& font,
                      bool read_only, bool border, bool button_right, bool sorted);
    // Copies of the text, the items, the button and the function objects, with
    // controllers of its own; the scroll bar stays with the original.
    zDropDownEditLine(const zDropDownEditLine& other);
    zDropDownEditLine& operator=(const zDropDownEditLine&) = delete;
    ~zDropDownEditLine() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    const zDynamicArray& get_children() const override { return children_; }
    void draw(zSurfaceBase& surface, int elapsed) override;
    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    // The edit part only, both ends included.
    bool hit_test(int x, int y) const override;

    // ---- the list
    zList& get_list() { return list_; }
    int get_count() const { return list_.get_count(); }
    int get_list_height() const { return list_height_; }
    // Owned from here on.
    void append(zObjectBase* item);
    void insert(zObjectBase* item, int index);
    // Taken out and deleted.
    void remove(zObjectBase* item);
    void remove_all();
    void set_column_width(int width);
    // An item not in the list yet is appended, focused and shown in the line;
    // one already there changes nothing. Answers the item's index.
    int select(zObjectBase* item);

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
    // The caller's; null disconnects.
    void set_scroll_bar(zSlider* slider);
    zSlider* get_scroll_bar() const { return scroll_bar_; }
    // The pointer is over the arrow button, or the button has the keys.
    bool button_holds_pointer_or_keys() const;

    // ---- slots
    void on_escape() override;
    virtual void on_list_scroll(int first_visible);
    virtual void on_button_over();
    virtual void on_button_out();
    virtual void on_button_press();
    virtual void on_button_after_press();
    virtual void on_button_click();
    virtual void on_choose();
    virtual void on_open_changed(bool open);

    // Owned; null clears.
    void set_choose_callback(zFuncBase* function);
    void set_open_changed_callback(zFuncBase* function);
    void set_button_press_callback(zFuncBase* function);

    std::shared_ptr<const bool> drop_down_life() const { return alive_; }

private:
    void run(std::unique_ptr<zFuncBase>& slot);
    int edit_height() const;
    void build(const zColour& selected_colour, const zColour& item_colour, int row);
    void connect_button();
    void set_children();

    int list_height_;
    zDropDownList list_;
    bool open_ = false;
    bool button_right_ = true;
    bool sorted_ = true;
    zButton* button_ = nullptr;
    zSlider* scroll_bar_ = nullptr;
    bool surface_attached_ = false;
    zDynamicArray children_;
    zDropDownKeys* line_keys_ = nullptr;
    zDropDownKeys* list_keys_ = nullptr;
    std::unique_ptr<zFuncBase> choose_;
    std::unique_ptr<zFuncBase> open_changed_;
    std::unique_ptr<zFuncBase> button_press_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
