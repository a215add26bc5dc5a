#pragma once
// The bookmark files: "bookmark.db" in the program directory (the bookmark tree's nested
// contents, one data file) and the exported bookmark files (".vbk", a flat list of articles).
//
// Both are written whole to a temporary and renamed over the old file, so a failed write
// leaves the old file readable. A bookmark.db that cannot be read as a bookmark tree is
// renamed aside and reported, never overwritten: the user's bookmarks are in it.

#include "foundation/dynamic_array.h"
#include "foundation/string.h"

class zIndexCollectionBase;

inline constexpr const char* vx_bookmark_database_name = "bookmark.db";
inline constexpr const char* vx_bookmark_root_label = "Vellix Magazine Bookmarks";
inline constexpr const char* vx_bookmark_export_extension = ".vbk";
// What a damaged database is renamed to: its name, this, and a number from the second on.
inline constexpr const char* vx_damaged_suffix = ".damaged";

// Whether the list has the nested form of a bookmark tree: the root's label (a string) and,
// when the root has subitems, one list of them; in every list, groups (strings) and
// bookmarks (articles), each optionally followed by the list of its subitems.
bool vx_is_bookmark_contents(const zDynamicArray& top);

// The top list of the database at the path (the caller owns it, its nested lists and its
// objects), or null when there is no file. A file that is not a bookmark tree is renamed
// aside and reported (severity 1); the answer is null then too. When it cannot be renamed,
// that is reported and the path is refused to every later save of this run.
zDynamicArray* vx_load_bookmark_database_new(const zString& path);

// Renames the database aside and reports it, as the load does with a file it cannot read
// (for a list that was read elsewhere and found not to be a bookmark tree).
void vx_set_bookmark_database_aside(const zString& path, const zString& why);

// Writes the nested contents as a data file at the path. A failure throws zSimpleEx
// (severity 3) and leaves the old file in place.
void vx_save_bookmark_database(const zString& path, const zDynamicArray& contents);

// Deletes a list read from a bookmark file: its nested lists and every object in them.
void vx_delete_bookmark_list(zDynamicArray* list);
// Deletes the nested lists of a tree's contents but not the objects, which the tree owns.
void vx_delete_nested_lists(zDynamicArray* list);

// ---- export and import

// The chosen file name with ".vbk" appended unless its last five characters hold ".vbk"
// in that letter case.
zString vx_export_path(const zString& chosen);
// The folder the file dialogs start in: program directory + "Exports/".
zString vx_exports_directory(const zString& program_directory);
// The exports folder, made when it is missing, for a file dialog to open in; the program
// directory when the folder cannot be made (a chooser cannot open a folder that is not there).
zString vx_dialog_start_directory(const zString& program_directory);

// Appends every article in the list and, recursively, in its nested lists.
void collect_articles(zDynamicArray& collection, const zIndexCollectionBase& list);

// Writes the articles as an exported bookmark file, creating missing folders. A failure
// throws zSimpleEx (severity 3) and leaves any old file in place.
void vx_write_bookmark_export(const zString& path, const zDynamicArray& articles);

// The articles of an exported bookmark file (the caller owns the list and them), or null
// when the file holds none: it is missing, is no data file, holds no list, or is damaged
// anywhere. Elements that are not articles are deleted.
zDynamicArray* vx_read_bookmark_export_new(const zString& path);
