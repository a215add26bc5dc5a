#pragma once
// The shared collection interface. Collections hold plain pointers to objects
// and never delete an element unless the operation's name says so (the delete
// operations). Three abstract layers:
//   zCollectionBase         operations that need only add, for_each and remove f
//   zIterateCollectionBase  operations over index ranges, built on get and pop
//   zIndexCollectionBase    writes by index, built on operator[] and insert
// A concrete collection implements the primitives marked "primitive" and
// inherits the rest.
//
// Argument forms: an object (const zObjectBase&) compares by equality, a
// function object (zFuncArg*, null accepts every element) selects by its
// result word, another collection (const zCollectionBase&) selects by its
// contains. n is the occurrence counted from 1. A range is [start, end] with
// end z_npos meaning the last index; a span is (position, number) with number
// z_npos meaning to the end. New collections are made by new_instance(0) and
// belong to the caller (their elements do not).
//
// Subclasses that override one overload of a name hide the others: bring them
// back with a using-declaration (see zDynamicArray).

#include <cstdint>
#include <vector>

#include "foundation/object.h"
#include "foundation/string.h"

// An argument word of a zFuncArg: wide enough for an object pointer.
using zArgWord = std::intptr_t;

// The function object of collection operations: a callback with an argument
// pack, the current element and a result word. A collection walking with it
// stores each element as the current element and calls operator(); selecting
// operations then read the result word, which the callback sets (1 accepts).
class zFuncArg {
public:
    using Callback = int (*)(zFuncArg*);

    // count words, copied from initial when given, else zero.
    zFuncArg(int tag, int count, const zArgWord* initial = nullptr);
    // Tag 0 with a callback.
    explicit zFuncArg(Callback callback, int count = 0, const zArgWord* initial = nullptr);
    zFuncArg(const zFuncArg& other);
    zFuncArg& operator=(const zFuncArg& other);
    virtual ~zFuncArg();

    // Calls the callback with this object; 0 without one.
    virtual int operator()();

    int get_tag() const { return tag_; }
    int get_argument_count() const { return static_cast<int>(arguments_.size()); }
    // Checked access: 0 <= index < count.
    zArgWord& argument(int index);
    zArgWord argument(int index) const;
    void set_pointer(int index, const void* pointer) {
        argument(index) = reinterpret_cast<zArgWord>(pointer);
    }
    template <class T>
    T* get_pointer(int index) const {
        return reinterpret_cast<T*>(argument(index));
    }

    Callback get_callback() const { return callback_; }
    void set_callback(Callback callback) { callback_ = callback; }
    zObjectBase* get_current() const { return current_; }
    void set_current(zObjectBase* element) { current_ = element; }
    int get_result() const { return result_; }
    void set_result(int result) { result_ = result; }

private:
    int tag_ = 0;
    std::vector<zArgWord> arguments_;
    Callback callback_ = nullptr;
    zObjectBase* current_ = nullptr;
    int result_ = 0;
};

class zCollectionBase : public zObjectBase {
public:
    static constexpr int class_id = 15;

    zCollectionBase() = default;
    zCollectionBase(const zCollectionBase&) = default;
    ~zCollectionBase() override;

