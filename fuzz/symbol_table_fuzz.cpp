// Any bytes as the word table's block; a table that loads must find each of its
// words and survive its own block form unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/symbol_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < zDataBlock::header_size || size > 0x7fffffff) return 0;
    zSymbolTable table(false, 0, -1, 1);
    try {
        zUInt32 stored = zUInt32(data[0]) | zUInt32(data[1]) << 8 | zUInt32(data[2]) << 16 |
                         zUInt32(data[3]) << 24;
        if (stored < zDataBlock::header_size || stored > size) return 0;
        table = zDataBlock(data, false, stored, false);
    } catch (const zExceptionBase&) {
        return 0;
    }
    for (zUInt32 i = 0; i < table.length(); ++i) {
        if (table.find(table.get(i)->get_name()) != table.get(i)) std::abort();
    }
    (void)table.find(zString("and"));
    zDataBlock written = table.to_data_block();
    zSymbolTable again(false, 0, -1, 1);
    again = written;
    if (again.length() != table.length()) std::abort();
    return 0;
}
