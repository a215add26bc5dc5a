/*
 * Checks that browse.db loads into nested lists, that those lists fill a tree gadget, and that
 * unsuitable document paths and malformed files are turned away. The generated archive is compared
 * with a text and a list of numbers worked out from the generator's numbering rules, while the
 * small and the damaged files are put together from blocks. A loaded root is held by BrowseTree,
 * which frees everything, until a tree gadget takes over the labels and issues. The remaining
 * tests call the path and text helpers directly on tables of cases.
 */
#include "app/browse_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/bookmark_database.h"
#include "app/tests/bookmark_test_support.h"
#include "archive/article.h"
#include "foundation/exceptions.h"
#include "gadgets/tree.h"
#include "tools/mkarchive/issue_numbers.h"
#include "tools/tests/generated_archive.h"

namespace {

using bookmark_test::article_block;
using bookmark_test::data_file;
using bookmark_test::issue_block;
using bookmark_test::list_block;
using bookmark_test::string_block;
using bookmark_test::text_of;

// Frees the lists with the labels and issues in them, which is right only as long as no tree
// gadget has taken those over.
struct ListDeleter {
    void operator()(zDynamicArray* list) const { vx_delete_bookmark_list(list); }
};
using BrowseTree = std::unique_ptr<zDynamicArray, ListDeleter>;

class BrowseDataTest : public bookmark_test::TreeFilesFixture {
protected:
    // The browse.db of the shared tiny index archive.
    static zString generate() {
        // The archive is shared between tests and is only read here; tests that need other bytes
        // write them into their own temporary directory.
        const std::filesystem::path folder = generated_archive::tiny_index();
        return zString((folder / "browse.db").string().c_str());
    }

