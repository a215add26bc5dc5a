#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "temp_directory.h"

namespace fs = vxp::fs;

namespace {

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
    void TearDown() override { fs::inject_failure(fs::FailPoint::none); }
    std::string path(const std::string& name) const { return dir_.file(name); }

    vxp_test::TempDirectory dir_{"vx-platform-files"};
};

TEST_F(PlatformFiles, ReadPastTheEndFailsWithEio) {
    ASSERT_TRUE(fs::replace_file(path("f"), std::string("abcdef")));
    fs::FileHandle fd = fs::open_file(path("f"), fs::OpenOptions{});
    ASSERT_NE(fd, fs::invalid_file);
    char buffer[8];
    EXPECT_TRUE(fs::read_at(fd, buffer, 3, 3));
    EXPECT_EQ(std::string(buffer, 3), "def");
    errno = 0;
    EXPECT_FALSE(fs::read_at(fd, buffer, 4, 3));
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(fs::close_file(fd));
}

TEST_F(PlatformFiles, OpenWithoutCreateLeavesNothing) {
    fs::OpenOptions options;
    options.write = true;
    EXPECT_EQ(fs::open_file(path("missing"), options), fs::invalid_file);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(path("missing")));
}

TEST_F(PlatformFiles, ReplaceShortensAndKeepsPermissions) {
    ASSERT_TRUE(fs::replace_file(path("f"), std::string(200, 'x')));
    ASSERT_EQ(::chmod(path("f").c_str(), 0600), 0);
    ASSERT_TRUE(fs::replace_file(path("f"), std::string("short")));
    std::string contents;
    ASSERT_TRUE(fs::read_file(path("f"), contents));
    EXPECT_EQ(contents, "short");
    struct stat st;
    ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PlatformFiles, InjectedFailuresLeaveTheOldFileAndNoTemporary) {
    for (fs::FailPoint point : {fs::FailPoint::write, fs::FailPoint::sync, fs::FailPoint::rename}) {
        ASSERT_TRUE(fs::replace_file(path("f"), std::string("old contents")));
        fs::inject_failure(point);
        errno = 0;
        EXPECT_FALSE(fs::replace_file(path("f"), std::string("new")));
        EXPECT_EQ(errno, EIO);
        std::string contents;
        ASSERT_TRUE(fs::read_file(path("f"), contents));
        EXPECT_EQ(contents, "old contents");
        std::vector<fs::DirectoryEntry> entries;
        ASSERT_TRUE(fs::list_directory(dir_.path(), entries));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "f");
    }
}

TEST_F(PlatformFiles, ListingIsSortedAndSkipsDotEntries) {
    ASSERT_TRUE(fs::replace_file(path("b"), std::string("12")));
    ASSERT_TRUE(fs::replace_file(path("a"), std::string("1")));
    ASSERT_TRUE(fs::make_directory(path("c")));
    EXPECT_FALSE(fs::make_directory(path("c")));
    EXPECT_EQ(errno, EEXIST);
    std::vector<fs::DirectoryEntry> entries;
    ASSERT_TRUE(fs::list_directory(dir_.path(), entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(entries[1].info.size, 2u);
    EXPECT_TRUE(entries[2].info.is_directory);
}

TEST(PlatformWildcards, FoldCaseAndTreatStarDotStarAsAll) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},
        {"*.*", "a.txt", true},
        {"*.PDF", "issue.pdf", true},
        {"Issue?.pdf", "ISSUE7.PDF", true},
        {"*.pdf", "issue.pdfx", false},
        {"a*", "b", false},
        {"*", "x", true},
        {"[a]", "[a]", true},  // brackets are plain characters
        {"[a]", "a", false},
        {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbc", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"**", "", true},
        {"", "", true},
        {"", "a", false},
        {"*.pdf", ".pdf", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(PlatformFiles, MapsEmptyAndNonEmptyFiles) {
    ASSERT_TRUE(fs::replace_file(path("empty"), std::string()));
    ASSERT_TRUE(fs::replace_file(path("full"), std::string("hello")));
    for (const char* name : {"empty", "full"}) {
        fs::FileHandle fd = fs::open_file(path(name), fs::OpenOptions{});
        ASSERT_NE(fd, fs::invalid_file);
        fs::Mapping mapping;
        ASSERT_TRUE(fs::map_file(fd, false, mapping));
        EXPECT_NE(mapping.address, nullptr);
        if (std::string(name) == "full") {
            ASSERT_EQ(mapping.size, 5u);
            EXPECT_EQ(std::string(static_cast<const char*>(mapping.address), 5), "hello");
        } else {
            EXPECT_EQ(mapping.size, 0u);
        }
        EXPECT_TRUE(fs::unmap_file(mapping));
        EXPECT_EQ(mapping.address, nullptr);
        EXPECT_TRUE(fs::close_file(fd));
    }
}

}  // namespace
