/*
 * Fills named issue lists from the engine's index, either by number range or with one open issue.
 * The lists hold borrowed pointers in the order they were added, and every addition goes through
 * one null check.
 */
#include "archive/constraint.h"

#include <iterator>
#include <new>

#include "archive/issue_numbers.h"
#include "archive/search_engine.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"

VX_REGISTER_CLASS(18020, 3);

namespace {

const char* const current_issue_name = "Current Issue";
constexpr zUInt32 all_issues_last = 100202;

}  // namespace

zVXSearchConstraint::zVXSearchConstraint(const zString& name) : name_(name) {}

zVXSearchConstraint::zVXSearchConstraint(const zVXSearchConstraint& other)
    : zObjectBase(other), name_(other.name_), issues_(other.issues_) {}

zVXSearchConstraint::~zVXSearchConstraint() = default;

// Dropping null here lets add_range pass on lookup results unchecked and keeps null out of the
// list.
void zVXSearchConstraint::add_issue(zVXMappedIssue* issue) {
    if (issue != nullptr) issues_.add(issue);
}

// With 100202 as last, a first of 1 takes the whole index, while 100101 takes the sister list.
// Equal ends, such as 100101 twice, look up that one number.
void zVXSearchConstraint::add_range(zUInt32 first, zUInt32 last, const zVXSearchEngine& engine) {
    if (first == 0) return;
    if (first == last || first < vx_sister_base + 1) {
        if (last == all_issues_last && first != last) {
            issues_.reserve(issues_.length() + engine.get_issue_count());
            for (zUInt32 i = 0; i < engine.get_issue_count(); ++i) add_issue(engine.get_issue(i));
            return;
        }
        // A reversed range adds nothing rather than wrapping round.
        if (last < first) return;
        // The range cannot add more issues than the index holds.
        zUInt32 span = last - first;
        zUInt32 most = engine.get_issue_count();
        // Comparing before adding 1 keeps span + 1 from overflowing. For 1 to 80 the span is 79,
        // so 80 places are reserved if the index holds at least that many.
        issues_.reserve(issues_.length() + (span < most ? span + 1 : most));
        // The end test follows the visit, so n cannot wrap past the largest value.
        for (zUInt32 n = first;; ++n) {
            add_issue(engine.find_issue(n));
            if (n == last) break;
        }
        return;
    }
    issues_.reserve(issues_.length() + zUInt32(std::size(vx_sister_issue_numbers)));
    for (zUInt32 n : vx_sister_issue_numbers) add_issue(engine.find_issue(n));
}

bool zVXSearchConstraint::is_current_issue() const {
    return name_ == current_issue_name;
}

bool zVXSearchConstraint::set_current_issue(zVXMappedIssue* issue) {
    issues_.clear();
    add_issue(issue);
    return issue != nullptr;
}

zString zVXSearchConstraint::get_class_name() const {
    return zString("zVXSearchConstraint");
}

zObjectBase* zVXSearchConstraint::new_instance(int copy) const {
    zVXSearchConstraint* made = copy == 1 ? new (std::nothrow) zVXSearchConstraint(*this) : nullptr;
    if (made == nullptr) throw_new_instance_not_allocated("zVXSearchConstraint");
    return made;
}
