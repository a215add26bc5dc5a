#pragma once
// The browse tree: "browse.db" in the program directory, one data file whose block is the
// root node. A node is a list whose element 0 is its label (a string) and whose further
// elements are its children in display order: nodes, or issue leaves (zVXIssue) with their
// articles. Depth 0 is the archive, 1 a CD, 2 a year group (a four-character label).
//
// Here too are the browse view's rules that need no window: filling its tree and the texts
// of its covers and page column.

#include <vector>

#include "foundation/dynamic_array.h"
#include "foundation/string.h"

class zObjectBase;
class zTree;
class zVXIssue;

inline constexpr const char* vx_browse_database_name = "browse.db";

// A document path relative to the archive path that stays inside it: not empty, not
// absolute (no leading separator, no drive), and without a ".." component. Both '/' and
// '\' separate.
bool vx_is_safe_document_path(const zString& path);

// The root node of the browse tree at the path; the caller owns the lists and their
// objects. Issue leaves whose document path is not safe are left out (and deleted). A
// missing or unreadable file, or one that is not a browse tree, throws zSimpleEx with
// severity 3 naming the file.
zDynamicArray* vx_load_browse_tree_new(const zString& path, zUInt32* refused = nullptr);

// Every issue leaf of the tree, depth first, in display order.
std::vector<zVXIssue*> vx_browse_issues(const zDynamicArray& root);

// Fills the tree from a node (the tree takes the labels and the issues; the lists stay
// the caller's): the label as a root item without a superitem, else as a subitem, with
// the latches of its depth; child nodes recursively; issues with "issue icon.bmp". Then
// the tree's first item is expanded.
void vx_fill_browse_tree(zTree& tree, const zDynamicArray& node, zObjectBase* superitem, int depth);

// A year group is a tree label of four characters.
bool vx_is_year_group(const zObjectBase* item);
// A cover's label: "Issue " and the issue name from its first "#" on (nothing more when
// the name has none).
zString vx_cover_label(const zVXIssue& issue);
// The page column's text: the page minus 2, or "*" when that is negative.
zString vx_browse_page_text(int page);
