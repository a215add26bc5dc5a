/*
 * Keeps named integer ids in an array sorted by name, finds them by binary search and converts the
 * table to and from a data block. Loading checks the entire block, including the strictly
 * ascending order the search depends on, before it replaces the old symbols. Writing produces the
 * layout that loading reads: a count, then for each symbol its id, a one-byte name length and the
 * name. Symbols compared as objects order by id, not by name.
 */
#include "foundation/symbol_table.h"

#include <cstring>
#include <new>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"

VX_REGISTER_CLASS(162, 3);
VX_REGISTER_CLASS(163, 3);

namespace {

[[noreturn]] void throw_damaged(const zString& text) {
    throw zSimpleEx(zString("zSymbolTable::= - ") + text, 3);
}

// The order of compare_text without building strings: bytes unsigned, then a
// prefix before the longer name.
int compare_names(const unsigned char* a, zUInt32 a_length, const unsigned char* b,
                  zUInt32 b_length) {
    zUInt32 shorter = a_length < b_length ? a_length : b_length;
    // Lengths decide only after an equal prefix: "ab" against "abc" finds two equal bytes and
    // returns -1. The result must agree with compare_text, because find searches by that order.
    int c = shorter == 0 ? 0 : std::memcmp(a, b, shorter);
    if (c != 0) return c < 0 ? -1 : 1;
    if (a_length == b_length) return 0;
    return a_length < b_length ? -1 : 1;
}

}  // namespace

// ---- zSymbol

zSymbol::~zSymbol() = default;

// Stores the id alone; the name is written by the table's own to_data_block.
zDataBlock zSymbol::to_data_block() const {
    unsigned char payload[4];
    zByteReader::store_u32(payload, static_cast<zUInt32>(id_));
    return zDataBlock(class_id, sizeof payload, payload);
}

zString zSymbol::to_string() const {
    return name_;
}

int zSymbol::compare(const zObjectBase& other) const {
    if (this == &other) return 0;
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine != theirs) return mine < theirs ? -1 : 1;
    // The class ids are equal by now, which makes the cast valid. Two distinct symbols never yield
    // 0, in line with operator==, which tests identity.
    return id_ < static_cast<const zSymbol&>(other).id_ ? -1 : 1;
}

bool zSymbol::operator==(const zObjectBase& other) const {
    return this == &other;
}

bool zSymbol::operator<(const zObjectBase& other) const {
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine != theirs) return mine < theirs;
    return id_ < static_cast<const zSymbol&>(other).id_;
}

zString zSymbol::get_class_name() const {
    return zString("zSymbol");
}

zObjectBase* zSymbol::new_instance(int copy) const {
    zSymbol* made = copy == 1 ? new (std::nothrow) zSymbol(*this) : new (std::nothrow) zSymbol;
    if (made == nullptr) throw_new_instance_not_allocated("zSymbol");
    return made;
}

// ---- zSymbolTable

zSymbolTable::zSymbolTable(bool borrowed, zUInt32 initial_capacity, int setting_a, int setting_b)
    : setting_a_(setting_a), setting_b_(setting_b), borrowed_(borrowed ? 1 : 0) {
    alloc_array(capacity_for(initial_capacity));
}

zSymbolTable::zSymbolTable(const zSymbolTable& other)
    : zObjectBase(other),
      setting_a_(other.setting_a_),
      setting_b_(other.setting_b_),
      borrowed_(other.borrowed_) {
    alloc_array(capacity_for(other.count_));
    // Duplicates each symbol, so the two tables share none. The loop relies on count_ being zero
    // on entry.
    for (; count_ < other.count_; ++count_) {
        symbols_[count_] = std::make_unique<zSymbol>(*other.symbols_[count_]);
    }
}

zSymbolTable::~zSymbolTable() = default;

void zSymbolTable::alloc_array(zUInt32 capacity) {
    // reset also destroys any symbols in the old array, so count_ must be cleared beforehand. If
    // allocation fails, no array is left and capacity_ says so.
    symbols_.reset(new (std::nothrow) std::unique_ptr<zSymbol>[capacity]);
    if (!symbols_) {
        capacity_ = 0;
        throw zSimpleEx(zString("zSymbolTable::alloc_array - alloc_array could not allocate"), 3);
    }
    capacity_ = capacity;
}

// Every symbol in a table was made by that table (by a load or a copy); nobody
// else can own them, so a borrowing table deletes them too instead of leaking.
void zSymbolTable::delete_symbols() {
    for (zUInt32 i = 0; i < count_; ++i) symbols_[i].reset();
    count_ = 0;
}

