/*
 * Checks how a sorted symbol table is loaded from, searched in and written back to a little-endian
 * binary block. Tests build raw bytes by hand or with a small encoder kept separate from the table
 * code, wrap them in a data block, assign that to a table, then probe it by lookup or by comparing
 * the written bytes. Loads meant to fail go through a helper that turns the exception into text,
 * so the message, the severity and the surviving contents can be checked together. The closing
 * tests cover single symbols: their own block, comparison and copying.
 */
#include "foundation/symbol_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/data_block.h"
#include "foundation/exceptions.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The length comes from the vector, not from the size word stored in the first four bytes. Every
// block built in these tests keeps the two equal, so a hand-written case needs its first word
// updated whenever bytes are added or removed.
zDataBlock block_of(const Bytes& bytes) {
    return zDataBlock(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
}

// Copies get_size() bytes, header included, and not get_buffer_size(), which can be larger: 25
// against 40 in the larger-buffer test below.
Bytes bytes_of(const zDataBlock& block) {
    return Bytes(block.get_buffer(), block.get_buffer() + block.get_size());
}

// Emits the lowest byte first whatever the host's byte order, so 163 becomes A3 00 00 00.
void put_u32(Bytes& out, zUInt32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// An independent encoder of the word-index block, for generated tables.
Bytes encode(const std::vector<std::pair<std::string, int>>& symbols) {
    // The payload is built first because the leading size word counts the whole block. Names are
    // written in the order given, without sorting or checking, which lets the damaged-block cases
    // produce descending and duplicate names. The length takes one byte, so a name must stay
    // within 255 bytes.
    Bytes payload;
    put_u32(payload, static_cast<zUInt32>(symbols.size()));
    for (const auto& [name, id] : symbols) {
        put_u32(payload, static_cast<zUInt32>(id));
        payload.push_back(static_cast<unsigned char>(name.size()));
        payload.insert(payload.end(), name.begin(), name.end());
    }
    Bytes out;
    // The 8 covers the size word and the class id word. For ab and c the payload is 4 + 7 + 6 = 17
    // bytes, giving 25, the 0x19 that opens ab_c.
    put_u32(out, static_cast<zUInt32>(payload.size() + 8));
    put_u32(out, 163);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Returns an empty string when the assignment succeeds and leaves severity untouched, so a load
// that wrongly passes fails both the message check and the severity check of callers that start
// from 0.
std::string message_of(zSymbolTable& table, const zDataBlock& block, int* severity = nullptr) {
    try {
        table = block;
    } catch (const zSimpleEx& e) {
        if (severity != nullptr) *severity = e.get_severity();
        return e.get_message().c_str();
    }
    return "";
}

// ab (7) and c (9), byte for byte.
const Bytes ab_c = {0x19, 0x00, 0x00, 0x00, 0xA3, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07,
                    0x00, 0x00, 0x00, 0x02, 0x61, 0x62, 0x09, 0x00, 0x00, 0x00, 0x01, 0x63};

// The constructor arguments are the borrowed flag, the symbol count to make room for, and settings
// a and b; these values equal the defaults.
TEST(SymbolTable, KnownBlockLoadsAndWritesBackByteForByte) {
    zSymbolTable table(false, 0, -1, 1);
    table = block_of(ab_c);
    ASSERT_EQ(table.length(), 2u);
    ASSERT_NE(table.find(zString("ab")), nullptr);
    EXPECT_EQ(table.find(zString("ab"))->get_id(), 7);
    EXPECT_EQ(table.find(zString("c"))->get_id(), 9);
    EXPECT_EQ(bytes_of(table.to_data_block()), ab_c);
}

TEST(SymbolTable, EmptyBlockGivesEmptyTable) {
    zSymbolTable table;
    table = block_of(ab_c);
    // Loaded over a filled table so that the old words must disappear; a fresh table would pass
    // even if loading left stale symbols behind.
    table = block_of({12, 0, 0, 0, 163, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(table.length(), 0u);
    EXPECT_EQ(table.find(zString("ab")), nullptr);
    EXPECT_EQ(table.find(zString("")), nullptr);
    EXPECT_EQ(bytes_of(table.to_data_block()), Bytes({12, 0, 0, 0, 163, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SymbolTable, FindIsExactAndCaseSensitive) {
    zSymbolTable table;
    // The misses surround these three words: a prefix (ca), an extension (cats), a case change,
    // the empty word, and words sorting before, between and after the entries.
    table = block_of(encode({{"and", 1}, {"cat", 2}, {"dog", 3}}));
    struct Case {
        const char* word;
        int id;  // -1: not found
    } cases[] = {{"and", 1},   {"cat", 2}, {"dog", 3}, {"Cat", -1},   {"ca", -1},
                 {"cats", -1}, {"", -1},   {"a", -1},  {"zebra", -1}, {"b", -1}};
    for (const Case& c : cases) {
        zSymbol* found = table.find(zString(c.word));
        if (c.id < 0) {
            EXPECT_EQ(found, nullptr) << c.word;
        } else {
            ASSERT_NE(found, nullptr) << c.word;
            EXPECT_EQ(found->get_id(), c.id) << c.word;
            EXPECT_STREQ(found->get_name().c_str(), c.word);
        }
    }
}

TEST(SymbolTable, BinarySearchFindsEveryWordOfALargeTable) {
    std::vector<std::pair<std::string, int>> words;
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        // Zero padding makes byte order agree with numeric order, which the loader's ascending
        // rule requires. Only even numbers are stored, so each odd number is a miss falling just
        // after a stored word.
        std::snprintf(name, sizeof name, "w%05d", i * 2);
        words.emplace_back(name, i);
    }
    zSymbolTable table;
    table = block_of(encode(words));
    ASSERT_EQ(table.length(), 1000u);
    // 1000 / 32 is 31 whole groups, and one more is always added: 32 * 32 = 1024.
    EXPECT_EQ(table.capacity(), 1024u);
    for (int i = 0; i < 1000; ++i) {
        char hit[16], miss[16];
        std::snprintf(hit, sizeof hit, "w%05d", i * 2);
        std::snprintf(miss, sizeof miss, "w%05d", i * 2 + 1);
        zSymbol* found = table.find(zString(hit));
        ASSERT_NE(found, nullptr) << hit;
        EXPECT_EQ(found->get_id(), i);
        EXPECT_EQ(table.find(zString(miss)), nullptr) << miss;
    }
    // These two sort before the first and after the last word, so the search must end properly at
    // both edges.
    EXPECT_EQ(table.find(zString("w")), nullptr);
    EXPECT_EQ(table.find(zString("x")), nullptr);
    EXPECT_EQ(bytes_of(table.to_data_block()), encode(words));
}

TEST(SymbolTable, NamesOrderAsUnsignedBytesWithPrefixFirst) {
    zSymbolTable table;
    // 0xE9 is 233 and sorts after z (122) only when bytes are compared as unsigned. With signed
    // chars it would be negative, and this block would be refused as out of order.
    table = block_of(encode({{"", 0}, {"a", 1}, {"ab", 2}, {"b", 3}, {"z", 4}, {"\xe9t\xe9", 5}}));
    EXPECT_EQ(table.find(zString(""))->get_id(), 0);
    EXPECT_EQ(table.find(zString("ab"))->get_id(), 2);
    EXPECT_EQ(table.find(zString("\xe9t\xe9"))->get_id(), 5);
}

TEST(SymbolTable, CapacityFollowsTheRuleOf32) {
    struct Case {
        // Capacity is (n / 32 + 1) * 32 in integer division, so an exact multiple already moves up
        // a step: 31 gives 32, but 32 gives 64.
        zUInt32 n, capacity;
    } cases[] = {{0, 32}, {1, 32}, {31, 32}, {32, 64}, {33, 64}, {64, 96}};
    for (const Case& c : cases) {
        EXPECT_EQ(zSymbolTable(false, c.n, -1, 1).capacity(), c.capacity) << c.n;
    }
    std::vector<std::pair<std::string, int>> words;
    // Yields AA, AB and so on up to Aa for i = 32, since 'A' + 32 is 'a'; the names stay strictly
    // ascending.
    for (int i = 0; i < 33; ++i) words.emplace_back(std::string(1, 'A') + char('A' + i), i);
    zSymbolTable table;
    table = block_of(encode(words));
    EXPECT_EQ(table.capacity(), 64u);
    // A smaller table later keeps the larger array.
    table = block_of(ab_c);
    EXPECT_EQ(table.capacity(), 64u);
    EXPECT_EQ(table.find(zString("c"))->get_id(), 9);
}

TEST(SymbolTable, BlockOfAnotherClassIsRefusedAndChangesNothing) {
    zSymbolTable table;
    table = block_of(ab_c);
    // A symbol's block carries class id 162 in its second word, which makes it a well-formed block
    // of the wrong class.
    zDataBlock symbol = zSymbol(zString("x"), 1).to_data_block();
    int severity = 0;
    EXPECT_EQ(message_of(table, symbol, &severity),
              "zSymbolTable::= - invalid zDataBlock conversion\nWanted id #163, not #162");
    EXPECT_EQ(severity, 3);
    EXPECT_EQ(table.length(), 2u);
    EXPECT_EQ(table.find(zString("ab"))->get_id(), 7);
}

// Each case isolates one check. A record needs at least 5 bytes (id and length), so the 17-byte
// block has room for one record at most. Both cut cases declare two records in 23 bytes: the 11
// bytes after the header satisfy the count check, and the failure comes only when record 1 is
// read. Symbol numbers in the messages start at 0.
TEST(SymbolTable, DamagedBlocksFailCleanlyAndKeepTheOldSymbols) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"header only",
         {8, 0, 0, 0, 163, 0, 0, 0},
         "zSymbolTable::= - block size 8 is shorter than the 12-byte header"},
        {"count word cut",
         {10, 0, 0, 0, 163, 0, 0, 0, 0, 0},
         "zSymbolTable::= - block size 10 is shorter than the 12-byte header"},
        {"count without records",
         {12, 0, 0, 0, 163, 0, 0, 0, 1, 0, 0, 0},
         "zSymbolTable::= - symbol count 1 is too large for a block of 12 bytes"},
        {"huge count",
         {17, 0, 0, 0, 163, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0},
         "zSymbolTable::= - symbol count 4294967295 is too large for a block of 17 bytes"},
        {"name past the end",
         {18, 0, 0, 0, 163, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 'a'},
         "zSymbolTable::= - symbol 0 runs past the end of the block"},
        {"second record cut",
         {23, 0, 0, 0, 163, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 'a', 2, 0, 0, 0, 1},
         "zSymbolTable::= - symbol 1 runs past the end of the block"},
        {"second header cut",
         {23, 0, 0, 0, 163, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 'a', 'b', 2, 0, 0, 0},
         "zSymbolTable::= - symbol 1 runs past the end of the block"},
        {"descending", encode({{"b", 1}, {"a", 2}}),
         "zSymbolTable::= - symbol 1 is not in strictly ascending order"},
        {"duplicate", encode({{"a", 1}, {"b", 2}, {"b", 3}}),
         "zSymbolTable::= - symbol 2 is not in strictly ascending order"},
        {"longer before its prefix", encode({{"ab", 1}, {"a", 2}}),
         "zSymbolTable::= - symbol 1 is not in strictly ascending order"},
        {"high byte before ascii", encode({{"\xe9", 1}, {"z", 2}}),
         "zSymbolTable::= - symbol 1 is not in strictly ascending order"},
        {"bytes after the records",
         {20, 0, 0, 0, 163, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 0},
         "zSymbolTable::= - 2 bytes follow the last symbol"},
    };
    for (const Case& c : cases) {
        // Failure must leave the old symbols usable whether or not the table is marked borrowed,
        // so each case runs both ways on a freshly loaded table.
        for (bool borrowed : {false, true}) {
            zSymbolTable table(borrowed, 0, -1, 1);
            table = block_of(ab_c);
            int severity = 0;
            EXPECT_EQ(message_of(table, block_of(c.bytes), &severity), c.message) << c.what;
            EXPECT_EQ(severity, 3) << c.what;
            EXPECT_EQ(table.length(), 2u) << c.what;
            ASSERT_NE(table.find(zString("c")), nullptr) << c.what;
            EXPECT_EQ(table.find(zString("c"))->get_id(), 9) << c.what;
        }
    }
}

TEST(SymbolTable, ReadsOnlyItsOwnBlockInsideALargerBuffer) {
    // A 25-byte table held in a 40-byte buffer (assignment keeps the larger
    // buffer): the bytes behind the block are not part of it.
    zDataBlock block(1, 32, Bytes(32, 0xEE).data());
    block = block_of(ab_c);
    // Guards the premise: if the buffer were no longer larger than the block, the rest of the test
    // would prove nothing.
    ASSERT_EQ(block.get_buffer_size(), 40u);
    zSymbolTable table;
    table = block;
    EXPECT_EQ(table.length(), 2u);
    EXPECT_EQ(bytes_of(table.to_data_block()), ab_c);
}

TEST(SymbolTable, ReloadingReplacesTheSymbolsWithoutLeaks) {
    // Owning and borrowing tables alike delete the symbols they made
    // (LeakSanitizer checks that nothing is left behind).
    for (bool borrowed : {false, true}) {
        zSymbolTable table(borrowed, 0, -1, 1);
        EXPECT_EQ(table.is_borrowed(), borrowed);
        table = block_of(encode({{"one", 1}, {"two", 2}}));
        table = block_of(ab_c);
        EXPECT_EQ(table.find(zString("one")), nullptr);
        EXPECT_EQ(table.find(zString("ab"))->get_id(), 7);
    }
}

TEST(SymbolTable, CopyHasItsOwnSymbols) {
    zSymbolTable table(true, 0, 5, 6);
    table = block_of(ab_c);
    // Argument 1 asks for a full copy, settings included. The caller owns the result and deletes
    // it through the base pointer.
    zObjectBase* made = table.new_instance(1);
    auto* copy = dynamic_cast<zSymbolTable*>(made);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->is_borrowed());
    EXPECT_EQ(copy->get_setting_a(), 5);
    EXPECT_EQ(copy->get_setting_b(), 6);
    ASSERT_EQ(copy->length(), 2u);
    EXPECT_NE(copy->find(zString("ab")), table.find(zString("ab")));
    EXPECT_EQ(copy->find(zString("ab"))->get_id(), 7);
    EXPECT_EQ(bytes_of(copy->to_data_block()), ab_c);
    delete made;
    // Looked up after the copy is deleted, which shows that the copy's symbols were separate
    // objects and not shared pointers.
    EXPECT_EQ(table.find(zString("c"))->get_id(), 9);

    // Arguments 0 and 2 both give an empty table with default settings, ignoring the source's
    // borrowed flag, 5 and 6.
    for (int arg : {0, 2}) {
        zObjectBase* fresh = table.new_instance(arg);
        auto* empty = dynamic_cast<zSymbolTable*>(fresh);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->length(), 0u);
        EXPECT_EQ(empty->capacity(), 32u);
        EXPECT_FALSE(empty->is_borrowed());
        EXPECT_EQ(empty->get_setting_a(), -1);
        EXPECT_EQ(empty->get_setting_b(), 1);
        delete fresh;
    }
}

TEST(SymbolTable, ClassIdentity) {
    zSymbolTable table;
    zSymbol symbol(zString("w"), 1);
    EXPECT_EQ(table.get_class_id(), 163);
    EXPECT_STREQ(table.get_class_name().c_str(), "zSymbolTable");
    EXPECT_EQ(symbol.get_class_id(), 162);
    EXPECT_STREQ(symbol.get_class_name().c_str(), "zSymbol");
    EXPECT_TRUE(table.is_kind_of(3));
    EXPECT_TRUE(symbol.is_kind_of(3));
    EXPECT_FALSE(symbol.is_kind_of(15));
}

// The name is left out of a lone symbol's block, unlike the table's records: 8 header bytes plus
// the id make 12. The id is signed, so -2 is stored as FE FF FF FF.
TEST(Symbol, BlockHoldsTheWordIdOnly) {
    zSymbol symbol(zString("word"), -2);
    EXPECT_EQ(bytes_of(symbol.to_data_block()),
              Bytes({12, 0, 0, 0, 162, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_STREQ(symbol.to_string().c_str(), "word");
}

// Ids decide the order and names play no part: z with id 1 comes before a with id 2. Only the same
// object compares as 0; a twin with equal name and id gives 1, so equality cannot be used to match
// symbols by content. Against another class, the class ids decide, 162 over 10.
TEST(Symbol, ComparesByWordIdAndIsEqualOnlyToItself) {
    zSymbol low(zString("z"), 1);
    zSymbol high(zString("a"), 2);
    zSymbol twin(zString("z"), 1);
    zString text("q");  // class 10, below 162
    EXPECT_EQ(low.compare(low), 0);
    EXPECT_EQ(low.compare(high), -1);
    EXPECT_EQ(high.compare(low), 1);
    EXPECT_EQ(low.compare(twin), 1);
    EXPECT_EQ(low.compare(text), 1);
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_FALSE(low < twin);
    EXPECT_TRUE(low == low);
    EXPECT_FALSE(low == twin);
}

// As with the table, 1 copies the contents while 0 gives a blank symbol with an empty name and id
// 0, and the caller deletes both.
TEST(Symbol, NewInstance) {
    zSymbol symbol(zString("word"), 42);
    zObjectBase* copy = symbol.new_instance(1);
    zObjectBase* fresh = symbol.new_instance(0);
    auto* c = dynamic_cast<zSymbol*>(copy);
    auto* f = dynamic_cast<zSymbol*>(fresh);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(c->get_name().c_str(), "word");
    EXPECT_EQ(c->get_id(), 42);
    EXPECT_TRUE(f->get_name().is_empty());
    EXPECT_EQ(f->get_id(), 0);
    delete copy;
    delete fresh;
}

}  // namespace
