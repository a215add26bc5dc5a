#pragma once
// The storage the pointer-array collections (zDynamicArray, zSorted) share: an
// owned array of object pointers whose first count entries are in use. The
// owners keep their count, capacity and items fields; these functions do the
// allocating and copying, and throw the owner's own allocation text.

#include <cstring>
#include <new>

#include "foundation/exceptions.h"
#include "foundation/object.h"
#include "foundation/string.h"

namespace pointer_array {

inline constexpr zUInt32 granularity = 8;

// Capacity grows 8 entries at a time and never shrinks.
inline zUInt32 capacity_for(zUInt32 n, const char* failure) {
    if (n > z_npos - 2 * granularity) throw zSimpleEx(zString(failure), 3);
    return granularity * ((n + granularity) / granularity);
}

inline zObjectBase** alloc(zUInt32 n, const char* failure) {
    auto* items = new (std::nothrow) zObjectBase*[n];
    if (items == nullptr) throw zSimpleEx(zString(failure), 3);
    return items;
}

// A new array of new_capacity entries holding the first count entries of
// source (which may be items itself) takes the place of items. A failed
// allocation leaves everything as it was.
inline void replace(zObjectBase**& items, zUInt32& capacity, zUInt32 new_capacity,
                    zObjectBase* const* source, zUInt32 count, const char* failure) {
    zObjectBase** fresh = alloc(new_capacity, failure);
    if (count != 0) std::memcpy(fresh, source, count * sizeof(zObjectBase*));
    delete[] items;
    items = fresh;
    capacity = new_capacity;
}

// Room for n entries when the capacity is smaller, keeping the first count.
inline void reserve(zObjectBase**& items, zUInt32& capacity, zUInt32 n, zUInt32 count,
                    const char* failure) {
    if (capacity >= n) return;
    replace(items, capacity, capacity_for(n, failure), items, count, failure);
}

// A full array grows by one step: 8 * ((capacity + 9) / 8).
inline void grow(zObjectBase**& items, zUInt32& capacity, zUInt32 count, const char* failure) {
    if (capacity > z_npos - granularity - 1) throw zSimpleEx(zString(failure), 3);
    replace(items, capacity, granularity * ((capacity + granularity + 1) / granularity), items,
            count, failure);
}

}  // namespace pointer_array
