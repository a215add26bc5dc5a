/*
 * Tests the loading of a search index from two files, VXSearch.symbols and VXSearch.issues, and
 * the lookups made on the loaded engine. Tests write small index files into a temporary directory,
 * build a zVXSearchEngine on it and compare its answers with the data that went in. Damage tests
 * alter chosen bytes and expect an exact error text, while the fuzz tests accept either a clean
 * load or an error with the right prefix. A second fixture runs on a larger generated index and
 * checks the engine against a separate reading of the same files. The last test builds mapped
 * issues straight from bytes, with no engine.
 */
#include "archive/search_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/tests/file_system_scope.h"
#include "archive/tests/generated_index.h"
#include "archive/tests/index_files.h"
#include "foundation/exceptions.h"

namespace {

using index_files::Article;
using index_files::Issue;
using index_files::TempDir;

// The fixture is built before a test body runs and destroyed after it, so files_ outlives the
// engines and temporary directories that the body creates.
class VXSearchEngine : public ::testing::Test {
protected:
    index_files::FileSystemScope files_;
};

class RecordingStatus : public zVXLoadStatus {
public:
    // Copies the text into a std::string, so the recorded list does not depend on how long the
    // caller's zString lives.
    void set_status_text(const zString& text) override { texts.push_back(text.c_str()); }
    std::vector<std::string> texts;
};

// Stands in for an open document. A null path plays a document that has no path: the call returns
// false and leaves out untouched.
class FakeGadget : public zVXDocumentSource {
public:
    explicit FakeGadget(const char* path) : path_(path) {}
    bool get_document_path(zString& out) const override {
        if (path_ == nullptr) return false;
        out = path_;
        return true;
    }

private:
    // Only the pointer is kept, so the characters must outlive the object. The tests pass string
    // literals, which do.
    const char* path_;
};

// Writes both files, since a load needs the pair. Tests that need a damaged file call this first
// and then overwrite one of the two, so the other stays valid and cannot be the cause of the
// error.
void write_index(const TempDir& dir, const std::vector<Issue>& issues,
                 const std::vector<std::pair<std::string, std::int32_t>>& symbols =
                     index_files::basic_symbols()) {
    index_files::write_file(dir.path() / "VXSearch.symbols", index_files::symbols_file(symbols));
    index_files::write_file(dir.path() / "VXSearch.issues", index_files::issues_file(issues));
}

std::vector<Issue> issues_numbered(const std::vector<std::uint32_t>& numbers) {
    std::vector<Issue> issues;
    for (std::uint32_t n : numbers) issues.push_back(index_files::small_issue(n));
    return issues;
}

// The message of the zSimpleEx that loading throws, or a marker when it loads.
std::string load_error(const std::string& dir) {
    // Catches zSimpleEx alone, so an exception of an unrelated type escapes and fails the calling
    // test instead of passing as a load error.
    try {
        zVXSearchEngine engine(zString(dir.c_str()), nullptr);
        return "(loaded)";
    } catch (const zSimpleEx& e) {
        // EXPECT is needed here because the ASSERT macros return without a value and so do not
        // compile in a function that returns a string.
        EXPECT_EQ(e.get_severity(), 3);
        return e.get_message().c_str();
    }
}

// Copies the ids out through operator[] rather than through a cast pointer, because ids inside the
// file may start at an address that is not a multiple of four. The caller supplies the count and
// must keep it within the issue's own.
std::vector<std::uint32_t> words_of(zVXWordIds ids, std::uint32_t count) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(ids[i]);
    return out;
}

