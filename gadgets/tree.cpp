/*
 * Shows a hierarchy of objects as scrolling rows that can be expanded, selected, moved, renamed
 * and removed. The records lie in items_ in preorder, a parent directly before its descendants, so
 * a subtree is one run of descendant_count plus one records. Changes to structure or looks mark
 * the layout stale, and refresh rebuilds the shown rows and their positions when a query, hit test
 * or draw needs them. Events leave through overridable methods that run hooks; a hook may change
 * or destroy the tree, so code that goes on afterwards tests an alive token and looks records up
 * again.
 */
#include "gadgets/tree.h"

#include <algorithm>

#include "foundation/class_registry.h"
#include "foundation/collection_base.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "gadgets/edit_line.h"
#include "graphics/surface_base.h"
#include "ui/text.h"
#include "ui/window.h"

VX_REGISTER_CLASS(266, 268);

namespace {

constexpr int severity = 3;

zString class_of(const zObjectBase* object) {
    return object != nullptr ? object->get_class_name() : zString("NULL");
}

int width_of(const zDrawBase* drawable) {
    if (drawable == nullptr) return 0;
    int l = 0, t = 0, r = 0, b = 0;
    drawable->get_bounds(l, t, r, b);
    return r - l;
}

int height_of(const zDrawBase* drawable) {
    if (drawable == nullptr) return 0;
    int l = 0, t = 0, r = 0, b = 0;
    drawable->get_bounds(l, t, r, b);
    return b - t;
}

}  // namespace

// ---------------------------------------------------------------- zTreeItem

zTreeItem::zTreeItem(zObjectBase* object)
    : label(object != nullptr ? object->to_string() : zString()), item(object) {}

// The record owns its pictures, latches and text as well as the object given to it. The group is
// emptied first because it still refers to the text and picture deleted next.
zTreeItem::~zTreeItem() {
    group.remove_all(nullptr);
    delete text;
    delete picture;
    delete expanded_latch;
    delete collapsed_latch;
    delete item;
}

zString zTreeItem::get_class_name() const {
    return zString("zTreeItem");
}

// Leaves item null, so the destructor no longer deletes the object; the caller owns it from here
// on.
zObjectBase* zTreeItem::release_item() {
    zObjectBase* object = item;
    item = nullptr;
    return object;
}

// Rebuilds the row with the picture at the left and the label 5 pixels after it. The text is made
// anew each time, since label, colour and font are given to it on construction. The group must be
// emptied before the old text is deleted, or it would keep a dangling child.
void zTreeItem::layout_group() {
    group.remove_all(nullptr);
    delete text;
    text = nullptr;
    int label_x = 0;
    if (picture != nullptr) {
        // A picture knows its size only once a surface has loaded it.
        if (surface != nullptr) picture->attach_surface(surface);
        // An earlier layout may have moved the picture down to centre it, so it starts again from
        // the top.
        picture->set_position(0, 0);
        group.add_child(picture);
        label_x = width_of(picture) + 5;
    }
    if (!label.is_empty()) {
        text = new zText(label, label_x, 0, colour, font);
        group.add_child(text);
    }
    // The shorter of the two is centred on the taller: a picture 16 high beside a text 20 high
    // moves down by (20 - 16) / 2 = 2.
    if (picture != nullptr && text != nullptr) {
        int ph = height_of(picture);
        int th = height_of(text);
        if (ph < th) {
            picture->set_position(0, (th - ph) / 2);
        } else {
            text->set_position(label_x, (ph - th) / 2);
        }
    }
    if (surface != nullptr) group.attach_surface(surface);
}

int zTreeItem::group_width() const {
    return group.get_count() == 0 ? 0 : width_of(&group);
}

int zTreeItem::group_height() const {
    return group.get_count() == 0 ? 0 : height_of(&group);
}

// ---------------------------------------------------------------- zTree

zTree::zTree(int x, int y, int width, int height, int edge_margin)
    : edge_margin_(edge_margin),
      font_(zFont::default_font()),
      height_(height),
      line_colour_(zColour::window_text_colour),
      item_colour_(zColour::window_text_colour),
      width_(width),
      x_(x),
      y_(y) {
    mouse_ = new zTreeMouseControl(this);
    keyboard_ = new zTreeKeyboardControl(this);
    attach_controller(mouse_);
    attach_controller(keyboard_);
}

// The rename line loses its callback and its parent before it is deleted, so that its going cannot
// run rename_line_deactivated on a tree that is being destroyed. The callback object belongs to
// the tree and is deleted after the line that used it.
zTree::~zTree() {
    if (rename_line_ != nullptr) {
        rename_line_->set_on_deactivate(nullptr);
        rename_line_->set_parent(nullptr);
        delete rename_line_;
    }
    delete line_deactivate_;
    delete mouse_;
    delete keyboard_;
    delete_records(items_);
    for (zFuncBase*& hook : hooks_) {
        functions_.retire(hook);
        hook = nullptr;
    }
    delete default_collapsed_latch_;
    delete default_expanded_latch_;
}

zString zTree::get_class_name() const {
    return zString("zTree");
}

zObjectBase* zTree::new_instance(int) const {
    throw zSimpleEx(zString("zTree - data in new_instance not allocated"), severity);
}

void zTree::delete_records(const std::vector<zTreeItem*>& records) {
    for (zTreeItem* record : records) delete record;
}

void zTree::get_bounds(int& left, int& top, int& right, int& bottom) const {
    left = x_;
    top = y_;
    right = x_ + width_ - 1;
    bottom = y_ + height_ - 1;
}

void zTree::set_position(int x, int y) {
    x_ = x;
    y_ = y;
}

// Setting the current offsets again makes set_scroll clamp them to the new size, so a tree that
// has grown does not keep an offset that suited the smaller view.
void zTree::set_size(int width, int height) {
    width_ = width;
    height_ = height;
    set_scroll(scroll_x_, scroll_y_);
}

void zTree::show() {
    zGadgetBase::show();
}

void zTree::hide() {
    if (rename_item_ != nullptr) cancel_rename();
    zGadgetBase::hide();
}

// The first call hands the surface to the latches and lays out each record, because the layout
// needs the sizes of loaded pictures. Later calls only swap the surface through set_surface.
bool zTree::attach_surface(zSurfaceBase* surface) {
    if (surface_attached_) {
        set_surface(surface);
        return true;
    }
    surface_attached_ = true;
    surface_ = surface;
    if (default_expanded_latch_ != nullptr) default_expanded_latch_->attach_surface(surface);
    if (default_collapsed_latch_ != nullptr) default_collapsed_latch_->attach_surface(surface);
    for (zTreeItem* record : items_) {
        record->colour = item_colour_;
        record->font = font_;
        record->surface = surface;
        // Latch boxes are centred from the pictures' sizes, known once loaded.
        if (record->expanded_latch != nullptr) record->expanded_latch->attach_surface(surface);
        if (record->collapsed_latch != nullptr) record->collapsed_latch->attach_surface(surface);
        record->layout_group();
    }
    rebuild();
    return true;
}

// A null surface is stored in the tree and its records but not passed on to the groups;
// layout_group then works without attaching anything.
void zTree::set_surface(zSurfaceBase* surface) {
    surface_ = surface;
    for (zTreeItem* record : items_) {
        record->surface = surface;
        if (surface != nullptr) record->group.set_surface(surface);
    }
}

void zTree::set_row_gap(int pixels) {
    row_gap_ = std::max(0, pixels);
    rebuild();
}

// ---- lookups

zTreeItem* zTree::find_record(const zObjectBase* item) const {
    // Null is never a key, as insert_block leaves records without an object out of by_item_. Such
    // rows exist in the tree but cannot be looked up.
    if (item == nullptr) return nullptr;
    auto it = by_item_.find(item);
    return it == by_item_.end() ? nullptr : it->second;
}

