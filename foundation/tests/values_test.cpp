/*
 * Checks the integer, range, float, character and time values mostly through their common base:
 * text, class ids, ordering, block bytes in both directions, damaged input and copying. Most tests
 * walk a table of cases whose expected results are written out by hand, so a change to a stored
 * byte or an ordering rule shows up as one failing row. Blocks are read back both through the
 * factory, which returns a new object the test must delete, and directly through the constructors.
 * The time tests that depend on zone or format share a fixture, because both outlive a single
 * test.
 */
#include "foundation/values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Object = std::shared_ptr<zObjectBase>;

// The result is held as a base pointer, so calls made on it in the tables go through the virtual
// methods, as they would for a caller who does not know the class.
template <class T, class... Args>
Object make(Args... args) {
    return std::make_shared<T>(args...);
}

// Takes the length from the string instead of stopping at the first zero byte. The text of
// zCharacter 0 is one zero byte, which would otherwise look the same as an empty string.
std::string text_of(const zString& s) {
    return std::string(s.c_str(), s.length());
}

// Covers the whole block, header included, so the expected tables must spell out the size and id
// words too.
Bytes bytes_of(const zDataBlock& block) {
    return Bytes(block.get_buffer(), block.get_buffer() + block.get_size());
}

// A block as it arrives from outside: exactly the given bytes, whatever its size
// word claims.
zDataBlock block_from(const Bytes& bytes) {
    return zDataBlock(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
}

// Takes ownership of the object the factory made, so it is deleted even when an ASSERT leaves the
// test early.
std::unique_ptr<zObjectBase> object_from(const zDataBlock& block, bool* converted) {
    return std::unique_ptr<zObjectBase>(block.to_object_new(converted));
}

// As a signed value this is -23, so it sorts below 'A' (65), while its stored byte is still 0xE9.
const signed char e_acute = static_cast<signed char>(0xE9);

// The time zone and the shared format are process-wide: every zTime test sets
// both and puts them back. The zone is set in the environment only; zTime must
// read it itself.
class ValuesTimeTest : public ::testing::Test {
protected:
    // The old value is copied before set_zone runs, since setenv may invalidate the pointer getenv
    // returned. The flag keeps an unset TZ apart from one set to an empty text.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        had_tz_ = old != nullptr;
        if (old) old_tz_ = old;
        set_zone("UTC0");
    }
    void TearDown() override {
        if (had_tz_) {
            setenv("TZ", old_tz_.c_str(), 1);
        } else {
            // Setting an empty TZ would not restore the earlier state: an unset variable means the
            // system's default zone.
            unsetenv("TZ");
        }
        // The C library keeps its own copy of the zone, so it has to be refreshed after the
        // variable is put back. The format returns to the text it has at start-up.
        tzset();
        zTime::set_format("%#c");
    }
    static void set_zone(const char* zone) { setenv("TZ", zone, 1); }

    // The default constructor first takes the current time, which set_time then replaces.
    static zTime at(std::int32_t value) {
        zTime t;
        t.set_time(value);
        return t;
    }

private:
    bool had_tz_ = false;
    std::string old_tz_;
};

// A file time counts ticks of 100 ns from the start of 1601. The gap to 1970 is 134774 days of
// 86400 s, which makes 11644473600 s.
constexpr std::uint64_t ticks_per_second = 10000000;
constexpr std::int64_t seconds_1601_to_1970 = 11644473600;

// Accepts seconds before 1970 as long as they are not before 1601, because the sum must not be
// negative when it becomes unsigned. Second 0 gives 116444736000000000 ticks; extra_ticks adds a
// part of a second.
zFileTime file_time_of(std::int64_t unix_seconds, std::uint64_t extra_ticks = 0) {
    return zFileTime{std::uint64_t(unix_seconds + seconds_1601_to_1970) * ticks_per_second +
                     extra_ticks};
}

}  // namespace

