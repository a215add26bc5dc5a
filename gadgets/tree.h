#pragma once
// zTree: the application's objects shown as a tree of rows with latches and
// connecting lines, with single or multiple selection, in-place renaming,
// keyboard navigation and drag and drop of the selected items.
//
// Every object is wrapped in a record (zTreeItem). The records live in one flat
// array in display pre-order, each followed by all its descendants; a second
// array lists the shown records (all ancestors expanded) and is rebuilt, and
// the rows laid out again, after every structural change. The tree owns its
// records and their objects: `remove` hands a block back to the caller, every
// other way out deletes them.
//
// Reports go through function objects the tree owns. A report about an item or
// a group of items leaves its argument in get_report_item / get_report_items
// for the function object to read.

#include <climits>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "foundation/colour.h"
#include "foundation/dynamic_array.h"
#include "foundation/string.h"
#include "gadgets/owned_functions.h"
#include "graphics/font.h"
#include "ui/draw_group.h"
#include "ui/gadget_base.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"

class zIndexCollectionBase;
class zEditLine;
class zFuncBase;
class zSurfaceBase;
class zText;
class zTree;

class zTreeItem : public zObjectBase {
public:
    // Takes the object.
    explicit zTreeItem(zObjectBase* item);
    zTreeItem(const zTreeItem&) = delete;
    zTreeItem& operator=(const zTreeItem&) = delete;
    // Deletes the object, the picture, the latches and the label.
    ~zTreeItem() override;

    zString get_class_name() const override;
    zString to_string() const override { return label; }

    // Rebuilds the row group from the picture and label.
    void layout_group();
    int group_width() const;
    int group_height() const;
    bool is_leaf() const { return !has_subitems; }
    // The object, given up: the record no longer deletes it.
    zObjectBase* release_item();

    bool has_subitems = false;
    bool expanded = false;
    bool selected = false;
    zDrawBase* picture = nullptr;
    zDrawGroup group{3, 0};
    zDrawBase* expanded_latch = nullptr;
    zDrawBase* collapsed_latch = nullptr;
    zString label;
    zObjectBase* item = nullptr;
    zTreeItem* superitem = nullptr;
    zSurfaceBase* surface = nullptr;
    zColour colour;
    zFont font{zFont::default_font()};
    zText* text = nullptr;
    int window_x = 0, window_y = 0;  // the row's parent-relative position at the last draw
    int latch_x = 0, latch_y = 0;    // the latch box in the row layout
    int latch_window_x = 0, latch_window_y = 0;
    int latch_centre_x = 0, latch_centre_y = 0;
    int connector_x1 = 0, connector_y1 = 0, connector_x2 = 0, connector_y2 = 0;
    int row_x = 0, row_y = 0;
    zUInt32 descendant_count = 0;
    zUInt32 subitem_count = 0;
    zUInt32 depth = 0;
};

class zTreeMouseControl : public zMouseControl {
public:
    explicit zTreeMouseControl(zTree* tree);
    zTreeMouseControl(const zTreeMouseControl&) = delete;

    void on_tick(std::uint32_t elapsed_ms) override;
    void on_move(int x, int y) override;
    void on_left_down(int x, int y) override;
    void on_left_up(int x, int y) override;
    void on_left_double(int x, int y) override;
    void on_deactivate() override;

    bool is_pressed() const { return pressed_; }
    bool is_drag_armed() const { return drag_armed_; }
    bool is_dragging() const { return dragging_; }
    int get_drop_mode() const { return drop_mode_; }
    zObjectBase* get_drop_target() const { return drop_target_; }
    int get_scroll_speed() const { return scroll_speed_; }
    const std::vector<zObjectBase*>& get_dragged() const { return dragged_; }
    // An item leaves the tree: nothing here may point at it any more.
    void forget(zObjectBase* item);

private:
    void update_drop(int y);
    void reset();

    zTree* tree_;
    bool pressed_ = false;
    bool drag_armed_ = false;
    bool dragging_ = false;
    int drop_mode_ = 0;
    zObjectBase* drop_target_ = nullptr;
    zObjectBase* armed_item_ = nullptr;
    int scroll_speed_ = 0;
    std::vector<zObjectBase*> dragged_;
};

class zTreeKeyboardControl : public zKeyboardControl {
public:
    explicit zTreeKeyboardControl(zTree* tree);
    zTreeKeyboardControl(const zTreeKeyboardControl&) = delete;

    void on_char(unsigned code, bool repeat) override;
    void on_key_down(unsigned key, bool repeat) override;
    void on_key_up(unsigned key) override;

private:
    zTree* tree_;
};

