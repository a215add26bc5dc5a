/*
 * Loads the archive's browse tree from a data file, checks its shape and turns it into what the
 * browse view shows. The loader decodes the file's block into nested lists; a recursive check then
 * rejects malformed nodes and drops issues whose document path could leave the archive. Filling
 * the view's tree relies on that shape: a child that is no list is appended as an issue. The walks
 * pass on the lists' own objects, not copies.
 */
#include "app/browse_data.h"

#include <memory>
#include <string>

#include "app/skin.h"
#include "archive/article.h"
#include "foundation/collection_block.h"
#include "foundation/exceptions.h"
#include "gadgets/tree.h"
#include "system/data_file.h"
#include "system/file.h"
#include "ui/picture.h"

namespace {

bool is_list(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zDynamicArray::class_id;
}

bool is_string(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zString::class_id;
}

bool is_issue(const zObjectBase* object) {
    return object != nullptr && object->get_class_id() == zVXIssue::class_id;
}

[[noreturn]] void not_a_browse_tree(const zString& path, const char* why) {
    throw zSimpleEx(zString("zVXMainWindow::load_data - ") + path + zString(" ") + zString(why), 3);
}

// Checks the node and leaves out its unsafe issues; answers false for a list that is no node.
bool check_node(zDynamicArray& node, zUInt32& refused) {
    // A node needs its label even when it has no children, so an empty list fails. One bad
    // descendant fails the whole tree, because the false travels up through each recursive call; a
    // null child fails too.
    if (node.length() == 0 || !is_string(node.get(0))) return false;
    for (zUInt32 i = 1; i < node.length();) {
        zObjectBase* child = node.get(i);
        if (is_list(child)) {
            if (!check_node(*static_cast<zDynamicArray*>(child), refused)) return false;
        } else if (!is_issue(child)) {
            return false;
        } else if (!vx_is_safe_document_path(static_cast<zVXIssue*>(child)->document)) {
            // The next element slides into slot i after the pop, so the loop continues without
            // advancing. With issues at 1, 2 and 3 and the first one dropped, the old element 2 is
            // examined next, again at i = 1.
            delete node.pop(i);
            ++refused;
            continue;
        }
        ++i;
    }
    return true;
}

zDrawBase* skin_picture(const char* name) {
    return load_pak_picture(zString(name), nullptr);
}

void collect_issues(const zDynamicArray& node, std::vector<zVXIssue*>& issues) {
    for (zUInt32 i = 1; i < node.length(); ++i) {
        zObjectBase* child = node.get(i);
        if (is_list(child))
            collect_issues(*static_cast<const zDynamicArray*>(child), issues);
        else if (is_issue(child))
            issues.push_back(static_cast<zVXIssue*>(child));
    }
}

}  // namespace

bool vx_is_safe_document_path(const zString& path) {
    // Built with the explicit length so that an embedded NUL stays visible to the test below;
    // built from the pointer alone, the text would end there.
    const std::string text(path.c_str(), path.length());
    if (text.empty() || text[0] == '/' || text[0] == '\\') return false;
    if (text.size() >= 2 && text[1] == ':') return false;
    if (text.find('\0') != std::string::npos) return false;
    std::string::size_type start = 0;
    // Compares whole components, so "a/../b" fails at its second component while "a..b/c" passes.
    // The <= lets an empty component after a trailing separator be visited; start then becomes
    // size + 1 and ends the loop.
    while (start <= text.size()) {
        std::string::size_type end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

zDynamicArray* vx_load_browse_tree_new(const zString& path, zUInt32* refused) {
    zReadObject root;
    std::unique_ptr<zDataBlock> block;
    {
        zDataFile file(path, zFileSettings(1, 0, zFileSettings::open_existing), zFileAttributes());
        if (!file.is_valid()) not_a_browse_tree(path, "is not a data file");
        try {
            block.reset(file.read_new(nullptr, 0));
        } catch (const zDataBlockEx&) {
            not_a_browse_tree(path, "holds a damaged browse tree");
        }
    }
    if (block->get_block_class_id() != zDynamicArray::class_id)
        not_a_browse_tree(path, "holds no browse tree");
    try {
        root.reset(new zDynamicArray(*block));
    } catch (const zExceptionBase&) {
        not_a_browse_tree(path, "holds a damaged browse tree");
    }
    // Counted locally and handed over only after the check succeeds, so a throw leaves the
    // caller's counter as it was.
    zUInt32 left_out = 0;
    if (!check_node(*static_cast<zDynamicArray*>(root.get()), left_out))
        not_a_browse_tree(path, "holds a node that is not a label with issues and nodes");
    if (refused != nullptr) *refused = left_out;
    return static_cast<zDynamicArray*>(root.release());
}

std::vector<zVXIssue*> vx_browse_issues(const zDynamicArray& root) {
    std::vector<zVXIssue*> issues;
    collect_issues(root, issues);
    return issues;
}

void vx_fill_browse_tree(zTree& tree, const zDynamicArray& node, zObjectBase* superitem,
                         int depth) {
    if (node.length() == 0) return;
    zObjectBase* label = node.get(0);
    if (superitem == nullptr)
        tree.append(label);
    else
        tree.append(label, superitem);
    static const char* const latches[3][2] = {{"archive icon.bmp", "archive icon.bmp"},
                                              {"cd03.bmp", "cd01.bmp"},
                                              {"spiral03.bmp", "spiral01.bmp"}};
    // Deeper nodes get no latches of their own. The root's are set through a separate call because
    // it has no superitem.
    if (depth >= 0 && depth < 3) {
        zDrawBase* expanded = skin_picture(latches[depth][0]);
        zDrawBase* collapsed = skin_picture(latches[depth][1]);
        if (superitem == nullptr)
            tree.set_root_latches(expanded, collapsed);
        else
            tree.set_item_latches(label, expanded, collapsed);
    }
    for (zUInt32 i = 1; i < node.length(); ++i) {
        zObjectBase* child = node.get(i);
        if (is_list(child)) {
            vx_fill_browse_tree(tree, *static_cast<const zDynamicArray*>(child), label, depth + 1);
        } else {
            tree.append(child, label);
            tree.set_item_picture(child, skin_picture("issue icon.bmp"));
        }
    }
    // Each recursive call ends here as well, but the item is the first of the whole tree, not this
    // node's label.
    if (tree.get_count() > 0) tree.expand(tree.get_at(0));
}

// Only the length decides: a label such as "2001" qualifies whatever its depth, and null or an
// issue does not.
bool vx_is_year_group(const zObjectBase* item) {
    return is_string(item) && static_cast<const zString*>(item)->length() == 4;
}

zString vx_cover_label(const zVXIssue& issue) {
    zString label("Issue ");
    zUInt32 at = 0;
    if (issue.name.find_char('#', 1, &at)) label += issue.name.substring(at);
    return label;
}

zString vx_browse_page_text(int page) {
    // Page 14 gives "12" and page 2 gives "0"; page 1 would give -1 and so shows "*".
    if (page - 2 < 0) return zString("*");
    return zString(page - 2, zRadix(10));
}
