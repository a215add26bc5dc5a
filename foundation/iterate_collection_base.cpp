/*
 * Implements searching, visiting, counting, selecting and removing for collections whose elements
 * are reached by index. Short overloads pass default arguments to the full ones, which turn an
 * object, a collection or a function into a test and hand it to zRangeWalker. Single removals look
 * up an index and then pass it to remove_found, drop_found or delete_found; bulk removals first
 * take the entries and then destroy, move or release them. In the range arguments end is
 * inclusive, and z_npos stands for the last element or for the rest.
 */
#include <memory>
#include <vector>

#include "foundation/collection_base.h"
#include "foundation/collection_walk.h"
#include "foundation/exceptions.h"

using namespace collection_walk;
using W = zRangeWalker;

zIterateCollectionBase::~zIterateCollectionBase() = default;

zString zIterateCollectionBase::get_class_name() const {
    return zString("zIterateCollectionBase");
}

zObjectBase* zIterateCollectionBase::new_instance(int) const {
    throw_abstract_new_instance("zIterateCollectionBase");
}

// Checks an inclusive range and an instance number that counts from 1. The end is passed by
// reference, so the caller gets z_npos back as a real index.
void zIterateCollectionBase::bounds_check(zUInt32 start, zUInt32& end, zUInt32 n) const {
    zUInt32 len = length();
    // On an empty collection this wraps back to z_npos, but the call still throws because no start
    // is below a length of 0.
    if (end == z_npos) end = len - 1;
    if (start < len && end < len && end >= start && n != 0) return;
    throw zSimpleEx(zString(120,
                            "zIterateCollectionBase::bounds_check(start_pos %u, end_pos %u, "
                            "instance %u) - Invalid indexes. Array length:(%u)",
                            start, end, n, len),
                    3);
}

// Checks a position and a count, and replaces a count of z_npos with the number of elements left.
// With length 10, position 7 gives 3, and position 10 gives 0, which passes.
void zIterateCollectionBase::span_check(zUInt32 position, zUInt32& number) const {
    zUInt32 len = length();
    if (number == z_npos) number = len - position;
    // A nonzero count needs a position inside the collection, which also keeps len - position from
    // wrapping. Subtracting instead of adding position and number avoids overflow for large
    // counts. A count of 0 passes at any position.
    if ((position < len || number == 0) && len - position >= number) return;
    throw zSimpleEx(zString(120,
                            "zIterateCollectionBase::span_check(pos %u, num_elem %u) - Invalid "
                            "indexes. Array length:(%u)",
                            position, number, len),
                    3);
}

void zIterateCollectionBase::bounds_check(zUInt32 index) const {
    zUInt32 len = length();
    if (index < len) return;
    throw zSimpleEx(zString(120,
                            "zIterateCollectionBase::bounds_check(pos %u) - Index exceeds "
                            "length(%u)",
                            index, len),
                    3);
}

zUInt32 zIterateCollectionBase::delete_entries(std::vector<zObjectBase*>& entries) {
    return delete_once(entries);
}

// Adds the entries in vector order and leaves the vector itself as it was.
void zIterateCollectionBase::move_entries(zCollectionBase& into,
                                          const std::vector<zObjectBase*>& entries) {
    for (zObjectBase* entry : entries) into.add(entry);
}

// Final step of the remove overloads, which differ only in how they find the index. The reported
// index is the element's position before removal; *out_index stays untouched when nothing was
// found.
zObjectBase* zIterateCollectionBase::remove_found(zUInt32 index, zUInt32* out_index) {
    if (index == z_npos) return nullptr;
    if (out_index != nullptr) *out_index = index;
    return release_entry(pop(index));
}

// Like remove_found, but reports only whether a non-null entry came out, so the caller gets no
// pointer.
bool zIterateCollectionBase::drop_found(zUInt32 index, zUInt32* out_index) {
    if (index == z_npos) return false;
    if (out_index != nullptr) *out_index = index;
    return drop_entry(pop(index));
}

// Like drop_found, but the entry goes to delete_entry. The result is 1 for a deleted entry, and 0
// when there was no match or the entry was null.
int zIterateCollectionBase::delete_found(zUInt32 index, zUInt32* out_index) {
    if (index == z_npos) return 0;
    if (out_index != nullptr) *out_index = index;
    return delete_entry(pop(index));
}

bool zIterateCollectionBase::drop_entry(zObjectBase* entry) {
    // A null entry comes out, but counts as nothing found.
    bool found = entry != nullptr;
    // The null test above comes first, because the pointer should not be examined after it has
    // been released.
    release_entry(entry);
    return found;
}