    // "(" then the elements' texts separated by "," then ")", after the class name.
    zString to_string() const override;
    // The elements' blocks back to back, under the collection's class id.
    zDataBlock to_data_block() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // Whole-collection operations. Equality asks the element (*element == o);
    // a function object accepts with a non-zero result word.
    virtual zUInt32 length() const;
    virtual zCollectionBase& add(zObjectBase* object) = 0;  // primitive
    // Adds unless an equal element is present; true when added.
    virtual bool add_unique(zObjectBase* object);
    // add_unique of each of c's elements; the new collection holds the refused ones.
    virtual zCollectionBase* add_unique_all(const zCollectionBase& c);
    virtual zCollectionBase& add_all(const zCollectionBase& c);
    // Visits every element in order; the result word is ignored.
    virtual const zCollectionBase& for_each(zFuncArg* f) const = 0;  // primitive
    // Adds a clone of each of c's elements (null stays null).
    virtual zCollectionBase& add_copies(const zCollectionBase& c);
    // Empties without deleting.
    virtual zCollectionBase& clear();
    // Remove the n-th match and delete it: 1 or 0.
    virtual int delete_one(const zObjectBase& o, zUInt32 n = 1);
    virtual int delete_one(zFuncArg* f, zUInt32 n = 1);
    // Remove every match, then delete each distinct pointer once; the probe is
    // not touched after deleting. The count is of the entries removed.
    virtual zUInt32 delete_all(const zCollectionBase& c);
    virtual zUInt32 delete_all(const zObjectBase& o);
    virtual zUInt32 delete_all(zFuncArg* f);
    // Take the n-th match out; null when none.
    virtual zObjectBase* remove(const zObjectBase& o, zUInt32 n = 1);
    virtual zObjectBase* remove(zFuncArg* f, zUInt32 n = 1) = 0;  // primitive
    virtual zCollectionBase* extract_all(const zCollectionBase& c);
    virtual zCollectionBase* extract_all(const zObjectBase& o);
    virtual zCollectionBase* extract(zFuncArg* f);
    virtual bool remove_one(const zObjectBase& o, zUInt32 n = 1);
    virtual bool remove_one(zFuncArg* f, zUInt32 n = 1);
    virtual zUInt32 remove_all(const zCollectionBase& c);
    virtual zUInt32 remove_all(const zObjectBase& o);
    virtual zUInt32 remove_all(zFuncArg* f);
    // Removes the n-th match and, when there was one, adds the replacement.
    virtual zObjectBase* replace(const zObjectBase& o, zObjectBase* replacement, zUInt32 n = 1);
    virtual zObjectBase* replace(zFuncArg* f, zObjectBase* replacement, zUInt32 n = 1);
    virtual zCollectionBase& operator+=(zObjectBase* object);
    virtual zCollectionBase& operator-=(const zObjectBase& o);
    // clear, then add_all c.
    virtual zCollectionBase& operator=(const zCollectionBase& c);
    virtual zCollectionBase* operator+(zObjectBase* object) const;
    virtual zCollectionBase* operator+(const zCollectionBase& c) const;
    // for_each over a snapshot of the elements, so f may change the collection.
    virtual const zCollectionBase& for_each_copy(zFuncArg* f) const;
    virtual zObjectBase* find(const zObjectBase& o, zUInt32 n = 1) const;
    virtual zObjectBase* find(zFuncArg* f, zUInt32 n = 1) const;  // n 0 counts as 1
    // select_all and count by object match where o.compare(*element) == 0.
    virtual zCollectionBase* select_all(const zCollectionBase& c) const;
    virtual zCollectionBase* select_all(const zObjectBase& o) const;
    virtual zCollectionBase* select(zFuncArg* f) const;
    virtual zUInt32 count(const zObjectBase& o) const;
    virtual zUInt32 count(zFuncArg* f) const;
    virtual zCollectionBase* select_copies(zFuncArg* f) const;
    virtual bool contains(const zObjectBase& o, zUInt32 n = 1) const;
    virtual bool contains(zFuncArg* f, zUInt32 n = 1) const;
    virtual bool is_empty() const;
    // All elements less the first one equal to o.
    virtual zCollectionBase* operator-(const zObjectBase& o) const;

protected:
    // An empty collection of this class (new_instance 0), owned by the caller.
    zCollectionBase* new_collection() const;
};

class zIterateCollectionBase : public zCollectionBase {
public:
    static constexpr int class_id = 17;

    zIterateCollectionBase() = default;
    ~zIterateCollectionBase() override;

    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    using zCollectionBase::contains;
    using zCollectionBase::count;
    using zCollectionBase::delete_all;
    using zCollectionBase::delete_one;
    using zCollectionBase::extract;
    using zCollectionBase::extract_all;
    using zCollectionBase::find;
    using zCollectionBase::for_each;
    using zCollectionBase::operator=;
    using zCollectionBase::remove;
    using zCollectionBase::remove_all;
    using zCollectionBase::remove_one;
    using zCollectionBase::select;
    using zCollectionBase::select_all;

    // The ranged walks ask the length at every step, so it must be cheap (and
    // cannot fall back on counting through for_each, which walks by range).
    zUInt32 length() const override = 0;  // primitive

    // The whole-collection forms run as the ranged forms over [0, last].
    const zCollectionBase& for_each(zFuncArg* f) const override;
    int delete_one(zFuncArg* f, zUInt32 n = 1) override;
    zUInt32 delete_all(zFuncArg* f) override;
    zObjectBase* remove(zFuncArg* f, zUInt32 n = 1) override;
    zCollectionBase* extract(zFuncArg* f) override;
    bool remove_one(zFuncArg* f, zUInt32 n = 1) override;
    zUInt32 remove_all(zFuncArg* f) override;
    zObjectBase* find(const zObjectBase& o, zUInt32 n = 1) const override;