class zTree : public zGadgetBase {
public:
    static constexpr int class_id = 266;
    static constexpr int no_change = INT_MAX;
    static constexpr int not_shown_height = INT_MAX;
    // Records deeper than this are refused by the append operations.
    static constexpr zUInt32 maximum_depth = 256;

    enum Mode { single = 0, toggle = 1, range = 2 };
    enum Hook {
        hook_double_click,
        hook_rename_end,
        hook_collapsed,
        hook_delete,
        hook_drag_start,
        hook_drop,
        hook_expanded,
        hook_clicked,
        hook_focus_item,
        hook_focus_lost,
        hook_scrolled,
        hook_count
    };

    zTree(int x, int y, int width, int height, int edge_margin);
    zTree(const zTree&) = delete;
    zTree& operator=(const zTree&) = delete;
    ~zTree() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Always throws: records and their objects have one owner.
    zObjectBase* new_instance(int copy) const override;

    void get_bounds(int& left, int& top, int& right, int& bottom) const override;
    void draw(zSurfaceBase& surface, int elapsed) override;
    bool attach_surface(zSurfaceBase* surface) override;
    void set_surface(zSurfaceBase* surface) override;
    void set_position(int x, int y) override;
    void set_size(int width, int height) override;
    void show() override;
    void hide() override;

    // ---- virtual operations added here, in slot order
    virtual int get_line_height() const { return line_height_; }
    virtual void get_latch_bounding_box(zObjectBase* item, int& left, int& top, int& right,
                                        int& bottom) const;
    virtual void draw_drop_line(int y, zSurfaceBase& surface, int elapsed);
    virtual int draw_item(zObjectBase* item, const zString& label, bool selected, bool focus,
                          zSurfaceBase& surface, int elapsed);
    virtual void draw_latch(zObjectBase* item, bool expanded, zSurfaceBase& surface, int elapsed);
    virtual void draw_drop_target(zObjectBase* item, zSurfaceBase& surface, int elapsed);
    virtual void draw_connector(int x1, int y1, int x2, int y2, zSurfaceBase& surface, int elapsed);
    virtual void on_double_click();
    virtual void on_drag_start(const std::vector<zObjectBase*>& items);
    virtual void on_drop(const std::vector<zObjectBase*>& items);
    virtual void on_rename_end();
    virtual void on_collapsed(zObjectBase* item);
    virtual void on_expanded(zObjectBase* item);
    virtual void on_focus_item(zObjectBase* item);
    virtual void on_clicked(zObjectBase* item);
    virtual void on_focus_lost(zObjectBase* item);
    virtual void on_scrolled(int first_visible, int scroll_x);
    virtual void on_delete();

    // ---- flags
    void set_multi_select(bool flag) { multiple_selection_ = flag; }
    void set_ctrl_toggles(bool flag) { ctrl_toggles_ = flag; }
    void set_drag_enabled(bool flag) { drag_enabled_ = flag; }
    void set_delete_key(bool flag) { delete_key_ = flag; }
    void set_first_item_draggable(bool flag) { first_item_draggable_ = flag; }
    void set_select_subitems(bool flag) { select_subitems_ = flag; }
    bool is_multi_select() const { return multiple_selection_; }
    bool has_ctrl_toggles() const { return ctrl_toggles_; }
    bool is_drag_enabled() const { return drag_enabled_; }
    bool has_delete_key() const { return delete_key_; }
    bool is_first_item_draggable() const { return first_item_draggable_; }
    void set_row_gap(int pixels);
    int get_row_gap() const { return row_gap_; }
    int get_edge_margin() const { return edge_margin_; }
    int get_indent() const { return indent_; }
    int get_left_margin() const { return left_margin_; }

    // ---- adding and moving (the tree takes the objects)
    void append(zObjectBase* item);
    void append(zObjectBase* item, zObjectBase* superitem);
    void append_all(const zIndexCollectionBase& collection);
    void append_all(const zIndexCollectionBase& collection, zObjectBase* superitem);
    // A block of records given back by `remove`, its head first.
    void append_all_existing(const std::vector<zTreeItem*>& records, zObjectBase* superitem);
    bool move(zObjectBase* item, zObjectBase* target);
    bool move(zObjectBase* item, zObjectBase* target, bool as_subitem);
    // The block's records, head first; they and their objects are the caller's.
    std::vector<zTreeItem*> remove(zObjectBase* item);
    // Removed records and their objects are deleted.
    void remove_selected();
    // Deletes the item, its descendants and their records.
    void delete_item(zObjectBase* item);
    // The caller owns the new collections, not their objects.
    zDynamicArray* get_contents_new() const;
    zDynamicArray* get_subitems_new(zObjectBase* item, bool all) const;
    zDynamicArray* get_selected_new() const;

