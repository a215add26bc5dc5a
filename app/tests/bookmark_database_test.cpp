/*
 * Edits a bookmark tree, saves it and reads the file back, then compares the result with a plain
 * in-memory model changed by the same steps. Tree, file and model are all turned into one outline
 * text, so a single string comparison covers names, order and nesting. Other tests make writes
 * fail at chosen points or load damaged files, and check what stays on disk and what is reported.
 * A tree has to be prepared and filled before it is edited or saved; the fixture does the first
 * and each test the second.
 */
#include "app/bookmark_database.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/bookmark_tree.h"
#include "app/tests/bookmark_test_support.h"
#include "archive/article.h"
#include "foundation/exceptions.h"
#include "gadgets/edit_line.h"
#include "gadgets/tree.h"
#include "platform/file_system.h"
#include "system/tests/files_test_support.h"

namespace {

using bookmark_test::article_block;
using bookmark_test::data_file;
using bookmark_test::integer_block;
using bookmark_test::issue_block;
using bookmark_test::list_block;
using bookmark_test::outline_list;
using bookmark_test::string_block;
using bookmark_test::text_of;
using bookmark_test::tree_outline;

const char* const issue_one = "Vellix Magazine #001";
const char* const issue_two = "Vellix Magazine #002";

// The default issue, page and fixed date must match those of article_text, which builds the
// expected text for the same bookmark.
zVXArticle* bookmark(const char* name, const char* issue = issue_one, int page = 3) {
    return new zVXArticle(zString(name), zString(issue), page, zString("2026-12-27"), 0);
}

// For "Alpha" with the defaults this gives [Alpha|Vellix Magazine #001|3|2026-12-27]. Tests also
// use the text as a key to find the bookmark in the tree and in the model.
std::string article_text(const char* name, const char* issue = issue_one, int page = 3) {
    return std::string("[") + name + "|" + issue + "|" + std::to_string(page) + "|2026-12-27]";
}

// The plain model: a node is a group (its name) or a bookmark (its article text) with the
// nodes below it.
struct Node {
    std::string text;
    std::vector<Node> below;
};

// Walks depth first, with a space between neighbours and brackets round what a node holds: R
// holding A and B, with C in B, gives R(A B(C)). An empty group shows its name alone. The format
// has to match the outlines taken from the tree and the file.
std::string outline_of(const std::vector<Node>& nodes) {
    std::string out;
    for (const Node& node : nodes) {
        if (!out.empty()) out += " ";
        out += node.text;
        if (!node.below.empty()) out += "(" + outline_of(node.below) + ")";
    }
    return out;
}

// The node of the text and the list that holds it.
std::vector<Node>* holder_of(std::vector<Node>& nodes, const std::string& text, size_t& at) {
    // Searches in display order and returns the list, not the node, so that the caller can erase
    // from it. The index is set just when the text is found. The first match wins, so texts in the
    // model need to be unique.
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].text == text) {
            at = i;
            return &nodes;
        }
        if (std::vector<Node>* found = holder_of(nodes[i].below, text, at)) return found;
    }
    return nullptr;
}

// Removes a node together with everything below it and hands it back for insertion elsewhere. A
// text that is not there fails the test and gives an empty node.
Node take(std::vector<Node>& nodes, const std::string& text) {
    size_t at = 0;
    std::vector<Node>* holder = holder_of(nodes, text, at);
    EXPECT_NE(holder, nullptr) << text;
    if (holder == nullptr) return {};
    // Copied before the erase, which destroys the original and moves later nodes forward.
    Node node = (*holder)[at];
    holder->erase(holder->begin() + static_cast<long>(at));
    return node;
}

// The text must be in the model. The reference points into a vector, so adding to or erasing from
// the list that holds the node can invalidate it.
Node& find(std::vector<Node>& nodes, const std::string& text) {
    size_t at = 0;
    std::vector<Node>* holder = holder_of(nodes, text, at);
    EXPECT_NE(holder, nullptr) << text;
    return (*holder)[at];
}

// Gives each test a prepared but empty tree and a folder of its own for the database file.
class BookmarkDatabaseTest : public bookmark_test::TreeFilesFixture {
protected:
    void SetUp() override {
        TreeFilesFixture::SetUp();
        tree_ = make_tree();
        vx_prepare_bookmark_tree(*tree_);
    }

    zString database() const { return zpath("bookmark.db"); }