void zTree::not_found(const char* method, const zObjectBase* item) const {
    throw zSimpleEx(zString(512, "zTree::%s(%s):Specified item not found in tree.", method,
                            class_of(item).c_str()),
                    severity);
}

zTreeItem* zTree::record_or_throw(const char* method, const zObjectBase* item) const {
    zTreeItem* record = find_record(item);
    if (record == nullptr) not_found(method, item);
    return record;
}

// Positions shift with each insertion and removal, so the index is searched for when needed and
// not kept in the record. A record that is not in the list gives items_.size().
zUInt32 zTree::index_of(const zTreeItem* record) const {
    auto it = std::find(items_.begin(), items_.end(), record);
    return static_cast<zUInt32>(it - items_.begin());
}

// Walks up from the record through its superitems. A record counts as inside its own block, so
// moving an item onto itself is refused just like moving it below itself.
bool zTree::inside_block(const zTreeItem* block, const zTreeItem* record) const {
    for (const zTreeItem* r = record; r != nullptr; r = r->superitem)
        if (r == block) return true;
    return false;
}

// Tells how many levels the block reaches below its head: a head at depth 2 whose deepest
// descendant lies at depth 5 gives 3. The moves add this to the new depth, so that the whole block
// is held to maximum_depth.
zUInt32 zTree::block_depth(const zTreeItem* record) const {
    zUInt32 start = index_of(record);
    zUInt32 deepest = 0;
    for (zUInt32 i = start; i <= start + record->descendant_count && i < items_.size(); ++i)
        deepest = std::max(deepest, items_[i]->depth - record->depth);
    return deepest;
}

// ---- structure

void zTree::prepare_record(zTreeItem* record) {
    record->colour = item_colour_;
    record->font = font_;
    if (surface_attached_) record->surface = surface_;
    record->layout_group();
}

// The delta is signed although the counts are not, so one loop serves insertion and removal. It
// has to reach every ancestor, since the end of a block is computed from descendant_count.
void zTree::adjust_ancestors(zTreeItem* record, long long delta) {
    for (zTreeItem* r = record; r != nullptr; r = r->superitem)
        r->descendant_count = static_cast<zUInt32>(r->descendant_count + delta);
}

// Puts a block, head first and in preorder, at the given position. Only the head gets a new
// superitem; the others still point to their parents inside the block. The position must fit the
// superitem, such as the end of its present block, or the runs in items_ no longer agree with
// descendant_count.
void zTree::insert_block(std::vector<zTreeItem*> block, zUInt32 at, zTreeItem* superitem) {
    if (block.empty()) return;
    zTreeItem* head = block.front();
    head->superitem = superitem;
    items_.insert(items_.begin() + at, block.begin(), block.end());
    for (zTreeItem* record : block) {
        // Parents come before their children in the block, so the superitem's depth is already
        // right here: a head put under a record of depth 1 gets 2, and its children then get 3.
        record->depth = record->superitem != nullptr ? record->superitem->depth + 1 : 0;
        if (record->item != nullptr) by_item_[record->item] = record;
    }
    if (superitem != nullptr) {
        superitem->has_subitems = true;
        // The superitem gains one direct child, but it and each of its ancestors gain the whole
        // block in descendant_count.
        ++superitem->subitem_count;
        adjust_ancestors(superitem, static_cast<long long>(block.size()));
    } else {
        ++root_count_;
    }
}

// Cuts the record and its descendants out of items_ and returns them in order, with the links
// inside the block intact. A record at index 4 with 2 descendants takes the range from 4 up to,
// but not including, 7. The head keeps its old superitem pointer until insert_block or remove
// overwrites it.
std::vector<zTreeItem*> zTree::detach_block(zTreeItem* record) {
    zUInt32 start = index_of(record);
    zUInt32 end = start + record->descendant_count + 1;
    std::vector<zTreeItem*> block(items_.begin() + start, items_.begin() + end);
    items_.erase(items_.begin() + start, items_.begin() + end);
    for (zTreeItem* r : block) by_item_.erase(r->item);
    if (record->superitem != nullptr) {
        --record->superitem->subitem_count;
        adjust_ancestors(record->superitem, -static_cast<long long>(block.size()));
    } else {
        --root_count_;
    }
    return block;
}

// The new record becomes the last root, and the tree takes the object over, since the record
// deletes it in its destructor.
void zTree::append(zObjectBase* item) {
    auto* record = new zTreeItem(item);
    prepare_record(record);
    insert_block({record}, static_cast<zUInt32>(items_.size()), nullptr);
    rebuild();
}

void zTree::append(zObjectBase* item, zObjectBase* superitem) {
    if (superitem == nullptr)
        throw zSimpleEx(zString(512, "zTree::append(%s, %s):Superitem was passed a NULL pointer",
                                class_of(item).c_str(), "NULL"),
                        severity);
    zTreeItem* super = find_record(superitem);
    if (super == nullptr)
        throw zSimpleEx(zString(512, "zTree::append(%s, %s):Superitem was not found in tree",
                                class_of(item).c_str(), class_of(superitem).c_str()),
                        severity);
    // The new record would lie one level below the superitem, and depths must stay below
    // maximum_depth. The test comes before the record is created, so a refused call leaves the
    // object with the caller.
    if (super->depth + 1 >= maximum_depth)
        throw zSimpleEx(zString(512, "zTree::append(%s, %s):Superitem is nested too deeply",
                                class_of(item).c_str(), class_of(superitem).c_str()),
                        severity);
    auto* record = new zTreeItem(item);
    record->depth = super->depth + 1;
    prepare_record(record);
    // The end of the superitem's block is the place for its last child: a superitem at index 3
    // with 2 descendants puts the new record at 6.
    insert_block({record}, index_of(super) + super->descendant_count + 1, super);
    rebuild();
}

// A nested collection holds the subitems of the element before it: A, [B, C], D gives the roots A
// and D, with B and C under A. A nested collection that comes first has no element to belong to
// and throws. Elements appended before a throw stay in the tree.
void zTree::append_all(const zIndexCollectionBase& collection) {
    zObjectBase* previous = nullptr;
    for (zUInt32 i = 0; i < collection.length(); ++i) {
        zObjectBase* element = collection.get(i);
        // A collection without index access fails the cast and is appended as an ordinary item.
        auto* nested = element != nullptr && element->is_kind_of(zIterateCollectionBase::class_id)
                           ? dynamic_cast<zIndexCollectionBase*>(element)
                           : nullptr;
        if (nested != nullptr) {
            if (previous == nullptr)
                throw zSimpleEx(zString(256,
                                        "zTree:append_all(%s):Specified collection does not "
                                        "follow content specifications",
                                        class_of(&collection).c_str()),
                                severity);
            append_all(*nested, previous);
            continue;
        }
        append(element);
        previous = element;
    }
}

// The same walk one level down: ordinary elements go under superitem, and a nested collection
// recurses with the element before it as the new superitem. The nesting limit is enforced by
// append.
void zTree::append_all(const zIndexCollectionBase& collection, zObjectBase* superitem) {
    zObjectBase* previous = nullptr;
    for (zUInt32 i = 0; i < collection.length(); ++i) {
        zObjectBase* element = collection.get(i);
        auto* nested = element != nullptr && element->is_kind_of(zIterateCollectionBase::class_id)
                           ? dynamic_cast<zIndexCollectionBase*>(element)
                           : nullptr;
        if (nested != nullptr) {
            if (previous == nullptr)
                throw zSimpleEx(zString(256,
                                        "zTree:append_all(%s,%s):Specified collection does not "
                                        "follow content specifications",
                                        class_of(&collection).c_str(), class_of(superitem).c_str()),
                                severity);
            append_all(*nested, previous);
            continue;
        }
        append(element, superitem);
        previous = element;
    }
}

