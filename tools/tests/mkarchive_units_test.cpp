// The generator's own pieces: its tokenizer against the query tokenizer's rules, its block
// writers against hand-written bytes, and the issue-number rules.
#include <gtest/gtest.h>

#include "tools/mkarchive/block_writer.h"
#include "tools/mkarchive/issue_numbers.h"
#include "tools/mkarchive/pdf_writer.h"
#include "tools/mkarchive/tokenizer.h"
#include "tools/tests/test_support.h"

namespace mkarchive {
namespace {

// Checks the archive generator's building blocks on small inputs whose answers are written out by
// hand. The block tests spell out size fields, class numbers and counts as little-endian integers
// through bytes() and append the text, so field order and lengths are fixed byte for byte. One
// table holds the generator's tokenizer and the test library's tokenizer to the same splits, and
// another ties issue numbers to file names, titles and discs. The tests share no state and can run
// in any order.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    // push_back keeps the zero bytes that fill the size fields; a string built from a plain
    // literal would end at the first of them.
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

struct TokenCase {
    const char* text;
    std::vector<std::string> tokens;
};

TEST(MkarchiveTokenizer, SplitsDrawnStringsAsTheQueryTokenizer) {
    // A dot between two digits vanishes and joins them, so "$19.95," gives 1995, while "3..5" and
    // "1.e" split. A hyphen stays only before a digit, as in f-16 against well and known. An
    // apostrophe, backquote or byte 0x92 drops the letters after it, which leaves nothing of
    // "'tis". Other bytes above ASCII just separate.
    const TokenCase cases[] = {
        {"knight's", {"knight"}},
        {"knight\x92s", {"knight"}},
        {"KNIGHT`S armour", {"knight", "armour"}},
        {"-5", {"-5"}},
        {"F-16 MiG-29", {"f-16", "mig-29"}},
        {"well-known", {"well", "known"}},
        {"3.5", {"35"}},
        {"1.e", {"1", "e"}},
        {"3..5", {"3", "5"}},
        {"a-.5", {"a", "5"}},
        {"$19.95,", {"1995"}},
        {"555-0123", {"555-0123"}},
        {"Hello, World!", {"hello", "world"}},
        {"(\"quoted\")", {"quoted"}},
        {"caf\xE9 na\xEFve", {"caf", "na", "ve"}},
        {"'tis", {}},
        {"end.", {"end"}},
        {"trailing-", {"trailing"}},
        {"a\tb\nc\vd\fe\rf", {"a", "b", "c", "d", "e", "f"}},
        {"", {}},
        {"  \t ", {}},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(tokenize(c.text), c.tokens) << c.text;
        // The tests' own reading of the rule agrees.
        EXPECT_EQ(archive_test::tokenize(c.text), c.tokens) << c.text;
    }
}

TEST(MkarchiveBlocks, ArticleBlockBytes) {
    std::string b = article_block("Title", "Vellix Magazine #042", 3, "1984-03-01");
    // Sizes count their own 8-byte header: 8 for the outer header, then 13, 28, 12 and 18 for the
    // fields, make 79.
    ASSERT_EQ(b.size(), 79u);
    std::string expected = bytes({79, 0, 0, 0, 0x50, 0x46, 0, 0});  // 18000
    expected += bytes({13, 0, 0, 0, 10, 0, 0, 0}) + "Title";
    expected += bytes({28, 0, 0, 0, 10, 0, 0, 0}) + "Vellix Magazine #042";
    expected += bytes({12, 0, 0, 0, 185, 0, 0, 0, 3, 0, 0, 0});
    expected += bytes({18, 0, 0, 0, 10, 0, 0, 0}) + "1984-03-01";
    EXPECT_EQ(b, expected);
}

TEST(MkarchiveBlocks, IssueBlockWithoutArticles) {
    // An empty title still takes an 8-byte string block, and an empty article list an 8-byte
    // array, so the positions of the children never shift. The total is 8 + 8 + 13 + 13 + 12 + 8 =
    // 62.
    std::string b = issue_block("", "a.pdf", "c.bmp", 2, {});
    std::string expected = bytes({62, 0, 0, 0, 0x53, 0x46, 0, 0});  // 18003
    expected += bytes({8, 0, 0, 0, 10, 0, 0, 0});
    expected += bytes({13, 0, 0, 0, 10, 0, 0, 0}) + "a.pdf";
    expected += bytes({13, 0, 0, 0, 10, 0, 0, 0}) + "c.bmp";
    expected += bytes({12, 0, 0, 0, 185, 0, 0, 0, 2, 0, 0, 0});
    expected += bytes({8, 0, 0, 0, 18, 0, 0, 0});
    EXPECT_EQ(b, expected);
}

TEST(MkarchiveBlocks, SymbolTableBlockBytes) {
    // Entries have no header of their own: a 4-byte number, a length byte and the text. With the
    // 12-byte head that is 12 + 7 + 6 = 25.
    std::string b = symbol_table_block({{"ab", 7}, {"c", 9}});
    std::string expected = bytes({25, 0, 0, 0, 163, 0, 0, 0, 2, 0, 0, 0});
    expected += bytes({7, 0, 0, 0, 2}) + "ab";
    expected += bytes({9, 0, 0, 0, 1}) + "c";
    EXPECT_EQ(b, expected);
    EXPECT_EQ(symbol_table_block({}), bytes({12, 0, 0, 0, 163, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MkarchiveBlocks, DataFileStartsWithTheMagic) {
    // The four magic bytes lie outside the block, so the array's size is 8 + 9 = 17, not 21.
    std::string f = data_file(array_block({string_block("x")}));
    EXPECT_EQ(
        f,
        bytes({0xCE, 0xFA, 0xCA, 0xCA, 17, 0, 0, 0, 18, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0}) + "x");
}

struct NumberCase {
    uint32_t number;
    const char* file;
    const char* title;
    uint32_t cd;
};

TEST(MkarchiveIssueNumbers, FileNamesTitlesAndCds) {
    const NumberCase cases[] = {
        {1, "Vlxq001.pdf", "Vellix Magazine #001", 1},
        {7, "Vlxq007.pdf", "Vellix Magazine #007", 1},
        {80, "Vlxq080.pdf", "Vellix Magazine #080", 1},
        {81, "Vlxq081.pdf", "Vellix Magazine #081", 2},
        {188, "Vlxq188.pdf", "Vellix Magazine #188", 3},
        {189, "Vlxq189.pdf", "Vellix Magazine #189", 4},
        {236, "Vlxq236.pdf", "Vellix Magazine #236", 4},
        {237, "Vlxq237.pdf", "Vellix Magazine #237", 5},
        {250, "Vlxq250.pdf", "Vellix Magazine #250", 5},
        {100101, "Qvnx101.pdf", "The Quenfold Review Vol 1 #1", 1},
        {100105, "Qvnx105.pdf", "The Quenfold Review Vol 1 #5", 1},
        {100202, "Qvnx202.pdf", "The Quenfold Review Vol 2 #2", 1},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(issue_file_name(c.number), c.file);
        EXPECT_EQ(issue_long_title(c.number), c.title);
        EXPECT_EQ(issue_cd(c.number), c.cd) << c.number;
    }
    EXPECT_EQ(all_issue_numbers().size(), 257u);
    // Starting from 0 forces the first group to begin at issue 1; each later group must begin
    // right after the one before, so a gap or an overlap fails.
    uint32_t covered = 0;
    for (const YearGroup& g : year_groups()) {
        EXPECT_EQ(g.first, covered + 1);
        EXPECT_EQ(issue_cd(g.first), issue_cd(g.last)) << g.year;  // a year lies on one CD
        covered = g.last;
    }
    EXPECT_EQ(covered, 250u);
    // The skin test takes an array headed by a four-character string for a year, so a disc label
    // must have another length.
    for (uint32_t cd = 1; cd <= 5; ++cd) EXPECT_NE(cd_label(cd).size(), 4u);
}

TEST(MkarchivePdf, StringsAndNumbers) {
    EXPECT_EQ(pdf_string("a(b)c\\d"), "(a\\(b\\)c\\\\d)");
    // Bytes above ASCII become three-digit octal escapes: 0x92 is \222 and 0xE9 is \351.
    EXPECT_EQ(pdf_string("knight\x92s caf\xE9"), "(knight\\222s caf\\351)");
    EXPECT_EQ(pdf_number(12), "12");
    EXPECT_EQ(pdf_number(0.5), "0.5");
    EXPECT_EQ(pdf_number(-3.05), "-3.05");
    // Numbers round to two decimals and lose trailing zeros, and a value that rounds to zero must
    // not keep its minus sign.
    EXPECT_EQ(pdf_number(-0.001), "0");
    EXPECT_EQ(pdf_number(99.999), "100");
}

}  // namespace
}  // namespace mkarchive
