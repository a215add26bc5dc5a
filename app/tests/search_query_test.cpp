/*
 * Checks how the search dialog's choices become a request, how a session runs that request on the
 * engine, and how the query history is kept. A request goes into the session's run with the open
 * document and a set of hooks: one hook receives the parsed query, another is called back during
 * the search, and the outcome, messages and results are read from the session afterwards. The
 * expected results come from the same engine run directly or from the phrases planted in the
 * index. Because the session and the direct runs share one engine and its current query, a
 * session's rows and parsed text are taken before the engine is used again. The stop tests act
 * from inside the callback, while the run is still in progress.
 */
#include "app/search_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/tests/search_test_support.h"
#include "foundation/exceptions.h"
#include "gadgets/drop_down.h"

namespace {

using search_test::Document;
using search_test::EngineHarness;
using search_test::Row;
using search_test::rows_of;

// ---- the request's pieces

TEST(VXSearchRequest, ModeComesFromTheRadioUnlessAdvanced) {
    // Without the advanced choice, radios 0, 1 and 2 mean any words, all words and exact phrase.
    // With it the radio is ignored, which is why radios 0 and 2 both give the boolean mode.
    struct Case {
        bool advanced;
        int radio;
        int mode;
    } cases[] = {
        {false, 0, zVXSearchEngine::mode_any_words},    {false, 1, zVXSearchEngine::mode_all_words},
        {false, 2, zVXSearchEngine::mode_exact_phrase}, {true, 0, zVXSearchEngine::mode_boolean},
        {true, 2, zVXSearchEngine::mode_boolean},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx_search_mode(c.advanced, c.radio), c.mode) << c.advanced << " " << c.radio;
}

// Text that isn't a number above zero falls back to 10, as "0", "-4", "abc" and the empty text
// show. Outside advanced mode the text isn't used at all, so "3" gives 10 there.
TEST(VXSearchRequest, NearCountIsAPositiveNumberInAdvancedModeElseTen) {
    struct Case {
        bool advanced;
        const char* text;
        zUInt32 near;
    } cases[] = {
        {true, "3", 3},    {true, "25", 25}, {true, "0", 10},  {true, "-4", 10},
        {true, "abc", 10}, {true, "", 10},   {false, "3", 10}, {false, "0", 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx_near_count(c.advanced, zString(c.text)), c.near)
            << c.advanced << " '" << c.text << "'";
}

TEST(VXSearchRequest, ProgressAndFoundTexts) {
    // The first argument is the issues left and the second the pages found; two different numbers
    // make a swap visible.
    EXPECT_STREQ(
        vx_search_progress_text(12, 345).c_str(),
        "Searching...\n12 issues remaining to search.\nFound matches on 345 pages so far.");
    EXPECT_STREQ(vx_search_found_text(7).c_str(), "Found matches on 7 pages.");
}

// ---- searches over the tiny index

class SearchSessionTest : public EngineHarness {
protected:
    void SetUp() override {
        EngineHarness::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before the folder it prepares is used.
        if (HasFatalFailure()) return;
        // Whatever isn't of the kind "word" is filed as a phrase, so a further kind in the ground
        // truth would land among the phrases.
        for (const search_test::Planted& p : search_test::ground_truth(folder))
            (p.kind == "word" ? words : phrases).push_back(p);
        // The tests index words[0] and phrases[0] without looking, so the sizes are settled here.
        ASSERT_GE(words.size(), 2u);
        ASSERT_GE(phrases.size(), 1u);
    }

    // What the engine itself gives for the same search, run directly.
    std::vector<Row> engine_rows(const std::string& text, int mode, zUInt32 near,
                                 zVXSearchConstraint& constraint, bool in_text, bool in_titles,
                                 zUInt32 max) {
        // The query is set on the engine first and run then works on it, so this call replaces
        // whatever query the session left there.
        engine->parse_query(zString(text.c_str()), mode);
        zUInt32 remaining = 0;
        return rows_of(engine->run(remaining, near, constraint, in_text, in_titles, max));
    }

    std::vector<search_test::Planted> words;
    std::vector<search_test::Planted> phrases;
};

TEST_F(SearchSessionTest, EachModeAndRangeGivesTheEnginesOwnResults) {
    // Words that many pages hold, so that most searches find something.
    const std::vector<std::string> common = search_test::words_by_frequency(*engine);
    // The words at places 30 and 31 are used below, so a shorter list has to end the test here.
    ASSERT_GE(common.size(), 40u);
    const std::string w1 = common[30], w2 = common[31], phrase = phrases[0].query;
    const zUInt32 first = engine->get_issue(0)->get_issue_number();
    // The first issue's own label serves below as the name of a range, which gives the table a
    // search over a single issue whatever the index holds.
    zString first_label;
    engine->get_issue(0)->issue_short_label(first_label);

    struct Case {
        std::string text;
        bool advanced;
        int radio;
        std::string near_text;
        std::string constraint;
        bool in_text, in_titles;
        zUInt32 max;
        int mode;      // what the engine must be asked
        zUInt32 near;  // likewise
    };
    // The near text and the expected near count differ on purpose in places: the first row types
    // "3" outside advanced mode and must search with 10, a boolean row with "0" also gets 10, and
    // the one with "40" keeps 40. The mode column is written out as a number, so that it doesn't
    // depend on the function that fills the request.
    const std::vector<Case> cases = {
        {w1 + " " + w2, false, 0, "3", "All Issues", true, false, 100000, 0, 10},
        {w1 + " " + w2, false, 1, "", "All Issues", true, false, 100000, 1, 10},
        {"\"" + phrase + "\"", false, 2, "", "All Issues", true, false, 100000, 2, 10},
        {phrase, false, 2, "", "CD 1 (1-80 & QVN)", true, false, 100000, 2, 10},
        {w1 + " AND " + w2, true, 1, "10", "All Issues", true, false, 100000, 3, 10},
        {w1 + " or " + w2, true, 0, "", "CD 1 (1-80 & QVN)", true, false, 100000, 3, 10},
        {w1 + " NEAR " + w2, true, 1, "40", "All Issues", true, false, 100000, 3, 40},
        {w1 + " near " + w2, true, 1, "0", "All Issues", true, false, 100000, 3, 10},
        {"not " + w1, true, 1, "", "1976 (1 - 4)", true, false, 100000, 3, 10},
        {w1, false, 1, "", "1976 (1 - 4)", true, false, 100000, 1, 10},
        {words[0].query, false, 1, "", "All Issues", true, false, 100000, 1, 10},
        {w1 + " " + w2, false, 0, "", "CD 2 (81 - 140)", true, false, 100000, 0, 10},
        {w1 + " " + w2, false, 0, "", "QVN (101 - 202)", true, false, 100000, 0, 10},
        {w1 + " " + w2, false, 0, "", first_label.c_str(), true, false, 100000, 0, 10},
        {w1 + " " + w2, false, 0, "", "All Issues", false, true, 100000, 0, 10},
        {w1 + " " + w2, false, 0, "", "All Issues", true, true, 100000, 0, 10},
        {w1 + " " + w2, false, 0, "", "All Issues", true, false, 1, 0, 10},
        {w1, false, 1, "", "Current Issue", true, false, 100000, 1, 10},
    };
    // The open document is the first issue. It is passed with each row, but it matters to the
    // "Current Issue" row, whose range must come out as just that issue.
    Document document(search_test::document_path_of(first));
    zVXSearchSession session(*engine);
    // Counts the rows that found something. Some rows may rightly find nothing, so an empty result
    // is no failure by itself, but at least 12 of the 18 must have hits.
    int with_hits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.constraint);
        zVXSearchConstraint* constraint = constraint_named(c.constraint);
        ASSERT_NE(constraint, nullptr);
        zVXSearchRequest request;
        request.text = zString(c.text.c_str());
        request.mode = vx_search_mode(c.advanced, c.radio);
        request.constraint = constraint;
        request.near_count = vx_near_count(c.advanced, zString(c.near_text.c_str()));
        request.search_text = c.in_text;
        request.search_titles = c.in_titles;
        request.max_results = c.max;
        zString parsed;
        zVXSearchSession::Hooks hooks;
        hooks.parsed = [&](const zString& text) { parsed = text; };
        ASSERT_EQ(session.run(request, &document, hooks), zVXSearchOutcome::searched);
        EXPECT_FALSE(session.is_running());
        EXPECT_EQ(session.get_remaining(), 0u);
        // The rows are copied out now, because the comparison below parses and runs on the same
        // engine.
        const std::vector<Row> got = rows_of(session.get_results());

        // The range is read after the run, since it is the run that puts the open issue into
        // "Current Issue"; read earlier, that range could be empty or hold another issue.
        std::set<zUInt32> in_range;
        for (zUInt32 i = 0; i < constraint->get_issue_count(); ++i)
            in_range.insert(constraint->get_issue(i)->get_issue_number());
        for (const Row& row : got) EXPECT_TRUE(in_range.count(std::get<0>(row)));
        if (c.constraint == "Current Issue") {
            EXPECT_EQ(in_range, std::set<zUInt32>{first});
        }
        // A limit of 1 must give exactly one row: none would mean the search stopped too early,
        // two that the limit was passed.
        if (c.max == 1) {
            EXPECT_EQ(got.size(), 1u);
        }
        if (!got.empty()) ++with_hits;

        // The hook's text must equal what the engine reports after parsing the same text in the
        // mode the table names, so a wrong mode in the request can show here even when the rows
        // agree.
        zString expected_parsed;
        engine->parse_query(request.text, c.mode);
        engine->get_query_text(expected_parsed);
        EXPECT_STREQ(parsed.c_str(), expected_parsed.c_str());
        EXPECT_EQ(got,
                  engine_rows(c.text, c.mode, c.near, *constraint, c.in_text, c.in_titles, c.max));
    }
    // The table means something only when most searches find pages.
    EXPECT_GE(with_hits, 12);
}

