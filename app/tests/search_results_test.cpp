/*
 * Checks how search results are labelled and how the results list sorts, prints and replaces its
 * rows. The label test needs only a table of issue and page numbers. The other tests share a
 * fixture that runs one search and shows its results in a list, so the engine's result array is
 * the reference for the rows. For sorting, the rows are copied into plain values and judged by
 * comparisons written here, apart from the list's own.
 */
#include "app/search_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/search_query.h"
#include "app/tests/search_test_support.h"
#include "archive/search_result.h"

namespace {

// Issue numbers above 100000 print as N and the remainder, so 100202 gives N202. The rows for
// issues 14, 50 and 250 number the first two pages apart, as i and ii, and start again at 1 from
// the third, so page 5 of issue 50 prints as 3. Issue 13 and below and the N issues keep the page
// number unchanged; the rows for 13 and 14 pin that boundary.
TEST(VXSearchResultLabel, IssueAndPageAsTheArchivePrintsThem) {
    struct Case {
        zUInt32 issue, page;
        const char* label;
    } cases[] = {
        {100202, 7, " N202:7"}, {100101, 1, " N101:1"}, {100001, 3, " N1:3"}, {50, 1, " 50:i"},
        {50, 2, " 50:ii"},      {50, 5, " 50:3"},       {14, 3, " 14:1"},     {250, 100, " 250:98"},
        {13, 1, " 13:1"},       {13, 2, " 13:2"},       {9, 5, " 9:5"},       {1, 1, " 1:1"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(vx_result_label(c.issue, c.page).c_str(), c.label) << c.issue << ":" << c.page;
}

// The list over real results of the tiny index: two planted words, text and
// titles, so that rows share articles, tie on counts and repeat keys.
class SearchResultsListTest : public search_test::EngineHarness {
protected:
    void SetUp() override {
        EngineHarness::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the engine must
        // not be used before this check.
        if (HasFatalFailure()) return;
        const std::vector<std::string> words = search_test::words_by_frequency(*engine);
        ASSERT_GE(words.size(), 60u);
        zVXSearchSession session(*engine);
        zVXSearchRequest request;
        request.text = zString((words[40] + " " + words[50] + " " + words[60]).c_str());
        request.mode = zVXSearchEngine::mode_any_words;
        request.constraint = constraint_named("All Issues");
        request.search_titles = true;
        request.max_results = 1000000;
        ASSERT_EQ(session.run(request, nullptr, {}), zVXSearchOutcome::searched);
        // The sorting test needs neighbours to compare and another test selects row 2, so a search
        // with few results would prove little.
        ASSERT_GE(engine->get_results().length(), 10u);
        list = add(new zVXSearchResultsList);
        list->layout(20, 20, 260, 150);
        list->show_results(engine->get_results());
    }

    zVXSearchResultsList* list = nullptr;
};

// A row's values for checking an order without the list's compares.
struct Values {
    // Signed 64-bit fields take the unsigned 32-bit hit counts without narrowing, which the braces
    // in values_of would not allow.
    std::int64_t article_hits, hits, issue, page;
    std::string title;  // A-Z folded
};

// Folds only the ASCII capitals, without regard to the locale; other bytes stay as they are and
// compare by value. The returned braces rely on the order of the fields in Values.
Values values_of(const zVXSearchResult& r) {
    std::string title = r.get_article()->get_title().c_str();
    for (char& ch : title)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return {r.get_article_hits(), r.get_hits(), r.get_issue()->get_issue_number(), r.get_page(),
            title};
}

TEST_F(SearchResultsListTest, EachColumnSortsBothWaysWithReadingOrderForTies) {
    using Key = std::function<int(const Values&, const Values&)>;
    auto cmp = [](auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); };
    // Issue first, then page: page 9 of issue 14 comes before page 1 of issue 50.
    auto reading = [cmp](const Values& a, const Values& b) {
        if (int c = cmp(a.issue, b.issue)) return c;
        return cmp(a.page, b.page);
    };
    struct Case {
        zVXSearchResultsList::Column column;
        int order;
        Key key;
    };
    // Order 0 is ascending and 1 descending. A descending count or title swaps its arguments, but
    // ties still go to reading(a, b): with equal counts, issue 14 stands before issue 50 in both
    // directions. Only issue_page turns the reading order itself round.
    const std::vector<Case> cases = {
        {zVXSearchResultsList::article_hits, 0,
         [&](const Values& a, const Values& b) {
             if (int c = cmp(a.article_hits, b.article_hits)) return c;
             if (int c = cmp(a.hits, b.hits)) return c;
             return reading(a, b);
         }},
        {zVXSearchResultsList::article_hits, 1,
         [&](const Values& a, const Values& b) {
             if (int c = cmp(b.article_hits, a.article_hits)) return c;
             if (int c = cmp(b.hits, a.hits)) return c;
             return reading(a, b);
         }},
        {zVXSearchResultsList::page_hits, 0,
         [&](const Values& a, const Values& b) {
             if (int c = cmp(a.hits, b.hits)) return c;
             if (int c = cmp(a.article_hits, b.article_hits)) return c;
             return reading(a, b);
         }},
        {zVXSearchResultsList::page_hits, 1,
         [&](const Values& a, const Values& b) {
             if (int c = cmp(b.hits, a.hits)) return c;
             if (int c = cmp(b.article_hits, a.article_hits)) return c;
             return reading(a, b);
         }},
        {zVXSearchResultsList::article, 0,
         [&](const Values& a, const Values& b) {
             if (int c = cmp(a.title, b.title)) return c;
             return reading(a, b);
         }},
        {zVXSearchResultsList::article, 1,
         [&](const Values& a, const Values& b) {
             if (int c = cmp(b.title, a.title)) return c;
             return reading(a, b);
         }},
        {zVXSearchResultsList::issue_page, 0, reading},
        {zVXSearchResultsList::issue_page, 1,
         [&](const Values& a, const Values& b) { return reading(b, a); }},
    };
    // Every column twice in a row, and back again: focusing a column must not
    // step past the order asked for.
    for (int round = 0; round < 2; ++round) {
        // Neighbouring cases share a column, so the second sort_by of each pair meets a column
        // that already has the focus, and the second round starts by coming back from issue_page.
        for (const Case& c : cases) {
            SCOPED_TRACE("column " + std::to_string(c.column) + " order " +
                         std::to_string(c.order));
            list->sort_by(c.column, c.order);
            EXPECT_EQ(list->get_focus_column_index(), static_cast<int>(c.column));
            EXPECT_EQ(list->get_result_column(c.column)->get_sort_order(), c.order);
            // Sorting must neither lose nor add a row; the loop below reads rows up to this count.
            ASSERT_EQ(list->get_count(), static_cast<int>(engine->get_results().length()));
            int strict = 0;
            for (int i = 0; i + 1 < list->get_count(); ++i) {
                // Comparing neighbours is enough, since an order that holds for each adjacent pair
                // holds for the whole list. Zero is allowed for rows with equal keys.
                const int c3 =
                    c.key(values_of(*list->get_result(i)), values_of(*list->get_result(i + 1)));
                EXPECT_LE(c3, 0) << "rows " << i << " and " << i + 1;
                // Counts the pairs that are really in order rather than equal. With 10 rows there
                // are 9 pairs, and at least 6 of them must differ to pass the check after the
                // loop.
                strict += c3 < 0;
            }
            // Not an order that the data leaves untested.
            EXPECT_GT(strict, list->get_count() / 2);
        }
    }
}

TEST_F(SearchResultsListTest, ThePageWithMostHitsComesFirstByPageHitsDescending) {
    list->sort_by(zVXSearchResultsList::page_hits, zVXSearchResultsList::descending);
    zUInt32 most = 0;
    for (zUInt32 i = 0; i < engine->get_results().length(); ++i)
        most = std::max(most, engine->get_result(i)->get_hits());
    // Compares the count and not the result itself, because several pages may tie for the most
    // hits.
    EXPECT_EQ(list->get_result(0)->get_hits(), most);
}

TEST_F(SearchResultsListTest, CellsShowTheCountsTheTitleAndTheLabel) {
    EXPECT_EQ(list->get_column_count(), 4);
    const zVXSearchResult& r = *list->get_result(0);
    auto cell = [&](zVXSearchResultsList::Column c) {
        return std::string(list->get_result_column(c)->item_text(r).c_str());
    };
    // Both count cells start with a blank, as the labels do, so 7 hits print as " 7"; the title
    // cell has none.
    EXPECT_EQ(cell(zVXSearchResultsList::article_hits), " " + std::to_string(r.get_article_hits()));
    EXPECT_EQ(cell(zVXSearchResultsList::page_hits), " " + std::to_string(r.get_hits()));
    EXPECT_EQ(cell(zVXSearchResultsList::article), r.get_article()->get_title().c_str());
    EXPECT_EQ(cell(zVXSearchResultsList::issue_page),
              vx_result_label(r.get_issue()->get_issue_number(), r.get_page()).c_str());
}

TEST_F(SearchResultsListTest, LayoutGivesTheArticleColumnWhatTheOthersLeave) {
    list->layout(5, 6, 300, 120);
    // The fixed columns take 40 + 28 + 45 = 113, which leaves the article column 187 of the 300.
    const int widths[] = {40, 28, 300 - 113, 45};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(list->get_column(c)->get_width(), widths[c]);
    EXPECT_EQ(list->get_result_column(zVXSearchResultsList::article_hits)->get_compare_count(), 2);
}

TEST_F(SearchResultsListTest, NewResultsReplaceTheRowsAndTheSelection) {
    list->select(2);
    // Without a selection to begin with, the null checks below would pass for the wrong reason.
    ASSERT_NE(list->get_first_selected(), nullptr);
    zDynamicArray none;
    list->show_results(none);
    EXPECT_EQ(list->get_count(), 0);
    EXPECT_EQ(list->get_first_selected(), nullptr);
    // Showing the same results again must not bring the old selection back.
    list->show_results(engine->get_results());
    EXPECT_EQ(list->get_count(), static_cast<int>(engine->get_results().length()));
    EXPECT_EQ(list->get_first_selected(), nullptr);
}

}  // namespace
