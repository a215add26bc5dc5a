#pragma once
// zDataBlock: the serialised form of one object. Little-endian words:
//   0: total size (header included)   4: class id   8: payload
// Blocks nest back to back inside a composite's payload.

#include "foundation/object.h"

class zByteReader;
class zDataBlockFunc;

class zDataBlock : public zObjectBase {
public:
    static constexpr int class_id = 8;
    static constexpr zUInt32 header_size = 8;
    static constexpr int raw_id = 1;           // raw bytes
    static constexpr int raw_file_id = 2;      // a file read without the data-file magic
    static constexpr int one_integer_id = 79;  // total size 12, one 32-bit integer

    // The empty block: total size 8, class id 0.
    zDataBlock();
    // (1) A new block of the class id with room for the payload, copied when
    // given. A borrowed block built this way hands its buffer on to the first
    // copy made of it.
    zDataBlock(int block_class_id, zUInt32 payload_length, const void* payload,
               bool borrowed = false);
    // (2) Copy. A copy of a hand-off block takes its buffer over; a copy of
    // anything else copies the bytes.
    zDataBlock(const zDataBlock& source, bool borrowed = false);
    // Move: an owning or hand-off source gives its buffer up without a copy; a
    // view over someone else's memory is copied as by (2), since that memory may
    // go before the new block does. Either way the source is left as the empty
    // block (it shares one read-only header until it is next written).
    zDataBlock(zDataBlock&& source);
    // (3) From serialised bytes; size z_npos reads the size from the first word.
    // The caller vouches that size bytes (at least the first word's worth with
    // z_npos) exist there; a size word below 8 or above the size is refused.
    // adopt takes the buffer instead of copying it: owned (made with
    // new unsigned char[]) unless borrowed, when the block is a view. After a
    // throw the caller keeps the buffer.
    zDataBlock(const void* buffer, bool adopt, zUInt32 size, bool borrowed);
    // (4) In place over a caller's buffer, or over a new one of that size when
    // buffer is null (a hand-off block); always borrowed.
    zDataBlock(void* buffer, zUInt32 size);
    // (5) The one-integer block.
    explicit zDataBlock(int value);
    ~zDataBlock() override;

    zDataBlock& operator=(const zDataBlock& source);
    // As the copy assignment, but where that would allocate, an owning source's
    // buffer moves instead. The source is left as the empty block.
    zDataBlock& operator=(zDataBlock&& source);

    zDataBlock to_data_block() const override;
    zString to_string() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // A new object built from the block by its class id (caller owns it), or
    // null. *converted tells whether some reader recognised the id.
    zObjectBase* to_object_new(bool* converted) const;

    // Header fields, read and written without alignment assumptions.
    zUInt32 get_size() const;
    int get_block_class_id() const;
    void set_block_class_id(int id);
    zUInt32 get_payload_size() const { return get_size() - header_size; }
    unsigned char* get_payload() { return writable_buffer() + header_size; }
    const unsigned char* get_payload() const { return buffer_ + header_size; }
    const unsigned char* get_buffer() const { return buffer_; }
    unsigned char* get_buffer() { return writable_buffer(); }
    zUInt32 get_buffer_size() const { return buffer_size_; }
    bool is_borrowed() const { return borrowed_; }
    // The payload as a checked cursor for block readers; a size word below the
    // header or beyond the buffer is damage (zDataBlockEx 3).
    zByteReader payload_reader() const;
    // The one-integer block's value.
    int get_integer() const;

private:
    bool owns_buffer() const;
    bool shares_empty_header() const;
    // The buffer, made the block's own first when it shares the empty header.
    unsigned char* writable_buffer();
    void become_moved_from();
    // The total size, refused (zDataBlockEx 2) when it disagrees with the buffer.
    zUInt32 checked_size() const;

    zUInt32 buffer_size_ = 0;
    unsigned char* buffer_ = nullptr;
    bool borrowed_ = false;
    // A borrowed block whose buffer it made itself: the first copy takes the
    // buffer over; until then the block frees it itself. Mutable because the
    // hand-off happens through a const copy.
    mutable bool hand_off_ = false;
};

// Converter entry: (block, converted flag, the entry) -> new object or null. A
// converter sets the flag exactly when it recognises the block's class id.
class zDataBlockFunc : public zObjectBase {
public:
    static constexpr int class_id = 244;
    using Function = zObjectBase* (*)(const zDataBlock&, bool*, zDataBlockFunc*);

    explicit zDataBlockFunc(Function fn = nullptr) : fn_(fn) {}
    zObjectBase* operator()(const zDataBlock& block, bool* converted);

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

private:
    Function fn_;
};

// Appends an entry to the global converter list, which owns it from then on
// and deletes it at exit.
void add_block_converter(zDataBlockFunc* converter);

// The framework's own readers (the fixed table of to_object_new): each class
// with a block form registers its reader from its own source file, so the
// foundation does not link against the classes above it.
using zBlockReader = zObjectBase* (*)(const zDataBlock&);
void register_block_reader(int block_class_id, zBlockReader reader);
