/*
 * Insertion asks search for a position and hands it to insert_at. Lookup by object goes through
 * locate, which runs search and then seek_instance to pick one of several equal elements, while
 * lookup by function object walks the array with scan. The searches trust that items_ is sorted by
 * what order reports, so an element must not change its key while it is held, or later searches
 * can miss it. A block reader inserts element by element in the same way and takes everything back
 * when one of them fails.
 */
#include "foundation/sorted.h"

#include <memory>
#include <new>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/collection_block.h"
#include "foundation/collection_walk.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"

// zDictionary (93) and zAssociation (103) register from dictionary.cpp.
VX_REGISTER_CLASS(101, 15);

// The start capacity handed to the array's growth rule is this class's constant, so a different
// value would make the one-time allocation for reading disagree with step-by-step growth.
static_assert(zSorted::granularity == zPointerArray::granularity);

using namespace collection_walk;

namespace {

constexpr const char* alloc_failure = "zSorted - alloc_array could not allocate";

// The block carries no ordering, so a collection rebuilt through the registry sorts by its
// elements' own compare, whatever ordering it was written with.
zObjectBase* read_sorted(const zDataBlock& block) {
    return new (std::nothrow) zSorted(block, nullptr);
}

[[maybe_unused]] const bool reader_registered =
    (register_block_reader(zSorted::class_id, &read_sorted), true);

}  // namespace

// ---- zSorted

zSorted::zSorted(zCompare* ordering) : zSorted(ordering, granularity) {}

zSorted::zSorted(zCompare* ordering, zUInt32 capacity)
    : items_(alloc_failure), ordering_(ordering) {
    items_.reallocate(capacity);
}

// Both collections then point at the same elements; delete_elements on one leaves the other with
// dangling pointers.
zSorted::zSorted(const zSorted& other)
    : zIterateCollectionBase(other), items_(other.items_), ordering_(other.ordering_) {}

// The delegated constructor has finished before read_elements runs, so an exception from there
// still runs the destructor and frees the array. During this call key_of is zSorted's own version,
// even when a derived object is being built.
zSorted::zSorted(const zDataBlock& block, zCompare* ordering) : zSorted(ordering, 0) {
    read_elements(block);
}

zSorted::~zSorted() = default;

zUInt32 zSorted::capacity_for(zUInt32 n) {
    return zPointerArray(alloc_failure).capacity_for(n);
}

void zSorted::reserve_for_reading(zUInt32 count) {
    // A new collection starts with 8 entries and grows as it is added to;
    // allocating at once what that ends with spares copying a long list over
    // and over.
    items_.reallocate(items_.capacity_after_adding(granularity, count));
}

void zSorted::read_elements(const zDataBlock& block) {
    int id = block.get_block_class_id();
    if (id != class_id) {
        throw_block_conversion(
            "zSorted::zSorted - invalid zDataBlock conversion\nWanted id #%i, not #%i", class_id,
            id);
    }
    zBlockDepthGuard depth;
    zByteReader reader = block.payload_reader();
    reserve_for_reading(count_nested_blocks(reader));
    try {
        while (!reader.at_end()) {
            zReadObject element(object_of_block(take_nested_block(reader)));
            // The element goes in before its holder lets go of it. If a comparison or the growing
            // throws, the element is not yet in items_ and still belongs to the holder, so the
            // handler below deals only with the entries already inserted.
            insert_sorted(element.get());
            element.release();
        }
    } catch (...) {
        // Nobody else holds what this reader made, nor what that holds.
        for (zObjectBase* element : items_.entries()) delete_read_object(element);
        items_.clear();
        throw;
    }
}

void zSorted::reserve(zUInt32 n, bool keep) {
    items_.reserve(n, keep);
}

zUInt32 zSorted::delete_elements() {
    // Copying the pointers and emptying the array first keeps destructors run by delete_once from
    // reaching a deleted element through this collection.
    std::vector<zObjectBase*> doomed = items_.entries();
    items_.clear();
    return delete_once(doomed);
}

