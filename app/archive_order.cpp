/*
 * Works out which issue comes before or after another and finds it among the issues held. The
 * numbering rules are pure arithmetic and know nothing of the archive; a map filled from the
 * search index or from a browse tree then decides whether the computed neighbour exists. Zero
 * serves throughout as "no issue", so the end of the order and the manual both come out as a null
 * pointer.
 */
#include "app/archive_order.h"

#include <set>
#include <utility>
#include <vector>

#include "app/issue_files.h"
#include "archive/article.h"
#include "archive/issue_numbers.h"
#include "archive/search_engine.h"

namespace {

constexpr zUInt32 manual_number = 0;
constexpr zUInt32 first_main_number = 1;
constexpr zUInt32 last_main_number = 250;
constexpr zUInt32 first_sister_number = 100101;
constexpr zUInt32 last_sister_number = 100202;

}  // namespace

// Only the joints need cases: 100105 leads to 100201, 100202 to 1, and 250 ends the order. Other
// numbers just go up by one, even outside the known ranges, and are left for find to reject.
zUInt32 zVXArchiveOrder::next_number(zUInt32 number) {
    switch (number) {
        case manual_number:
        case last_main_number:
            return 0;
        case 100105:
            return 100201;
        case last_sister_number:
            return first_main_number;
        default:
            return number + 1;
    }
}

// Mirror of next_number. The case for 0 also keeps the unsigned subtraction from wrapping round to
// a huge number.
zUInt32 zVXArchiveOrder::previous_number(zUInt32 number) {
    switch (number) {
        case manual_number:
        case first_sister_number:
            return 0;
        case 100201:
            return 100105;
        case first_main_number:
            return last_sister_number;
        default:
            return number - 1;
    }
}

// Document name and CD are computed from the number alone; if a number occurs twice, the first is
// kept.
zVXArchiveOrder::zVXArchiveOrder(const zVXSearchEngine& engine) {
    for (zUInt32 i = 0; i < engine.length(); ++i) {
        const zUInt32 number = engine.get_issue(i)->get_issue_number();
        zString document;
        issue_number_pdf_file_name(document, number);
        add(number, document, static_cast<int>(issue_number_cd(number)));
    }
}

zVXArchiveOrder zVXArchiveOrder::from_browse_tree(const zDynamicArray& root) {
    zVXArchiveOrder order;
    // Walked with a stack of its own, and each node once, however the tree was made.
    std::vector<std::pair<const zDynamicArray*, zUInt32>> stack = {{&root, 1}};
    std::set<const zDynamicArray*> seen = {&root};
    while (!stack.empty()) {
        // These are references into the stack's last entry, and emplace_back may move the entries.
        // The index is therefore advanced before the push, and neither name is used after it.
        auto& [node, index] = stack.back();
        if (index >= node->length()) {
            stack.pop_back();
            continue;
        }
        const zObjectBase* child = (*node)[index++];
        if (child == nullptr) continue;
        if (child->get_class_id() == zDynamicArray::class_id) {
            const auto* inner = static_cast<const zDynamicArray*>(child);
            // A list met again is not entered, so shared or circular lists cannot repeat or trap
            // the walk. Starting at 1 passes over the list's element 0.
            if (seen.insert(inner).second) stack.emplace_back(inner, 1);
        } else if (child->get_class_id() == zVXIssue::class_id) {
            const auto* leaf = static_cast<const zVXIssue*>(child);
            if (!vx_is_safe_document_path(leaf->document)) continue;
            order.add(get_document_issue_number(leaf->document), leaf->document, leaf->cd_number);
        }
    }
    return order;
}

// emplace leaves an existing entry untouched, so the first document given for a number wins.
bool zVXArchiveOrder::add(zUInt32 number, const zString& document, int cd_number) {
    if (number == manual_number) return false;
    return issues_.emplace(number, zVXOrderedIssue{number, document, cd_number}).second;
}

// The pointer leads into the map, whose entries stay put when others are added; it is good only as
// long as this order lives.
const zVXOrderedIssue* zVXArchiveOrder::find(zUInt32 number) const {
    if (number == manual_number) return nullptr;
    const auto it = issues_.find(number);
    return it == issues_.end() ? nullptr : &it->second;
}

// Looks at the direct neighbour only: if issue 7 is not held, next(6) is null and does not skip to
// 8.
const zVXOrderedIssue* zVXArchiveOrder::next(zUInt32 number) const {
    return find(next_number(number));
}

const zVXOrderedIssue* zVXArchiveOrder::previous(zUInt32 number) const {
    return find(previous_number(number));
}
