#pragma once
// The archive's reading order, for paging across issue boundaries: the sister
// magazine's seven issues come first (100101 to 100105, 100201, 100202), then
// the main magazine's 1 to 250. Paging on from the last page of an issue opens
// the next issue's first page, and back from the first page the previous
// issue's last. The manual (0) stands outside the order: nothing follows or
// precedes it, and it follows or precedes nothing.
//
// The order holds the issues the archive has; a step to an issue it lacks is
// no step, as it is for the search index's own look-up.

#include <cstddef>
#include <map>

#include "foundation/dynamic_array.h"
#include "foundation/object.h"
#include "foundation/string.h"

class zVXSearchEngine;

struct zVXOrderedIssue {
    zUInt32 number = 0;
    zString document;  // relative to the archive path
    int cd_number = 0;
};

class zVXArchiveOrder {
public:
    // The number after or before in the reading order by the numbering alone;
    // 0 when there is none.
    static zUInt32 next_number(zUInt32 number);
    static zUInt32 previous_number(zUInt32 number);

    zVXArchiveOrder() = default;
    // The issues of the search index, with their documents and CDs by the numbering.
    explicit zVXArchiveOrder(const zVXSearchEngine& engine);
    // The issue leaves of a browse tree (its root node; leaves at any depth),
    // with the documents and CDs the leaves give. Left out: leaves whose
    // document name is refused, the manual's (it names no issue), and any leaf
    // of a number met before.
    static zVXArchiveOrder from_browse_tree(const zDynamicArray& root);

    // False for the manual's number or one held already.
    bool add(zUInt32 number, const zString& document, int cd_number);

    const zVXOrderedIssue* find(zUInt32 number) const;
    const zVXOrderedIssue* next(zUInt32 number) const;
    const zVXOrderedIssue* previous(zUInt32 number) const;
    std::size_t size() const { return issues_.size(); }

private:
    std::map<zUInt32, zVXOrderedIssue> issues_;
};