    // ---- appearance (the tree takes the drawables)
    void set_item_picture(zObjectBase* item, zDrawBase* picture);
    void set_root_latches(zDrawBase* expanded, zDrawBase* collapsed);
    void set_item_latches(zObjectBase* item, zDrawBase* expanded, zDrawBase* collapsed);
    void set_default_latches(zDrawBase* expanded, zDrawBase* collapsed);
    void set_font(const zFont& font);
    void set_text_colour(const zColour& colour);

    // ---- expansion and visibility
    void expand(zObjectBase* item);
    void collapse(zObjectBase* item);
    void toggle_expanded(zObjectBase* item);
    void ensure_visible(zObjectBase* item);
    zTreeItem* set_expandable(zObjectBase* item, bool flag);

    // ---- queries (an item not in the tree throws)
    zUInt32 get_index(zObjectBase* item) const;
    zUInt32 get_shown_index(zObjectBase* item) const;
    zObjectBase* get_at(zUInt32 index) const;
    zObjectBase* get_superitem(zObjectBase* item) const;
    zString get_item_text(zObjectBase* item) const;
    int get_item_height(zObjectBase* item) const;
    bool is_expanded(zObjectBase* item) const;
    bool is_leaf(zObjectBase* item) const;
    bool is_root(zObjectBase* item) const;
    bool is_selected(zObjectBase* item) const;
    bool is_shown(zObjectBase* item) const;
    bool is_visible(zObjectBase* item) const;
    zObjectBase* get_next_shown(zObjectBase* item) const;
    zObjectBase* get_prev_shown(zObjectBase* item) const;
    zObjectBase* get_first_visible() const;
    zObjectBase* get_last_visible() const;
    zObjectBase* get_last_shown() const;
    zObjectBase* get_first_shown() const;
    zUInt32 get_shown_count() const {
        refresh();
        return static_cast<zUInt32>(shown_.size());
    }
    zUInt32 get_visible_count() const;
    zObjectBase* get_root_at(zUInt32 index) const;
    zObjectBase* get_shown_at(zUInt32 index) const;
    zUInt32 get_count() const { return static_cast<zUInt32>(items_.size()); }
    zUInt32 get_root_count() const { return root_count_; }
    const std::vector<zTreeItem*>& get_records() const { return items_; }
    const std::vector<zTreeItem*>& get_shown_records() const {
        refresh();
        return shown_;
    }
    // Null when the item is not in the tree.
    zTreeItem* find_record(const zObjectBase* item) const;

    // ---- selection and focus
    void select(zObjectBase* item, int mode, bool value);
    void clear_selection();
    zObjectBase* get_focus_item() const { return focus_item_; }
    zObjectBase* get_pending_item() const { return pending_item_; }
    void set_pending_item(zObjectBase* item) { pending_item_ = item; }
    zObjectBase* get_anchor() const { return anchor_; }
    // Focus lost for the old item, the new one made visible, then its report.
    // False when the tree went away in a report.
    bool move_focus(zObjectBase* item);

    // ---- renaming
    void rename(zObjectBase* item);
    void finish_rename();
    zObjectBase* get_rename_item() const { return rename_item_; }
    zEditLine* get_rename_line() const { return rename_line_; }

    // ---- layout and scrolling
    int get_latch_width(zObjectBase* item) const;
    int get_latch_height(zObjectBase* item) const;
    void layout_rows();
    void draw_rows(zSurfaceBase& surface, int elapsed);
    void set_scroll(int x, int y);
    void scroll_to(int shown_index, int x);
    void scroll_to_row(int index);
    int get_scroll_x() const {
        refresh();
        return scroll_x_;
    }
    int get_scroll_y() const {
        refresh();
        return scroll_y_;
    }
    int get_content_width() const {
        refresh();
        return content_width_;
    }
    int get_content_height() const {
        refresh();
        return content_height_;
    }
    // Layout passes so far: changes only mark the layout stale, the next
    // reader of rows or scroll offsets lays them out once.
    zUInt32 get_layout_count() const { return layout_count_; }
    void set_scroll_callback(std::function<void(int)> listener) { listener_ = std::move(listener); }
    template <class T>
    void set_scroll_callback(T* object, void (T::*member)(int)) {
        if (object == nullptr || member == nullptr) {
            listener_ = nullptr;
            return;
        }
        listener_ = [object, member](int position) { (object->*member)(position); };
    }
    void add_scroll_request(bool down);
    void clear_scroll_requests(bool down);
    int get_scroll_requests(bool down) const { return down ? scroll_down_ : scroll_up_; }

