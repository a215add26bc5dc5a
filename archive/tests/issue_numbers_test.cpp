/*
 * Runs tables of issue numbers through the functions that give an issue's CD, file name and
 * display texts, and compares the exact results.
 */
#include "archive/issue_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The output string starts out filled, so a function that appends to it instead of replacing its
// text fails the comparison. The returned reference must be the argument itself.
std::string text(zString& (*f)(zString&, zUInt32), zUInt32 n) {
    zString out("stale");
    zString& same = f(out, n);
    EXPECT_EQ(&same, &out);
    return out.c_str();
}

// The numbers stand on both sides of each step: 80 gives CD 1 and 81 gives CD 2. From 251 on, the
// listed numbers go back to CD 1.
TEST(IssueNumbers, CdOfEachBoundary) {
    struct Case {
        zUInt32 number, cd;
    } cases[] = {{0, 1},   {1, 1},   {80, 1},     {81, 2},     {140, 2},
                 {141, 3}, {188, 3}, {189, 4},    {236, 4},    {237, 5},
                 {250, 5}, {251, 1}, {100101, 1}, {100202, 1}, {99999, 1}};
    for (const Case& c : cases) EXPECT_EQ(issue_number_cd(c.number), c.cd) << c.number;
}

// Two numberings share one integer. For 100105 the part above 100000 is 105: the file and short
// label use 105 whole, the long title splits it into volume 105 / 100 = 1 and number 105 % 100 =
// 5.
TEST(IssueNumbers, TextsByNumber) {
    struct Case {
        zUInt32 number;
        const char *file, *short_label, *long_title, *label;
    } cases[] = {
        {1, "Vlxq001.pdf", "Vellix Magazine #1", "Vellix Magazine #001", "#1"},
        {7, "Vlxq007.pdf", "Vellix Magazine #7", "Vellix Magazine #007", "#7"},
        {42, "Vlxq042.pdf", "Vellix Magazine #42", "Vellix Magazine #042", "#42"},
        {250, "Vlxq250.pdf", "Vellix Magazine #250", "Vellix Magazine #250", "#250"},
        {99999, "Vlxq99999.pdf", "Vellix Magazine #99999", "Vellix Magazine #99999", "#99999"},
        {100101, "Qvnx101.pdf", "QVN #101", "The Quenfold Review Vol 1 #1", "#N101"},
        {100102, "Qvnx102.pdf", "QVN #102", "The Quenfold Review Vol 1 #2", "#N102"},
        {100105, "Qvnx105.pdf", "QVN #105", "The Quenfold Review Vol 1 #5", "#N105"},
        {100199, "Qvnx199.pdf", "QVN #199", "The Quenfold Review Vol 1 #99", "#N199"},
        {100200, "Qvnx200.pdf", "QVN #200", "The Quenfold Review Vol 2 #0", "#N200"},
        {100201, "Qvnx201.pdf", "QVN #201", "The Quenfold Review Vol 2 #1", "#N201"},
        {100202, "Qvnx202.pdf", "QVN #202", "The Quenfold Review Vol 2 #2", "#N202"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(issue_number_pdf_file_name, c.number), c.file) << c.number;
        EXPECT_EQ(text(issue_number_short_label, c.number), c.short_label) << c.number;
        EXPECT_EQ(text(issue_number_long_title, c.number), c.long_title) << c.number;
        EXPECT_EQ(text(issue_number_label, c.number), c.label) << c.number;
    }
}

// Zero is checked with the label function alone.
TEST(IssueNumbers, ManualHasOnlyItsLabel) {
    EXPECT_EQ(text(issue_number_label, 0), "Manual");
}

}  // namespace
