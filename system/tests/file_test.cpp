/*
 * Covers zFile, a path that can be split, measured, mapped, executed and turned into a data block,
 * and zFileAttributes, whose block nests further blocks. Tests that touch the disk use the
 * fixture's temporary directory and its put and get. The block tests compare with bytes assembled
 * from le32 words, where each size word counts its own 8-byte header, and block_from turns such
 * bytes into a block so that damaged forms can be offered to the constructors. The attribute tests
 * that stay in memory run without the fixture.
 */
#include "system/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "files_test_support.h"
#include "foundation/byte_reader.h"

namespace {

using files_test::system_text;

std::string bytes_of(const zDataBlock& block) {
    return std::string(reinterpret_cast<const char*>(block.get_buffer()), block.get_size());
}

std::string le32(std::uint32_t v) {
    unsigned char b[4];
    zByteReader::store_u32(b, v);
    return std::string(reinterpret_cast<char*>(b), 4);
}

// The bytes already include the header, so a test can give a size word or class id that does not
// match the content.
zDataBlock block_from(const std::string& bytes) {
    return zDataBlock(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
}

class FileTest : public files_test::FileSystemFixture {};

TEST_F(FileTest, ExistsForFilesAndDirectoriesOnly) {
    put("f.txt", "x");
    ASSERT_TRUE(vxp::fs::make_directory(path("d")));
    EXPECT_TRUE(zFile(zString(path("f.txt").c_str())).exists());
    EXPECT_TRUE(zFile(zString(path("d").c_str())).exists());
    // A missing parent directory answers false just like a missing file, without an exception.
    EXPECT_FALSE(zFile(zString(path("nowhere/f.txt").c_str())).exists());
    EXPECT_FALSE(zFile(zString(path("g.txt").c_str())).exists());
}

TEST_F(FileTest, SplitsIntoDirectoryAndName) {
    zFile file(zString("\\a\\b.txt"));
    // The argument says whether the closing slash is kept. Splitting works on the text alone, so
    // the path need not exist.
    EXPECT_STREQ(file.get_directory(1).c_str(), "/a/");
    EXPECT_STREQ(file.get_directory(0).c_str(), "/a");
    EXPECT_STREQ(file.get_file_name().c_str(), "b.txt");
    EXPECT_STREQ(file.get_path().c_str(), "/a/b.txt");
    EXPECT_STREQ(file.to_string().c_str(), "/a/b.txt");
    EXPECT_STREQ(file.get_directory_object().to_string().c_str(), "/a/");
    // Only the part after the last slash is replaced; set_path below replaces the directory as
    // well.
    file.set_name(zString("c.pdf"));
    EXPECT_STREQ(file.get_path().c_str(), "/a/c.pdf");
    file.set_path(zString("/x.bin"));
    EXPECT_STREQ(file.get_path().c_str(), "/x.bin");
    // The root keeps its slash even when none is asked for, since dropping it would leave an empty
    // text.
    EXPECT_STREQ(file.get_directory(0).c_str(), "/");
}

TEST_F(FileTest, SizeFromTheListingOrTheOpenFile) {
    put("sized.bin", std::string(321, 's'));
    zFile file(zString(path("sized.bin").c_str()));
    EXPECT_EQ(file.get_size(), 321u);
    // A missing file has size 0 and does not throw, so the size alone cannot tell it from an empty
    // file.
    EXPECT_EQ(zFile(zString(path("none.bin").c_str())).get_size(), 0u);
    // Mapping opens the file, so the next get_size is asked of an open file and not of a directory
    // listing.
    file.memory_map(false);
    EXPECT_EQ(file.get_size(), 321u);
    // Only '*' and '?' are wildcards: a name with brackets still finds itself.
    put("a[1].pdf", "12");
    put("a1.pdf", "1");
    // The two files differ in length, so an answer of 1 would mean that the brackets had matched
    // a1.pdf.
    EXPECT_EQ(zFile(zString(path("a[1].pdf").c_str())).get_size(), 2u);
}

TEST_F(FileTest, MapsEmptyAndNonEmptyFiles) {
    put("empty.bin", "");
    put("full.bin", "mapped bytes");
    zFile empty(zString(path("empty.bin").c_str()));
    void* view = empty.memory_map(false);
    // The system refuses to map zero bytes, yet an empty file must still give a usable non-null
    // answer. Callers have to go by get_mapped_size before reading through the pointer.
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(empty.get_mapped_size(), 0u);

    zFile full(zString(path("full.bin").c_str()));
    const char* bytes = static_cast<const char*>(full.memory_map(false));
    ASSERT_NE(bytes, nullptr);
    // The view has no terminating zero, so the mapped size bounds the string.
    EXPECT_EQ(std::string(bytes, full.get_mapped_size()), "mapped bytes");
    // Mapping again answers the same view, and nothing leaks.
    EXPECT_EQ(full.memory_map(false), bytes);
    full.close();
    // Closing ends the mapping and resets its size, so earlier pointers must not be used again.
    // The object itself can be mapped anew.
    EXPECT_EQ(full.get_mapped_size(), 0u);
    EXPECT_NE(full.memory_map(false), nullptr);
}

TEST_F(FileTest, WritableMappingWritesThrough) {
    put("rw.bin", "abc");
    {
        // The inner scope destroys the file and so ends the mapping before the bytes are read back
        // through get.
        zFile file(zString(path("rw.bin").c_str()));
        char* bytes = static_cast<char*>(file.memory_map(true));
        bytes[1] = 'X';
    }
    EXPECT_EQ(get("rw.bin"), "aXc");
}

TEST_F(FileTest, MappingAMissingFileFailsAndCreatesNothing) {
    zFile file(zString(path("missing.bin").c_str()));
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(file.memory_map(false)),
              system_text("zFileCore::direct_open(" + path("missing.bin") + ") ", ENOENT));
    EXPECT_FALSE(exists("missing.bin"));
}

TEST_F(FileTest, ExecuteStartsAProgramAndReportsAMissingOne) {
    zFile missing(zString(path("NoSuchProgram").c_str()));
    // Error 2 is ENOENT. A program that cannot be started makes execute throw, so the caller
    // learns of it at once.
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(missing.execute(zString("arg"), 1)),
              "Cannot execute " + path("NoSuchProgram") + " Error #2");
    zFile program(zString("/bin/true"));
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(program.execute(zString(""), 1)), "<nothing thrown>");
}

