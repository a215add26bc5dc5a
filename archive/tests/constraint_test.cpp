/*
 * Writes index files with chosen issue numbers into a temporary folder, loads them into a real
 * zVXSearchEngine and compares the issue numbers that its search constraints hold. The FullIndex
 * tests share one engine with the whole set of issues, while the VXSearchConstraint tests that
 * need an engine build a small one of their own. A FileSystemScope has to exist before an engine
 * is made and to outlive it.
 */
#include "archive/constraint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/search_engine.h"
#include "archive/tests/file_system_scope.h"
#include "archive/tests/index_files.h"
#include "foundation/exceptions.h"

namespace {

using index_files::TempDir;

// The words of each small_issue() are numbered 1 to 4, and basic_symbols() defines all four, so
// the two files agree. Both are on disk before the engine is built from the folder.
std::unique_ptr<zVXSearchEngine> engine_with(const TempDir& dir,
                                             const std::vector<std::uint32_t>& numbers) {
    std::vector<index_files::Issue> issues;
    // Written in reverse: the engine orders them itself.
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it)
        issues.push_back(index_files::small_issue(*it));
    index_files::write_file(dir.path() / "VXSearch.symbols",
                            index_files::symbols_file(index_files::basic_symbols()));
    index_files::write_file(dir.path() / "VXSearch.issues", index_files::issues_file(issues));
    return std::make_unique<zVXSearchEngine>(zString(dir.dir().c_str()), nullptr);
}

std::vector<zUInt32> numbers_of(const zVXSearchConstraint& constraint) {
    std::vector<zUInt32> out;
    for (zUInt32 i = 0; i < constraint.get_issue_count(); ++i)
        out.push_back(constraint.get_issue(i)->get_issue_number());
    return out;
}

// Both ends are included, and first > last gives an empty list. last must be below the largest
// zUInt32, or n would wrap to 0 and the loop would never end.
std::vector<zUInt32> range(zUInt32 first, zUInt32 last) {
    std::vector<zUInt32> out;
    for (zUInt32 n = first; n <= last; ++n) out.push_back(n);
    return out;
}

const std::vector<zUInt32> sisters = {100101, 100102, 100103, 100104, 100105, 100201, 100202};

std::vector<zUInt32> operator+(std::vector<zUInt32> a, const std::vector<zUInt32>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives each test a file system of its own. files_ is made before the test body and destroyed
// after it, and so outlives the engines that are local to the body.
class VXSearchConstraint : public ::testing::Test {
protected:
    index_files::FileSystemScope files_;
};

// Keeps one engine with all 257 issues for the whole suite, so a test must leave it as it found
// it. The scope is made just before the first test and deleted after the last, so it does not
// overlap with those of the other fixture; each scope resets the window system.
class FullIndex : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files_ = new index_files::FileSystemScope;
        dir_ = new TempDir;
        engine_ = engine_with(*dir_, index_files::all_numbers()).release();
    }
    static void TearDownTestSuite() {
        // The reverse of the order of creation: the engine goes while its folder and the file
        // system still exist.
        delete engine_;
        delete dir_;
        delete files_;
    }
    static index_files::FileSystemScope* files_;
    static TempDir* dir_;
    static zVXSearchEngine* engine_;
};
index_files::FileSystemScope* FullIndex::files_ = nullptr;
TempDir* FullIndex::dir_ = nullptr;
zVXSearchEngine* FullIndex::engine_ = nullptr;

