// Export and import of bookmark files.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/bookmark_database.h"
#include "app/bookmark_tree.h"
#include "app/tests/bookmark_test_support.h"
#include "archive/article.h"
#include "gadgets/tree.h"

namespace {

using bookmark_test::article_block;
using bookmark_test::block;
using bookmark_test::data_file;
using bookmark_test::integer_block;
using bookmark_test::issue_block;
using bookmark_test::list_block;
using bookmark_test::outline_list;
using bookmark_test::string_block;
using bookmark_test::text_of;
using bookmark_test::tree_outline;

// Exercises writing selected bookmarks to a file and reading such files back into the bookmark
// tree, comparing files byte for byte and the tree by its text outline. The fixture prepares a
// fresh tree; fill_sample loads a known database into it, and select chooses records by their text
// before an export. Imports run on that same tree, so its focus, selection and trailing groups
// show what was added. The parameterised tests then feed in files with nothing usable in them and
// demand that tree, focus and database stay as they were.
const char* const issue_one = "Vellix Magazine #001";

class BookmarkExchangeTest : public bookmark_test::TreeFilesFixture {
protected:
    // The base fixture is set up first, and the tree is prepared before a test can fill it, so
    // every test starts with its own tree.
    void SetUp() override {
        TreeFilesFixture::SetUp();
        tree_ = make_tree();
        vx_prepare_bookmark_tree(*tree_);
    }

    // Root(Empty, Group(b1, b2, Sub(b3)), b4), each bookmark on the page of its number.
    void fill_sample() {
        // A list directly after a string holds that string's children. "Empty" is followed by
        // another string, so it has none, while the list after "Group" supplies b1, b2 and Sub,
        // whose own list supplies b3.
        put("bookmark.db",
            data_file(list_block(
                {string_block("Root"),
                 list_block(
                     {string_block("Empty"), string_block("Group"),
                      list_block({article_block("b1", issue_one, 1, "d1"),
                                  article_block("b2", issue_one, 2, "d2"), string_block("Sub"),
                                  list_block({article_block("b3", issue_one, 3, "d3")})}),
                      article_block("b4", issue_one, 4, "d4")})})));
        // The load yields nested lists. Once the tree is filled the lists are deleted, but the
        // bookmarks must live on in the tree, so the deletion has to come after the fill. The
        // assertion leaves only this helper on failure, not the calling test.
        zDynamicArray* top = vx_load_bookmark_database_new(zpath("bookmark.db"));
        ASSERT_NE(top, nullptr);
        vx_fill_bookmark_tree(*tree_, top);
        vx_delete_nested_lists(top);
        // Filling may leave something selected; clearing it makes each test's selection exactly
        // what it asks for.
        tree_->clear_selection();
    }

    // Returns the first record whose text matches, so the sample's texts have to stay unique. A
    // miss marks the test as failed without stopping it, and the caller receives null.
    zObjectBase* item(const std::string& text) {
        for (zTreeItem* record : tree_->get_records())
            if (text_of(record->item->to_string()) == text) return record->item;
        ADD_FAILURE() << "no item " << text;
        return nullptr;
    }

    // Toggling adds each item to those already chosen, which is how several stay selected
    // together; the clearing first keeps an earlier selection from being toggled off.
    void select(const std::vector<std::string>& texts) {
        tree_->clear_selection();
        for (const std::string& text : texts) tree_->select(item(text), zTree::toggle, true);
    }

