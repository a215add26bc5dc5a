/*
 * Keeps an ordered array of object pointers on top of a zPointerArray, which does the storage and
 * growth, while the methods here add index checks and error texts. Elements are shared: copying or
 * destroying an array handles pointers, not objects. Rebuilding from a data block differs, because
 * the elements are created during the read and must be deleted again if it fails. Static
 * initialisers register the class ids and the block reader.
 */
#include "foundation/dynamic_array.h"

#include <memory>
#include <new>
#include <utility>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/collection_block.h"
#include "foundation/collection_walk.h"
#include "foundation/exceptions.h"

// The array registers first: the two abstract layers share id 17, and the
// registry refuses a second registration of an id that has no child yet. Kept
// in this one file because static initialisation order across files is not
// defined.
VX_REGISTER_CLASS(18, 17);
VX_REGISTER_CLASS(17, 15);
VX_REGISTER_CLASS(17, 15);

// The block constructor passes this class's granularity to items_, which grows by its own; unequal
// values would break the capacity rule in the header.
static_assert(zDynamicArray::granularity == zPointerArray::granularity);

using namespace collection_walk;

namespace {

// Null comes back only when the array object itself cannot be allocated; an exception from the
// constructor passes through.
zObjectBase* read_dynamic_array(const zDataBlock& block) {
    return new (std::nothrow) zDynamicArray(block);
}

constexpr const char* alloc_failure = "zDynamicArray - alloc_array could not allocate";

struct zDynamicArrayReaderRegistration {
    zDynamicArrayReaderRegistration() {
        register_block_reader(zDynamicArray::class_id, &read_dynamic_array);
    }
};
const zDynamicArrayReaderRegistration dynamic_array_reader_registration;

}  // namespace

// Borrows the rule from an empty temporary, so there is one formula to maintain: 7 elements give 8
// entries, 8 already give 16.
zUInt32 zDynamicArray::capacity_for(zUInt32 n) {
    return zPointerArray(alloc_failure).capacity_for(n);
}

// The entries start uninitialised, and the caller owns the array and must free it with delete[].
zObjectBase** zDynamicArray::alloc_array(zUInt32 n) {
    auto* items = new (std::nothrow) zObjectBase*[n];
    if (items == nullptr) throw zSimpleEx(zString(alloc_failure), 3);
    return items;
}

zDynamicArray::zDynamicArray() : items_(alloc_failure) {}

zDynamicArray::zDynamicArray(const zDynamicArray& other)
    : zIndexCollectionBase(other), items_(other.items_) {}

