/*
 * Checks the byte layout of zDataBlock, who owns its buffer, and how a block is turned back into
 * an object. A block is a little-endian total size, a class id and then the payload, and the size
 * counts the eight header bytes too. Many tests compare buffer addresses as well as contents,
 * because the address shows whether a copy, move or assignment took the memory or duplicated it.
 * The conversion tests at the end add converters that stay in place for later tests, so their
 * order matters.
 */
#include "foundation/data_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Uses the block's total size, not the size of its buffer, so spare room is left out: a 12-byte
// block in a 14-byte buffer gives 12 bytes.
Bytes bytes_of(const zDataBlock& block) {
    return Bytes(block.get_buffer(), block.get_buffer() + block.get_size());
}

// Passes only if the action throws zDataBlockEx with this code. A normal return is recorded as a
// failure, and an exception of another type is not caught here, so it fails the test through
// gtest.
template <class F>
void expect_block_ex(F&& action, int code) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown, expected zDataBlockEx " << code;
    } catch (const zDataBlockEx& failure) {
        EXPECT_EQ(failure.get_code(), code);
    }
}

// ---- construction, byte for byte

TEST(DataBlock, DefaultIsTheEmptyBlock) {
    zDataBlock block;
    EXPECT_EQ(bytes_of(block), (Bytes{8, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(block.get_buffer_size(), 8u);
    EXPECT_EQ(block.get_payload_size(), 0u);
    EXPECT_EQ(block.get_payload(), block.get_buffer() + 8);
    EXPECT_FALSE(block.is_borrowed());
    // This is the id of the object's own class. The id stored in the bytes is read with
    // get_block_class_id and is 0 for this block.
    EXPECT_EQ(block.get_class_id(), 8);
    EXPECT_STREQ(block.get_class_name().c_str(), "zDataBlock");
}

struct PayloadCase {
    const char* name;
    int id;
    Bytes payload;
    Bytes expected;
};

TEST(DataBlock, FromClassIdAndPayload) {
    // The size word is 8 plus the payload length, so three letters give 11. The id is stored low
    // byte first: 0x12345678 becomes 78 56 34 12, and -2 becomes FE FF FF FF.
    const PayloadCase cases[] = {
        {"empty id 0", 0, {}, {8, 0, 0, 0, 0, 0, 0, 0}},
        {"text", 10, {'a', 'b', 'c'}, {11, 0, 0, 0, 10, 0, 0, 0, 'a', 'b', 'c'}},
        {"wide id", 0x12345678, {1, 2}, {10, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 1, 2}},
        {"negative id", -2, {9}, {9, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 9}},
        {"header only", 66, {}, {8, 0, 0, 0, 66, 0, 0, 0}},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        zDataBlock block(c.id, static_cast<zUInt32>(c.payload.size()),
                         c.payload.empty() ? nullptr : c.payload.data());
        EXPECT_EQ(bytes_of(block), c.expected);
        EXPECT_EQ(block.get_buffer_size(), c.expected.size());
        EXPECT_EQ(block.get_block_class_id(), c.id);
        EXPECT_FALSE(block.is_borrowed());
    }
}

TEST(DataBlock, PayloadLeftForTheCaller) {
    // A null payload with a length reserves the room without filling it. The size word is already
    // 8 + 4 = 12, but only the eight header bytes are compared until the payload has been written.
    zDataBlock block(1, 4, nullptr);
    EXPECT_EQ(Bytes(block.get_buffer(), block.get_buffer() + 8), (Bytes{12, 0, 0, 0, 1, 0, 0, 0}));
    std::memcpy(block.get_payload(), "wxyz", 4);
    EXPECT_EQ(bytes_of(block), (Bytes{12, 0, 0, 0, 1, 0, 0, 0, 'w', 'x', 'y', 'z'}));
}

TEST(DataBlock, ClassIdZeroTakesNoPayload) {
    const char byte = 'x';
    // Id 0 is kept for the empty block, so even one payload byte is refused with code 2, whether
    // or not a source for it is given.
    expect_block_ex([&] { zDataBlock block(0, 1, &byte); }, 2);
    expect_block_ex([&] { zDataBlock block(0, 1, nullptr); }, 2);
    // A payload whose total size cannot be written in the size word.
    expect_block_ex([] { zDataBlock block(5, 0xFFFFFFF9u, nullptr); }, 2);
}

TEST(DataBlock, OneIntegerBlock) {
    struct Row {
        int value;
        Bytes expected;
    };
    // 0x4F is 79, the id of a block holding one integer. The value follows the header as four
    // bytes, low byte first, which makes 12 bytes in all.
    const Row rows[] = {
        {7, {12, 0, 0, 0, 0x4F, 0, 0, 0, 7, 0, 0, 0}},
        {-2, {12, 0, 0, 0, 0x4F, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        {0x01020304, {12, 0, 0, 0, 0x4F, 0, 0, 0, 4, 3, 2, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        zDataBlock block(row.value);
        EXPECT_EQ(bytes_of(block), row.expected);
        EXPECT_EQ(block.get_integer(), row.value);
        EXPECT_FALSE(block.is_borrowed());
    }
    // Too short to hold one.
    expect_block_ex([] { zDataBlock().get_integer(); }, 3);
}

// ---- from serialised bytes

TEST(DataBlock, FromBytesCopies) {
    const Bytes serial = {11, 0, 0, 0, 10, 0, 0, 0, 'a', 'b', 'c'};
    // The arguments are the bytes, whether to adopt the pointer, the size, and whether the block
    // is borrowed. With z_npos in the next line the size is taken from the size word, 11 here, so
    // both blocks must come out the same.
    zDataBlock given(serial.data(), false, 11, false);
    zDataBlock read(serial.data(), false, z_npos, false);
    for (const zDataBlock* block : {&given, &read}) {
        EXPECT_EQ(bytes_of(*block), serial);
        EXPECT_NE(block->get_buffer(), serial.data());
        EXPECT_EQ(block->get_buffer_size(), 11u);
        EXPECT_FALSE(block->is_borrowed());
    }
}

TEST(DataBlock, FromBytesLargerThanTheBlock) {
    const Bytes serial = {12, 0, 0, 0, 79, 0, 0, 0, 5, 0, 0, 0, 0xAA, 0xBB};
    // The buffer keeps all 14 bytes given, but the block ends where its size word says, at 12. The
    // two trailing bytes are spare room.
    zDataBlock block(serial.data(), false, 14, false);
    EXPECT_EQ(block.get_buffer_size(), 14u);
    EXPECT_EQ(block.get_size(), 12u);
    EXPECT_EQ(block.get_integer(), 5);
}

TEST(DataBlock, ViewOverAPayloadReadsUnaligned) {
    // A composite's payload: the nested block starts at an odd address.
    const Bytes outer = {0, 21, 0, 0, 0, 0xAA, 0, 0, 0, 12, 0, 0, 0, 79, 0, 0, 0, 9, 0, 0, 0};
    // Allocated memory is aligned, so adding 9 puts each word of the nested block off its natural
    // boundary. Its fields have to be put together from bytes, since an ordinary integer load
    // through this pointer would be undefined.
    const unsigned char* nested = outer.data() + 9;
    // Adopting and borrowed together make a view: the block keeps the pointer and never frees it,
    // so the outer bytes must outlive it.
    zDataBlock view(nested, true, z_npos, true);
    EXPECT_EQ(view.get_buffer(), nested);
    EXPECT_TRUE(view.is_borrowed());
    EXPECT_EQ(view.get_size(), 12u);
    EXPECT_EQ(view.get_block_class_id(), 79);
    EXPECT_EQ(view.get_integer(), 9);
}

TEST(DataBlock, AdoptedBufferIsOwned) {
    // Allocated with array new and not deleted in this test, because adopting without the borrowed
    // flag passes ownership to the block.
    auto* buffer = new unsigned char[12]{12, 0, 0, 0, 79, 0, 0, 0, 3, 0, 0, 0};
    zDataBlock block(buffer, true, z_npos, false);  // freed by the block
    EXPECT_EQ(block.get_buffer(), buffer);
    EXPECT_FALSE(block.is_borrowed());
    EXPECT_EQ(block.get_integer(), 3);
}

TEST(DataBlock, DamagedSerialBytesAreRefused) {
    struct Row {
        const char* name;
        Bytes bytes;
        zUInt32 size;
    };
    // The size word must be at least 8 and no larger than the size given. A word of 20 in 12
    // bytes, for instance, promises eight bytes that are not there.
    const Row rows[] = {
        {"size word below the header", {4, 0, 0, 0, 1, 0, 0, 0}, z_npos},
        {"size word zero", {0, 0, 0, 0, 1, 0, 0, 0}, z_npos},
        {"given size below the header", {4, 0, 0, 0, 1, 0, 0, 0}, 4},
        {"size word beyond the given size", {20, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 12},
        {"size word below the header, size given", {7, 0, 0, 0, 1, 0, 0, 0}, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool adopt : {false, true}) {
            // Borrowed stays true in the adopting attempt because the vector owns these bytes, and
            // a block that adopted and owned them would have to free them.
            expect_block_ex([&] { zDataBlock block(row.bytes.data(), adopt, row.size, true); }, 2);
        }
        expect_block_ex([&] { zDataBlock block(row.bytes.data(), false, row.size, false); }, 2);
    }
    // A null source is refused with code 2 even though the size given is large enough for a
    // header.
    expect_block_ex([] { zDataBlock block(static_cast<const void*>(nullptr), false, 8, false); },
                    2);
}

// ---- in place and hand-off

TEST(DataBlock, InPlaceOverACallersBuffer) {
    // Only the first four bytes are 0x55 and the rest are zero. The size word therefore starts out
    // wrong, and the constructor must write 12 over it.
    unsigned char buffer[12] = {0x55, 0x55, 0x55, 0x55};
    zDataBlock block(buffer, 12);
    EXPECT_TRUE(block.is_borrowed());
    EXPECT_EQ(block.get_buffer(), buffer);
    EXPECT_EQ(block.get_buffer_size(), 12u);
    EXPECT_EQ(block.get_size(), 12u);
    block.set_block_class_id(79);
    zByteReader::store_u32(block.get_payload(), 33);
    EXPECT_EQ(Bytes(buffer, buffer + 12), (Bytes{12, 0, 0, 0, 79, 0, 0, 0, 33, 0, 0, 0}));

    // The first word is already right: left as it is.
    zDataBlock again(buffer, 12);
    EXPECT_EQ(again.get_integer(), 33);

    expect_block_ex([&] { zDataBlock small(buffer, 7); }, 2);
    // A null buffer normally makes the block allocate its own, but the eight-byte minimum holds
    // there too.
    expect_block_ex([] { zDataBlock small(nullptr, 4); }, 2);
}

TEST(DataBlock, CopyOfAViewCopiesTheBytes) {
    auto* buffer = new unsigned char[12];
    zDataBlock* view = new zDataBlock(buffer, 12);
    view->set_block_class_id(79);
    zByteReader::store_u32(view->get_payload(), 4);
    zDataBlock copy(*view);
    EXPECT_NE(copy.get_buffer(), buffer);
    EXPECT_FALSE(copy.is_borrowed());
    EXPECT_EQ(copy.get_buffer_size(), 12u);
    // The view and its memory go away; the copy stands on its own.
    delete view;
    // Deleted by the test after the view is gone, which is correct only because a view leaves the
    // caller's buffer alone.
    delete[] buffer;
    EXPECT_EQ(bytes_of(copy), (Bytes{12, 0, 0, 0, 79, 0, 0, 0, 4, 0, 0, 0}));

    // Also a view made from serialised bytes.
    unsigned char serial[12] = {12, 0, 0, 0, 79, 0, 0, 0, 8, 0, 0, 0};
    zDataBlock over(serial, true, z_npos, true);
    zDataBlock taken(over);
    zByteReader::store_u32(taken.get_payload(), 99);
    // Writing 99 into the copy must leave the 8 in the caller's array, which shows that the two do
    // not share memory.
    EXPECT_EQ(over.get_integer(), 8);
}

// A function handing a block on without copying its bytes.
zDataBlock make_text_block(const char* text) {
    auto length = static_cast<zUInt32>(std::strlen(text));
    // With a null buffer the block allocates the given size itself, header included. It still
    // reports itself as borrowed, and its first copy takes the buffer over.
    zDataBlock building(nullptr, 8 + length);
    building.set_block_class_id(10);
    std::memcpy(building.get_payload(), text, length);
    // This copy is the one that takes the buffer, so building can be destroyed on return without
    // freeing the bytes the caller receives. For "hello" that is a 13-byte block.
    return zDataBlock(building);
}

TEST(DataBlock, HandOffBlockGivesItsBufferToTheFirstCopy) {
    zDataBlock building(nullptr, 12);
    EXPECT_TRUE(building.is_borrowed());
    EXPECT_EQ(Bytes(building.get_buffer(), building.get_buffer() + 4), (Bytes{12, 0, 0, 0}));
    building.set_block_class_id(79);

    // The first copy becomes the owner while building keeps pointing at the same bytes. Locals are
    // destroyed in reverse order, so building outlives first, yet the buffer may be freed only
    // once.
    zDataBlock first(building);
    EXPECT_EQ(first.get_buffer(), building.get_buffer());
    EXPECT_EQ(first.get_buffer_size(), 12u);
    EXPECT_FALSE(first.is_borrowed());
    // Shared bytes: written through one, seen through the other.
    zByteReader::store_u32(first.get_payload(), 21);
    EXPECT_EQ(building.get_integer(), 21);
    zByteReader::store_u32(building.get_payload(), 22);
    EXPECT_EQ(first.get_integer(), 22);

    // The buffer now belongs to the first copy: later copies copy it.
    zDataBlock second(building);
    EXPECT_NE(second.get_buffer(), first.get_buffer());
    EXPECT_EQ(second.get_integer(), 22);
}

TEST(DataBlock, BorrowedBlockOfItsOwnHandsOff) {
    // The fourth argument marks the block as borrowed although it allocates its own memory. It
    // then hands its buffer on just like a block made with a null buffer.
    zDataBlock building(79, 4, nullptr, true);
    zByteReader::store_u32(building.get_payload(), 5);
    zDataBlock copy(building);
    EXPECT_EQ(copy.get_buffer(), building.get_buffer());
    EXPECT_EQ(copy.get_integer(), 5);
}

TEST(DataBlock, HandOffThroughAReturnedBlock) {
    zDataBlock block = make_text_block("hello");
    EXPECT_FALSE(block.is_borrowed());
    EXPECT_EQ(bytes_of(block), (Bytes{13, 0, 0, 0, 10, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}));
    EXPECT_STREQ(block.to_string().c_str(), "hello");
}

TEST(DataBlock, HandOffBlockNeverCopiedFreesItsBuffer) {
    // Leak checking at exit shows the buffer is not lost.
    zDataBlock alone(nullptr, 64);
    zDataBlock own(5, 8, nullptr, true);
    // Both report as borrowed, yet both must free their memory, since no copy took it. The
    // borrowed flag alone therefore does not tell who releases a buffer.
    EXPECT_TRUE(alone.is_borrowed());
    EXPECT_TRUE(own.is_borrowed());
}

TEST(DataBlock, BorrowedCopyOfAHandOffBlockPassesTheBufferOn) {
    zDataBlock building(nullptr, 12);
    // Passing true keeps the copy borrowed, so the right to hand the buffer on moves to middle.
    // The plain copy made from middle then becomes the owner.
    zDataBlock middle(building, true);
    EXPECT_TRUE(middle.is_borrowed());
    EXPECT_EQ(middle.get_buffer(), building.get_buffer());
    zDataBlock last(middle);
    EXPECT_EQ(last.get_buffer(), building.get_buffer());
    EXPECT_FALSE(last.is_borrowed());
}

TEST(DataBlock, CopyOfAnOwningBlock) {
    zDataBlock source(66, 4, "abcd");
    // An owning source keeps its buffer for either value of the flag. With true the copy has bytes
    // of its own and still reports itself as borrowed.
    for (bool borrowed : {false, true}) {
        SCOPED_TRACE(borrowed);
        zDataBlock copy(source, borrowed);
        EXPECT_NE(copy.get_buffer(), source.get_buffer());
        EXPECT_EQ(bytes_of(copy), bytes_of(source));
        EXPECT_EQ(copy.is_borrowed(), borrowed);
    }
}

// ---- assignment

TEST(DataBlock, AssignmentKeepsALargerBuffer) {
    zDataBlock target(5, 32, nullptr);  // 40 bytes
    zDataBlock source(6, 12, "0123456789AB");
    const unsigned char* before = target.get_buffer();
    // The source needs 8 + 12 = 20 bytes and the target has 40, so the bytes are written in place.
    // Pointers into the target stay usable, but what they point at changes.
    target = source;
    EXPECT_EQ(target.get_buffer(), before);
    EXPECT_EQ(target.get_buffer_size(), 40u);
    EXPECT_EQ(target.get_size(), 20u);
    EXPECT_EQ(bytes_of(target), bytes_of(source));
    EXPECT_FALSE(target.is_borrowed());

    // A copy takes the total size, not the larger buffer.
    zDataBlock copy(target);
    EXPECT_EQ(copy.get_buffer_size(), 20u);
}

TEST(DataBlock, AssignmentGrowsTheBuffer) {
    zDataBlock target(5, 4, "abcd");
    zDataBlock source(6, 32, nullptr);
    // The source takes 8 + 32 = 40 bytes and the target has only 12, so the target needs a new
    // buffer and its old address no longer counts.
    target = source;
    EXPECT_EQ(target.get_buffer_size(), 40u);
    EXPECT_EQ(bytes_of(target), bytes_of(source));
    EXPECT_NE(target.get_buffer(), source.get_buffer());
}

TEST(DataBlock, AssignmentFromAHandOffBlockTakesItsBuffer) {
    zDataBlock target(5, 4, "abcd");
    zDataBlock building(nullptr, 24);
    // No bytes are copied here: the target gives up its 12-byte buffer and becomes the owner of
    // the 24-byte one.
    target = building;
    EXPECT_EQ(target.get_buffer(), building.get_buffer());
    EXPECT_EQ(target.get_buffer_size(), 24u);
    EXPECT_FALSE(target.is_borrowed());
    // Handed on once: the next assignment copies.
    zDataBlock other(5, 4, "efgh");
    other = building;
    EXPECT_NE(other.get_buffer(), building.get_buffer());
}

TEST(DataBlock, AssignmentFromAViewCopies) {
    unsigned char serial[12] = {12, 0, 0, 0, 79, 0, 0, 0, 6, 0, 0, 0};
    zDataBlock view(serial, true, z_npos, true);
    zDataBlock target;
    // The result must own its bytes, because the view's memory belongs to the caller and may go
    // away before the target does.
    target = view;
    EXPECT_NE(target.get_buffer(), serial);
    EXPECT_EQ(target.get_integer(), 6);
    EXPECT_FALSE(target.is_borrowed());
}

TEST(DataBlock, AssignmentIntoAViewWritesTheCallersBuffer) {
    unsigned char buffer[16] = {};
    zDataBlock view(buffer, 16);
    // Twelve bytes fit into the caller's 16, so they are written there. The view does not move to
    // the buffer of the temporary, and it stays borrowed.
    view = zDataBlock(3);
    EXPECT_TRUE(view.is_borrowed());
    EXPECT_EQ(view.get_buffer(), buffer);
    EXPECT_EQ(Bytes(buffer, buffer + 12), (Bytes{12, 0, 0, 0, 79, 0, 0, 0, 3, 0, 0, 0}));
}

TEST(DataBlock, AssignmentFromAMemberOfItsOwnPayload) {
    // A composite holding one one-integer block, assigned its own member.
    zDataBlock composite(18, 12, nullptr);
    zDataBlock member(42);
    std::memcpy(composite.get_payload(), member.get_buffer(), 12);
    zDataBlock nested(composite.get_payload(), true, z_npos, true);
    // The source lies inside the target: bytes 8 to 19 are copied onto 0 to 11, so 8 to 11
    // overlap. The copy has to allow for overlap, and the target's buffer must not be released
    // before its bytes are read.
    composite = nested;
    EXPECT_EQ(composite.get_size(), 12u);
    EXPECT_EQ(composite.get_integer(), 42);

    zDataBlock self(7);
    const zDataBlock& alias = self;
    // Going through a reference makes this a self-assignment that compilers do not warn about. The
    // block must not drop its buffer before copying from it.
    self = alias;
    EXPECT_EQ(self.get_integer(), 7);
}

// ---- moves

const Bytes empty_block{8, 0, 0, 0, 0, 0, 0, 0};

// A moved-from block is the empty block and takes any use.
void expect_empty_and_usable(zDataBlock& block) {
    EXPECT_EQ(bytes_of(block), empty_block);
    EXPECT_FALSE(block.is_borrowed());
    bool converted = false;
    // The empty block stands for a null object. The flag is what tells this null apart from an id
    // that nobody recognised.
    EXPECT_EQ(block.to_object_new(&converted), nullptr);
    EXPECT_TRUE(converted);
    zDataBlock copy(block);
    EXPECT_EQ(bytes_of(copy), empty_block);
    // The block holds new content from here on, so a caller has to finish its checks on the
    // emptied block before this helper runs.
    block = zDataBlock(66, 4, "wxyz");
    EXPECT_EQ(bytes_of(block), (Bytes{12, 0, 0, 0, 66, 0, 0, 0, 'w', 'x', 'y', 'z'}));
}

TEST(DataBlockMove, ConstructionTakesAnOwnedOrHandedOffBuffer) {
    struct Case {
        const char* what;
        std::function<zDataBlock()> make;
    };
    const Case cases[] = {
        {"owning", [] { return zDataBlock(66, 4, "abcd"); }},
        {"hand-off in place",
         [] {
             zDataBlock building(nullptr, 12);
             building.set_block_class_id(66);
             std::memcpy(building.get_payload(), "abcd", 4);
             // The second argument keeps the returned block a hand-off. A plain copy would own the
             // buffer and only repeat the first case.
             return zDataBlock(building, true);
         }},
        {"hand-off of its own", [] { return zDataBlock(66, 4, "abcd", true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zDataBlock source = c.make();
        // Taken before the move, since afterwards the source no longer has this buffer and nothing
        // would be left to compare with.
        const unsigned char* bytes = std::as_const(source).get_buffer();
        zDataBlock moved(std::move(source));
        EXPECT_EQ(std::as_const(moved).get_buffer(), bytes);
        EXPECT_EQ(bytes_of(moved), (Bytes{12, 0, 0, 0, 66, 0, 0, 0, 'a', 'b', 'c', 'd'}));
        // It owns the buffer now: leak checking shows it is freed once.
        EXPECT_FALSE(moved.is_borrowed());
        expect_empty_and_usable(source);
    }
}

TEST(DataBlockMove, AViewIsCopiedSinceItsBytesAreSomeoneElses) {
    unsigned char serial[12] = {12, 0, 0, 0, 79, 0, 0, 0, 6, 0, 0, 0};
    zDataBlock view(serial, true, z_npos, true);
    // A move cannot take memory that the block does not own, so the new block gets a copy and may
    // outlive the array.
    zDataBlock moved(std::move(view));
    EXPECT_NE(std::as_const(moved).get_buffer(), serial);
    EXPECT_FALSE(moved.is_borrowed());
    // Byte 8 is the low byte of the integer. Changing it in the array must not reach the moved
    // block, which still reads 6.
    serial[8] = 7;
    EXPECT_EQ(moved.get_integer(), 6);
    // The view is emptied by letting go of the array, not by writing an empty header into it.
    // Otherwise the caller's size word would now be 8.
    EXPECT_EQ(serial[0], 12);
    expect_empty_and_usable(view);
}

TEST(DataBlockMove, AssignmentTakesTheBufferWhereACopyWouldAllocate) {
    unsigned char caller[16] = {};
    unsigned char serial[12] = {12, 0, 0, 0, 79, 0, 0, 0, 6, 0, 0, 0};
    // Which buffer the target ends with.
    enum class Ends { theirs, own, fresh };
    struct Case {
        const char* what;
        std::function<zDataBlock()> target;
        std::function<zDataBlock()> source;
        Ends ends;
    };
    // Each source is a 12-byte block with the integer 6. The expected end is the source's buffer,
    // the target's own, or a new one. A hand-off buffer is taken even though the target's 40 bytes
    // would be enough, while an ordinary owning source is copied into a target that has room.
    const Case cases[] = {
        {"smaller owning target", [] { return zDataBlock(5, 0, nullptr); },
         [] { return zDataBlock(79, 4, "\x06\0\0\0"); }, Ends::theirs},
        {"moved-from target",
         [] {
             zDataBlock gone(5, 4, nullptr);
             zDataBlock taken(std::move(gone));
             // Its buffer has gone to taken, so what is returned is a moved-from block, and the
             // assignment has to cope with one as its target.
             return gone;
         },
         [] { return zDataBlock(79, 4, "\x06\0\0\0"); }, Ends::theirs},
        {"hand-off source", [] { return zDataBlock(5, 32, nullptr); },
         [] { return zDataBlock(79, 4, "\x06\0\0\0", true); }, Ends::theirs},
        // Assignment keeps a larger buffer, and writes through a view.
        {"larger target", [] { return zDataBlock(5, 32, nullptr); },
         [] { return zDataBlock(79, 4, "\x06\0\0\0"); }, Ends::own},
        {"view target", [&] { return zDataBlock(caller, 16); },
         [] { return zDataBlock(79, 4, "\x06\0\0\0"); }, Ends::own},
        {"view source", [] { return zDataBlock(5, 0, nullptr); },
         [&] { return zDataBlock(serial, true, z_npos, true); }, Ends::fresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zDataBlock target = c.target();
        zDataBlock source = c.source();
        // Both addresses are read before the assignment, because afterwards neither block has to
        // be where it was.
        const unsigned char* own = std::as_const(target).get_buffer();
        const unsigned char* theirs = std::as_const(source).get_buffer();
        target = std::move(source);
        EXPECT_EQ(target.get_integer(), 6);
        const unsigned char* ends = std::as_const(target).get_buffer();
        // The two comparisons together tell the three ends apart. For a fresh buffer both must be
        // false.
        EXPECT_EQ(ends == theirs, c.ends == Ends::theirs);
        EXPECT_EQ(ends == own, c.ends == Ends::own);
        expect_empty_and_usable(source);
    }
    // Only the case with a view as target writes here. The bytes show that the move went through
    // the view into the caller's array.
    EXPECT_EQ(Bytes(caller, caller + 12), (Bytes{12, 0, 0, 0, 79, 0, 0, 0, 6, 0, 0, 0}));
}

TEST(DataBlockMove, SelfMoveKeepsTheBlock) {
    zDataBlock block(42);
    const unsigned char* bytes = std::as_const(block).get_buffer();
    zDataBlock& alias = block;
    // A move that took the buffer and then emptied its source would lose the 42 here, so moving a
    // block onto itself has to change nothing.
    block = std::move(alias);
    EXPECT_EQ(std::as_const(block).get_buffer(), bytes);
    EXPECT_EQ(block.get_integer(), 42);
}

TEST(DataBlockMove, MovedFromBlocksDoNotShareWrites) {
    zDataBlock a(7);
    zDataBlock b(8);
    zDataBlock taken_a(std::move(a));
    zDataBlock taken_b(std::move(b));
    // If moved-from blocks pointed at one common empty buffer, this write would show up in b and
    // in every new default block. The checks below rule that out.
    a.set_block_class_id(5);
    EXPECT_EQ(a.get_block_class_id(), 5);
    EXPECT_EQ(b.get_block_class_id(), 0);
    EXPECT_NE(b.get_payload(), a.get_payload());
    EXPECT_EQ(bytes_of(zDataBlock()), empty_block);
    EXPECT_EQ(bytes_of(b), empty_block);
}

TEST(DataBlock, SizeWordsThatDisagreeWithTheBufferAreRefused) {
    zDataBlock block(10, 4, "text");
    // The buffer has 12 bytes and now claims 100. Trusting that word would read 88 bytes past the
    // end, so reading the text, copying and assigning must each check it first.
    zByteReader::store_u32(block.get_buffer(), 100);
    expect_block_ex([&] { block.to_string(); }, 2);
    expect_block_ex([&] { zDataBlock copy(block); }, 2);
    expect_block_ex(
        [&] {
            zDataBlock target;
            target = block;
        },
        2);
    // Now the size is smaller than the header. Taking 8 from it for the payload length would wrap
    // round to a huge unsigned number.
    zByteReader::store_u32(block.get_buffer(), 3);
    expect_block_ex([&] { zDataBlock copy(block); }, 2);
}

// ---- object operations

TEST(DataBlock, TextOfABlock) {
    struct Row {
        int id;
        Bytes payload;
        const char* text;
        zUInt32 length;
    };
    // Only id 10 gives its payload as text, and other ids give the class name, ten characters
    // long. The row with a zero byte has length 3, although the C string ends after "a".
    const Row rows[] = {
        {10, {'h', 'i'}, "hi", 2},   {10, {}, "", 0},
        {10, {'a', 0, 'b'}, "a", 3}, {18, {'h', 'i'}, "zDataBlock", 10},
        {0, {}, "zDataBlock", 10},   {79, {1, 0, 0, 0}, "zDataBlock", 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        zDataBlock block(row.id, static_cast<zUInt32>(row.payload.size()),
                         row.payload.empty() ? nullptr : row.payload.data());
        zString text = block.to_string();
        EXPECT_STREQ(text.c_str(), row.text);
        EXPECT_EQ(text.length(), row.length);
    }
}

TEST(DataBlock, ToDataBlockAndNewInstance) {
    zDataBlock source(66, 3, "xyz");
    zDataBlock copy = source.to_data_block();
    EXPECT_EQ(bytes_of(copy), bytes_of(source));
    EXPECT_NE(copy.get_buffer(), source.get_buffer());

    std::unique_ptr<zObjectBase> made(source.new_instance(1));
    auto* cloned = static_cast<zDataBlock*>(made.get());
    EXPECT_EQ(bytes_of(*cloned), bytes_of(source));
    EXPECT_FALSE(cloned->is_borrowed());

    // As with colours, only the argument 1 copies. Other values give the empty block, whatever the
    // source holds.
    for (int argument : {0, 2}) {
        SCOPED_TRACE(argument);
        std::unique_ptr<zObjectBase> fresh(source.new_instance(argument));
        EXPECT_EQ(bytes_of(*static_cast<zDataBlock*>(fresh.get())),
                  (Bytes{8, 0, 0, 0, 0, 0, 0, 0}));
    }
    EXPECT_TRUE(source.is_kind_of(3));
}

// ---- to_object_new

TEST(DataBlockToObject, EmptyBlockGivesNullAndIsHandled) {
    bool converted = false;
    EXPECT_EQ(zDataBlock().to_object_new(&converted), nullptr);
    EXPECT_TRUE(converted);
    // The flag pointer is optional, and to_object_new has to work without one.
    EXPECT_EQ(zDataBlock().to_object_new(nullptr), nullptr);
}

TEST(DataBlockToObject, RawBlocksComeBackAsCopies) {
    // Blocks with these ids come back as blocks. The object's own class id is 8 each time, while
    // the id in its bytes stays 1, 2 or 8.
    for (int id : {1, 2, 8}) {
        SCOPED_TRACE(id);
        zDataBlock block(id, 3, "raw");
        bool converted = false;
        std::unique_ptr<zObjectBase> made(block.to_object_new(&converted));
        EXPECT_TRUE(converted);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->get_class_id(), 8);
        auto* copy = static_cast<zDataBlock*>(made.get());
        EXPECT_EQ(bytes_of(*copy), bytes_of(block));
        EXPECT_NE(copy->get_buffer(), block.get_buffer());
        EXPECT_FALSE(copy->is_borrowed());
        // The result belongs to the caller, with or without a flag, so it has to be deleted here.
        delete block.to_object_new(nullptr);
    }
}

TEST(DataBlockToObject, StringBlockGivesAString) {
    zDataBlock block(10, 5, "words");
    bool converted = false;
    std::unique_ptr<zObjectBase> made(block.to_object_new(&converted));
    EXPECT_TRUE(converted);
    ASSERT_NE(made, nullptr);
    // The object is of the string class, not a block that happens to contain text.
    ASSERT_EQ(made->get_class_id(), 10);
    EXPECT_STREQ(made->to_string().c_str(), "words");
}

// Readers for ids that no class of the system uses.
constexpr int reader_id = 990;
constexpr int failing_reader_id = 991;
constexpr int damaged_reader_id = 992;

// Returns a new object that becomes the caller's, which is what to_object_new passes on.
zObjectBase* read_as_copy(const zDataBlock& block) {
    return new zDataBlock(block);
}
zObjectBase* read_out_of_memory(const zDataBlock&) {
    return nullptr;
}
// Stands for a reader that finds its payload damaged. The exception has to reach the caller of
// to_object_new with its code unchanged.
zObjectBase* read_damaged(const zDataBlock&) {
    throw zDataBlockEx(3);
}

TEST(DataBlockToObject, RegisteredReadersServeTheirIds) {
    register_block_reader(reader_id, &read_as_copy);
    register_block_reader(failing_reader_id, &read_out_of_memory);
    register_block_reader(damaged_reader_id, &read_damaged);

    bool converted = false;
    std::unique_ptr<zObjectBase> made(zDataBlock(reader_id, 1, "r").to_object_new(&converted));
    EXPECT_TRUE(converted);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<zDataBlock*>(made.get())->get_block_class_id(), reader_id);

    // A reader that could not allocate: null, but the id was handled.
    converted = false;
    // Here null comes with the flag set, so a caller that looks only at the pointer cannot tell
    // failure from the empty block.
    EXPECT_EQ(zDataBlock(failing_reader_id, 0, nullptr).to_object_new(&converted), nullptr);
    EXPECT_TRUE(converted);

    expect_block_ex([] { zDataBlock(damaged_reader_id, 0, nullptr).to_object_new(nullptr); }, 3);
}

// The converter list is global and only grows, so the empty-list case must run
// before any test of this file adds a converter.
TEST(DataBlockToObject, UnknownIdWithNoConverters) {
    // Starts as true so that the check proves the flag is cleared and not merely left alone.
    bool converted = true;
    EXPECT_EQ(zDataBlock(777, 0, nullptr).to_object_new(&converted), nullptr);
    EXPECT_FALSE(converted);
}

// Converters are plain functions and cannot carry state of their own, so they report through these
// variables. The ordering test resets the two counters before it relies on them.
int asked_after = 0;
int declines = 0;
const zDataBlockFunc* accepting_entry = nullptr;
const zDataBlockFunc* entry_seen = nullptr;

zObjectBase* decline(const zDataBlock&, bool* converted, zDataBlockFunc*) {
    ++declines;
    *converted = false;
    return nullptr;
}

// Keeps the entry it was called with, so a test can check that a converter is given the very
// object it was called through. It accepts id 777 and nothing else.
zObjectBase* accept_777(const zDataBlock& block, bool* converted, zDataBlockFunc* entry) {
    entry_seen = entry;
    *converted = block.get_block_class_id() == 777;
    return *converted ? new zDataBlock(block) : nullptr;
}

// Placed after the accepting converter, so a count above 0 for id 777 would mean the search went
// on past a match.
zObjectBase* count_after(const zDataBlock&, bool* converted, zDataBlockFunc*) {
    ++asked_after;
    *converted = false;
    return nullptr;
}

// Declines 779 but still hands back an object, which the caller must never see.
zObjectBase* decline_with_leftover(const zDataBlock& block, bool* converted, zDataBlockFunc*) {
    *converted = false;
    return block.get_block_class_id() == 779 ? new zDataBlock(block) : nullptr;
}

TEST(DataBlockToObject, ConvertersAskedInOrder) {
    // The test does not delete these entries, and the list keeps using them afterwards. The order
    // of the calls is the order in which the converters are asked.
    add_block_converter(new zDataBlockFunc());  // no function: declines
    add_block_converter(new zDataBlockFunc(&decline));
    auto* accepting = new zDataBlockFunc(&accept_777);
    accepting_entry = accepting;
    add_block_converter(accepting);
    add_block_converter(new zDataBlockFunc(&count_after));
    add_block_converter(nullptr);  // ignored
    add_block_converter(new zDataBlockFunc(&decline_with_leftover));

    declines = asked_after = 0;
    bool converted = false;
    zDataBlock block(777, 2, "ok");
    std::unique_ptr<zObjectBase> made(block.to_object_new(&converted));
    EXPECT_TRUE(converted);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(bytes_of(*static_cast<zDataBlock*>(made.get())), bytes_of(block));
    // The search stops at the first converter that sets the flag: decline was asked once before
    // it, and count_after not at all.
    EXPECT_EQ(declines, 1);
    EXPECT_EQ(asked_after, 0);
    EXPECT_EQ(entry_seen, accepting_entry);

    // Nobody recognises 778: every converter is asked, the flag ends cleared.
    converted = true;
    EXPECT_EQ(zDataBlock(778, 0, nullptr).to_object_new(&converted), nullptr);
    EXPECT_FALSE(converted);
    // The counters run on from the first search, so declines goes from 1 to 2 and asked_after from
    // 0 to 1.
    EXPECT_EQ(declines, 2);
    EXPECT_EQ(asked_after, 1);

    // The last converter declines: null, not its leftover.
    converted = true;
    // The flag decides, not the pointer. A converter that clears the flag has declined, even if it
    // returned an object.
    EXPECT_EQ(zDataBlock(779, 0, nullptr).to_object_new(&converted), nullptr);
    EXPECT_FALSE(converted);

    // Without a flag to report into, the converters still decide.
    made.reset(block.to_object_new(nullptr));
    EXPECT_NE(made, nullptr);
}

TEST(DataBlockFunc, CallsItsFunction) {
    zDataBlockFunc empty;
    bool converted = true;
    zDataBlock block(777, 0, nullptr);
    // Without a function the call returns null and clears the flag, so an empty entry in the list
    // passes the block on to the next.
    EXPECT_EQ(empty(block, &converted), nullptr);
    EXPECT_FALSE(converted);

    zDataBlockFunc accepting(&accept_777);
    std::unique_ptr<zObjectBase> made(accepting(block, &converted));
    EXPECT_TRUE(converted);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(entry_seen, &accepting);

    // The argument 1 copies the function as well. When called, the copy has to pass its own
    // address, not that of the entry it was made from.
    std::unique_ptr<zObjectBase> copy(accepting.new_instance(1));
    converted = false;
    made.reset((*static_cast<zDataBlockFunc*>(copy.get()))(block, &converted));
    EXPECT_TRUE(converted);
    EXPECT_EQ(entry_seen, copy.get());

    // Other arguments give an entry without a function, which declines even the id that the source
    // entry accepts.
    for (int argument : {0, 2}) {
        std::unique_ptr<zObjectBase> plain(accepting.new_instance(argument));
        converted = true;
        EXPECT_EQ((*static_cast<zDataBlockFunc*>(plain.get()))(block, &converted), nullptr);
        EXPECT_FALSE(converted);
    }
    EXPECT_EQ(accepting.get_class_id(), 244);
    EXPECT_STREQ(accepting.get_class_name().c_str(), "zDataBlockFunc");
    EXPECT_TRUE(class_hierarchy().is_kind_of_class(244, 3));
}

}  // namespace