// Compares sets of the first two fields of each row with the planted places. Equality works in
// both directions: a planted page that is missed fails the test, and so does a page found where
// nothing was planted. The order of the results plays no part.
TEST_F(SearchSessionTest, APlantedPhraseIsFoundOnExactlyItsPages) {
    zVXSearchSession session(*engine);
    int checked = 0;
    for (const search_test::Planted& p : phrases) {
        SCOPED_TRACE(p.query);
        zVXSearchRequest request;
        request.text = zString(p.query.c_str());
        request.mode = vx_search_mode(false, zVXSearchEngine::mode_exact_phrase);
        request.constraint = constraint_named("All Issues");
        // The limit is set far above what the tiny index can give, so that it can't cut pages off
        // and make the sets differ.
        request.max_results = 1000000;
        ASSERT_EQ(session.run(request, nullptr, {}), zVXSearchOutcome::searched);
        std::set<std::pair<zUInt32, zUInt32>> found;
        for (const Row& row : rows_of(session.get_results()))
            found.emplace(std::get<0>(row), std::get<1>(row));
        const std::set<std::pair<zUInt32, zUInt32>> truth(p.places.begin(), p.places.end());
        EXPECT_EQ(found, truth);
        ++checked;
    }
    EXPECT_GE(checked, 1);
}

