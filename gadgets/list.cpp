/*
 * Objects are shown as rows under columns, with focus, selection and scroll position all held as
 * row indices. Columns draw the cells and supply the compare; the list keeps the focused column's
 * compare in current_compare_ and sorts by it. When items are inserted, removed or sorted, the
 * indices are moved along so that they still name the same objects. Items and columns are held by
 * pointer and deleted only by delete_all and delete_all_columns. Hooks and callbacks may delete
 * the list, so code that goes on after one tests a copy of the shared alive_ flag.
 */
#include "gadgets/list.h"

#include <algorithm>
#include <map>

#include "foundation/class_registry.h"
#include "foundation/collection_base.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "gadgets/list_control.h"
#include "graphics/surface_base.h"

VX_REGISTER_CLASS(263, 268);
VX_REGISTER_CLASS(704, 1);
VX_REGISTER_CLASS(265, 1);
VX_REGISTER_CLASS(264, 265);

namespace {

int ascending(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    return a.compare(b);
}

int descending(const zObjectBase& a, const zObjectBase& b, zCompare*) {
    // The operands are swapped instead of the result being negated, which gives the reverse order.
    return b.compare(a);
}

// Anything but -1 and 1 counts as equal, as in the sorted collections.
int three_way(zCompare* compare, const zObjectBase& a, const zObjectBase& b) {
    // Without a compare the item's own compare decides. A result of 5 becomes 0, so a stable sort
    // leaves those two items in their present order.
    int r = compare != nullptr ? (*compare)(a, b) : a.compare(b);
    return r == -1 || r == 1 ? r : 0;
}

}  // namespace

// ---------------------------------------------------------------- zSelectedItem

zString zSelectedItem::get_class_name() const {
    return zString("zSelectedItem");
}

zObjectBase* zSelectedItem::new_instance(int copy) const {
    if (copy == 1) return new zSelectedItem(*this);
    return new zSelectedItem();
}

// ---------------------------------------------------------------- zColumnBase

zString zColumnBase::get_class_name() const {
    return zString("zColumnBase");
}

zObjectBase* zColumnBase::new_instance(int) const {
    throw zSimpleEx(zString("zColumnBase - new_instance cannot be called for an abstract class!"),
                    4);
}

// ---------------------------------------------------------------- zColumn

zColumn::zColumn(const zString& header, int width, int header_height, int row_height,
                 const zColour& focused_header_colour, const zColour& header_colour,
                 const zColour& selected_colour, const zColour& item_colour,
                 const zFont& header_font, const zFont& item_font, zStringFuncBase* item_text)
    : header_(header),
      header_font_(header_font),
      item_font_(item_font),
      width_(width),
      header_height_(header_height),
      row_height_(row_height),
      item_text_(item_text),
      focused_header_colour_(focused_header_colour),
      header_colour_(header_colour),
      selected_colour_(selected_colour),
      item_colour_(item_colour) {
    add_default_compares();
}

// The two header drawables stay the caller's: the destructor doesn't delete them, so they must
// outlive the column and its copies.
zColumn::zColumn(zDrawBase* focused_header, zDrawBase* header, int width, int header_height,
                 int row_height, const zColour& selected_colour, const zColour& item_colour,
                 const zFont& item_font, zStringFuncBase* item_text)
    : text_header_(false),
      header_font_(zFont::default_font()),
      item_font_(item_font),
      width_(width),
      header_height_(header_height),
      row_height_(row_height),
      focused_header_drawable_(focused_header),
      header_drawable_(header),
      item_text_(item_text),
      selected_colour_(selected_colour),
      item_colour_(item_colour) {
    add_default_compares();
}

