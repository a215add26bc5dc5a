#pragma once
// zList: a multi-column list. A header row of column titles over one row per
// item, each column drawing its cell of the row. The list keeps a selection, a
// focus item, a focus column (whose compare orders a sorted list), a first
// visible row and a horizontal scroll offset, and tells a scroll listener its
// range, page and first visible row. Input lives in zListMouse and
// zListKeyboard (list_control.h).
//
// Items and columns are not owned (delete_all and delete_all_columns delete
// them). Sorting is stable, and the selection and the focus follow their items
// through re-sorts, inserts and removes.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/colour.h"
#include "foundation/function.h"
#include "foundation/object.h"
#include "foundation/string.h"
#include "graphics/font.h"
#include "ui/gadget_base.h"

class zCollectionBase;
class zDynamicArray;
class zList;
class zListKeyboard;
class zListMouse;
class zSurfaceBase;

class zSelectedItem : public zObjectBase {
public:
    static constexpr int class_id = 704;

    zSelectedItem() = default;
    zSelectedItem(zObjectBase* item, int occurrence, int index)
        : item(item), occurrence(occurrence), index(index) {}

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    zObjectBase* item = nullptr;
    int occurrence = -1;
    int index = 0;
};

class zColumnBase : public zObjectBase {
public:
    static constexpr int class_id = 265;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Always throws: the class is abstract.
    zObjectBase* new_instance(int copy) const override;

    virtual int get_width() const = 0;
    virtual int get_header_height() const = 0;
    virtual int get_row_height() const = 0;
    virtual void draw_item(zObjectBase* item, bool selected, bool focus, zSurfaceBase& surface,
                           int flags, zList& list, int row, int column) = 0;
    // Answers the header height.
    virtual int draw_header(bool focused, zSurfaceBase& surface, int flags, zList& list,
                            int column) = 0;
    // Null when the column has no compare.
    virtual zCompare* get_compare() = 0;
    virtual void next_sort_order() = 0;
    virtual void set_sort_order(int index) = 0;
    virtual void set_width(int width) = 0;
    virtual void clear_compares() = 0;
    // Owned from here on.
    virtual void add_compare(zCompare* compare) = 0;
    virtual void set_row_height(int height) = 0;
    virtual void set_header_height(int height) = 0;
};

class zColumn : public zColumnBase {
public:
    static constexpr int class_id = 264;

    // A text header; ascending and descending compares by the items' own compare.
    zColumn(const zString& header, int width, int header_height, int row_height,
            const zColour& focused_header_colour, const zColour& header_colour,
            const zColour& selected_colour, const zColour& item_colour, const zFont& header_font,
            const zFont& item_font, zStringFuncBase* item_text);
    // A header drawn by drawables (not owned); the header font is the default font.
    zColumn(zDrawBase* focused_header, zDrawBase* header, int width, int header_height,
            int row_height, const zColour& selected_colour, const zColour& item_colour,
            const zFont& item_font, zStringFuncBase* item_text);
    zColumn(const zColumn& other);
    zColumn& operator=(const zColumn&) = delete;
    ~zColumn() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: a 100 pixel text column headed "Header".
    zObjectBase* new_instance(int copy) const override;

    int get_width() const override { return width_; }
    int get_header_height() const override { return header_height_; }
    int get_row_height() const override { return row_height_; }
    void draw_item(zObjectBase* item, bool selected, bool focus, zSurfaceBase& surface, int flags,
                   zList& list, int row, int column) override;
    int draw_header(bool focused, zSurfaceBase& surface, int flags, zList& list,
                    int column) override;
    zCompare* get_compare() override;
    void next_sort_order() override;
    void set_sort_order(int index) override;
    void set_width(int width) override { width_ = width; }
    void clear_compares() override;
    void add_compare(zCompare* compare) override;
    void set_row_height(int height) override { row_height_ = height; }
    void set_header_height(int height) override { header_height_ = height; }

    int get_sort_order() const { return sort_order_; }
    int get_compare_count() const { return static_cast<int>(compares_.size()); }
    const zString& get_header() const { return header_; }
    // The text drawn for an item.
    zString item_text(const zObjectBase& item) const;

private:
    void add_default_compares();

    zString header_;
    bool text_header_ = true;
    zFont header_font_;
    zFont item_font_;
    int width_;
    int header_height_;
    int row_height_;
    int sort_order_ = 0;
    std::vector<zCompare*> compares_;
    zDrawBase* focused_header_drawable_ = nullptr;
    zDrawBase* header_drawable_ = nullptr;
    zStringFuncBase* item_text_ = nullptr;
    zColour focused_header_colour_;
    zColour header_colour_;
    zColour selected_colour_;
    zColour item_colour_;
};

class zList : public zGadgetBase {
public:
    static constexpr int class_id = 263;

    zList(int x, int y, int width, int height, bool multi_select, bool header_shown, bool sorted,
          int controllers_flag, int spare);
    zList(const zList&) = delete;
    zList& operator=(const zList&) = delete;
    ~zList() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Any argument: an empty 200 x 200 single-select sorted list with its header.
    zObjectBase* new_instance(int copy) const override;

    // ---- drawable operations (parent coordinates)
    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void draw(zSurfaceBase& surface, int elapsed) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    bool hit_test(int x, int y) const override;

