// Any bytes as a serialised block, read back into whatever object its class id
// names and written out again. The object goes as every block reader's caller
// frees it: with everything a collection reader put into it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/collection_block.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < zDataBlock::header_size || size > 0x7fffffff) return 0;
    try {
        zDataBlock block(data, false, zUInt32(size), false);
        bool converted = false;
        zReadObject object(block.to_object_new(&converted));
        if (object) {
            zDataBlock again = object->to_data_block();
            (void)object->to_string();
        }
    } catch (const zExceptionBase&) {
    }
    return 0;
}