TEST_F(VXSearchEngine, LoadsIssuesInNumberOrderWithStatusTexts) {
    TempDir dir;
    // Issue 200 has seven words and three pages starting at words 0, 4 and 4. Page 2 is therefore
    // empty, which tests that equal page starts are accepted. The second article has neither title
    // nor title words.
    Issue first;
    first.number = 200;
    first.words = {1, 2, 3, 4, 2, 3, 1};
    first.page_starts = {0, 4, 4};
    first.articles = {Article{"Odd", {3}, 0, 1}, Article{"", {}, 5, 3}};
    // The file order is 200, 5, 100101, 1, so the ascending order checked below can only come from
    // sorting during the load.
    write_index(dir, {first, index_files::small_issue(5), index_files::small_issue(100101),
                      index_files::small_issue(1)});
    RecordingStatus status;
    zVXSearchEngine engine(zString(dir.dir().c_str()), &status);
    EXPECT_EQ(status.texts, (std::vector<std::string>{"Search Data - Loading symbol table...",
                                                      "Search Data - Loading issues...",
                                                      "Search Data - Constraints..."}));

    ASSERT_EQ(engine.get_issue_count(), 4u);
    std::vector<zUInt32> order;
    for (zUInt32 i = 0; i < engine.get_issue_count(); ++i)
        order.push_back(engine.get_issue(i)->get_issue_number());
    EXPECT_EQ(order, (std::vector<zUInt32>{1, 5, 200, 100101}));

    zVXMappedIssue* issue = engine.find_issue(200);
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(words_of(issue->get_word_ids(), issue->get_word_count()), first.words);
    EXPECT_EQ(words_of(issue->get_page_starts(), issue->get_page_count()), first.page_starts);
    // Pages count from 1, and a page ends where the next one starts: page 1 ends at 4, the empty
    // page 2 also at 4, and the last page at the word count, 7.
    EXPECT_EQ(issue->get_page_end(1), 4u);
    EXPECT_EQ(issue->get_page_end(2), 4u);
    EXPECT_EQ(issue->get_page_end(3), 7u);
    ASSERT_EQ(issue->get_article_count(), 2u);
    zVXSearchIndexEntry* odd = issue->get_article(0);
    EXPECT_STREQ(odd->get_title().c_str(), "Odd");
    EXPECT_EQ(words_of(odd->get_title_word_ids(), odd->get_title_word_count()),
              (std::vector<std::uint32_t>{3}));
    // Articles count from 0 and follow the same rule: the first ends at word 5, where the second
    // begins, and the last ends at the word count.
    EXPECT_EQ(issue->get_article_end(0), 5u);
    zVXSearchIndexEntry* empty = issue->get_article(1);
    EXPECT_TRUE(empty->get_title().is_empty());
    EXPECT_EQ(empty->get_title_word_count(), 0u);
    EXPECT_EQ(empty->get_first_word(), 5u);
    EXPECT_EQ(empty->get_first_page(), 3u);
    EXPECT_EQ(issue->get_article_end(1), 7u);

    EXPECT_STREQ(engine.get_and_symbol()->get_name().c_str(), "and");
    EXPECT_EQ(engine.get_or_symbol()->get_id(), 6);
    EXPECT_EQ(engine.get_not_symbol()->get_id(), 7);
    EXPECT_EQ(engine.get_near_symbol()->get_id(), 8);
    EXPECT_EQ(engine.get_symbol_table().length(), 8u);
    // Loading alone runs no search, so a new engine has no results and both query pointers are
    // null.
    EXPECT_EQ(engine.get_results().length(), 0u);
    EXPECT_EQ(engine.get_main_query(), nullptr);
    EXPECT_EQ(engine.get_highlight_query(), nullptr);
}

TEST_F(VXSearchEngine, WordIdsPointIntoTheMappedFile) {
    TempDir dir;
    Issue a = index_files::small_issue(1), b = index_files::small_issue(2);
    a.articles[0].title = "odd length";  // the next record starts unaligned
    write_index(dir, {a, b});
    zVXSearchEngine engine(zString(dir.dir().c_str()), nullptr);
    // Each word list starts 8 bytes into its record, after the issue number and the word count.
    // The distance between the two lists is thus what is left of the first record plus 8 bytes of
    // the second, which equals the first record's size.
    const unsigned char* first = engine.find_issue(1)->get_word_ids().bytes();
    const unsigned char* second = engine.find_issue(2)->get_word_ids().bytes();
    // Both lie where the file has them, one record apart.
    EXPECT_EQ(second - first,
              static_cast<std::ptrdiff_t>(index_files::issue_record(a).size() - 8 + 8));
    // Titles are stored without padding, so one title of another length shifts everything behind
    // it. Code that reads these ids must cope with unaligned addresses.
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(second) % 4, 0u);
    EXPECT_EQ(words_of(engine.find_issue(2)->get_word_ids(), 6), b.words);
}

TEST_F(VXSearchEngine, LoadsFromTheProgramDirectory) {
    TempDir dir;
    write_index(dir, issues_numbered({3, 1}));
    const char* old = std::getenv("VX_PROGRAM_DIR");
    // Copied into a string at once, because the setenv call below may invalidate the pointer that
    // getenv returned.
    std::string saved = old != nullptr ? old : "";
    setenv("VX_PROGRAM_DIR", dir.path().c_str(), 1);
    {
        // The default constructor takes its directory from the environment variable. The inner
        // block destroys the engine before the variable is put back, and the checks are EXPECTs so
        // that a failed one still reaches the restoring code.
        zVXSearchEngine engine;
        EXPECT_EQ(engine.get_issue_count(), 2u);
        EXPECT_NE(engine.find_issue(3), nullptr);
    }
    if (old != nullptr)
        setenv("VX_PROGRAM_DIR", saved.c_str(), 1);
    else
        unsetenv("VX_PROGRAM_DIR");
}

TEST_F(VXSearchEngine, OperatorWordsMissingFromTheTableStayNull) {
    TempDir dir;
    // A table without "and", "not" and "near" still loads. Callers must therefore test an operator
    // symbol for null before they use it.
    write_index(dir, {index_files::small_issue(1)}, {{"apple", 1}, {"or", 2}});
    zVXSearchEngine engine(zString(dir.dir().c_str()), nullptr);
    EXPECT_EQ(engine.get_and_symbol(), nullptr);
    EXPECT_NE(engine.get_or_symbol(), nullptr);
    EXPECT_EQ(engine.get_not_symbol(), nullptr);
    EXPECT_EQ(engine.get_near_symbol(), nullptr);
}