    // The database as read back, as an outline; "<none>" when it gives no list.
    std::string reread() {
        // The loaded list belongs to the caller, and the deleter frees it on return. Calling this
        // can change the folder: a damaged file is moved aside by the load.
        std::unique_ptr<zDynamicArray, void (*)(zDynamicArray*)> list(
            vx_load_bookmark_database_new(database()), &vx_delete_bookmark_list);
        return list == nullptr ? "<none>" : outline_list(*list);
    }

    // The object in the tree whose outline text is the text.
    zObjectBase* item(const std::string& text) {
        // Looked up by the current text, so after a rename the new text has to be given.
        for (zTreeItem* record : tree_->get_records())
            if (bookmark_test::outline(record->item) == text) return record->item;
        ADD_FAILURE() << "no item " << text;
        return nullptr;
    }

    // Needs a rename already under way. Finishing it closes the line, and the last call then
    // carries the new text into the item the tree reports; without that call the bookmark data
    // would keep its old name.
    void rename_focus_to(const char* text) {
        ASSERT_NE(tree_->get_rename_item(), nullptr);
        tree_->get_rename_line()->set_text(zString(text));
        tree_->finish_rename();
        vx_take_renamed_text(*tree_, tree_->get_report_item());
    }

    zTree* tree_ = nullptr;
};

TEST_F(BookmarkDatabaseTest, EditSequenceMatchesThePlainModelAfterEveryRereadOfTheFile) {
    // With no list to load, the tree gets a default root holding one empty group, which the model
    // repeats.
    vx_fill_bookmark_tree(*tree_, nullptr);
    std::vector<Node> model{{"Vellix Magazine Bookmarks", {{"First Group", {}}}}};
    // The outer vector is not resized later, so this reference stays valid through all the steps.
    std::vector<Node>& root = model[0].below;

    // Pairs one edit of the tree with the same edit of the model. Both are stored as functions, so
    // items are looked up when the step runs and not while the table is built.
    struct Step {
        const char* what;
        std::function<void()> on_tree;
        std::function<void()> on_model;
    };
    const std::vector<Step> steps = {
        {"add a bookmark", [&] { vx_add_bookmark(*tree_, bookmark("Alpha")); },
         [&] {
             root.push_back({article_text("Alpha"), {}});
         }},
        {"new group with the root focused, renamed",
         [&] {
             // A new group comes with its rename line open, which the helper on the next line
             // depends on.
             vx_add_bookmark_group(*tree_);
             rename_focus_to("Reading");
         },
         [&] {
             root.push_back({"Reading", {}});
         }},
        {"add a second bookmark", [&] { vx_add_bookmark(*tree_, bookmark("Beta", issue_two, 9)); },
         [&] {
             root.push_back({article_text("Beta", issue_two, 9), {}});
         }},
        {"move a bookmark into a group",
         [&] { ASSERT_TRUE(tree_->move(item(article_text("Alpha")), item("Reading"), true)); },
         [&] {
             // Taken out before the group is looked up: Alpha stands in front of Reading, so
             // erasing it shifts Reading and would spoil a reference obtained earlier.
             Node moved = take(root, article_text("Alpha"));
             find(root, "Reading").below.push_back(moved);
         }},
        {"move a bookmark into the other group",
         [&] {
             ASSERT_TRUE(
                 tree_->move(item(article_text("Beta", issue_two, 9)), item("First Group"), true));
         },
         [&] {
             // Here the group may be looked up first, because Beta stands behind First Group and
             // erasing it does not move that group.
             find(root, "First Group")
                 .below.push_back(take(root, article_text("Beta", issue_two, 9)));
         }},
        {"new group in front of the focused bookmark",
         [&] {
             // The focus decides where a new group goes. With the root focused it was added at the
             // end; with a bookmark focused it goes into that bookmark's group, just in front of
             // it.
             tree_->move_focus(item(article_text("Beta", issue_two, 9)));
             vx_add_bookmark_group(*tree_);
             rename_focus_to("Nested");
         },
         [&] {
             std::vector<Node>& group = find(root, "First Group").below;
             // Beta is the group's sole entry at this point, so in front of it means at the
             // beginning.
             group.insert(group.begin(), Node{"Nested", {}});
         }},
        {"move a bookmark from one group into a group of another",
         [&] { ASSERT_TRUE(tree_->move(item(article_text("Alpha")), item("Nested"), true)); },
         [&] {
             // Afterwards First Group holds Nested, with Alpha inside, followed by Beta.
             Node moved = take(root, article_text("Alpha"));
             find(root, "Nested").below.push_back(moved);
         }},
        {"rename a bookmark",
         [&] {
             tree_->move_focus(item(article_text("Beta", issue_two, 9)));
             tree_->rename(item(article_text("Beta", issue_two, 9)));
             rename_focus_to("Beta two");
         },
         [&] {
             // Renaming changes the name part of the text; the issue and the page stay.
             find(root, article_text("Beta", issue_two, 9)).text =
                 article_text("Beta two", issue_two, 9);
         }},
        {"rename a group",
         [&] {
             tree_->move_focus(item("Reading"));
             tree_->rename(item("Reading"));
             rename_focus_to("Read later");
         },
         [&] { find(root, "Reading").text = "Read later"; }},
        {"delete a group with what it holds",
         [&] {
             // Alpha lies inside Nested and must go with it, as take drops the whole branch from
             // the model.
             tree_->select(item("Nested"), zTree::single, true);
             tree_->remove_selected();
         },
         [&] { take(root, "Nested"); }},
        {"delete two selected items at once",
         [&] {
             tree_->select(item(article_text("Beta two", issue_two, 9)), zTree::single, true);
             // Toggle adds to the selection, where another single would have replaced the first
             // item.
             tree_->select(item("Read later"), zTree::toggle, true);
             tree_->remove_selected();
         },
         [&] {
             // What remains is the root with an empty First Group, so the last save also covers a
             // group that has lost its contents.
             take(root, article_text("Beta two", issue_two, 9));
             take(root, "Read later");
         }},
    };
    // The file is written and read after each step, so a failure names the edit that caused it. If
    // the file alone differs from the model, saving or loading is at fault; if the tree differs
    // too, it is the edit.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.on_tree();
        step.on_model();
        vx_save_bookmark_tree(*tree_, database());
        EXPECT_EQ(reread(), outline_of(model));
        EXPECT_EQ(tree_outline(*tree_), outline_of(model));
    }
    EXPECT_TRUE(reporter_.reports().empty());
}