    // ---- virtual operations added here, in slot order
    virtual void on_focus(zObjectBase* item);
    virtual void on_item_pressed(zObjectBase* item);
    virtual void on_spare_1();
    virtual void on_spare_2();
    virtual void on_column_focused(zColumnBase* column);
    virtual void on_column_unfocused(zColumnBase* column);
    virtual void on_spare_3();
    virtual void on_scroll(int first_visible);
    using zGadgetBase::on_activate;
    virtual void on_activate();

    // ---- columns
    void append_column(zColumnBase* column);
    zColumnBase* get_column(int index) const;
    int get_column_count() const { return static_cast<int>(columns_.size()); }
    void clear_columns();
    void delete_all_columns();

    // ---- items
    void append(zObjectBase* item);
    void append_all(const zCollectionBase& collection);
    // A plain list inserts at the index (the end when beyond it), a sorted one in order.
    void insert(zObjectBase* item, int index);
    // The nth item equal to this one (n 0 counts as 1), given up; null when none.
    zObjectBase* remove(const zObjectBase& item, int nth = 1);
    void clear();
    void delete_all();
    zObjectBase* get_at(int index) const;
    bool find(const zObjectBase& item, int& index) const;
    int get_count() const { return static_cast<int>(items_.size()); }
    bool is_empty() const { return items_.empty(); }
    // Owned by the caller.
    zDynamicArray* get_items_new() const;
    bool is_sorted() const { return sorted_; }
    bool is_multi_select() const { return multi_select_; }
    bool is_header_shown() const { return header_shown_; }

    // ---- selection, in the order of selecting
    void select(int index);
    void select_toggle(int index);
    void clear_selection();
    bool is_selected(int index) const;
    zObjectBase* get_first_selected() const;
    int get_first_selected_index() const;
    int get_last_selected_index() const;
    const std::vector<zSelectedItem*>& get_selection() const { return selection_; }
    // The selected indices, lowest first.
    std::vector<int> get_selected_indices() const;

    // ---- focus
    void set_focus(int index);
    int get_focus_index() const { return focus_index_; }
    zObjectBase* get_focus_item();
    void set_focus_column(int index);
    void set_focus_column(zColumnBase* column);
    int get_focus_column_index() const { return focus_column_; }

    // ---- scrolling
    void set_first_visible(int index);
    int get_first_visible() const { return first_visible_; }
    int get_last_visible_index() const;
    // Rows that fit below the header, at most the item count; 0 without columns.
    int get_visible_count() const;
    int get_horizontal_offset() const { return horizontal_offset_; }
    int get_vertical_offset() const { return vertical_offset_; }

    template <class T>
    void set_scroll_listener(T* object, void (T::*first_visible)(int)) {
        listener_object_ = object;
        range_fn_ = nullptr;
        page_fn_ = nullptr;
        first_visible_fn_ = bind(object, first_visible);
    }
    template <class T>
    void set_scroll_range_method(void (T::*range)(int)) {
        range_fn_ = bind(static_cast<T*>(listener_object_), range);
        tell_listener();
    }
    template <class T>
    void set_scroll_page_method(void (T::*page)(int)) {
        page_fn_ = bind(static_cast<T*>(listener_object_), page);
        tell_listener();
    }

    // ---- measures (list-local)
    int get_row_height(bool recompute = false);
    int get_header_height(bool recompute = false);
    int row_top(int index) const;

    // ---- hit tests (parent coordinates); index -1 when nothing is hit
    zColumnBase* hit_test_column(int x, int y, bool header_only, int& index) const;
    zObjectBase* hit_test_item(int x, int y, int& index) const;

    // Owned; the previous one is deleted.
    void set_activate_callback(zFuncBase* function);

    zListMouse* get_mouse() const { return mouse_; }
    zListKeyboard* get_keyboard() const { return keyboard_; }
    // False once the list is gone; controllers ask it after every notice.
    std::shared_ptr<const bool> life() const { return alive_; }

private:
    template <class T>
    static std::function<void(int)> bind(T* object, void (T::*member)(int)) {
        if (object == nullptr || member == nullptr) return nullptr;
        return [object, member](int value) { (object->*member)(value); };
    }
    void tell_listener();
    bool row_fully_visible(int index) const;
    int header_band() const { return header_shown_ ? header_height_ : 0; }
    void check_index(int index, int count, const char* signature) const;
    // Item order changed: a sorted list is sorted again and the selection and
    // the focus are put back on their items.
    void resort();
    void reindex(const std::vector<zObjectBase*>& old_items);
    bool equal(const zObjectBase& a, const zObjectBase& b) const;
    int occurrence_at(int index) const;
    // A shortened list keeps a full last page where it can.
    void clamp_scroll();

    int x_;
    int y_;
    int width_;
    int height_;
    int horizontal_offset_ = 0;
    int vertical_offset_ = 0;
    bool multi_select_;
    bool header_shown_;
    bool sorted_;
    std::vector<zColumnBase*> columns_;
    std::vector<zSelectedItem*> selection_;
    std::vector<zObjectBase*> items_;
    int focus_column_ = 0;
    int focus_index_ = 0;
    // The item the focus is on, so that it follows its item.
    zObjectBase* focus_item_ = nullptr;
    int first_visible_ = 0;
    zCompare* current_compare_ = nullptr;
    zFuncBase* activate_ = nullptr;
    int header_height_ = 0;
    int row_height_ = 0;
    void* listener_object_ = nullptr;
    std::function<void(int)> first_visible_fn_;
    std::function<void(int)> range_fn_;
    std::function<void(int)> page_fn_;
    int controllers_flag_;
    int spare_;

    zListMouse* mouse_ = nullptr;
    zListKeyboard* keyboard_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