// item_text_ and the compares are duplicated because each column deletes its own; the header
// drawables are not owned, so the pointers are shared.
zColumn::zColumn(const zColumn& other)
    : zColumnBase(other),
      header_(other.header_),
      text_header_(other.text_header_),
      header_font_(other.header_font_),
      item_font_(other.item_font_),
      width_(other.width_),
      header_height_(other.header_height_),
      row_height_(other.row_height_),
      sort_order_(other.sort_order_),
      focused_header_drawable_(other.focused_header_drawable_),
      header_drawable_(other.header_drawable_),
      item_text_(other.item_text_ != nullptr ? other.item_text_->copy_new() : nullptr),
      focused_header_colour_(other.focused_header_colour_),
      header_colour_(other.header_colour_),
      selected_colour_(other.selected_colour_),
      item_colour_(other.item_colour_) {
    for (zCompare* c : other.compares_) compares_.push_back(static_cast<zCompare*>(c->copy_new()));
}

zColumn::~zColumn() {
    clear_compares();
    delete item_text_;
}

// Index 0 sorts ascending and index 1 descending, so next_sort_order switches between the two
// until add_compare appends more.
void zColumn::add_default_compares() {
    compares_.push_back(new zCompare(ascending, nullptr));
    compares_.push_back(new zCompare(descending, nullptr));
}

zString zColumn::get_class_name() const {
    return zString("zColumn");
}

zObjectBase* zColumn::new_instance(int copy) const {
    if (copy == 1) return new zColumn(*this);
    return new zColumn(zString("Header"), 100, 20, 20, zColour::highlight_colour,
                       zColour::window_text_colour, zColour::highlight_colour,
                       zColour::window_text_colour, zFont::default_font(), zFont::default_font(),
                       nullptr);
}

// Null is a valid answer, for instance after clear_compares; the list then sorts by the items' own
// compare.
zCompare* zColumn::get_compare() {
    if (sort_order_ < 0 || sort_order_ >= get_compare_count()) return nullptr;
    return compares_[sort_order_];
}

void zColumn::next_sort_order() {
    // An empty set would make the remainder below divide by zero. With two compares, order 1 goes
    // to (1 + 1) % 2 = 0.
    if (compares_.empty()) return;
    sort_order_ = (sort_order_ + 1) % get_compare_count();
}

void zColumn::set_sort_order(int index) {
    if (index >= 0 && index < get_compare_count()) sort_order_ = index;
}

// A list keeps the pointer that get_compare returned, so the compares of its focused column must
// not be cleared while it may still sort with them.
void zColumn::clear_compares() {
    for (zCompare* c : compares_) delete c;
    compares_.clear();
    sort_order_ = 0;
}

// The column takes ownership: clear_compares and the destructor delete what was added.
void zColumn::add_compare(zCompare* compare) {
    if (compare != nullptr) compares_.push_back(compare);
}

zString zColumn::item_text(const zObjectBase& item) const {
    if (item_text_ != nullptr) return (*item_text_)(item);
    return item.to_string();
}

int zColumn::draw_header(bool focused, zSurfaceBase& surface, int flags, zList&, int) {
    if (text_header_) {
        surface.set_font(header_font_);
        surface.set_colour(focused ? focused_header_colour_ : header_colour_);
        surface.text(header_, 0, 0);
    } else if (zDrawBase* d = focused ? focused_header_drawable_ : header_drawable_) {
        d->draw(surface, flags);
    }
    return header_height_;
}

// Drawing starts at 0, 0 because the list has already moved the origin to the cell and clipped to
// it.
void zColumn::draw_item(zObjectBase* item, bool selected, bool focus, zSurfaceBase& surface, int,
                        zList& list, int, int column) {
    if (item == nullptr) return;
    surface.set_font(item_font_);
    surface.set_colour(selected ? selected_colour_ : item_colour_);
    surface.text(item_text(*item), 0, 0);
    if (!focus) return;
    int w = width_;
    int h = row_height_;
    surface.line(0, 0, w - 1, 0);
    surface.line(0, h - 2, w - 1, h - 2);
    // Each cell draws the top and bottom lines, but only the first column adds the left edge and
    // only the last the right one, so the focused row gets a single frame across all columns.
    if (column == 0) surface.line(0, 0, 0, h - 1);
    if (column == list.get_column_count() - 1) surface.line(w - 1, 0, w - 1, h - 1);
}

// ---------------------------------------------------------------- zList

