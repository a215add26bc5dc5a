// Any bytes as a data file on disk, read back into a block and then into
// whatever object the block's class id names.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/collection_block.h"
#include "foundation/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "system/data_file.h"
#include "system/file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::open_file_system();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_support::write_file("input.db", data, size);
    try {
        zDataFile file(zString(path.c_str()), zFileSettings(), zFileAttributes());
        (void)file.is_valid();
        std::unique_ptr<zDataBlock> block(file.read_new(nullptr, 0));
        if (block) {
            bool converted = false;
            zReadObject object(block->to_object_new(&converted));
            if (object) (void)object->to_data_block();
        }
        std::unique_ptr<zDataBlock> part(file.read_block_new(4, 16, nullptr, 0));
    } catch (const zExceptionBase&) {
    }
    return 0;
}