zSymbolTable& zSymbolTable::operator=(const zDataBlock& block) {
    const unsigned char* bytes = block.get_buffer();
    zUInt32 available = bytes == nullptr ? 0 : block.get_buffer_size();
    if (available < zDataBlock::header_size) {
        throw_damaged(zString(100, "block of %u bytes is shorter than its header", available));
    }
    int id = block.get_block_class_id();
    if (id != class_id) {
        throw zSimpleEx(
            zString(100, "zSymbolTable::= - invalid zDataBlock conversion\nWanted id #%i, not #%i",
                    class_id, id),
            3);
    }
    // This size comes from the block itself and includes the header, so it is held against the
    // bytes really present.
    zUInt32 size = block.get_size();
    if (size > available) {
        throw_damaged(zString(100, "block size %u exceeds the %u bytes given", size, available));
    }
    if (size < header_size) {
        throw_damaged(zString(100, "block size %u is shorter than the 12-byte header", size));
    }

    // First pass: check everything before the old symbols go.
    zByteReader reader(bytes, size);
    reader.skip(zDataBlock::header_size);
    zUInt32 count = reader.u32();
    // Dividing avoids an overflow from multiplying count. A record takes at least 5 bytes, 4 for
    // the id and 1 for the length, so a 32-byte block holds at most (32 - 12) / 5 = 4 symbols.
    if (count > (size - header_size) / record_header_size) {
        throw_damaged(
            zString(100, "symbol count %u is too large for a block of %u bytes", count, size));
    }
    const unsigned char* previous = nullptr;
    zUInt32 previous_length = 0;
    for (zUInt32 i = 0; i < count; ++i) {
        reader.skip(4);
        zUInt32 length = reader.u8();
        // ok covers the id and length byte already consumed, can_read the name still to come.
        if (!reader.ok() || !reader.can_read(length)) {
            throw_damaged(zString(100, "symbol %u runs past the end of the block", i));
        }
        const unsigned char* name = reader.here();
        reader.skip(length);
        // Equal names are refused too, so a name leads to one symbol at most.
        if (previous != nullptr && compare_names(previous, previous_length, name, length) >= 0) {
            throw_damaged(zString(100, "symbol %u is not in strictly ascending order", i));
        }
        previous = name;
        previous_length = length;
    }
    if (!reader.at_end()) {
        throw_damaged(zString(100, "%u bytes follow the last symbol", zUInt32(reader.remaining())));
    }

    // Second pass: the block is sound; replace the symbols.
    delete_symbols();
    // count_ is 0 here, so a failed allocation leaves a consistent empty table.
    if (capacity_ < count) alloc_array(capacity_for(count));
    zByteReader records(bytes, size);
    records.skip(header_size);
    for (zUInt32 i = 0; i < count; ++i) {
        int word_id = records.i32();
        zUInt32 length = records.u8();
        const char* name = reinterpret_cast<const char*>(records.here());
        records.skip(length);
        symbols_[count_] = std::make_unique<zSymbol>(zString(name, length, 0, true), word_id);
        // Raised once the symbol is stored, so a throw midway leaves a shorter table that is still
        // in order.
        ++count_;
    }
    return *this;
}

zDataBlock zSymbolTable::to_data_block() const {
    // Starts with the 4 bytes of the count; each symbol adds 5 and its name. "a" and "bcd" need 4
    // + 6 + 8 = 18.
    zUInt32 payload_size = 4;
    for (zUInt32 i = 0; i < count_; ++i) {
        payload_size += record_header_size + symbols_[i]->get_name().length();
    }
    zDataBlock block(class_id, payload_size, nullptr);
    unsigned char* out = block.get_payload();
    zByteReader::store_u32(out, count_);
    out += 4;
    for (zUInt32 i = 0; i < count_; ++i) {
        const zString& name = symbols_[i]->get_name();
        zByteReader::store_u32(out, static_cast<zUInt32>(symbols_[i]->get_id()));
        // A loaded name came with a one-byte length, so it fits in one byte again. No terminator
        // is written.
        out[4] = static_cast<unsigned char>(name.length());
        out += record_header_size;
        if (name.length() != 0) std::memcpy(out, name.c_str(), name.length());
        out += name.length();
    }
    return block;
}

zString zSymbolTable::get_class_name() const {
    return zString("zSymbolTable");
}

zObjectBase* zSymbolTable::new_instance(int copy) const {
    zSymbolTable* made = copy == 1 ? new (std::nothrow) zSymbolTable(*this)
                                   : new (std::nothrow) zSymbolTable(false, 0, -1, 1);
    if (made == nullptr) throw_new_instance_not_allocated("zSymbolTable");
    return made;
}

zSymbol* zSymbolTable::find(const zString& name) const {
    if (count_ == 0) return nullptr;
    zUInt32 lo = 0;
    zUInt32 hi = count_ - 1;
    for (;;) {
        zUInt32 mid = lo + (hi - lo) / 2;
        int c = symbols_[mid]->get_name().compare_text(name);
        if (c > 0) {
            // Leaving at mid == lo keeps hi from wrapping below 0. For "b" among "a", "c", "e",
            // the "c" at 1 sets hi to 0, then "a" is smaller with mid == hi, so the result is
            // null.
            if (mid == lo) return nullptr;
            hi = mid - 1;
        } else if (c < 0) {
            if (mid == hi) return nullptr;
            lo = mid + 1;
        } else {
            // The table keeps ownership, and the next load destroys the symbol.
            return symbols_[mid].get();
        }
    }
}
