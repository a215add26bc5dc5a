/*
 * Checks zDynamicArray as a list of object pointers and as a byte block. The array does not own
 * its elements, so tests can fill it with strings on the stack, while elements made by the block
 * reader have to be deleted by the test. The byte helpers build expected and damaged blocks by
 * hand, independent of the writer under test. Block tests pass those bytes through a zDataBlock
 * into the array's constructor, then compare, walk or free the result. Damaged input has to end in
 * zDataBlockEx with no object left alive.
 */
#include "foundation/dynamic_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"
#include "foundation/tests/test_support.h"

namespace {

using vx_test::message_of;

using Bytes = std::vector<unsigned char>;

// Writes the low byte first whatever the host's byte order: 18 becomes 18, 0, 0, 0.
void put_u32(Bytes& bytes, zUInt32 value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A block header followed by a payload.
Bytes block_bytes(zUInt32 size, zUInt32 id, const Bytes& payload) {
    // The size is not checked against the payload, which lets the damage tests build headers that
    // lie. A correct size includes the 8 header bytes.
    Bytes bytes;
    put_u32(bytes, size);
    put_u32(bytes, id);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// An array block whose size word matches its payload.
Bytes array_bytes(const Bytes& payload) {
    return block_bytes(static_cast<zUInt32>(8 + payload.size()), 18, payload);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes null_block = block_bytes(8, 0, {});
Bytes string_block(const char* text) {
    // The text goes in without its terminating zero: "ab" gives a size of 10.
    return block_bytes(static_cast<zUInt32>(8 + std::strlen(text)), 10,
                       Bytes(text, text + std::strlen(text)));
}

bool same_bytes(const zDataBlock& block, const Bytes& expected) {
    return block.get_size() == expected.size() &&
           std::memcmp(block.get_buffer(), expected.data(), expected.size()) == 0;
}

// Frees what a block reader built: the elements, nested arrays included.
void delete_deep(zObjectBase* object) {
    // Elements go before the array, since they are reached through it. A null element fails the
    // cast and ends in a delete of null, which does nothing. An object listed twice would be
    // deleted twice, so this suits freshly read arrays, not hand-filled ones.
    if (auto* array = dynamic_cast<zDynamicArray*>(object)) {
        for (zUInt32 i = 0; i < array->length(); ++i) delete_deep(array->get(i));
    }
    delete object;
}

// ---- Capacity and construction

TEST(DynamicArray, CapacityGrowsEightAtATime) {
    // Adding rounds the capacity up to a multiple of 8, so the ninth element takes it from 8 to
    // 16. A copy gets the next multiple above its length: 8 elements give 16, and an empty array
    // gives 8.
    const struct {
        zUInt32 added, capacity, copy_capacity;
    } cases[] = {{0, 0, 8},   {1, 8, 8},    {7, 8, 8},   {8, 8, 16},
                 {9, 16, 16}, {16, 16, 24}, {17, 24, 24}};
    zString x("x");
    for (const auto& c : cases) {
        zDynamicArray array;
        for (zUInt32 i = 0; i < c.added; ++i) array.add(&x);
        EXPECT_EQ(array.capacity(), c.capacity) << c.added;
        zDynamicArray copy(array);
        EXPECT_EQ(copy.capacity(), c.copy_capacity) << c.added;
        EXPECT_EQ(copy.length(), c.added);
    }
}

// A request above the capacity is rounded up, 20 to 24, and keep then decides whether the elements
// survive. With room enough, keep has no effect.
TEST(DynamicArray, Reserve) {
    zString a("a"), b("b"), c("c");
    const struct {
        zUInt32 elements, n;
        bool keep;
        zUInt32 capacity, count;
    } cases[] = {
        {0, 5, true, 8, 0},    {3, 20, true, 24, 3},
        {3, 20, false, 24, 0}, {3, 2, false, 8, 3},  // room enough: nothing changes
        {3, 8, true, 8, 3},    {3, 9, true, 16, 3},
    };
    for (const auto& k : cases) {
        zDynamicArray array;
        zObjectBase* items[] = {&a, &b, &c};
        for (zUInt32 i = 0; i < k.elements; ++i) array.add(items[i]);
        array.reserve(k.n, k.keep);
        EXPECT_EQ(array.capacity(), k.capacity);
        ASSERT_EQ(array.length(), k.count);
        for (zUInt32 i = 0; i < k.count; ++i) EXPECT_EQ(array.get(i), items[i]);
    }
}

// Five elements fit the 8 entries target already has; nine force a new store of 16. Going back to
// five leaves 16 in place, so assignment does not shrink.
TEST(DynamicArray, AssignmentReallocatesOnlyWhenTooSmall) {
    zString x("x");
    zDynamicArray target;
    target.add(&x).add(&x);
    zDynamicArray five, nine;
    for (int i = 0; i < 5; ++i) five.add(&x);
    for (int i = 0; i < 9; ++i) nine.add(&x);
    target = five;
    EXPECT_EQ(target.capacity(), 8u);
    EXPECT_EQ(target.length(), 5u);
    target = nine;
    EXPECT_EQ(target.capacity(), 16u);
    EXPECT_EQ(target.length(), 9u);
    target = five;
    EXPECT_EQ(target.capacity(), 16u);
    EXPECT_EQ(target.length(), 5u);
}

TEST(DynamicArray, FromAListOfElements) {
    zString a("a"), b("b");
    // The leading number says how many pointers are taken. A null among them is a stored element,
    // not an end mark.
    zDynamicArray array(3, &a, nullptr, &b);
    ASSERT_EQ(array.length(), 3u);
    EXPECT_EQ(array.get(0), &a);
    EXPECT_EQ(array.get(1), nullptr);
    EXPECT_EQ(array.get(2), &b);
    EXPECT_EQ(array.capacity(), 8u);
    zDynamicArray first(1, &a, &b);
    EXPECT_EQ(first.length(), 1u);
}

TEST(DynamicArray, ClassAndNewInstance) {
    zString a("a");
    zDynamicArray array(1, &a);
    EXPECT_EQ(array.get_class_id(), 18);
    EXPECT_STREQ(array.get_class_name().c_str(), "zDynamicArray");
    // Argument 1 gives a copy with the same element pointers, 0 an empty array. Deleting the copy
    // must leave a alone, which lives on the stack.
    std::unique_ptr<zObjectBase> copy(array.new_instance(1));
    auto* copied = static_cast<zDynamicArray*>(copy.get());
    ASSERT_EQ(copied->length(), 1u);
    EXPECT_EQ(copied->get(0), &a);
    std::unique_ptr<zObjectBase> empty(array.new_instance(0));
    EXPECT_EQ(static_cast<zDynamicArray*>(empty.get())->length(), 0u);
}

// ---- Element operations

TEST(DynamicArray, PopInsertAndSwap) {
    zString a("a"), b("b"), c("c");
    zDynamicArray array(3, &a, &b, &c);
    EXPECT_EQ(array.pop(1), &b);
    EXPECT_STREQ(array.to_string().c_str(), "zDynamicArray(a,c)");
    array.insert(&b, 1);
    // An index equal to the length, here 3, appends.
    array.insert(&b, 3);
    EXPECT_STREQ(array.to_string().c_str(), "zDynamicArray(a,b,c,b)");
    array.swap_quick(2, 2);
    EXPECT_STREQ(array.to_string().c_str(), "zDynamicArray(a,b,c,b)");
    array.swap_quick(0, 2);
    EXPECT_STREQ(array.to_string().c_str(), "zDynamicArray(c,b,a,b)");
    // From (c,b,a,b) pop_stack takes the last entry and pop_first the first, which leaves (b,a).
    EXPECT_EQ(array.pop_stack(), &b);
    EXPECT_EQ(array.pop_first(), &c);
    EXPECT_STREQ(array.to_string().c_str(), "zDynamicArray(b,a)");
    array[1] = &c;
    EXPECT_EQ(static_cast<const zDynamicArray&>(array)[1], &c);
    zUInt32 capacity = array.capacity();
    array.clear();
    EXPECT_EQ(array.length(), 0u);
    EXPECT_EQ(array.capacity(), capacity);
    // An empty array gives null here, whereas pop_stack throws, as the next test checks.
    EXPECT_EQ(array.pop_first(), nullptr);

    zDynamicArray empty;
    empty.insert(&a, 0);
    EXPECT_EQ(empty.length(), 1u);
}

// The text prints the array, so its elements must still be readable when it is built. insert
// accepts an index equal to the length, which makes 2 its first bad index for one element.
// swap_quick names whichever index is bad: 3 in (3, 0), 2 in (0, 2).
TEST(DynamicArray, IndexErrorsLeaveTheArrayAlone) {
    zString x("x");
    zDynamicArray array(1, &x);
    zDynamicArray empty;
    const struct {
        std::function<void()> action;
        const char* text;
    } cases[] = {
        {[&] { array[1]; },
         "zDynamicArray::operator[] - invalid index\nGiven 1 but length only 1.\nzDynamicArray(x)"},
        {[&] { static_cast<const zDynamicArray&>(array)[4]; },
         "zDynamicArray::operator[] - invalid index\nGiven 4 but length only 1.\nzDynamicArray(x)"},
        {[&] { array.insert(&x, 2); },
         "zDynamicArray::insert - invalid index\nGiven 2 but length only 1.\nzDynamicArray(x)"},
        {[&] { array.pop(1); },
         "zDynamicArray::pop - invalid index\nGiven 1 but length only 1.\nzDynamicArray(x)"},
        {[&] { array.copy(5); },
         "zDynamicArray::copy - invalid index\nGiven 5 but length only 1.\nzDynamicArray(x)"},
        {[&] { array.swap_quick(3, 0); },
         "zDynamicArray::swap_quick - invalid index\nGiven 3 but length only 1.\n"
         "zDynamicArray(x)"},
        {[&] { array.swap_quick(0, 2); },
         "zDynamicArray::swap_quick - invalid index\nGiven 2 but length only 1.\n"
         "zDynamicArray(x)"},
        {[&] { empty.insert(&x, 1); },
         "zDynamicArray::insert - invalid index\nGiven 1 but length only 0.\nzDynamicArray()"},
        {[&] { empty.pop_stack(); }, "zDynamicArray::pop_stack - array is empty"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_of(c.action), c.text);
        ASSERT_EQ(array.length(), 1u);
        EXPECT_EQ(array.get(0), &x);
        EXPECT_EQ(empty.length(), 0u);
    }
}

TEST(DynamicArray, FindByFunctionObjectAcceptsAnyNonZeroWord) {
    zString a("a"), b("b");
    zDynamicArray array(3, &a, &b, &a);
    // The one argument slot holds the pointer to look for. A match is signalled through
    // set_result, not through the function's return value.
    zFuncArg f(
        [](zFuncArg* self) {
            self->set_result(self->get_current() == self->get_pointer<zObjectBase>(0) ? 2 : 0);
            return 0;
        },
        1);
    f.set_pointer(0, &a);
    zUInt32 at = 0;
    // Looks for the second match from index 0: a is at 0 and 2, so at becomes 2. The contains call
    // wants the first match from index 1 and lands on the same entry.
    EXPECT_EQ(array.find(&f, 2, &at, 0), &a);
    EXPECT_EQ(at, 2u);
    EXPECT_TRUE(array.contains(&f, 1, &at, 1));
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(array.find(nullptr, 2, &at, 0), &b);  // null accepts all
}

// ---- Block form

TEST(DynamicArray, BlockFormByteForByte) {
    zString ab("ab"), x("x");
    zDynamicArray inner(1, static_cast<zObjectBase*>(nullptr));
    const struct {
        const char* name;
        zDynamicArray array;
        Bytes bytes;
    } cases[] = {
        {"empty", zDynamicArray(), array_bytes({})},
        {"null and string", zDynamicArray(2, static_cast<zObjectBase*>(nullptr), &ab),
         array_bytes(concat({null_block, string_block("ab")}))},
        {"nested", zDynamicArray(2, &x, &inner),
         array_bytes(concat({string_block("x"), array_bytes(null_block)}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The nested case gives 33 bytes: 8 for the outer header, 9 for "x" and 16 for the inner
        // array with its null.
        zDataBlock written = c.array.to_data_block();
        EXPECT_TRUE(same_bytes(written, c.bytes));
        EXPECT_EQ(written.get_block_class_id(), 18);

        // Read back from the hand-written bytes, then write again.
        zDataBlock given(c.bytes.data(), false, static_cast<zUInt32>(c.bytes.size()), false);
        // The reader makes new elements, so their pointers differ from those in c.array and the
        // comparison goes through text and bytes.
        zDynamicArray read(given);
        EXPECT_EQ(read.length(), c.array.length());
        EXPECT_STREQ(read.to_string().c_str(), c.array.to_string().c_str());
        EXPECT_TRUE(same_bytes(read.to_data_block(), c.bytes));
        for (zUInt32 i = 0; i < read.length(); ++i) delete_deep(read.get(i));
    }
    // The null and the string read back as a null and an equal string.
    Bytes bytes = array_bytes(concat({null_block, string_block("ab")}));
    zDataBlock given(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
    zDynamicArray read(given);
    ASSERT_EQ(read.length(), 2u);
    EXPECT_EQ(read.get(0), nullptr);
    ASSERT_NE(read.get(1), nullptr);
    EXPECT_TRUE(*read.get(1) == ab);
    delete read.get(1);
}

TEST(DynamicArray, ReaderIsRegisteredForItsId) {
    Bytes bytes = array_bytes(string_block("q"));
    zDataBlock given(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
    bool converted = false;
    // Id 18 in the header picks the reader, so the caller gets an array without naming its class.
    std::unique_ptr<zObjectBase> object(given.to_object_new(&converted));
    EXPECT_TRUE(converted);
    auto* array = dynamic_cast<zDynamicArray*>(object.get());
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array->to_string().c_str(), "zDynamicArray(q)");
    delete array->get(0);
}

TEST(DynamicArray, BlockOfAnotherClassIsRefused) {
    zDataBlock other(93, 0, nullptr);
    EXPECT_EQ(message_of([&] { zDynamicArray array(other); }),
              "zDynamicArray::zDynamicArray - invalid zDataBlock conversion\nWanted id #18, not "
              "#93");
}

Bytes nested_arrays(int depth) {
    Bytes bytes;
    // Headers alone, each holding the rest: a depth of 3 gives sizes 24, 16 and 8. The innermost
    // array is empty.
    for (int level = 0; level < depth; ++level) {
        put_u32(bytes, static_cast<zUInt32>(8 * (depth - level)));
        put_u32(bytes, 18);
    }
    return bytes;
}

TEST(DynamicArray, DamagedBlocksThrowTheBlockError) {
    // Apart from the row claiming 40 bytes where 16 exist, the outer size is correct and the
    // damage sits further in. Three or four bytes cannot hold a header. The 100 nested arrays are
    // well formed and refused for depth alone, while 40 are accepted below.
    std::vector<std::pair<std::string, Bytes>> cases = {
        {"trailing bytes", array_bytes({1, 2, 3})},
        {"half a header", array_bytes({8, 0, 0, 0})},
        {"inner larger than what remains",
         array_bytes(concat({string_block("ok"), block_bytes(20, 10, {'a'})}))},
        {"size word past the buffer", block_bytes(40, 18, null_block)},
        {"damage inside a nested array",
         array_bytes(concat(
             {string_block("ab"), array_bytes(concat({string_block("cd"), Bytes{9, 0, 0}}))}))},
        {"nested too deep", nested_arrays(100)},
    };
    // Sizes 0 to 7 are smaller than the header itself. A reader that stepped forward by 0 would
    // stay on the same block for ever.
    for (zUInt32 size = 0; size < 8; ++size) {
        cases.push_back({"inner size " + std::to_string(size),
                         array_bytes(concat({string_block("ok"), block_bytes(size, 10, {})}))});
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        bool block_error = false;
        // Making the block and reading it both sit in the try, so an error from either counts. If
        // nothing throws, the elements are freed and the test fails without a leak.
        try {
            zDataBlock given(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
            zDynamicArray array(given);
            for (zUInt32 i = 0; i < array.length(); ++i) delete_deep(array.get(i));
        } catch (const zDataBlockEx&) {
            block_error = true;
        }
        EXPECT_TRUE(block_error);
    }
}

TEST(DynamicArray, ModerateNestingIsRead) {
    Bytes bytes = nested_arrays(40);
    zDataBlock given(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
    zDynamicArray array(given);
    // Counts the outer array as 1. The innermost one has length 0 and ends the walk.
    int depth = 1;
    const zDynamicArray* level = &array;
    while (level->length() == 1) {
        level = static_cast<const zDynamicArray*>(level->get(0));
        ++depth;
    }
    EXPECT_EQ(depth, 40);
    // Starts at the first element because array itself is on the stack; the recursion frees the 39
    // arrays inside.
    delete_deep(array.get(0));
}

}  // namespace

namespace {

using vx_test::joined;
using vx_test::nested_block;
using vx_test::zLiveCounted;

// The capacity an array that starts with 8 entries and grows by 8 reaches
// after n appends.
zUInt32 grown_capacity(zUInt32 n) {
    // Integer division rounds up: 9 gives 8 * (16 / 8) = 16, and 1001 gives 1008. Zero needs the
    // first branch, as the formula alone would give 0.
    return n <= 8 ? 8 : 8 * ((n + 7) / 8);
}

TEST(DynamicArrayBlock, LongListIsAllocatedOnce) {
    for (zUInt32 n : {0u, 1u, 8u, 9u, 1000u, 1001u}) {
        Bytes payload;
        for (zUInt32 i = 0; i < n; ++i)
            payload.insert(payload.end(), null_block.begin(), null_block.end());
        Bytes bytes = array_bytes(payload);
        zDataBlock given(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
        // The counter is a running total, so the difference matters. Even the empty list makes one
        // allocation and ends with capacity 8.
        std::uint64_t before = zPointerArray::allocations();
        zDynamicArray read(given);
        EXPECT_EQ(zPointerArray::allocations() - before, 1u) << n;
        EXPECT_EQ(read.length(), n);
        // The capacity that growing entry by entry would have reached.
        EXPECT_EQ(read.capacity(), grown_capacity(n)) << n;
    }
}

// Whatever a reader made before it met the damage is deleted, the contents of
// nested collections included.
TEST(DynamicArrayBlock, DamageLeavesNothingAlive) {
    const Bytes counted = zLiveCounted::block();
    const Bytes stray = {1, 2, 3};
    // Ids 101 and 93 lead into the sorted and dictionary readers, whose contents must be freed
    // too. In the last case the first nested array is already complete when the second fails.
    const struct {
        const char* what;
        Bytes payload;
    } cases[] = {
        {"elements, then damage", joined({counted, counted, stray})},
        {"nested array, then damage",
         joined({counted, nested_block(18, joined({counted, counted})), stray})},
        {"nested sorted, then damage", joined({nested_block(101, counted), stray})},
        {"nested dictionary, then damage",
         joined({nested_block(93, joined({counted, nested_block(18, counted)})), stray})},
        {"two levels down, then damage",
         joined({nested_block(18, nested_block(18, counted)), block_bytes(20, 10, {})})},
        {"damage inside the second nested array",
         joined({nested_block(18, counted), nested_block(18, joined({counted, stray}))})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = array_bytes(c.payload);
        zDataBlock given(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
        // The constructor throws, so the test gets no array to free from; the reader must clean up
        // by itself.
        EXPECT_THROW(zDynamicArray array(given), zDataBlockEx);
        EXPECT_EQ(zLiveCounted::live(), 0);
        // Keeps a leak in one case from failing the next ones.
        zLiveCounted::live() = 0;
    }
}

}  // namespace
