#pragma once
// zDictionary: a zSorted of zAssociation key/value pairs, ordered by key.

#include <vector>

#include "foundation/sorted.h"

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
// and removing forms answer with values (a removed association is deleted),
// the delete forms delete key, value and association, and extract moves the
// associations into the new dictionary.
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
    int delete_one(const zObjectBase& key, zUInt32 n = 1) override;
    int delete_one(zFuncArg* f, zUInt32 n = 1) override;
    // Every matching association goes first; then each key, value and
    // association is deleted once, and the probe is not touched after that.
    zUInt32 delete_all(const zCollectionBase& c) override;
    zUInt32 delete_all(const zObjectBase& key) override;
    zUInt32 delete_all(zFuncArg* f) override;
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

    // The entries the shared walks take out are associations: a removed one is
    // deleted and its value handed back; a deleted one goes with its key and
    // value; moved ones are taken over by the new dictionary.
    zObjectBase* release_entry(zObjectBase* entry) override;
    zUInt32 delete_entries(std::vector<zObjectBase*>& entries) override;
    void move_entries(zCollectionBase& into, const std::vector<zObjectBase*>& entries) override;

private:
    using Taken = std::vector<zObjectBase*>;

    // Deletes the associations taken out, with their keys and/or values; every
    // object once, whatever it is to how many entries.
    static void destroy(const Taken& taken, bool keys, bool values);
    // Takes every association out, count 0.
    Taken take_everything();
    // Takes out every association whose key is equal to the key.
    Taken take_matches(const zObjectBase& key);
    // The association at a found position (z_npos: none) deleted with its key
    // and value: 1, or 0 when none.
    int destroy_at(zUInt32 position);
    // Puts the value into the association at a found position; the old value.
    zObjectBase* replace_value(zUInt32 position, zObjectBase* value);
    void read_pairs(const zDataBlock& block);
};
