// Any bytes as a serialised block, read back into whatever object its class id
// names and written out again, which must read back as an object of the same
// block size. Each object goes as every block reader's caller frees it: with
// all a collection reader put in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "foundation/collection_block.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/object.h"

namespace {

zDataBlock read_and_write(const zDataBlock& block) {
    bool converted = false;
    zReadObject object(block.to_object_new(&converted));
    if (!object || !converted) std::abort();
    return object->to_data_block();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < zDataBlock::header_size || size > 0x7fffffff) return 0;
    try {
        zDataBlock block(data, false, zUInt32(size), false);
        bool converted = false;
        zReadObject object(block.to_object_new(&converted));
        if (object) {
            (void)object->to_string();
            if (object->to_data_block().get_block_class_id() == 0)
                return 0;  // no block form of its own
            // Written out, an object reads back as one that writes as many bytes
            // again. Paths take their normal form on the first reading, and equal
            // elements of a sorted collection may change places on each, so only
            // the sizes of the second and the third writing must agree.
            zDataBlock first = object->to_data_block();
            zDataBlock second = read_and_write(first);
            zDataBlock third = read_and_write(second);
            if (third.get_size() != second.get_size()) std::abort();
        }
    } catch (const zExceptionBase&) {
    }
    return 0;
}