    zTree* tree_ = nullptr;
};

TEST_F(BookmarkExchangeTest, ExportWritesTheSelectedBookmarksAsAFlatList) {
    fill_sample();
    // The empty group comes first and is skipped; b1 is chosen on its own and in its group.
    select({"Empty", "Group", "b1", "b4"});
    // The path has no extension, yet the result is read from mine.vbk: the export adds it. The
    // expected list has b1 twice, once through Group and once by itself, so duplicates are kept.
    ASSERT_TRUE(vx_export_bookmarks(*tree_, zpath("Exports/mine")));
    EXPECT_EQ(get("Exports/mine.vbk"),
              data_file(list_block(
                  {article_block("b1", issue_one, 1, "d1"), article_block("b2", issue_one, 2, "d2"),
                   article_block("b3", issue_one, 3, "d3"), article_block("b1", issue_one, 1, "d1"),
                   article_block("b4", issue_one, 4, "d4")})));
    EXPECT_EQ(tree_outline(*tree_),
              "Root(Empty Group([b1|Vellix Magazine #001|1|d1] [b2|Vellix Magazine #001|2|d2] "
              "Sub([b3|Vellix Magazine #001|3|d3])) [b4|Vellix Magazine #001|4|d4])")
        << "the records stay in the tree";
}

// Selecting a group takes in its descendants at any depth: b3 comes out beside b1 and b2 although
// it sits one level lower, in Sub.
TEST_F(BookmarkExchangeTest, ExportOfAGroupWritesItsBookmarksAndNoGroupNames) {
    fill_sample();
    select({"Group"});
    ASSERT_TRUE(vx_export_bookmarks(*tree_, zpath("group.vbk")));
    EXPECT_EQ(get("group.vbk"), data_file(list_block({article_block("b1", issue_one, 1, "d1"),
                                                      article_block("b2", issue_one, 2, "d2"),
                                                      article_block("b3", issue_one, 3, "d3")})));
}

TEST_F(BookmarkExchangeTest, ExportWithoutBookmarksWritesNothing) {
    fill_sample();
    const std::vector<std::vector<std::string>> selections = {{}, {"Empty"}, {"Empty", "Sub"}};
    // With b3 gone Sub has no bookmarks either, so the third selection covers two groups that
    // yield nothing. This must precede the loop, which relies on it.
    tree_->delete_item(item("b3"));
    for (const std::vector<std::string>& selection : selections) {
        select(selection);
        EXPECT_FALSE(vx_export_bookmarks(*tree_, zpath("none.vbk")));
        EXPECT_FALSE(exists("none.vbk"));
    }
}

// The comparison respects case, so mine.VBK gains a second extension. In a.vbk.old the extension
// stands in the middle and does not count, and an empty path becomes just ".vbk".
TEST(BookmarkExportPath, GetsTheExtensionUnlessItEndsTheName) {
    struct Case {
        const char* chosen;
        const char* path;
    };
    const Case cases[] = {
        {"/x/mine", "/x/mine.vbk"},
        {"/x/mine.vbk", "/x/mine.vbk"},
        {"/x/mine.VBK", "/x/mine.VBK.vbk"},
        {"/x/mine.vbkx", "/x/mine.vbkx"},
        {"/x/mine.vb", "/x/mine.vb.vbk"},
        {"a.vbk.old", "a.vbk.old.vbk"},
        {"", ".vbk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_of(vx_export_path(zString(c.chosen))), c.path) << c.chosen;
}

TEST_F(BookmarkExchangeTest, ImportMakesOneGroupPerFileWithItsOwnCopies) {
    fill_sample();
    put("in.vbk", data_file(list_block({article_block("x", issue_one, 5, "dx"),
                                        article_block("y", issue_one, 6, "dy")})));
    // The same file and date are used twice on purpose: the second import must make a new group
    // rather than reuse or extend the first, and take over both focus and selection.
    zString* first = vx_import_bookmarks(*tree_, zpath("in.vbk"), zString("2026-12-27"));
    zString* second = vx_import_bookmarks(*tree_, zpath("in.vbk"), zString("2026-12-27"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(tree_->get_focus_item(), second);
    EXPECT_TRUE(tree_->is_selected(second));
    EXPECT_FALSE(tree_->is_selected(first));
    const std::string group =
        "Imported 2026-12-27([x|Vellix Magazine #001|5|dx] [y|Vellix Magazine #001|6|dy])";
    const std::string outline = tree_outline(*tree_);
    // Checks only the end of the outline, where new groups are appended under the root. The 2
    // added to both group lengths stands for the space between them and the root's closing
    // parenthesis.
    EXPECT_EQ(outline.substr(outline.size() - (2 * group.size() + 2)), group + " " + group + ")");
}

// A list holding articles and other things keeps only the articles; the rest is deleted (the
// sanitizer build checks that nothing leaks).
TEST_F(BookmarkExchangeTest, ImportSkipsWhatIsNotAnArticle) {
    fill_sample();
    // Only articles directly in the top list count. "deep" in the nested list and "in issue"
    // inside the issue block are dropped with their containers, not lifted into the new group.
    put("mixed.vbk",
        data_file(
            list_block({string_block("a group"), article_block("x", issue_one, 5, "dx"),
                        list_block({article_block("deep", issue_one, 1, "d")}),
                        issue_block("I", "Vlxq001.pdf", "c", 1,
                                    {article_block("in issue", issue_one, 2, "d")}),
                        integer_block(7), block(0, ""), article_block("y", issue_one, 6, "dy")})));
    ASSERT_NE(vx_import_bookmarks(*tree_, zpath("mixed.vbk"), zString("D")), nullptr);
    const std::string outline = tree_outline(*tree_);
    EXPECT_NE(outline.find("Imported D([x|Vellix Magazine #001|5|dx] "
                           "[y|Vellix Magazine #001|6|dy])"),
              std::string::npos)
        << outline;
}

// One unusable file: a description, which also becomes the test's name, and its contents. The
// contents "<missing>" mean that no file is written at all, which differs from an empty one.
struct DamagedExport {
    const char* what;
    std::string bytes;
};

// GoogleTest finds this overload by the argument's type and shows the description in messages
// instead of the raw contents.
void PrintTo(const DamagedExport& file, std::ostream* out) {
    *out << file.what;
}

// Starts from one good file of two articles and alters single size bytes. Bytes 0 to 3 are the
// magic, 4 to 7 the outer list's size, 8 to 11 its class, and 12 to 15 the first article's size.
// Sizes include their own 8-byte header and are stored low byte first.
std::vector<DamagedExport> damaged_exports() {
    const std::string good = list_block(
        {article_block("x", issue_one, 5, "dx"), article_block("y", issue_one, 6, "dy")});
    const std::string file = data_file(good);
    std::string long_outer = file;
    long_outer[4] = static_cast<char>(long_outer[4] + 4);
    std::string short_outer = file;
    // The list now ends three bytes early, inside the second article's date, although the file
    // itself is complete.
    short_outer[4] = static_cast<char>(short_outer[4] - 3);
    std::string long_inner = file;
    // The first article now claims nine bytes of the second, so a reader stepping by sizes would
    // land in the middle of that one.
    long_inner[12] = static_cast<char>(long_inner[12] + 9);
    std::string tiny_inner = file;
    // All four size bytes are set, giving exactly 4, less than the 8 bytes a header needs.
    tiny_inner[12] = 4;
    tiny_inner[13] = tiny_inner[14] = tiny_inner[15] = 0;
    // The page field is a string block holding "5" where an integer block belongs; the other
    // fields are in order.
    std::string bad_page =
        data_file(list_block({block(18000, string_block("x") + string_block(issue_one) +
                                               string_block("5") + string_block("d"))}));
    std::string short_article =
        data_file(list_block({block(18000, string_block("x") + string_block(issue_one))}));
    std::string deep = article_block("x", issue_one, 5, "dx");
    // Wraps one valid article in 80 lists. Every size is right, so depth alone is the reason to
    // refuse it.
    for (int i = 0; i < 80; ++i) deep = list_block({deep});
    // The last entries are well formed but offer no article in a top-level list. They count as
    // failures too, so an import never leaves an empty group behind.
    return {
        {"missing file", "<missing>"},
        {"empty file", ""},
        {"three bytes", "\xCE\xFA\xCA"},
        {"no magic", good},
        {"truncated", file.substr(0, file.size() - 5)},
        {"outer size beyond the file", long_outer},
        {"outer size inside the last article", short_outer},
        {"article size beyond its list", long_inner},
        {"article size below a header", tiny_inner},
        {"page is not a number", bad_page},
        {"article missing its page and date", short_article},
        {"nested past the depth limit", data_file(deep)},
        {"a string, not a list", data_file(string_block("x"))},
        {"an article, not a list", data_file(article_block("x", issue_one, 5, "dx"))},
        {"a bookmark database", data_file(list_block({string_block("Root")}))},
        {"an empty list", data_file(list_block({}))},
        {"only groups and issues",
         data_file(list_block({string_block("g"), issue_block("I", "a.pdf", "c", 1, {})}))},
    };
}

// The fixture already brings GoogleTest's Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class DamagedExportTest : public BookmarkExchangeTest,
                          public ::testing::WithParamInterface<DamagedExport> {};

TEST_P(DamagedExportTest, ImportChangesNothing) {
    fill_sample();
    // Saving first puts the database on disk in the form the program itself writes, which gives
    // the later comparison its baseline.
    vx_save_bookmark_tree(*tree_, zpath("bookmark.db"));
    const std::string database = get("bookmark.db");
    const std::string before = tree_outline(*tree_);
    zObjectBase* focus = tree_->get_focus_item();
    if (GetParam().bytes != "<missing>") put("damaged.vbk", GetParam().bytes);

    EXPECT_EQ(vx_read_bookmark_export_new(zpath("damaged.vbk")), nullptr);
    EXPECT_EQ(vx_import_bookmarks(*tree_, zpath("damaged.vbk"), zString("D")), nullptr);
    EXPECT_EQ(tree_outline(*tree_), before);
    EXPECT_EQ(tree_->get_focus_item(), focus);
    EXPECT_EQ(get("bookmark.db"), database);
    if (GetParam().bytes != "<missing>") {
        EXPECT_EQ(get("damaged.vbk"), GetParam().bytes);
    }
    // Refusal is told by the null results alone; nothing may reach the reporter.
    EXPECT_TRUE(reporter_.reports().empty());
}

// Test names may hold only letters, digits and underscores, so "no magic" becomes no_magic.
// Descriptions must still differ after that replacement, as duplicate names are rejected.
INSTANTIATE_TEST_SUITE_P(Files, DamagedExportTest, ::testing::ValuesIn(damaged_exports()),
                         [](const ::testing::TestParamInfo<DamagedExport>& info) {
                             std::string name;
                             for (char c : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
