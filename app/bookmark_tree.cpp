/*
 * Carries bookmarks between the nested lists of a bookmark file and the records of a zTree.
 * Filling appends the list's objects to the tree and then walks the same list again to give them
 * latches and pictures; adding, renaming and importing change the records in place, and export and
 * save read them out as lists. Nothing is kept here between calls: the state is in the tree, which
 * must be filled before anything that looks up the root. The tree owns its records, so a list
 * taken from it is deleted without them.
 */
#include "app/bookmark_tree.h"

#include <memory>

#include "app/bookmark_database.h"
#include "app/skin.h"
#include "archive/article.h"
#include "foundation/collection_block.h"
#include "foundation/colour.h"
#include "gadgets/tree.h"
#include "graphics/font.h"
#include "ui/picture.h"

namespace {

zDrawBase* skin_picture(const char* name) {
    return load_pak_picture(zString(name), nullptr);
}

void set_group_latches(zTree& tree, zObjectBase* group) {
    tree.set_item_latches(group, skin_picture("spiral03.bmp"), skin_picture("spiral01.bmp"));
}

void set_bookmark_picture(zTree& tree, zObjectBase* bookmark) {
    tree.set_item_picture(bookmark, skin_picture("issue icon.bmp"));
}

bool is_article(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zVXArticle::class_id;
}

bool is_string(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zString::class_id;
}

bool is_list(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zDynamicArray::class_id;
}

// Pictures and latches for the root's subitems as bookmark.db stored them: an item followed
// by a list has subitems and is shown as a group.
void decorate(zTree& tree, const zDynamicArray& list) {
    // For the list "A", [x, y], z with articles x, y and z: "A" has a list behind it, so it gets
    // latches and x and y are handled in the recursion; index 1 is that list and is skipped; z is
    // last and gets the bookmark picture. The list test comes first, so an article with subitems
    // also gets latches instead of the picture.
    for (zUInt32 i = 0; i < list.length(); ++i) {
        zObjectBase* element = list.get(i);
        if (is_list(element)) continue;
        if (i + 1 < list.length() && is_list(list.get(i + 1))) {
            set_group_latches(tree, element);
            decorate(tree, *static_cast<const zDynamicArray*>(list.get(i + 1)));
        } else if (is_article(element)) {
            set_bookmark_picture(tree, element);
        } else {
            // A group without subitems has no list behind it to show that it is a group, so it is
            // marked expandable explicitly.
            tree.set_expandable(element, true);
        }
    }
}

zObjectBase* root_of(const zTree& tree) {
    return tree.get_root_at(0);
}

// A new group under the root, made the focus item and selected alone.
zString* add_focused_group(zTree& tree, const zString& name) {
    // Only appends. The callers run focus_alone themselves, because one of them still moves the
    // group first.
    auto* group = new zString(name);
    zObjectBase* root = root_of(tree);
    tree.append(group, root);
    return group;
}

void focus_alone(zTree& tree, zObjectBase* item) {
    tree.set_expandable(item, true);
    set_group_latches(tree, item);
    tree.move_focus(item);
    tree.ensure_visible(item);
    tree.select(item, zTree::single, true);
}

// For contents taken from a tree: the records in them still belong to the tree.
struct NestedListsDeleter {
    void operator()(zDynamicArray* list) const { vx_delete_nested_lists(list); }
};

// For lists read from a file: whatever is still in the list at the end is deleted with it.
struct ReadListDeleter {
    void operator()(zDynamicArray* list) const { vx_delete_bookmark_list(list); }
};

}  // namespace

void vx_prepare_bookmark_tree(zTree& tree) {
    tree.set_text_colour(zColour(112, 91, 69));
    tree.set_font(zFont(zString("Times New Roman"), 10));
    tree.set_multi_select(true);
    tree.set_ctrl_toggles(true);
    tree.set_drag_enabled(true);
    tree.set_delete_key(true);
    tree.set_default_latches(skin_picture("spiral03.bmp"), skin_picture("spiral01.bmp"));
}

