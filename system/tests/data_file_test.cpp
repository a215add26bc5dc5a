/*
 * Stores one data block per file through zDataFile and checks the outcome both through the object
 * and against the raw bytes on disk. A tagged block is laid out as the magic, a size word that
 * counts its own 8-byte header, a class id word and the payload, while a block of class 2 is
 * stored as its payload alone. Expected images are built by hand with le32 and magic, and the
 * fixture's put and get reach the file behind the object's back. Later tests cover damaged size
 * words, byte ranges, injected failures during a rewrite and refused writes.
 */
#include "system/data_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "foundation/byte_reader.h"
#include "system/file.h"

namespace {

using files_test::system_text;

std::string le32(std::uint32_t v) {
    unsigned char b[4];
    zByteReader::store_u32(b, v);
    // The length is given explicitly because the word usually contains zero bytes, at which a C
    // string would end.
    return std::string(reinterpret_cast<char*>(b), 4);
}

const std::string magic = "\xCE\xFA\xCA\xCA";

std::string bytes_of(const zDataBlock& block, zUInt32 size) {
    return std::string(reinterpret_cast<const char*>(block.get_buffer()), size);
}

// The constructor takes the payload size without the header, so "payload" (7 bytes) gives a block
// whose get_size() is 15.
zDataBlock block_with(int id, const std::string& payload) {
    return zDataBlock(id, static_cast<zUInt32>(payload.size()), payload.data());
}

class DataFileTest : public files_test::FileSystemFixture {
protected:
    std::unique_ptr<zDataFile> open(const std::string& name, zFileSettings settings = {}) {
        return std::make_unique<zDataFile>(zString(path(name).c_str()), settings,
                                           zFileAttributes());
    }
    // The temporary data file is destroyed before the caller uses the result, so the block has to
    // stand on its own after the file is closed. The caller owns it.
    std::unique_ptr<zDataBlock> read(const std::string& name) {
        return std::unique_ptr<zDataBlock>(open(name)->read_new(nullptr, 0));
    }
};

TEST_F(DataFileTest, EmptyFileReadsAsAnEmptyRawBlock) {
    put("empty.db", "");
    auto block = read("empty.db");
    EXPECT_EQ(block->get_block_class_id(), 2);
    // Eight bytes are the header alone: an empty file gives a block with an empty payload, not a
    // null pointer or an exception.
    EXPECT_EQ(block->get_size(), 8u);
    EXPECT_FALSE(open("empty.db")->is_valid());
}

TEST_F(DataFileTest, StoredBlockReadsBack) {
    // The size word is 8 header bytes plus 12 payload bytes. The magic is not counted, and the
    // block read back does not include it.
    std::string stored = le32(20) + le32(18) + "twelve bytes";
    put("block.db", magic + stored);
    auto file = open("block.db");
    EXPECT_TRUE(file->is_valid());
    std::unique_ptr<zDataBlock> block(file->read_new(nullptr, 0));
    EXPECT_EQ(block->get_block_class_id(), 18);
    EXPECT_EQ(block->get_size(), 20u);
    EXPECT_EQ(bytes_of(*block, 20), stored);
}

TEST_F(DataFileTest, WriteRoundTripsWithMagicAndHeader) {
    zDataBlock block = block_with(18, "payload");
    auto file = open("new.db");
    file->write(block, nullptr, 0);
    EXPECT_EQ(get("new.db"), magic + le32(15) + le32(18) + "payload");
    // The file size includes the magic, 4 + 15 = 19, while the last block's size below leaves it
    // out.
    EXPECT_EQ(file->get_size(), 19u);
    EXPECT_EQ(file->get_last_block().get_size(), 15u);
    std::unique_ptr<zDataBlock> back(file->read_new(nullptr, 0));
    EXPECT_EQ(bytes_of(*back, 15), bytes_of(block, 15));
    // The handle follows the new file: a second data file sees the same bytes.
    auto other = read("new.db");
    EXPECT_EQ(bytes_of(*other, 15), bytes_of(block, 15));
}

TEST_F(DataFileTest, RawBlockIsStoredAsItsBytesAlone) {
    auto file = open("raw.bin");
    file->write(block_with(2, "abc"), nullptr, 0);
    EXPECT_EQ(get("raw.bin"), "abc");
    // Without the magic the file is not valid as a data file, yet it still reads back: the header
    // exists in memory only, with class id 2 and a payload of 3.
    EXPECT_FALSE(file->is_valid());
    std::unique_ptr<zDataBlock> back(file->read_new(nullptr, 0));
    EXPECT_EQ(back->get_block_class_id(), 2);
    EXPECT_EQ(back->get_payload_size(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->get_payload()), 3), "abc");
}