// An open manual, a document with an empty path and no document at all must give the same outcome,
// and the range must stay empty. The same request is then run with an indexed issue open, which
// shows that the range is worked out anew at each run and that a failed attempt doesn't spoil the
// next.
TEST_F(SearchSessionTest, CurrentIssueNeedsAnIndexedIssueOpen) {
    zVXSearchSession session(*engine);
    zVXSearchRequest request;
    request.text = zString(words[0].query.c_str());
    request.constraint = constraint_named("Current Issue");
    const Document manual("Mags/Manual.pdf");
    const Document nothing("");
    EXPECT_EQ(session.run(request, &manual, {}), zVXSearchOutcome::no_current_issue);
    EXPECT_EQ(session.run(request, &nothing, {}), zVXSearchOutcome::no_current_issue);
    EXPECT_EQ(session.run(request, nullptr, {}), zVXSearchOutcome::no_current_issue);
    EXPECT_EQ(request.constraint->get_issue_count(), 0u);
    EXPECT_FALSE(session.is_running());

    // An issue opened later is searched, and only it.
    const zUInt32 last = engine->get_issue(engine->get_issue_count() - 1)->get_issue_number();
    const Document issue(search_test::document_path_of(last));
    EXPECT_EQ(session.run(request, &issue, {}), zVXSearchOutcome::searched);
    ASSERT_EQ(request.constraint->get_issue_count(), 1u);
    EXPECT_EQ(request.constraint->get_issue(0)->get_issue_number(), last);
    for (const Row& row : rows_of(session.get_results())) EXPECT_EQ(std::get<0>(row), last);
}

