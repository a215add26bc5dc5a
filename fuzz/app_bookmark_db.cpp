// bookmark.db as the bookmark view reads it: loaded (a damaged file is set aside), filled into
// the view's tree, and saved again. What was saved must read back as the same tree: its second
// save gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/bookmark_database.h"
#include "app/bookmark_tree.h"
#include "foundation/exceptions.h"
#include "fuzz/app_fuzz_support.h"
#include "gadgets/tree.h"
#include "graphics/font.h"

namespace {

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tree made from the top list, saved at the path; false when the save failed.
bool fill_and_save(zDynamicArray* top, const std::string& path) {
    auto* tree = new zTree(0, 0, 200, 400, 5);
    vx_prepare_bookmark_tree(*tree);
    vx_fill_bookmark_tree(*tree, top);
    // The tree owns the records now; the lists are still ours.
    vx_delete_nested_lists(top);
    bool saved = true;
    try {
        vx_save_bookmark_tree(*tree, zString(path.c_str()));
    } catch (const zSimpleEx&) {
        saved = false;
    }
    delete tree;
    return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app_fuzz::init_file_services();
    app_fuzz::clear_work_directory();
    // The tree's face stays loaded between inputs, as it does for the life of the view.
    static const zFont tree_font(zString("Times New Roman"), 10);
    const std::string path = app_fuzz::put_file(vx_bookmark_database_name, data, size);
    zDynamicArray* top = vx_load_bookmark_database_new(zString(path.c_str()));
    const std::string first = (app_fuzz::work_directory() / "first.db").string();
    const std::string second = (app_fuzz::work_directory() / "second.db").string();
    if (!fill_and_save(top, first)) return 0;
    zDynamicArray* again = vx_load_bookmark_database_new(zString(first.c_str()));
    // A tree the view saved is a bookmark tree.
    if (again == nullptr) std::abort();
    if (!fill_and_save(again, second)) std::abort();
    if (bytes_of(first) != bytes_of(second)) std::abort();
    return 0;
}
