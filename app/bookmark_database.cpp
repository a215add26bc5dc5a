/*
 * Loads, checks and saves the bookmark database and reads and writes bookmark exports, both as
 * data files holding nested lists. Loading accepts only the expected shape; a file that fails is
 * renamed out of the way, and if that does not work its path is remembered and later saves to it
 * are refused. Saves and exports share one routine that replaces the whole file. Exports are
 * handled more loosely: reading one keeps the articles, drops the rest and leaves the file alone.
 */
#include "app/bookmark_database.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "archive/article.h"
#include "foundation/byte_reader.h"
#include "foundation/collection_block.h"
#include "foundation/error_reporter.h"
#include "foundation/error_text.h"
#include "foundation/exceptions.h"
#include "gadgets/tree.h"
#include "platform/file_system.h"
#include "system/data_file.h"
#include "system/file.h"

namespace {

// Databases found damaged and still in place: nothing may replace them.
std::set<std::string>& refused_paths() {
    // Entries last until the process ends. Paths are compared as text, so loading and saving have
    // to spell the path the same way.
    static std::set<std::string> paths;
    return paths;
}

// This check and the two below accept null and compare the exact class id; the static_casts in
// this code rely on them.
bool is_list(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zDynamicArray::class_id;
}

bool is_string(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zString::class_id;
}

bool is_article(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zVXArticle::class_id;
}

// A list of subitems whose items stand at the depth.
bool is_subitem_list(const zDynamicArray& list, zUInt32 depth) {
    // Refusing here, before the elements are looked at, also bounds the recursion when a damaged
    // file nests lists very deeply.
    if (depth >= zTree::maximum_depth) return false;
    // True only directly after a string or article. So item, list, item passes, while a list at
    // the start or two lists in a row fail.
    bool after_item = false;
    for (zUInt32 i = 0; i < list.length(); ++i) {
        const zObjectBase* element = list.get(i);
        if (is_list(element)) {
            // A list belongs to the item before it, as the tree reads it back.
            if (!after_item) return false;
            if (!is_subitem_list(*static_cast<const zDynamicArray*>(element), depth + 1))
                return false;
            after_item = false;
        } else if (is_string(element) || is_article(element)) {
            after_item = true;
        } else {
            return false;
        }
    }
    return true;
}

// The data file's block, or null when the file is no data file.
std::unique_ptr<zDataBlock> read_data_file_block(const zString& path) {
    zDataFile file(path, zFileSettings(1, 0, zFileSettings::open_existing), zFileAttributes());
    if (!file.is_valid()) return nullptr;
    return std::unique_ptr<zDataBlock>(file.read_new(nullptr, 0));
}

// The list a data file holds, or null when it holds something else; damage throws.
zReadObject read_list(const zString& path) {
    // The class id is checked before the array is built, so a block of another kind gives null
    // instead of being read as a list.
    std::unique_ptr<zDataBlock> block = read_data_file_block(path);
    if (block == nullptr || block->get_block_class_id() != zDynamicArray::class_id) return nullptr;
    return zReadObject(new zDynamicArray(*block));
}

// The damaged file's new name: the first of name.damaged, name.damaged-2, ... not taken.
std::string aside_name(const std::string& path) {
    // The count stops the search at the suffix -9999, and that last name is returned without being
    // tested, which is why set_aside checks again.
    std::string candidate = path + vx_damaged_suffix;
    for (int n = 2; vxp::fs::exists(candidate) && n < 10000; ++n)
        candidate = path + vx_damaged_suffix + "-" + std::to_string(n);
    return candidate;
}

void set_aside(const zString& path, const zString& why) {
    const std::string from = path.c_str();
    const std::string to = aside_name(from);
    // POSIX rename silently replaces an existing target, so a taken name must not reach it, or an
    // earlier damaged copy would be lost.
    if (!vxp::fs::exists(to) && std::rename(from.c_str(), to.c_str()) == 0) {
        // Reported and not thrown: the caller carries on with no bookmarks.
        zSimpleEx(zString("zVXBookmarkView - The bookmark file ") + path +
                      zString(" could not be read (") + why + zString("). It was kept as ") +
                      zString(to.c_str()) + zString(" and a new bookmark list begun."),
                  1)
            .report(error_reporter());
        return;
    }
    const int error = errno;
    // From here vx_save_bookmark_database refuses this path, so the unreadable bookmarks are not
    // overwritten by a new list.
    refused_paths().insert(from);
    zSimpleEx(zString("zVXBookmarkView - The bookmark file ") + path +
                  zString(" could not be read (") + why +
                  zString(") and could not be set aside, so bookmarks will not be saved "
                          "until the program starts again.\n") +
                  file_error_text(zString("rename"), error),
              1)
        .report(error_reporter());
}

// A block error whose code has no text falls through to the general word, so the message has a
// reason in any case.
zString text_of(const zExceptionBase& failure) {
    if (const auto* simple = dynamic_cast<const zSimpleEx*>(&failure)) return simple->get_message();
    if (const auto* block = dynamic_cast<const zDataBlockEx*>(&failure)) {
        const char* text = zDataBlockEx::text_of(block->get_code());
        if (text != nullptr) return zString(text);
    }
    return zString("damaged");
}

// The data file's bytes: the magic, then the block.
std::vector<unsigned char> data_file_bytes(const zDataBlock& block) {
    // Four bytes for the magic, then the block from offset 4: a block of 100 bytes makes a file of
    // 104.
    std::vector<unsigned char> bytes(4 + block.get_size());
    zByteReader::store_u32(bytes.data(), zDataFile::magic);
    std::copy(block.get_buffer(), block.get_buffer() + block.get_size(), bytes.begin() + 4);
    return bytes;
}

void replace_with(const zString& path, const zDataBlock& block, const char* context) {
    const std::vector<unsigned char> bytes = data_file_bytes(block);
    // Built before the replacement, so that no string work comes between that call and the reading
    // of errno.
    const zString place = zString(context) + zString("(") + path + zString(")");
    vxp::fs::Replacement done = vxp::fs::replace_file(path.c_str(), bytes.data(), bytes.size());
    // A throw tells the caller that the contents were not put in place. Doubtful durability is
    // only reported, and the caller goes on as after a normal save.
    if (!done) throw zSimpleEx(file_error_text(place, errno), 3);
    // The new contents are in place; only their surviving a crash is in doubt.
    if (!done.durable) zSimpleEx(file_error_text(place, errno), 2).report(error_reporter());
}

}  // namespace