TEST_F(VXSearchEngine, FindIssueGivesNoneForAbsentNumbers) {
    TempDir dir;
    // The gaps between the even numbers let the absent values fall below, between and above the
    // loaded ones, which covers both ends of a search as well as its middle.
    write_index(dir, issues_numbered({2, 4, 6, 8, 100101}));
    zVXSearchEngine engine(zString(dir.dir().c_str()), nullptr);
    for (zUInt32 n : {2u, 4u, 6u, 8u, 100101u}) {
        ASSERT_NE(engine.find_issue(n), nullptr) << n;
        EXPECT_EQ(engine.find_issue(n)->get_issue_number(), n);
    }
    for (zUInt32 n : {0u, 1u, 3u, 5u, 7u, 9u, 100100u, 100102u, 0xFFFFFFFFu})
        EXPECT_EQ(engine.find_issue(n), nullptr) << n;
}

TEST_F(VXSearchEngine, EmptyIndexHasNoIssues) {
    TempDir dir;
    write_index(dir, {});
    zVXSearchEngine engine(zString(dir.dir().c_str()), nullptr);
    EXPECT_EQ(engine.get_issue_count(), 0u);
    EXPECT_EQ(engine.find_issue(1), nullptr);
    EXPECT_EQ(engine.get_next_issue(1), nullptr);
    // The constraint table has its 288 entries even when no issue is loaded, so its length does
    // not depend on the issues file.
    EXPECT_EQ(engine.get_constraints().length(), 288u);
}

TEST_F(VXSearchEngine, ReadingOrder) {
    TempDir dir;
    write_index(dir, issues_numbered(index_files::all_numbers()));
    zVXSearchEngine engine(zString(dir.dir().c_str()), nullptr);
    // Stands for a null result, so that a missing neighbour can be compared and printed like any
    // other number.
    const zUInt32 none = 0xFFFFFFFFu;
    // The reading order is not the numeric order: 100101 to 100105 come first, then 100201 and
    // 100202, then 1 to 250. So 100105 is followed by 100201, and 100202 by 1. The argument itself
    // is a plain number: 251 has 250 before it although nothing follows 250.
    struct Case {
        zUInt32 number, next, previous;
    } cases[] = {
        {0, none, none},          {250, none, 249},
        {100101, 100102, none},   {100105, 100201, 100104},
        {100201, 100202, 100105}, {100202, 1, 100201},
        {1, 2, 100202},           {2, 3, 1},
        {100, 101, 99},           {249, 250, 248},
        {100103, 100104, 100102}, {251, none, 250},
    };
    auto number = [&](zVXMappedIssue* issue) { return issue ? issue->get_issue_number() : none; };
    for (const Case& c : cases) {
        EXPECT_EQ(number(engine.get_next_issue(c.number)), c.next) << c.number;
        EXPECT_EQ(number(engine.get_previous_issue(c.number)), c.previous) << c.number;
    }
}

TEST_F(VXSearchEngine, ReadingOrderSkipsNothingButGivesNoneForMissingIssues) {
    TempDir dir;
    // The neighbour is worked out from the number and then looked up. After 1 comes 2, which is
    // not loaded, so the answer is null and not issue 3. From 100202 the step leads to 1, which is
    // present.
    write_index(dir, issues_numbered({1, 3, 100202}));
    zVXSearchEngine engine(zString(dir.dir().c_str()), nullptr);
    EXPECT_EQ(engine.get_next_issue(1), nullptr);
    EXPECT_EQ(engine.get_previous_issue(3), nullptr);
    EXPECT_EQ(engine.get_next_issue(100202)->get_issue_number(), 1u);
    EXPECT_EQ(engine.get_previous_issue(100202), nullptr);
}

