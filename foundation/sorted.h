#pragma once
// zSorted keeps object pointers in ascending order and finds them by binary
// search; zDictionary is a zSorted of zAssociation key/value pairs ordered by
// key. Both are concrete collections and inherit the whole collection
// interface.
//
// The order is a three-way comparison of an element (for a dictionary, its
// key) with a probe: the ordering function object's (element, probe) when one
// is set, else the element's own compare(probe). Anything but -1 and 1 counts
// as equal. A null element orders before every object, so a block holding
// empty entries still reads without a crash. Equal elements may repeat; the
// object forms find the n-th of a run of equal elements.

#include <functional>
#include <vector>

#include "foundation/collection_base.h"
#include "foundation/data_block.h"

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
    zUInt32 capacity() const { return capacity_; }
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

    zUInt32 length() const override { return count_; }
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
    // The key the order reads from an element: the element itself here.
    virtual const zObjectBase* key_of(const zObjectBase* element) const { return element; }
    // -1, 0 or 1: the element's key against the probe key.
    int order(const zObjectBase* element, const zObjectBase* probe) const;
    // search and seek_instance over [low, high] of a non-empty collection.
    bool locate(const zObjectBase* probe, zUInt32 n, zUInt32* position, zUInt32 low,
                zUInt32 high) const;
    // The index of the n-th accepted element (n 0 counts as 1).
    bool scan(zFuncArg* f, zUInt32 n, zUInt32* position) const;
    // Inserts the element where the search for its key lands.
    void insert_sorted(zObjectBase* element);
    // Takes the entry out without an index test.
    zObjectBase* take(zUInt32 index);
    // The elements made so far by a failed block reader are deleted with it.
    void read_elements(const zDataBlock& block);

    void insert_at(zUInt32 index, zObjectBase* element);

private:
    void grow();

    zUInt32 count_ = 0;
    zUInt32 capacity_ = 0;
    zObjectBase** items_ = nullptr;
    zCompare* ordering_ = nullptr;
};

// A key/value pair; it owns neither.
class zAssociation : public zObjectBase {
public:
    static constexpr int class_id = 103;

    zAssociation(zObjectBase* key = nullptr, zObjectBase* value = nullptr)
        : key_(key), value_(value) {}
    zAssociation(const zAssociation& other) = default;
    zAssociation& operator=(const zAssociation& other) = default;
    ~zAssociation() override;

    // The key's block, then the value's (null as the empty block).
    zDataBlock to_data_block() const override;
    // "<key|value>".
    zString to_string() const override;
    // Class ids first, then the keys.
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: the same key and value pointers; other: null key and value.
    zObjectBase* new_instance(int copy) const override;

    zObjectBase* get_key() const { return key_; }
    zObjectBase* get_value() const { return value_; }
    void set_key(zObjectBase* key) { key_ = key; }
    void set_value(zObjectBase* value) { value_ = value; }

private:
    zObjectBase* key_;
    zObjectBase* value_;
};

// A sorted collection of associations, ordered by key. The dictionary owns its
// associations; keys and values are deleted only by the operations that say
// so, and an object that is both key and value is deleted once. The object
// forms take a key; the function-object forms see associations; the finding
// forms answer with values.
class zDictionary : public zSorted {
public:
    static constexpr int class_id = 93;

    explicit zDictionary(zCompare* ordering = nullptr);
    // The same ordering; each association replaced by a copy of it (same key
    // and value pointers).
    zDictionary(const zDictionary& other);
    // From a block of class id 93: pairs of nested blocks, key then value.
    zDictionary(const zDataBlock& block, zCompare* ordering);
    zDictionary& operator=(const zDictionary&) = delete;
    using zSorted::operator=;
    // Deletes the associations (not keys or values).
    ~zDictionary() override;

    // Each association's key block, then its value block, under class id 93.
    zDataBlock to_data_block() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    using zSorted::add;
    using zSorted::contains;
    using zSorted::delete_all;
    using zSorted::delete_one;
    using zSorted::extract;
    using zSorted::extract_all;
    using zSorted::find;
    using zSorted::remove;
    using zSorted::remove_all;
    using zSorted::remove_one;
    using zSorted::replace;