// Floats show at most 15 significant digits and keep a ".0" when they are whole, so 3.0 is not
// mistaken for an integer. A range has no text of its own and gives its class name.
TEST(ValuesTest, TextForms) {
    struct Case {
        Object object;
        std::string text;
    };
    const Case cases[] = {
        {make<zInteger>(-5), "-5"},
        {make<zInteger>(0), "0"},
        {make<zInteger>(123456), "123456"},
        {make<zInteger>(INT_MIN), "-2147483648"},
        {make<zInteger>(INT_MAX), "2147483647"},
        {make<zFloat>(3.0), "3.0"},
        {make<zFloat>(0.1), "0.1"},
        {make<zFloat>(-2.5), "-2.5"},
        {make<zFloat>(100.0), "100.0"},
        {make<zFloat>(1.0 / 3.0), "0.333333333333333"},
        {make<zFloat>(1234.5678), "1234.5678"},
        {make<zCharacter>('A'), "A"},
        {make<zCharacter>(e_acute), "\xE9"},
        {make<zCharacter>(0), std::string(1, '\0')},
        {make<zIntegerRange>(10, 20), "zIntegerRange"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(c.object->to_string()), c.text) << text_of(c.object->get_class_name());
        // A zString built from the object must carry the same text as to_string.
        EXPECT_EQ(text_of(zString(*c.object)), c.text);
    }
}

// Id 3 is the parent under which these classes are registered; id 10 belongs to zString, which is
// not among their ancestors.
TEST(ValuesTest, ClassNamesAndIds) {
    struct Case {
        Object object;
        int id;
        const char* name;
    };
    const Case cases[] = {
        {make<zInteger>(), 185, "zInteger"}, {make<zIntegerRange>(), 335, "zIntegerRange"},
        {make<zFloat>(), 186, "zFloat"},     {make<zCharacter>(), 184, "zCharacter"},
        {make<zTime>(), 66, "zTime"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->get_class_id(), c.id);
        EXPECT_EQ(text_of(c.object->get_class_name()), c.name);
        EXPECT_TRUE(c.object->is_kind_of(3)) << c.name;
        EXPECT_FALSE(c.object->is_kind_of(10)) << c.name;
    }
}

// The three expected columns are separate because compare, == and < are separate methods that
// could drift apart. Within one class the value decides; across classes the id does, so zInteger
// 1000 sorts before zFloat -1.0.
TEST(ValuesTest, ComparisonsByValueThenClassId) {
    struct Case {
        Object a;
        Object b;
        int compare;
        bool equal;
        bool less;
    };
    // NaN is neither below nor above any number, and zFloat reports such a pair as equal. Equality
    // is therefore not transitive for floats: 1.0 and 2.0 both equal NaN but not each other.
    const double nan = std::nan("");
    const Case cases[] = {
        {make<zInteger>(-5), make<zInteger>(3), -1, false, true},
        {make<zInteger>(3), make<zInteger>(3), 0, true, false},
        {make<zInteger>(7), make<zInteger>(-7), 1, false, false},
        {make<zInteger>(INT_MIN), make<zInteger>(INT_MAX), -1, false, true},
        {make<zCharacter>(e_acute), make<zCharacter>('A'), -1, false, true},
        {make<zCharacter>('A'), make<zCharacter>(e_acute), 1, false, false},
        {make<zCharacter>('A'), make<zCharacter>('A'), 0, true, false},
        {make<zFloat>(1.5), make<zFloat>(2.5), -1, false, true},
        {make<zFloat>(2.5), make<zFloat>(2.5), 0, true, false},
        {make<zFloat>(2.5), make<zFloat>(-1e300), 1, false, false},
        {make<zFloat>(-0.0), make<zFloat>(0.0), 0, true, false},
        {make<zFloat>(nan), make<zFloat>(1.0), 0, true, false},
        {make<zFloat>(1.0), make<zFloat>(nan), 0, true, false},
        // Different classes: by class id, whatever the values.
        {make<zInteger>(1000), make<zFloat>(-1.0), -1, false, true},      // 185 < 186
        {make<zFloat>(-1.0), make<zInteger>(1000), 1, false, false},      // 186 > 185
        {make<zCharacter>(127), make<zInteger>(-9), -1, false, true},     // 184 < 185
        {make<zIntegerRange>(0, 0), make<zInteger>(0), 1, false, false},  // 335 > 185
        {make<zInteger>(0), make<zIntegerRange>(0, 0), -1, false, true},
        {make<zInteger>(0), make<zString>("0"), 1, false, false},  // 185 > 10
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The row number is the only label these cases have, so it is attached to each failure.
        SCOPED_TRACE(i);
        EXPECT_EQ(c.a->compare(*c.b), c.compare);
        EXPECT_EQ(*c.a == *c.b, c.equal);
        EXPECT_EQ(*c.a < *c.b, c.less);
        // The operators built on compare follow the class's own compare.
        EXPECT_EQ(*c.a > *c.b, c.compare == 1);
        EXPECT_EQ(*c.a != *c.b, c.compare != 0);
        EXPECT_EQ(*c.a <= *c.b, c.compare != 1);
        EXPECT_EQ(*c.a >= *c.b, c.compare != -1);
    }
}