TEST_F(VXSearchEngine, DocumentIssueNumbers) {
    // The number comes from the three characters before the extension's dot, and a file name
    // starting with Q or q adds 100000: "Qvnx201.pdf" gives 201 + 100000 = 100201. Both slashes
    // separate directories, even mixed in one path. A name with no dot, or with fewer than three
    // characters before it, gives 0, and a dot in a directory name does not count.
    struct Case {
        const char* path;
        zUInt32 number;
    } cases[] = {
        {"D:\\Mags\\Qvnx201.pdf", 100201},
        {"D:\\Mags\\vlxq007.pdf", 7},
        {"/mnt/cd/Mags/Vlxq042.pdf", 42},
        {"Mags/qvnx105.pdf", 100105},
        {"Vlxq250.pdf", 250},
        {"/a.b/Mags\\Vlxq003.pdf", 3},
        {"Manual.pdf", 0},  // "ual" is no number
        {"/cd/Mags/Vlxq042", 0},
        {"/cd.x/Mags/Vlxq042", 0},
        {"/cd/ab.pdf", 0},
        {"/cd/.pdf", 0},
        {"Q.pdf", 0},
        {"q12.pdf", 100000},  // no digits where the number belongs
        {"Q123.pdf", 100123},
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_document_issue_number(zString(c.path)), c.number) << c.path;
        // The overload for documents must agree with the one for plain paths, so each case goes
        // through both.
        EXPECT_EQ(get_document_issue_number(FakeGadget(c.path)), c.number) << c.path;
    }
    // A path that ends in a separator has no file name and throws, unlike the wholly empty path
    // above, which gives 0.
    for (const char* path : {"D:\\Mags\\", "/cd/Mags/", "/"}) {
        try {
            get_document_issue_number(zString(path));
            // Reached only when the call above did not throw.
            ADD_FAILURE() << path << ": no error";
        } catch (const zStringEx& e) {
            EXPECT_EQ(e.get_code(), 3) << path;
        }
    }
    // A document without a path gives 0 instead of an error.
    EXPECT_EQ(get_document_issue_number(FakeGadget(nullptr)), 0u);
}

TEST_F(VXSearchEngine, FindIssueOfDocument) {
    TempDir dir;
    write_index(dir, issues_numbered({5, 100102}));
    zVXSearchEngine engine(zString(dir.dir().c_str()), nullptr);
    // Comparing pointers shows that the document lookup returns the engine's own issue and not a
    // copy.
    EXPECT_EQ(engine.find_issue_of_document(FakeGadget("Mags/Vlxq005.pdf")), engine.find_issue(5));
    EXPECT_EQ(engine.find_issue_of_document(FakeGadget("Mags\\Qvnx102.pdf")),
              engine.find_issue(100102));
    EXPECT_EQ(engine.find_issue_of_document(FakeGadget("Mags/Vlxq006.pdf")), nullptr);
    // This name gives number 0, which no loaded issue has, so the lookup ends in null without a
    // special case in the caller.
    EXPECT_EQ(engine.find_issue_of_document(FakeGadget("Manual.pdf")), nullptr);
    EXPECT_EQ(engine.find_issue_of_document(FakeGadget(nullptr)), nullptr);
}

// ---- Validation of the index files

std::string issue_bytes(const std::vector<Issue>& issues) {
    return index_files::issues_file(issues);
}

// Overwrites the four bytes at offset and returns the changed copy. The offset must be at most
// size - 4: nearer the end, replace would lengthen the string, and beyond the end it throws.
std::string with_word(std::string bytes, std::size_t offset, std::uint32_t value) {
    std::string word;
    index_files::put_u32(word, value);
    return bytes.replace(offset, 4, word);
}

// Issues are read in one pass and put in order by one sort, whatever order the
// file has them in: no issue is moved aside for another, and the comparisons
// stay within n log n.
TEST_F(VXSearchEngine, LoadingOrdersIssuesWithOneSort) {
    // Large enough that quadratic work stands out clearly from n log n. The issues carry only a
    // number, which keeps the files small.
    const std::uint32_t count = 64000;
    struct Case {
        const char* what;
        std::vector<Issue> issues;
    } cases[] = {{"descending", {}}, {"ascending", {}}, {"shuffled", {}}};
    for (std::uint32_t i = 0; i < count; ++i) {
        Issue issue;
        issue.number = count - i;
        cases[0].issues.push_back(issue);
        issue.number = i + 1;
        cases[1].issues.push_back(issue);
    }
    cases[2].issues = cases[1].issues;
    // The fixed seed gives the same shuffle on every run with a given standard library, so a
    // failure can be repeated.
    std::shuffle(cases[2].issues.begin(), cases[2].issues.end(), std::mt19937(7));
    // The limit comes to 2,176,000 compares. Inserting 64,000 descending issues one at a time into
    // a sorted array would shift about 2.05 billion entries.
    const std::uint64_t bound = 2ull * count * 17;  // 2^16 < 64000 < 2^17
    for (const Case& c : cases) {
        TempDir dir;
        write_index(dir, c.issues);
        zVXSearchEngine engine(zString(dir.dir().c_str()), nullptr);
        ASSERT_EQ(engine.get_issue_count(), count) << c.what;
        // Samples every 997th position to keep the test quick. The last sample is 63,808, so the
        // final issue gets its own check below.
        for (std::uint32_t i = 0; i < count; i += 997)
            ASSERT_EQ(engine.get_issue(i)->get_issue_number(), i + 1) << c.what;
        EXPECT_EQ(engine.get_issue(count - 1)->get_issue_number(), count) << c.what;
        EXPECT_EQ(engine.get_load_work().moves, 0u) << c.what;
        EXPECT_LE(engine.get_load_work().compares, bound) << c.what;
    }
}

