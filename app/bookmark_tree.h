#pragma once
// What the bookmark view does to its tree, apart from sounds, focus and the scroll bar: the
// tree's records are the bookmarks (zVXArticle), the groups (zString) and the root label,
// and its nested contents are what bookmark.db holds. Pictures come from the skin; without
// one the items simply have none.

#include "foundation/dynamic_array.h"
#include "foundation/string.h"

class zObjectBase;
class zTree;
class zVXArticle;

inline constexpr const char* vx_new_group_label = "New Group";
inline constexpr const char* vx_first_group_label = "First Group";

// The view's settings of the tree: multiple selection, Ctrl toggles, dragging, the Delete
// key, the colours, the font and the default latches.
void vx_prepare_bookmark_tree(zTree& tree);

// Fills an empty tree with bookmark.db's top list (the tree takes its objects, the caller
// still deletes the nested lists), or with the default content when there is none; then
// the root gets its latches and is expanded and selected.
void vx_fill_bookmark_tree(zTree& tree, const zDynamicArray* top);

// Appends the bookmark under the root; the tree takes it.
void vx_add_bookmark(zTree& tree, zVXArticle* article);

// A new group "New Group" under the root, in front of the focus item when that is not the
// root, focused, selected alone and put into renaming. Answers the group.
zString* vx_add_bookmark_group(zTree& tree);

// After an in-place rename: the renamed item's object (the focus item's when null) takes
// the tree's text of it, so that the database stores the new name.
void vx_take_renamed_text(zTree& tree, zObjectBase* item);

// The import: a group "Imported " + date under the root holding the articles (the tree
// takes them and the list is emptied), focused and selected alone. Nothing happens to an
// empty list. Answers the group or null.
zString* vx_add_imported_group(zTree& tree, zDynamicArray& articles, const zString& date);

// The articles to export, in the order of the selection: a selected bookmark, and every
// bookmark below a selected group. Empty groups give nothing. The list holds the tree's
// records, not copies; the caller deletes only the list.
zDynamicArray* vx_collect_export_new(const zTree& tree);

// The Export button's work once a name is chosen: the collection written to the name's
// export path. False when there was nothing to write (and nothing was).
bool vx_export_bookmarks(const zTree& tree, const zString& chosen);
// The Import button's work once a file is chosen: its articles in a new group. Null when the
// file gave none, and then nothing has changed.
zString* vx_import_bookmarks(zTree& tree, const zString& file, const zString& date);

// Writes the tree's contents to bookmark.db at the path (see vx_save_bookmark_database).
void vx_save_bookmark_tree(const zTree& tree, const zString& path);