// The top list is one string, alone or followed by one list of items. A lone string is a valid
// database without bookmarks, an empty second list passes too, and a third element fails.
bool vx_is_bookmark_contents(const zDynamicArray& top) {
    if (top.length() < 1 || top.length() > 2 || !is_string(top.get(0))) return false;
    if (top.length() == 1) return true;
    return is_list(top.get(1)) &&
           is_subitem_list(*static_cast<const zDynamicArray*>(top.get(1)), 1);
}

// Null means either no file or one that was set aside; the caller can begin a new list in both
// cases. Otherwise the caller owns the list.
zDynamicArray* vx_load_bookmark_database_new(const zString& path) {
    if (!vxp::fs::exists(path.c_str())) return nullptr;
    zReadObject list;
    zString why("not a bookmark list");
    try {
        list = read_list(path);
    } catch (const zExceptionBase& failure) {
        list.reset();
        why = text_of(failure);
    } catch (const std::bad_alloc&) {
        list.reset();
        why = zString("too large");
    }
    // The shape is tested while the holder still owns the list, so a rejected one is freed by
    // reset below.
    if (list != nullptr && vx_is_bookmark_contents(*static_cast<zDynamicArray*>(list.get())))
        return static_cast<zDynamicArray*>(list.release());
    list.reset();
    set_aside(path, why);
    return nullptr;
}

// For a caller that finds the contents unusable after loading. A missing file is passed over,
// which avoids a failed rename and a refused path.
void vx_set_bookmark_database_aside(const zString& path, const zString& why) {
    if (vxp::fs::exists(path.c_str())) set_aside(path, why);
}

void vx_save_bookmark_database(const zString& path, const zDynamicArray& contents) {
    // Checked before anything is written, so the refused file stays untouched.
    if (refused_paths().count(path.c_str()) != 0)
        throw zSimpleEx(zString("zVXBookmarkView::save - ") + path +
                            zString(" holds bookmarks that could not be read; it is left as it "
                                    "is."),
                        3);
    replace_with(path, contents.to_data_block(), "zVXBookmarkView::save");
}