// The request's text is left at its default, which is empty. The run has to end before the parsed
// hook is called, so the counter stays at 0.
TEST_F(SearchSessionTest, AnEmptyQueryDoesNotSearch) {
    zVXSearchSession session(*engine);
    zVXSearchRequest request;
    request.constraint = constraint_named("All Issues");
    int parsed = 0;
    zVXSearchSession::Hooks hooks;
    hooks.parsed = [&](const zString&) { ++parsed; };
    EXPECT_EQ(session.run(request, nullptr, hooks), zVXSearchOutcome::empty_query);
    EXPECT_EQ(parsed, 0);
}

// A query may be repaired and searched or turned down, and either is accepted. One that is turned
// down must leave a message and no found pages; one that is searched must have handed the engine's
// own text to the hook. The outcomes for an empty query, a missing issue or a refused run would
// fail the test.
TEST_F(SearchSessionTest, MalformedQueriesSearchNothingAndShowTheParsersText) {
    const std::string w = words[0].query;
    struct Case {
        std::string text;
        int mode;
    } cases[] = {
        {"AND", 3},
        {"NOT", 3},
        {"or or or", 3},
        {w + " AND", 3},
        {"NEAR " + w, 3},
        {"\"", 3},
        {"\"\"\"", 0},
        {"\"" + w, 1},
        {"?!.,;:-", 2},
        {"zzqqxx", 1},
        {"\"zzqqxx " + w + "\"", 0},
        {std::string(5000, '"'), 3},
        {[] {
             // Builds 12000 characters of nothing but "not", 3000 times over. Like the 5000 quotes
             // above, it checks that a very long bad query still ends in an ordinary outcome.
             std::string s;
             for (int i = 0; i < 3000; ++i) s += "not ";
             return s;
         }(),
         3},
    };
    // One session serves all the cases, so a query that was turned down must not keep the
    // following one from running.
    zVXSearchSession session(*engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        zVXSearchRequest request;
        request.text = zString(c.text.c_str());
        request.mode = c.mode;
        request.constraint = constraint_named("All Issues");
        // Starts with a text that no case expects, so that a search whose hook was not called
        // fails the comparison below.
        zString parsed("unset");
        zVXSearchSession::Hooks hooks;
        hooks.parsed = [&](const zString& text) { parsed = text; };
        const zVXSearchOutcome outcome = session.run(request, nullptr, hooks);
        ASSERT_TRUE(outcome == zVXSearchOutcome::searched ||
                    outcome == zVXSearchOutcome::bad_query);
        if (outcome == zVXSearchOutcome::bad_query) {
            EXPECT_FALSE(session.get_message().is_empty());
            EXPECT_EQ(session.get_found_count(), 0u);
            continue;
        }
        zString expected;
        // The engine is asked without parsing again: it still holds the query that the session
        // gave it.
        engine->get_query_text(expected);
        EXPECT_STREQ(parsed.c_str(), expected.c_str());
    }
}

// ---- stopping and re-entry, driven from the engine's own pump