void zSorted::set_compare(zCompare* ordering) {
    if (ordering == ordering_) return;
    ordering_ = ordering;
    // Insertion into the sorted prefix, as adding them all again would place
    // them, without the collection ever being empty: a dictionary's clear
    // would delete its associations.
    for (zUInt32 i = 1; i < length(); ++i) {
        // Entries 0 to i - 1 are already sorted here. With 3, 1, 2 the 1 lands at 0, giving 1, 3,
        // 2; then the 2 searches entries 0 and 1, lands at 1 and gives 1, 2, 3. The comparisons
        // come before the shifting, so an ordering that throws loses no element.
        zObjectBase* element = items_[i];
        zUInt32 low = 0;
        zUInt32 high = i - 1;
        zUInt32 position = 0;
        search(key_of(element), &position, &low, &high);
        if (position == i) continue;
        for (zUInt32 at = i; at > position; --at) items_[at] = items_[at - 1];
        items_[position] = element;
    }
}

int zSorted::order(const zObjectBase* element, const zObjectBase* probe) const {
    const zObjectBase* key = key_of(element);
    if (key == nullptr || probe == nullptr) {
        if (key == probe) return 0;
        return key == nullptr ? -1 : 1;
    }
    int c = ordering_ != nullptr ? (*ordering_)(*key, *probe) : key->compare(*probe);
    // A comparison that returns 5 or -2 is folded to 0 and reads as a match, so an ordering has to
    // answer with exactly -1 or 1 to separate elements.
    return c == -1 || c == 1 ? c : 0;
}

bool zSorted::search(const zObjectBase* probe, zUInt32* position, zUInt32* low,
                     zUInt32* high) const {
    zUInt32 dummy = 0;
    if (position == nullptr) position = &dummy;
    if (length() == 0) {
        *position = 0;
        return false;
    }
    zUInt32 l = low != nullptr ? *low : 0;
    zUInt32 h = high != nullptr ? *high : length() - 1;
    if (h >= length() || l > h) {
        // Bounds outside the collection fail the range check.
        zUInt32 end = h;
        bounds_check(l, end);
        h = end;
    }
    bool found = false;
    for (;;) {
        // The tests m == l and m == h stop the loop before the range can become empty, so h = m -
        // 1 never wraps below 0. Probing 25 in 10, 20, 30, 40 meets 20 at 1, moves l to 2, meets
        // 30 there and stops with position 2, the slot in front of 30.
        zUInt32 m = l + (h - l) / 2;
        int c = order(items_[m], probe);
        if (c == 1) {
            if (m == l) {
                *position = m;
                break;
            }
            h = m - 1;
        } else if (c == -1) {
            if (m == h) {
                *position = h + 1;
                break;
            }
            l = m + 1;
        } else {
            *position = m;
            found = true;
            break;
        }
    }
    if (low != nullptr) *low = l;
    if (high != nullptr) *high = h;
    return found;
}

bool zSorted::seek_instance(const zObjectBase* probe, zUInt32* position, zUInt32 low, zUInt32 high,
                            zUInt32 n) const {
    zUInt32 p = *position;
    if (high >= length()) high = length() - 1;
    if (length() == 0 || p < low || p > high || order(items_[p], probe) != 0) return false;
    zUInt32 first = p;
    while (first > low && order(items_[first - 1], probe) == 0) --first;
    // With the run at 2 to 5 and p at 4, n = 2 gives k = 1 and steps straight back to 3. n = 4
    // gives k = 3, walks on to 5 and succeeds; n = 5 also stops at 5 but returns false.
    zUInt32 k = n == 0 ? 0 : n - 1;
    if (p - first >= k) {
        *position = first + k;
        return true;
    }
    zUInt32 at = p;
    while (at - first < k && at < high && order(items_[at + 1], probe) == 0) ++at;
    *position = at;
    return at - first == k;
}

bool zSorted::locate(const zObjectBase* probe, zUInt32 n, zUInt32* position, zUInt32 low,
                     zUInt32 high) const {
    zUInt32 l = low;
    zUInt32 h = high;
    // After a false result position has one of two meanings: the insertion point when nothing
    // equals the probe, or the last equal element in range when the run is shorter than n.
    if (!search(probe, position, &l, &h)) return false;
    return seek_instance(probe, position, low, high, n);
}

bool zSorted::scan(zFuncArg* f, zUInt32 n, zUInt32* position) const {
    if (n == 0) n = 1;
    zUInt32 seen = 0;
    for (zUInt32 i = 0; i < length(); ++i) {
        if (accepts_nonzero(f, items_[i]) && ++seen == n) {
            *position = i;
            return true;
        }
    }
    return false;
}

void zSorted::insert_at(zUInt32 index, zObjectBase* element) {
    items_.insert(index, element);
}

void zSorted::insert_sorted(zObjectBase* element) {
    zUInt32 position = 0;
    // Equal elements do not keep their order of arrival: adding c to the equal a, b meets a at
    // index 0 and gives c, a, b.
    search(key_of(element), &position, nullptr, nullptr);
    insert_at(position, element);
}