// Hangs a detached block into the tree as the last child of superitem. The records must form a
// single block with its head first, since insert_block links only the first of them to the
// superitem.
void zTree::append_all_existing(const std::vector<zTreeItem*>& records, zObjectBase* superitem) {
    // Only the error messages need the joined names, so they are built in a lambda that runs just
    // before a throw.
    auto names = [&records] {
        zString joined;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i > 0) joined += zString(" | ");
            joined += records[i]->to_string();
        }
        return joined;
    };
    if (superitem == nullptr)
        throw zSimpleEx(zString(512,
                                "zTree::append_all_existing(%s, %s):Superitem was passed a NULL "
                                "pointer",
                                names().c_str(), "NULL"),
                        severity);
    zTreeItem* super = find_record(superitem);
    if (super == nullptr)
        throw zSimpleEx(zString(512,
                                "zTree::append_all_existing(%s, %s):Superitem was not found in "
                                "tree",
                                names().c_str(), class_of(superitem).c_str()),
                        severity);
    insert_block(records, index_of(super) + super->descendant_count + 1, super);
    rebuild();
}

// Places the item and its subtree behind the target's whole block, as the target's next sibling.
// It returns false and changes nothing when the target lies inside the moved block or the deepest
// record would reach maximum_depth: if the limit were 10, a target at depth 8 would refuse a block
// reaching 2 levels down.
bool zTree::move(zObjectBase* item, zObjectBase* target) {
    zTreeItem* record = record_or_throw("move", item);
    zTreeItem* to = record_or_throw("move", target);
    if (inside_block(record, to)) return false;
    if (to->depth + block_depth(record) >= maximum_depth) return false;
    std::vector<zTreeItem*> block = detach_block(record);
    // The target's index is taken after detaching, because cutting the block out shifts the
    // records behind it.
    insert_block(std::move(block), index_of(to) + to->descendant_count + 1, to->superitem);
    rebuild();
    return true;
}

// As a sibling the item goes directly before the target, where the two-argument form puts it
// after. As a subitem it becomes the target's last child, which is why one more level counts
// towards the limit.
bool zTree::move(zObjectBase* item, zObjectBase* target, bool as_subitem) {
    if (!as_subitem) {
        zTreeItem* record = record_or_throw("move", item);
        zTreeItem* to = record_or_throw("move", target);
        if (inside_block(record, to)) return false;
        if (to->depth + block_depth(record) >= maximum_depth) return false;
        std::vector<zTreeItem*> block = detach_block(record);
        insert_block(std::move(block), index_of(to), to->superitem);
        rebuild();
        return true;
    }
    zTreeItem* record = record_or_throw("move", item);
    zTreeItem* to = record_or_throw("move", target);
    if (inside_block(record, to)) return false;
    if (to->depth + 1 + block_depth(record) >= maximum_depth) return false;
    append_all_existing(detach_block(record), target);
    return true;
}

// Drops the references to an object that is leaving the tree, here and in the mouse control. The
// caller may delete the object next, and a stale focus, anchor or rename item would then point to
// freed memory.
void zTree::forget(zObjectBase* item) {
    if (anchor_ == item) anchor_ = nullptr;
    if (pending_item_ == item) pending_item_ = nullptr;
    if (focus_item_ == item) focus_item_ = nullptr;
    if (rename_item_ == item) cancel_rename();
    mouse_->forget(item);
}

// Takes the item and its descendants out and hands their records to the caller, who then owns them
// and the objects in them. A focus inside the block is moved first, while the block is still in
// the tree. An empty result means that a hook destroyed the tree or removed the item in the
// meantime.
std::vector<zTreeItem*> zTree::remove(zObjectBase* item) {
    zTreeItem* record = find_record(item);
    if (record == nullptr)
        throw zSimpleEx(zString(512, "zTree::remove(%s):Specified item not found in tree.",
                                class_of(item).c_str()),
                        severity);
    zTreeItem* focus = find_record(focus_item_);
    if (focus != nullptr && inside_block(record, focus)) {
        zUInt32 at = index_of(record);
        zUInt32 after = at + record->descendant_count + 1;
        zTreeItem* next = nullptr;
        if (after < items_.size()) {
            next = items_[after];
        } else if (zTreeItem* before = previous_sibling(record, at)) {
            // The last record hands the focus to its neighbour rather than up to its parent.
            next = before;
        } else if (record->superitem != nullptr) {
            next = record->superitem;
        } else if (items_.front() != record) {
            next = items_.front();
        }
        if (next != nullptr) {
            auto alive = this->alive();
            if (!move_focus(next->item) || !alive) return {};
            // The focus hooks have run in between and may have removed the item, so the old record
            // pointer cannot be used again without a lookup.
            record = find_record(item);
            if (record == nullptr) return {};
        } else {
            auto alive = this->alive();
            // No record is left to take the focus. It is cleared before the loss is reported, so
            // the hook already sees a tree without a focus.
            zObjectBase* old = focus_item_;
            focus_item_ = nullptr;
            on_focus_lost(old);
            if (!alive) return {};
            record = find_record(item);
            if (record == nullptr) return {};
        }
    }
    std::vector<zTreeItem*> block = detach_block(record);
    // The old superitem stays behind in the tree, so the detached head must not point to it any
    // longer.
    block.front()->superitem = nullptr;
    for (zTreeItem* r : block) forget(r->item);
    rebuild();
    return block;
}

// Searches backwards through the preorder list, passing over the descendants of the sibling it
// looks for. Meeting the superitem means that the record is its first child. Roots share a null
// superitem and so count as siblings.
zTreeItem* zTree::previous_sibling(const zTreeItem* record, zUInt32 at) const {
    for (zUInt32 i = at; i > 0; --i) {
        zTreeItem* r = items_[i - 1];
        if (r->superitem == record->superitem) return r;
        if (r == record->superitem) break;
    }
    return nullptr;
}

// Deletes the objects of the item and its whole subtree, since each record owns its object. When
// remove comes back empty because of a hook, nothing is deleted here.
void zTree::delete_item(zObjectBase* item) {
    delete_records(remove(item));
}

// Roots are passed over, with multiple selection as well as without. The objects are collected
// before the first removal, because removing changes items_ and runs hooks that may change the
// selection.
void zTree::remove_selected() {
    std::vector<zObjectBase*> doomed;
    if (multiple_selection_) {
        for (zTreeItem* record : items_)
            if (record->selected && record->superitem != nullptr) doomed.push_back(record->item);
    } else if (zTreeItem* focus = find_record(focus_item_);
               focus != nullptr && focus->superitem != nullptr) {
        doomed.push_back(focus->item);
    }
    auto alive = this->alive();
    // The list was collected in preorder, so going backwards removes descendants before their
    // ancestors.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        // An earlier removal may have taken it with an ancestor.
        if (find_record(*it) == nullptr) continue;
        delete_item(*it);
        if (!alive) return;
    }
    // The row that took the focus is selected, so the next key or Delete acts on it.
    if (!doomed.empty() && focus_item_ != nullptr && find_record(focus_item_) != nullptr &&
        std::none_of(items_.begin(), items_.end(), [](const zTreeItem* r) { return r->selected; }))
        select(focus_item_, single, true);
}

// The result has the shape that append_all reads: an item with subitems is followed by an array of
// them, so A with the child B, and then C, gives A, [B], C.
zDynamicArray* zTree::get_contents_new() const {
    auto* top = new zDynamicArray;
    // Each level gets the collection of the record it follows.
    std::vector<std::pair<zTreeItem*, zDynamicArray*>> stack;
    // The stack holds the ancestors that are still open. In preorder a record's superitem is among
    // them, so popping down to it finds the array to fill; for a root the stack runs empty and the
    // top array is used.
    for (zTreeItem* record : items_) {
        while (!stack.empty() && stack.back().first != record->superitem) stack.pop_back();
        zDynamicArray* level = stack.empty() ? top : stack.back().second;
        level->add(record->item);
        if (record->subitem_count > 0) {
            auto* below = new zDynamicArray;
            level->add(below);
            stack.emplace_back(record, below);
        }
    }
    return top;
}

