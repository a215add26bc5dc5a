#pragma once
// One page of one article on which a search found hits, or an article whose
// title matched. The results of one article in one run share a hit counter
// holding the sum of their hits; the last result to go frees it.

#include <cstddef>
#include <cstdint>

#include "foundation/object.h"
#include "foundation/string.h"

class zVXMappedIssue;
class zVXSearchIndexEntry;

class zVXSearchResult final : public zObjectBase {
public:
    static constexpr int class_id = 18021;

    // A new shared counter at 0; the results free it (release_hit_counter).
    static zUInt32* new_hit_counter();
    // Frees a counter that no result took.
    static void release_hit_counter(zUInt32* counter);

    // A run makes tens of thousands of results and the next run deletes them
    // all: they and their counters come from blocks of many, each block freed
    // when the last object in it goes, so neither costs a heap call apiece.
    // A result and a counter are deleted on the thread that made them.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // The blocks this thread has taken from the heap since it started: what
    // tests bound the heap work of a run by.
    static std::uint64_t blocks_made();

    // The key is issue number x 512 + page. The caller adds the hits to the
    // counter after making the result.
    zVXSearchResult(zVXMappedIssue* issue, zVXSearchIndexEntry* article, zUInt32* article_hits,
                    zUInt32 hits, zUInt32 page);
    zVXSearchResult(const zVXSearchResult&) = delete;
    zVXSearchResult& operator=(const zVXSearchResult&) = delete;
    // Takes its hits off the shared counter and frees the counter at 0.
    ~zVXSearchResult() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Refused for every argument ("zVXSearchResult - data in new_instance not
    // allocated"): a copy would share the counter without a share in its count.
    zObjectBase* new_instance(int copy) const override;

    zVXMappedIssue* get_issue() const { return issue_; }
    zVXSearchIndexEntry* get_article() const { return article_; }
    // The article's total over all its results of the run.
    zUInt32 get_article_hits() const { return article_hits_ ? *article_hits_ : 0; }
    zUInt32* get_article_hit_counter() const { return article_hits_; }
    zUInt32 get_hits() const { return hits_; }
    zUInt32 get_page() const { return page_; }
    zUInt32 get_key() const { return key_; }

    static zUInt32 make_key(zUInt32 issue_number, zUInt32 page) {
        return issue_number * 512u + page;
    }

private:
    zVXMappedIssue* issue_;
    zVXSearchIndexEntry* article_;
    zUInt32* article_hits_;
    zUInt32 hits_;
    zUInt32 page_;
    zUInt32 key_;
};