TEST_F(VXSearchEngine, DamagedIssuesFilesNameTheFile) {
    Issue good = index_files::small_issue(1);  // 6 words, pages at 0 and 3, 2 articles
    Issue many_pages = good;
    // All 512 starts are 0, which is a valid non-decreasing order, and the articles are removed,
    // so the page limit is the only rule broken.
    many_pages.page_starts.assign(512, 0);
    many_pages.articles.clear();
    Issue decreasing = good;
    decreasing.page_starts = {3, 2};
    // The issue has six words, so a page start of 7 lies outside it.
    Issue past_words = good;
    past_words.page_starts = {0, 7};
    Issue page_zero = good;
    page_zero.articles[0].first_page = 0;
    // Pages count from 1 and the issue has two, so both 0 and 3 are out of range for an article.
    Issue page_past = good;
    page_past.articles[1].first_page = 3;
    Issue word_past = good;
    word_past.articles[1].first_word = 7;
    // One undamaged file of 114 bytes, from which most cases are made by a single change. Each
    // case thus reaches one particular check.
    const std::string one = issue_bytes({good});
    // Offsets in the file of small_issue(1): number 4, word count 8, words 12..36,
    // page count 36, starts 40..48, article count 48, articles of 33 bytes from 52.
    struct Case {
        // Counts are checked against the bytes left before the records are read. An article needs
        // at least 16 bytes, and 62 remain after the article count: five articles (80 bytes) are
        // refused at once, while three (48) pass that check and fail on reading the third title
        // length.
        const char* what;
        std::string bytes;
        // The text expected after the common prefix. Records and pages are counted from 1 in these
        // messages.
        const char* reason;
    } cases[] = {
        {"empty file", "", "it has no issue count"},
        {"count past the records", with_word(one, 0, 2),
         "issue record 2: an issue number runs past the end of the file"},
        {"huge count", with_word(one, 0, 0xFFFFFFFF),
         "4294967295 issue records cannot fit in 114 bytes"},
        {"bytes after the records", one + "x", "1 bytes follow the last issue record"},
        {"truncated title", one.substr(0, 90),
         "issue record 1: an article title of 9 bytes runs past the end of the file"},
        {"truncated title words", one.substr(0, 70),
         "issue record 1: issue 1: 2 articles run past the end of the file"},
        {"truncated in the words", one.substr(0, 30),
         "issue record 1: an issue's words (6 words) run past the end of the file"},
        {"word count past the end", with_word(one, 8, 1000),
         "issue record 1: an issue's words (1000 words) run past the end of the file"},
        {"page count past the end", with_word(one, 36, 20),
         "issue record 1: an issue's page starts (20 words) run past the end of the file"},
        {"article count past the records", with_word(one, 48, 3),
         "issue record 1: an article's title length runs past the end of the file"},
        {"article count past the end", with_word(one, 48, 5),
         "issue record 1: issue 1: 5 articles run past the end of the file"},
        {"512 pages", issue_bytes({many_pages}),
         "issue record 1: issue 1 has 512 pages (at most 511)"},
        {"decreasing page starts", issue_bytes({decreasing}),
         "issue record 1: issue 1: page 2 starts at word 2"},
        {"page start past the words", issue_bytes({past_words}),
         "issue record 1: issue 1: page 2 starts at word 7"},
        {"first page 0", issue_bytes({page_zero}),
         "issue record 1: an article begins on page 0 of an issue of 2 pages"},
        {"first page past the pages", issue_bytes({page_past}),
         "issue record 1: an article begins on page 3 of an issue of 2 pages"},
        {"first word past the words", issue_bytes({word_past}),
         "issue record 1: an article begins at word 7 of an issue of 6 words"},
        {"duplicate number", issue_bytes({good, index_files::small_issue(2), good}),
         "issue 1 appears twice"},
    };
    // The duplicate case keeps its two copies of issue 1 apart in the file, so comparing
    // neighbours in file order would not find them.
    for (const Case& c : cases) {
        TempDir dir;
        write_index(dir, {});
        index_files::write_file(dir.path() / "VXSearch.issues", c.bytes);
        // The whole message is compared, path included. The directory string already ends in a
        // separator, so the file name is appended directly.
        EXPECT_EQ(load_error(dir.dir()),
                  "Search index file " + dir.dir() + "VXSearch.issues is damaged: " + c.reason)
            << c.what;
    }
}