TEST_F(DataFileTest, FilesWithoutTheMagicReadAsRawBlocks) {
    // The first text is shorter than the 4-byte magic and the second is long enough but differs
    // from it, so both ways of not matching are covered.
    for (std::string bytes : {std::string("abc"), std::string("not a data file")}) {
        put("other.bin", bytes);
        auto block = read("other.bin");
        EXPECT_EQ(block->get_block_class_id(), 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->get_payload()),
                              block->get_payload_size()),
                  bytes);
    }
}

TEST_F(DataFileTest, ShorterBlockShortensTheFile) {
    auto file = open("shrink.db");
    file->write(block_with(18, std::string(192, 'L')), nullptr, 0);
    // 4 bytes of magic, 8 of header and 192 of payload make 204. The second write needs 4 + 8 + 92
    // = 104, so 100 stale bytes would remain if the file were overwritten in place without being
    // cut.
    EXPECT_EQ(get("shrink.db").size(), 204u);
    file->write(block_with(18, std::string(92, 'S')), nullptr, 0);
    EXPECT_EQ(get("shrink.db").size(), 104u);
    std::unique_ptr<zDataBlock> back(file->read_new(nullptr, 0));
    EXPECT_EQ(back->get_size(), 100u);
    EXPECT_EQ(back->get_payload()[91], 'S');
}

// The block ends where its size word says, not where the file ends. In the last case the word says
// 100, so 92 payload bytes belong to the block and the 100 bytes after it do not.
TEST_F(DataFileTest, BytesAfterTheBlockAreLeftAlone) {
    struct Case {
        const char* what;
        std::string block;
        std::string after;
    } cases[] = {
        {"ten bytes after a 20-byte block", le32(20) + le32(18) + "twelve bytes",
         std::string(10, 'z')},
        {"a header alone and a trailing byte", le32(8) + le32(18), "x"},
        {"the rest of a longer block", le32(100) + le32(18) + std::string(92, 'S'),
         std::string(100, 'L')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("tail.db", magic + c.block + c.after);
        auto file = open("tail.db");
        std::unique_ptr<zDataBlock> block(file->read_new(nullptr, 0));
        EXPECT_EQ(block->get_size(), c.block.size());
        // The buffer is held to the block's size as well, so trailing file bytes are not carried
        // along in memory.
        EXPECT_EQ(block->get_buffer_size(), c.block.size());
        EXPECT_EQ(bytes_of(*block, block->get_size()), c.block);
        // Reading must not trim the file to the block it found.
        EXPECT_EQ(get("tail.db"), magic + c.block + c.after);
    }
}

// Each case starts with the magic, so it cannot pass as a raw block and has to fail. The size word
// must lie between 8 and the bytes that follow the magic: 4 is too small, and 21 is one more than
// the 8 + 12 = 20 present.
TEST_F(DataFileTest, DamagedDataFilesAreInvalidNotAllocations) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"magic alone", magic},
        {"magic and half a header", magic + le32(8)},
        {"magic and 7 bytes", magic + std::string(7, '\0')},
        {"size word past the end", magic + le32(100) + le32(18) + "abcd"},
        {"huge size word", magic + le32(0xFFFFFFF0u) + le32(18)},
        {"size word below the header", magic + le32(4) + le32(18)},
        {"size word one past the end", magic + le32(21) + le32(18) + std::string(12, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("bad.db", c.bytes);
        auto file = open("bad.db");
        try {
            // Deleting the result keeps an unexpected success from leaking the block.
            delete file->read_new(nullptr, 0);
            ADD_FAILURE() << "read a damaged file";
        } catch (const zDataBlockEx& e) {
            EXPECT_EQ(e.get_code(), 3);
        }
    }
}

