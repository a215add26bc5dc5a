// browse.db as the browse view reads it: the tree loaded and checked, its issues walked, the
// view's texts made and the tree gadget filled (no skin: the latches are null).
#include <cstddef>
#include <cstdint>

#include "app/bookmark_database.h"
#include "app/browse_data.h"
#include "archive/article.h"
#include "foundation/exceptions.h"
#include "fuzz/app_fuzz_support.h"
#include "gadgets/tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app_fuzz::init_file_services();
    const zString path(app_fuzz::put_file(vx_browse_database_name, data, size).c_str());
    zDynamicArray* root = nullptr;
    try {
        root = vx_load_browse_tree_new(path);
    } catch (const zSimpleEx&) {
        return 0;
    }
    for (zVXIssue* issue : vx_browse_issues(*root)) {
        (void)vx_cover_label(*issue);
        if (issue->articles == nullptr) continue;
        for (zUInt32 i = 0; i < issue->articles->length(); ++i)
            (void)issue->articles->get(i)->to_string();
    }
    auto* tree = new zTree(0, 0, 200, 150, 5);
    vx_fill_browse_tree(*tree, *root, nullptr, 0);
    for (zUInt32 i = 0; i < tree->get_count(); ++i) (void)vx_is_year_group(tree->get_at(i));
    // The tree owns the labels and issues; the lists go first, while what they hold still lives.
    vx_delete_nested_lists(root);
    delete tree;
    return 0;
}