zObjectBase* zSorted::take(zUInt32 index) {
    return items_.take(index);
}

zDataBlock zSorted::to_data_block() const {
    std::vector<unsigned char> payload;
    for (zUInt32 i = 0; i < length(); ++i) append_block(payload, items_[i]);
    return block_of(class_id, payload);
}

zString zSorted::get_class_name() const {
    return zString("zSorted");
}

zObjectBase* zSorted::new_instance(int copy) const {
    zSorted* made = copy == 1 ? new (std::nothrow) zSorted(*this) : new (std::nothrow) zSorted;
    if (made == nullptr) throw_new_instance_not_allocated("zSorted");
    return made;
}

zSorted& zSorted::add(zObjectBase* object) {
    insert_sorted(object);
    return *this;
}

bool zSorted::add_unique(zObjectBase* object) {
    zUInt32 position = 0;
    if (search(object, &position, nullptr, nullptr)) return false;
    insert_at(position, object);
    return true;
}

const zCollectionBase& zSorted::for_each(zFuncArg* f) const {
    if (f == nullptr) return *this;
    // The length is read again each round, so a function that shrinks the collection causes no
    // overrun, but removing the current element makes the walk skip its successor.
    for (zUInt32 i = 0; i < length(); ++i) {
        f->set_current(items_[i]);
        (*f)();
    }
    return *this;
}

zSorted& zSorted::clear() {
    items_.clear();
    return *this;
}

zUInt32 zSorted::position_of(const zObjectBase& o, zUInt32 n) const {
    zUInt32 position = 0;
    // The length test comes first because length() - 1 would wrap on an empty collection.
    if (length() == 0 || !locate(&o, n, &position, 0, length() - 1)) return z_npos;
    return position;
}

zUInt32 zSorted::position_of(zFuncArg* f, zUInt32 n) const {
    zUInt32 position = 0;
    return scan(f, n, &position) ? position : z_npos;
}

zObjectBase* zSorted::remove(const zObjectBase& o, zUInt32 n) {
    zUInt32 position = position_of(o, n);
    return position != z_npos ? release_entry(take(position)) : nullptr;
}

zObjectBase* zSorted::remove(zFuncArg* f, zUInt32 n) {
    zUInt32 position = position_of(f, n);
    return position != z_npos ? release_entry(take(position)) : nullptr;
}

zObjectBase* zSorted::find(const zObjectBase& o, zUInt32 n) const {
    zUInt32 position = position_of(o, n);
    return position != z_npos ? items_[position] : nullptr;
}

zObjectBase* zSorted::find(zFuncArg* f, zUInt32 n) const {
    zUInt32 position = position_of(f, n);
    return position != z_npos ? items_[position] : nullptr;
}

bool zSorted::contains(const zObjectBase& o, zUInt32 n) const {
    return position_of(o, n) != z_npos;
}

bool zSorted::contains(zFuncArg* f, zUInt32 n) const {
    return position_of(f, n) != z_npos;
}

bool zSorted::contains(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                       zUInt32 end) const {
    // An empty collection answers before the range test, so no start or end makes it throw.
    if (length() == 0) {
        if (out_index != nullptr) *out_index = 0;
        return false;
    }
    bounds_check(start, end);
    zUInt32 position = 0;
    bool found = locate(&o, n, &position, start, end);
    if (out_index != nullptr) *out_index = position;
    return found;
}

zObjectBase* zSorted::operator()(zUInt32 index) const {
    if (index >= length()) {
        throw zSimpleEx(zString(80, "%s::operator() given invalid index", get_class_name().c_str()),
                        3);
    }
    return items_[index];
}

// Hands out the held pointer itself; no object is duplicated.
zObjectBase* zSorted::copy(zUInt32 index) const {
    return (*this)(index);
}

zObjectBase* zSorted::pop(zUInt32 index) {
    if (index >= length()) {
        zString text(160, "zSorted::pop - invalid index\nGiven %i but length only %i.\n",
                     static_cast<int>(index), static_cast<int>(length()));
        text += to_string();
        throw zSimpleEx(text, 3);
    }
    return take(index);
}

zUInt32 zSorted::get_instance(zUInt32 index) const {
    if (index >= length()) {
        throw zSimpleEx(zString("zSorted::get_instance() - given invalid index"), 3);
    }
    return zIterateCollectionBase::get_instance(index);
}