// Only the stored values are compared, so zone and format play no part. Read as unsigned, -100
// would be 4294967196 and would wrongly sort after 100.
TEST(ValuesTest, TimeComparesBySignedValue) {
    zTime early;
    zTime late;
    early.set_time(-100);
    late.set_time(100);
    EXPECT_EQ(early.compare(late), -1);
    EXPECT_EQ(late.compare(early), 1);
    EXPECT_TRUE(early < late);
    EXPECT_FALSE(late < early);
    EXPECT_FALSE(early == late);
    zTime same;
    same.set_time(100);
    EXPECT_EQ(same.compare(late), 0);
    EXPECT_TRUE(same == late);
    EXPECT_FALSE(same < late);
    // zTime (66) sorts before every other value class.
    EXPECT_EQ(late.compare(zCharacter(0)), -1);
    // The ids settle it, 66 < 184, before either value is looked at.
    EXPECT_TRUE(late < zCharacter(0));
}

TEST(ValuesTest, UnequalRangesKeepTheIdentityOrder) {
    // Elements of one array are sure to rise in address, which two separate locals are not. The
    // larger values go first, so that an order by value would give the opposite result.
    zIntegerRange ranges[2] = {zIntegerRange(5, 6), zIntegerRange(1, 2)};
    // The lower address comes first, not the smaller values.
    EXPECT_EQ(ranges[0].compare(ranges[1]), -1);
    EXPECT_EQ(ranges[1].compare(ranges[0]), 1);
    EXPECT_TRUE(ranges[0] < ranges[1]);
    EXPECT_FALSE(ranges[1] < ranges[0]);
    EXPECT_FALSE(ranges[0] == ranges[1]);
    // Equal values compare 0 but keep the default (address) less-than.
    zIntegerRange same[2] = {zIntegerRange(3, 4), zIntegerRange(3, 4)};
    EXPECT_EQ(same[0].compare(same[1]), 0);
    EXPECT_TRUE(same[0] == same[1]);
    EXPECT_TRUE(same[0] < same[1]);
    // One value differing is enough to be unequal.
    zIntegerRange other_second(3, 5);
    // This local has no known address relative to the array, so the test asks for a nonzero result
    // without fixing its sign.
    EXPECT_NE(same[0].compare(other_second), 0);
    EXPECT_FALSE(same[0] == other_second);
}

