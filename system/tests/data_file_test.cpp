#include "system/data_file.h"

#include <gtest/gtest.h>

#include <cerrno>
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
    return std::string(reinterpret_cast<char*>(b), 4);
}

const std::string magic = "\xCE\xFA\xCA\xCA";

std::string bytes_of(const zDataBlock& block, zUInt32 size) {
    return std::string(reinterpret_cast<const char*>(block.get_buffer()), size);
}

zDataBlock block_with(int id, const std::string& payload) {
    return zDataBlock(id, static_cast<zUInt32>(payload.size()), payload.data());
}

class DataFileTest : public files_test::FileSystemFixture {
protected:
    std::unique_ptr<zDataFile> open(const std::string& name, zFileSettings settings = {}) {
        return std::make_unique<zDataFile>(zString(path(name).c_str()), settings,
                                           zFileAttributes());
    }
    std::unique_ptr<zDataBlock> read(const std::string& name) {
        return std::unique_ptr<zDataBlock>(open(name)->read_new(nullptr, 0));
    }
};

TEST_F(DataFileTest, EmptyFileReadsAsAnEmptyRawBlock) {
    put("empty.db", "");
    auto block = read("empty.db");
    EXPECT_EQ(block->get_block_class_id(), 2);
    EXPECT_EQ(block->get_size(), 8u);
    EXPECT_FALSE(open("empty.db")->is_valid());
}

TEST_F(DataFileTest, StoredBlockReadsBack) {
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
    EXPECT_FALSE(file->is_valid());
    std::unique_ptr<zDataBlock> back(file->read_new(nullptr, 0));
    EXPECT_EQ(back->get_block_class_id(), 2);
    EXPECT_EQ(back->get_payload_size(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->get_payload()), 3), "abc");
}

TEST_F(DataFileTest, FilesWithoutTheMagicReadAsRawBlocks) {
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
    EXPECT_EQ(get("shrink.db").size(), 204u);
    file->write(block_with(18, std::string(92, 'S')), nullptr, 0);
    EXPECT_EQ(get("shrink.db").size(), 104u);
    std::unique_ptr<zDataBlock> back(file->read_new(nullptr, 0));
    EXPECT_EQ(back->get_size(), 100u);
    EXPECT_EQ(back->get_payload()[91], 'S');
}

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
        {"size word short of the file", magic + le32(20) + le32(18) + std::string(22, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("bad.db", c.bytes);
        auto file = open("bad.db");
        try {
            delete file->read_new(nullptr, 0);
            ADD_FAILURE() << "read a damaged file";
        } catch (const zDataBlockEx& e) {
            EXPECT_EQ(e.get_code(), 3);
        }
    }
}

TEST_F(DataFileTest, ByteRangesOfAFile) {
    put("range.bin", "0123456789AB");
    auto file = open("range.bin");
    std::unique_ptr<zDataBlock> block(file->read_block_new(3, 4, nullptr, 0));
    EXPECT_EQ(block->get_block_class_id(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->get_payload()), 4), "3456");
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(delete file->read_block_new(10, 5, nullptr, 0)),
              system_text("zFileCore::direct_read", EIO));
}

TEST_F(DataFileTest, FailedWriteLeavesTheOldFile) {
    auto file = open("keep.db");
    zDataBlock old_block = block_with(18, "old contents");
    file->write(old_block, nullptr, 0);
    const std::string old_bytes = get("keep.db");
    for (vxp::fs::FailPoint point :
         {vxp::fs::FailPoint::write, vxp::fs::FailPoint::sync, vxp::fs::FailPoint::rename}) {
        vxp::fs::inject_failure(point);
        EXPECT_EQ(VX_SIMPLE_EX_TEXT(file->write(block_with(18, "new"), nullptr, 0)),
                  system_text("zFileCore::write", EIO));
        EXPECT_EQ(get("keep.db"), old_bytes);
        std::unique_ptr<zDataBlock> back(file->read_new(nullptr, 0));
        EXPECT_EQ(bytes_of(*back, back->get_size()), bytes_of(old_block, old_block.get_size()));
        std::vector<vxp::fs::DirectoryEntry> entries;
        ASSERT_TRUE(vxp::fs::list_directory(dir_, entries));
        EXPECT_EQ(entries.size(), 1u);  // no temporary left behind
    }
}

TEST_F(DataFileTest, ReadOnlyDataFileRefusesWrites) {
    put("ro.db", "abc");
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
    EXPECT_EQ(file->get_last_block().get_block_class_id(), 0);
    EXPECT_EQ(VX_SIMPLE_EX_TEXT(delete file->new_instance(0)),
              "zDataFile - data in new_instance not allocated");
}

}  // namespace
