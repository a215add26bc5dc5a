// An exported bookmark file as the Import button reads it: its articles become a group of the
// bookmark tree. Exported again, the group must read back with as many articles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/bookmark_database.h"
#include "app/bookmark_tree.h"
#include "foundation/exceptions.h"
#include "fuzz/app_fuzz_support.h"
#include "gadgets/tree.h"
#include "graphics/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app_fuzz::init_file_services();
    app_fuzz::clear_work_directory();
    // The tree's face stays loaded between inputs, as it does for the life of the view.
    static const zFont tree_font(zString("Times New Roman"), 10);
    const std::string path = app_fuzz::put_file("import.vbk", data, size);
    auto tree = std::make_unique<zTree>(0, 0, 200, 400, 5);
    vx_prepare_bookmark_tree(*tree);
    vx_fill_bookmark_tree(*tree, nullptr);
    const zUInt32 before = tree->get_count();
    zString* group = vx_import_bookmarks(*tree, zString(path.c_str()), zString("12/28/2026"));
    if (group == nullptr) {
        // A file that gave nothing changes nothing.
        if (tree->get_count() != before) std::abort();
        return 0;
    }
    const zUInt32 imported = tree->get_count() - before - 1;
    const std::string exported = (app_fuzz::work_directory() / "again").string();
    try {
        if (!vx_export_bookmarks(*tree, zString(exported.c_str()))) std::abort();
    } catch (const zSimpleEx&) {
        return 0;
    }
    std::unique_ptr<zDynamicArray, void (*)(zDynamicArray*)> back(
        vx_read_bookmark_export_new(zString(vx_export_path(zString(exported.c_str())))),
        &vx_delete_bookmark_list);
    if (back == nullptr || back->length() != imported) std::abort();
    return 0;
}
