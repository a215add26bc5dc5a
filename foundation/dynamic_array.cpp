#include "foundation/dynamic_array.h"

#include <cstring>
#include <new>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "foundation/pointer_array.h"

// The array registers first: the two abstract layers share id 17, and the
// registry refuses a second registration of an id that has no child yet. Kept
// in this one file because static initialisation order across files is not
// defined.
VX_REGISTER_CLASS(18, 17);
VX_REGISTER_CLASS(17, 15);
VX_REGISTER_CLASS(17, 15);

static_assert(zDynamicArray::granularity == pointer_array::granularity);

namespace {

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

zUInt32 zDynamicArray::capacity_for(zUInt32 n) {
    return pointer_array::capacity_for(n, alloc_failure);
}

zObjectBase** zDynamicArray::alloc_array(zUInt32 n) {
    return pointer_array::alloc(n, alloc_failure);
}

zDynamicArray::zDynamicArray() = default;

zDynamicArray::zDynamicArray(const zDynamicArray& other) : zIndexCollectionBase(other) {
    assign_list(other.count_, other.items_);
}

zDynamicArray::zDynamicArray(const zDataBlock& block) {
    zBlockDepthGuard depth;
    if (block.get_block_class_id() != class_id) {
        throw zSimpleEx(zString(100,
                                "zDynamicArray::zDynamicArray - invalid zDataBlock conversion\n"
                                "Wanted id #%i, not #%i",
                                class_id, block.get_block_class_id()),
                        3);
    }
    zByteReader reader = block.payload_reader();
    items_ = alloc_array(granularity);
    capacity_ = granularity;
    // The array never owns its elements, but these were made here: a damaged
    // block later on must not leak the ones already read.
    try {
        while (!reader.at_end()) {
            zBlockSpan span = take_nested_block(reader);
            zDataBlock inner(span.start, true, span.size, true);
            bool converted = false;
            zObjectBase* element = inner.to_object_new(&converted);
            try {
                add(element);
            } catch (...) {
                delete element;
                throw;
            }
        }
    } catch (...) {
        for (zUInt32 i = 0; i < count_; ++i) delete items_[i];
        delete[] items_;
        throw;
    }
}

zDynamicArray::~zDynamicArray() {
    delete[] items_;
}

zDynamicArray& zDynamicArray::operator=(const zDynamicArray& other) {
    if (&other == this) return *this;
    // The old entries are overwritten, so none are kept.
    pointer_array::reserve(items_, capacity_, other.count_, 0, alloc_failure);
    if (other.count_ > 0) std::memcpy(items_, other.items_, other.count_ * sizeof(zObjectBase*));
    count_ = other.count_;
    return *this;
}

void zDynamicArray::assign_list(zUInt32 count, zObjectBase* const* list) {
    pointer_array::replace(items_, capacity_, capacity_for(count), list, count, alloc_failure);
    count_ = count;
}

void zDynamicArray::grow() {
    pointer_array::grow(items_, capacity_, count_, alloc_failure);
}

void zDynamicArray::reserve(zUInt32 n, bool keep) {
    if (capacity_ >= n) return;
    pointer_array::reserve(items_, capacity_, n, keep ? count_ : 0, alloc_failure);
    if (!keep) count_ = 0;
}

void zDynamicArray::throw_index(const char* format, zUInt32 index) const {
    zString text = zString(160, format, static_cast<int>(index), static_cast<int>(count_));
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
    if (count_ == capacity_) grow();
    items_[count_++] = object;
    return *this;
}

zDynamicArray& zDynamicArray::clear() {
    count_ = 0;
    return *this;
}

zObjectBase* zDynamicArray::pop(zUInt32 index) {
    if (index >= count_) {
        throw_index("zDynamicArray::pop - invalid index\nGiven %i but length only %i.\n", index);
    }
    zObjectBase* element = items_[index];
    std::memmove(items_ + index, items_ + index + 1, (count_ - index - 1) * sizeof(zObjectBase*));
    --count_;
    return element;
}

zObjectBase* zDynamicArray::find(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                 zUInt32 end) const {
    if (count_ == 0) return nullptr;
    bounds_check(start, end, n);
    zUInt32 seen = 0;
    for (zUInt32 i = start; i <= end && i < count_; ++i) {
        bool accepted = true;
        if (f != nullptr) {
            f->set_current(items_[i]);
            (*f)();
            accepted = f->get_result() != 0;
        }
        if (accepted && ++seen == n) {
            if (out_index != nullptr) *out_index = i;
            return items_[i];
        }
    }
    return nullptr;
}

zObjectBase* zDynamicArray::copy(zUInt32 index) const {
    if (index >= count_) {
        throw_index("zDynamicArray::copy - invalid index\nGiven %i but length only %i.\n", index);
    }
    return items_[index];
}

zObjectBase*& zDynamicArray::operator[](zUInt32 index) {
    if (index >= count_) {
        throw_index("zDynamicArray::operator[] - invalid index\nGiven %i but length only %i.\n",
                    index);
    }
    return items_[index];
}

zObjectBase* zDynamicArray::operator[](zUInt32 index) const {
    if (index >= count_) {
        throw_index("zDynamicArray::operator[] - invalid index\nGiven %i but length only %i.\n",
                    index);
    }
    return items_[index];
}

zDynamicArray& zDynamicArray::insert(zObjectBase* object, zUInt32 index) {
    if (index > count_) {
        throw_index("zDynamicArray::insert - invalid index\nGiven %i but length only %i.\n", index);
    }
    if (count_ == capacity_) grow();
    std::memmove(items_ + index + 1, items_ + index, (count_ - index) * sizeof(zObjectBase*));
    items_[index] = object;
    ++count_;
    return *this;
}

zDynamicArray& zDynamicArray::swap_quick(zUInt32 first, zUInt32 second) {
    zUInt32 larger = first > second ? first : second;
    if (larger >= count_) {
        throw_index("zDynamicArray::swap_quick - invalid index\nGiven %i but length only %i.\n",
                    larger);
    }
    zObjectBase* kept = items_[first];
    items_[first] = items_[second];
    items_[second] = kept;
    return *this;
}

zObjectBase* zDynamicArray::pop_stack() {
    if (count_ == 0) throw zSimpleEx(zString("zDynamicArray::pop_stack - array is empty"), 3);
    return items_[--count_];
}

zObjectBase* zDynamicArray::pop_first() {
    if (count_ == 0) return nullptr;
    return pop(0);
}