    // ---- hit tests, in the tree's parent coordinates (INT_MAX matches any)
    zObjectBase* item_at(int x, int y, int* index, bool with_gap) const;
    zObjectBase* drop_position_at(int y, bool& upper_half, bool& middle_third) const;
    zObjectBase* latch_at(int x, int y) const;

    // ---- reports: owned function objects, null clears
    void set_hook(Hook hook, zFuncBase* function);
    zObjectBase* get_report_item() const { return report_item_; }
    const std::vector<zObjectBase*>& get_report_items() const { return report_items_; }
    int get_report_position() const { return report_position_; }
    // Readable after the tree is gone; false once it is.
    zOwnedFunctions::Alive alive() const { return functions_.alive(); }

    zTreeMouseControl* get_mouse() const { return mouse_; }
    zTreeKeyboardControl* get_keyboard() const { return keyboard_; }

private:
    friend class zTreeMouseControl;
    friend class zTreeKeyboardControl;

    [[noreturn]] void not_found(const char* method, const zObjectBase* item) const;
    zTreeItem* record_or_throw(const char* method, const zObjectBase* item) const;
    zUInt32 index_of(const zTreeItem* record) const;
    void rebuild();
    void refresh() const;
    void build_shown_list();
    void prepare_record(zTreeItem* record);
    void insert_block(std::vector<zTreeItem*> block, zUInt32 at, zTreeItem* superitem);
    void adjust_ancestors(zTreeItem* record, long long delta);
    void forget(zObjectBase* item);
    bool report(Hook hook);
    bool report_item(Hook hook, zObjectBase* item);
    bool report_items(Hook hook, const std::vector<zObjectBase*>& items);
    int first_visible_index() const;
    void draw_focus_frame(zSurfaceBase& surface);
    void delete_records(const std::vector<zTreeItem*>& records);
    zDrawBase* latch_picture(const zTreeItem* record, bool expanded) const;
    // The nearest record before position at with the record's superitem, or null.
    zTreeItem* previous_sibling(const zTreeItem* record, zUInt32 at) const;
    std::vector<zTreeItem*> detach_block(zTreeItem* record);
    void rename_line_deactivated();
    void cancel_rename();
    int row_height(const zTreeItem* record) const;
    int pitch() const;
    bool is_record_visible(const zTreeItem* record) const;
    bool inside_block(const zTreeItem* block, const zTreeItem* record) const;
    zUInt32 block_depth(const zTreeItem* record) const;

    int edge_margin_;
    bool initialised_ = false;
    int line_height_ = 12;
    zEditLine* rename_line_ = nullptr;
    zObjectBase* focus_item_ = nullptr;
    zObjectBase* pending_item_ = nullptr;
    zFont font_;
    int height_;
    bool surface_attached_ = false;
    std::vector<zTreeItem*> items_;
    bool ctrl_toggles_ = false;
    std::uint16_t focus_line_style_ = 0xAAAA;
    int indent_ = 10;
    zDrawBase* default_collapsed_latch_ = nullptr;
    zDrawBase* default_expanded_latch_ = nullptr;
    int latch_height_ = 9;
    int latch_width_ = 9;
    zColour line_colour_;
    int latch_offset_ = 7;
    bool drag_enabled_ = false;
    bool multiple_selection_ = false;
    zFuncBase* hooks_[hook_count] = {};
    zObjectBase* rename_item_ = nullptr;
    zUInt32 root_count_ = 0;
    bool first_item_draggable_ = false;
    int scroll_up_ = 0;
    int scroll_down_ = 0;
    std::vector<zTreeItem*> shown_;
    zObjectBase* anchor_ = nullptr;
    bool select_subitems_ = false;
    zSurfaceBase* surface_ = nullptr;
    zColour item_colour_;
    bool delete_key_ = false;
    int content_height_ = 3;
    int content_width_ = 0;
    int width_;
    int x_;
    int left_margin_ = 20;
    int scroll_x_ = 0;
    int y_;
    int row_gap_ = 0;
    int scroll_y_ = 0;
    std::function<void(int)> listener_;

    zObjectBase* report_item_ = nullptr;
    std::vector<zObjectBase*> report_items_;
    int report_position_ = 0;
    zTreeMouseControl* mouse_ = nullptr;
    zTreeKeyboardControl* keyboard_ = nullptr;
    zFuncBase* line_deactivate_ = nullptr;
    mutable bool stale_ = false;
    zUInt32 layout_count_ = 0;
    std::unordered_map<const zObjectBase*, zTreeItem*> by_item_;
    zOwnedFunctions functions_;
};
