#pragma once
// zSorted keeps object pointers in ascending order and finds them by binary
// search. It is a concrete collection and inherits the whole collection
// interface; zDictionary (dictionary.h) builds on it.
//
// The order is a three-way comparison of an element (for a dictionary, its
// key) with a probe: the ordering function object's (element, probe) when one
// is set, else the element's own compare(probe). Anything but -1 and 1 counts
// as equal. A null element orders before every object, so a block holding
// empty entries still reads without a crash. Equal elements may repeat; the
// object forms find the n-th of a run of equal elements.

#include <vector>

#include "foundation/collection_base.h"
#include "foundation/data_block.h"
#include "foundation/pointer_array.h"

class zCompare;

class zSorted : public zIterateCollectionBase {
public:
    static constexpr int class_id = 101;
    static constexpr zUInt32 granularity = 8;

    // Empty with room for 8. The ordering is not owned and must outlive the
    // collection; null orders by the elements' own compare.
    explicit zSorted(zCompare* ordering = nullptr);
    // The same element pointers and the same ordering.
    zSorted(const zSorted& other);
    // From a block of class id 101; each nested block is rebuilt by
    // zDataBlock::to_object_new and added, so the order is this ordering's. A
    // block of another class throws the conversion text; a damaged one
    // zDataBlockEx, and what was built from it is deleted again.
    zSorted(const zDataBlock& block, zCompare* ordering);
    zSorted& operator=(const zSorted&) = delete;
    using zIterateCollectionBase::operator=;
    // Frees the pointer array only.
    ~zSorted() override;

    // A new ordering re-sorts the elements in place (the same ordering changes
    // nothing).
    void set_compare(zCompare* ordering);
    zCompare* get_compare() const { return ordering_; }
    // Makes room for n entries when the capacity is smaller; with keep the
    // elements stay, otherwise the array is replaced and the count set to 0.
    void reserve(zUInt32 n, bool keep = true);
    // Deletes every element (a pointer held twice once), count 0; returns the
    // former count.
    zUInt32 delete_elements();
    zUInt32 capacity() const { return items_.capacity(); }
    // The capacity rule for n elements, as zDynamicArray's.
    static zUInt32 capacity_for(zUInt32 n);

    // The elements' blocks in order under class id 101 (null as the empty block).
    zDataBlock to_data_block() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy (same ordering); other: empty, no ordering.
    zObjectBase* new_instance(int copy) const override;

    using zIterateCollectionBase::contains;
    using zIterateCollectionBase::find;
    using zIterateCollectionBase::for_each;
    using zIterateCollectionBase::remove;

    zUInt32 length() const override { return items_.size(); }
    // Inserts where the binary search lands: among equal elements in front of
    // the one the halving met.
    zSorted& add(zObjectBase* object) override;
    // Inserts only when no equal element is present.
    bool add_unique(zObjectBase* object) override;
    // Visits every element in order; a null function object does nothing.
    const zCollectionBase& for_each(zFuncArg* f) const override;
    zSorted& clear() override;
    // The n-th equal element by binary search (n 0 counts as 1).
    zObjectBase* remove(const zObjectBase& o, zUInt32 n = 1) override;
    // Scans in order: the n-th element with a non-zero result word (null f:
    // the n-th element); n 0 counts as 1.
    zObjectBase* remove(zFuncArg* f, zUInt32 n = 1) override;
    zObjectBase* find(const zObjectBase& o, zUInt32 n = 1) const override;
    zObjectBase* find(zFuncArg* f, zUInt32 n = 1) const override;
    bool contains(const zObjectBase& o, zUInt32 n = 1) const override;
    bool contains(zFuncArg* f, zUInt32 n = 1) const override;
    // Binary search within [start, end]; out receives the position found, or
    // the insertion position.
    bool contains(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                  zUInt32 end = z_npos) const override;
    zObjectBase* operator()(zUInt32 index) const override;
    zObjectBase* copy(zUInt32 index) const override;
    zObjectBase* pop(zUInt32 index) override;
    zObjectBase* get(zUInt32 index) const override { return items_[index]; }
    zUInt32 get_instance(zUInt32 index) const override;

    // Binary search for the probe (for a dictionary, a key) between *low and
    // *high (both narrowed on the way). Found: *position is some equal element.
    // Not found: *position is where the probe would be inserted.
    bool search(const zObjectBase* probe, zUInt32* position, zUInt32* low, zUInt32* high) const;
    // From a position the search found, the n-th equal element of the run
    // within [low, high] (n 0 counts as 1). Found: *position is that element;
    // otherwise where the walk stopped.
    bool seek_instance(const zObjectBase* probe, zUInt32* position, zUInt32 low, zUInt32 high,
                       zUInt32 n) const;

protected:
    // Empty with room for exactly capacity entries.
    zSorted(zCompare* ordering, zUInt32 capacity);
    // Room at once for what a reader of count elements grows to.
    void reserve_for_reading(zUInt32 count);
    // The key the order reads from an element: the element itself here.
    virtual const zObjectBase* key_of(const zObjectBase* element) const { return element; }
    // -1, 0 or 1: the element's key against the probe key.
    int order(const zObjectBase* element, const zObjectBase* probe) const;
    // search and seek_instance over [low, high] of a non-empty collection.
    bool locate(const zObjectBase* probe, zUInt32 n, zUInt32* position, zUInt32 low,
                zUInt32 high) const;
    // The index of the n-th accepted element (n 0 counts as 1).
    bool scan(zFuncArg* f, zUInt32 n, zUInt32* position) const;
    // The position of the n-th equal element by binary search, or of the n-th
    // element with a non-zero result word; z_npos when none.
    zUInt32 position_of(const zObjectBase& o, zUInt32 n) const;
    zUInt32 position_of(zFuncArg* f, zUInt32 n) const;
    // A copy of the entries in order.
    std::vector<zObjectBase*> entries() const { return items_.entries(); }
    // Inserts the element where the search for its key lands.
    void insert_sorted(zObjectBase* element);
    // Takes the entry out without an index test.
    zObjectBase* take(zUInt32 index);
    // The elements made so far by a failed block reader are deleted with it.
    void read_elements(const zDataBlock& block);

    void insert_at(zUInt32 index, zObjectBase* element);

private:
    zPointerArray items_;
    zCompare* ordering_ = nullptr;
};
