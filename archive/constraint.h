#pragma once
// A named set of issues a search runs over, in search order. The engine builds
// the fixed list once at load; only "Current Issue" changes afterwards.

#include "archive/search_index.h"
#include "foundation/dynamic_array.h"
#include "foundation/object.h"
#include "foundation/string.h"

class zVXSearchEngine;

class zVXSearchConstraint : public zObjectBase {
public:
    static constexpr int class_id = 18020;

    explicit zVXSearchConstraint(const zString& name);
    // The same name and the same issue pointers (the issues are not owned).
    zVXSearchConstraint(const zVXSearchConstraint& other);
    zVXSearchConstraint& operator=(const zVXSearchConstraint&) = delete;
    // Frees the list, not the issues.
    ~zVXSearchConstraint() override;

    // Adds the engine's issues of the range: nothing when first is 0; every
    // issue for a range ending at 100202 that starts below 100001; the seven
    // sister issues for any other range of sister numbers; else first..last,
    // skipping numbers the index lacks.
    void add_range(zUInt32 first, zUInt32 last, const zVXSearchEngine& engine);
    // Adds the issue alone; null adds nothing.
    void add_issue(zVXMappedIssue* issue);
    bool is_current_issue() const;
    // Empties the list and adds the issue; null (no indexed issue open) leaves
    // the list empty. Answers whether an issue was set.
    bool set_current_issue(zVXMappedIssue* issue);

    zString to_string() const override { return name_; }
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: "zVXSearchConstraint - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    const zString& get_name() const { return name_; }
    // zVXMappedIssue elements, never null.
    const zDynamicArray& get_issues() const { return issues_; }
    zUInt32 get_issue_count() const { return issues_.length(); }
    zVXMappedIssue* get_issue(zUInt32 index) const {
        return static_cast<zVXMappedIssue*>(issues_.get(index));
    }

private:
    zString name_;
    zDynamicArray issues_;
};
