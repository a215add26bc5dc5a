// The search run over constraints: results per article page and title, the
// shared hit counters, the max limit, the 500 ms pump and Stop, page_has_hits
// and match_highlight.

#include "archive/search_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/constraint.h"
#include "archive/search_engine.h"
#include "archive/word_scan.h"
#include "foundation/pointer_array.h"
#include "query_test_support.h"

namespace {

using query_test::IndexBuilder;

struct Row {
    zUInt32 issue, page, hits, article_hits;
    std::string title;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* out) {
    *out << "{" << r.issue << ":" << r.page << " hits " << r.hits << "/" << r.article_hits << " "
         << r.title << "}";
}

std::vector<Row> rows(const zDynamicArray& results) {
    std::vector<Row> out;
    for (zUInt32 i = 0; i < results.length(); ++i) {
        auto* r = static_cast<zVXSearchResult*>(results.get(i));
        out.push_back({r->get_issue()->get_issue_number(), r->get_page(), r->get_hits(),
                       r->get_article_hits(), r->get_article()->get_title().c_str()});
        EXPECT_EQ(r->get_key(), r->get_issue()->get_issue_number() * 512 + r->get_page());
    }
    return out;
}

class SearchRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Issue 1: article "intro" on pages 1-2, article "fox hunt" from the middle
        // of page 2 to page 3.
        builder.issue({1,
                       {"fox fox fox dog", "dog cat fox hunt", "fox dog"},
                       {{"intro", 0, 1}, {"fox hunt", 6, 2}}});
        builder.issue({2, {"cat", "dog hen"}, {{"cat dog", 0, 1}}});
        builder.issue({3, {"fox", "hen"}, {{"misc", 0, 1}}});
        for (const char* op : {"and", "or", "not", "near"}) builder.word(op);
        engine = builder.load();
        for (zUInt32 i = 0; i < engine->get_issue_count(); ++i) all.add_issue(engine->get_issue(i));
    }

    std::vector<Row> search(const char* query, int mode, bool text = true, bool titles = true,
                            zUInt32 max = 100, zUInt32 near = 10) {
        engine->parse_query(zString(query), mode);
        zUInt32 remaining = 99;
        const zDynamicArray& results = engine->run(remaining, near, all, text, titles, max);
        // Reaching max ends a run with issues still counted as remaining.
        if (results.length() < max) {
            EXPECT_EQ(remaining, 0u);
        }
        return rows(results);
    }

    IndexBuilder builder;
    std::unique_ptr<zVXSearchEngine> engine;
    zVXSearchConstraint all{zString("test")};
};

TEST_F(SearchRunTest, ResultsPerPageAndTitleWithSharedCounters) {
    // Page 2 of "intro" ends where "fox hunt" begins, before its fox.
    std::vector<Row> expected = {
        {1, 1, 3, 3, "intro"},     // fox three times on page 1
        {1, 2, 1, 3, "fox hunt"},  // the title, on the article's first page
        {1, 2, 1, 3, "fox hunt"},  // the article's part of page 2
        {1, 3, 1, 3, "fox hunt"}, {3, 1, 1, 1, "misc"},
    };
    EXPECT_EQ(search("fox", 0), expected);
}

TEST_F(SearchRunTest, BooleanQueriesCountOneHitPerPage) {
    std::vector<Row> expected = {
        {1, 1, 1, 1, "intro"},
        {1, 3, 1, 1, "fox hunt"},
    };
    EXPECT_EQ(search("fox AND dog", 3, true, false), expected);
}

TEST_F(SearchRunTest, FlagsAndMax) {
    EXPECT_EQ(search("fox", 0, false, true), (std::vector<Row>{{1, 2, 1, 1, "fox hunt"}}));
    EXPECT_TRUE(search("fox", 0, false, false).empty());
    EXPECT_EQ(search("fox", 0, true, true, 1), (std::vector<Row>{{1, 1, 3, 3, "intro"}}));
    EXPECT_EQ(search("fox", 0, true, true, 3).size(), 3u);
    EXPECT_TRUE(search("fox", 0, true, true, 0).empty());
}

