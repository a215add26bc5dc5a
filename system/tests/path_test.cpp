/*
 * Checks how path texts are read, split, created and listed, on plain strings and on real files.
 * The pure text tests use tables whose rows hold one input and the results expected for it. The
 * others run in PathFixture, which makes the temporary directory current for the test and goes
 * back afterwards, because zDirectory and zPath complete relative texts from the current
 * directory. Files are put in place first, then a zDirectoryList is asked for its first match and
 * the zDirectoryEntry it filled is compared. The last test covers copying through new_instance and
 * the class ids.
 */
#include "system/path.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "files_test_support.h"

namespace {

using files_test::system_text;

// Runs each test from inside its temporary directory, so relative texts have a
// known base.
class PathFixture : public files_test::TempDirFixture {
protected:
    // The base set-up has to come first because dir_ is used right after it. The old directory is
    // read before chdir, or TearDown would have nowhere to return to.
    void SetUp() override {
        TempDirFixture::SetUp();
        old_cwd_ = vxp::fs::current_directory();
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
    }
    // The process leaves the temporary directory before the base class tears down, so the base
    // never works on the directory that is still current.
    void TearDown() override {
        ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
        TempDirFixture::TearDown();
    }
    std::string old_cwd_;
};

TEST(DirectoryString, SplittingTable) {
    // The getters work on the stored text, so backslashes and doubled separators are already gone:
    // "//a///b//" is stored as "/a/b/", its last component is "b" and the cut leaves "/a/". A
    // trailing separator does not count as an empty component, which is why "/a/" cuts to "/" and
    // "Mags/" to nothing. Empty text counts as absolute, and a drive letter is an ordinary
    // component without a volume.
    struct Case {
        const char* text;
        const char* stored;     // after reading '\' and doubled separators
        const char* component;  // get_last_component
        const char* cut;        // cut_to_directory
        const char* volume;
        bool absolute;
    } cases[] = {
        {"", "", "", "", "", true},
        {"/", "/", "", "/", "/", true},
        {"/a/b.txt", "/a/b.txt", "b.txt", "/a/", "/", true},
        {"/a/", "/a/", "a", "/", "/", true},
        {"b.txt", "b.txt", "b.txt", "", "", false},
        {"a/b", "a/b", "b", "a/", "", false},
        {"\\a\\b.txt", "/a/b.txt", "b.txt", "/a/", "/", true},
        {"Mags\\", "Mags/", "Mags", "", "", false},
        {"//a///b//", "/a/b/", "b", "/a/", "/", true},
        {"a\\\\b", "a/b", "b", "a/", "", false},
        {"C:\\x", "C:/x", "x", "C:/", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zDirectoryString text(c.text);
        EXPECT_STREQ(text.c_str(), c.stored);
        EXPECT_STREQ(text.get_last_component().c_str(), c.component);
        EXPECT_STREQ(text.get_volume().c_str(), c.volume);
        EXPECT_EQ(text.is_absolute(), c.absolute);
        // The cut changes the text in place, so it is done on a copy.
        zDirectoryString cut = text;
        cut.cut_to_directory();
        EXPECT_STREQ(cut.c_str(), c.cut);
    }
}

TEST(DirectoryString, SeparatorsAtTheEnds) {
    // Empty text stays empty on both sides. Adding a separator there would turn "no directory"
    // into the root.
    struct Case {
        const char* text;
        const char* leading;
        const char* trailing;
    } cases[] = {
        {"", "", ""},
        {"a", "/a", "a/"},
        {"/a/", "/a/", "/a/"},
        {"/", "/", "/"},
    };
    for (const Case& c : cases) {
        zDirectoryString leading(c.text), trailing(c.text);
        leading.ensure_leading_backslash();
        trailing.ensure_trailing_backslash();
        EXPECT_STREQ(leading.c_str(), c.leading) << c.text;
        EXPECT_STREQ(trailing.c_str(), c.trailing) << c.text;
    }
    // Only an edit can double the separator at the end; one of the two goes.
    zDirectoryString doubled("/a/");
    doubled += '/';
    doubled.ensure_trailing_backslash();
    EXPECT_STREQ(doubled.c_str(), "/a/");
}

TEST_F(PathFixture, DirectoryTable) {
    const std::string cwd = vxp::fs::current_directory();
    // The parent keeps its final separator and the base has none: "/tmp/t" gives "/tmp/" and "t".
    // These are the results expected for the empty text, which stands for the current directory
    // itself.
    std::string parent = cwd.substr(0, cwd.rfind('/') + 1);
    std::string base = cwd.substr(cwd.rfind('/') + 1);
    // Unlike zDirectoryString, zDirectory completes relative texts: "sub/dir" gets the current
    // directory in front, and even then the volume is "/". The full text ends in one separator
    // whether or not the input had one.
    struct Case {
        std::string text, path, name, full;
    } cases[] = {
        {"/a/b", "/a/", "b", "/a/b/"},
        {"/a/b/", "/a/", "b", "/a/b/"},
        {"\\a\\b", "/a/", "b", "/a/b/"},
        {"//a//b", "/a/", "b", "/a/b/"},
        {"/", "/", "", "/"},
        {"sub/dir", cwd + "/sub/", "dir", cwd + "/sub/dir/"},
        {"sub\\dir\\", cwd + "/sub/", "dir", cwd + "/sub/dir/"},
        {"", parent, base, cwd + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zDirectory directory{zString(c.text.c_str())};
        EXPECT_STREQ(directory.get_volume().get().c_str(), "/");
        // The expected side is a std::string, so EXPECT_EQ compares characters here and not
        // pointers.
        EXPECT_EQ(directory.get_path().get().c_str(), c.path);
        EXPECT_EQ(directory.get_name().get().c_str(), c.name);
        EXPECT_EQ(directory.to_string().c_str(), c.full);
    }
    EXPECT_EQ(zDirectory().to_string().c_str(), cwd + "/");
}

TEST_F(PathFixture, PathsAreTakenFromTheCurrentDirectory) {
    const std::string cwd = vxp::fs::current_directory();
    EXPECT_EQ(zPath(zString("sub\\dir")).get().c_str(), cwd + "/sub/dir/");
    EXPECT_STREQ(zPath(zString("/x//y")).get().c_str(), "/x/y/");
    EXPECT_EQ(zPath(zString("")).get().c_str(), cwd + "/");
    // A default zPath is not the same as one made from empty text: in "/tmp/t" the default gives
    // "/tmp/", while the empty text gives "/tmp/t/".
    EXPECT_EQ(zPath().get().c_str(), cwd.substr(0, cwd.rfind('/') + 1));
    EXPECT_STREQ(zVolume(zString("relative")).get().c_str(), "/");
    EXPECT_STREQ(zFileName(zString("/a/b.txt")).get().c_str(), "b.txt");
    EXPECT_STREQ(zFileName().get().c_str(), "");
}

TEST_F(PathFixture, DirectoryCreationMakesMissingParents) {
    zDirectory nested{zString(path("a/b/c").c_str())};
    EXPECT_FALSE(nested.exists());
    nested.create();
    EXPECT_TRUE(nested.exists());
    EXPECT_TRUE(vxp::fs::is_directory(path("a/b")));
    nested.create();  // existing: nothing to do
    // The root and the empty text have nothing to create. Both calls must simply return, since an
    // exception would fail the test.
    create_directory_path(zString("/"));
    create_directory_path(zString(""));
    // Relative texts are created from the current directory.
    create_directory_path(zString("rel\\x\\"));
    EXPECT_TRUE(vxp::fs::is_directory(path("rel/x")));
}

TEST_F(PathFixture, DirectoryCreationRefusesAFileInTheWay) {
    put("file", "x");
    // A regular file stands where a parent directory is needed, so the system answers ENOTDIR. The
    // error text must carry that code together with the name of the method.
    zDirectory blocked{zString(path("file/sub").c_str())};
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(blocked.create()), system_text("zDirectory::create", ENOTDIR));
    EXPECT_EQ(get("file"), "x");
}

TEST_F(PathFixture, ListingFindsTheFirstMatchFoldingCase) {
    put(".hidden", "h");
    put("B.TXT", "12345");
    put("a.pdf", "1");
    put("c.PDF", "22");
    ASSERT_TRUE(vxp::fs::make_directory(path("d")));
    // Matching folds case but the order does not: "*.*" gives "B.TXT" before "a.pdf" because 'B'
    // (66) sorts before 'a' (97), while "*.PDF" finds "a.pdf". Names that start with a dot are
    // left out even when the pattern spells the dot, so ".h*" finds nothing.
    struct Case {
        const char* pattern;
        const char* first;  // null: done
        bool directory;
    } cases[] = {
        {"*.*", "B.TXT", false},   {"*.PDF", "a.pdf", false}, {"c.pdf", "c.PDF", false},
        {"*.txt", "B.TXT", false}, {"d*", "d", true},         {"zz*", nullptr, false},
        {".h*", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        zDirectoryList list(zString(c.pattern), zDirectory(zString(dir_.c_str())));
        zDirectoryEntry entry;
        // With false as second argument the name, the done flag and is_directory are still filled
        // in. Sizes and times are checked in the test that passes true.
        list.find_first(entry, false);
        if (c.first == nullptr) {
            EXPECT_TRUE(entry.done);
            continue;
        }
        ASSERT_FALSE(entry.done);
        EXPECT_STREQ(entry.name.get().c_str(), c.first);
        EXPECT_EQ(entry.is_directory, c.directory);
    }
}

TEST_F(PathFixture, ListingOfOnlyDotNamesIsDone) {
    put(".hidden", "h");
    zDirectoryList list(zString("*.*"), zDirectory(zString(dir_.c_str())));
    zDirectoryEntry entry;
    // Set to the opposite of the expected result, so the check proves that find_first wrote the
    // flag.
    entry.done = false;
    list.find_first(entry, true);
    EXPECT_TRUE(entry.done);
    // A directory that does not exist gives an empty listing, not an exception, and leaves no
    // search open.
    zDirectoryList missing(zString("*.*"), zDirectory(zString(path("nothing").c_str())));
    missing.find_first(entry, true);
    EXPECT_TRUE(entry.done);
    EXPECT_FALSE(missing.is_searching());
}

TEST_F(PathFixture, ListingDetailsGiveSizeAndWriteTime) {
    put("data.bin", std::string(1234, 'x'));
    // utimes takes the access time first and the write time second. The two differ so that a
    // mix-up between them shows.
    struct timeval times[2] = {{1600000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimes(path("data.bin").c_str(), times), 0);
    // Changing the mode leaves the access and write times alone, so it can follow utimes.
    ASSERT_EQ(::chmod(path("data.bin").c_str(), 0444), 0);
    zDirectoryList list(zString("*.*"), zDirectory(zString(dir_.c_str())));
    zDirectoryEntry entry;
    list.find_first(entry, true);
    ASSERT_FALSE(entry.done);
    EXPECT_EQ(entry.size_low, 1234u);
    EXPECT_EQ(entry.size_high, 0u);
    EXPECT_EQ(entry.size, 1234);
    EXPECT_EQ(entry.write_time.get_time(), 1700000000);
    EXPECT_EQ(entry.time.get_time(), 1700000000);
    EXPECT_EQ(entry.access_time.get_time(), 1600000000);
    EXPECT_TRUE(entry.read_only);
    EXPECT_FALSE(entry.hidden);
    EXPECT_STREQ(entry.name_text.c_str(), "data.bin");
}

TEST(PathClasses, IdsNamesAndInstances) {
    zDirectoryString text("/a");
    // An argument of 1 asks for a copy and 0 for a default object. The caller owns what comes
    // back.
    std::unique_ptr<zObjectBase> copy(text.new_instance(1));
    EXPECT_EQ(copy->get_class_id(), 61);
    EXPECT_STREQ(copy->get_class_name().c_str(), "zDirectoryString");
    EXPECT_STREQ(static_cast<zDirectoryString&>(*copy).c_str(), "/a");
    EXPECT_TRUE(copy->is_kind_of(3));

    zPath path{zString("/x/")};
    // The call throws before delete gets a pointer. The delete is there so that an object returned
    // by mistake would not leak.
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(delete path.new_instance(0)),
              "zPath - data in new_instance not allocated");
    std::unique_ptr<zObjectBase> path_copy(path.new_instance(1));
    EXPECT_STREQ(path_copy->to_string().c_str(), "/x/");

    zDirectory directory{zString("/x")};
    // zDirectory refuses even the copying form, which the classes above support.
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(delete directory.new_instance(1)),
              "zDirectory - new_instance cannot be called for an abstract class!");
    EXPECT_EQ(directory.get_class_id(), 53);

    zDirectoryList list(zString("*"), directory);
    std::unique_ptr<zObjectBase> fresh(list.new_instance(0));
    // The default object has its own pattern "*.*" and does not take over "*" from the list it was
    // asked through.
    EXPECT_STREQ(static_cast<zDirectoryList&>(*fresh).get_pattern().c_str(), "*.*");
    EXPECT_EQ(fresh->get_class_id(), 54);
    EXPECT_EQ(zVolume().get_class_id(), 62);
    EXPECT_EQ(zFileName().get_class_id(), 59);
    EXPECT_EQ(path.get_class_id(), 60);
}

}  // namespace