class SearchStopTest : public SearchSessionTest {
protected:
    // A clock that has always moved on by a second, so the engine pumps after every issue.
    zVXSearchPump pump_every_issue(std::function<void()> pump) {
        zVXSearchPump p;
        // Each reading adds 1000, so two readings in a row always lie a full step apart and no
        // test has to wait for real time. The lambda uses the fixture's counter, so the pump must
        // not outlive the test.
        p.clock = [this] { return now += 1000; };
        p.pump = std::move(pump);
        return p;
    }
    // Any of two frequent words is enough for a match, so the hits are spread over many issues and
    // a run stopped early has found fewer pages than a full one.
    zVXSearchRequest all_issues_request() {
        zVXSearchRequest request;
        const std::vector<std::string> common = search_test::words_by_frequency(*engine);
        request.text = zString((common[30] + " " + common[31]).c_str());
        request.mode = zVXSearchEngine::mode_any_words;
        request.constraint = constraint_named("All Issues");
        request.max_results = 1000000;
        return request;
    }
    std::uint32_t now = 0;
};

TEST_F(SearchStopTest, StopInThePumpEndsTheRunAfterTheCurrentIssueKeepingItsPages) {
    zVXSearchSession session(*engine);
    const zVXSearchRequest request = all_issues_request();
    const zUInt32 issues = request.constraint->get_issue_count();
    ASSERT_GE(issues, 3u);

    // Unstopped, for comparison.
    ASSERT_EQ(session.run(request, nullptr, {}), zVXSearchOutcome::searched);
    const std::vector<Row> all = rows_of(session.get_results());

    // Stopped in the pump after the first issue that found something.
    int pumps = 0;
    // Also serves as the mark that the stop has been made: once it isn't 0, the pump returns
    // early.
    zUInt32 found_at_stop = 0;
    zUInt32 remaining_at_stop = 0;
    zVXSearchSession::Hooks hooks;
    hooks.pump = pump_every_issue([&] {
        ++pumps;
        EXPECT_TRUE(session.is_running());
        if (session.get_found_count() == 0 || found_at_stop != 0) return;
        // Both counts are taken before stop, which sets the remaining count to 0 at once, although
        // the engine has not yet left its run.
        remaining_at_stop = session.get_remaining();
        found_at_stop = session.get_found_count();
        EXPECT_TRUE(session.stop());
        EXPECT_EQ(session.get_remaining(), 0u);
    });
    ASSERT_EQ(session.run(request, nullptr, hooks), zVXSearchOutcome::searched);
    ASSERT_GT(found_at_stop, 0u);
    EXPECT_GT(remaining_at_stop, 0u);
    const std::vector<Row> kept = rows_of(session.get_results());
    // No page may be added once stop has been called, so the final size equals the count seen in
    // the pump.
    EXPECT_EQ(kept.size(), found_at_stop);
    // With 10 issues and 8 still counted as remaining at the stop, 10 - 8 + 1 = 3 pumps are
    // expected. The pump that stops the run is thus also the last one.
    EXPECT_EQ(pumps, static_cast<int>(issues - remaining_at_stop) + 1);
    // The pages kept are the first ones an unstopped run finds.
    ASSERT_LT(kept.size(), all.size());
    // Comparing from the start of both lists needs the full list to be at least as long as the
    // kept one, which the check before this makes certain.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
    EXPECT_STREQ(vx_search_found_text(session.get_found_count()).c_str(),
                 ("Found matches on " + std::to_string(kept.size()) + " pages.").c_str());
    EXPECT_FALSE(session.is_running());
    // With no run in progress there is nothing to stop, and stop says so by returning false.
    EXPECT_FALSE(session.stop());
}