zList::zList(int x, int y, int width, int height, bool multi_select, bool header_shown, bool sorted,
             int controllers_flag, int spare)
    : x_(x),
      y_(y),
      width_(width),
      height_(height),
      multi_select_(multi_select),
      header_shown_(header_shown),
      sorted_(sorted),
      controllers_flag_(controllers_flag),
      spare_(spare) {
    mouse_ = new zListMouse(this, controllers_flag);
    keyboard_ = new zListKeyboard(this, controllers_flag);
    attach_controller(mouse_);
    attach_controller(keyboard_);
}

// The flag is cleared first, so a method still running further up the stack can see through its
// copy that the list is gone. Items and columns are left to their owners.
zList::~zList() {
    *alive_ = false;
    delete mouse_;
    delete keyboard_;
    for (zSelectedItem* s : selection_) delete s;
    delete activate_;
}

zString zList::get_class_name() const {
    return zString("zList");
}

// The argument is ignored: the result is a fresh list with sample settings, never a copy with the
// items.
zObjectBase* zList::new_instance(int) const {
    return new zList(0, 0, 200, 200, false, true, true, 1, 10);
}

// The valid range is 0 to count - 1, so with three items index 3 throws, and with none every index
// does.
void zList::check_index(int index, int count, const char* signature) const {
    if (index >= 0 && index < count) return;
    throw zSimpleEx(zString(256, "%s in %s::%s", "Index out of range!", "zList", signature), 3);
}

// ---- drawable operations

void zList::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_;
    bottom = y_ + height_;
}

void zList::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

void zList::set_size(int width, int height) {
    width_ = width;
    height_ = height;
    // A taller list fits more rows, which may leave first_visible_ too far down to fill the page.
    clamp_scroll();
    tell_listener();
}

bool zList::hit_test(int x, int y) const {
    // The right and bottom edges lie outside, so a point on the border of two adjoining gadgets
    // hits just one of them.
    return x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_;
}

void zList::draw(zSurfaceBase& surface, int elapsed) {
    int last = get_last_visible_index();
    surface.push_origin_relative(x_, y_);
    surface.push_clip_intersect(0, 0, width_, height_);
    if (last >= 0) {
        int cell_x = -horizontal_offset_;
        int header = header_band();
        std::shared_ptr<const bool> alive = alive_;
        for (int c = 0; c < get_column_count(); ++c) {
            zColumnBase* column = columns_[c];
            int w = column->get_width();
            // Columns wholly outside the width are skipped, but cell_x still advances past them.
            // With an offset of 50 and widths 40 and 60, the first spans -50 to -10 and is
            // skipped; the second starts at -10 and is clipped.
            if (cell_x + w > 0 && cell_x < width_ && w > 0) {
                // Each push is matched by a pop in reverse order, so one cell's origin and clip
                // don't leak into the next.
                auto cell = [&](int top, int h, auto&& paint) {
                    surface.push_origin_relative(cell_x, top);
                    surface.push_clip_intersect(0, 0, w, h);
                    paint();
                    surface.pop_clip();
                    surface.pop_origin();
                };
                if (header_shown_ && header > 0)
                    cell(0, header, [&] {
                        column->draw_header(c == focus_column_, surface, elapsed, *this, c);
                    });
                for (int row = first_visible_; row <= last; ++row) {
                    // Rows are placed relative to first_visible_: with a header band of 20 and
                    // rows of 18, the third row shown starts at 20 + 2 * 18 = 56.
                    cell(header + (row - first_visible_) * row_height_, row_height_, [&] {
                        column->draw_item(items_[row], is_selected(row), row == focus_index_,
                                          surface, elapsed, *this, row, c);
                    });
                }
            }
            cell_x += w;
        }
    }
    surface.pop_clip();
    surface.pop_origin();
}

// ---- notices

void zList::on_focus(zObjectBase*) {}
void zList::on_item_pressed(zObjectBase*) {}
void zList::on_spare_1() {}
void zList::on_spare_2() {}
void zList::on_column_focused(zColumnBase*) {}
void zList::on_column_unfocused(zColumnBase*) {}
void zList::on_spare_3() {}

void zList::on_scroll(int first_visible) {
    if (first_visible_fn_) {
        // A local copy is called, so the callback may replace first_visible_fn_ or delete the list
        // while it runs.
        auto fn = first_visible_fn_;
        fn(first_visible);
    }
}

