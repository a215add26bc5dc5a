/*
 * Supports reading and writing collections as nested blocks, each led by a size word that counts
 * its own 8-byte header. For reading, it counts the blocks ahead, turns spans into objects and
 * takes a half-built result apart again. For writing, object blocks are gathered in a byte vector,
 * which is then wrapped as the payload of one outer block.
 */
#include "foundation/collection_block.h"

#include <vector>

#include "foundation/dictionary.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"

zUInt32 count_nested_blocks(zByteReader reader) {
    zUInt32 count = 0;
    while (reader.remaining() >= 8) {
        std::uint32_t size = reader.peek_u32();
        // The size includes the header, so a value under 8 is damage, and 0 would never move the
        // cursor. With 20 bytes left, sizes 12 and 8 count 2, while sizes 12 and 9 stop at 1.
        if (size < 8 || size > reader.remaining()) break;
        reader.skip(size);
        ++count;
    }
    return count;
}

void delete_read_object(zObjectBase* object) {
    // A worklist rather than recursion: the nesting comes from a file.
    std::vector<zObjectBase*> pending{object};
    while (!pending.empty()) {
        zObjectBase* next = pending.back();
        pending.pop_back();
        if (auto* dictionary = dynamic_cast<zDictionary*>(next)) {
            // Its destructor deletes the associations.
            for (zUInt32 i = 0; i < dictionary->length(); ++i) {
                pending.push_back(dictionary->get_association(i)->get_key());
                pending.push_back(dictionary->get_association(i)->get_value());
            }
        } else if (auto* sorted = dynamic_cast<zSorted*>(next)) {
            for (zUInt32 i = 0; i < sorted->length(); ++i) pending.push_back(sorted->get(i));
        } else if (auto* array = dynamic_cast<zDynamicArray*>(next)) {
            for (zUInt32 i = 0; i < array->length(); ++i) pending.push_back(array->get(i));
        }
        // The children are already on the list, since they cannot be reached once their holder is
        // gone. A null entry fails every cast and its delete does nothing.
        delete next;
    }
}

zObjectBase* object_of_block(const zBlockSpan& span) {
    // The view neither copies nor owns the span's bytes, so they must stay in place until the
    // conversion returns.
    zDataBlock view(span.start, true, span.size, true);
    bool converted = false;
    return view.to_object_new(&converted);
}

void append_block(std::vector<unsigned char>& out, const zObjectBase* object) {
    // A null still adds 8 bytes, so it keeps its position among the nested blocks.
    zDataBlock block = object != nullptr ? object->to_data_block() : zDataBlock();
    out.insert(out.end(), block.get_buffer(), block.get_buffer() + block.get_size());
}

zDataBlock block_of(int class_id, const std::vector<unsigned char>& payload) {
    // Tested before the cast, which would silently cut a longer length down.
    if (payload.size() > z_npos - zDataBlock::header_size) throw zDataBlockEx(0);
    return zDataBlock(class_id, static_cast<zUInt32>(payload.size()),
                      payload.empty() ? nullptr : payload.data());
}

void throw_block_conversion(const char* format, int wanted, int given) {
    throw zSimpleEx(zString(100, format, wanted, given), 3);
}