    // Ranged operations. On an empty collection each returns its empty result
    // (0, null, false, an empty new collection) without checking the range;
    // otherwise the range is checked first (bounds_check) and nothing changes
    // when it fails. Equality asks the given object (o == *element); a function
    // object accepts with a result word of 1. An operation that removes the
    // element at i stays at i and shrinks the end.

    // The element; an index >= length throws.
    virtual zObjectBase* operator()(zUInt32 index) const;
    virtual const zIterateCollectionBase& for_each(zFuncArg* f, zUInt32 start,
                                                   zUInt32 end = z_npos) const;
    virtual const zIterateCollectionBase& for_each_reverse(zFuncArg* f, zUInt32 start = 0,
                                                           zUInt32 end = z_npos) const;
    // Ranged remove, then delete: 1 or 0.
    virtual int delete_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                           zUInt32 end = z_npos);
    virtual int delete_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                           zUInt32 end = z_npos);
    // pop, then delete: 1, or 0 when the entry was null.
    virtual int delete_at(zUInt32 index);
    // Remove every match of the range first, then delete each distinct pointer once.
    virtual zUInt32 delete_all(const zCollectionBase& c, zUInt32 start, zUInt32 end = z_npos);
    virtual zUInt32 delete_all(const zObjectBase& o, zUInt32 start, zUInt32 end = z_npos);
    virtual zUInt32 delete_all(zFuncArg* f, zUInt32 start, zUInt32 end = z_npos);
    virtual zUInt32 delete_span(zUInt32 position, zUInt32 number = z_npos);
    // Pop the n-th match of the range; out_index (when given) receives its index.
    virtual zObjectBase* remove(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                zUInt32 end = z_npos);
    virtual zObjectBase* remove(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                zUInt32 end = z_npos);
    // Takes the element at the index out.
    virtual zObjectBase* pop(zUInt32 index) = 0;  // primitive
    virtual zCollectionBase* extract_all(const zCollectionBase& c, zUInt32 start,
                                         zUInt32 end = z_npos);
    virtual zCollectionBase* extract_all(const zObjectBase& o, zUInt32 start, zUInt32 end = z_npos);
    virtual zCollectionBase* extract(zFuncArg* f, zUInt32 start, zUInt32 end = z_npos);
    virtual zCollectionBase* extract_span(zUInt32 position, zUInt32 number = z_npos);
    virtual bool remove_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                            zUInt32 end = z_npos);
    virtual bool remove_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                            zUInt32 end = z_npos);
    // pop gave an element.
    virtual bool remove_at(zUInt32 index);
    virtual zUInt32 remove_all(const zCollectionBase& c, zUInt32 start, zUInt32 end = z_npos);
    virtual zUInt32 remove_all(const zObjectBase& o, zUInt32 start, zUInt32 end = z_npos);
    virtual zUInt32 remove_all(zFuncArg* f, zUInt32 start, zUInt32 end = z_npos);
    virtual zUInt32 remove_span(zUInt32 position, zUInt32 number = z_npos);
    virtual const zIterateCollectionBase& for_each_reverse_copy(zFuncArg* f, zUInt32 start = 0,
                                                                zUInt32 end = z_npos) const;
    virtual zObjectBase* find(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                              zUInt32 end = z_npos) const;
    virtual zObjectBase* find(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                              zUInt32 end = z_npos) const;
    // The element (not a clone); an index >= length throws.
    virtual zObjectBase* copy(zUInt32 index) const;
    virtual zCollectionBase* select_all(const zCollectionBase& c, zUInt32 start,
                                        zUInt32 end = z_npos) const;
    virtual zCollectionBase* select_all(const zObjectBase& o, zUInt32 start,
                                        zUInt32 end = z_npos) const;
    virtual zCollectionBase* select(zFuncArg* f, zUInt32 start, zUInt32 end = z_npos) const;
    virtual zCollectionBase* select_span(zUInt32 position, zUInt32 number = z_npos) const;
    // The last number elements.
    virtual zCollectionBase* select_last(zUInt32 number) const;
    // Repeated contains from just behind the previous match, up to the end.
    virtual zUInt32 count(const zObjectBase& o, zUInt32 start, zUInt32 end = z_npos) const;
    virtual zUInt32 count(zFuncArg* f, zUInt32 start, zUInt32 end = z_npos) const;
    virtual bool contains(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                          zUInt32 end = z_npos) const;
    virtual bool contains(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                          zUInt32 end = z_npos) const;
    // The n-th match counted backwards from the end of the range.
    virtual bool contains_last(const zObjectBase& o, zUInt32 n = 1, zUInt32* out_index = nullptr,
                               zUInt32 start = 0, zUInt32 end = z_npos) const;
    virtual bool contains_last(zFuncArg* f, zUInt32 n = 1, zUInt32* out_index = nullptr,
                               zUInt32 start = 0, zUInt32 end = z_npos) const;
    // The element at the index, unchecked.
    virtual zObjectBase* get(zUInt32 index) const = 0;  // primitive
    // Length of the run of equal elements ending at the index (itself included).
    virtual zUInt32 get_instance(zUInt32 index) const;