// With all set the whole block is listed in preorder, otherwise only the direct children. A leaf
// gives an empty array, not null.
zDynamicArray* zTree::get_subitems_new(zObjectBase* item, bool all) const {
    zTreeItem* record = record_or_throw("get_subitems_new", item);
    auto* result = new zDynamicArray;
    zUInt32 start = index_of(record) + 1;
    for (zUInt32 i = start; i < start + record->descendant_count; ++i)
        if (all || items_[i]->superitem == record) result->add(items_[i]->item);
    return result;
}

zDynamicArray* zTree::get_selected_new() const {
    auto* result = new zDynamicArray;
    for (zTreeItem* record : items_)
        if (record->selected) result->add(record->item);
    return result;
}

// ---- appearance

void zTree::set_item_picture(zObjectBase* item, zDrawBase* picture) {
    // The record takes the picture over and deletes the one it had. The group lets go of its
    // children first, so that it never holds a deleted picture.
    zTreeItem* record = record_or_throw("set_item_picture", item);
    record->group.remove_all(nullptr);
    delete record->picture;
    record->picture = picture;
    record->layout_group();
    rebuild();
}

// Applies to the first record of the tree. The pictures are taken over in either case, so an empty
// tree deletes them.
void zTree::set_root_latches(zDrawBase* expanded, zDrawBase* collapsed) {
    if (items_.empty()) {
        delete expanded;
        delete collapsed;
        return;
    }
    set_item_latches(items_.front()->item, expanded, collapsed);
}

// A record's own latches take precedence over the default ones, and a null picture brings the
// default back for that state. The previous pictures are deleted, so the new ones must be
// different objects.
void zTree::set_item_latches(zObjectBase* item, zDrawBase* expanded, zDrawBase* collapsed) {
    zTreeItem* record = record_or_throw("set_item_latches", item);
    delete record->expanded_latch;
    delete record->collapsed_latch;
    record->expanded_latch = expanded;
    record->collapsed_latch = collapsed;
    if (surface_attached_) {
        if (expanded != nullptr) expanded->attach_surface(surface_);
        if (collapsed != nullptr) collapsed->attach_surface(surface_);
    }
    rebuild();
}

void zTree::set_default_latches(zDrawBase* expanded, zDrawBase* collapsed) {
    delete default_expanded_latch_;
    delete default_collapsed_latch_;
    default_expanded_latch_ = expanded;
    default_collapsed_latch_ = collapsed;
    // On an attached tree the pictures get the surface at once, because layout_rows centres
    // latches by their size.
    if (surface_attached_) {
        if (expanded != nullptr) expanded->attach_surface(surface_);
        if (collapsed != nullptr) collapsed->attach_surface(surface_);
    }
    rebuild();
}

// The rename line was built with the old font, so it is dropped and the next rename creates
// another. line_height_ follows the font and sets the distance between rows.
void zTree::set_font(const zFont& font) {
    font_ = font;
    if (font.get_font() != nullptr) line_height_ = font.get_font()->get_height();
    for (zTreeItem* record : items_) {
        record->font = font;
        record->layout_group();
    }
    if (rename_item_ != nullptr) cancel_rename();
    delete rename_line_;
    rename_line_ = nullptr;
    rebuild();
}

void zTree::set_text_colour(const zColour& colour) {
    item_colour_ = colour;
    for (zTreeItem* record : items_) {
        record->colour = colour;
        record->layout_group();
    }
    rebuild();
}

// ---- expansion

void zTree::expand(zObjectBase* item) {
    zTreeItem* record = find_record(item);
    if (record == nullptr)
        throw zSimpleEx(
            zString(256, "zTree::expand(%s):Item not found in tree", class_of(item).c_str()),
            severity);
    // This must be asked before the item opens. If it was the last visible row, its subitems would
    // start below the view, so the tree scrolls down by one row. An item without has_subitems
    // stays closed, but the hook is called for it as well.
    bool was_last = get_last_visible() == item;
    record->expanded = record->has_subitems;
    rebuild();
    if (was_last && record->expanded && record->subitem_count > 0) {
        auto alive = this->alive();
        scroll_to(first_visible_index() + 1, scroll_x_);
        if (!alive) return;
    }
    on_expanded(item);
}

// The descendants keep their own expanded flags, so opening the item again brings back the former
// view below it. A focus inside the closed block moves to the item itself before the collapsed
// hook runs.
void zTree::collapse(zObjectBase* item) {
    zTreeItem* record = record_or_throw("collapse", item);
    record->expanded = false;
    rebuild();
    zTreeItem* focus = find_record(focus_item_);
    // The focus does not stay on a row that is no longer shown.
    if (focus != nullptr && focus != record && inside_block(record, focus)) {
        auto alive = this->alive();
        if (!move_focus(item) || !alive) return;
    }
    on_collapsed(item);
}

void zTree::toggle_expanded(zObjectBase* item) {
    zTreeItem* record = record_or_throw("toggle_expanded", item);
    if (record->expanded) {
        collapse(item);
    } else {
        expand(item);
    }
}

// Opens the ancestors and then scrolls no further than needed. In a view 100 high at scroll 0, a
// row at 120 with height 16 ends at 136, so the offset becomes -36; a row above the view is
// brought to the top edge instead. The expanded hook runs once, for the outermost ancestor, even
// if that was open already.
void zTree::ensure_visible(zObjectBase* item) {
    zTreeItem* record = find_record(item);
    if (record == nullptr)
        throw zSimpleEx(zString(512, "zTree::ensure_visible(%s):Specified item not found in tree.",
                                class_of(item).c_str()),
                        severity);
    zTreeItem* topmost = nullptr;
    for (zTreeItem* r = record->superitem; r != nullptr; r = r->superitem) {
        r->expanded = r->has_subitems;
        topmost = r;
    }
    rebuild();
    refresh();
    int h = row_height(record);
    int top = -scroll_y_;
    int y = scroll_y_;
    if (record->row_y + h > top + height_) y = -(record->row_y + h - height_);
    if (record->row_y < top) y = -record->row_y;
    set_scroll(no_change, y);
    if (topmost != nullptr) on_expanded(topmost->item);
}

// The flag can be set on an item that has no subitems yet, which gives it a latch, for example to
// fill it on expansion. Taking the flag away also closes the item.
zTreeItem* zTree::set_expandable(zObjectBase* item, bool flag) {
    zTreeItem* record = record_or_throw("set_expandable", item);
    record->has_subitems = flag;
    if (!flag) record->expanded = false;
    rebuild();
    return record;
}

// Nothing is computed here, so several changes in a row cost a single layout at the next refresh.
void zTree::rebuild() {
    stale_ = true;
}

void zTree::refresh() const {
    if (!stale_) return;
    // Cleared before the work, because set_scroll calls refresh again and the two would otherwise
    // recurse without end.
    stale_ = false;
    // The shown list and the row layout are caches of the records.
    auto* self = const_cast<zTree*>(this);
    self->build_shown_list();
    self->layout_rows();
    self->set_scroll(scroll_x_, scroll_y_);
}

// Skips the descendants of a closed record in one step: a closed record at index 2 with 3
// descendants is followed by index 6, while an open one is followed by index 3.
void zTree::build_shown_list() {
    shown_.clear();
    std::size_t i = 0;
    while (i < items_.size()) {
        zTreeItem* record = items_[i];
        shown_.push_back(record);
        i += 1 + (record->expanded ? 0 : record->descendant_count);
    }
}

// ---- queries

zUInt32 zTree::get_index(zObjectBase* item) const {
    zTreeItem* record = find_record(item);
    if (record == nullptr)
        throw zSimpleEx(zString(512, "zTree::get_index(%s):Specified item not found in tree.",
                                class_of(item).c_str()),
                        severity);
    return index_of(record);
}

