/*
 * Keeps a growable array of object pointers whose capacity is managed here in steps of
 * granularity, not by the vector's own growth. The adding methods make room through grow or
 * reallocate before they touch the vector, so allocation_count sees each allocation. The pointers
 * are copied and dropped, never deleted.
 */
#include "foundation/pointer_array.h"

#include <new>
#include <stdexcept>

#include "foundation/exceptions.h"

namespace {

// One count per thread, shared by all arrays used on it.
thread_local std::uint64_t allocation_count = 0;

}  // namespace

zPointerArray::zPointerArray(const zPointerArray& other) : failure_(other.failure_) {
    reallocate(capacity_for(other.size()), false);
    items_.assign(other.items_.begin(), other.items_.end());
}

zPointerArray& zPointerArray::operator=(const zPointerArray& other) {
    // Assigning a vector from its own range is not allowed, so self-assignment must stop here. The
    // array keeps its own failure_ text.
    if (&other == this) return *this;
    // The old entries are overwritten, so none are kept.
    reserve(other.size(), false);
    items_.assign(other.items_.begin(), other.items_.end());
    return *this;
}

std::uint64_t zPointerArray::allocations() {
    return allocation_count;
}

zUInt32 zPointerArray::capacity_for(zUInt32 n) const {
    if (n > z_npos - 2 * granularity) throw zSimpleEx(zString(failure_), 3);
    // Gives the next multiple of 8 strictly above n: 7 gives 8, and 8 gives 16. The guard above
    // keeps the sum from wrapping.
    return granularity * ((n + granularity) / granularity);
}

zUInt32 zPointerArray::capacity_after_adding(zUInt32 start, zUInt32 n) const {
    if (n <= start) return start;
    // Steps of 8 from start until n fit.
    std::uint64_t steps = (std::uint64_t(n) - start + granularity - 1) / granularity;
    std::uint64_t capacity = start + steps * granularity;
    if (capacity > z_npos) throw zSimpleEx(zString(failure_), 3);
    return static_cast<zUInt32>(capacity);
}

void zPointerArray::reallocate(zUInt32 capacity, bool keep) {
    if (capacity <= this->capacity()) return;
    // Clearing first spares the vector from moving entries that will be overwritten. If the
    // allocation then fails, the array is left empty.
    if (!keep) items_.clear();
    try {
        // The vector allocates exactly what reserve asks for.
        items_.reserve(capacity);
    } catch (const std::bad_alloc&) {
        throw zSimpleEx(zString(failure_), 3);
    } catch (const std::length_error&) {
        throw zSimpleEx(zString(failure_), 3);
    }
    ++allocation_count;
}

void zPointerArray::reserve(zUInt32 n, bool keep) {
    if (capacity() >= n) return;
    reallocate(capacity_for(n), keep);
}

void zPointerArray::grow() {
    zUInt32 now = capacity();
    if (now > z_npos - granularity - 1) throw zSimpleEx(zString(failure_), 3);
    // A capacity of 0 becomes 8, and 8 becomes 16.
    reallocate(granularity * ((now + granularity + 1) / granularity));
}

void zPointerArray::add(zObjectBase* element) {
    if (size() == capacity()) grow();
    items_.push_back(element);
}

// The index may equal the size, which appends, but must not exceed it.
void zPointerArray::insert(zUInt32 index, zObjectBase* element) {
    if (size() == capacity()) grow();
    items_.insert(items_.begin() + index, element);
}

// Needs an index below the size. Later entries move down one place and the capacity stays.
zObjectBase* zPointerArray::take(zUInt32 index) {
    zObjectBase* element = items_[index];
    items_.erase(items_.begin() + index);
    return element;
}

void zPointerArray::assign(zObjectBase* const* first, zUInt32 count) {
    // The source must not lie in this array, because its storage may be cleared and replaced here.
    reallocate(capacity_for(count), false);
    items_.assign(first, first + count);
}
