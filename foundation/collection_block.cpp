#include "foundation/collection_block.h"

#include <vector>

#include "foundation/exceptions.h"

zObjectBase* object_of_block(const zBlockSpan& span) {
    zDataBlock view(span.start, true, span.size, true);
    bool converted = false;
    return view.to_object_new(&converted);
}

void append_block(std::vector<unsigned char>& out, const zObjectBase* object) {
    zDataBlock block = object != nullptr ? object->to_data_block() : zDataBlock();
    out.insert(out.end(), block.get_buffer(), block.get_buffer() + block.get_size());
}

zDataBlock block_of(int class_id, const std::vector<unsigned char>& payload) {
    if (payload.size() > z_npos - zDataBlock::header_size) throw zDataBlockEx(0);
    return zDataBlock(class_id, static_cast<zUInt32>(payload.size()),
                      payload.empty() ? nullptr : payload.data());
}

void throw_block_conversion(const char* format, int wanted, int given) {
    throw zSimpleEx(zString(100, format, wanted, given), 3);
}