TEST_F(BookmarkDatabaseTest, TreeFilledFromTheFileStoresTheSameContentsAgain) {
    // A group is stored as its name, followed by a list when it holds anything. "Empty" has no
    // list after it and stands directly before a bookmark, so the loader must tell it from a group
    // with contents.
    const std::string stored = data_file(list_block(
        {string_block("Mine"),
         list_block({string_block("Group"),
                     list_block({article_block("A", issue_one, 3, "d"), string_block("Inner"),
                                 list_block({article_block("B", issue_two, 1, "e")})}),
                     string_block("Empty"), article_block("Loose", issue_one, 7, "f")})}));
    put("bookmark.db", stored);
    zDynamicArray* top = vx_load_bookmark_database_new(database());
    ASSERT_NE(top, nullptr);
    vx_fill_bookmark_tree(*tree_, top);
    // The tree is read and saved after this, so it must not depend on the lists it was filled
    // from.
    vx_delete_nested_lists(top);

    EXPECT_EQ(tree_outline(*tree_),
              "Mine(Group([A|Vellix Magazine #001|3|d] Inner([B|Vellix "
              "Magazine #002|1|e])) Empty [Loose|Vellix Magazine #001|7|f])");
    EXPECT_TRUE(tree_->is_expanded(tree_->get_root_at(0)));
    EXPECT_TRUE(tree_->is_selected(tree_->get_root_at(0)));
    EXPECT_FALSE(tree_->is_leaf(item("Empty"))) << "a group without bookmarks stays a group";
    vx_save_bookmark_tree(*tree_, database());
    // Comparing bytes is stricter than comparing outlines, as it also catches a change in how the
    // same contents are laid out.
    EXPECT_EQ(get("bookmark.db"), stored);
}

TEST_F(BookmarkDatabaseTest, NewDatabaseWithOneNewGroupReadsBackInDisplayOrder) {
    EXPECT_EQ(reread(), "<none>") << "no file, no list";
    vx_fill_bookmark_tree(*tree_, nullptr);
    vx_add_bookmark_group(*tree_);
    rename_focus_to("Trips");
    vx_save_bookmark_tree(*tree_, database());
    EXPECT_EQ(reread(), "Vellix Magazine Bookmarks(First Group Trips)");
    // Neither group holds anything, so the names follow each other with no empty lists between
    // them.
    EXPECT_EQ(
        get("bookmark.db"),
        data_file(list_block({string_block("Vellix Magazine Bookmarks"),
                              list_block({string_block("First Group"), string_block("Trips")})})));
}