zUInt32 zTree::get_shown_index(zObjectBase* item) const {
    refresh();
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i]->item == item && item != nullptr) return static_cast<zUInt32>(i);
    throw zSimpleEx(zString(512, "zTree::get_shown_index(%s):Specified item not found in tree.",
                            class_of(item).c_str()),
                    severity);
}

zObjectBase* zTree::get_at(zUInt32 index) const {
    if (index >= items_.size())
        throw zSimpleEx(zString(256, "zTree::get_at(%u):Specified index exceeds limit (%u)", index,
                                static_cast<zUInt32>(items_.size())),
                        severity);
    return items_[index]->item;
}

zObjectBase* zTree::get_superitem(zObjectBase* item) const {
    zTreeItem* record = find_record(item);
    if (record == nullptr) not_found("get_superitem", item);
    return record->superitem != nullptr ? record->superitem->item : nullptr;
}

zString zTree::get_item_text(zObjectBase* item) const {
    return record_or_throw("get_item_text", item)->label;
}

// A record under a closed ancestor gives not_shown_height instead of a size.
int zTree::get_item_height(zObjectBase* item) const {
    refresh();
    zTreeItem* record = find_record(item);
    if (record == nullptr)
        throw zSimpleEx(zString("zTree::get_item_height(item):Specified item not found in tree."),
                        severity);
    if (std::find(shown_.begin(), shown_.end(), record) == shown_.end()) return not_shown_height;
    return row_height(record);
}

bool zTree::is_expanded(zObjectBase* item) const {
    return record_or_throw("is_expanded", item)->expanded;
}

bool zTree::is_leaf(zObjectBase* item) const {
    return record_or_throw("is_leaf", item)->is_leaf();
}

bool zTree::is_root(zObjectBase* item) const {
    return record_or_throw("is_root", item)->superitem == nullptr;
}

bool zTree::is_selected(zObjectBase* item) const {
    return record_or_throw("is_selected", item)->selected;
}

// Depends on the ancestors being open and not on the scroll position, which is_visible takes into
// account as well.
bool zTree::is_shown(zObjectBase* item) const {
    zTreeItem* record = record_or_throw("is_shown", item);
    for (zTreeItem* r = record->superitem; r != nullptr; r = r->superitem)
        if (!r->expanded) return false;
    return true;
}

int zTree::row_height(const zTreeItem* record) const {
    int h = record->group_height();
    // A row without a label still takes a line, so that it can be hit.
    return h > 0 ? h : line_height_;
}

// Kept at 1 or more because first_visible_index divides by it.
int zTree::pitch() const {
    return std::max(1, line_height_ + row_gap_);
}

// At the top edge a single remaining pixel of the row is enough, while at the bottom more than
// half of it must fit: in a view 100 high at scroll 0, a row 16 high counts as visible at 91 but
// not at 92. Sideways, the left or right end of the row must lie in the view.
bool zTree::is_record_visible(const zTreeItem* record) const {
    refresh();
    int h = row_height(record);
    if (record->row_y + h <= -scroll_y_) return false;
    if (record->row_y >= height_ - h / 2 - scroll_y_) return false;
    int left = record->row_x + scroll_x_;
    int right = record->row_x + record->group_width() - 1 + scroll_x_;
    return (left >= 0 && left < width_) || (right >= 0 && right < width_);
}

bool zTree::is_visible(zObjectBase* item) const {
    refresh();
    zTreeItem* record = record_or_throw("is_visible", item);
    if (std::find(shown_.begin(), shown_.end(), record) == shown_.end()) return false;
    return is_record_visible(record);
}

zObjectBase* zTree::get_next_shown(zObjectBase* item) const {
    refresh();
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i]->item == item && item != nullptr)
            return i + 1 < shown_.size() ? shown_[i + 1]->item : nullptr;
    not_found("get_next_shown", item);
}

zObjectBase* zTree::get_prev_shown(zObjectBase* item) const {
    refresh();
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i]->item == item && item != nullptr)
            return i > 0 ? shown_[i - 1]->item : nullptr;
    not_found("get_prev_shown", item);
}

// The division passes over the rows scrolled off the top without testing them: with 100 pixels
// scrolled and a pitch of 20, the search starts at row 4. The result is -1 when no row is visible,
// which callers must test before using it as an index.
int zTree::first_visible_index() const {
    refresh();
    if (shown_.empty()) return -1;
    // Rows are evenly spaced: start just above the first one the offset reaches.
    int start = std::max(0, -scroll_y_ / pitch() - 1);
    for (std::size_t i = static_cast<std::size_t>(start); i < shown_.size(); ++i) {
        if (shown_[i]->row_y >= height_ - scroll_y_) break;
        if (is_record_visible(shown_[i])) return static_cast<int>(i);
    }
    return -1;
}

zObjectBase* zTree::get_first_visible() const {
    int i = first_visible_index();
    return i < 0 ? nullptr : shown_[static_cast<std::size_t>(i)]->item;
}

zObjectBase* zTree::get_last_visible() const {
    int first = first_visible_index();
    if (first < 0) return nullptr;
    zObjectBase* last = nullptr;
    for (std::size_t i = static_cast<std::size_t>(first); i < shown_.size(); ++i) {
        if (shown_[i]->row_y >= height_ - scroll_y_) break;
        if (is_record_visible(shown_[i])) last = shown_[i]->item;
    }
    return last;
}

zObjectBase* zTree::get_last_shown() const {
    refresh();
    return shown_.empty() ? nullptr : shown_.back()->item;
}

zObjectBase* zTree::get_first_shown() const {
    refresh();
    return shown_.empty() ? nullptr : shown_.front()->item;
}

zObjectBase* zTree::get_shown_at(zUInt32 index) const {
    refresh();
    return index < shown_.size() ? shown_[index]->item : nullptr;
}

zUInt32 zTree::get_visible_count() const {
    int first = first_visible_index();
    if (first < 0) return 0;
    zUInt32 count = 0;
    for (std::size_t i = static_cast<std::size_t>(first); i < shown_.size(); ++i) {
        if (shown_[i]->row_y >= height_ - scroll_y_) break;
        if (is_record_visible(shown_[i])) ++count;
    }
    return count;
}

// The index is a position among all records, and the walk hops from root to root by block length.
// With root blocks of 3 and 2 records, 0 and 3 give the roots, while 1 gives null.
zObjectBase* zTree::get_root_at(zUInt32 index) const {
    std::size_t i = 0;
    while (i < items_.size()) {
        if (i == index) return items_[i]->item;
        if (i > index) return nullptr;
        i += items_[i]->descendant_count + 1;
    }
    return nullptr;
}

// ---- selection and focus

void zTree::clear_selection() {
    for (zTreeItem* record : items_) record->selected = false;
}

// A range runs from the anchor to the item in either direction and leaves the anchor in place, so
// the next range starts from the same row. Toggling and single selection move the anchor to the
// item. Without a focus item a range request is treated as a single selection.
void zTree::select(zObjectBase* item, int mode, bool value) {
    zTreeItem* record = record_or_throw("zTree::select", item);
    zUInt32 at = index_of(record);
    auto set_descendants = [&](bool flag) {
        for (zUInt32 i = at + 1; i <= at + record->descendant_count; ++i)
            items_[i]->selected = flag;
    };
    if (mode == range && focus_item_ != nullptr) {
        clear_selection();
        zTreeItem* anchor = find_record(anchor_);
        zUInt32 from = anchor != nullptr ? index_of(anchor) : at;
        zUInt32 lo = std::min(from, at);
        zUInt32 hi = std::max(from, at);
        // The run is taken from items_, so records hidden under closed parents are included, while
        // open parents within it are left out.
        for (zUInt32 i = lo; i <= hi; ++i)
            if (!(items_[i]->has_subitems && items_[i]->expanded)) items_[i]->selected = value;
        return;
    }
    if (mode == toggle) {
        anchor_ = item;
        record->selected = !record->selected;
        if (select_subitems_ && record->has_subitems) set_descendants(record->selected);
        return;
    }
    clear_selection();
    record->selected = value;
    anchor_ = item;
    // With select_subitems_ set, a closed item stands for its hidden subtree and its descendants
    // follow it. Under an open item they are rows of their own and stay unselected.
    if (select_subitems_ && !record->expanded && record->has_subitems) set_descendants(value);
}