void zList::on_activate() {
    if (activate_ == nullptr) return;
    // Held here while it runs: it may delete the list, or replace itself.
    std::unique_ptr<zFuncBase> running(activate_);
    // With the member empty, neither the destructor nor set_activate_callback can delete the
    // function that is running, and a nested on_activate does nothing.
    activate_ = nullptr;
    std::shared_ptr<const bool> alive = alive_;
    (*running)();
    // The function goes back only if the list still exists and no other was set meanwhile;
    // otherwise running deletes it.
    if (*alive && activate_ == nullptr) activate_ = running.release();
}

void zList::set_activate_callback(zFuncBase* function) {
    // Setting the same function again must not reach the delete, which would leave activate_
    // pointing at freed memory. The list owns whatever is set.
    if (function == activate_) return;
    delete activate_;
    activate_ = function;
}

void zList::tell_listener() {
    if (listener_object_ == nullptr) return;
    int visible = get_visible_count();
    std::shared_ptr<const bool> alive = alive_;
    if (range_fn_) {
        auto fn = range_fn_;
        // This is the highest first row that still fills the page: 50 items with 8 visible give a
        // range of 42, and the page function below gets 8.
        fn(get_count() - visible);
        if (!*alive) return;
    }
    if (page_fn_) {
        auto fn = page_fn_;
        fn(visible);
    }
}

// ---- columns

void zList::append_column(zColumnBase* column) {
    if (column == nullptr) return;
    columns_.push_back(column);
    // The first column brings the compare, so items added before there were columns are put in its
    // order now.
    if (columns_.size() == 1) {
        focus_column_ = 0;
        current_compare_ = column->get_compare();
        resort();
    }
    // Both heights are worked out before clamp_scroll, because the number of visible rows depends
    // on them.
    get_header_height(true);
    row_height_ = 0;
    for (zColumnBase* c : columns_) row_height_ = std::max(row_height_, c->get_row_height());
    clamp_scroll();
    tell_listener();
}

zColumnBase* zList::get_column(int index) const {
    if (index < 0 || index >= get_column_count()) return nullptr;
    return columns_[index];
}

// Only the pointers are dropped. current_compare_ has to go too, as it belongs to one of the
// columns.
void zList::clear_columns() {
    columns_.clear();
    focus_column_ = 0;
    current_compare_ = nullptr;
    horizontal_offset_ = 0;
    header_height_ = 0;
    row_height_ = 0;
}

void zList::delete_all_columns() {
    std::vector<zColumnBase*> gone;
    // The columns are moved out first, so the list no longer refers to them while they are being
    // deleted.
    gone.swap(columns_);
    clear_columns();
    for (zColumnBase* c : gone) delete c;
}

// ---- measures

int zList::get_row_height(bool recompute) {
    // Heights are cached, so a caller that changes a column's row height must ask for a recompute,
    // which may also scroll the list and notify the listener.
    if (recompute) {
        row_height_ = 0;
        for (zColumnBase* c : columns_) row_height_ = std::max(row_height_, c->get_row_height());
        clamp_scroll();
        tell_listener();
    }
    return row_height_;
}

int zList::get_header_height(bool recompute) {
    if (recompute) {
        header_height_ = 0;
        // A hidden header leaves the height at 0, whatever the columns ask for.
        if (header_shown_)
            for (zColumnBase* c : columns_)
                header_height_ = std::max(header_height_, c->get_header_height());
    }
    return header_height_;
}

// Measured from the top of the list and ignoring scrolling: with a header band of 20 and rows of
// 18, row 3 is at 20 + 3 * 18 = 74.
int zList::row_top(int index) const {
    return header_band() + index * row_height_;
}

int zList::get_visible_count() const {
    // A row height of 0 fits no row: nothing divides by it.
    if (columns_.empty() || row_height_ <= 0) return 0;
    // A header taller than the list leaves no room instead of a negative one. A height of 200 with
    // a band of 20 leaves 180, or ten rows of 18; with five items the answer is 5.
    int room = std::max(0, height_ - header_band());
    return std::min(get_count(), room / row_height_);
}