TEST_F(BookmarkDatabaseTest, RenameStoresTheRenamedItemEvenWhenTheFocusMovedOnFirst) {
    vx_fill_bookmark_tree(*tree_, nullptr);
    vx_add_bookmark(*tree_, bookmark("Alpha"));
    zObjectBase* group = item("First Group");
    tree_->move_focus(group);
    tree_->rename(group);
    tree_->get_rename_line()->set_text(zString("Holidays"));
    // A click on another row moves the focus before the rename line loses its own.
    tree_->move_focus(item(article_text("Alpha")));
    tree_->finish_rename();
    // The text goes to the item the tree reports as renamed. Had the focused item been used, Alpha
    // would have become Holidays and the group would have kept its name.
    vx_take_renamed_text(*tree_, tree_->get_report_item());
    vx_save_bookmark_tree(*tree_, database());
    EXPECT_EQ(reread(), "Vellix Magazine Bookmarks(Holidays " + article_text("Alpha") + ")");
}

// ---- writes that fail

class BookmarkWriteFailureTest : public BookmarkDatabaseTest,
                                 public ::testing::WithParamInterface<bool> {};

// Runs once for the database and once for an export, which are expected to replace their file in
// the same way.
TEST_P(BookmarkWriteFailureTest, EveryInjectedFailureLeavesTheOldFileReadable) {
    const bool export_file = GetParam();
    const std::string name = export_file ? "saved.vbk" : "bookmark.db";
    vx_fill_bookmark_tree(*tree_, nullptr);
    vx_add_bookmark(*tree_, bookmark("Old"));
    auto write = [&] {
        if (export_file) {
            // The export works from the selection, so the root is selected to get the whole tree
            // into the file.
            tree_->select(tree_->get_root_at(0), zTree::single, true);
            ASSERT_TRUE(vx_export_bookmarks(*tree_, zpath(name)));
        } else {
            vx_save_bookmark_tree(*tree_, database());
        }
    };
    // This write succeeds and supplies the old contents that a failed one must leave intact.
    write();
    const std::string old_bytes = get(name);
    vx_add_bookmark(*tree_, bookmark("New"));
    // Taken once New is in the tree, this is what the database must read back as when the
    // replacement did go through.
    const std::string new_tree = tree_outline(*tree_);

    for (const files_test::WriteStep& step : files_test::replacement_steps(0)) {
        SCOPED_TRACE(step.what);
        // An earlier step may have replaced the file, so each one starts again from the old
        // contents.
        put(name, old_bytes);
        // Reports pile up over the loop, so the number added by this step is what gets compared.
        const size_t reports_before = reporter_.reports().size();
        // Armed just before the write and cleared right after it, so that restoring and rereading
        // the file work normally.
        vxp::fs::inject_failure(step.point, step.skip);
        bool threw = false;
        try {
            write();
        } catch (const zSimpleEx& failure) {
            threw = true;
            EXPECT_EQ(failure.get_severity(), 3);
            EXPECT_NE(text_of(failure.get_message()).find(path(name)), std::string::npos)
                << "the message names the file";
        }
        vxp::fs::inject_failure(vxp::fs::FailPoint::none);
        // A throw and a replaced file exclude each other: the caller sees an exception exactly
        // when the old file is still in place. Trouble after the replacement can at most add a
        // warning.
        EXPECT_EQ(threw, !step.replaced);
        EXPECT_EQ(reporter_.reports().size() - reports_before, step.warned ? 1u : 0u);
        EXPECT_EQ(names(), std::vector<std::string>{name}) << "no temporary stays behind";
        if (step.replaced) {
            EXPECT_NE(get(name), old_bytes);
        } else {
            EXPECT_EQ(get(name), old_bytes);
        }
        // The reread helper looks at the database file alone, so it cannot check an export.
        if (!export_file) {
            EXPECT_EQ(reread(), step.replaced ? new_tree
                                              : "Vellix Magazine Bookmarks(First Group " +
                                                    article_text("Old") + ")");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DatabaseAndExport, BookmarkWriteFailureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "export" : "database";
                         });

// ---- damaged databases

struct DamagedDatabase {
    const char* what;
    std::string bytes;
};

// The test library finds this by argument-dependent lookup and prints the short description in
// place of the raw bytes.
void PrintTo(const DamagedDatabase& file, std::ostream* out) {
    *out << file.what;
}

// Builds one file for each way a load can go wrong, from broken framing to well-formed blocks of a
// kind or order that bookmarks do not allow. It runs while the tests are being registered, before
// a fixture exists, so it may use nothing from one.
std::vector<DamagedDatabase> damaged_databases() {
    const std::string good =
        list_block({string_block("Root"), list_block({article_block("A", issue_one, 3, "d")})});
    std::string oversized = data_file(good);
    // Byte 4 is the first after the magic and belongs to the size of the outer block, which now
    // claims one byte more than the file holds.
    oversized[4] = static_cast<char>(oversized[4] + 1);
    std::string inner_overrun = data_file(good);
    // The position adds up to 32: 4 for the magic, 8 for the outer list's header, 8 and 4 for the
    // header and letters of "Root", and 8 for the inner list's header. That is where the article's
    // block begins, and the new value makes it reach past the end of its list.
    inner_overrun[4 + 8 + 8 + 4 + 8] = static_cast<char>(0x7F);
    return {
        {"empty file", ""},
        {"three bytes", "\xCE\xFA\xCA"},
        {"no magic", "not a database at all"},
        {"magic and a short header", data_file("\x08\x00")},
        {"block longer than the file", oversized},
        {"nested block overruns its list", inner_overrun},
        {"a string, not a list", data_file(string_block("Root"))},
        {"an article, not a list", data_file(article_block("A", issue_one, 3, "d"))},
        {"empty top list", data_file(list_block({}))},
        {"root label is an article",
         data_file(list_block({article_block("A", issue_one, 3, "d")}))},
        {"two roots", data_file(list_block({string_block("R"), list_block({string_block("G")}),
                                            string_block("S")}))},
        {"list first among subitems",
         data_file(list_block({string_block("R"), list_block({list_block({string_block("G")})})}))},
        {"an issue among bookmarks",
         data_file(list_block(
             {string_block("R"), list_block({issue_block("I", "Vlxq001.pdf", "c", 1, {})})}))},
        {"a number among bookmarks",
         data_file(list_block({string_block("R"), list_block({integer_block(5)})}))},
        {"a null among bookmarks",
         data_file(list_block({string_block("R"), list_block({bookmark_test::block(0, "")})}))},
    };
}

class DamagedDatabaseTest : public BookmarkDatabaseTest,
                            public ::testing::WithParamInterface<DamagedDatabase> {};

TEST_P(DamagedDatabaseTest, IsSetAsideReportedAndNeverOverwritten) {
    const DamagedDatabase& damaged = GetParam();
    put("bookmark.db", damaged.bytes);
    EXPECT_EQ(reread(), "<none>");
    // The load moves the file away, so the old name is free for the next save.
    EXPECT_FALSE(exists("bookmark.db"));
    EXPECT_EQ(get("bookmark.db.damaged"), damaged.bytes) << "kept byte for byte";
    // One report of the low severity 1 is expected, not an exception, and it tells the user where
    // the damaged file now lies.
    ASSERT_EQ(reporter_.reports().size(), 1u);
    EXPECT_EQ(reporter_.reports()[0].severity, 1);
    EXPECT_NE(reporter_.reports()[0].text.find(path("bookmark.db.damaged")), std::string::npos);

    // The program goes on with a new list, written beside the damaged one.
    vx_fill_bookmark_tree(*tree_, nullptr);
    // Saving under the usual name must leave the file that was set aside untouched.
    vx_save_bookmark_tree(*tree_, database());
    EXPECT_EQ(reread(), "Vellix Magazine Bookmarks(First Group)");
    EXPECT_EQ(get("bookmark.db.damaged"), damaged.bytes);

    // A second damaged file does not take the first one's place.
    put("bookmark.db", damaged.bytes + "x");
    EXPECT_EQ(reread(), "<none>");
    EXPECT_EQ(get("bookmark.db.damaged"), damaged.bytes);
    // The plain name is taken, so the second copy gets a number, starting at 2.
    EXPECT_EQ(get("bookmark.db.damaged-2"), damaged.bytes + "x");
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDatabaseTest, ::testing::ValuesIn(damaged_databases()),
                         [](const ::testing::TestParamInfo<DamagedDatabase>& info) {
                             std::string name;
                             // Test names may hold just letters, digits and underscores, so "a
                             // string, not a list" becomes a_string__not_a_list. The cast is
                             // needed because isalnum is undefined for negative char values.
                             for (char c : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
