#pragma once
// What the sorted collections' block forms (zSorted, zDictionary) share.

#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/data_block.h"
#include "foundation/object.h"
#include "foundation/string.h"

// A new object from a nested block, read in place (class id 0 gives null).
zObjectBase* object_of_block(const zBlockSpan& span);

// Appends the object's block (null as the empty block of class id 0).
void append_block(std::vector<unsigned char>& out, const zObjectBase* object);

// A block of the class id around the payload.
zDataBlock block_of(int class_id, const std::vector<unsigned char>& payload);

// The "invalid zDataBlock conversion" failure of a reader given another class.
[[noreturn]] void throw_block_conversion(const char* format, int wanted, int given);