TEST_F(FileTest, BlockFormAndComparison) {
    zFile file(zString("/a/B.txt"));
    zDataBlock block = file.to_data_block();
    // The size word is 8 + 8 for the eight characters of the path; no terminating zero is stored.
    EXPECT_EQ(bytes_of(block), le32(16) + le32(29) + "/a/B.txt");
    bool converted = false;
    std::unique_ptr<zObjectBase> back(block.to_object_new(&converted));
    ASSERT_TRUE(converted);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_class_id(), 29);
    EXPECT_STREQ(back->to_string().c_str(), "/a/B.txt");

    // Letter case is ignored, and operator== and compare have to agree on that.
    zFile other_case(zString("/A/b.TXT"));
    EXPECT_TRUE(file == other_case);
    EXPECT_EQ(file.compare(other_case), 0);
    zFile different(zString("/a/c.txt"));
    EXPECT_FALSE(file == different);
    EXPECT_NE(file.compare(different), 0);
    zString same_text("/a/B.txt");
    // The cast selects the comparison with any object. Equal text is not enough: an object of
    // another class is unequal.
    EXPECT_FALSE(file == static_cast<const zObjectBase&>(same_text));
    // The size word is right, 8 + 4 = 12, so the class id 30 in place of 29 is what gets the block
    // refused.
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(zFile{block_from(le32(12) + le32(30) + "abcd")}),
              "zFile - invalid zDataBlock conversion");
    std::unique_ptr<zObjectBase> copy(file.new_instance(1));
    EXPECT_TRUE(file == *copy);
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(delete file.new_instance(0)),
              "zFile - data in new_instance not allocated");
}

// Written, read back and written again, a file's block keeps its bytes, also for
// paths that name no file.
TEST_F(FileTest, BlockFormReadsBackAsItself) {
    const char* const paths[] = {"", "/", "/a/B.txt", "/x/y/", "rel/f.txt", "\\a\\"};
    for (const char* path : paths) {
        zDataBlock written = zFile(zString(path)).to_data_block();
        bool converted = false;
        std::unique_ptr<zObjectBase> back(written.to_object_new(&converted));
        ASSERT_NE(back, nullptr) << path;
        // The comparison is between blocks and not with the path given, because "\a\" is already
        // stored with forward slashes.
        EXPECT_EQ(bytes_of(back->to_data_block()), bytes_of(written)) << "path [" << path << "]";
    }
    // An empty path leaves no payload, so its block is a header of 8 bytes.
    EXPECT_EQ(bytes_of(zFile(zString("")).to_data_block()), le32(8) + le32(29));
}