// Reports the loss, sets the new focus, scrolls it into view and reports the gain, in this order.
// The result is false only when a hook has destroyed the tree. If the item is not in the tree
// after the first hook, the result is true and focus_item_ is left as it is.
bool zTree::move_focus(zObjectBase* item) {
    auto alive = this->alive();
    if (focus_item_ != nullptr) {
        zObjectBase* old = focus_item_;
        on_focus_lost(old);
        if (!alive) return false;
    }
    if (find_record(item) == nullptr) return true;
    focus_item_ = item;
    pending_item_ = nullptr;
    ensure_visible(item);
    if (!alive) return false;
    on_focus_item(item);
    return static_cast<bool>(alive);
}

// ---- renaming

void zTree::rename(zObjectBase* item) {
    zTreeItem* record = record_or_throw("rename", item);
    // A rename in progress is completed, not discarded, before the next one begins.
    if (rename_item_ != nullptr) finish_rename();
    auto alive = this->alive();
    ensure_visible(item);
    // ensure_visible can run the expanded hook, which may destroy the tree or remove the item.
    if (!alive || find_record(item) != record) return;
    // The line is created by the first rename and then kept; text, size and position are set again
    // below for each item.
    if (rename_line_ == nullptr) {
        rename_line_ = new zEditLine(zEditLineSettings(
            record->label, -1, 0, 0, record->group_width() + 20, record->group_height() + 2,
            item_colour_, font_, false, true, false, 32, true));
        rename_line_->set_revert_on_escape(true);
        rename_line_->set_enter_callback(new zMethod(this, &zTree::finish_rename));
        line_deactivate_ = new zMethod(this, &zTree::rename_line_deactivated);
        rename_line_->set_on_deactivate(line_deactivate_);
    }
    refresh();
    rename_item_ = item;
    rename_line_->set_text(record->label);
    rename_line_->clear_undo();
    rename_line_->set_size(record->group_width() + 20, record->group_height() + 2);
    int label_x = record->picture != nullptr ? width_of(record->picture) + 5 : 0;
    // The position counts from the tree's own corner: with scroll_y_ at -40 and row_y at 100 the
    // line lies at 60. The refresh above makes sure that row_x and row_y are current.
    rename_line_->set_position(scroll_x_ + record->row_x + label_x + 2, scroll_y_ + record->row_y);
    rename_line_->set_parent(this);
    rename_line_->select_all();
    rename_line_->set_keyboard_focus(true);
}

void zTree::rename_line_deactivated() {
    // The pointer leaving the line deactivates its mouse control; only the loss
    // of the typing focus ends the rename.
    if (rename_item_ != nullptr && rename_line_ != nullptr && !rename_line_->has_focus())
        finish_rename();
}

// Ends the rename without changing the label or calling the rename hook. The line itself stays for
// later use.
void zTree::cancel_rename() {
    rename_item_ = nullptr;
    if (rename_line_ != nullptr) rename_line_->set_parent(nullptr);
}

// Takes the typed text as the new label; the object behind the row is not changed. An empty text
// leaves the label alone. The rename hook runs in both cases, as the last step, with report_item_
// naming the item.
void zTree::finish_rename() {
    if (rename_item_ == nullptr || rename_line_ == nullptr) return;
    zObjectBase* item = rename_item_;
    // Cleared first, because giving the keyboard focus back to the tree can deactivate the line
    // and lead here again; the second call then returns at once.
    rename_item_ = nullptr;
    zString text = rename_line_->get_text();
    if (text.is_empty() || (text.length() == 1 && text[0] == '\0')) {
        rename_line_->revert();
    } else if (zTreeItem* record = find_record(item)) {
        record->label = text;
        record->layout_group();
        rebuild();
    }
    set_keyboard_focus(true);
    rename_line_->set_parent(nullptr);
    report_item_ = item;
    on_rename_end();
}

// ---- hooks

void zTree::set_hook(Hook hook, zFuncBase* function) {
    if (hook < 0 || hook >= hook_count) return;
    functions_.retire(hooks_[hook]);
    hooks_[hook] = function;
}

bool zTree::report(Hook hook) {
    return functions_.run(hooks_[hook]);
}

bool zTree::report_item(Hook hook, zObjectBase* item) {
    // Stored before the call, so that the current item is already in place while the hook runs.
    report_item_ = item;
    return functions_.run(hooks_[hook]);
}

bool zTree::report_items(Hook hook, const std::vector<zObjectBase*>& items) {
    report_items_ = items;
    return functions_.run(hooks_[hook]);
}

void zTree::on_double_click() {
    report(hook_double_click);
}

void zTree::on_drag_start(const std::vector<zObjectBase*>& items) {
    report_items(hook_drag_start, items);
}

void zTree::on_drop(const std::vector<zObjectBase*>& items) {
    report_items(hook_drop, items);
}

void zTree::on_rename_end() {
    report(hook_rename_end);
}

void zTree::on_collapsed(zObjectBase* item) {
    report_item(hook_collapsed, item);
}

void zTree::on_expanded(zObjectBase* item) {
    report_item(hook_expanded, item);
}

void zTree::on_focus_item(zObjectBase* item) {
    report_item(hook_focus_item, item);
}

void zTree::on_clicked(zObjectBase* item) {
    report_item(hook_clicked, item);
}

void zTree::on_focus_lost(zObjectBase* item) {
    report_item(hook_focus_lost, item);
}

void zTree::on_scrolled(int first_visible, int) {
    report_position_ = first_visible;
    if (!functions_.run(hooks_[hook_scrolled])) return;
    if (listener_) {
        // The call goes through a copy, so a listener that replaces listener_ while running does
        // not pull away the function being executed.
        auto listener = listener_;
        listener(first_visible);
    }
}

// A hook takes over the deletion entirely; the tree removes the selection itself only when none is
// set.
void zTree::on_delete() {
    if (hooks_[hook_delete] != nullptr) {
        report(hook_delete);
        return;
    }
    remove_selected();
}

// ---- layout

zDrawBase* zTree::latch_picture(const zTreeItem* record, bool expanded) const {
    // The record's own picture comes before the default. When both are null, callers use
    // latch_width_ and latch_height_ for the drawn box.
    zDrawBase* own = expanded ? record->expanded_latch : record->collapsed_latch;
    if (own != nullptr) return own;
    return expanded ? default_expanded_latch_ : default_collapsed_latch_;
}

int zTree::get_latch_width(zObjectBase* item) const {
    zTreeItem* record = record_or_throw("get_latch_width", item);
    zDrawBase* picture = latch_picture(record, record->expanded);
    return picture != nullptr ? width_of(picture) : latch_width_ - 1;
}

int zTree::get_latch_height(zObjectBase* item) const {
    zTreeItem* record = record_or_throw("get_latch_height", item);
    zDrawBase* picture = latch_picture(record, record->expanded);
    return picture != nullptr ? height_of(picture) : latch_height_;
}

void zTree::get_latch_bounding_box(zObjectBase* item, int& left, int& top, int& right,
                                   int& bottom) const {
    refresh();
    zTreeItem* record = record_or_throw("get_latch_bounding_box", item);
    zDrawBase* picture = latch_picture(record, record->expanded);
    left = x_ + scroll_x_ + record->latch_x;
    top = y_ + scroll_y_ + record->latch_y;
    right = left + (picture != nullptr ? width_of(picture) : latch_width_ - 1);
    bottom = top + (picture != nullptr ? height_of(picture) : latch_height_);
}