bool zList::row_fully_visible(int index) const {
    if (row_height_ <= 0) return false;
    // Scrolled to row 3, with a band of 20 and rows of 18, row 5 starts at 20 + 90 - 54 = 56,
    // while row 2 comes out at 2, above the band, and so isn't visible.
    int top = header_band() + index * row_height_ - vertical_offset_;
    int header = header_band();
    if (top == header) return top + row_height_ <= height_;
    return top > header && top + row_height_ <= height_;
}

int zList::get_last_visible_index() const {
    if (columns_.empty()) return -1;
    // Searching from the end makes the first hit the last visible row.
    for (int i = get_count() - 1; i >= first_visible_; --i)
        if (row_fully_visible(i)) return i;
    return -1;
}

// ---- items

bool zList::equal(const zObjectBase& a, const zObjectBase& b) const {
    // The pointer test comes first, so an item equals itself whatever its compare answers.
    return &a == &b || a.compare(b) == 0;
}

// Counts from 1 within the run of equal neighbours that ends at index. In A B B B, index 3 gives
// 3; in B A B, index 2 gives 1, because the run is broken.
int zList::occurrence_at(int index) const {
    int run = 1;
    while (index - run >= 0 && equal(*items_[index - run], *items_[index])) ++run;
    return run;
}

void zList::reindex(const std::vector<zObjectBase*>& old_items) {
    // Each old position goes to the new position of the same pointer; repeated
    // pointers keep their order among themselves, as the sort is stable.
    std::map<zObjectBase*, std::vector<int>> places;
    for (int i = 0; i < get_count(); ++i) places[items_[i]].push_back(i);
    std::map<zObjectBase*, std::vector<int>> old_places;
    for (int i = 0; i < static_cast<int>(old_items.size()); ++i)
        old_places[old_items[i]].push_back(i);
    // For example, when a, b, a is sorted to b, a, a, old index 2 is the second place of a, so it
    // maps to the second new place, index 2; old index 0 maps to 1.
    auto new_index = [&](zObjectBase* item, int old_index) -> int {
        auto o = old_places.find(item);
        auto n = places.find(item);
        if (o == old_places.end() || n == places.end()) return -1;
        auto k = std::find(o->second.begin(), o->second.end(), old_index) - o->second.begin();
        if (k >= static_cast<long>(n->second.size())) return -1;
        return n->second[k];
    };
    std::vector<zSelectedItem*> kept;
    for (zSelectedItem* s : selection_) {
        int i = new_index(s->item, s->index);
        if (i < 0) {
            delete s;
            continue;
        }
        s->index = i;
        // Sorting by another compare can change an item's neighbours, so the occurrence is counted
        // afresh in the new order.
        s->occurrence = occurrence_at(i);
        kept.push_back(s);
    }
    selection_.swap(kept);
    if (focus_item_ != nullptr) {
        int i = new_index(focus_item_, focus_index_);
        if (i >= 0) focus_index_ = i;
    }
    if (items_.empty()) {
        focus_index_ = 0;
    } else if (focus_index_ >= get_count()) {
        focus_index_ = get_count() - 1;
    }
    // Index and pointer are brought back together here: focus_item_ is the item at focus_index_,
    // or null for an empty list.
    focus_item_ = items_.empty() ? nullptr : items_[focus_index_];
}

void zList::resort() {
    if (!sorted_ || items_.size() < 2) return;
    // reindex needs the order before the sort to find out where each selected or focused item
    // went.
    std::vector<zObjectBase*> old = items_;
    zCompare* compare = current_compare_;
    std::stable_sort(items_.begin(), items_.end(), [compare](zObjectBase* a, zObjectBase* b) {
        return three_way(compare, *a, *b) < 0;
    });
    reindex(old);
}

// Keeps the last page full where it can: with 12 items, 5 visible and first at 9, first becomes 7.
// If no row fits, it is only kept within the items. on_scroll runs only on a change, and may
// delete the list.
void zList::clamp_scroll() {
    int count = get_count();
    int visible = get_visible_count();
    int first = first_visible_;
    if (count == 0 || visible == 0) {
        first = std::min(first, std::max(0, count - 1));
    } else if (first > count - visible) {
        first = count - visible;
    }
    if (first != first_visible_) {
        first_visible_ = first;
        vertical_offset_ = first * row_height_;
        on_scroll(first);
    }
}