int zIterateCollectionBase::delete_entry(zObjectBase* entry) {
    if (entry == nullptr) return 0;
    // Wrapped in a one-element vector so that single and bulk deletion can share delete_entries.
    std::vector<zObjectBase*> entries{entry};
    delete_entries(entries);
    return 1;
}

const zCollectionBase& zIterateCollectionBase::for_each(zFuncArg* f) const {
    // The call with three arguments picks the ranged overload, so this doesn't call itself.
    for_each(f, 0, z_npos);
    return *this;
}

int zIterateCollectionBase::delete_one(zFuncArg* f, zUInt32 n) {
    return delete_one(f, n, nullptr, 0, z_npos);
}

zUInt32 zIterateCollectionBase::delete_all(zFuncArg* f) {
    return delete_all(f, 0, z_npos);
}

zObjectBase* zIterateCollectionBase::remove(zFuncArg* f, zUInt32 n) {
    return remove(f, n, nullptr, 0, z_npos);
}

zCollectionBase* zIterateCollectionBase::extract(zFuncArg* f) {
    return extract(f, 0, z_npos);
}

bool zIterateCollectionBase::remove_one(zFuncArg* f, zUInt32 n) {
    return remove_one(f, n, nullptr, 0, z_npos);
}

zUInt32 zIterateCollectionBase::remove_all(zFuncArg* f) {
    return remove_all(f, 0, z_npos);
}

zObjectBase* zIterateCollectionBase::find(const zObjectBase& o, zUInt32 n) const {
    return find(o, n, nullptr, 0, z_npos);
}

zObjectBase* zIterateCollectionBase::operator()(zUInt32 index) const {
    zUInt32 len = length();
    if (index >= len) {
        // The indexes are printed as signed numbers, so z_npos shows up as -1.
        zString text(160,
                     "zIterateCollectionBase::operator() - invalid index\nGiven %i but length "
                     "only %i.\n",
                     static_cast<int>(index), static_cast<int>(len));
        // The contents are appended after formatting, so their length and any percent signs don't
        // affect the format call.
        text += to_string();
        throw zSimpleEx(text, 3);
    }
    return get(index);
}

const zIterateCollectionBase& zIterateCollectionBase::for_each(zFuncArg* f, zUInt32 start,
                                                               zUInt32 end) const {
    // W::open comes before the null test, so the range is handed to it even when there is no
    // function to call.
    if (!W::open(*this, start, end, 1) || f == nullptr) return *this;
    // The length is asked at every step: f may change the collection.
    for (zUInt32 i = start; i <= end && i < length(); ++i) {
        f->set_current(get(i));
        (*f)();
    }
    return *this;
}

// Visits from end down to start. If f removes the element it is given, the ones still to come keep
// their indexes, unlike in the forward walk.
const zIterateCollectionBase& zIterateCollectionBase::for_each_reverse(zFuncArg* f, zUInt32 start,
                                                                       zUInt32 end) const {
    if (!W::open(*this, start, end, 1) || f == nullptr) return *this;
    // The decrement sits in the condition so that index 0 is visited without wrapping: start 0 and
    // end 2 give 2, 1, 0.
    for (zUInt32 i = end + 1; i-- > start;) {
        // If f shortened the collection, the walk goes on down until the index is valid again.
        if (i >= length()) continue;
        f->set_current(get(i));
        (*f)();
    }
    return *this;
}

int zIterateCollectionBase::delete_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                       zUInt32 start, zUInt32 end) {
    return delete_found(W::find_index(*this, object_test(o), n, start, end), out_index);
}

int zIterateCollectionBase::delete_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                       zUInt32 end) {
    return delete_found(W::find_index(*this, func_test(f), n, start, end), out_index);
}

// Works by position without a search. The result is 0 if the entry taken out was null, otherwise
// 1.
int zIterateCollectionBase::delete_at(zUInt32 index) {
    return delete_entry(pop(index));
}

zUInt32 zIterateCollectionBase::delete_all(const zCollectionBase& c, zUInt32 start, zUInt32 end) {
    // The inner call runs first, so the whole search is finished before the first entry is
    // destroyed.
    return W::destroy(*this, W::take_all(*this, collection_test(c), start, end));
}

zUInt32 zIterateCollectionBase::delete_all(const zObjectBase& o, zUInt32 start, zUInt32 end) {
    return W::destroy(*this, W::take_all(*this, object_test(o), start, end));
}

