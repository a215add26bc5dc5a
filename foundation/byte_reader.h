#pragma once
// One checked cursor over a byte range for every loader of outside data (data
// blocks, the word index, skin archives, bookmark exports): an overrun is
// impossible by construction. Reads past the end give 0 and mark the reader
// failed; callers check ok() or use the throwing block helpers below.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/exceptions.h"

class zByteReader {
public:
    zByteReader(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(data ? size : 0) {}

    std::size_t size() const { return size_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return size_ - position_; }
    bool at_end() const { return position_ == size_; }
    bool ok() const { return ok_; }
    bool can_read(std::size_t n) const { return n <= remaining(); }
    const unsigned char* here() const { return data_ + position_; }

    std::uint8_t u8() {
        std::uint8_t v = 0;
        read(&v, 1);
        return v;
    }
    std::uint32_t u32() {
        unsigned char b[4] = {};
        read(b, 4);
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
               std::uint32_t(b[3]) << 24;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // Copies n bytes out, or nothing (and fails) when fewer remain.
    bool read(void* out, std::size_t n) {
        if (!ok_ || !can_read(n)) {
            ok_ = false;
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, data_ + position_, n);
        position_ += n;
        return true;
    }
    bool skip(std::size_t n) {
        if (!ok_ || !can_read(n)) {
            ok_ = false;
            return false;
        }
        position_ += n;
        return true;
    }
    // Looks at the 32-bit word at the cursor without moving.
    std::uint32_t peek_u32() const {
        if (remaining() < 4) return 0;
        return load_u32(data_ + position_);
    }

    static std::uint32_t load_u32(const unsigned char* p) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
    static void store_u32(unsigned char* p, std::uint32_t v) {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v >> 16);
        p[3] = static_cast<unsigned char>(v >> 24);
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// A nested data block found inside a payload: where it starts and its total size.
struct zBlockSpan {
    const unsigned char* start;
    std::uint32_t size;
    int class_id;
};

// Takes the next nested block from the reader. Its size word must be at least
// the 8-byte header and no more than what remains; otherwise the block is
// damaged: zDataBlockEx 3, and the reader does not move.
inline zBlockSpan take_nested_block(zByteReader& reader) {
    if (reader.remaining() < 8) throw zDataBlockEx(3);
    std::uint32_t size = reader.peek_u32();
    if (size < 8 || size > reader.remaining()) throw zDataBlockEx(3);
    zBlockSpan span{reader.here(), size,
                    static_cast<int>(zByteReader::load_u32(reader.here() + 4))};
    reader.skip(size);
    return span;
}

// Bounds how deeply block readers may nest (a hostile file could otherwise nest
// collections until the stack runs out). One guard per reader level.
class zBlockDepthGuard {
public:
    static constexpr int max_depth = 64;
    zBlockDepthGuard() {
        if (++depth() > max_depth) {
            --depth();
            throw zDataBlockEx(3);
        }
    }
    ~zBlockDepthGuard() { --depth(); }
    zBlockDepthGuard(const zBlockDepthGuard&) = delete;
    zBlockDepthGuard& operator=(const zBlockDepthGuard&) = delete;

private:
    static int& depth() {
        thread_local int value = 0;
        return value;
    }
};