// The session must judge by whether the engine is inside a run and not by the remaining count,
// which stop has already set to 0. A nested run let through at that point would use the engine
// while the outer search is still on its stack.
TEST_F(SearchStopTest, ASearchFromInsideTheRunIsRefusedAlsoAfterStop) {
    zVXSearchSession session(*engine);
    const zVXSearchRequest request = all_issues_request();
    zVXSearchRequest other = request;
    other.text = zString(words[0].query.c_str());
    // The nested outcomes are collected and compared as a list after the run, so a pump that came
    // too seldom fails the test as well.
    std::vector<zVXSearchOutcome> nested;
    int pumps = 0;
    zVXSearchSession::Hooks hooks;
    hooks.pump = pump_every_issue([&] {
        ++pumps;
        if (pumps == 1) {
            nested.push_back(session.run(other, nullptr, {}));
        } else if (pumps == 2) {
            // Stop zeroes the remaining count, but the engine is still inside its run.
            EXPECT_TRUE(session.stop());
            // A second stop in the same run still returns true, because the run has not ended yet.
            EXPECT_TRUE(session.stop());
            nested.push_back(session.run(other, nullptr, {}));
        }
    });
    // A stopped run reports the same outcome as one that went through to the end; stopping has no
    // outcome of its own.
    ASSERT_EQ(session.run(request, nullptr, hooks), zVXSearchOutcome::searched);
    EXPECT_EQ(nested, (std::vector<zVXSearchOutcome>{zVXSearchOutcome::refused,
                                                     zVXSearchOutcome::refused}));
    EXPECT_EQ(pumps, 2);
    // The outer run's results are whole: every one points at a live issue of the range.
    for (const Row& row : rows_of(session.get_results())) EXPECT_NE(std::get<0>(row), 0u);

    // Once the run is over a new search goes ahead.
    EXPECT_EQ(session.run(other, nullptr, {}), zVXSearchOutcome::searched);
}

// The exception passes out through run to the caller, and on its way the session must clear its
// running state and its remaining count. If it didn't, the last search here would be refused and
// the session could not be used again.
TEST_F(SearchStopTest, AnExceptionFromThePumpLeavesNoSearchRunning) {
    zVXSearchSession session(*engine);
    zVXSearchSession::Hooks hooks;
    hooks.pump = pump_every_issue([] { throw zSimpleEx(zString("handler failed"), 3); });
    EXPECT_THROW(session.run(all_issues_request(), nullptr, hooks), zSimpleEx);
    EXPECT_FALSE(session.is_running());
    EXPECT_EQ(session.get_remaining(), 0u);
    EXPECT_EQ(session.run(all_issues_request(), nullptr, {}), zVXSearchOutcome::searched);
}

// ---- the query history

class SearchHistoryTest : public gadget_test::GadgetHarness {};

// A new query goes on top and the list is cut to the size: "D" on A, B, C with size 3 gives D, A,
// B. A query already listed changes no order, and the list is still cut, so "C" on A to E gives A,
// B, C. A size of 0 still keeps the newest query.
TEST_F(SearchHistoryTest, ANewQueryGoesOnTopAndTheOldestGoesAfterTheDuplicateCheck) {
    struct Case {
        std::vector<std::string> before;
        std::string query;
        int size;
        std::vector<std::string> after;
    } cases[] = {
        {{"A", "B", "C"}, "D", 3, {"D", "A", "B"}},
        {{"A", "B", "C"}, "A", 3, {"A", "B", "C"}},
        // The oldest query repeated keeps its place instead of being dropped and put back.
        {{"A", "B", "C"}, "C", 3, {"A", "B", "C"}},
        {{"A", "B", "C"}, "B", 3, {"A", "B", "C"}},
        {{}, "A", 3, {"A"}},
        {{"A"}, "B", 1, {"B"}},
        {{"A"}, "A", 1, {"A"}},
        {{"A", "B"}, "C", 0, {"C"}},
        // A history longer than the size (loaded from the file) is cut down.
        {{"A", "B", "C", "D", "E"}, "C", 3, {"A", "B", "C"}},
        {{"A", "B", "C", "D", "E"}, "F", 3, {"F", "A", "B"}},
        // Queries differing in case or quotes are different queries.
        {{"a", "\"a b\""}, "A", 3, {"A", "a", "\"a b\""}},
        {{"a", "\"a b\""}, "a b", 3, {"a b", "a", "\"a b\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + " size " + std::to_string(c.size));
        auto* line = add(search_test::make_history_line());
        for (const std::string& item : c.before) line->append(new zString(item.c_str()));
        vx_add_to_history(*line, zString(c.query.c_str()), c.size);
        EXPECT_EQ(search_test::items_of(*line), c.after);
        // The line is taken out of the window before it is deleted, so the window isn't left with
        // a pointer to a deleted gadget, and the next case starts with a line of its own.
        window().remove_drawable(line);
        delete line;
    }
}

}  // namespace