void vx_delete_bookmark_list(zDynamicArray* list) {
    delete_read_object(list);
}

// Deletes the lists alone; strings and articles in them are left to whoever holds them. Inner
// lists are collected before their parent is deleted, as they cannot be reached afterwards. Each
// list may appear only once in the structure, or it would be deleted twice.
void vx_delete_nested_lists(zDynamicArray* list) {
    if (list == nullptr) return;
    std::vector<zDynamicArray*> pending{list};
    while (!pending.empty()) {
        zDynamicArray* next = pending.back();
        pending.pop_back();
        for (zUInt32 i = 0; i < next->length(); ++i)
            if (is_list(next->get(i))) pending.push_back(static_cast<zDynamicArray*>(next->get(i)));
        delete next;
    }
}

// The extension is searched for anywhere in the last five characters, with letter case counting; a
// shorter name is searched whole. An extension longer than five characters would not be
// recognised.
zString vx_export_path(const zString& chosen) {
    const std::string name(chosen.c_str(), chosen.length());
    const std::string tail = name.size() > 5 ? name.substr(name.size() - 5) : name;
    if (tail.find(vx_bookmark_export_extension) != std::string::npos) return chosen;
    return chosen + zString(vx_bookmark_export_extension);
}

zString vx_exports_directory(const zString& program_directory) {
    return program_directory + zString("Exports/");
}

// The result of the creation is not examined, because the directory test decides: if the folder is
// not there after all, the dialog starts in the program directory.
zString vx_dialog_start_directory(const zString& program_directory) {
    const zString exports = vx_exports_directory(program_directory);
    std::error_code error;
    std::filesystem::create_directories(exports.c_str(), error);
    return std::filesystem::is_directory(exports.c_str(), error) ? exports : program_directory;
}

// The two vectors grow and shrink together, one list and its next position per level, so articles
// come out in reading order. Strings are passed over. The lists must form a tree, since one
// containing itself would keep the walk going.
void collect_articles(zDynamicArray& collection, const zIndexCollectionBase& list) {
    std::vector<const zIndexCollectionBase*> pending{&list};
    std::vector<zUInt32> positions{0};
    while (!pending.empty()) {
        const zIndexCollectionBase* current = pending.back();
        zUInt32& at = positions.back();
        if (at >= current->length()) {
            pending.pop_back();
            positions.pop_back();
            continue;
        }
        // The position is advanced before any push_back, which may move the vector and leave the
        // reference at invalid.
        zObjectBase* element = current->get(at++);
        if (is_article(element)) {
            collection.add(element);
        } else if (is_list(element)) {
            pending.push_back(static_cast<const zDynamicArray*>(element));
            positions.push_back(0);
        }
    }
}

void vx_write_bookmark_export(const zString& path, const zDynamicArray& articles) {
    const std::filesystem::path folder = std::filesystem::path(path.c_str()).parent_path();
    std::error_code error;
    // A bare file name has no parent folder and skips the creation. A folder that already exists
    // is no error.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error)
        throw zSimpleEx(file_error_text(zString("zDirectory::create(") +
                                            zString(folder.string().c_str()) + zString(")"),
                                        error.value()),
                        3);
    replace_with(path, articles.to_data_block(), "zVXBookmarkView::export_bookmarks");
}

// Missing, damaged and article-free files all give null, with no report and no renaming.
zDynamicArray* vx_read_bookmark_export_new(const zString& path) {
    if (!vxp::fs::exists(path.c_str())) return nullptr;
    zReadObject read;
    try {
        read = read_list(path);
    } catch (const zExceptionBase&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (read == nullptr) return nullptr;
    auto* list = static_cast<zDynamicArray*>(read.get());
    auto articles = std::make_unique<zDynamicArray>();
    // Articles move to the new array and other elements are deleted, nested lists included: of
    // string, article, list, article two articles remain.
    for (zUInt32 i = 0; i < list->length(); ++i) {
        zObjectBase* element = list->get(i);
        if (is_article(element))
            articles->add(element);
        else
            delete_read_object(element);
    }
    // The elements now belong to the new array or are gone, so the old list is emptied before its
    // holder deletes it.
    list->clear();
    if (articles->length() == 0) return nullptr;
    return articles.release();
}