void zList::append(zObjectBase* item) {
    insert(item, get_count());
}

void zList::append_all(const zCollectionBase& collection) {
    std::vector<zObjectBase*> old = items_;
    zFuncArg collect(
        [](zFuncArg* f) {
            f->get_pointer<std::vector<zObjectBase*>>(0)->push_back(f->get_current());
            return 0;
        },
        1);
    std::vector<zObjectBase*> added;
    // A lambda without captures has to be handed its target, so the vector travels in pointer slot
    // 0.
    collect.set_pointer(0, &added);
    collection.for_each(&collect);
    for (zObjectBase* item : added)
        if (item != nullptr) items_.push_back(item);
    // One sort serves the whole batch. New items were pushed at the end and the sort is stable, so
    // among equals they follow the older ones, just as with insert.
    if (sorted_) {
        zCompare* compare = current_compare_;
        std::stable_sort(items_.begin(), items_.end(), [compare](zObjectBase* a, zObjectBase* b) {
            return three_way(compare, *a, *b) < 0;
        });
        // Old entries keep their old indices; reindex maps them from there.
        reindex(old);
    }
    // This serves the unsorted case, when an empty list gets its first items; after a sort reindex
    // has already set the focus item.
    if (focus_item_ == nullptr && !items_.empty()) focus_item_ = items_[focus_index_];
    tell_listener();
}

// The index counts only in an unsorted list, where a value outside the items means the end. A null
// item is ignored.
void zList::insert(zObjectBase* item, int index) {
    if (item == nullptr) return;
    std::vector<zObjectBase*> old = items_;
    int at = get_count();
    // The binary search relies on items_ already being in the order of current_compare_. Inserting
    // 3 into 1, 3, 3, 5 gives position 3.
    if (sorted_) {
        // After every equal item: insertion keeps the order of arrival.
        at = static_cast<int>(std::upper_bound(items_.begin(), items_.end(), item,
                                               [this](zObjectBase* a, zObjectBase* b) {
                                                   return three_way(current_compare_, *a, *b) < 0;
                                               }) -
                              items_.begin());
    } else if (index >= 0 && index < at) {
        at = index;
    }
    items_.insert(items_.begin() + at, item);
    // Entries at or past the insertion point move down by one.
    for (zSelectedItem* s : selection_) {
        if (s->index >= at) ++s->index;
    }
    if (focus_item_ != nullptr && focus_index_ >= at) ++focus_index_;
    if (focus_item_ == nullptr) focus_item_ = items_[std::min(focus_index_, get_count() - 1)];
    // Done once all indices are right, because the new item may lengthen or split a run of equal
    // items.
    for (zSelectedItem* s : selection_) s->occurrence = occurrence_at(s->index);
    tell_listener();
}

zObjectBase* zList::remove(const zObjectBase& item, int nth) {
    // nth counts equal items from the top, starting at 1; smaller values mean the first. If there
    // are fewer matches, nothing changes and null is returned.
    if (nth < 1) nth = 1;
    int at = -1;
    for (int i = 0, seen = 0; i < get_count(); ++i) {
        if (equal(*items_[i], item) && ++seen == nth) {
            at = i;
            break;
        }
    }
    if (at < 0) return nullptr;
    zObjectBase* gone = items_[at];
    items_.erase(items_.begin() + at);
    std::vector<zSelectedItem*> kept;
    for (zSelectedItem* s : selection_) {
        if (s->index == at) {
            delete s;
            continue;
        }
        if (s->index > at) --s->index;
        kept.push_back(s);
    }
    selection_.swap(kept);
    for (zSelectedItem* s : selection_) s->occurrence = occurrence_at(s->index);
    // When the focused row itself goes, the index stays and the next item takes the focus. At the
    // end it steps back: with focus 4 of five items, removing row 4 leaves focus 3.
    if (focus_index_ > at) --focus_index_;
    if (focus_index_ >= get_count()) focus_index_ = std::max(0, get_count() - 1);
    focus_item_ = items_.empty() ? nullptr : items_[focus_index_];
    std::shared_ptr<const bool> alive = alive_;
    clamp_scroll();
    // The scroll hook may have deleted the list; gone is a local, so it can still be handed to the
    // caller, who now has the item.
    if (!*alive) return gone;
    tell_listener();
    return gone;
}