    // The text of a node: its label, then its children in brackets; issues as {name}.
    static std::string node_text(const zDynamicArray& node) {
        // A node's label is element 0 of its own list, unlike in a bookmark outline, where the
        // children's list follows the label. A node must therefore have at least one element; one
        // with just its label reads 1999().
        std::string out = text_of(node.get(0)->to_string()) + "(";
        for (zUInt32 i = 1; i < node.length(); ++i) {
            const zObjectBase* child = node.get(i);
            if (i > 1) out += " ";
            out += child->get_class_id() == zDynamicArray::class_id
                       ? node_text(*static_cast<const zDynamicArray*>(child))
                       : "{" + text_of(child->to_string()) + "}";
        }
        return out + ")";
    }
};

// What the generator's own numbering rules say the tree holds.
std::string expected_tree_text() {
    using namespace mkarchive;
    // Leaves are written in the same {title} form that node_text uses, so the two texts can be
    // compared directly.
    auto leaf = [](uint32_t n) { return "{" + issue_long_title(n) + "}"; };
    std::string out = "Vellix Archive(" + leaf(kManualNumber);
    for (uint32_t cd = 1; cd <= 5; ++cd) {
        out += " " + cd_label(cd) + "(";
        bool first = true;
        for (const YearGroup& g : year_groups()) {
            // A year belongs as a whole to the CD of its first issue, so no year appears under two
            // CDs.
            if (issue_cd(g.first) != cd) continue;
            out += (first ? "" : " ") + std::to_string(g.year) + "(";
            for (uint32_t n = g.first; n <= g.last; ++n) out += (n == g.first ? "" : " ") + leaf(n);
            out += ")";
            first = false;
        }
        // The sister issues form one more group on CD 1, after its years. The space in front of
        // the group is unconditional and counts on CD 1 having at least one year.
        if (cd == 1) {
            out += " The Quenfold Review(";
            bool first_sister = true;
            for (uint32_t n : all_issue_numbers()) {
                if (!is_sister(n)) continue;
                out += (first_sister ? "" : " ") + leaf(n);
                first_sister = false;
            }
            out += ")";
        }
        out += ")";
    }
    return out + ")";
}

TEST_F(BrowseDataTest, GeneratedTreeHoldsTheManualFirstThenCdsYearsIssuesAndSisterIssues) {
    // Starts at a value that cannot be right, so the check for 0 also proves that the loader sets
    // the count.
    zUInt32 refused = 99;
    BrowseTree root(vx_load_browse_tree_new(generate(), &refused));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(node_text(*root), expected_tree_text());

    // Every leaf as the numbering rules make it, with its articles in page order.
    std::vector<uint32_t> numbers{mkarchive::kManualNumber};
    for (const mkarchive::YearGroup& g : mkarchive::year_groups())
        for (uint32_t n = g.first; n <= g.last; ++n) {
            numbers.push_back(n);
            // vx_browse_issues gives the leaves in tree order. The sister group closes CD 1, so
            // its issues come right after 80, the last issue of that CD, and before the first year
            // of CD 2. If the plan changes which issue ends CD 1, this number has to follow.
            if (n == 80)
                for (uint32_t s : mkarchive::all_issue_numbers())
                    if (mkarchive::is_sister(s)) numbers.push_back(s);
        }
    const std::vector<zVXIssue*> issues = vx_browse_issues(*root);
    // Fatal, because the loop below indexes numbers with positions from issues.
    ASSERT_EQ(issues.size(), numbers.size());
    for (size_t i = 0; i < issues.size(); ++i) {
        const zVXIssue& issue = *issues[i];
        const uint32_t n = numbers[i];
        SCOPED_TRACE(mkarchive::issue_long_title(n));
        EXPECT_EQ(text_of(issue.name), mkarchive::issue_long_title(n));
        EXPECT_EQ(text_of(issue.document), mkarchive::issue_file_name(n));
        EXPECT_EQ(text_of(issue.thumbnail), mkarchive::cover_picture_name(n));
        EXPECT_EQ(issue.cd_number, static_cast<int>(mkarchive::issue_cd(n)));
        ASSERT_NE(issue.articles, nullptr);
        ASSERT_GT(issue.articles->length(), 0u);
        // Starting from 0 makes the first page at least 1. Pages must rise strictly: 3, 5, 9
        // passes, while 3, 3 fails.
        int previous_page = 0;
        for (zUInt32 a = 0; a < issue.articles->length(); ++a) {
            const auto* article = static_cast<const zVXArticle*>(issue.articles->get(a));
            ASSERT_EQ(article->get_class_id(), zVXArticle::class_id);
            EXPECT_EQ(text_of(article->get_issue_title()), mkarchive::issue_long_title(n));
            EXPECT_EQ(text_of(article->get_date()), mkarchive::issue_date(n));
            EXPECT_GT(article->get_page(), previous_page);
            previous_page = article->get_page();
        }
    }
}

TEST_F(BrowseDataTest, FilledTreeShowsTheArchiveExpandedWithEveryNodeAndIssue) {
    BrowseTree root(vx_load_browse_tree_new(generate()));
    ASSERT_NE(root, nullptr);
    zTree* tree = make_tree();
    vx_fill_browse_tree(*tree, *root, nullptr, 0);
    // The tree owns the labels and issues now; only the lists are left to free.
    zDynamicArray* lists = root.release();

    std::string outline;
    for (zTreeItem* record : tree->get_records())
        outline += std::string(record->depth, '.') + text_of(record->label) + "\n";
    EXPECT_EQ(tree->get_root_count(), 1u);
    // The first rows are the root, the manual, the label of CD 1 and that CD's first year. Only
    // the last of these is a year group; a CD label and an issue must not be taken for one.
    EXPECT_TRUE(tree->is_expanded(tree->get_at(0)));
    EXPECT_EQ(text_of(tree->get_item_text(tree->get_at(1))), "Online Manual");
    EXPECT_EQ(tree->get_at(1)->get_class_id(), zVXIssue::class_id);
    EXPECT_EQ(text_of(tree->get_item_text(tree->get_at(2))), mkarchive::cd_label(1));
    EXPECT_TRUE(vx_is_year_group(tree->get_at(3)));
    EXPECT_FALSE(vx_is_year_group(tree->get_at(2)));
    EXPECT_FALSE(vx_is_year_group(tree->get_at(1)));
    // Every label and leaf is there once: the nodes' labels, the issues.
    zUInt32 labels = 0, leaves = 0;
    for (zTreeItem* record : tree->get_records())
        (record->item->get_class_id() == zVXIssue::class_id ? leaves : labels)++;
    // The manual is not among the issue numbers and adds one leaf. The labels are the root, five
    // CDs, the years and the sister group.
    EXPECT_EQ(leaves, mkarchive::all_issue_numbers().size() + 1);
    EXPECT_EQ(labels, 1 + 5 + mkarchive::year_groups().size() + 1);
    vx_delete_nested_lists(lists);
}

TEST(BrowseDocumentPath, RefusesAbsolutePathsAndParentComponents) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Both slashes separate components on every platform. An empty path, a leading slash and a
    // drive letter are refused, even without a slash as in c:x.pdf. Two dots are refused only as a
    // whole component, so ..x.pdf and a..b/c.pdf pass, while Mags/.. fails although it climbs no
    // higher than the start.
    const Case cases[] = {
        {"Vlxq001.pdf", true},
        {"Mags/Vlxq001.pdf", true},
        {"Mags\\Vlxq001.pdf", true},
        {"..x.pdf", true},
        {"a..b/c.pdf", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\Mags\\x.pdf", false},
        {"C:\\x.pdf", false},
        {"c:x.pdf", false},
        {"..", false},
        {"../x.pdf", false},
        {"..\\x.pdf", false},
        {"Mags/../../x.pdf", false},
        {"Mags\\..\\..\\x.pdf", false},
        {"Mags/..", false},
        {"\\\\server\\x.pdf", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx_is_safe_document_path(zString(c.path)), c.safe) << c.path;
}

TEST_F(BrowseDataTest, IssuesWithHostileDocumentPathsAreLeftOut) {
    auto leaf = [](const std::string& name, const std::string& document) {
        return issue_block(name, document, "cover.bmp", 1,
                           {article_block("a", name, 3, "2000-01-01")});
    };
    // The refused paths are spread over the root, a CD and a year, so the check has to reach each
    // level of the tree.
    put("browse.db",
        data_file(list_block(
            {string_block("Archive"), leaf("manual", "Manual.pdf"), leaf("absolute", "/etc/passwd"),
             list_block({string_block("CD"), leaf("up", "../../x.pdf"), leaf("ok", "Vlxq001.pdf"),
                         list_block({string_block("1999"), leaf("drive", "D:\\Vlxq002.pdf"),
                                     leaf("back up", "Mags\\..\\..\\y.pdf"),
                                     leaf("fine", "Mags/Vlxq003.pdf")})}),
             leaf("empty", "")})));
    zUInt32 refused = 0;
    BrowseTree root(vx_load_browse_tree_new(zpath("browse.db"), &refused));
    ASSERT_NE(root, nullptr);
    // The five are absolute, up, drive, back up and empty. A refused issue is dropped by itself:
    // its node and the issues beside it stay.
    EXPECT_EQ(refused, 5u);
    EXPECT_EQ(node_text(*root), "Archive({manual} CD({ok} 1999({fine})))");
}

// One malformed file and its short name. The bytes <missing> are a marker: no file is written at
// all in that case.
struct DamagedBrowse {
    const char* what;
    std::string bytes;
};

// gtest finds this function by the type's namespace and prints the short name where it would
// otherwise dump the raw bytes.
void PrintTo(const DamagedBrowse& file, std::ostream* out) {
    *out << file.what;
}

class DamagedBrowseTest : public BrowseDataTest,
                          public ::testing::WithParamInterface<DamagedBrowse> {};

TEST_P(DamagedBrowseTest, FailsNamingTheFile) {
    if (GetParam().bytes != "<missing>") put("browse.db", GetParam().bytes);
    try {
        BrowseTree root(vx_load_browse_tree_new(zpath("browse.db")));
        // Reached only if the load returned normally. Any file that cannot be used has to end in
        // zSimpleEx, not in a null or partly filled tree.
        ADD_FAILURE() << "nothing thrown";
    } catch (const zSimpleEx& failure) {
        EXPECT_EQ(failure.get_severity(), 3);
        // The whole path has to be in the message, not just the file's name.
        EXPECT_NE(text_of(failure.get_message()).find(path("browse.db")), std::string::npos)
            << text_of(failure.get_message());
    }
}

// The cases go from the outside in: no file, no magic, a root that is not a list, a root without a
// usable label, then bad children. The damaged issue has a payload of two bytes, too short for
// even the eight-byte header of its first inner block.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedBrowseTest,
    ::testing::Values(
        DamagedBrowse{"missing", "<missing>"}, DamagedBrowse{"no magic", "browse tree"},
        DamagedBrowse{"a string", data_file(string_block("Archive"))},
        DamagedBrowse{"empty root", data_file(list_block({}))},
        DamagedBrowse{"label is a list", data_file(list_block({list_block({string_block("x")})}))},
        DamagedBrowse{"node without a label",
                      data_file(list_block({string_block("A"), list_block({})}))},
        DamagedBrowse{"an article as a child",
                      data_file(list_block({string_block("A"), article_block("a", "b", 1, "c")}))},
        DamagedBrowse{"damaged issue", data_file(list_block({string_block("A"),
                                                             bookmark_test::block(18003, "xy")}))}),
    [](const ::testing::TestParamInfo<DamagedBrowse>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "no magic" becomes
        // no_magic. The cast is needed because isalnum is undefined for negative char values.
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(BrowseTexts, CoverLabelsAndPageColumn) {
    // The label is "Issue " and the title's text from its first # on, so "Two #1 #2" keeps both
    // numbers. Without a # only "Issue ", with its space, is left.
    const std::pair<const char*, const char*> labels[] = {
        {"Vellix Magazine #007", "Issue #007"},
        {"The Quenfold Review Vol 1 #2", "Issue #2"},
        {"No number", "Issue "},
        {"Two #1 #2", "Issue #1 #2"},
    };
    for (const auto& [name, label] : labels) {
        zVXIssue issue(zString(name), 1, zString("x.pdf"), zString("c"), nullptr);
        EXPECT_EQ(text_of(vx_cover_label(issue)), label) << name;
    }
    // From page 2 up the column shows the page less two: 2 gives 0 and 7 gives 5. Page 1, zero and
    // negative pages give a star.
    const std::pair<int, const char*> pages[] = {{1, "*"}, {2, "0"}, {7, "5"}, {0, "*"}, {-3, "*"}};
    for (const auto& [page, text] : pages)
        EXPECT_EQ(text_of(vx_browse_page_text(page)), text) << page;
}

}  // namespace
