/*
 * Implements the position-based edits of an indexed collection: bulk insertion, substitution,
 * overwriting, swapping and reversal. Edits that take another collection first gather its elements
 * into a vector with elements_of, then write them through insert or operator[], so the loops don't
 * read from a collection that may be changing. The substitute methods and replace_at hand the
 * displaced pointer back to the caller. The reversing methods settle their range with span_check
 * before they touch an element.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/collection_base.h"
#include "foundation/collection_walk.h"
#include "foundation/exceptions.h"

using namespace collection_walk;
using W = zRangeWalker;

zIndexCollectionBase::~zIndexCollectionBase() = default;

zString zIndexCollectionBase::get_class_name() const {
    return zString("zIndexCollectionBase");
}

zObjectBase* zIndexCollectionBase::new_instance(int) const {
    throw_abstract_new_instance("zIndexCollectionBase");
}

zIndexCollectionBase& zIndexCollectionBase::insert_all(const zCollectionBase& c, zUInt32 index,
                                                       zUInt32 start, zUInt32 number) {
    zUInt32 len = length();
    // An index equal to the length is allowed and appends; only a larger one throws.
    if (index > len) {
        // The element texts go in as an argument, never as part of the format.
        throw zSimpleEx(zString(1024,
                                "zIndexCollectionBase::insert_all({%s}, %u, %u, %u):Index "
                                "exceeds length(%u)",
                                joined_texts(c).c_str(), index, start, number, len),
                        3);
    }
    std::vector<zObjectBase*> elements = elements_of(c);
    zUInt32 size = static_cast<zUInt32>(elements.size());
    if (start >= size) return *this;
    // A number of z_npos takes the rest of the source. With 5 source elements and start 3, take is
    // min(number, 2), so at most elements 3 and 4 go in, at index and index + 1.
    zUInt32 take = std::min(number, size - start);
    for (zUInt32 i = 0; i < take; ++i) insert(elements[start + i], index + i);
    return *this;
}

zIndexCollectionBase& zIndexCollectionBase::insert_all(const zCollectionBase& c, zUInt32 index) {
    zUInt32 len = length();
    if (index > len) {
        zString text("zIndexCollectionBase::insert_all({");
        // The joined texts are appended to the message, so a percent sign in an element's text is
        // never read as a format directive.
        text += joined_texts(c);
        text += zString(100, "}, %u) - Index exceeds length(%u)", index, len);
        throw zSimpleEx(text, 3);
    }
    std::vector<zObjectBase*> elements = elements_of(c);
    // Adding i to the index keeps the source order; a fixed index would insert the elements
    // reversed.
    for (zUInt32 i = 0; i < elements.size(); ++i) insert(elements[i], index + i);
    return *this;
}

zObjectBase* zIndexCollectionBase::substitute(const zObjectBase& o, zObjectBase* replacement,
                                              zUInt32 n, zUInt32* out_index, zUInt32 start,
                                              zUInt32 end) {
    zUInt32 at = W::find_index(*this, object_test(o), n, start, end);
    // Without a match nothing is written: the slots and *out_index keep their values.
    if (at == z_npos) return nullptr;
    if (out_index != nullptr) *out_index = at;
    zObjectBase* old = (*this)[at];
    (*this)[at] = replacement;
    return old;
}

zObjectBase* zIndexCollectionBase::substitute(zFuncArg* f, zObjectBase* replacement, zUInt32 n,
                                              zUInt32* out_index, zUInt32 start, zUInt32 end) {
    zUInt32 at = W::find_index(*this, func_test(f), n, start, end);
    if (at == z_npos) return nullptr;
    if (out_index != nullptr) *out_index = at;
    // The old pointer must be read before the slot is overwritten, because it is the return value.
    zObjectBase* old = (*this)[at];
    (*this)[at] = replacement;
    return old;
}

zObjectBase* zIndexCollectionBase::replace_at(zUInt32 index, zObjectBase* object) {
    bounds_check(index);
    zObjectBase* old = (*this)[index];
    (*this)[index] = object;
    return old;
}

// Replaces elements from position onwards and appends what doesn't fit. The result counts only the
// replaced slots, not the appended ones. An empty collection throws, since no position is below
// its length.
zUInt32 zIndexCollectionBase::overwrite(const zCollectionBase& c, zUInt32 position,
                                        zUInt32 number) {
    bounds_check(position);
    std::vector<zObjectBase*> source = elements_of(c);
    // Never more than the source holds.
    zUInt32 total = std::min(number, static_cast<zUInt32>(source.size()));
    // With length 5, position 3 and 4 source elements, over is min(4, 2) = 2: slots 3 and 4 are
    // replaced and the other two elements are appended.
    zUInt32 over = std::min(total, length() - position);
    for (zUInt32 i = 0; i < over; ++i) (*this)[position + i] = source[i];
    for (zUInt32 i = over; i < total; ++i) insert(source[i], length());
    return over;
}

// Aligns the end of the source with the end of this collection and never grows it; an empty side
// gives 0 instead of an error.
zUInt32 zIndexCollectionBase::overwrite_tail(const zCollectionBase& c, zUInt32 number) {
    std::vector<zObjectBase*> source = elements_of(c);
    zUInt32 size = static_cast<zUInt32>(source.size());
    zUInt32 len = length();
    zUInt32 total = std::min({number, size, len});
    // With length 6, 4 source elements and number 3, slots 3 to 5 receive source elements 1 to 3.
    for (zUInt32 i = 0; i < total; ++i) (*this)[len - total + i] = source[size - total + i];
    return total;
}

zIndexCollectionBase& zIndexCollectionBase::reverse(zUInt32 position, zUInt32 number) {
    span_check(position, number);
    // Zero must stop here: position + number - 1 would otherwise wrap to z_npos at position 0.
    if (number < 2) return *this;
    // Swaps inwards from both ends. Position 2 and number 4 swap 2 with 5, then 3 with 4; a middle
    // element stays put.
    for (zUInt32 i = position, j = position + number - 1; i < j; ++i, --j) swap_quick(i, j);
    return *this;
}

// Does no bounds check of its own, so callers pass valid indexes, as reverse does after
// span_check.
zIndexCollectionBase& zIndexCollectionBase::swap_quick(zUInt32 first, zUInt32 second) {
    zObjectBase* kept = (*this)[first];
    (*this)[first] = (*this)[second];
    (*this)[second] = kept;
    return *this;
}

zIndexCollectionBase* zIndexCollectionBase::reversed_copy(zUInt32 position, zUInt32 number) const {
    // Checked before cloning, so a bad range throws without building a copy. It also turns a
    // number of z_npos into a real count.
    span_check(position, number);
    // The unique_ptr frees the copy if reverse throws. The cast relies on clone returning an index
    // collection.
    std::unique_ptr<zIndexCollectionBase> made(static_cast<zIndexCollectionBase*>(clone()));
    made->reverse(position, number);
    return made.release();
}