// Positions matter as much as names: 31 fixed entries (0 to 30), the 7 sister issues (31 to 37),
// then 250 single issues (38 to 287), 288 in all. index runs on through the three loops, so a
// missing entry shifts all that follow.
TEST_F(FullIndex, TheFixedListOfConstraints) {
    struct Case {
        const char* name;
        std::vector<zUInt32> issues;
    } cases[] = {
        {"Current Issue", {}},
        {"All Issues", range(1, 250) + sisters},
        {"CD 1 (1-80 & QVN)", range(1, 80) + sisters},
        {"CD 2 (81 - 140)", range(81, 140)},
        {"CD 3 (141 - 188)", range(141, 188)},
        {"CD 4 (189 - 236)", range(189, 236)},
        {"CD 5 (237 - 250)", range(237, 250)},
        {"QVN (101 - 202)", sisters},
        {"1976 (1 - 4)", range(1, 4)},
        {"1977 (5 - 11)", range(5, 11)},
        {"1978 (12 - 21)", range(12, 21)},
        {"1979 (22 - 32)", range(22, 32)},
        {"1980 (33 - 44)", range(33, 44)},
        {"1981 (45 - 56)", range(45, 56)},
        {"1982 (57 - 68)", range(57, 68)},
        {"1983 (69 - 80)", range(69, 80)},
        {"1984 (81 - 92)", range(81, 92)},
        {"1985 (93 - 104)", range(93, 104)},
        {"1986 (105 - 116)", range(105, 116)},
        {"1987 (117 - 128)", range(117, 128)},
        {"1988 (129 - 140)", range(129, 140)},
        {"1989 (141 - 152)", range(141, 152)},
        {"1990 (153 - 164)", range(153, 164)},
        {"1991 (165 - 176)", range(165, 176)},
        {"1992 (177 - 188)", range(177, 188)},
        {"1993 (189 - 200)", range(189, 200)},
        {"1994 (201 - 212)", range(201, 212)},
        {"1995 (213 - 224)", range(213, 224)},
        {"1996 (225 - 236)", range(225, 236)},
        {"1997 (237 - 242)", range(237, 242)},
        {"1998 (243 - 250)", range(243, 250)},
    };
    const zDynamicArray& list = engine_->get_constraints();
    ASSERT_EQ(list.length(), 288u);
    zUInt32 index = 0;
    for (const Case& c : cases) {
        zVXSearchConstraint* constraint = engine_->get_constraint(index++);
        EXPECT_STREQ(constraint->get_name().c_str(), c.name);
        EXPECT_EQ(numbers_of(*constraint), c.issues) << c.name;
    }
    for (zUInt32 n : sisters) {
        zVXSearchConstraint* constraint = engine_->get_constraint(index++);
        EXPECT_EQ(constraint->get_name(), zString(32, "QVN #%u", n - 100000));
        EXPECT_EQ(numbers_of(*constraint), std::vector<zUInt32>{n});
    }
    for (zUInt32 n = 1; n <= 250; ++n) {
        zVXSearchConstraint* constraint = engine_->get_constraint(index++);
        EXPECT_EQ(constraint->get_name(), zString(32, "Vellix Magazine #%u", n));
        EXPECT_EQ(numbers_of(*constraint), std::vector<zUInt32>{n});
    }
    EXPECT_EQ(index, 288u);
    EXPECT_STREQ(engine_->get_constraint(31)->get_name().c_str(), "QVN #101");
    EXPECT_STREQ(engine_->get_constraint(287)->get_name().c_str(), "Vellix Magazine #250");
    EXPECT_EQ(engine_->get_constraint(1)->get_issue_count(), 257u);
    EXPECT_EQ(engine_->get_constraint(2)->get_issue_count(), 87u);
}

// A range starting at 0 adds nothing, even up to 100202, while 1 or 5 to 100202 takes in all 257
// issues. A range of several numbers among the sisters brings all seven, even 100150 to 100160,
// which names none of them; a single number stays exact. Numbers without an issue are left out, so
// 248 to 253 gives 248 to 250.
TEST_F(FullIndex, AddRangeRules) {
    struct Case {
        zUInt32 first, last;
        std::vector<zUInt32> issues;
    } cases[] = {
        {0, 0, {}},
        {0, 100202, {}},
        {1, 100202, range(1, 250) + sisters},
        {5, 100202, range(1, 250) + sisters},
        {100101, 100105, sisters},
        {100101, 100202, sisters},
        {100150, 100160, sisters},
        // A one-issue range is that issue alone, also the last sister issue.
        {100202, 100202, {100202}},
        {100103, 100103, {100103}},
        {42, 42, {42}},
        {248, 253, range(248, 250)},
        {10, 9, {}},
    };
    for (const Case& c : cases) {
        zVXSearchConstraint constraint("test");
        constraint.add_range(c.first, c.last, *engine_);
        EXPECT_EQ(numbers_of(constraint), c.issues) << c.first << ".." << c.last;
    }
    // A second call adds to the first: 1 and 2 stay, and 100101 to 100102 appends all seven
    // sisters, which makes nine issues.
    zVXSearchConstraint twice("test");
    twice.add_range(1, 2, *engine_);
    twice.add_range(100101, 100102, *engine_);
    EXPECT_EQ(numbers_of(twice), (std::vector<zUInt32>{1, 2} + sisters));
}