void vx_fill_bookmark_tree(zTree& tree, const zDynamicArray* top) {
    if (top != nullptr) {
        tree.append_all(*top);
        // The top list is the root label, followed by one list when the root has subitems. With a
        // length of 1 there is nothing to decorate.
        if (top->length() > 1 && is_list(top->get(1)))
            decorate(tree, *static_cast<const zDynamicArray*>(top->get(1)));
    } else {
        auto* root = new zString(vx_bookmark_root_label);
        tree.append(root);
        tree.append(new zString(vx_first_group_label), root);
    }
    zObjectBase* root = root_of(tree);
    tree.set_root_latches(skin_picture("bkmark icon.bmp"), skin_picture("bkmark icon.bmp"));
    tree.expand(root);
    tree.select(root, zTree::single, true);
}

void vx_add_bookmark(zTree& tree, zVXArticle* article) {
    tree.append(article, root_of(tree));
    set_bookmark_picture(tree, article);
}

zString* vx_add_bookmark_group(zTree& tree) {
    // Read before focus_alone, which makes the new group the focus item.
    zObjectBase* focus = tree.get_focus_item();
    zString* group = add_focused_group(tree, zString(vx_new_group_label));
    // Without a focus item, or with the root as focus, the group stays where the append put it.
    if (focus != nullptr && focus != root_of(tree)) tree.move(group, focus, false);
    focus_alone(tree, group);
    // Comes last and only starts the editing; the typed name reaches the group's string later,
    // through vx_take_renamed_text.
    tree.rename(group);
    return group;
}

void vx_take_renamed_text(zTree& tree, zObjectBase* item) {
    if (item == nullptr) item = tree.get_focus_item();
    // An item the tree has no record of is left alone, since there is no text to take for it.
    if (item == nullptr || tree.find_record(item) == nullptr) return;
    const zString text = tree.get_item_text(item);
    if (is_article(item))
        static_cast<zVXArticle*>(item)->set_name(text);
    else if (is_string(item))
        *static_cast<zString*>(item) = text;
}

zString* vx_add_imported_group(zTree& tree, zDynamicArray& articles, const zString& date) {
    if (articles.length() == 0) return nullptr;
    zString* group = add_focused_group(tree, zString("Imported ") + date);
    focus_alone(tree, group);
    // Each article belongs to the tree as soon as it is appended.
    while (articles.length() > 0) {
        // Taking the element out of the list first keeps the caller's list deleter from deleting
        // an object the tree now owns.
        zObjectBase* element = articles.pop_first();
        if (!is_article(element)) {
            delete_read_object(element);
            continue;
        }
        tree.append(element, group);
        set_bookmark_picture(tree, element);
    }
    return group;
}

zDynamicArray* vx_collect_export_new(const zTree& tree) {
    std::unique_ptr<zDynamicArray> selected(tree.get_selected_new());
    auto collection = std::make_unique<zDynamicArray>();
    for (zUInt32 i = 0; i < selected->length(); ++i) {
        zObjectBase* item = selected->get(i);
        if (is_article(item)) {
            collection->add(item);
        } else {
            // A group adds only what lies below it, while a selected bookmark adds itself and not
            // its subitems.
            std::unique_ptr<zDynamicArray> below(tree.get_subitems_new(item, true));
            collect_articles(*collection, *below);
        }
    }
    return collection.release();
}

bool vx_export_bookmarks(const zTree& tree, const zString& chosen) {
    std::unique_ptr<zDynamicArray> collection(vx_collect_export_new(tree));
    // Leaves before a path is formed, so an empty selection creates neither file nor folder.
    if (collection->length() == 0) return false;
    vx_write_bookmark_export(vx_export_path(chosen), *collection);
    return true;
}

zString* vx_import_bookmarks(zTree& tree, const zString& file, const zString& date) {
    std::unique_ptr<zDynamicArray, ReadListDeleter> articles(vx_read_bookmark_export_new(file));
    if (articles == nullptr) return nullptr;
    return vx_add_imported_group(tree, *articles, date);
}

void vx_save_bookmark_tree(const zTree& tree, const zString& path) {
    // The deleter also frees the nested lists when the save throws.
    std::unique_ptr<zDynamicArray, NestedListsDeleter> contents(tree.get_contents_new());
    vx_save_bookmark_database(path, *contents);
}