zUInt32 zIterateCollectionBase::delete_all(zFuncArg* f, zUInt32 start, zUInt32 end) {
    return W::destroy(*this, W::take_all(*this, func_test(f), start, end));
}

zUInt32 zIterateCollectionBase::delete_span(zUInt32 position, zUInt32 number) {
    return W::destroy(*this, W::take_span(*this, position, number));
}

zObjectBase* zIterateCollectionBase::remove(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                            zUInt32 start, zUInt32 end) {
    return remove_found(W::find_index(*this, object_test(o), n, start, end), out_index);
}

zObjectBase* zIterateCollectionBase::remove(zFuncArg* f, zUInt32 n, zUInt32* out_index,
                                            zUInt32 start, zUInt32 end) {
    return remove_found(W::find_index(*this, func_test(f), n, start, end), out_index);
}

zCollectionBase* zIterateCollectionBase::extract_all(const zCollectionBase& c, zUInt32 start,
                                                     zUInt32 end) {
    // Same search as in delete_all, but the taken entries are moved to a collection that is
    // returned.
    return W::move(*this, W::take_all(*this, collection_test(c), start, end));
}

zCollectionBase* zIterateCollectionBase::extract_all(const zObjectBase& o, zUInt32 start,
                                                     zUInt32 end) {
    return W::move(*this, W::take_all(*this, object_test(o), start, end));
}

zCollectionBase* zIterateCollectionBase::extract(zFuncArg* f, zUInt32 start, zUInt32 end) {
    return W::move(*this, W::take_all(*this, func_test(f), start, end));
}

zCollectionBase* zIterateCollectionBase::extract_span(zUInt32 position, zUInt32 number) {
    return W::move(*this, W::take_span(*this, position, number));
}

bool zIterateCollectionBase::remove_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                        zUInt32 start, zUInt32 end) {
    return drop_found(W::find_index(*this, object_test(o), n, start, end), out_index);
}

bool zIterateCollectionBase::remove_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                        zUInt32 end) {
    return drop_found(W::find_index(*this, func_test(f), n, start, end), out_index);
}

// False means that the entry taken out was null, not that the index was refused.
bool zIterateCollectionBase::remove_at(zUInt32 index) {
    return drop_entry(pop(index));
}

zUInt32 zIterateCollectionBase::remove_all(const zCollectionBase& c, zUInt32 start, zUInt32 end) {
    // Same search again, but the entries are released instead of destroyed or returned.
    return W::release_all(*this, W::take_all(*this, collection_test(c), start, end));
}

zUInt32 zIterateCollectionBase::remove_all(const zObjectBase& o, zUInt32 start, zUInt32 end) {
    return W::release_all(*this, W::take_all(*this, object_test(o), start, end));
}

zUInt32 zIterateCollectionBase::remove_all(zFuncArg* f, zUInt32 start, zUInt32 end) {
    return W::release_all(*this, W::take_all(*this, func_test(f), start, end));
}

zUInt32 zIterateCollectionBase::remove_span(zUInt32 position, zUInt32 number) {
    return W::release_all(*this, W::take_span(*this, position, number));
}

// Collects the range before the first call, so f may add or remove elements without changing which
// ones are visited. The vector holds plain pointers, so an element must stay alive until its turn
// has come.
const zIterateCollectionBase& zIterateCollectionBase::for_each_reverse_copy(zFuncArg* f,
                                                                            zUInt32 start,
                                                                            zUInt32 end) const {
    if (!W::open(*this, start, end, 1) || f == nullptr) return *this;
    std::vector<zObjectBase*> elements;
    for (zUInt32 i = start; i <= end; ++i) elements.push_back(get(i));
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
        f->set_current(*e);
        (*f)();
    }
    return *this;
}

zObjectBase* zIterateCollectionBase::find(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                          zUInt32 start, zUInt32 end) const {
    return W::find(*this, object_test(o), n, out_index, start, end);
}

zObjectBase* zIterateCollectionBase::find(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                          zUInt32 end) const {
    return W::find(*this, func_test(f), n, out_index, start, end);
}

// Checks and returns just as operator() does: the result comes straight from get, and no clone is
// made here.
zObjectBase* zIterateCollectionBase::copy(zUInt32 index) const {
    zUInt32 len = length();
    if (index >= len) {
        zString text(160,
                     "zIterateCollectionBase::copy - invalid index\nGiven %i but length only "
                     "%i.\n",
                     static_cast<int>(index), static_cast<int>(len));
        text += to_string();
        throw zSimpleEx(text, 3);
    }
    return get(index);
}