TEST_F(SearchRunTest, NullTreeFindsNothingAndLeavesRemainingAlone) {
    search("fox", 0);
    engine->parse_query(zString("zebra"), 0);
    zUInt32 remaining = 7;
    EXPECT_EQ(engine->run(remaining, 10, all, true, true, 100).length(), 0u);
    EXPECT_EQ(remaining, 7u);
    for (zUInt32 page = 0; page < 5; ++page) EXPECT_FALSE(engine->page_has_hits(1, page));
}

TEST_F(SearchRunTest, NearReachesIntoThePreviousArticleButNotPastTheEnd) {
    // "hunt" (page 2, second article) is near "cat" of the first article.
    EXPECT_EQ(search("hunt NEAR cat", 3, true, false, 100, 2),
              (std::vector<Row>{{1, 2, 1, 1, "fox hunt"}}));
    EXPECT_TRUE(search("hunt NEAR cat", 3, true, false, 100, 1).empty());
    // "cat" in the first article may not look past its end at "hunt".
    EXPECT_TRUE(search("cat NEAR hunt", 3, true, false, 100, 5).empty());
}

TEST_F(SearchRunTest, PageHasHits) {
    search("fox", 0);
    struct Case {
        zUInt32 issue, page;
        bool expected;
    };
    const Case cases[] = {
        {1, 1, true},
        {1, 2, true},
        {1, 3, true},
        {3, 1, true},
        {2, 1, false},
        {2, 2, false},
        {3, 2, false},
        {0, 1, false},
        {4, 1, false},
        {1, 0, false},
        // issue 1 x 512 + 513 is the key of issue 3 page 1
        {1, 3 * 512 + 1 - 512, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine->page_has_hits(c.issue, c.page), c.expected) << c.issue << ":" << c.page;
}

// ---- the pump and Stop

// A stepped clock and a pump that counts its calls and, like Stop, sets the
// remaining count to 0.
class SearchPumpTest : public SearchRunTest {
protected:
    zVXSearchPump stepped_pump(std::uint32_t start, std::uint32_t step) {
        now = start;
        zVXSearchPump pump;
        pump.clock = [this, step] { return now += step; };
        pump.pump = [this] {
            ++stops;
            remaining = 0;
        };
        return pump;
    }

    std::uint32_t now = 0;
    zUInt32 remaining = 0;
    int stops = 0;
};

TEST_F(SearchPumpTest, StopDuringThePumpEndsAfterTheCurrentIssue) {
    engine->parse_query(zString("fox"), 0);
    std::vector<Row> found =
        rows(engine->run(remaining, 10, all, true, true, 100, stepped_pump(0, 501)));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(remaining, 0u);
    // Issue 1's four results stay; issue 3 was never searched.
    ASSERT_EQ(found.size(), 4u);
    for (const Row& r : found) EXPECT_EQ(r.issue, 1u);
}

TEST_F(SearchPumpTest, NoPumpWithin500Milliseconds) {
    engine->parse_query(zString("fox"), 0);
    std::vector<Row> found =
        rows(engine->run(remaining, 10, all, true, true, 100, stepped_pump(0, 250)));
    // Readings: 250 at the start, 500 after issue 1 (250 passed), 750 after issue
    // 2 (500 passed, not more), 1000 after issue 3 (750 passed): the pump runs
    // only after the last issue.
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(found.size(), 5u);
}

TEST_F(SearchPumpTest, ClockWrapAroundStillPumps) {
    // The start reads 0xFFFFFF00, the end of issue 1 wraps to 0x1F4 + 0x64.
    engine->parse_query(zString("fox"), 0);
    EXPECT_EQ(
        rows(engine->run(remaining, 10, all, true, true, 100, stepped_pump(0xFFFFFF00u - 600, 600)))
            .size(),
        4u);
    EXPECT_EQ(stops, 1);
}

TEST_F(SearchPumpTest, WithoutAPumpTheRunSearchesEveryIssue) {
    engine->parse_query(zString("fox"), 0);
    EXPECT_EQ(rows(engine->run(remaining, 10, all, true, true, 100)).size(), 5u);
    EXPECT_EQ(remaining, 0u);
}

// ---- the work a run does

// Results grow by doubling, not by the array's steps of 8 (which copy the list
// once per 8 results), and never past room for max.
TEST(SearchRunWork, ResultListGrowsInFewSteps) {
    IndexBuilder builder;
    std::vector<std::string> pages(400, "x y");
    builder.issue({1, pages, {{"title", 0, 1}}});
    auto engine = builder.load();
    zVXSearchConstraint all{zString("test")};
    all.add_issue(engine->get_issue(0));
    engine->parse_query(zString("x"), 0);
    zUInt32 remaining = 0;
    std::uint64_t before = zPointerArray::allocations();
    ASSERT_EQ(engine->run(remaining, 10, all, true, true, 1000).length(), 400u);
    // 8, 24, 56, 120, 248, 504.
    EXPECT_LE(zPointerArray::allocations() - before, 6u);
    // A second run reuses the room.
    before = zPointerArray::allocations();
    ASSERT_EQ(engine->run(remaining, 10, all, true, true, 1000).length(), 400u);
    EXPECT_EQ(zPointerArray::allocations() - before, 0u);

    auto fresh = builder.load();
    zVXSearchConstraint again{zString("test")};
    again.add_issue(fresh->get_issue(0));
    fresh->parse_query(zString("x"), 0);
    ASSERT_EQ(fresh->run(remaining, 10, again, true, true, 20).length(), 20u);
    EXPECT_LE(fresh->get_results().capacity(), zDynamicArray::capacity_for(20));
}

// Words of AND, OR and NOT are looked for together in one pass over a page,
// which ends as soon as the words found decide the query.
TEST(SearchRunWork, BooleanWordsTakeOnePassOverThePage) {
    IndexBuilder builder;
    // 40 words: a at 0, b at 9, fillers elsewhere.
    std::string page = "a";
    for (int i = 1; i < 40; ++i) page += i == 9 ? " b" : " f" + std::to_string(i % 5);
    builder.issue({1, {page}, {{"t", 0, 1}}});
    for (int i = 0; i < 10; ++i) builder.word("q" + std::to_string(i));
    for (const char* op : {"and", "or", "not", "near"}) builder.word(op);
    auto engine = builder.load();
    zVXMappedIssue* issue = engine->get_issue(0);
    struct Case {
        const char* query;
        int mode;
        zUInt32 results;
        std::uint64_t compared;
    } cases[] = {
        {"q0 q1 q2 q3 q4 q5 q6 q7 q8 q9", 0, 0, 40},  // ten words, one pass
        {"q0 q1 q2 q3 q4 q5 q6 q7 q8 a", 0, 1, 1},    // decided by the first word
        {"a AND NOT b", 3, 0, 10},                    // decided when b turns up
        {"b AND a", 3, 1, 10},                        // both found by b
        {"q0 OR b AND NOT q1", 3, 1, 40},             // q0 and q1 stay open to the end
    };
    for (const Case& c : cases) {
        engine->parse_query(zString(c.query), c.mode);
        engine->delete_results();
        std::uint64_t before = zVXWordScan::words_compared();
        engine->search_article(engine->get_main_query(), issue, issue->get_article(0),
                               issue->get_word_count(), 10, true, false, 100);
        EXPECT_EQ(engine->get_results().length(), c.results) << c.query;
        EXPECT_EQ(zVXWordScan::words_compared() - before, c.compared) << c.query;
    }
}

// An article's text is looked at in passes that step over pages without
// hits; what stands across a page boundary belongs to neither page, and NEARs
// are found from either operand (the rarer one in the text).
TEST(SearchRunWork, PagesFoundAcrossTheArticleAgreeWithPageByPage) {
    struct Case {
        std::vector<std::string> pages;
        const char* query;
        int mode;
        std::vector<std::pair<zUInt32, zUInt32>> pages_and_hits;
        zUInt32 max = 100;
        std::vector<query_test::TestArticle> articles = {{"t", 0, 1}};
    } cases[] = {
        // A second article from the middle of page 2; one whose first word
        // lies past its first page starts where its words do.
        {{"q x", "x q", "q"}, "q", 0, {{1, 1}, {2, 1}, {3, 1}}, 100, {{"t", 0, 1}, {"u", 3, 2}}},
        {{"q x", "x q", "q"}, "q", 0, {{1, 1}, {2, 1}, {3, 1}}, 100, {{"t", 0, 1}, {"u", 4, 1}}},
        {{"q x", "x q", "q x"}, "q AND NOT x", 3, {{2, 1}}, 100, {{"t", 0, 1}, {"u", 3, 1}}},
        // The phrase stands across pages 1 and 2; z common, then rare.
        {{"z z z z z a b", "c d z"}, "\"b c\" NEAR z", 3, {}},
        {{"b x c x b x c x y a b", "c d z q"}, "\"b c\" NEAR z", 3, {}},
        {{"z z z z a b c", "d z"}, "\"b c\" NEAR z", 3, {{1, 1}}},
        {{"b x c x b x c x y b c", "d z q"}, "\"b c\" NEAR z", 3, {{1, 1}}},
        // One rare right word makes three pages true.
        {{"a x x", "x a z", "a"}, "a NEAR z", 3, {{1, 1}, {2, 1}, {3, 1}}},
        {{"a x x", "x a z", "a"}, "a NEAR z", 3, {{1, 1}, {2, 1}}, 2},
        {{"p", "x", "p q"}, "p AND q", 3, {{3, 1}}},
        {{"p", "x", "p q"}, "p AND NOT q", 3, {{1, 1}}},
        {{"q q", "x", "q"}, "q", 0, {{1, 2}, {3, 1}}},
        {{"q q", "x", "q"}, "q", 0, {{1, 2}}, 1},
        {{"a b a", "b a b"}, "a b", 2, {{1, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        IndexBuilder builder;
        builder.issue({1, c.pages, c.articles});
        for (const char* op : {"and", "or", "not", "near"}) builder.word(op);
        auto engine = builder.load();
        zVXSearchConstraint all{zString("all")};
        all.add_issue(engine->get_issue(0));
        engine->parse_query(zString(c.query), c.mode);
        zUInt32 remaining = 0;
        std::vector<std::pair<zUInt32, zUInt32>> got;
        for (const Row& r : rows(engine->run(remaining, 10, all, true, false, c.max)))
            got.push_back({r.page, r.hits});
        EXPECT_EQ(got, c.pages_and_hits)
            << c.query << " over " << c.pages[0] << " | " << c.pages[1];
    }
}

// ---- match_highlight

TEST(SearchHighlight, MatchesWordsOfTheHighlightTree) {
    IndexBuilder builder;
    builder.word("alpha", 0);  // an id 0 must not stand for unknown words
    builder.issue({1, {"alpha beta gamma and"}, {{"alpha", 0, 1}}});
    auto engine = builder.load();

    EXPECT_FALSE(engine->match_highlight(zString("alpha")));  // no query yet

    struct Case {
        const char* query;
        int mode;
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"alpha", 0, "Alpha!", true},
        {"alpha", 0, "qwerty", false},
        {"alpha", 0, "qwerty zxcv", false},
        {"alpha", 0, "", false},
        {"beta AND NOT gamma", 3, "gamma", true},
        {"beta AND gamma", 3, "and", false},
        {"beta gamma", 2, "beta gamma", true},
        {"beta gamma", 2, "beta, qwerty gamma", false},
        {"\"beta gamma\"", 0, "x BETA gamma.", true},
        {"zzz", 0, "zzz", false},
    };
    for (const Case& c : cases) {
        engine->parse_query(zString(c.query), c.mode);
        EXPECT_EQ(engine->match_highlight(zString(c.text)), c.expected)
            << c.query << " / " << c.text;
    }

    // Only the first 128 tokens count.
    engine->parse_query(zString("beta"), 0);
    std::string text;
    for (int i = 0; i < 128; ++i) text += "qwerty ";
    EXPECT_FALSE(engine->match_highlight(zString((text + "beta").c_str())));
    text.resize(text.size() - 7);
    EXPECT_TRUE(engine->match_highlight(zString((text + "beta").c_str())));
}

}  // namespace