// Works in content coordinates, with the first row at 0 and no scroll applied. Rows are spaced by
// the same step whatever their own height, which the division in first_visible_index relies on.
// Superitems come before their children in shown_, so their latch centres are ready when a child
// reads them.
void zTree::layout_rows() {
    ++layout_count_;
    content_width_ = 0;
    content_height_ = 3;
    const int step = line_height_ + row_gap_;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        zTreeItem* r = shown_[i];
        // With an indent of 16 and a margin of 20, a record at depth 2 starts at 52.
        r->row_x = static_cast<int>(r->depth) * indent_ + left_margin_;
        r->row_y = step * static_cast<int>(i);
        const zTreeItem* super = r->superitem;
        r->latch_centre_x = super != nullptr ? super->latch_centre_x + indent_ : indent_;
        r->latch_centre_y = r->row_y + latch_offset_;
        if (super != nullptr) {
            // From the foot of the superitem's own latch, whatever its picture's height.
            zDrawBase* above = latch_picture(super, super->expanded);
            r->connector_x1 = super->latch_centre_x;
            r->connector_y1 =
                super->latch_centre_y + (above != nullptr ? height_of(above) : latch_height_) / 2;
        } else {
            r->connector_x1 = 0;
            r->connector_y1 = latch_offset_;
        }
        r->connector_x2 = r->row_x;
        r->connector_y2 = r->row_y + latch_offset_;
        zDrawBase* picture = latch_picture(r, r->expanded);
        int lw = picture != nullptr ? width_of(picture) : latch_width_ - 1;
        int lh = picture != nullptr ? height_of(picture) : latch_height_;
        // The latch is centred on its point: a centre at 32 and a width of 8 give a left edge of
        // 28.
        r->latch_x = r->latch_centre_x - lw / 2;
        r->latch_y = r->latch_centre_y - lh / 2;
        content_width_ = std::max(content_width_, r->group_width() + 3 + r->row_x);
        content_height_ += r->group_height() + row_gap_;
    }
}

// Stored offsets are 0 or negative, and no_change leaves an axis alone. With a view of 100 and
// content of 150, a request of -80 would leave empty space and becomes 100 - 150 - 1 = -51.
// Content smaller than the view gives a positive value, which the minimum turns into 0.
void zTree::set_scroll(int x, int y) {
    refresh();
    if (x != no_change) {
        if (x + content_width_ < width_) x = width_ - content_width_ - 1;
        scroll_x_ = std::min(x, 0);
    }
    if (y != no_change) {
        if (y + content_height_ < height_) y = height_ - content_height_ - 1;
        scroll_y_ = std::min(y, 0);
    }
}

// An index past the end means the last row, and a negative one keeps the vertical offset;
// no_change for x means 0 here. The scrolled hook runs only when the first visible row has
// changed. It may destroy the tree, so it comes last and callers that go on need an alive token.
void zTree::scroll_to(int shown_index, int x) {
    refresh();
    zObjectBase* before = get_first_visible();
    int y = no_change;
    if (shown_index >= 0 && static_cast<std::size_t>(shown_index) < shown_.size())
        y = -shown_[static_cast<std::size_t>(shown_index)]->row_y;
    else if (shown_index >= 0 && !shown_.empty())
        y = -shown_.back()->row_y;
    set_scroll(x == no_change ? 0 : x, y);
    zObjectBase* after = get_first_visible();
    if (after != before) on_scrolled(first_visible_index(), scroll_x_);
}

void zTree::scroll_to_row(int index) {
    refresh();
    int count = static_cast<int>(shown_.size());
    // An index past the end goes to the fifth row from the end: with 12 rows, 20 becomes 7. With 3
    // rows the result is -2, which is raised to 0 below.
    if (index >= count) index = count - 5;
    scroll_to(std::max(0, index), 0);
}

// Requests are only counted here; draw serves them one row per frame.
void zTree::add_scroll_request(bool down) {
    if (down) {
        ++scroll_down_;
    } else {
        ++scroll_up_;
    }
}

void zTree::clear_scroll_requests(bool down) {
    if (down) {
        scroll_down_ = 0;
    } else {
        scroll_up_ = 0;
    }
}

// ---- hit tests

zObjectBase* zTree::item_at(int x, int y, int* index, bool with_gap) const {
    // Rows are tested in window coordinates. Passing no_change for x or y matches any value on
    // that axis, and with_gap counts the gap below a row as part of it, so that a pointer between
    // two rows still finds the upper one.
    int first = first_visible_index();
    if (first < 0) return nullptr;
    for (std::size_t i = static_cast<std::size_t>(first); i < shown_.size(); ++i) {
        const zTreeItem* r = shown_[i];
        if (r->row_y >= height_ - scroll_y_) break;
        if (!is_record_visible(r)) continue;
        int left = x_ + scroll_x_ + r->row_x;
        int top = y_ + scroll_y_ + r->row_y;
        int right = left + 3 + r->group_width();
        int bottom = top + row_height(r) + (with_gap ? row_gap_ : 0);
        bool in_x = x == no_change || (x >= left && x < right);
        bool in_y = y == no_change || (y >= top && y < bottom);
        if (in_x && in_y) {
            if (index != nullptr) *index = static_cast<int>(i);
            return r->item;
        }
    }
    return nullptr;
}

// Tells where in a row the pointer lies. For a row from 100 with height 18, upper_half holds for y
// from 100 to 108 and middle_third for 107 to 111. The gap below belongs to the row but sets
// neither flag.
zObjectBase* zTree::drop_position_at(int y, bool& upper_half, bool& middle_third) const {
    upper_half = false;
    middle_third = false;
    int first = first_visible_index();
    if (first < 0) return nullptr;
    for (std::size_t i = static_cast<std::size_t>(first); i < shown_.size(); ++i) {
        const zTreeItem* r = shown_[i];
        if (r->row_y >= height_ - scroll_y_) break;
        if (!is_record_visible(r)) continue;
        int h = row_height(r);
        int top = y_ + scroll_y_ + r->row_y;
        if (y < top || y >= top + h + row_gap_) continue;
        upper_half = y < top + h / 2;
        middle_third = top + h / 3 < y && y < top + h - h / 3;
        return r->item;
    }
    return nullptr;
}

// Only rows with has_subitems can be hit, the same condition under which draw_rows draws a latch.
zObjectBase* zTree::latch_at(int x, int y) const {
    int first = first_visible_index();
    if (first < 0) return nullptr;
    for (std::size_t i = static_cast<std::size_t>(first); i < shown_.size(); ++i) {
        zTreeItem* r = shown_[i];
        if (r->row_y >= height_ - scroll_y_) break;
        if (!r->has_subitems || !is_record_visible(r)) continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        get_latch_bounding_box(r->item, left, top, right, bottom);
        if (x >= left && x < right && y >= top && y < bottom) return r->item;
    }
    return nullptr;
}

// ---- drawing