zDynamicArray::zDynamicArray(const zDataBlock& block) : items_(alloc_failure) {
    // Stays in scope for the whole read, since to_object_new below can re-enter this constructor
    // for an array nested in an array.
    zBlockDepthGuard depth;
    if (block.get_block_class_id() != class_id) {
        throw zSimpleEx(zString(100,
                                "zDynamicArray::zDynamicArray - invalid zDataBlock conversion\n"
                                "Wanted id #%i, not #%i",
                                class_id, block.get_block_class_id()),
                        3);
    }
    zByteReader reader = block.payload_reader();
    // Reading starts with 8 entries and appends; allocating at once what that
    // growth would end with spares copying a long list over and over.
    items_.reallocate(items_.capacity_after_adding(granularity, count_nested_blocks(reader)));
    // The array never owns its elements, but these were made here: a damaged
    // block later on must not leak the ones already read, nor what they hold.
    try {
        while (!reader.at_end()) {
            zBlockSpan span = take_nested_block(reader);
            zDataBlock inner(span.start, true, span.size, true);
            bool converted = false;
            // The holder keeps the new object until add has stored it. Releasing it before add
            // would leave the object without an owner if add threw.
            zReadObject element(inner.to_object_new(&converted));
            items_.add(element.get());
            element.release();
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, and items_ frees only its
        // pointers, so the elements have to be deleted here before the exception goes on.
        for (zObjectBase* element : items_.entries()) delete_read_object(element);
        throw;
    }
}

zDynamicArray::~zDynamicArray() = default;

zDynamicArray& zDynamicArray::operator=(const zDynamicArray& other) {
    items_ = other.items_;
    return *this;
}

void zDynamicArray::assign_list(zUInt32 count, zObjectBase* const* list) {
    items_.assign(list, count);
}

void zDynamicArray::reserve(zUInt32 n, bool keep) {
    items_.reserve(n, keep);
}

// The format must contain two %i, filled with the index and then the length. Both are cast to int,
// so an index of 4294967295 shows as -1. The array's own text follows.
void zDynamicArray::throw_index(const char* format, zUInt32 index) const {
    zString text = zString(160, format, static_cast<int>(index), static_cast<int>(length()));
    text += to_string();
    throw zSimpleEx(text, 3);
}

zString zDynamicArray::get_class_name() const {
    return zString("zDynamicArray");
}

zObjectBase* zDynamicArray::new_instance(int copy) const {
    zDynamicArray* made =
        copy == 1 ? new (std::nothrow) zDynamicArray(*this) : new (std::nothrow) zDynamicArray;
    if (made == nullptr) throw_new_instance_not_allocated("zDynamicArray");
    return made;
}

zDynamicArray& zDynamicArray::add(zObjectBase* object) {
    items_.add(object);
    return *this;
}

zDynamicArray& zDynamicArray::clear() {
    items_.clear();
    return *this;
}

zObjectBase* zDynamicArray::pop(zUInt32 index) {
    if (index >= length()) {
        throw_index("zDynamicArray::pop - invalid index\nGiven %i but length only %i.\n", index);
    }
    return items_.take(index);
}

// Counts accepted elements from 1: with matches at 1, 4 and 6 and n = 2 the result is element 4. A
// null element can itself be the match, so only out_index, written on success alone, tells that
// apart from no match.
zObjectBase* zDynamicArray::find(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                 zUInt32 end) const {
    if (length() == 0) return nullptr;
    bounds_check(start, end, n);
    zUInt32 seen = 0;
    // The length is read again on each pass, so an end beyond the last element never leads to a
    // read outside the array.
    for (zUInt32 i = start; i <= end && i < length(); ++i) {
        if (accepts_nonzero(f, items_[i]) && ++seen == n) {
            if (out_index != nullptr) *out_index = i;
            return items_[i];
        }
    }
    return nullptr;
}

// Hands out the stored pointer, not a clone of the object.
zObjectBase* zDynamicArray::copy(zUInt32 index) const {
    if (index >= length()) {
        throw_index("zDynamicArray::copy - invalid index\nGiven %i but length only %i.\n", index);
    }
    return items_[index];
}

// The reference points into the pointer array, so it must not be kept across a call that may
// reallocate, such as add or insert.
zObjectBase*& zDynamicArray::operator[](zUInt32 index) {
    if (index >= length()) {
        throw_index("zDynamicArray::operator[] - invalid index\nGiven %i but length only %i.\n",
                    index);
    }
    return items_[index];
}

zObjectBase* zDynamicArray::operator[](zUInt32 index) const {
    if (index >= length()) {
        throw_index("zDynamicArray::operator[] - invalid index\nGiven %i but length only %i.\n",
                    index);
    }
    return items_[index];
}

zDynamicArray& zDynamicArray::insert(zObjectBase* object, zUInt32 index) {
    // Unlike the other index checks this one accepts index == length, which appends.
    if (index > length()) {
        throw_index("zDynamicArray::insert - invalid index\nGiven %i but length only %i.\n", index);
    }
    items_.insert(index, object);
    return *this;
}

zDynamicArray& zDynamicArray::swap_quick(zUInt32 first, zUInt32 second) {
    // Checking the larger index covers both.
    zUInt32 larger = first > second ? first : second;
    if (larger >= length()) {
        throw_index("zDynamicArray::swap_quick - invalid index\nGiven %i but length only %i.\n",
                    larger);
    }
    std::swap(items_[first], items_[second]);
    return *this;
}

zObjectBase* zDynamicArray::pop_stack() {
    // Without this check length() - 1 would wrap around to the largest unsigned value.
    if (length() == 0) throw zSimpleEx(zString("zDynamicArray::pop_stack - array is empty"), 3);
    return items_.take(length() - 1);
}

zObjectBase* zDynamicArray::pop_first() {
    // Null also comes back when the first element is a null entry, so callers that store nulls
    // must check the length first.
    if (length() == 0) return nullptr;
    return pop(0);
}
