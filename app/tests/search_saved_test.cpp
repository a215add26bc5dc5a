/*
 * Checks that the query line's history survives in the settings file as the numbered keys Search1,
 * Search2 and so on of one section. Most tests fill a line or write the file by hand, then save or
 * load and compare the items, the returned count or the bytes of the file. Loading reads the keys
 * in number order and stops at the first one missing, so saving has to number its keys without
 * gaps. Each test works in a temporary directory of its own, and a saved history reaches the next
 * line only through the file.
 */
#include "app/search_saved.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/search_query.h"
#include "app/tests/search_test_support.h"
#include "platform/tests/temp_directory.h"

namespace {

using namespace std::string_literals;
using search_test::items_of;

// Binary mode keeps line ends and control bytes as they are, so files can be compared byte for
// byte. A file that cannot be opened reads as an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file. Writing the std::string, not its c_str(), keeps embedded NUL bytes, and
// the temporary stream closes the file before the function returns.
void write_all(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class SavedSearchesTest : public gadget_test::GadgetHarness {
protected:
    void SetUp() override {
        GadgetHarness::SetUp();
        dir = std::make_unique<vxp_test::TempDirectory>("vx-saved-searches");
        path = dir->file("VellixArchive.INI");
    }
    void TearDown() override {
        dir.reset();
        GadgetHarness::TearDown();
    }

    zDropDownEditLine* new_line() { return add(search_test::make_history_line()); }
    // Builds a new zIni on each call, so a load does not reuse the object that did the save.
    zIni ini() const { return zIni(zString(path.c_str())); }

    std::unique_ptr<vxp_test::TempDirectory> dir;
    std::string path;
};

TEST_F(SavedSearchesTest, QueriesComeBackExactlyQuotesAndOperatorsIncluded) {
    // Loading strips a pair of quotes around a value, as the duplicates case further down shows
    // with "a", so a query with quotes of its own must be written in a way that keeps them. Blanks
    // at the ends, a leading semicolon and brackets are also at risk in this format. NuLlx only
    // resembles the missing marker, and the last query has exactly the greatest length allowed.
    const std::vector<std::string> queries = {
        "\"exact phrase\"",
        "alpha AND \"beta gamma\"",
        "NOT \"delta\" OR epsilon NEAR zeta",
        "'single quoted'",
        "\"",
        "\"\"",
        "\"half open",
        " leading and trailing blanks ",
        "\ttab",
        "a = b",
        "[section] ; comment",
        "; not a comment",
        "O'Neil's \x92s",
        "NuLlx",
        std::string(zIni::max_value_length, 'q'),
    };
    zDropDownEditLine* line = new_line();
    for (const std::string& q : queries) line->append(new zString(q.c_str(), q.size()));
    // The limit of 100 is well above the 15 queries, so nothing is dropped for its place in the
    // list.
    ASSERT_TRUE(vx_save_saved_searches(ini(), *line, 100));

    zDropDownEditLine* loaded = new_line();
    EXPECT_EQ(vx_load_saved_searches(ini(), *loaded), static_cast<int>(queries.size()));
    EXPECT_EQ(items_of(*loaded), queries);
    // The line shows the last query appended.
    EXPECT_EQ(std::string(loaded->get_text().c_str()), queries.back());

    // Saving what was loaded writes the same file again.
    const std::string first = read_all(path);
    ASSERT_TRUE(vx_save_saved_searches(ini(), *loaded, 100));
    EXPECT_EQ(read_all(path), first);
}

TEST_F(SavedSearchesTest, QueriesTheFileCannotHoldAreLeftOutWithoutGaps) {
    zDropDownEditLine* line = new_line();
    for (const char* q : {"one", "two\nlines", "NuLl", "three", "car\rriage"})
        line->append(new zString(q));
    // The explicit length of 8 counts the NUL, which would otherwise end the string after "nul".
    line->append(new zString("nul\0byte", 8));
    line->append(new zString(std::string(zIni::max_value_length + 1, 'x').c_str()));
    line->append(new zString("four"));
    // Leaving queries out still counts as success. The three that remain must become Search1 to
    // Search3; if "three" kept its place as Search4, loading would stop after "one".
    EXPECT_TRUE(vx_save_saved_searches(ini(), *line, 100));
    zDropDownEditLine* loaded = new_line();
    EXPECT_EQ(vx_load_saved_searches(ini(), *loaded), 3);
    EXPECT_EQ(items_of(*loaded), (std::vector<std::string>{"one", "three", "four"}));
}

TEST_F(SavedSearchesTest, AllKeysLoadButOnlyTheHistorySizeIsSaved) {
    std::string text = "[COMMON]\nSearchCount=10\n\n[SAVED SEARCHES]\n";
    for (int i = 1; i <= 15; ++i)
        text += "Search" + std::to_string(i) + "=q" + std::to_string(i) + "\n";
    text += "\n[Options]\nFontSmoothing=1\n";
    write_all(path, text);
    zDropDownEditLine* line = new_line();
    // Loading takes no notice of the SearchCount of 10 in the file; the history size is applied on
    // saving.
    EXPECT_EQ(vx_load_saved_searches(ini(), *line), 15);
    EXPECT_EQ(line->get_count(), 15);
    EXPECT_STREQ(line->get_text().c_str(), "q15");

    ASSERT_TRUE(vx_save_saved_searches(ini(), *line, 10));
    for (int i = 1; i <= 15; ++i) {
        const zString value = ini().read_string(zString(("Search" + std::to_string(i)).c_str()),
                                                zString(vx_saved_searches_section));
        // Search11 to Search15 have to be removed, not just left unwritten: the next load would
        // read on past Search10 and bring the old queries back.
        if (i <= 10)
            EXPECT_STREQ(value.c_str(), ("q" + std::to_string(i)).c_str());
        else
            EXPECT_EQ(value, z_ini_null()) << i;
    }
    // The other sections are untouched.
    EXPECT_EQ(ini().read_int(zString("SearchCount"), zString("COMMON")), 10);
    EXPECT_EQ(ini().read_int(zString("FontSmoothing"), zString("Options")), 1);
}

TEST_F(SavedSearchesTest, HostileFilesLoadWhatTheyCanAndNoMore) {
    const std::string long_value(5000, 'v');
    std::string many = "[SAVED SEARCHES]\n";
    for (int i = 1; i <= 3000; ++i)
        many += "Search" + std::to_string(i) + "=m" + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string contents;  // empty: no file at all
        // Counts the keys read, not the items added. A repeated or empty value counts but adds no
        // item, so the duplicates case reads 4 keys for 2 items. A value equal to the missing
        // marker ends the reading like an absent key.
        int keys_read;
        std::vector<std::string> items;
    } cases[] = {
        {"no file", "", 0, {}},
        {"no section", "[COMMON]\nSearch1=x\n", 0, {}},
        {"a gap in the numbers",
         "[SAVED SEARCHES]\nSearch1=a\nSearch2=b\nSearch4=d\n",
         2,
         {"a", "b"}},
        {"no first key", "[SAVED SEARCHES]\nSearch2=b\n", 0, {}},
        {"duplicates",
         "[SAVED SEARCHES]\nSearch1=a\nSearch2=a\nSearch3=b\nSearch4=\"a\"\n",
         4,
         {"a", "b"}},
        {"empty values", "[SAVED SEARCHES]\nSearch1=\nSearch2=\"\"\nSearch3=c\n", 3, {"c"}},
        {"the missing marker", "[SAVED SEARCHES]\nSearch1=a\nSearch2=NuLl\nSearch3=c\n", 1, {"a"}},
        {"names in any case", "[saved searches]\nsearch1=a\nSEARCH2=b\n", 2, {"a", "b"}},
        {"a value longer than the reader keeps",
         "[SAVED SEARCHES]\nSearch1=" + long_value + "\n",
         1,
         {std::string(zIni::max_value_length, 'v')}},
        {"binary bytes",
         "[SAVED SEARCHES]\nSearch1=a\0b\x01\xff\nSearch2=c\r\n"s,
         2,
         {"a\0b\x01\xff"s, "c"}},
        {"no line ends", "[SAVED SEARCHES]\rSearch1=a\rSearch2=b", 2, {"a", "b"}},
        {"a section with no header end", "[SAVED SEARCHES\nSearch1=a\n", 0, {}},
        {"more keys than any history", many, vx_saved_searches_limit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind, so that the case without contents really runs
        // with no file.
        std::filesystem::remove(path);
        if (!c.contents.empty()) write_all(path, c.contents);
        zDropDownEditLine* line = new_line();
        EXPECT_EQ(vx_load_saved_searches(ini(), *line), c.keys_read);
        if (std::string(c.name) == "more keys than any history") {
            ASSERT_EQ(line->get_count(), vx_saved_searches_limit);
            // The last item kept is the one numbered with the limit, so the keys were taken in
            // order from Search1 and those beyond it ignored.
            EXPECT_STREQ(line->get_list().get_at(vx_saved_searches_limit - 1)->to_string().c_str(),
                         ("m" + std::to_string(vx_saved_searches_limit)).c_str());
        } else {
            EXPECT_EQ(items_of(*line), c.items);
        }
        // Loading never writes.
        if (c.contents.empty())
            EXPECT_FALSE(std::filesystem::exists(path));
        else
            EXPECT_EQ(read_all(path), c.contents);
        // The line leaves the window before it is deleted, so the window does not hold on to a
        // dead gadget, and the next case starts with a new, empty line.
        window().remove_drawable(line);
        delete line;
    }
}

TEST_F(SavedSearchesTest, AFileThatCannotBeReadIsNeitherLoadedNorReplaced) {
    // A directory where the settings file should be.
    std::filesystem::create_directory(path);
    zDropDownEditLine* line = new_line();
    EXPECT_EQ(vx_load_saved_searches(ini(), *line), 0);
    // Gives the save something to write, so that its failure comes from the path and not from an
    // empty history.
    line->append(new zString("kept"));
    EXPECT_FALSE(vx_save_saved_searches(ini(), *line, 10));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(SavedSearchesTest, TheHistoryAfterSearchesRoundTrips) {
    zDropDownEditLine* line = new_line();
    for (const char* q : {"a", "\"b c\"", "a", "d AND e", "\"b c\"", "f"})
        vx_add_to_history(*line, zString(q), 3);
    // New queries go to the front and a repeated one stays where it is. After "a" and "b c" the
    // second "a" changes nothing, "d AND e" goes first, the second "b c" again changes nothing,
    // and "f" pushes out "a", the oldest, at the limit of 3.
    EXPECT_EQ(items_of(*line), (std::vector<std::string>{"f", "d AND e", "\"b c\""}));
    ASSERT_TRUE(vx_save_saved_searches(ini(), *line, 3));
    zDropDownEditLine* loaded = new_line();
    vx_load_saved_searches(ini(), *loaded);
    // Loading appends in key order, so the newest query has to be saved as Search1 for the order
    // to come back the same.
    EXPECT_EQ(items_of(*loaded), items_of(*line));
}

}  // namespace