TEST_F(VXSearchEngine, DamagedSymbolFilesNameTheFile) {
    const std::string good = index_files::symbols_file(index_files::basic_symbols());
    std::string trailing = good + "z";
    // The first word of the file holds its total size. It is raised to count the extra byte,
    // otherwise the size check would fail first and the check for bytes after the last symbol
    // would not be reached.
    trailing = with_word(trailing, 0, static_cast<std::uint32_t>(trailing.size()));
    struct Case {
        const char* what;
        std::string bytes;
        // A string rather than a pointer, since some reasons are put together at run time from the
        // file size. The header is three words, 12 bytes, so 11 bytes are too few. A symbol takes
        // at least five bytes, so a count of 1000 cannot fit.
        std::string reason;
    } cases[] = {
        {"empty file", "", "0 bytes are too few for a word table"},
        {"short file", good.substr(0, 11), "11 bytes are too few for a word table"},
        {"size word too small", with_word(good, 0, 20),
         "its block holds 20 bytes, the file " + std::to_string(good.size())},
        {"truncated", good.substr(0, good.size() - 1),
         "its block holds " + std::to_string(good.size()) + " bytes, the file " +
             std::to_string(good.size() - 1)},
        {"unsorted", index_files::symbols_file({{"b", 1}, {"a", 2}}),
         "zSymbolTable::= - symbol 1 is not in strictly ascending order"},
        {"duplicate", index_files::symbols_file({{"a", 1}, {"a", 2}}),
         "zSymbolTable::= - symbol 1 is not in strictly ascending order"},
        {"count too large", with_word(good, 8, 1000),
         "zSymbolTable::= - symbol count 1000 is too large for a block of " +
             std::to_string(good.size()) + " bytes"},
        {"bytes after the last symbol", trailing,
         "zSymbolTable::= - 1 bytes follow the last symbol"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_index(dir, {index_files::small_issue(1)});
        index_files::write_file(dir.path() / "VXSearch.symbols", c.bytes);
        EXPECT_EQ(load_error(dir.dir()),
                  "Search index file " + dir.dir() + "VXSearch.symbols is damaged: " + c.reason)
            << c.what;
    }
}

TEST_F(VXSearchEngine, SymbolsBlockOfAnotherClassKeepsTheConversionError) {
    TempDir dir;
    write_index(dir, {index_files::small_issue(1)});
    std::string bytes = index_files::symbols_file(index_files::basic_symbols());
    // Bytes 4 to 7 hold the class id. A wrong one is reported by the table's own conversion error,
    // which comes through without the "Search index file" prefix that the other kinds of damage
    // get.
    index_files::write_file(dir.path() / "VXSearch.symbols", with_word(bytes, 4, 18));
    EXPECT_EQ(load_error(dir.dir()),
              "zSymbolTable::= - invalid zDataBlock conversion\nWanted id #163, not #18");
}

TEST_F(VXSearchEngine, MissingFilesFailWhenOpened) {
    for (const char* missing : {"VXSearch.symbols", "VXSearch.issues"}) {
        TempDir dir;
        write_index(dir, {index_files::small_issue(1)});
        std::filesystem::remove(dir.path() / missing);
        std::string error = load_error(dir.dir());
        // Only the start of the message is matched, up to the file's full path. A missing file
        // fails on opening and is not reported as damaged.
        EXPECT_NE(error.find("zFileCore::direct_open(" + dir.dir() + missing + ") "),
                  std::string::npos)
            << error;
    }
}

// ---- The generated index

class GeneratedIndex : public ::testing::Test {
protected:
    index_files::FileSystemScope files_;
    void SetUp() override {
        dir_ = generated_index::folder();
        // A fatal failure in SetUp keeps the test body from running, so the tests below can rely
        // on a folder being there.
        ASSERT_FALSE(dir_.empty());
    }
    std::string dir_;
};

TEST_F(GeneratedIndex, LoadsEveryRecordAsTheFileHasIt) {
    // The expected values come from a separate reader of the same files, so a mistake in the
    // engine's own parsing shows up as a difference.
    auto symbols = archive_test::read_symbols(archive_test::read_file(dir_ + "VXSearch.symbols"));
    auto issues = archive_test::read_issues(archive_test::read_file(dir_ + "VXSearch.issues"));
    zVXSearchEngine engine(zString(dir_.c_str()), nullptr);

    ASSERT_EQ(engine.get_symbol_table().length(), symbols.symbols.size());
    // Looks up every 97th symbol to save time. The length check above still covers the table as a
    // whole.
    for (std::size_t i = 0; i < symbols.symbols.size(); i += 97) {
        zSymbol* symbol = engine.get_symbol_table().find(zString(symbols.symbols[i].first.c_str()));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->get_id(), symbols.symbols[i].second);
    }
    for (const char* word : {"and", "or", "not", "near"}) {
        auto it = symbols.id_of.find(word);
        zSymbol* symbol = engine.get_symbol_table().find(zString(word));
        // The index need not contain all four operator words. What matters is that the engine
        // finds one exactly when the file has it.
        EXPECT_EQ(symbol != nullptr, it != symbols.id_of.end()) << word;
    }

    ASSERT_EQ(engine.get_issue_count(), issues.size());
    EXPECT_EQ(issues.size(), 257u);
    for (const archive_test::Issue& expected : issues) {
        zVXMappedIssue* issue = engine.find_issue(expected.number);
        ASSERT_NE(issue, nullptr) << expected.number;
        ASSERT_EQ(words_of(issue->get_word_ids(), issue->get_word_count()), expected.words);
        ASSERT_EQ(words_of(issue->get_page_starts(), issue->get_page_count()),
                  expected.page_starts);
        ASSERT_EQ(issue->get_article_count(), expected.articles.size());
        for (zUInt32 a = 0; a < issue->get_article_count(); ++a) {
            const zVXSearchIndexEntry* entry = issue->get_article(a);
            const archive_test::Article& want = expected.articles[a];
            // Built with an explicit length, so a zero byte inside a title would not cut the
            // comparison short.
            EXPECT_EQ(std::string(entry->get_title().c_str(), entry->get_title().length()),
                      want.title);
            EXPECT_EQ(words_of(entry->get_title_word_ids(), entry->get_title_word_count()),
                      want.title_words);
            EXPECT_EQ(entry->get_first_word(), want.first_word);
            EXPECT_EQ(entry->get_first_page(), want.first_page);
        }
    }
    // Strictly ascending order also proves that no number occurs twice.
    for (zUInt32 i = 1; i < engine.get_issue_count(); ++i)
        EXPECT_LT(engine.get_issue(i - 1)->get_issue_number(),
                  engine.get_issue(i)->get_issue_number());
}

