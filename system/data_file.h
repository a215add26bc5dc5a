#pragma once
// A data file: one data block behind the magic 0xCACAFACE, or, for a raw block
// (class id 2), the block's bytes alone. Every write replaces the whole file at
// once, so a failed write leaves the old contents and a shorter block leaves no
// stale bytes behind.

#include "foundation/data_block.h"
#include "system/file_core.h"

class zDataFile : public zFileCore {
public:
    static constexpr int class_id = 51;
    static constexpr zUInt32 magic = 0xCACAFACEu;

    zDataFile(const zString& file_name, const zFileSettings& settings,
              const zFileAttributes& attributes);
    ~zDataFile() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // Longer than 3 bytes and starting with the magic.
    bool is_valid();
    void write(const zDataBlock& block, zWindowCore* target, int message);
    // The stored block (the caller owns it), as long as its own size word says:
    // bytes after it are not read. A file with the magic whose size word is below
    // the block header or beyond the bytes there is damaged: zDataBlockEx 3. A
    // file without the magic reads as one raw block of all its bytes.
    zDataBlock* read_new(zWindowCore* target, int message);
    // A raw block of the bytes at the offset; a range past the end of the file
    // fails with the direct_read message before anything is allocated.
    zDataBlock* read_block_new(int offset, int length, zWindowCore* target, int message);

    const zDataBlock& get_last_block() const { return block_; }

private:
    zDataBlock block_;
};
