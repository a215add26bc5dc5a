#pragma once
// The storage the pointer-array collections (zDynamicArray, zSorted) share: a
// vector of object pointers whose capacity follows the collections' own rule
// instead of the vector's doubling. Growing adds 8 entries; room for n
// elements is 8 * ((n + 8) / 8); the capacity never shrinks. Every allocation
// goes through reallocate with a capacity the rule chose, and a failure throws
// the owner's allocation text.

#include <cstdint>
#include <vector>

#include "foundation/object.h"
#include "foundation/string.h"

class zPointerArray {
public:
    static constexpr zUInt32 granularity = 8;

    // No entries allocated.
    explicit zPointerArray(const char* failure) : failure_(failure) {}
    // The same entries, capacity by the rule for their count.
    zPointerArray(const zPointerArray& other);
    // The other's entries; reallocates (by the rule) only when too small.
    zPointerArray& operator=(const zPointerArray& other);

    zUInt32 size() const { return static_cast<zUInt32>(items_.size()); }
    zUInt32 capacity() const { return static_cast<zUInt32>(items_.capacity()); }
    zObjectBase*& operator[](zUInt32 index) { return items_[index]; }
    zObjectBase* operator[](zUInt32 index) const { return items_[index]; }
    const std::vector<zObjectBase*>& entries() const { return items_; }

    // The rule's capacity for n elements; one it cannot express throws.
    zUInt32 capacity_for(zUInt32 n) const;
    // The capacity that adding n elements one by one to an empty array of
    // capacity `start` ends with: how a reader that knows its count ahead
    // allocates once what growing step by step would reach.
    zUInt32 capacity_after_adding(zUInt32 start, zUInt32 n) const;
    // Exactly this capacity when it is larger than the current one. With keep
    // the entries stay; otherwise they go.
    void reallocate(zUInt32 capacity, bool keep = true);
    // Room for n entries by the rule when the capacity is smaller.
    void reserve(zUInt32 n, bool keep = true);

    // Appends, growing by one step when full.
    void add(zObjectBase* element);
    // Inserts before the index (index == size appends), growing when full.
    void insert(zUInt32 index, zObjectBase* element);
    // Takes the entry out without an index test.
    zObjectBase* take(zUInt32 index);
    void assign(zObjectBase* const* first, zUInt32 count);
    void clear() { items_.clear(); }

    // How many pointer arrays this thread has allocated so far: the measure
    // of how often growing copied the entries.
    static std::uint64_t allocations();

private:
    void grow();

    std::vector<zObjectBase*> items_;
    const char* failure_;
};
