#pragma once
// What the collections' block forms (zDynamicArray, zSorted, zDictionary)
// share: counting the nested blocks ahead, so that a reader allocates its
// array once; deleting what a reader made when a later block turns out
// damaged; and the nested blocks of the sorted collections' writers.

#include <memory>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/data_block.h"
#include "foundation/object.h"
#include "foundation/string.h"

// The number of whole nested blocks from the cursor on, up to the first
// damaged one (the reading walk itself reports the damage where it meets it).
// Each block takes at least 8 bytes, so the count is bounded by the bytes.
zUInt32 count_nested_blocks(zByteReader reader);

// Deletes an object a block reader made, and with it whatever the collection
// readers put into it: the elements of an array or sorted collection, the keys
// and values of a dictionary, all the way down.
void delete_read_object(zObjectBase* object);

// An object a reader has made but not yet handed on.
struct zReadObjectDeleter {
    void operator()(zObjectBase* object) const { delete_read_object(object); }
};
using zReadObject = std::unique_ptr<zObjectBase, zReadObjectDeleter>;

// A new object from a nested block, read in place (class id 0 gives null).
zObjectBase* object_of_block(const zBlockSpan& span);

// Appends the object's block (null as the empty block of class id 0).
void append_block(std::vector<unsigned char>& out, const zObjectBase* object);

// A block of the class id around the payload.
zDataBlock block_of(int class_id, const std::vector<unsigned char>& payload);

// The "invalid zDataBlock conversion" failure of a reader given another class.
[[noreturn]] void throw_block_conversion(const char* format, int wanted, int given);