    // A new association of the two.
    zDictionary& add(zObjectBase* key, zObjectBase* value);
    // An association given: a new one with its key and value (the given one
    // stays the caller's); any other object: an association of it with itself.
    zDictionary& add(zObjectBase* object) override;
    // Adds the association (object, object) only when no equal key is present.
    bool add_unique(zObjectBase* object) override;
    // From another dictionary: associations of clones of its keys and values.
    zDictionary& add_copies(const zCollectionBase& c) override;
    // Deletes the associations (not keys or values).
    zDictionary& clear() override;
    // Takes the association out and deletes its key, its value and itself.
    int delete_at(zUInt32 index) override;
    int delete_one(const zObjectBase& key, zUInt32 n = 1) override;
    int delete_one(zFuncArg* f, zUInt32 n = 1) override;
    // Every matching association goes first; then each key, value and
    // association is deleted once, and the probe is not touched after that.
    zUInt32 delete_all(const zCollectionBase& c) override;
    zUInt32 delete_all(const zObjectBase& key) override;
    zUInt32 delete_all(zFuncArg* f) override;
    // Removes the n-th matching association, deletes it and returns its value.
    zObjectBase* remove(const zObjectBase& key, zUInt32 n = 1) override;
    zObjectBase* remove(zFuncArg* f, zUInt32 n = 1) override;
    bool remove_one(const zObjectBase& key, zUInt32 n = 1) override;
    bool remove_one(zFuncArg* f, zUInt32 n = 1) override;
    // Puts the new value into the n-th matching association; returns the old one.
    zObjectBase* replace(const zObjectBase& key, zObjectBase* value, zUInt32 n = 1) override;
    zObjectBase* replace(zFuncArg* f, zObjectBase* value, zUInt32 n = 1) override;
    // The value of the n-th matching association, or null.
    zObjectBase* find(const zObjectBase& key, zUInt32 n = 1) const override;
    zObjectBase* find(zFuncArg* f, zUInt32 n = 1) const override;
    // A new dictionary (no ordering) of copies of the accepted associations,
    // sharing their keys and values.
    zCollectionBase* select_copies(zFuncArg* f) const override;

    // Ranged forms that take associations out keep them owned: remove and
    // remove_all delete the associations taken out (remove answers the value),
    // the delete forms delete keys, values and associations, and extract moves
    // the associations into the new dictionary. Elements match as the
    // collection interface says (the probe asks the association).
    int delete_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                   zUInt32 end = z_npos) override;
    int delete_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                   zUInt32 end = z_npos) override;
    zUInt32 delete_all(const zCollectionBase& c, zUInt32 start, zUInt32 end = z_npos) override;
    zUInt32 delete_all(const zObjectBase& o, zUInt32 start, zUInt32 end = z_npos) override;
    zUInt32 delete_all(zFuncArg* f, zUInt32 start, zUInt32 end = z_npos) override;
    zUInt32 delete_span(zUInt32 position, zUInt32 number = z_npos) override;
    zObjectBase* remove(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                        zUInt32 end = z_npos) override;
    zObjectBase* remove(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                        zUInt32 end = z_npos) override;
    bool remove_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                    zUInt32 end = z_npos) override;
    bool remove_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                    zUInt32 end = z_npos) override;
    zUInt32 remove_all(const zCollectionBase& c, zUInt32 start, zUInt32 end = z_npos) override;
    zUInt32 remove_all(const zObjectBase& o, zUInt32 start, zUInt32 end = z_npos) override;
    zUInt32 remove_all(zFuncArg* f, zUInt32 start, zUInt32 end = z_npos) override;
    zUInt32 remove_span(zUInt32 position, zUInt32 number = z_npos) override;
    zCollectionBase* extract_all(const zCollectionBase& c, zUInt32 start,
                                 zUInt32 end = z_npos) override;
    zCollectionBase* extract_all(const zObjectBase& o, zUInt32 start,
                                 zUInt32 end = z_npos) override;
    zCollectionBase* extract(zFuncArg* f, zUInt32 start, zUInt32 end = z_npos) override;
    zCollectionBase* extract_span(zUInt32 position, zUInt32 number = z_npos) override;

    // The association at the index, unchecked.
    zAssociation* get_association(zUInt32 index) const {
        return static_cast<zAssociation*>(get(index));
    }
    // Removes the n-th association with an equal key and deletes its value and
    // the association; the key stays (also when it is the value). 1 or 0.
    int remove_key(const zObjectBase& key, zUInt32 n = 1);
    // Deletes every association and its value (not the keys); returns the
    // former count.
    zUInt32 delete_values();
    // Deletes every association with its key and value; returns the former count.
    zUInt32 delete_contents();

protected:
    const zObjectBase* key_of(const zObjectBase* element) const override;

private:
    using Taken = std::vector<zAssociation*>;
    using Test = std::function<bool(zObjectBase*)>;

    // Deletes the associations taken out, with their keys and/or values; every
    // object once, whatever it is to how many entries.
    static void destroy(const Taken& taken, bool keys, bool values);
    // The index of the n-th match of [start, end], z_npos when none (an empty
    // dictionary answers none before the range check).
    zUInt32 index_in_range(const Test& test, zUInt32 n, zUInt32 start, zUInt32 end) const;
    // Takes every match of [start, end] out.
    Taken take_in_range(const Test& test, zUInt32 start, zUInt32 end);
    Taken take_span(zUInt32 position, zUInt32 number);
    // A new dictionary that takes the associations over.
    zCollectionBase* adopt_new(const Taken& taken) const;
    Taken take_matches(const zObjectBase& key);
    void read_pairs(const zDataBlock& block);
};