TEST(FileAttributes, BlockFormByteForByte) {
    zFileAttributes attributes(true, false, true, 1234, zTime(), zString("name.txt"), zString(""));
    // The outer size is 8 + 12 + 12 + 16 + 8 = 56. The flags share one integer, 1 for the flag and
    // 2 for read-only, and the time is not part of the block.
    std::string expected = le32(56) + le32(52) +               // the set
                           le32(12) + le32(185) + le32(3) +    // flag | read-only
                           le32(12) + le32(79) + le32(1234) +  // size
                           le32(16) + le32(10) + "name.txt" +  // name
                           le32(8) + le32(10);                 // second text
    EXPECT_EQ(bytes_of(attributes.to_data_block()), expected);

    bool converted = false;
    std::unique_ptr<zObjectBase> back(attributes.to_data_block().to_object_new(&converted));
    ASSERT_TRUE(converted);
    auto& read = static_cast<zFileAttributes&>(*back);
    EXPECT_TRUE(read.get_flag());
    EXPECT_TRUE(read.is_read_only());
    EXPECT_FALSE(read.is_hidden());
    EXPECT_EQ(read.get_size(), 1234);
    EXPECT_STREQ(read.get_name().c_str(), "name.txt");
    EXPECT_STREQ(read.get_second_text().c_str(), "");
    // Since the block carries no time, the object read back has one close to now; the allowance of
    // 2 covers the clock moving on between the calls.
    EXPECT_LE(std::abs(read.get_time().get_time() - zTime().get_time()), 2);

    zFileAttributes hidden(false, true, false, 0, zTime(), zString(), zString("x"));
    zFileAttributes hidden_back(hidden.to_data_block());
    EXPECT_TRUE(hidden_back.is_hidden());
    EXPECT_FALSE(hidden_back.get_flag());
    EXPECT_STREQ(hidden_back.get_second_text().c_str(), "x");
}

TEST(FileAttributes, DamagedBlocksAreRefused) {
    // These three parts are well formed on their own, so each case below is damaged in just the
    // way its label says.
    std::string integer = le32(12) + le32(185) + le32(0);
    std::string size = le32(12) + le32(79) + le32(5);
    std::string text = le32(8) + le32(10);
    struct Case {
        const char* what;
        std::string payload;
    } cases[] = {
        {"empty", ""},
        {"no texts", integer + size},
        {"one text", integer + size + text},
        {"size word past the end", integer + size + le32(200) + le32(10) + text},
        {"size word below the header", integer + size + le32(4) + le32(10) + text},
        {"wrong nested class", size + size + text + text},
        {"short integer block", le32(8) + le32(185) + size + text + text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outer size word is computed from the payload and is correct, so the failure has to
        // come from the nested blocks. For example, a nested size of 200 exceeds the 16 bytes
        // left, and a nested size of 4 is less than its own header.
        std::string bytes =
            le32(8 + static_cast<std::uint32_t>(c.payload.size())) + le32(52) + c.payload;
        EXPECT_THROW(zFileAttributes{block_from(bytes)}, zDataBlockEx);
    }
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(zFileAttributes{block_from(le32(8) + le32(53))}),
              "zFileAttributes - invalid zDataBlock conversion");
}

TEST(FileAttributes, DefaultsAndInstances) {
    zFileAttributes defaults;
    EXPECT_FALSE(defaults.get_flag());
    EXPECT_FALSE(defaults.is_read_only());
    EXPECT_FALSE(defaults.is_hidden());
    EXPECT_EQ(defaults.get_size(), 0);
    EXPECT_EQ(defaults.get_class_id(), 52);
    // No value here equals its default, which makes a copy distinguishable from the fresh object
    // below.
    zFileAttributes set(true, true, true, 7, zTime(), zString("n"), zString("s"));
    std::unique_ptr<zObjectBase> copy(set.new_instance(1));
    auto& copied = static_cast<zFileAttributes&>(*copy);
    EXPECT_EQ(copied.get_size(), 7);
    EXPECT_STREQ(copied.get_name().c_str(), "n");
    std::unique_ptr<zObjectBase> fresh(set.new_instance(0));
    EXPECT_EQ(static_cast<zFileAttributes&>(*fresh).get_size(), 0);
}

TEST_F(FileTest, ReadOnlyAttributeCreatesAReadOnlyFile) {
    zFileAttributes read_only(true, false, false, 0, zTime(), zString(), zString());
    {
        zFileCore* file = nullptr;
        struct Core : zFileCore {
            using zFileCore::zFileCore;
        };
        // The default settings open for reading and writing; it is the attribute that makes the
        // created file read-only.
        file = new Core(zString(path("ro.bin").c_str()), zFileSettings(), read_only);
        delete file;
    }
    struct stat st;
    ASSERT_EQ(::stat(path("ro.bin").c_str(), &st), 0);
    // The mask 0222 covers the write bits of owner, group and others. The mode is inspected
    // because a trial write would succeed for a privileged user whatever the bits say.
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

}  // namespace
