// bookmark.db as the bookmark view reads it: loaded (a damaged file is set aside), filled into
// the view's tree, and saved again. What was saved must read back as a bookmark tree whose
// contents give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/bookmark_database.h"
#include "app/bookmark_tree.h"
#include "foundation/data_block.h"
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
    if (!fill_and_save(top, first)) return 0;
    zDynamicArray* again = vx_load_bookmark_database_new(zString(first.c_str()));
    // A tree the view saved is a bookmark tree, and it reads back as the same list.
    if (again == nullptr) std::abort();
    const zDataBlock block = again->to_data_block();
    vx_delete_bookmark_list(again);
    const std::string saved = bytes_of(first);
    if (saved.size() != 4 + block.get_size() ||
        saved.compare(4, std::string::npos, reinterpret_cast<const char*>(block.get_buffer()),
                      block.get_size()) != 0)
        std::abort();
    return 0;
}
