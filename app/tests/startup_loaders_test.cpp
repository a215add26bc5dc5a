// The data files read at start-up go through their guarded loaders: a bookmark.db that is no
// bookmark tree is set aside and the program starts without bookmarks; issues of browse.db whose
// document path leaves the archive never reach the issue index.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/main_window.h"
#include "app/tests/bookmark_test_support.h"
#include "app/tests/main_window_support.h"
#include "foundation/dictionary.h"
#include "foundation/dynamic_array.h"

namespace {

using namespace main_window_test;
using bookmark_test::article_block;
using bookmark_test::data_file;
using bookmark_test::integer_block;
using bookmark_test::issue_block;
using bookmark_test::list_block;
using bookmark_test::string_block;

// Lets a case plant raw bytes in the program's directory before a session and compare what the
// session left there afterwards.
class StartupLoadersTest : public MainWindowFixture {
protected:
    void put(const char* name, const std::string& bytes) const {
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before a session reads it.
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
    }
    std::string bytes_of(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

struct DamagedBookmarks {
    const char* name;
    std::string bytes;
};

TEST_F(StartupLoadersTest, ADamagedBookmarkFileIsSetAsideAndTheProgramStarts) {
    // The cases fail at different depths: text that is no data file, a real bookmark file cut to
    // its first 14 bytes, and a readable list whose label is the integer 7.
    const DamagedBookmarks cases[] = {
        {"no data file", "these are not bookmarks"},
        {"cut short",
         data_file(list_block({string_block("Vellix Magazine Bookmarks")})).substr(0, 14)},
        {"a label that is no string", data_file(list_block({integer_block(7)}))},
    };
    for (const DamagedBookmarks& c : cases) {
        SCOPED_TRACE(c.name);
        write_ini("");
        put("bookmark.db", c.bytes);
        // Reports from earlier rounds may still be held, so each round compares with its own
        // starting count instead of zero.
        const std::size_t reports_before = reporter.reports().size();
        // The expectations inside the callback prove nothing unless it ran, so that is checked
        // separately.
        bool body_ran = false;
        EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                      body_ran = true;
                      EXPECT_EQ(window.get_bookmark_list(), nullptr);
                      EXPECT_NE(window.get_browse_tree(), nullptr);
                  }));
        EXPECT_TRUE(body_ran);
        EXPECT_GT(reporter.reports().size(), reports_before);
        EXPECT_FALSE(fs::exists(dir.file("bookmark.db")));
        const std::string aside = dir.file("bookmark.db.damaged");
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(bytes_of(aside), c.bytes);
        // A leftover copy would satisfy the next round's existence check even if nothing had been
        // set aside.
        fs::remove(aside);
        restart();
    }
}

TEST_F(StartupLoadersTest, IssuesWithHostileDocumentPathsStayOutOfTheIssueIndex) {
    // Leaves differ only in name and document path, so the path alone decides which are kept.
    auto leaf = [](const std::string& name, const std::string& document) {
        return issue_block(name, document, "cover.bmp", 1,
                           {article_block("a", name, 3, "2000-01-01")});
    };
    // Refused leaves sit beside kept ones at several depths, so a refusal must not drop its
    // siblings. "Mags\..\..\y.pdf" goes down one folder and up two, ending one above the archive.
    put("browse.db",
        data_file(list_block(
            {string_block("Archive"), leaf("Manual", "Manual.pdf"), leaf("Absolute", "/etc/passwd"),
             list_block({string_block("CD 1"), leaf("Up", "../../x.pdf"),
                         leaf("Vellix #1", "Vlxq001.pdf"),
                         list_block({string_block("1999"), leaf("Drive", "D:\\Vlxq002.pdf"),
                                     leaf("Back", "Mags\\..\\..\\y.pdf"),
                                     leaf("Vellix #3", "Mags/Vlxq003.pdf")})})})));
    write_ini("");
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  for (const char* refused : {"Absolute", "Up", "Drive", "Back"})
                      EXPECT_EQ(window.find_issue(zString(refused)), nullptr) << refused;
                  for (const char* kept : {"Manual", "Vellix #1", "Vellix #3"})
                      EXPECT_NE(window.find_issue(zString(kept)), nullptr) << kept;
                  // Seven leaves less four refused makes three; the count also catches an issue
                  // indexed under an unexpected name.
                  EXPECT_EQ(window.get_issue_index().length(), 3u);
              }));
}

}  // namespace