void zList::clear() {
    items_.clear();
    for (zSelectedItem* s : selection_) delete s;
    selection_.clear();
    focus_index_ = 0;
    focus_item_ = nullptr;
    first_visible_ = 0;
    vertical_offset_ = 0;
    tell_listener();
}

void zList::delete_all() {
    // The list is emptied before any item is deleted, so it holds no dangling pointers. From
    // clear() on only the local copy is used, even if the listener deletes the list.
    std::vector<zObjectBase*> gone = items_;
    clear();
    std::sort(gone.begin(), gone.end());
    // One object may stand in several rows but must be deleted once; unique drops only adjacent
    // repeats, hence the sort.
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (zObjectBase* item : gone) delete item;
}

zObjectBase* zList::get_at(int index) const {
    check_index(index, get_count(), "get_at(zUInt32 item_index)");
    return items_[index];
}

// Gives the first equal item from the top; index is left untouched when there is none.
bool zList::find(const zObjectBase& item, int& index) const {
    for (int i = 0; i < get_count(); ++i) {
        if (equal(*items_[i], item)) {
            index = i;
            return true;
        }
    }
    return false;
}

// The caller gets the array, filled in row order with the same item pointers, not copies.
zDynamicArray* zList::get_items_new() const {
    auto* array = new zDynamicArray();
    for (zObjectBase* item : items_) array->add(item);
    return array;
}

// ---- selection

void zList::select(int index) {
    if (index < 0 || index >= get_count() || is_selected(index)) return;
    // Built before the old selection is cleared, so an exception here leaves that selection in
    // place.
    auto* entry = new zSelectedItem(items_[index], occurrence_at(index), index);
    if (!multi_select_) clear_selection();
    selection_.push_back(entry);
}

void zList::select_toggle(int index) {
    // Unlike select, which ignores a bad index, this throws.
    check_index(index, get_count(), "select_toggle(zUInt32 item_index)");
    for (auto it = selection_.begin(); it != selection_.end(); ++it) {
        if ((*it)->index == index) {
            delete *it;
            selection_.erase(it);
            return;
        }
    }
    select(index);
}

void zList::clear_selection() {
    for (zSelectedItem* s : selection_) delete s;
    selection_.clear();
}

bool zList::is_selected(int index) const {
    for (const zSelectedItem* s : selection_)
        if (s->index == index) return true;
    return false;
}

// First means selected earliest, not topmost: after selecting row 7 and then row 2, this gives the
// item of row 7 while get_first_selected_index gives 2.
zObjectBase* zList::get_first_selected() const {
    return selection_.empty() ? nullptr : selection_.front()->item;
}

int zList::get_first_selected_index() const {
    int lowest = -1;
    for (const zSelectedItem* s : selection_)
        if (lowest < 0 || s->index < lowest) lowest = s->index;
    return lowest;
}

int zList::get_last_selected_index() const {
    int highest = -1;
    for (const zSelectedItem* s : selection_) highest = std::max(highest, s->index);
    return highest;
}

std::vector<int> zList::get_selected_indices() const {
    std::vector<int> indices;
    for (const zSelectedItem* s : selection_) indices.push_back(s->index);
    std::sort(indices.begin(), indices.end());
    return indices;
}

// ---- focus

void zList::set_focus(int index) {
    check_index(index, get_count(), "set_focus(zUInt32 item_index)");
    focus_index_ = index;
    focus_item_ = items_[index];
    std::shared_ptr<const bool> alive = alive_;
    int visible = get_visible_count();
    if (visible > 0 && !row_fully_visible(index)) {
        // Scrolls no further than needed: a row above becomes the first, a row below the last.
        // With 5 visible, index 9 gives 9 - 5 + 1 = 5, so rows 5 to 9 show.
        set_first_visible(index < first_visible_ ? index : index - visible + 1);
        if (!*alive) return;
    }
    on_focus(items_[index]);
}