// A block is a size word, a class id word and the payload, with the low byte of each word first.
// The size counts the 8 header bytes: an integer takes 8 + 4 = 12 (0x0C). A range nests two whole
// integer blocks, 8 + 12 + 12 = 32 (0x20). The value -5 is stored as 0xFFFFFFFB, hence FB FF FF
// FF.
TEST(ValuesTest, BlockFormsByteForByteAndBack) {
    struct Case {
        Object object;
        Bytes bytes;
    };
    // clang-format off
    const Case cases[] = {
        {make<zInteger>(-5),         {0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  0xFB, 0xFF, 0xFF, 0xFF}},
        {make<zInteger>(0x12345678), {0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  0x78, 0x56, 0x34, 0x12}},
        {make<zIntegerRange>(10, 20),
         {0x20, 0, 0, 0, 0x4F, 0x01, 0, 0,                      // size 32, id 335
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  0x0A, 0, 0, 0,         // zInteger 10
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  0x14, 0, 0, 0}},       // zInteger 20
        {make<zIntegerRange>(-1, 0x01020304),
         {0x20, 0, 0, 0, 0x4F, 0x01, 0, 0,
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF,
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  0x04, 0x03, 0x02, 0x01}},
        {make<zFloat>(1.0),  {0x10, 0, 0, 0, 0xBA, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {make<zFloat>(-2.5), {0x10, 0, 0, 0, 0xBA, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
        {make<zFloat>(0.1),
         {0x10, 0, 0, 0, 0xBA, 0, 0, 0,  0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
        {make<zCharacter>(e_acute), {0x09, 0, 0, 0, 0xB8, 0, 0, 0,  0xE9}},
        {make<zCharacter>('A'),     {0x09, 0, 0, 0, 0xB8, 0, 0, 0,  0x41}},
        {nullptr, {0x0C, 0, 0, 0, 0x42, 0, 0, 0,  0x80, 0x43, 0x6D, 0x38}},  // zTime 946684800
        {nullptr, {0x0C, 0, 0, 0, 0x42, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF}},  // zTime -1
    };
    // clang-format on
    std::int32_t times[] = {946684800, -1};
    // Rows with a null object stand for zTime, whose value is set after construction. They take
    // their values from times in row order, so the two lists must keep the same number and order
    // of entries.
    std::size_t next_time = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Object object = cases[i].object;
        if (!object) {
            auto t = std::make_shared<zTime>();
            t->set_time(times[next_time++]);
            object = t;
        }
        zDataBlock block = object->to_data_block();
        EXPECT_EQ(bytes_of(block), cases[i].bytes);
        EXPECT_EQ(block.get_block_class_id(), object->get_class_id());

        // Written and read back through the factory.
        bool converted = false;
        auto back = object_from(block, &converted);
        EXPECT_TRUE(converted);
        // Stops the test here, as the lines below dereference the object.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get_class_id(), object->get_class_id());
        EXPECT_TRUE(*back == *object);
        // Writing the copy again catches a difference in the stored form that == would pass over.
        EXPECT_EQ(bytes_of(back->to_data_block()), cases[i].bytes);

        // The hand-written bytes read as the same value.
        converted = false;
        // The flag was cleared just before, so a true afterwards can only come from this second
        // read.
        auto read = object_from(block_from(cases[i].bytes), &converted);
        EXPECT_TRUE(converted);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(*read == *object);
    }
}

// Uses the block constructor directly instead of the factory. The two values differ, so reading
// the halves in the wrong order would show.
TEST(ValuesTest, RangeReadBackKeepsBothValues) {
    zIntegerRange range(10, 20);
    zIntegerRange back(range.to_data_block());
    EXPECT_EQ(back.get_first(), 10);
    EXPECT_EQ(back.get_second(), 20);
}

// The values are ones a detour through text or arithmetic could change: NaN, negative zero, a
// number too small for a normal double, an infinity and the lowest finite double.
TEST(ValuesTest, FloatBlockKeepsEveryBit) {
    const double values[] = {std::nan(""), -0.0, 1e-310, INFINITY, -1.7976931348623157e308};
    for (double v : values) {
        zFloat back(zFloat(v).to_data_block());
        double got = back.get_value();
        // Compares the bits, since == would fail for NaN even when it is unchanged and would
        // accept 0.0 in place of -0.0.
        EXPECT_EQ(std::memcmp(&got, &v, sizeof v), 0) << v;
    }
}

// Code 3 means a size does not fit: an integer block of 11 bytes leaves a payload of 3 where 4 are
// needed. Most of the range rows are 32 bytes long, so they pass the outer check for 24 payload
// bytes and fail only at a nested block. In the row with a short and a long integer, 8 + 16 still
// adds up to 24. Code 1 means a nested block of the wrong class, here id 10 in place of 185.
TEST(ValuesTest, DamagedBlocksFailWithoutReadingPastThem) {
    struct Case {
        const char* what;
        Bytes bytes;
        int code;
    };
    // Every size word agrees with the bytes given: the blocks are well formed
    // as blocks, but not as the class their id names.
    // clang-format off
    const Case cases[] = {
        {"integer one byte short", {0x0B, 0, 0, 0, 0xB9, 0, 0, 0,  1, 2, 3}, 3},
        {"integer header only",    {0x08, 0, 0, 0, 0xB9, 0, 0, 0}, 3},
        {"integer too long",       {0x10, 0, 0, 0, 0xB9, 0, 0, 0,  1, 0, 0, 0, 2, 0, 0, 0}, 3},
        {"float of four bytes",    {0x0C, 0, 0, 0, 0xBA, 0, 0, 0,  0, 0, 0x80, 0x3F}, 3},
        {"float one byte short",   {0x0F, 0, 0, 0, 0xBA, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0xF0}, 3},
        {"character without its byte", {0x08, 0, 0, 0, 0xB8, 0, 0, 0}, 3},
        {"character of two bytes", {0x0A, 0, 0, 0, 0xB8, 0, 0, 0,  'a', 'b'}, 3},
        {"time of five bytes",     {0x0D, 0, 0, 0, 0x42, 0, 0, 0,  1, 2, 3, 4, 5}, 3},
        {"time of two bytes",      {0x0A, 0, 0, 0, 0x42, 0, 0, 0,  1, 2}, 3},
        {"range of 28 bytes",
         {0x1C, 0, 0, 0, 0x4F, 0x01, 0, 0,
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  1, 0, 0, 0,
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0}, 3},
        {"range of one integer",
         {0x14, 0, 0, 0, 0x4F, 0x01, 0, 0,
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  1, 0, 0, 0}, 3},
        {"range whose first integer runs over the second",
         {0x20, 0, 0, 0, 0x4F, 0x01, 0, 0,
          0x14, 0, 0, 0, 0xB9, 0, 0, 0,  1, 0, 0, 0,
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  2, 0, 0, 0}, 3},
        {"range whose second integer runs past the end",
         {0x20, 0, 0, 0, 0x4F, 0x01, 0, 0,
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  1, 0, 0, 0,
          0x40, 0, 0, 0, 0xB9, 0, 0, 0,  2, 0, 0, 0}, 3},
        {"range with a nested size below the header",
         {0x20, 0, 0, 0, 0x4F, 0x01, 0, 0,
          0x04, 0, 0, 0, 0xB9, 0, 0, 0,  1, 0, 0, 0,
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  2, 0, 0, 0}, 3},
        {"range with a short integer and a long one",
         {0x20, 0, 0, 0, 0x4F, 0x01, 0, 0,
          0x08, 0, 0, 0, 0xB9, 0, 0, 0,
          0x10, 0, 0, 0, 0xB9, 0, 0, 0,  2, 0, 0, 0, 3, 0, 0, 0}, 3},
        {"range holding a string",
         {0x20, 0, 0, 0, 0x4F, 0x01, 0, 0,
          0x0C, 0, 0, 0, 0x0A, 0, 0, 0,  'a', 'b', 'c', 'd',
          0x0C, 0, 0, 0, 0xB9, 0, 0, 0,  2, 0, 0, 0}, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        zDataBlock block = block_from(c.bytes);
        bool converted = false;
        try {
            // The call is expected to throw, leaving nothing to delete; an object that does come
            // back is still freed. An exception of another type is not caught here and so fails
            // the test too.
            delete block.to_object_new(&converted);
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const zDataBlockEx& e) {
            EXPECT_EQ(e.get_code(), c.code) << c.what;
        }
    }
}

// Calls the constructors directly, because the factory picks the reader by the block's id and
// would never hand it a foreign block. The id is tested before the payload size, so classes with
// payloads of 1, 4, 8 and 24 bytes all report the conversion error for the same block.
TEST(ValuesTest, BlockOfAnotherClassIsAnInvalidConversion) {
    struct Case {
        std::function<void(const zDataBlock&)> read;
        const char* text;
    };
    const Case cases[] = {
        {[](const zDataBlock& b) { zInteger x(b); }, "zInteger - invalid zDataBlock conversion"},
        {[](const zDataBlock& b) { zIntegerRange x(b); },
         "zIntegerRange - invalid zDataBlock conversion"},
        {[](const zDataBlock& b) { zFloat x(b); }, "zFloat - invalid zDataBlock conversion"},
        {[](const zDataBlock& b) { zCharacter x(b); },
         "zCharacter - invalid zDataBlock conversion"},
        {[](const zDataBlock& b) { zTime x(b); }, "zTime - invalid zDataBlock conversion"},
    };
    // A well-formed block of a neighbouring class, so only the id is wrong.
    const zDataBlock wrong = zString("abcd").to_data_block();
    for (const Case& c : cases) {
        try {
            c.read(wrong);
            ADD_FAILURE() << c.text << ": no error";
        } catch (const zSimpleEx& e) {
            EXPECT_EQ(text_of(e.get_message()), c.text);
            // This is the severity of the exception, not the code 3 that a wrong size gives.
            EXPECT_EQ(e.get_severity(), 3);
        }
    }
    // A float block is no integer even though both are numbers.
    EXPECT_THROW(zInteger{zFloat(1.0).to_data_block()}, zSimpleEx);
}

// zTime is left out because its default is the current time, which no fixed object can match.
TEST(ValuesTest, NewInstanceCopiesOnlyWithOne) {
    struct Case {
        Object object;
        Object default_object;
    };
    const Case cases[] = {
        {make<zInteger>(-5), make<zInteger>(0)},
        {make<zIntegerRange>(10, 20), make<zIntegerRange>(0, 0)},
        {make<zFloat>(2.5), make<zFloat>(0.0)},
        {make<zCharacter>('q'), make<zCharacter>(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text_of(c.object->get_class_name()));
        std::unique_ptr<zObjectBase> copy(c.object->new_instance(1));
        EXPECT_TRUE(*copy == *c.object);
        // An equal value is not enough: the copy must be an object of its own, as it is deleted
        // separately.
        EXPECT_NE(copy.get(), c.object.get());
        std::unique_ptr<zObjectBase> cloned(c.object->clone());
        EXPECT_TRUE(*cloned == *c.object);
        // 2 and -1 show that only the exact value 1 asks for a copy, not just any nonzero
        // argument.
        for (int arg : {0, 2, -1}) {
            std::unique_ptr<zObjectBase> fresh(c.object->new_instance(arg));
            EXPECT_EQ(fresh->get_class_id(), c.object->get_class_id());
            EXPECT_TRUE(*fresh == *c.default_object) << arg;
        }
    }
}

// The clock may move on between the calls, so the new object's time is checked against readings
// taken before and after it. 12345 lies hours into 1970, so a copy cannot be mistaken for a fresh
// time.
TEST_F(ValuesTimeTest, NewInstanceCopiesOrTakesTheCurrentTime) {
    zTime old = at(12345);
    std::unique_ptr<zObjectBase> copy(old.new_instance(1));
    EXPECT_TRUE(*copy == old);
    std::time_t before = std::time(nullptr);
    std::unique_ptr<zObjectBase> fresh(old.new_instance(0));
    std::time_t after = std::time(nullptr);
    std::int32_t now = static_cast<zTime&>(*fresh).get_time();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

// A reading on each side of the constructor allows for a second passing in between; the copy must
// keep the time and not take a new one.
TEST_F(ValuesTimeTest, DefaultIsTheCurrentTime) {
    std::time_t before = std::time(nullptr);
    zTime now;
    std::time_t after = std::time(nullptr);
    EXPECT_GE(now.get_time(), before);
    EXPECT_LE(now.get_time(), after);
    zTime copy(now);
    EXPECT_EQ(copy.get_time(), now.get_time());
}

// SetUp does not touch the format, so this relies on TearDown putting the start-up format back
// after each test of the fixture. The day is padded with a space to two places.
TEST_F(ValuesTimeTest, StartUpFormatIsTheLongDateAndTime) {
    EXPECT_EQ(text_of(at(946684800).to_string()), "Sat Jan  1 00:00:00 2000");
}

// In a TZ text the offset counts hours west of UTC, so JST-9 is nine hours ahead and EST5 five
// behind: second 0 becomes 19:00 on the day before. In the summer row 12:00 UTC becomes 14:00, one
// hour for the zone and one for daylight saving. The INT_MIN and INT_MAX rows are the ends of the
// 32-bit range.
TEST_F(ValuesTimeTest, TextIsLocalTimeThroughTheSharedFormat) {
    struct Case {
        const char* zone;
        std::int32_t time;
        const char* text;
    };
    const Case cases[] = {
        {"UTC0", 946684800, "2000-01-01 00:00:00"},
        {"JST-9", 946684800, "2000-01-01 09:00:00"},
        {"EST5", 0, "1969-12-31 19:00:00"},
        {"UTC0", -86400, "1969-12-31 00:00:00"},
        {"UTC0", INT_MAX, "2038-01-19 03:14:07"},
        {"UTC0", INT_MIN, "1901-12-13 20:45:52"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 962452800, "2000-07-01 14:00:00"},
    };
    zTime::set_format("%Y-%m-%d %H:%M:%S");
    for (const Case& c : cases) {
        // Only the environment changes between rows, so a zone remembered from the row before
        // would give the wrong hour.
        set_zone(c.zone);
        EXPECT_EQ(text_of(at(c.time).to_string()), c.text) << c.zone << " " << c.time;
    }
}

// Both times exist before the format changes, which shows that it belongs to the class and is read
// when the text is made. 1234567890 is late on 13 February in UTC, so the expected day also
// depends on the fixture's zone.
TEST_F(ValuesTimeTest, SetFormatChangesEveryTime) {
    zTime first = at(946684800);
    zTime second = at(1234567890);
    zTime::set_format("%Y-%m-%d");
    EXPECT_EQ(text_of(first.to_string()), "2000-01-01");
    EXPECT_EQ(text_of(second.to_string()), "2009-02-13");
    EXPECT_EQ(text_of(zTime(second).to_string()), "2009-02-13");
}

// The buffer holds 256 characters with the closing zero, so 255 is the longest text that fits. The
// format has no percent sign and is copied as it stands, which makes its length the length of the
// text.
TEST_F(ValuesTimeTest, TextLongerThanTheBufferIsEmpty) {
    zTime t = at(0);
    zTime::set_format(zString(std::string(255, 'x').c_str()));
    EXPECT_EQ(t.to_string().length(), 255u);
    zTime::set_format(zString(std::string(256, 'x').c_str()));
    EXPECT_EQ(text_of(t.to_string()), "");
}

// A result of 0 stands both for the start of 1970 and for a file time that cannot be converted.
// The conversion passes through local time and back, so the zones must not change the result. The
// tick count 9999999 is one short of a full second and is dropped. Second -1 gives 0 because
// mktime uses the same value to report failure.
TEST_F(ValuesTimeTest, FromFileTime) {
    // 1850-01-01 00:00:00 UTC lies 3786825600 s before 1970.
    const std::int64_t year_1850 = -3786825600;
    struct Case {
        const char* what;
        const char* zone;
        zFileTime file_time;
        std::int32_t time;
    };
    const Case cases[] = {
        {"2000 in UTC", "UTC0", file_time_of(946684800), 946684800},
        {"2000 in winter CET", "CET-1CEST,M3.5.0,M10.5.0/3", file_time_of(946684800), 946684800},
        {"2000 in summer CEST", "CET-1CEST,M3.5.0,M10.5.0/3", file_time_of(962452800), 962452800},
        {"2000 in New York", "EST5EDT,M3.2.0,M11.1.0", file_time_of(962452800), 962452800},
        {"part seconds are dropped", "UTC0", file_time_of(1000, 9999999), 1000},
        {"1970 start", "UTC0", file_time_of(0), 0},
        {"a second before 1970 is mktime's -1", "UTC0", file_time_of(-1), 0},
        {"1960", "UTC0", file_time_of(-315619200), -315619200},
        {"first 32-bit second", "UTC0", file_time_of(INT_MIN), INT_MIN},
        {"before the first 32-bit second", "UTC0", file_time_of(std::int64_t(INT_MIN) - 1), 0},
        {"last 32-bit second", "UTC0", file_time_of(INT_MAX), INT_MAX},
        {"after the last 32-bit second", "UTC0", file_time_of(std::int64_t(INT_MAX) + 1), 0},
        {"1850", "UTC0", file_time_of(year_1850), 0},
        {"1850 in Tokyo", "JST-9", file_time_of(year_1850), 0},
        {"file time zero (1601)", "UTC0", zFileTime{0}, 0},
        {"no calendar form", "UTC0", zFileTime{0x8000000000000000ull}, 0},
        {"largest tick count", "UTC0", zFileTime{~0ull}, 0},
    };
    for (const Case& c : cases) {
        // The zone must be set before the object is built, as the whole conversion happens in the
        // constructor.
        set_zone(c.zone);
        EXPECT_EQ(zTime(c.file_time).get_time(), c.time) << c.what;
    }
}
