#pragma once
// The walks the collections share: acceptance by a function object, the
// element tests of the three argument forms, deleting what was taken out each
// pointer once, and the one ranged walk of zIterateCollectionBase. Internal to
// the collection classes.

#include <functional>
#include <vector>

#include "foundation/collection_base.h"

namespace collection_walk {

using Test = std::function<bool(zObjectBase*)>;

// Whole-collection acceptance: a non-zero result word; null f accepts all.
bool accepts_nonzero(zFuncArg* f, zObjectBase* element);
// Ranged acceptance: a result word of exactly 1; null f accepts all.
bool accepts_one(zFuncArg* f, zObjectBase* element);

// The ranged forms' tests: the given object asks (o == *element), the function
// object accepts with 1, the collection contains the element.
Test object_test(const zObjectBase& o);
Test func_test(zFuncArg* f);
Test collection_test(const zCollectionBase& c);

// Deletes what an operation took out, each pointer once (an element may stand
// in a collection more than once); answers the number of entries.
zUInt32 delete_once(std::vector<zObjectBase*>& taken);

// Runs the callable on every element for_each shows.
void visit(const zCollectionBase& c, std::function<void(zObjectBase*)> fn);
// A snapshot of the elements in for_each order, so that an operation may
// change this collection (or c itself) while using them.
std::vector<zObjectBase*> elements_of(const zCollectionBase& c);
// The elements' texts joined by ", " (null as the empty text).
zString joined_texts(const zCollectionBase& c);
zString text_of(const zObjectBase* element);

}  // namespace collection_walk

// Every ranged operation of zIterateCollectionBase runs through here: the
// empty-collection answer, the range check, the walk with its removal rule,
// and the hand-over of what was taken out to the collection's entry hooks.
class zRangeWalker {
public:
    using Test = collection_walk::Test;
    using Entries = std::vector<zObjectBase*>;

    // False on an empty collection (the operation answers its empty result);
    // otherwise checks the range, adjusting end.
    static bool open(const zIterateCollectionBase& c, zUInt32 start, zUInt32& end, zUInt32 n);
    // Index of the n-th accepted element of the range, z_npos when none.
    static zUInt32 find_index(const zIterateCollectionBase& c, const Test& test, zUInt32 n,
                              zUInt32 start, zUInt32 end);
    // The same counted backwards from the end.
    static zUInt32 find_last_index(const zIterateCollectionBase& c, const Test& test, zUInt32 n,
                                   zUInt32 start, zUInt32 end);
    static zObjectBase* find(const zIterateCollectionBase& c, const Test& test, zUInt32 n,
                             zUInt32* out_index, zUInt32 start, zUInt32 end);
    // Pops every accepted element of the range, in order.
    static Entries take_all(zIterateCollectionBase& c, const Test& test, zUInt32 start,
                            zUInt32 end);
    // Pops the span after the span check.
    static Entries take_span(zIterateCollectionBase& c, zUInt32 position, zUInt32 number);
    static zCollectionBase* select(const zIterateCollectionBase& c, const Test& test, zUInt32 start,
                                   zUInt32 end);

    // The entry hooks of the collection, for what was taken out.
    static zObjectBase* release(zIterateCollectionBase& c, zObjectBase* entry) {
        return c.release_entry(entry);
    }
    static zUInt32 release_all(zIterateCollectionBase& c, const Entries& entries);
    static zUInt32 destroy(zIterateCollectionBase& c, Entries entries) {
        return c.delete_entries(entries);
    }
    static zCollectionBase* move(zIterateCollectionBase& c, const Entries& entries);
};