zCollectionBase* zIterateCollectionBase::select_all(const zCollectionBase& c, zUInt32 start,
                                                    zUInt32 end) const {
    return W::select(*this, collection_test(c), start, end);
}

zCollectionBase* zIterateCollectionBase::select_all(const zObjectBase& o, zUInt32 start,
                                                    zUInt32 end) const {
    return W::select(*this, object_test(o), start, end);
}

zCollectionBase* zIterateCollectionBase::select(zFuncArg* f, zUInt32 start, zUInt32 end) const {
    return W::select(*this, func_test(f), start, end);
}

zCollectionBase* zIterateCollectionBase::select_span(zUInt32 position, zUInt32 number) const {
    // Also turns z_npos into a real count, which the loop below needs as its bound.
    span_check(position, number);
    // Held by a unique_ptr until the end, so the new collection is freed if add or get throws.
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zUInt32 i = 0; i < number; ++i) made->add(get(position + i));
    return made.release();
}

zCollectionBase* zIterateCollectionBase::select_last(zUInt32 number) const {
    // Must run before the subtraction below: it rejects a number above the length, which would
    // wrap, and turns z_npos into the full length. With length 10 and number 3, the selection
    // starts at 7.
    span_check(0, number);
    return select_span(length() - number, number);
}

// Counts by repeated search, each one starting just behind the last match. With length 5 and
// matches at 1 and 4, the first search sets at to 1, the second starts at 2 and finds 4, and the
// loop stops with 2.
zUInt32 zIterateCollectionBase::count(const zObjectBase& o, zUInt32 start, zUInt32 end) const {
    zUInt32 total = 0;
    zUInt32 at = 0;
    if (!contains(o, 1, &at, start, end)) return 0;
    // The first search succeeded, so the length is at least 1 and can't wrap here. The loop needs
    // a real index to compare with at.
    if (end == z_npos) end = length() - 1;
    do {
        ++total;
        // Once the match stands at the end, the next start would pass it.
        if (at >= end) break;
    } while (contains(o, 1, &at, at + 1, end));
    return total;
}

// Same stepping as the object overload, so f is tried again only on elements behind the last
// match.
zUInt32 zIterateCollectionBase::count(zFuncArg* f, zUInt32 start, zUInt32 end) const {
    zUInt32 total = 0;
    zUInt32 at = 0;
    if (!contains(f, 1, &at, start, end)) return 0;
    if (end == z_npos) end = length() - 1;
    do {
        ++total;
        if (at >= end) break;
    } while (contains(f, 1, &at, at + 1, end));
    return total;
}

bool zIterateCollectionBase::contains(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                      zUInt32 start, zUInt32 end) const {
    // The answer rests on the returned pointer, so a null result from find always means not
    // contained.
    return find(o, n, out_index, start, end) != nullptr;
}

bool zIterateCollectionBase::contains(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                      zUInt32 end) const {
    return find(f, n, out_index, start, end) != nullptr;
}

bool zIterateCollectionBase::contains_last(const zObjectBase& o, zUInt32 n, zUInt32* out_index,
                                           zUInt32 start, zUInt32 end) const {
    // Searches for an index instead of a pointer, so z_npos is the only sign of no match.
    zUInt32 at = W::find_last_index(*this, object_test(o), n, start, end);
    if (at == z_npos) return false;
    if (out_index != nullptr) *out_index = at;
    return true;
}

bool zIterateCollectionBase::contains_last(zFuncArg* f, zUInt32 n, zUInt32* out_index,
                                           zUInt32 start, zUInt32 end) const {
    zUInt32 at = W::find_last_index(*this, func_test(f), n, start, end);
    if (at == z_npos) return false;
    if (out_index != nullptr) *out_index = at;
    return true;
}

// Counts the equal elements directly before index, plus the element itself, so the result is at
// least 1. In A A B A A, index 4 gives 2, because B ends the run; only where equal elements stand
// together is this the instance number in the whole collection.
zUInt32 zIterateCollectionBase::get_instance(zUInt32 index) const {
    if (index >= length()) {
        throw zSimpleEx(zString("zIterateCollectionBase::get_instance() - given invalid index"), 3);
    }
    zObjectBase* e = get(index);
    zUInt32 run = 1;
    // Compares i - 1 and stops at 0, so the unsigned index never wraps.
    for (zUInt32 i = index; i > 0; --i) {
        zObjectBase* before = get(i - 1);
        // A null element equals only another null; the test keeps operator== from being called
        // through a null pointer.
        bool equal = e != nullptr && before != nullptr ? *e == *before : e == before;
        if (!equal) break;
        ++run;
    }
    return run;
}