void zTree::draw(zSurfaceBase& surface, int elapsed) {
    refresh();
    if (!initialised_) {
        initialised_ = true;
        // The first shown item is only the default: a focus or a selection given before the
        // first frame stays, and a selected row takes the focus before the first one does.
        if (!shown_.empty()) {
            auto alive = this->alive();
            const bool any_selected = std::any_of(items_.begin(), items_.end(),
                                                  [](const zTreeItem* r) { return r->selected; });
            zObjectBase* target = find_record(focus_item_) != nullptr ? focus_item_ : nullptr;
            if (target == nullptr) {
                auto marked = std::find_if(shown_.begin(), shown_.end(),
                                           [](const zTreeItem* r) { return r->selected; });
                target = (marked != shown_.end() ? *marked : shown_.front())->item;
                if (!move_focus(target) || !alive) return;
            }
            // The focus hooks may have removed the target, so it is looked up again before it is
            // selected.
            if (!any_selected && find_record(target) != nullptr) select(target, single, true);
        }
    }
    // The guards put clip and origin back on each way out, including the early returns after a
    // hook has destroyed the tree. Under them the origin is the corner of the content, so rows are
    // drawn at row_x and row_y.
    zClipGuard clip(surface, x_, y_, x_ + width_, y_ + height_);
    zOriginGuard origin(surface, x_ + scroll_x_, y_ + scroll_y_);

    // At most one request is served per frame. One that cannot be served because the end of the
    // list is in view stays counted until clear_scroll_requests drops it.
    if (scroll_down_ > 0 && get_last_visible() != get_last_shown()) {
        --scroll_down_;
        auto alive = this->alive();
        scroll_to(first_visible_index() + 1, scroll_x_);
        if (!alive) return;
    } else if (scroll_up_ > 0 && get_first_visible() != get_first_shown()) {
        --scroll_up_;
        auto alive = this->alive();
        scroll_to(std::max(0, first_visible_index() - 1), scroll_x_);
        if (!alive) return;
    }
    draw_rows(surface, elapsed);

    // The drop mark lies over the rows and inside the tree's clip.
    if (mouse_->is_dragging() && mouse_->get_drop_target() != nullptr) {
        if (zTreeItem* target = find_record(mouse_->get_drop_target())) {
            // Drop marks are given in window coordinates, so the scrolled origin is undone for
            // them.
            zOriginGuard back(surface, -(x_ + scroll_x_), -(y_ + scroll_y_));
            int top = y_ + scroll_y_ + target->row_y;
            // Mode 1 marks the top edge of the row, 2 its bottom edge and 3 the row as a whole.
            if (mouse_->get_drop_mode() == 1) draw_drop_line(top, surface, elapsed);
            if (mouse_->get_drop_mode() == 2)
                draw_drop_line(top + row_height(target) - 1, surface, elapsed);
            if (mouse_->get_drop_mode() == 3) draw_drop_target(target->item, surface, elapsed);
        }
    }
    // Pending scroll requests and a held mouse button need a further frame, so the tree asks for
    // one itself.
    if ((scroll_down_ > 0 || scroll_up_ > 0 || mouse_->is_pressed()) && get_window() != nullptr)
        get_window()->request_frame(0);
}

// The window positions are stored for each shown row, including those outside the view, before the
// test that skips a row.
void zTree::draw_rows(zSurfaceBase& surface, int elapsed) {
    const int top = -scroll_y_;
    const int bottom = top + height_;
    zTreeItem* focus_record = nullptr;
    for (zTreeItem* r : shown_) {
        r->window_x = x_ + scroll_x_ + r->row_x;
        r->window_y = y_ + scroll_y_ + r->row_y;
        r->latch_window_x = x_ + scroll_x_ + r->latch_x;
        r->latch_window_y = y_ + scroll_y_ + r->latch_y;
        if (r->item == focus_item_) focus_record = r;
        int low = std::min(r->connector_y1, r->connector_y2);
        int high = std::max(r->connector_y1, r->connector_y2);
        // A connector is tested by its own span, since it may cross the view while its row lies
        // below it.
        if (low <= bottom && high >= top)
            draw_connector(r->connector_x1, r->connector_y1, r->connector_x2, r->connector_y2,
                           surface, elapsed);
        if (r->row_y >= bottom || r->row_y + pitch() <= top) continue;
        {
            zOriginGuard row(surface, r->row_x, r->row_y);
            draw_item(r->item, r->label, r->selected, r->item == focus_item_, surface, elapsed);
        }
        if (r->has_subitems) {
            zOriginGuard latch(surface, r->latch_x, r->latch_y);
            draw_latch(r->item, r->expanded, surface, elapsed);
        }
    }
    // The focus frame is drawn after the loop so that no row or latch covers it. It is left out
    // while a rename is open.
    if (rename_item_ == nullptr && focus_record != nullptr && is_record_visible(focus_record)) {
        zOriginGuard row(surface, focus_record->row_x, focus_record->row_y);
        surface.set_colour(zColour::highlight_colour);
        surface.set_line_style(focus_line_style_);
        surface.rectangle(2, 0, focus_record->group_width() + 1, focus_record->group_height() + 1);
        surface.set_line_style(z_solid_line);
    }
}

// Draws at the row's origin, which draw_rows has set. The row being renamed shows the edit line in
// place of the selection. The result is the row's width plus that of one space.
int zTree::draw_item(zObjectBase* item, const zString&, bool selected, bool, zSurfaceBase& surface,
                     int elapsed) {
    zTreeItem* record = record_or_throw("draw_item", item);
    surface.set_colour(zColour::window_text_colour);
    record->group.draw(surface, elapsed);
    if (item == rename_item_ && rename_line_ != nullptr) {
        int label_x = record->picture != nullptr ? width_of(record->picture) + 5 : 0;
        // Placed again at each draw, so that the line follows its row when the tree scrolls.
        rename_line_->set_position(scroll_x_ + record->row_x + label_x + 2,
                                   scroll_y_ + record->row_y);
        // The line's position counts from the tree's corner, so row position and scroll are taken
        // out of the origin again.
        zOriginGuard back(surface, -(scroll_x_ + record->row_x), -(scroll_y_ + record->row_y));
        rename_line_->draw(surface, elapsed);
    } else if (selected) {
        // Exclusive-or with white inverts what the group has just drawn, so this must come after
        // it. The mode goes back to replace, or the following rows would be inverted into the
        // surface too.
        surface.set_write_mode(z_write_xor);
        surface.set_colour(zColour(255, 255, 255));
        // Two pixels wider than the label, so that its last column is inverted too.
        surface.fill_rectangle(2, 0, record->group_width() + 2, record->group_height());
        surface.set_write_mode(z_write_replace);
    }
    return record->group_width() + font_.get_width(zString(" "));
}

// Without a picture the latch is a framed box with a horizontal stroke, and a closed item gets a
// vertical one that makes it a plus. In a box of 9 by 9 each stroke starts at 2 and is 5 long.
void zTree::draw_latch(zObjectBase* item, bool expanded, zSurfaceBase& surface, int elapsed) {
    zTreeItem* record = record_or_throw("draw_latch", item);
    if (zDrawBase* picture = latch_picture(record, expanded)) {
        picture->draw(surface, elapsed);
        return;
    }
    const int w = latch_width_;
    const int h = latch_height_;
    surface.set_colour(zColour::button_shadow_colour);
    surface.fill_rectangle(0, 0, w, h);
    surface.set_colour(zColour::window_text_colour);
    surface.rectangle(0, 0, w, h);
    surface.horizontal_line(2, h / 2, w - 4);
    if (!expanded) surface.vertical_line(w / 2, 2, h - 4);
}

void zTree::draw_connector(int x1, int y1, int x2, int y2, zSurfaceBase& surface, int) {
    surface.set_colour(line_colour_);
    surface.corner_line(x1, y1, x2, y2, true);
}

// Takes y in window coordinates and adds no scroll, so the caller must have undone the scrolled
// origin.
void zTree::draw_drop_line(int y, zSurfaceBase& surface, int) {
    surface.set_colour(zColour::window_text_colour);
    surface.line(x_, y, x_ + width_, y);
}

// Combining with and can only clear colour bits, so the row is shaded while dark text on it stays
// readable. Like the drop line, it expects the window origin.
void zTree::draw_drop_target(zObjectBase* item, zSurfaceBase& surface, int) {
    zTreeItem* record = record_or_throw("draw_drop_target", item);
    surface.set_write_mode(z_write_and);
    surface.set_colour(zColour::button_shadow_colour);
    surface.fill_rectangle(x_, y_ + scroll_y_ + record->row_y, width_, row_height(record));
    surface.set_write_mode(z_write_replace);
}