TEST_F(FullIndex, CurrentIssueIsSetAndReplaced) {
    zVXSearchConstraint* current = engine_->get_constraint(0);
    EXPECT_TRUE(current->is_current_issue());
    EXPECT_FALSE(engine_->get_constraint(1)->is_current_issue());
    EXPECT_EQ(current->get_issue_count(), 0u);
    EXPECT_TRUE(current->set_current_issue(engine_->find_issue(12)));
    EXPECT_EQ(numbers_of(*current), std::vector<zUInt32>{12});
    EXPECT_TRUE(current->set_current_issue(engine_->find_issue(100201)));
    EXPECT_EQ(numbers_of(*current), std::vector<zUInt32>{100201});
    // No indexed issue open (no document, or the manual): no issue, nothing added.
    EXPECT_FALSE(current->set_current_issue(engine_->find_issue(0)));
    // Entry 0 belongs to the shared engine. The call above leaves it empty again, as
    // TheFixedListOfConstraints and the start of this test expect, whatever order the tests run
    // in.
    EXPECT_EQ(current->get_issue_count(), 0u);
}

TEST_F(VXSearchConstraint, MissingIssuesAreSkippedNeverNull) {
    TempDir dir;
    auto engine = engine_with(dir, {1, 3, 100102, 100202});
    // With only four issues loaded the list still has its 288 entries in the same positions; a
    // constraint without issues stays in it, empty.
    ASSERT_EQ(engine->get_constraints().length(), 288u);
    struct Case {
        zUInt32 index;
        std::vector<zUInt32> issues;
    } cases[] = {
        {1, {1, 3, 100102, 100202}},  // All Issues
        {2, {1, 3, 100102, 100202}},  // CD 1
        {3, {}},                      // CD 2
        {7, {100102, 100202}},        // QVN
        {8, {1, 3}},                  // 1976
        {31, {}},                     // QVN #101
        {32, {100102}},               // QVN #102
        {37, {100202}},               // QVN #202
        {38, {1}},                    // Vellix Magazine #1
        {39, {}},                     // Vellix Magazine #2
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbers_of(*engine->get_constraint(c.index)), c.issues)
            << engine->get_constraint(c.index)->get_name().c_str();
    for (zUInt32 i = 0; i < engine->get_constraints().length(); ++i)
        for (zUInt32 k = 0; k < engine->get_constraint(i)->get_issue_count(); ++k)
            ASSERT_NE(engine->get_constraint(i)->get_issue(k), nullptr);
}

TEST_F(VXSearchConstraint, CopiesShareTheIssuesNotTheList) {
    TempDir dir;
    auto engine = engine_with(dir, {1, 2});
    zVXSearchConstraint constraint("Two");
    constraint.add_range(1, 2, *engine);
    std::unique_ptr<zObjectBase> made(constraint.new_instance(1));
    auto* copy = dynamic_cast<zVXSearchConstraint*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->to_string().c_str(), "Two");
    EXPECT_EQ(numbers_of(*copy), (std::vector<zUInt32>{1, 2}));
    // Compares pointers, not numbers: both constraints refer to the same issue object.
    EXPECT_EQ(copy->get_issue(0), constraint.get_issue(0));
    // Replaces the two issues of the copy with one; the original must still have both, which shows
    // that the lists are separate.
    copy->set_current_issue(engine->find_issue(2));
    EXPECT_EQ(constraint.get_issue_count(), 2u);
    try {
        delete constraint.new_instance(0);
        ADD_FAILURE() << "no error";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(),
                     "zVXSearchConstraint - data in new_instance not allocated");
        EXPECT_EQ(e.get_severity(), 3);
    }
    EXPECT_EQ(constraint.get_class_id(), 18020);
    EXPECT_STREQ(constraint.get_class_name().c_str(), "zVXSearchConstraint");
}

}  // namespace