// A range may touch the end but not cross it: offset 12 with length 0 is accepted in a 12-byte
// file, offset 13 with length 0 is not. INT_MAX + INT_MAX does not fit in an int, so the bounds
// test must not rely on a wrapped sum. A negative length is refused by direct_read and a negative
// offset already by seek, which the failure's context shows.
TEST_F(DataFileTest, ByteRangesOfAFile) {
    put("range.bin", "0123456789AB");
    auto file = open("range.bin");
    struct Case {
        int offset, length;
        std::string bytes;  // or the failure's text
    } cases[] = {
        {3, 4, "3456"},
        {0, 12, "0123456789AB"},
        {12, 0, ""},
        {10, 5, system_text("zFileCore::direct_read", EIO)},
        {13, 0, system_text("zFileCore::direct_read", EIO)},
        {0, INT_MAX, system_text("zFileCore::direct_read", EIO)},
        {INT_MAX, INT_MAX, system_text("zFileCore::direct_read", EIO)},
        {0, -1, system_text("zFileCore::direct_read", EINVAL)},
        {-1, 4, system_text("zFileCore::seek", EINVAL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        std::string got;
        try {
            std::unique_ptr<zDataBlock> block(file->read_block_new(c.offset, c.length, nullptr, 0));
            EXPECT_EQ(block->get_block_class_id(), 2);
            got.assign(reinterpret_cast<const char*>(block->get_payload()),
                       block->get_payload_size());
        } catch (const zSimpleEx& e) {
            got = e.get_message().c_str();
        }
        EXPECT_EQ(got, c.bytes);
    }
}

// The address space the process has mapped now, in bytes.
std::uint64_t address_space_in_use() {
    // The first field of statm is the total mapped size in pages, hence the multiplication by the
    // page size.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(DataFileTest, LengthBeyondTheFileAllocatesNothing) {
    // This style starts the test program afresh for the child instead of going on from a fork, so
    // the fixture's setup and the lines before the death test run there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    put("small.bin", "0123456789AB");
    auto file = open("small.bin");
    // With room for far less than the 2 GB asked for, the request must still
    // fail as a read, not as an allocation.
    auto attempt = [&file] {
        // The limit is 256 MB above what is mapped already. It is set inside the child, so the
        // other tests keep their address space.
        std::uint64_t limit = address_space_in_use() + (std::uint64_t(256) << 20);
        struct rlimit room = {limit, limit};
        // The exit code tells the outcomes apart: 0 is the expected read error, 1 another
        // zSimpleEx, 2 any other exception such as a failed allocation, 3 a limit that could not
        // be set, 4 a read that returned.
        if (::setrlimit(RLIMIT_AS, &room) != 0) std::_Exit(3);
        try {
            // Taking 8 off INT_MAX leaves room for the block header, so the total still fits in an
            // int and overflow cannot be what makes the request fail.
            delete file->read_block_new(0, INT_MAX - 8, nullptr, 0);
        } catch (const zSimpleEx& e) {
            bool as_a_read = e.get_message().c_str() == system_text("zFileCore::direct_read", EIO);
            std::_Exit(as_a_read ? 0 : 1);
        } catch (...) {
            std::_Exit(2);
        }
        std::_Exit(4);
    };
    EXPECT_EXIT(attempt(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DataFileTest, EachStepOfAWriteLeavesTheOldOrTheNewContents) {
    std::vector<files_test::WriteStep> steps = files_test::replacement_steps(0);
    // Nothing reopens the file once the new contents are in place.
    steps.push_back({"reopen", vxp::fs::FailPoint::open, 0, true, false});
    for (const files_test::WriteStep& step : steps) {
        SCOPED_TRACE(step.what);
        put("keep.db", "");
        auto file = open("keep.db");
        zDataBlock old_block = block_with(18, "old contents");
        file->write(old_block, nullptr, 0);
        const std::string old_bytes = get("keep.db");
        zDataBlock new_block = block_with(18, "new");
        const std::string new_bytes = magic + bytes_of(new_block, new_block.get_size());
        // The reporter keeps its reports across the loop's passes, so each step is judged by the
        // increase.
        std::size_t reports_before = reporter_.reports().size();

        vxp::fs::inject_failure(step.point, step.skip);
        std::string thrown = VX_SIMPLE_EX_TEXT(file->write(new_block, nullptr, 0));
        // The failure is disarmed before the checks, since one that the write did not use up, as
        // in the reopen step, could otherwise strike the reads below.
        vxp::fs::inject_failure(vxp::fs::FailPoint::none);

        // The rename divides the outcomes: a failure before it throws and keeps the old bytes, a
        // failure after it is reported as a warning and the write counts as done.
        EXPECT_EQ(thrown,
                  step.replaced ? "<nothing thrown>" : system_text("zFileCore::write", EIO));
        EXPECT_EQ(get("keep.db"), step.replaced ? new_bytes : old_bytes);
        // The object reads what is on disk, and later writes land there too.
        std::unique_ptr<zDataBlock> back(file->read_new(nullptr, 0));
        EXPECT_EQ(magic + bytes_of(*back, back->get_size()), get("keep.db"));
        EXPECT_EQ(file->get_size(), get("keep.db").size());
        EXPECT_EQ(names(), std::vector<std::string>{"keep.db"});  // no temporary left
        std::vector<app_test::Report> reports = reporter_.reports();
        if (step.warned) {
            EXPECT_EQ(reports.size(), reports_before + 1);
            // EXPECT_EQ does not stop the test, so this guard keeps back() from being called on a
            // list that may be empty.
            if (reports.size() > reports_before) {
                EXPECT_EQ(reports.back().text, system_text("zFileCore::write", EIO));
                EXPECT_EQ(reports.back().severity, 2);
            }
        } else {
            EXPECT_EQ(reports.size(), reports_before);
        }
        file->write(block_with(18, "later"), nullptr, 0);
        std::unique_ptr<zDataBlock> later(file->read_new(nullptr, 0));
        EXPECT_EQ(magic + bytes_of(*later, later->get_size()), get("keep.db"));
    }
}

TEST_F(DataFileTest, ReadOnlyDataFileRefusesWrites) {
    put("ro.db", "abc");
    // The settings are read, write and open mode in that order, so this handle may read but not
    // write.
    auto file = open("ro.db", zFileSettings(1, 0, 2));
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(file->write(block_with(18, "x"), nullptr, 0)),
              system_text("zFileCore::write", EBADF));
    EXPECT_EQ(get("ro.db"), "abc");
}

TEST_F(DataFileTest, ClassAndInstances) {
    auto file = open("x.db");
    EXPECT_EQ(file->get_class_id(), 51);
    EXPECT_STREQ(file->get_class_name().c_str(), "zDataFile");
    EXPECT_TRUE(file->is_kind_of(48));
    EXPECT_TRUE(file->is_kind_of(21));
    // Before the first read or write the last block has class id 0, although the file is already
    // open.
    EXPECT_EQ(file->get_last_block().get_block_class_id(), 0);
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(delete file->new_instance(0)),
              "zDataFile - data in new_instance not allocated");
}

}  // namespace
