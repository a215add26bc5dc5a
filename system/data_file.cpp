/*
 * Stores one data block per file, either whole behind a four-byte magic or, for a raw block, as
 * bare payload bytes. Writing builds the complete image in memory and swaps it in through
 * replace_contents. Reading goes through the request queue of zFileCore, and is_valid decides
 * which of the two forms read_new finds.
 */
#include "system/data_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/error_text.h"
#include "foundation/exceptions.h"
#include "platform/message_queue.h"
#include "system/file.h"
#include "system/path.h"

VX_REGISTER_CLASS(51, 48);

zDataFile::zDataFile(const zString& file_name, const zFileSettings& settings,
                     const zFileAttributes& attributes)
    : zFileCore(file_name, settings, attributes) {}

zDataFile::~zDataFile() = default;

zString zDataFile::get_class_name() const {
    return zString("zDataFile");
}

// A copy opens the file again for reading and writing, with its own handle and without the last
// block. The nothrow new covers lack of memory only; a failed open still throws.
zObjectBase* zDataFile::new_instance(int copy) const {
    zDataFile* made = nullptr;
    if (copy == 1)
        made = new (std::nothrow) zDataFile(to_string(), zFileSettings(1, 1, 0), zFileAttributes());
    if (made == nullptr) throw_new_instance_not_allocated("zDataFile");
    return made;
}

bool zDataFile::is_valid() {
    if (get_size() <= 3) return false;
    unsigned char word[4];
    read(word, 4, 0, nullptr, 0);
    return zByteReader::load_u32(word) == magic;
}

void zDataFile::write(const zDataBlock& block, zWindowCore* target, int message) {
    // Kept before the file is touched, so get_last_block gives this block even when the
    // replacement throws. The message is posted only once the new contents are in place.
    block_ = block;
    std::vector<unsigned char> contents;
    if (block_.get_block_class_id() == zDataBlock::raw_file_id) {
        contents.assign(block_.get_payload(), block_.get_payload() + block_.get_payload_size());
    } else {
        contents.resize(4 + block_.get_size());
        zByteReader::store_u32(contents.data(), magic);
        std::memcpy(contents.data() + 4, block_.get_buffer(), block_.get_size());
    }
    replace_contents(contents.data(), static_cast<zUInt32>(contents.size()));
    if (target != nullptr) vxp::post_message(target->get_window(), message, 0, 0);
}

zDataBlock* zDataFile::read_new(zWindowCore* target, int message) {
    zUInt32 n = get_size();
    if (is_valid()) {
        // The magic promises a whole block after it. The block's own size word
        // says how long it is; bytes after it belong to no one and stay unread.
        if (n < 4 + zDataBlock::header_size) throw zDataBlockEx(3);
        unsigned char header[zDataBlock::header_size];
        read(header, static_cast<int>(sizeof header), 4, nullptr, 0);
        zUInt32 size = zByteReader::load_u32(header);
        // n is at least 4 plus the header here, so n - 4 cannot wrap. In a file of 100 bytes a
        // size word of 96 passes and 97 is damage.
        if (size < zDataBlock::header_size || size > n - 4) throw zDataBlockEx(3);
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
        // Starts at offset 4 again, since the block needs its header too. The target is passed
        // only now, so the header read posts nothing.
        read(buffer.get(), static_cast<int>(size), 4, target, message);
        // Another writer may have changed the file between the two reads.
        if (zByteReader::load_u32(buffer.get()) != size) throw zDataBlockEx(3);
        auto* made = new zDataBlock(buffer.get(), true, size, false);
        buffer.release();
        return made;
    }
    auto made = std::make_unique<zDataBlock>(zDataBlock::raw_file_id, n, nullptr);
    read(made->get_payload(), static_cast<int>(n), 0, target, message);
    return made.release();
}

zDataBlock* zDataFile::read_block_new(int offset, int length, zWindowCore* target, int message) {
    if (length < 0) throw zSimpleEx(file_error_text(zString("zFileCore::direct_read"), EINVAL), 3);
    if (offset < 0) throw zSimpleEx(file_error_text(zString("zFileCore::seek"), EINVAL), 3);
    // A length beyond the bytes there would fail the read anyway: refuse it
    // before making the block, so no length asks for more memory than the file
    // holds.
    std::uint64_t there = 0;
    if (!vxp::fs::file_size(get_handle(), there))
        throw zSimpleEx(file_error_text(zString("zFileCore::direct_read"), errno), 3);
    // Summed in 64 bits, where two large ints cannot overflow. With 100 bytes there, offset 90 and
    // length 10 pass, while length 11 is refused.
    if (std::uint64_t(offset) + std::uint64_t(length) > there)
        throw zSimpleEx(file_error_text(zString("zFileCore::direct_read"), EIO), 3);
    auto made = std::make_unique<zDataBlock>(zDataBlock::raw_file_id, static_cast<zUInt32>(length),
                                             nullptr);
    read(made->get_payload(), length, offset, target, message);
    return made.release();
}