zObjectBase* zList::get_focus_item() {
    if (items_.empty()) return nullptr;
    // An index past the end is moved to the last item, which is why this getter isn't const.
    if (focus_index_ >= get_count()) {
        focus_index_ = get_count() - 1;
        focus_item_ = items_[focus_index_];
    }
    return items_[focus_index_];
}

void zList::set_focus_column(int index) {
    check_index(index, get_column_count(), "set_focus_column(zUInt32 column_index)");
    zColumnBase* column = columns_[index];
    // Focusing the same column again steps to its next sort order; another column is scrolled into
    // view and keeps the order it last had.
    if (index == focus_column_) {
        column->next_sort_order();
    } else {
        focus_column_ = index;
        int cx = 0;
        for (int c = 0; c < index; ++c) cx += columns_[c]->get_width();
        int w = column->get_width();
        if (cx < horizontal_offset_ || cx + w > horizontal_offset_ + width_) {
            // A column to the left, or wider than the list, is aligned at the left edge; otherwise
            // its right edge is. In a list 200 wide, a column at 180 with width 60 gives an offset
            // of 40.
            if (cx < horizontal_offset_ || w > width_)
                horizontal_offset_ = cx;
            else
                horizontal_offset_ = cx + w - width_;
        }
    }
    // Fetched after next_sort_order, so the sort uses the new order.
    current_compare_ = column->get_compare();
    resort();
    on_column_focused(column);
}

void zList::set_focus_column(zColumnBase* column) {
    auto it = std::find(columns_.begin(), columns_.end(), column);
    // A column that isn't in the list is ignored, where the overload by index throws.
    if (it == columns_.end()) return;
    std::shared_ptr<const bool> alive = alive_;
    on_column_unfocused(columns_[focus_column_]);
    if (!*alive) return;
    set_focus_column(static_cast<int>(it - columns_.begin()));
}

// ---- scrolling

void zList::set_first_visible(int index) {
    check_index(index, get_count(), "set_first_visible(zUInt32 item_index)");
    int visible = get_visible_count();
    // Avoids blank room below the last item: with 20 items and 6 visible, asking for 18 gives 14.
    if (!columns_.empty() && visible > 0 && visible < get_count() && get_count() - index < visible)
        index = get_count() - visible;
    if (index == first_visible_) return;
    first_visible_ = index;
    // The two must change together: draw places rows by first_visible_, while row_fully_visible
    // works from vertical_offset_.
    vertical_offset_ = index * row_height_;
    on_scroll(index);
}

// ---- hit tests

zColumnBase* zList::hit_test_column(int x, int y, bool header_only, int& index) const {
    index = -1;
    if (!hit_test(x, y)) return nullptr;
    if (header_only && (!header_shown_ || y >= y_ + header_height_)) return nullptr;
    // Column positions start left of the list by the scroll offset. With x_ 10, offset 50 and a
    // first column 60 wide, that column ends before 20, so x 30 falls in the second.
    int cx = x_ - horizontal_offset_;
    for (int c = 0; c < get_column_count(); ++c) {
        int w = columns_[c]->get_width();
        if (x >= cx && x < cx + w) {
            index = c;
            return columns_[c];
        }
        cx += w;
    }
    return nullptr;
}

zObjectBase* zList::hit_test_item(int x, int y, int& index) const {
    index = -1;
    int header = header_band();
    if (x < x_ || x >= x_ + width_ || y < y_ + header || y >= y_ + height_) return nullptr;
    if (items_.empty() || row_height_ <= 0) return nullptr;
    // Points in the header band were turned away above, so the division never sees a negative
    // number. With y_ 0, a band of 20, rows of 18 and first row 4, y 60 gives 4 + 40 / 18 = 6.
    int row = first_visible_ + (y - y_ - header) / row_height_;
    if (row >= get_count()) return nullptr;
    index = row;
    return items_[row];
}