protected:
    friend class zRangeWalker;  // the one ranged walk, shared by every ranged operation

    // What becomes of the entries the ranged forms take out with pop. The
    // walks are shared; a collection whose entries wrap its elements (a
    // dictionary's associations) says here what it destroys.
    // An entry taken out without deleting: what the caller gets back.
    virtual zObjectBase* release_entry(zObjectBase* entry) { return entry; }
    // Entries taken out to be deleted, each pointer once; answers their number.
    virtual zUInt32 delete_entries(std::vector<zObjectBase*>& entries);
    // Entries moved into a new collection of this class, in order.
    virtual void move_entries(zCollectionBase& into, const std::vector<zObjectBase*>& entries);

    // Range check: end z_npos becomes length - 1; valid when start < length,
    // end < length, end >= start and n != 0; else throws the bounds_check text.
    void bounds_check(zUInt32 start, zUInt32& end, zUInt32 n = 1) const;
    // Span check: number z_npos becomes length - position; valid when
    // (position < length or number == 0) and length - position >= number.
    void span_check(zUInt32 position, zUInt32& number) const;
    // Single index check: index < length.
    void bounds_check(zUInt32 index) const;

private:
    // Pop at an index a walk found (z_npos: none), noting it in out_index, and
    // hand the entry to the hooks.
    zObjectBase* remove_found(zUInt32 index, zUInt32* out_index);
    bool drop_found(zUInt32 index, zUInt32* out_index);
    int delete_found(zUInt32 index, zUInt32* out_index);
    // A popped entry released (true unless null) or deleted (1 unless null).
    bool drop_entry(zObjectBase* entry);
    int delete_entry(zObjectBase* entry);
};

class zIndexCollectionBase : public zIterateCollectionBase {
public:
    static constexpr int class_id = 17;

    zIndexCollectionBase() = default;
    ~zIndexCollectionBase() override;

    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    using zIterateCollectionBase::operator=;

    // Writable entry.
    virtual zObjectBase*& operator[](zUInt32 index) = 0;  // primitive
    // Inserts before the index (index == length appends).
    virtual zIndexCollectionBase& insert(zObjectBase* object, zUInt32 index) = 0;  // primitive
    // Inserts the span (start, number) of c's elements at the index, in order.
    virtual zIndexCollectionBase& insert_all(const zCollectionBase& c, zUInt32 index, zUInt32 start,
                                             zUInt32 number = z_npos);
    // Inserts all of c's elements at the index, in for_each order.
    virtual zIndexCollectionBase& insert_all(const zCollectionBase& c, zUInt32 index);
    // Puts the replacement in the entry of the n-th match of the range; returns
    // the old element, null when none.
    virtual zObjectBase* substitute(const zObjectBase& o, zObjectBase* replacement, zUInt32 n,
                                    zUInt32* out_index = nullptr, zUInt32 start = 0,
                                    zUInt32 end = z_npos);
    virtual zObjectBase* substitute(zFuncArg* f, zObjectBase* replacement, zUInt32 n,
                                    zUInt32* out_index = nullptr, zUInt32 start = 0,
                                    zUInt32 end = z_npos);
    // Puts the object at the index and returns what was there.
    virtual zObjectBase* replace_at(zUInt32 index, zObjectBase* object);
    // Copies c's first elements over the entries from the position to the end
    // (at most number, and no more than c holds), then appends the rest of the
    // number; returns how many were copied over.
    virtual zUInt32 overwrite(const zCollectionBase& c, zUInt32 position, zUInt32 number = z_npos);
    // Copies c's last number elements over the last number entries (no more
    // than either holds); returns how many were copied.
    virtual zUInt32 overwrite_tail(const zCollectionBase& c, zUInt32 number);
    // Reverses the span by swap_quick.
    virtual zIndexCollectionBase& reverse(zUInt32 position = 0, zUInt32 number = z_npos);
    // Exchanges two entries.
    virtual zIndexCollectionBase& swap_quick(zUInt32 first, zUInt32 second);
    // A clone of this collection with the span reversed.
    virtual zIndexCollectionBase* reversed_copy(zUInt32 position = 0,
                                                zUInt32 number = z_npos) const;
};
