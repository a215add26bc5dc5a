#pragma once
// zDynamicArray: the general growable array of object pointers, kept in order
// of insertion. It never deletes its elements except through the delete
// operations of the collection interface. Elements may be null.
//
// Capacity grows 8 entries at a time and never shrinks: for n elements it is
// 8 * ((n + 8) / 8), always more than n.

#include <type_traits>

#include "foundation/collection_base.h"
#include "foundation/data_block.h"
#include "foundation/pointer_array.h"

class zDynamicArray : public zIndexCollectionBase {
public:
    static constexpr int class_id = 18;
    static constexpr zUInt32 granularity = 8;

    // Empty, no entries allocated.
    zDynamicArray();
    // The same element pointers, capacity by the rule for the count.
    zDynamicArray(const zDynamicArray& other);
    // The first count of the given element pointers, in order.
    template <class... Elements>
    requires(sizeof...(Elements) > 0 && (std::is_convertible_v<Elements, zObjectBase*> && ...))
        zDynamicArray(zUInt32 count, Elements... elements)
        : zDynamicArray() {
        zObjectBase* list[] = {static_cast<zObjectBase*>(elements)...};
        assign_list(count < sizeof...(Elements) ? count : zUInt32(sizeof...(Elements)), list);
    }
    // From a block of class id 18: the elements rebuilt from the nested blocks
    // by zDataBlock::to_object_new. A damaged block throws zDataBlockEx.
    explicit zDynamicArray(const zDataBlock& block);
    // Frees the pointer array only.
    ~zDynamicArray() override;

    // The other's element pointers; reallocates only when the capacity is too small.
    zDynamicArray& operator=(const zDynamicArray& other);
    using zIndexCollectionBase::operator=;

    zString get_class_name() const override;
    int get_class_id() const override { return class_id; }
    // 1: a copy; other: an empty array.
    zObjectBase* new_instance(int copy) const override;

    using zIndexCollectionBase::find;

    zUInt32 length() const override { return items_.size(); }
    // Appends at the end.
    zDynamicArray& add(zObjectBase* object) override;
    // Count 0; nothing deleted, capacity kept.
    zDynamicArray& clear() override;
    // Removes the element at the index and moves the rest down.
    zObjectBase* pop(zUInt32 index) override;
    // The n-th element whose result word is non-zero (null f accepts all).
    zObjectBase* find(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                      zUInt32 end = z_npos) const override;
    zObjectBase* copy(zUInt32 index) const override;
    zObjectBase* get(zUInt32 index) const override { return items_[index]; }
    // Checked entry access.
    zObjectBase*& operator[](zUInt32 index) override;
    zObjectBase* operator[](zUInt32 index) const;
    // Inserts before the index; index == length appends.
    zDynamicArray& insert(zObjectBase* object, zUInt32 index) override;
    zDynamicArray& swap_quick(zUInt32 first, zUInt32 second) override;

    // Removes and returns the last element; an empty array throws.
    zObjectBase* pop_stack();
    // Removes and returns the first element (null on an empty array).
    zObjectBase* pop_first();
    // Makes room for n entries when the capacity is smaller. With keep the
    // elements stay; otherwise the array is replaced and the count set to 0.
    void reserve(zUInt32 n, bool keep = true);
    // A new array of n entries; failure throws.
    static zObjectBase** alloc_array(zUInt32 n);

    zUInt32 capacity() const { return items_.capacity(); }
    // The capacity rule for n elements.
    static zUInt32 capacity_for(zUInt32 n);

private:
    void assign_list(zUInt32 count, zObjectBase* const* list);
    [[noreturn]] void throw_index(const char* format, zUInt32 index) const;

    zPointerArray items_;
};
