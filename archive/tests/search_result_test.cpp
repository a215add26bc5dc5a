#include "archive/search_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/search_index.h"
#include "archive/tests/index_files.h"
#include "foundation/exceptions.h"

namespace {

TEST(VXSearchResult, ResultsOfAnArticleShareOneCounter) {
    const std::string bytes = index_files::issue_record(index_files::small_issue(42));
    zByteReader cursor(bytes.data(), bytes.size());
    zVXMappedIssue issue(cursor);
    zVXSearchIndexEntry* article = issue.get_article(0);
    zUInt32* counter = zVXSearchResult::new_hit_counter();
    EXPECT_EQ(*counter, 0u);
    auto* title = new zVXSearchResult(&issue, article, counter, 2, 1);
    *counter += 2;
    auto* page1 = new zVXSearchResult(&issue, article, counter, 3, 1);
    *counter += 3;
    auto* page2 = new zVXSearchResult(&issue, article, counter, 1, 2);
    *counter += 1;
    EXPECT_EQ(page2->get_article_hits(), 6u);
    EXPECT_EQ(page1->get_hits(), 3u);
    EXPECT_EQ(page2->get_page(), 2u);
    EXPECT_EQ(page2->get_key(), 42u * 512 + 2);
    EXPECT_EQ(title->get_key(), page1->get_key());
    EXPECT_EQ(title->get_issue(), &issue);
    EXPECT_EQ(title->get_article(), article);
    delete title;
    EXPECT_EQ(page1->get_article_hits(), 4u);
    delete page1;
    EXPECT_EQ(page2->get_article_hits(), 1u);
    delete page2;  // frees the counter (LeakSanitizer would see it otherwise)
}

// Thousands of results and counters share a few heap blocks, deleted in any
// order; once all are gone the next ones reuse the block handed out last.
TEST(VXSearchResult, ResultsAndCountersShareBlocks) {
    const std::string bytes = index_files::issue_record(index_files::small_issue(5));
    zByteReader cursor(bytes.data(), bytes.size());
    zVXMappedIssue issue(cursor);
    zVXSearchIndexEntry* article = issue.get_article(0);
    std::vector<zVXSearchResult*> results;
    auto make = [&](zUInt32 n) {
        std::uint64_t before = zVXSearchResult::blocks_made();
        for (zUInt32 i = 0; i < n; ++i) {
            // Two results to a counter, as an article's title and page.
            zUInt32* counter = zVXSearchResult::new_hit_counter();
            for (zUInt32 hits : {i % 7 + 1, 2u}) {
                results.push_back(new zVXSearchResult(&issue, article, counter, hits, 1));
                *counter += hits;
            }
        }
        return zVXSearchResult::blocks_made() - before;
    };
    EXPECT_LE(make(3000), 8u);  // 9000 objects
    for (zUInt32 i = 0; i < results.size(); i += 2)
        EXPECT_EQ(results[i]->get_article_hits(), i / 2 % 7 + 3);
    // Every other result first, then the rest backwards: each counter goes with
    // the second of its results.
    for (zUInt32 i = 0; i < results.size(); i += 2) delete results[i];
    for (zUInt32 i = 1; i < results.size(); i += 2) EXPECT_EQ(results[i]->get_article_hits(), 2u);
    for (zUInt32 i = zUInt32(results.size()); i-- > 1;)
        if (i % 2) delete results[i];
    results.clear();
    EXPECT_EQ(make(500), 0u);
    EXPECT_EQ(results.back()->get_article_hits(), 499u % 7 + 3);
    for (zVXSearchResult* r : results) delete r;
    // A counter no result took goes back on its own.
    zVXSearchResult::release_hit_counter(zVXSearchResult::new_hit_counter());
}

#if defined(__SANITIZE_ADDRESS__)
// A deleted result's slot stays poisoned while its block lives on, so a view
// that keeps a stale result pointer is caught.
TEST(VXSearchResultDeathTest, ADeletedResultCannotBeRead) {
    const std::string bytes = index_files::issue_record(index_files::small_issue(5));
    zByteReader cursor(bytes.data(), bytes.size());
    zVXMappedIssue issue(cursor);
    zUInt32* counter = zVXSearchResult::new_hit_counter();
    auto* kept = new zVXSearchResult(&issue, issue.get_article(0), counter, 1, 1);
    auto* gone = new zVXSearchResult(&issue, issue.get_article(0), counter, 1, 2);
    *counter += 2;
    delete gone;
    EXPECT_DEATH((void)gone->get_page(), "use-after-poison");
    delete kept;
}
#endif

TEST(VXSearchResult, KeysOrderByIssueThenPage) {
    EXPECT_EQ(zVXSearchResult::make_key(100105, 7), 100105u * 512 + 7);
    EXPECT_GT(zVXSearchResult::make_key(100105, 7), zVXSearchResult::make_key(100104, 511));
    EXPECT_GT(zVXSearchResult::make_key(2, 1), zVXSearchResult::make_key(1, 511));
}

TEST(VXSearchResult, CopiesAreRefused) {
    const std::string bytes = index_files::issue_record(index_files::small_issue(3));
    zByteReader cursor(bytes.data(), bytes.size());
    zVXMappedIssue issue(cursor);
    zUInt32* counter = zVXSearchResult::new_hit_counter();
    zVXSearchResult result(&issue, issue.get_article(0), counter, 1, 1);
    *counter += 1;
    for (int copy : {1, 0}) {
        try {
            delete result.new_instance(copy);
            ADD_FAILURE() << "no error";
        } catch (const zSimpleEx& e) {
            EXPECT_STREQ(e.get_message().c_str(),
                         "zVXSearchResult - data in new_instance not allocated");
            EXPECT_EQ(e.get_severity(), 3);
        }
    }
    EXPECT_EQ(result.get_article_hits(), 1u);
    EXPECT_EQ(result.get_class_id(), 18021);
    EXPECT_STREQ(result.get_class_name().c_str(), "zVXSearchResult");
}

}  // namespace
