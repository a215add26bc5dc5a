/*
 * Exercises the file layer on real files in a temporary directory: reading at offsets, replacing
 * whole files, listing, wildcards and mapping. Most tests also create their files with
 * replace_file, so it is both tool and subject. System call failures are produced by arming a fail
 * point, which is state shared by the process and fires once. Listing the directory after a
 * replacement shows whether a temporary was left behind.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "temp_directory.h"

namespace fs = vxp::fs;

namespace {

// TearDown disarms the fail point because a test that stops early at an ASSERT may leave one
// armed, and it would then fire in the next test.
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
    // The length comes before the offset: 3 bytes from offset 3 end exactly at the end of the
    // six-byte file.
    EXPECT_TRUE(fs::read_at(fd, buffer, 3, 3));
    EXPECT_EQ(std::string(buffer, 3), "def");
    // Cleared so that the EIO below must come from this read. Reaching the end of a file sets no
    // errno of its own, so read_at has to supply one.
    errno = 0;
    // 4 bytes from offset 3 would need a seventh byte. The read fails as a whole instead of
    // reporting the 3 it could get.
    EXPECT_FALSE(fs::read_at(fd, buffer, 4, 3));
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(fs::close_file(fd));
}

TEST_F(PlatformFiles, OpenWithoutCreateLeavesNothing) {
    fs::OpenOptions options;
    // Asking to write does not imply creating: with create left at its default, a missing file
    // stays missing.
    options.write = true;
    EXPECT_EQ(fs::open_file(path("missing"), options), fs::invalid_file);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(path("missing")));
}

TEST_F(PlatformFiles, ReplaceShortensAndKeepsPermissions) {
    // Much longer than its replacement, so any tail of the old contents would show.
    ASSERT_TRUE(fs::replace_file(path("f"), std::string(200, 'x')));
    // A replacement renames a new file over the old one, so the old mode has to be carried over
    // explicitly or it would be lost.
    ASSERT_EQ(::chmod(path("f").c_str(), 0600), 0);
    ASSERT_TRUE(fs::replace_file(path("f"), std::string("short")));
    std::string contents;
    ASSERT_TRUE(fs::read_file(path("f"), contents));
    EXPECT_EQ(contents, "short");
    struct stat st;
    ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Names in the order list_directory gives them, so callers compare against sorted lists. It
// returns a value, which rules out ASSERT; a failed listing is recorded and the caller's
// comparison goes on.
std::vector<std::string> names_in(const std::string& directory) {
    std::vector<fs::DirectoryEntry> entries;
    EXPECT_TRUE(fs::list_directory(directory, entries));
    std::vector<std::string> names;
    for (const fs::DirectoryEntry& entry : entries) names.push_back(entry.name);
    return names;
}

// Every call a replacement makes, failed in turn: before the rename the old file
// stays and the call fails; after it the new contents are in place and only
// their durability is in doubt.
struct ReplaceStep {
    const char* what;
    fs::FailPoint point;
    // Whether the new contents are found under the name afterwards.
    bool replaced;
    // Whether the call succeeds in full. In two rows replaced is true and durable false: the new
    // file can be read, but errno is still set.
    bool durable;
};
// The rename is the dividing line: replaced is false up to and including it and true after it. The
// last row injects nothing and shows that the same checks pass for a full success.
const ReplaceStep replace_steps[] = {
    {"temporary", fs::FailPoint::create, false, false},
    {"write", fs::FailPoint::write, false, false},
    {"permissions", fs::FailPoint::chmod, false, false},
    {"sync", fs::FailPoint::sync, false, false},
    {"close", fs::FailPoint::close, false, false},
    {"rename", fs::FailPoint::rename, false, false},
    {"directory open", fs::FailPoint::directory_open, true, false},
    {"directory sync", fs::FailPoint::directory_sync, true, false},
    {"nothing", fs::FailPoint::none, true, true},
};

TEST_F(PlatformFiles, EachStepOfAReplacementFailsCleanly) {
    for (bool keep : {false, true}) {
        for (const ReplaceStep& step : replace_steps) {
            SCOPED_TRACE(std::string(step.what) + (keep ? " (handle kept)" : ""));
            // Each pass starts from known contents, since the one before may have left the new
            // ones. This must come before the fail point is armed, or it would take the failure
            // itself.
            ASSERT_TRUE(fs::replace_file(path("f"), std::string("old contents")));
            fs::inject_failure(step.point);
            fs::FileHandle kept = fs::invalid_file;
            errno = 0;
            fs::Replacement done = fs::replace_file(path("f"), "new", 3, keep ? &kept : nullptr);
            EXPECT_EQ(done.replaced, step.replaced);
            EXPECT_EQ(done.durable, step.durable);
            if (!step.durable) {
                EXPECT_EQ(errno, EIO);
            }
            std::string contents;
            // The failure was spent inside replace_file, so this read works even in the steps
            // whose fail point it passes too, such as close.
            ASSERT_TRUE(fs::read_file(path("f"), contents));
            EXPECT_EQ(contents, step.replaced ? "new" : "old contents");
            // The temporary must be gone however far the replacement got.
            EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"f"});
            if (keep && step.replaced) {
                // The handle that wrote the new file is the file now.
                ASSERT_NE(kept, fs::invalid_file);
                char buffer[3];
                ASSERT_TRUE(fs::read_at(kept, buffer, 3, 0));
                EXPECT_EQ(std::string(buffer, 3), "new");
                // Changing one byte through the handle and reading "New" back by name proves that
                // both are the same file.
                EXPECT_TRUE(fs::write_at(kept, "N", 1, 0));
                ASSERT_TRUE(fs::read_file(path("f"), contents));
                EXPECT_EQ(contents, "New");
                // The handle belongs to the caller whenever the file was replaced, even when a
                // directory step failed and the call is not durable.
                EXPECT_TRUE(fs::close_file(kept));
            } else {
                // Without a replacement, or when no handle was asked for, nothing is handed over
                // that would need closing.
                EXPECT_EQ(kept, fs::invalid_file);
            }
        }
    }
}

TEST_F(PlatformFiles, InjectedFailureWaitsForItsTurn) {
    ASSERT_TRUE(fs::replace_file(path("f"), std::string("abc")));
    std::string contents;
    // The count is how many passes to let through first: with 1 the first read succeeds, the
    // second fails, and the third succeeds because the failure is spent.
    fs::inject_failure(fs::FailPoint::open, 1);
    EXPECT_TRUE(fs::read_file(path("f"), contents));
    EXPECT_FALSE(fs::read_file(path("f"), contents));
    EXPECT_TRUE(fs::read_file(path("f"), contents));
    struct Case {
        fs::FailPoint point;
    } cases[] = {{fs::FailPoint::open}, {fs::FailPoint::read}, {fs::FailPoint::close}};
    // With no count the very next pass fails. A failed close fails the read too, although the
    // bytes have already been read by then.
    for (const Case& c : cases) {
        fs::inject_failure(c.point);
        errno = 0;
        EXPECT_FALSE(fs::read_file(path("f"), contents));
        EXPECT_EQ(errno, EIO);
    }
}

TEST_F(PlatformFiles, DeadWritersTemporariesAreRemovedLiveOnesKept) {
    const std::string infix = fs::temporary_infix;
    // f must exist before the leftovers are laid out: replacing f is what sweeps its temporaries,
    // so doing it later would remove them too early.
    ASSERT_TRUE(fs::replace_file(path("f"), std::string("old")));
    // What a writer killed before its rename leaves: its lock died with it.
    ASSERT_TRUE(fs::replace_file(path("f" + infix + "Ab12cZ"), std::string("stale")));
    ASSERT_TRUE(fs::replace_file(path("f" + infix + "zzzzzz"), std::string("stale")));
    // A writer still at work holds the lock on its temporary.
    ASSERT_TRUE(fs::replace_file(path("f" + infix + "LIVE00"), std::string("busy")));
    // A flock belongs to the open file, not to the process, so this handle can play another writer
    // within the same test. It has to stay open until the directory has been checked.
    fs::FileHandle live = fs::open_file(path("f" + infix + "LIVE00"), fs::OpenOptions{});
    ASSERT_NE(live, fs::invalid_file);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    // Names that are not temporaries of f.
    for (const std::string& name :
         {"g" + infix + "Ab12cZ", "f" + infix + "Ab12c", "f" + infix + "Ab12c!",
          std::string("f.bak"), "xf" + infix + "Ab12cZ"})
        ASSERT_TRUE(fs::replace_file(path(name), std::string("mine")));
    // These two have the right form of name, with six characters after the infix, but one is a
    // directory and the other a symbolic link; only regular files may be swept.
    ASSERT_TRUE(fs::make_directory(path("f" + infix + "dir000")));
    ASSERT_EQ(::symlink(path("f.bak").c_str(), path("f" + infix + "link00").c_str()), 0);

    // This replacement does the sweep. The two unlocked leftovers, Ab12cZ and zzzzzz, are the only
    // names that go.
    ASSERT_TRUE(fs::replace_file(path("f"), std::string("new")));
    std::vector<std::string> expected = {"f",
                                         "f" + infix + "Ab12c",
                                         "f" + infix + "Ab12c!",
                                         "f" + infix + "LIVE00",
                                         "f" + infix + "dir000",
                                         "f" + infix + "link00",
                                         "f.bak",
                                         "g" + infix + "Ab12cZ",
                                         "xf" + infix + "Ab12cZ"};
    // Sorted here so that the expected order does not depend on how the infix compares with the
    // other names.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir_.path()), expected);
    EXPECT_TRUE(fs::close_file(live));
}

TEST_F(PlatformFiles, ListingIsSortedAndSkipsDotEntries) {
    // Created as b, a, c so that a listing in order of creation would fail.
    ASSERT_TRUE(fs::replace_file(path("b"), std::string("12")));
    ASSERT_TRUE(fs::replace_file(path("a"), std::string("1")));
    ASSERT_TRUE(fs::make_directory(path("c")));
    // Making a directory that already exists is an error, not a silent success.
    EXPECT_FALSE(fs::make_directory(path("c")));
    EXPECT_EQ(errno, EEXIST);
    std::vector<fs::DirectoryEntry> entries;
    ASSERT_TRUE(fs::list_directory(dir_.path(), entries));
    // Exactly three: "." and ".." would make it five.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(entries[1].info.size, 2u);
    EXPECT_TRUE(entries[2].info.is_directory);
}

// A pattern must cover the whole name. "*a*b" matches "xaxxb" with the stars taking "x" and "xx",
// but not "xaxxbc", where the last c is left over. A star may take nothing, a question mark needs
// exactly one character, and "*.*" matches even a name without a dot.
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
    // mmap refuses a length of zero, so the empty file needs handling of its own: it must still
    // map, with a non-null address and size 0.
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
        // Unmapping clears the address, for the empty mapping as well, so a spent mapping can be
        // told from a live one.
        EXPECT_EQ(mapping.address, nullptr);
        EXPECT_TRUE(fs::close_file(fd));
    }
}

}  // namespace