// Truncated and corrupted copies load or fail with the named error, and nothing else.
void expect_only_the_named_error(const std::string& dir, const std::string& file,
                                 const std::string& what) {
    // Damage may leave a file that is still valid, for example when it changes a word id, so a
    // successful load is accepted as well. A failed ASSERT returns from this helper only, and the
    // fuzz loop goes on with the next input.
    try {
        zVXSearchEngine engine(zString(dir.c_str()), nullptr);
        // A load that passes the checks must give issues the engine can walk.
        for (zUInt32 i = 0; i < engine.get_issue_count(); ++i) {
            zVXMappedIssue* issue = engine.get_issue(i);
            for (zUInt32 p = 1; p <= issue->get_page_count(); ++p)
                ASSERT_LE(issue->get_page_end(p), issue->get_word_count()) << what;
        }
    } catch (const zSimpleEx& e) {
        std::string prefix = "Search index file " + dir + file + " is damaged: ";
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the prefix.
        EXPECT_EQ(std::string(e.get_message().c_str()).rfind(prefix, 0), 0u)
            << what << ": " << e.get_message().c_str();
        EXPECT_EQ(e.get_severity(), 3);
    } catch (...) {
        ADD_FAILURE() << what << ": another exception";
    }
}

TEST_F(GeneratedIndex, FuzzedIssuesFilesGiveOnlyTheNamedError) {
    const std::string original = archive_test::read_file(dir_ + "VXSearch.issues");
    // A few records keep each load cheap; their count word is set to match.
    std::string head = original.substr(0, 4);
    {
        archive_test::Cursor c(original);
        c.u32();
        // Walks over four whole records to find where the fourth one ends. The order of reads must
        // follow the record layout: number, words, page starts, then for each article its title,
        // title words, first word and first page.
        for (int i = 0; i < 4; ++i) {
            c.u32();
            c.words(c.u32());
            c.words(c.u32());
            std::uint32_t articles = c.u32();
            for (std::uint32_t a = 0; a < articles; ++a) {
                c.bytes(c.u32());
                c.words(c.u32());
                c.u32();
                c.u32();
            }
        }
        head = with_word(original.substr(0, c.pos()), 0, 4);
    }
    TempDir dir;
    index_files::write_file(dir.path() / "VXSearch.symbols",
                            index_files::symbols_file(index_files::basic_symbols()));
    // A fixed seed makes each run try the same inputs, and the description passed along gives the
    // offset, so a failing input can be found again.
    std::mt19937 rng(20261227);
    auto load = [&](const std::string& bytes, const std::string& what) {
        index_files::write_file(dir.path() / "VXSearch.issues", bytes);
        expect_only_the_named_error(dir.dir(), "VXSearch.issues", what);
    };
    for (int i = 0; i < 150; ++i) {
        // The first 20 cuts try each length from 0 to 19, which covers the file's count and the
        // start of the first record. The later ones fall anywhere, but always short of the full
        // length.
        std::size_t cut = i < 20 ? static_cast<std::size_t>(i) : rng() % head.size();
        load(head.substr(0, cut), "cut at " + std::to_string(cut));
    }
    // Values around likely limits: 511 and 512 lie on either side of the page limit, and the large
    // ones overflow 32 bits when multiplied by the word size, as 0x7FFFFFFF * 4 wraps to
    // 0xFFFFFFFC.
    const std::uint32_t nasty[] = {0, 1, 511, 512, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFC};
    for (int i = 0; i < 400; ++i) {
        std::string bytes = head;
        // The offset is at most size - 4, so a whole word fits. It need not lie on a field
        // boundary, so one write can spoil two neighbouring fields.
        std::size_t at = rng() % (bytes.size() - 3);
        if (i % 2 == 0)
            bytes = with_word(bytes, at, nasty[rng() % std::size(nasty)]);
        else
            bytes[at] = static_cast<char>(rng());
        load(bytes, "corrupted at " + std::to_string(at));
    }
}

TEST_F(GeneratedIndex, FuzzedSymbolFilesGiveOnlyTheNamedError) {
    const std::string original = archive_test::read_file(dir_ + "VXSearch.symbols");
    // The first thousand symbols, as their own file.
    archive_test::Cursor c(original);
    // Skips the three header words: size, class id and symbol count. Each symbol that follows is
    // an id word, a length byte and the name.
    c.u32();
    c.u32();
    c.u32();
    for (int i = 0; i < 1000; ++i) {
        c.u32();
        c.bytes(c.u8());
    }
    std::string head = original.substr(0, c.pos());
    // Both header words must match the shortened file, since the loader compares the size word
    // with the file size and looks for bytes after the last symbol.
    head = with_word(with_word(head, 0, static_cast<std::uint32_t>(head.size())), 8, 1000);
    TempDir dir;
    index_files::write_file(dir.path() / "VXSearch.issues",
                            index_files::issues_file({index_files::small_issue(1)}));
    std::mt19937 rng(1227);
    auto load = [&](const std::string& bytes, const std::string& what) {
        index_files::write_file(dir.path() / "VXSearch.symbols", bytes);
        expect_only_the_named_error(dir.dir(), "VXSearch.symbols", what);
    };
    load(head, "the sound head");
    for (int i = 0; i < 60; ++i) {
        // A cut file keeps the old size word, so it fails on its size before the symbols matter.
        std::size_t cut = rng() % head.size();
        load(head.substr(0, cut), "cut at " + std::to_string(cut));
    }
    for (int i = 0; i < 200; ++i) {
        std::string bytes = head;
        // The class id word keeps the table's own conversion error (tested above).
        std::size_t at = 8 + rng() % (bytes.size() - 8);
        bytes[at] = static_cast<char>(rng());
        load(bytes, "corrupted at " + std::to_string(at));
    }
}

// ---- Mapped issues on their own

TEST_F(VXSearchEngine, MappedIssueCopiesOwnTheirArticlesAndCompareByNumber) {
    std::string bytes = index_files::issue_record(index_files::small_issue(7));
    // The issue's word ids point into this buffer instead of being copied, so bytes must outlive
    // the issue and its copy.
    zByteReader cursor(bytes.data(), bytes.size());
    zVXMappedIssue issue(cursor);
    EXPECT_TRUE(cursor.at_end());
    // The copy comes back as a new object that the caller owns. The cast confirms that it has the
    // full type and not just the base.
    std::unique_ptr<zObjectBase> made(issue.new_instance(1));
    auto* copy = dynamic_cast<zVXMappedIssue*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_issue_number(), 7u);
    // The copy shares the word ids in the buffer but has articles of its own, as the differing
    // article pointers below show. Destroying one issue therefore leaves the other's articles
    // intact.
    EXPECT_EQ(copy->get_word_ids().bytes(), issue.get_word_ids().bytes());
    ASSERT_EQ(copy->get_article_count(), 2u);
    EXPECT_NE(copy->get_article(0), issue.get_article(0));
    EXPECT_STREQ(copy->get_article(1)->get_title().c_str(), "Article 2");
    EXPECT_EQ(issue.compare(*copy), 0);
    try {
        // A count of 0 must throw. The delete only matters if an object is returned after all, so
        // that the failing test does not leak it.
        delete issue.new_instance(0);
        ADD_FAILURE() << "no error";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(),
                     "zVXMappedIssue - data in new_instance not allocated");
        EXPECT_EQ(e.get_severity(), 3);
    }

    std::string other_bytes = index_files::issue_record(index_files::small_issue(100101));
    zByteReader other_cursor(other_bytes.data(), other_bytes.size());
    zVXMappedIssue sister(other_cursor);
    EXPECT_EQ(issue.compare(sister), -1);
    EXPECT_EQ(sister.compare(issue), 1);
    EXPECT_TRUE(issue.is_less(sister));
    EXPECT_FALSE(sister.is_less(issue));
    zString other_class("x");
    EXPECT_EQ(issue.compare(other_class), 1);  // 18022 after 10
    EXPECT_EQ(issue.get_class_id(), 18022);
    EXPECT_STREQ(issue.get_class_name().c_str(), "zVXMappedIssue");

    // The same buffer serves all three text calls. The exact matches show that nothing of an
    // earlier text is left in a later result.
    zString text;
    EXPECT_EQ(sister.issue_cd_number(), 1u);
    // Names and labels show the number without its 100000, so 100101 appears as 101. Small numbers
    // are padded to three digits, as 7 becomes 007.
    EXPECT_STREQ(sister.issue_pdf_file_name(text).c_str(), "Qvnx101.pdf");
    EXPECT_STREQ(sister.issue_short_label(text).c_str(), "QVN #101");
    EXPECT_STREQ(issue.issue_long_title(text).c_str(), "Vellix Magazine #007");
}

}  // namespace
