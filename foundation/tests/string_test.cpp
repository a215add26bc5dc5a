/*
 * Exercises zString itself: how it sizes and owns its buffer, how it is built, converted,
 * compared, edited and moved, and how it turns into a data block and back. Most tests run a table
 * of inputs with expected text, and often the capacity as well, because when a buffer is kept,
 * replaced or handed over is part of the tested behavior. The invariant behind them is that a
 * string with its own buffer has a capacity above its length, with a zero byte after the text. A
 * moved-from string is the exception: its capacity is 0, yet it must read and behave as an empty
 * string. Edits with bad positions are expected to throw before the text changes.
 */
#include "foundation/string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/data_block.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "foundation/tests/test_support.h"

namespace {

using vx_test::bytes_of;
using vx_test::from_std;
using vx_test::string_error;

// Goes through the copy constructor, so the table can show that a copy gets its own capacity
// instead of the one its source had.
zString copy_of(const zString& s) {
    return zString(s);
}

// Capacity includes the terminator, so it must be strictly greater than the length. A moved-from
// string, with capacity 0, does not meet this.
void expect_terminated(const zString& s) {
    EXPECT_GT(s.capacity(), s.length());
    EXPECT_EQ(s.c_str()[s.length()], '\0');
}

}  // namespace

// ---- capacities

TEST(StringCapacity, FollowsTheRuleOrTheExactFlag) {
    struct Case {
        const char* what;
        zString text;
        zUInt32 capacity;
        zUInt32 length;
    };
    // By the rule, capacity is the next multiple of 8 strictly above the length: 7 gives 8, 8
    // gives 16. The exact flag gives length + 1 instead, and a copy goes back to the rule. Number
    // conversions reserve a fixed size that does not depend on the text they produce.
    const Case cases[] = {
        {"default", zString(), 8, 0},
        {"empty text", zString(""), 8, 0},
        {"null text", zString(static_cast<const char*>(nullptr)), 8, 0},
        {"7 characters", zString("abcdefg"), 8, 7},
        {"8 characters", zString("abcdefgh"), 16, 8},
        {"15 characters", zString("abcdefghijklmno"), 16, 15},
        {"exact 5", zString("abcde", 5, 0, true), 6, 5},
        {"exact 0", zString("", 0, 0, true), 1, 0},
        {"bytes by rule", zString("abcdefgh", 8), 16, 8},
        {"fill 8", zString('x', 8), 16, 8},
        {"fill 0", zString('x', 0), 8, 0},
        {"copy of exact", copy_of(zString("abcde", 5, 0, true)), 8, 5},
        {"from int", zString(12, zRadix(10)), 40, 2},
        {"from unsigned", zString(12u, zRadix(10)), 40, 2},
        {"from double", zString(2.5, zDigits(6)), 16, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text.capacity(), c.capacity);
        EXPECT_EQ(c.text.length(), c.length);
        expect_terminated(c.text);
    }
    EXPECT_EQ(zString::capacity_for(0), 8u);
    EXPECT_EQ(zString::capacity_for(7), 8u);
    EXPECT_EQ(zString::capacity_for(8), 16u);
    // This is the longest length the rule can serve. One more would need a capacity of 2 to the
    // power of 32, which does not fit in 32 bits.
    EXPECT_EQ(zString::capacity_for(0xFFFFFFF7u), 0xFFFFFFF8u);
}

TEST(StringCapacity, GrowsOnlyWhenTheLengthReachesIt) {
    zString s("abcdefghijklmnopqrstuvwxyz");  // capacity 32
    ASSERT_EQ(s.capacity(), 32u);
    // Assigning a string that fits copies into the existing buffer, so the capacity stays at 32
    // for two characters.
    s = zString("ab");  // shorter: keeps the buffer
    EXPECT_EQ(s.capacity(), 32u);
    EXPECT_EQ(bytes_of(s), "ab");
    s = "xyz";
    EXPECT_EQ(s.capacity(), 32u);
    s.remove(0, 2);  // shrinking never reallocates
    EXPECT_EQ(s.capacity(), 32u);

    zString t("abcdefg");  // capacity 8, one short of full
    t += 'h';              // length 8 reaches the capacity
    EXPECT_EQ(t.capacity(), 16u);
    zString u("abcdefg");
    // Assignment follows the same limit as appending: eight characters fill all 8 bytes and leave
    // no room for the terminator, so a buffer of 16 is needed.
    u = zString("abcdefgh");
    EXPECT_EQ(u.capacity(), 16u);
}

TEST(StringCapacity, SizesThatCannotBeAllocatedAreRefused) {
    static const char some[] = "x";
    EXPECT_EQ(string_error([] { zString('x', 0xFFFFFFFFu); }), 1);
    EXPECT_EQ(string_error([] { zString('x', 0xFFFFFFF8u); }), 1);
    // The source array has just two bytes, so the length has to be refused before anything is
    // copied from it.
    EXPECT_EQ(string_error([] { zString(some, 0xFFFFFFFFu, 0, true); }), 1);
    EXPECT_EQ(string_error([] { zString(some, 0xFFFFFFFFu); }), 1);
    // The formatted constructor sizes its buffer for max_length + 1, so 0xFFFFFFF7 is already too
    // large, and 0xFFFFFFFF would wrap to 0. It reports code 3, where the other constructors give
    // code 1.
    EXPECT_EQ(string_error([] { zString(0xFFFFFFFFu, "%s", "x"); }), 3);
    EXPECT_EQ(string_error([] { zString(0xFFFFFFF7u, "%s", "x"); }), 3);
    EXPECT_EQ(string_error([] { zString::capacity_for(0xFFFFFFF8u); }), 1);
}

// ---- construction

TEST(StringConstruct, FromBytesKeepsEmbeddedZeros) {
    // The length is given, so the zero bytes count as characters. Copying and assigning must then
    // go by length; stopping at a zero would leave just "a".
    zString s("a\0b\0", 4);
    EXPECT_EQ(s.length(), 4u);
    EXPECT_EQ(bytes_of(s), std::string("a\0b\0", 4));
    zString copy(s);
    EXPECT_EQ(bytes_of(copy), bytes_of(s));
    zString assigned;
    assigned = s;
    EXPECT_EQ(bytes_of(assigned), bytes_of(s));
    expect_terminated(assigned);
}

TEST(StringConstruct, AdoptsACallersBuffer) {
    char* buffer = new char[16];
    std::memcpy(buffer, "hello", 5);
    buffer[5] = '?';
    // A capacity as third argument hands the buffer over: the string keeps the pointer and later
    // frees it, so it must come from new[]. The '?' shows that the constructor writes the
    // terminator itself.
    zString s(buffer, 5, 16);
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(s.capacity(), 16u);
    EXPECT_EQ(bytes_of(s), "hello");
    expect_terminated(s);

    char* other = new char[6];
    std::memcpy(other, "world!", 6);
    // Five of the six bytes are text, so the terminator replaces the '!'.
    s.assign(other, 5, 6);  // frees the first buffer (LeakSanitizer checks)
    EXPECT_EQ(s.c_str(), other);
    EXPECT_EQ(bytes_of(s), "world");
    EXPECT_EQ(s.capacity(), 6u);
}

TEST(StringConstruct, AdoptionWithoutRoomForTheTerminatorIsRefused) {
    // A refused buffer still belongs to the caller, which is why a smart pointer holds it here. If
    // the string freed it on the way out, it would be deleted twice.
    std::unique_ptr<char[]> buffer(new char[5]);
    std::memcpy(buffer.get(), "hello", 5);
    EXPECT_EQ(string_error([&] { zString(buffer.get(), 5, 5); }), 3);
    EXPECT_EQ(string_error([&] { zString(buffer.get(), 5, 3); }), 3);
    zString keep("kept");
    // The check comes before the old buffer is released, so the string keeps its previous text.
    EXPECT_EQ(string_error([&] { keep.assign(buffer.get(), 5, 5); }), 3);
    EXPECT_EQ(bytes_of(keep), "kept");
    // A null pointer is accepted as an empty text when no length is given, but not together with a
    // length of 3.
    EXPECT_EQ(string_error([] { zString(nullptr, 3); }), 3);
}

TEST(StringConstruct, AssignForms) {
    zString s("old");
    // z_npos asks for the length to be measured, which stops at the first zero byte; the rest of
    // the literal is dropped.
    s.assign("abc\0def", z_npos);
    EXPECT_EQ(bytes_of(s), "abc");
    s.assign("abcdef", 4, 0, true);
    EXPECT_EQ(bytes_of(s), "abcd");
    EXPECT_EQ(s.capacity(), 5u);
    // Without the exact flag the capacity follows the rule again and becomes 8, even though the 5
    // bytes already held would be enough.
    s.assign("abcdef", 4);
    EXPECT_EQ(s.capacity(), 8u);
    // From its own characters.
    s.assign(s.c_str() + 1, 2);
    EXPECT_EQ(bytes_of(s), "bc");
    zString t("abcdef");
    t = t.c_str() + 2;
    EXPECT_EQ(bytes_of(t), "cdef");
    t = static_cast<const char*>(nullptr);
    EXPECT_EQ(bytes_of(t), "");
    // Self-assignment must not free or clear the buffer before reading from it.
    t = t;
    EXPECT_EQ(bytes_of(t), "");
}

TEST(StringConstruct, Fill) {
    EXPECT_EQ(bytes_of(zString('z', 3)), "zzz");
    EXPECT_EQ(bytes_of(zString('\0', 2)), std::string(2, '\0'));
}

TEST(StringConstruct, PrintfStyleCutRule) {
    struct Case {
        zUInt32 max_length;
        const char* argument;
        const char* expected;
    };
    // The buffer holds capacity_for(max_length + 1) bytes. Text that fits there with its
    // terminator is kept whole even beyond max_length; otherwise it is cut to max_length. For a
    // maximum of 4 the buffer is 8 bytes: seven characters stay, eight are cut to four. With a
    // maximum of 0 the cut leaves nothing.
    const Case cases[] = {
        {4, "abcdefghijklmnopqrst", "abcd"},  // 20 characters: cut
        {4, "abcdefg", "abcdefg"},            // 7 characters and terminator fit in 8
        {4, "abcdefgh", "abcd"},              // 8: no room for the terminator
        {4, "", ""},
        {0, "abcdefg", "abcdefg"},
        {0, "abcdefgh", ""},
        {8, "abcdefghijklmno", "abcdefghijklmno"},
        {8, "abcdefghijklmnop", "abcdefgh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + " max " + std::to_string(c.max_length));
        zString s(c.max_length, "%s", c.argument);
        EXPECT_EQ(bytes_of(s), c.expected);
        EXPECT_EQ(s.capacity(), zString::capacity_for(c.max_length + 1));
        expect_terminated(s);
    }
    EXPECT_EQ(bytes_of(zString(80, "%s::%s - %d", "zList", "get", 42)), "zList::get - 42");
}

TEST(StringConstruct, FromIntAsTheClassicConversion) {
    struct Case {
        int value;
        int radix;
        const char* expected;
    };
    // A minus sign appears in radix 10 only. In the other radixes a negative value is written as
    // its unsigned 32-bit pattern, so -1 gives eight f digits in radix 16 and 32 ones in radix 2,
    // the longest result here.
    const Case cases[] = {
        {0, 10, "0"},
        {-123, 10, "-123"},
        {INT_MAX, 10, "2147483647"},
        {INT_MIN, 10, "-2147483648"},
        {255, 16, "ff"},
        {-1, 16, "ffffffff"},
        {-1, 2, "11111111111111111111111111111111"},
        {INT_MIN, 8, "20000000000"},
        {35, 36, "z"},
        {5, 2, "101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        zString s(c.value, zRadix(c.radix));
        EXPECT_EQ(bytes_of(s), c.expected);
        EXPECT_EQ(s.capacity(), 40u);
    }
    // Valid radixes are 2 to 36, the upper limit being ten digits plus 26 letters. The unsigned
    // constructor refuses the same values.
    for (int radix : {-1, 0, 1, 37}) {
        EXPECT_EQ(string_error([=] { zString(1, zRadix(radix)); }), 3) << radix;
        EXPECT_EQ(string_error([=] { zString(1u, zRadix(radix)); }), 3) << radix;
    }
}

TEST(StringConstruct, FromUnsigned) {
    struct Case {
        zUInt32 value;
        int radix;
        const char* expected;
    };
    // Unsigned values never get a sign, so 0x80000000 prints as 2147483648. 1295 is 36 * 36 - 1,
    // the largest number with two digits in radix 36.
    const Case cases[] = {
        {0, 2, "0"},
        {0xFFFFFFFFu, 10, "4294967295"},
        {0xFFFFFFFFu, 16, "ffffffff"},
        {0x80000000u, 10, "2147483648"},
        {1295, 36, "zz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes_of(zString(c.value, zRadix(c.radix))), c.expected);
    }
}

TEST(StringConstruct, FromDouble) {
    struct Case {
        double value;
        int digits;
        const char* expected;
    };
    // The digits are significant digits, as in printf's %g, and ".0" is added when the result has
    // neither a point nor an exponent. 2.5 with one digit is a tie that rounds to the even 2 and
    // becomes "2.0". Zero digits act like one.
    const Case cases[] = {
        {2.5, 6, "2.5"},
        {3.0, 6, "3.0"},
        {-3.0, 6, "-3.0"},
        {0.0, 6, "0.0"},
        {0.1, 6, "0.1"},
        {123456.0, 6, "123456.0"},
        {1234567.0, 6, "1.23457e+06"},
        {1e100, 6, "1e+100"},
        {3.14159265, 3, "3.14"},
        {2.5, 1, "2.0"},
        {7.0, 0, "7.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        zString s(c.value, zDigits(c.digits));
        EXPECT_EQ(bytes_of(s), c.expected);
        // The capacity is the digit count plus 10, not rounded to a multiple of 8: three digits
        // give 13.
        EXPECT_EQ(s.capacity(), zUInt32(c.digits + 10));
    }
    // Infinity has no point either, but must not get the ".0".
    EXPECT_EQ(bytes_of(zString(1.0 / 0.0, zDigits(6))), "inf");
}

TEST(StringConstruct, JoinsACollectionsTexts) {
    zString a("a"), b("b"), empty(""), c("c");
    struct Case {
        std::vector<zObjectBase*> elements;
        const char* separator;
        const char* expected;
    };
    // The test for a separator looks at the text built so far, not at the element's index. In
    // "a--c" the text is no longer empty when the empty element arrives, so both separators are
    // written.
    const Case cases[] = {
        {{}, ", ", ""},
        {{&a}, ", ", "a"},
        {{&a, &b, &c}, ", ", "a, b, c"},
        {{&empty, &b}, "-", "b"},  // no separator while the text is still empty
        {{&a, &empty, &c}, "-", "a--c"},
        {{&a, &b}, "", "ab"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.expected);
        zDynamicArray array;
        // The array is given pointers to the local strings above and must not delete them; they
        // are used again by the later cases.
        for (zObjectBase* element : test.elements) array.add(element);
        EXPECT_EQ(bytes_of(zString(array, zString(test.separator))), test.expected);
    }
}

// ---- comparison

TEST(StringCompare, ByUnsignedBytesThenLength) {
    struct Case {
        std::string a;
        std::string b;
        int expected;
    };
    // Bytes compare as unsigned: 0xE9 is 233 and sorts after 'z', 122, while as a signed char it
    // would be negative. If one text is a prefix of the other, the shorter comes first. Zero bytes
    // are ordinary characters here.
    const Case cases[] = {
        {"abc", "abd", -1},
        {"abc", "ab", 1},
        {"ab", "abc", -1},
        {"abc", "abc", 0},
        {"", "", 0},
        {"", "a", -1},
        {"\xe9", "z", 1},  // unsigned bytes
        {std::string("ab\0", 3), "ab", 1},
        {std::string("ab\0c", 4), std::string("ab\0d", 4), -1},
        {std::string("a\0", 2), std::string("a\0", 2), 0},
        {"B", "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        zString a = from_std(c.a), b = from_std(c.b);
        EXPECT_EQ(a.compare(b), c.expected);
        // The result is exactly -1, 0 or 1, so swapping the operands must just flip the sign.
        EXPECT_EQ(b.compare(a), -c.expected);
        EXPECT_EQ(a.compare_text(b), c.expected);
        // The casts make the right operand a plain zObjectBase, as when objects of mixed classes
        // are sorted. These operators must agree with compare() and with the comparisons of two
        // strings below.
        EXPECT_EQ(a < static_cast<const zObjectBase&>(b), c.expected < 0);
        EXPECT_EQ(b<static_cast<const zObjectBase&>(a), c.expected> 0);
        EXPECT_EQ(a == static_cast<const zObjectBase&>(b), c.expected == 0);
        EXPECT_EQ(a == b, c.expected == 0);
        EXPECT_EQ(a != b, c.expected != 0);
    }
}

TEST(StringCompare, OtherClassesOrderByClassId) {
    zString s("abc");
    zBoyerMoore higher(zString("x"), false);  // class id 11
    zDataBlock lower;                         // class id 8
    // For different classes the contents play no part: the string has id 10, so it sorts below 11
    // and above 8.
    EXPECT_EQ(s.compare(higher), -1);
    EXPECT_EQ(s.compare(lower), 1);
    EXPECT_TRUE(s < static_cast<const zObjectBase&>(higher));
    EXPECT_FALSE(s < static_cast<const zObjectBase&>(lower));
    EXPECT_FALSE(s == static_cast<const zObjectBase&>(lower));
    EXPECT_EQ(s.compare(s), 0);
    EXPECT_FALSE(s < static_cast<const zObjectBase&>(s));
}

TEST(StringCompare, CaseInsensitiveFoldsOnlyAtoZ) {
    struct Case {
        const char* a;
        const char* b;
        int sensitive;
        int insensitive;
    };
    // Folding goes to lower case. '_' is 95, above 'A' at 65 but below 'a' at 97, so its order
    // flips; folding to upper case would not flip it.
    const Case cases[] = {
        {"ABC", "abc", -1, 0},     {"abc", "ABD", 1, -1},
        {"_", "A", 1, -1},  // '_' lies between the capitals and the small letters
        {"Zebra", "apple", -1, 1}, {"\xc9", "\xe9", -1, -1},  // no folding beyond A-Z
        {"ab", "AB", 1, 0},        {"AB", "abc", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(zString(c.a).compare_text(zString(c.b), false), c.sensitive);
        EXPECT_EQ(zString(c.a).compare_text(zString(c.b), true), c.insensitive);
    }
}

// Strings with zero bytes sort consistently, so a sorted array can be
// binary-searched for each of them.
TEST(StringCompare, ConsistentOrderAllowsBinarySearch) {
    std::mt19937 random(7);
    std::vector<zString> texts;
    for (int i = 0; i < 300; ++i) {
        // Up to four characters from three letters allow 1 + 3 + 9 + 27 + 81 = 121 different
        // texts, so 300 draws are certain to contain duplicates.
        std::string s(random() % 5, 'a');
        for (char& ch : s) ch = "\0ab"[random() % 3];
        texts.push_back(from_std(s));
    }
    auto less = [](const zString& x, const zString& y) {
        return x < static_cast<const zObjectBase&>(y);
    };
    std::sort(texts.begin(), texts.end(), less);
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        int order = texts[i].compare(texts[i + 1]);
        EXPECT_LE(order, 0);
        // An order of 0 must mean equal texts. If compare() stopped at a zero byte, "a" followed
        // by a zero and 'b' would tie with "a" without being equal to it, and the search below
        // could stop at the wrong string.
        EXPECT_EQ(order == 0, texts[i] == texts[i + 1]);
    }
    for (const zString& probe : texts) {
        auto found = std::lower_bound(texts.begin(), texts.end(), probe, less);
        // Fatal on purpose: the next line dereferences the iterator.
        ASSERT_NE(found, texts.end());
        EXPECT_TRUE(*found == probe) << bytes_of(probe).size();
    }
}

// ---- editing

TEST(StringEdit, AppendAndCharacters) {
    zString s("ab");
    s += zString("cd");
    s.append(zString(""));
    EXPECT_EQ(bytes_of(s), "abcd");
    // A zero character is not embedded, unlike one that comes in through a constructor with a
    // length.
    s += '\0';  // changes nothing
    EXPECT_EQ(bytes_of(s), "abcd");
    s += 'e';
    EXPECT_EQ(bytes_of(s), "abcde");
    expect_terminated(s);
}

TEST(StringEdit, AppendOrInsertIntoItself) {
    zString s("abc");  // capacity 8: the doubled text fits without growing
    // The length being added is also the length being changed, so it has to be fixed before
    // copying starts. 3 + 3 = 6 characters stay below the capacity of 8.
    s += s;
    EXPECT_EQ(bytes_of(s), "abcabc");
    EXPECT_EQ(s.capacity(), 8u);
    // Twelve characters need 16 bytes, so the buffer is replaced while it is still the source. The
    // old one must live until both halves are copied.
    s.append(s);  // now it has to grow
    EXPECT_EQ(bytes_of(s), "abcabcabcabc");
    EXPECT_EQ(s.capacity(), 16u);

    zString t("xyz");
    // The insertion point splits the source itself: 'x', then the old "xyz", then the shifted
    // "yz". Opening the gap first and then reading the source in place would pick up shifted
    // characters.
    t.insert(t, 1);
    EXPECT_EQ(bytes_of(t), "xxyzyz");
    zString u("0123456");
    // Inserting at the length while growing combines both hazards: 14 characters no longer fit in
    // the 8 bytes.
    u.insert(u, 7);
    EXPECT_EQ(bytes_of(u), "01234560123456");
    expect_terminated(u);
}

TEST(StringEdit, Insert) {
    struct Case {
        const char* text;
        const char* inserted;
        zUInt32 position;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", "XY", 0, "XYabc"},
        {"abc", "XY", 1, "aXYbc"},
        {"abc", "XY", 3, "abcXY"},  // at the length: appends
        {"", "XY", 0, "XY"},
        {"abc", "", 2, "abc"},
        {"abcdef", "0123456789", 3, "abc0123456789def"},
    };
    for (const Case& c : cases) {
        zString s(c.text);
        s.insert(zString(c.inserted), c.position);
        EXPECT_EQ(bytes_of(s), c.expected);
        expect_terminated(s);
    }
    zString s("abc");
    // A position equal to the length appends, so the first invalid one is 4. The text must be
    // unchanged after the throw.
    EXPECT_EQ(string_error([&] { s.insert(zString("x"), 4); }), 3);
    EXPECT_EQ(bytes_of(s), "abc");
}

TEST(StringEdit, Remove) {
    struct Case {
        const char* text;
        zUInt32 position;
        zUInt32 count;
        const char* expected;  // null: throws code 3
    };
    // Position plus count must not exceed the length. Position 6 with count 0 is therefore fine,
    // while 4 with 3 is one too many. z_npos does not mean "to the end" here and throws.
    const Case cases[] = {{"abcdef", 1, 2, "adef"},   {"abcdef", 0, 6, ""},
                          {"abcdef", 6, 0, "abcdef"}, {"abcdef", 4, 2, "abcd"},
                          {"abcdef", 4, 3, nullptr},  {"abcdef", 7, 0, nullptr},
                          {"abc", 1, z_npos, nullptr}};
    for (const Case& c : cases) {
        zString s(c.text);
        if (c.expected == nullptr) {
            EXPECT_EQ(string_error([&] { s.remove(c.position, c.count); }), 3);
            EXPECT_EQ(bytes_of(s), c.text);
        } else {
            s.remove(c.position, c.count);
            EXPECT_EQ(bytes_of(s), c.expected);
            expect_terminated(s);
        }
    }
}

TEST(StringEdit, Overwrite) {
    struct Case {
        const char* text;
        const char* source;
        zUInt32 position;
        zUInt32 count;
        zUInt32 offset;
        const char* expected;  // null: throws code 3
    };
    // count and offset choose part of the source: with count 1 and offset 2, "XYZ" supplies just
    // 'Z'. z_npos takes the rest of the source. Offset plus count must stay within the source, so
    // 1 with 3 throws, and the position may be at most the length of the target.
    const Case cases[] = {
        {"abcdef", "XY", 1, z_npos, 0, "aXYdef"},
        {"abcdef", "XYZ", 1, 1, 2, "aZcdef"},
        {"abcdef", "XYZ", 5, z_npos, 0, "abcdeXYZ"},  // runs past the end: extends
        {"abc", "XYZ", 3, 2, 1, "abcYZ"},
        {"abcdef", "XYZ", 0, 0, 2, "abcdef"},
        {"abc", "", 0, 0, 0, nullptr},  // an empty source always throws
        {"abc", "XYZ", 0, 1, 3, nullptr},
        {"abc", "XYZ", 0, 3, 1, nullptr},
        {"abc", "XYZ", 4, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " <- " + c.source);
        zString s(c.text);
        if (c.expected == nullptr) {
            EXPECT_EQ(string_error(
                          [&] { s.overwrite(zString(c.source), c.position, c.count, c.offset); }),
                      3);
            EXPECT_EQ(bytes_of(s), c.text);
        } else {
            s.overwrite(zString(c.source), c.position, c.count, c.offset);
            EXPECT_EQ(bytes_of(s), c.expected);
            expect_terminated(s);
        }
    }
    zString self("abcdefg");
    // Copies "bcde", the four characters from index 1, over index 5 onward. The result has 9
    // characters and outgrows the 8 bytes, so the source has to stay readable while the buffer is
    // replaced.
    self.overwrite(self, 5, 4, 1);
    EXPECT_EQ(bytes_of(self), "abcdebcde");
}

TEST(StringEdit, PlusOperators) {
    EXPECT_EQ(bytes_of(zString("ab") + zString("cd")), "abcd");
    EXPECT_EQ(bytes_of(zString("") + zString("")), "");
    // Formatted as "%s%s": each operand counts up to its first zero byte.
    EXPECT_EQ(bytes_of(zString("a\0b", 3) + zString("c\0d", 3)), "ac");
    EXPECT_EQ(bytes_of(zString("ab") + 'c'), "abc");
    // As with +=, a zero character adds nothing.
    EXPECT_EQ(bytes_of(zString("ab") + '\0'), "ab");
}

// ---- reading

TEST(StringRead, SubstringRightAndLower) {
    zString s("Hello World");
    EXPECT_EQ(bytes_of(s.substring(6)), "World");
    EXPECT_EQ(bytes_of(s.substring(0, 5)), "Hello");
    EXPECT_EQ(bytes_of(s.substring(10, 1)), "d");
    EXPECT_EQ(bytes_of(s.substring(3, 0)), "");
    EXPECT_EQ(bytes_of(zString().substring(5, 9)), "");  // empty: no checks
    // The start must be a real index here: 11 is the length and throws, although insert and remove
    // accept it as a position. In the next call 5 + 7 passes the end by one.
    EXPECT_EQ(string_error([&] { s.substring(11); }), 3);
    EXPECT_EQ(string_error([&] { s.substring(5, 7); }), 3);
    EXPECT_EQ(bytes_of(s.right(5)), "World");
    EXPECT_EQ(bytes_of(s.right(0)), "");
    EXPECT_EQ(bytes_of(s.right(11)), "Hello World");
    EXPECT_EQ(string_error([&] { s.right(12); }), 3);
    // '@' and '[' are the direct neighbors of 'A' and 'Z', so they catch a range that is off by
    // one. The byte 0xC9 stays as it is.
    EXPECT_EQ(bytes_of(zString("AbZ@[\xc9").to_lower()), "abz@[\xc9");
}

TEST(StringRead, ToInt) {
    struct Case {
        const char* text;
        zUInt32 position;
        int radix;
        int value;
        zUInt32 end;
    };
    // The end is an index into the whole text, not counted from the position: "ab12" read from 2
    // ends at 4. Without digits both results are 0. A value out of range is clamped, but its
    // digits are still consumed. "ffffffff" in radix 16 is therefore INT_MAX, not the -1 that
    // formats to the same text.
    const Case cases[] = {
        {"123", 0, 10, 123, 3},
        {"  -42x", 0, 10, -42, 5},
        {"ab12", 2, 10, 12, 4},
        {"ff", 0, 16, 255, 2},
        {"0x1A", 0, 16, 26, 4},
        {"z", 0, 36, 35, 1},
        {"101", 0, 2, 5, 3},
        {"abc", 0, 10, 0, 0},
        {"", 0, 10, 0, 0},
        {"2147483647", 0, 10, INT_MAX, 10},
        {"2147483648", 0, 10, INT_MAX, 10},
        {"-2147483648", 0, 10, INT_MIN, 11},
        {"-2147483649", 0, 10, INT_MIN, 11},
        {"99999999999999999999", 0, 10, INT_MAX, 20},
        {"ffffffff", 0, 16, INT_MAX, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zUInt32 end = 99;
        EXPECT_EQ(zString(c.text).to_int(c.position, &end, c.radix), c.value);
        EXPECT_EQ(end, c.end);
    }
    zString s("12");
    for (int radix : {0, 1, 37, 38}) {
        EXPECT_EQ(string_error([&] { s.to_int(0, nullptr, radix); }), 3) << radix;
        EXPECT_EQ(string_error([&] { s.to_uint(0, nullptr, radix); }), 3) << radix;
    }
    // A position equal to the length is valid and reads an empty rest, giving 0; one more throws.
    EXPECT_EQ(string_error([&] { s.to_int(3); }), 3);
    EXPECT_EQ(s.to_int(2), 0);
}

TEST(StringRead, ToUintAsA32BitConversion) {
    struct Case {
        const char* text;
        int radix;
        zUInt32 value;
        zUInt32 end;
    };
    // A minus sign negates modulo 2 to the power of 32, so -2 gives 0xFFFFFFFE and -4294967295
    // gives 1. A magnitude above 32 bits gives the maximum, whatever the sign. The 20-digit case
    // would wrap to 1 in a 64-bit conversion, so the magnitude must be checked before negating.
    const Case cases[] = {
        {"42", 10, 42, 2},
        {"  +7", 10, 7, 4},
        {"4294967295", 10, 0xFFFFFFFFu, 10},
        {"4294967296", 10, 0xFFFFFFFFu, 10},
        {"99999999999999999999999", 10, 0xFFFFFFFFu, 23},
        {"-1", 10, 0xFFFFFFFFu, 2},
        {"-2", 10, 0xFFFFFFFEu, 2},
        {"-4294967295", 10, 1u, 11},
        {"-4294967296", 10, 0xFFFFFFFFu, 11},
        {"-18446744073709551615", 10, 0xFFFFFFFFu, 21},
        {"-99999999999999999999999", 10, 0xFFFFFFFFu, 24},
        {"-0", 10, 0u, 2},
        {"-x", 10, 0u, 0},
        {"FFFFFFFF", 16, 0xFFFFFFFFu, 8},
        {"-10", 16, 0xFFFFFFF0u, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zUInt32 end = 99;
        EXPECT_EQ(zString(c.text).to_uint(0, &end, c.radix), c.value);
        EXPECT_EQ(end, c.end);
    }
    EXPECT_EQ(string_error([] { zString("1").to_uint(2); }), 3);
}

TEST(StringRead, ToDouble) {
    zUInt32 end = 0;
    EXPECT_DOUBLE_EQ(zString("2.5x").to_double(0, &end), 2.5);
    EXPECT_EQ(end, 3u);
    // Leading blanks after the position are skipped, and the end again counts from the start of
    // the text, so it is 8 and not 6.
    EXPECT_DOUBLE_EQ(zString("v=  -1e3").to_double(2, &end), -1000.0);
    EXPECT_EQ(end, 8u);
    EXPECT_DOUBLE_EQ(zString("x").to_double(0, &end), 0.0);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(string_error([] { zString("1").to_double(2); }), 3);
}

// ---- moves

TEST(StringMove, ConstructionTakesTheBufferOver) {
    static_assert(std::is_nothrow_move_constructible_v<zString>);
    static_assert(std::is_nothrow_move_assignable_v<zString>);
    zString source("a text longer than one step");
    const char* bytes = source.c_str();
    const zUInt32 capacity = source.capacity();
    zString moved(std::move(source));
    // An equal pointer proves that the buffer was handed over and not copied.
    EXPECT_EQ(moved.c_str(), bytes);
    EXPECT_EQ(moved.capacity(), capacity);
    EXPECT_EQ(bytes_of(moved), "a text longer than one step");
    EXPECT_EQ(bytes_of(source), "");
    // The source owns no buffer now, with capacity 0, yet c_str() must still lead to a readable
    // zero byte.
    EXPECT_EQ(source.c_str()[0], 0);
    EXPECT_EQ(source.capacity(), 0u);
}

TEST(StringMove, AssignmentTakesTheBufferOnlyWhereACopyWouldReallocate) {
    struct Case {
        const char* target;
        const char* source;
        bool takes_buffer;
    };
    // The buffer changes hands when the source's length reaches the target's capacity. "abcdefgh"
    // holds 16 bytes, so seven characters are copied into it and the target keeps its own buffer.
    const Case cases[] = {
        {"short", "a text that does not fit the target", true},
        {"abcdefg", "abcdefgh", true},  // length 8 reaches capacity 8
        {"a target text long enough", "fits", false},
        {"abcdefgh", "abcdefg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        zString target(c.target);
        zString source(c.source);
        const char* own = target.c_str();
        const zUInt32 own_capacity = target.capacity();
        const char* theirs = source.c_str();
        const zUInt32 their_capacity = source.capacity();
        target = std::move(source);
        EXPECT_EQ(bytes_of(target), c.source);
        EXPECT_EQ(target.c_str(), c.takes_buffer ? theirs : own);
        EXPECT_EQ(target.capacity(), c.takes_buffer ? their_capacity : own_capacity);
        // The source ends up empty with capacity 0 in both cases, even where its characters were
        // merely copied.
        EXPECT_TRUE(source.is_empty());
        EXPECT_EQ(source.capacity(), 0u);
        source = "again";
        EXPECT_EQ(bytes_of(source), "again");
    }
    // Into a moved-from string, and from one.
    zString source("moved text");
    zString first(std::move(source));
    const char* bytes = first.c_str();
    // The target has capacity 0 after the first move, so any text reaches it and the buffer
    // travels back unchanged.
    source = std::move(first);
    EXPECT_EQ(source.c_str(), bytes);
    zString empty(std::move(first));
    EXPECT_TRUE(empty.is_empty());
    // Moving from a string that has no buffer must still clear the target, which holds "moved
    // text" until now.
    source = std::move(empty);
    EXPECT_TRUE(source.is_empty());
}

TEST(StringMove, SelfMoveKeepsTheText) {
    zString text("kept");
    const char* bytes = text.c_str();
    zString& alias = text;
    // A move empties its source, so without a check for the same object the text would be lost
    // here.
    text = std::move(alias);
    EXPECT_EQ(text.c_str(), bytes);
    EXPECT_EQ(bytes_of(text), "kept");
}

TEST(StringMove, MovedFromStringIsAnEmptyStringInEveryUse) {
    using Edit = std::function<void(zString&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::string text;
    };
    // Every edit starts from a string with no buffer. Those that add text must allocate one first,
    // and those that add nothing must still leave a readable terminator.
    const Case cases[] = {
        {"nothing", [](zString&) {}, ""},
        {"append", [](zString& s) { s.append(zString("ab")); }, "ab"},
        {"append empty", [](zString& s) { s += zString(); }, ""},
        {"character", [](zString& s) { s += 'x'; }, "x"},
        {"insert", [](zString& s) { s.insert(zString("in"), 0); }, "in"},
        {"insert empty", [](zString& s) { s.insert(zString(), 0); }, ""},
        {"remove nothing", [](zString& s) { s.remove(0, 0); }, ""},
        {"copy assignment", [](zString& s) { s = zString("copied"); }, "copied"},
        {"empty copy assignment", [](zString& s) { s = static_cast<const zString&>(zString()); },
         ""},
        {"text assignment", [](zString& s) { s = "text"; }, "text"},
        {"empty text assignment", [](zString& s) { s = ""; }, ""},
        {"assign bytes", [](zString& s) { s.assign("a\0b", 3); }, std::string("a\0b", 3)},
        {"replace", [](zString& s) { EXPECT_EQ(s.replace(zString("a"), zString("b")), 0u); }, ""},
        {"remove match", [](zString& s) { EXPECT_FALSE(s.remove_match(zString("a"), 1)); }, ""},
        {"overwrite", [](zString& s) { s.overwrite(zString("over"), 0); }, "over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zString source("gone");
        zString taken(std::move(source));
        c.edit(source);
        EXPECT_EQ(bytes_of(source), c.text);
        EXPECT_EQ(source.c_str()[source.length()], 0);
        // The other string now owns the old buffer, so an edit of the source that still wrote
        // there would show up here.
        EXPECT_EQ(bytes_of(taken), "gone");
    }

    zString source("gone");
    zString taken(std::move(source));
    EXPECT_TRUE(source == zString());
    EXPECT_EQ(source.compare(zString("a")), -1);
    EXPECT_EQ(zString("a").compare_text(source), 1);
    EXPECT_FALSE(source.find(zString("a"), 1, nullptr));
    EXPECT_EQ(bytes_of(zString(source)), "");
    // A copy does not inherit the missing buffer: it gets the regular capacity for an empty text.
    EXPECT_EQ(zString(source).capacity(), 8u);
    EXPECT_EQ(bytes_of(source.to_lower()), "");
    EXPECT_EQ(bytes_of(source.substring(0)), "");
    EXPECT_EQ(bytes_of(source + zString("b")), "b");
    // Just the two header words, 4 bytes each, with no text after them.
    EXPECT_EQ(source.to_data_block().get_size(), 8u);
    // Splitting an empty text gives one empty piece. The smart pointer frees the array alone, so
    // the piece is deleted by hand.
    std::unique_ptr<zDynamicArray> pieces(source.split_new(zString(",")));
    ASSERT_EQ(pieces->length(), 1u);
    EXPECT_TRUE(static_cast<zString&>(*pieces->get(0)).is_empty());
    delete pieces->get(0);
    // Having no buffer does not skip the checks: one character is more than an empty text has.
    EXPECT_EQ(string_error([&] { source.remove(0, 1); }), 3);
    EXPECT_EQ(string_error([&] { source.right(1); }), 3);
}

TEST(StringMove, GrowingVectorsMoveTheirStrings) {
    // Without a nothrow move the vector would copy every string on each growth.
    std::vector<zString> texts;
    // The addresses noted here must still hold after the vector has grown several times; a copied
    // string would have a new buffer.
    std::vector<const char*> buffers;
    for (int i = 0; i < 40; ++i) {
        texts.emplace_back(zString(40, "text number %d", i));
        buffers.push_back(texts.back().c_str());
    }
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(texts[i].c_str(), buffers[i]) << i;
        EXPECT_EQ(bytes_of(texts[i]), "text number " + std::to_string(i));
    }
}

// ---- object operations and block form

TEST(StringObject, ClassAndCopies) {
    zString s("text");
    EXPECT_EQ(s.get_class_id(), 10);
    EXPECT_EQ(bytes_of(s.get_class_name()), "zString");
    EXPECT_TRUE(s.is_kind_of(3));
    EXPECT_EQ(bytes_of(s.to_string()), "text");
    // As with the matcher, 1 asks for a copy and 0 for an empty object of the same class, both
    // owned by the caller.
    std::unique_ptr<zObjectBase> copy(s.new_instance(1));
    ASSERT_EQ(copy->get_class_id(), 10);
    EXPECT_TRUE(static_cast<zString&>(*copy) == s);
    std::unique_ptr<zObjectBase> fresh(s.new_instance(0));
    EXPECT_EQ(static_cast<zString&>(*fresh).length(), 0u);
}

TEST(StringBlock, BytesOfTheBlockForm) {
    struct Case {
        zString text;
        std::vector<unsigned char> bytes;
    };
    // The block begins with two little-endian 32-bit words: the total size, header included, and
    // the class id, 10. "abc" gives 8 + 3 = 11, or 0x0B. The characters follow without a
    // terminator, so a zero byte in the text survives.
    const Case cases[] = {
        {zString("abc"), {0x0B, 0, 0, 0, 0x0A, 0, 0, 0, 'a', 'b', 'c'}},
        {zString(), {0x08, 0, 0, 0, 0x0A, 0, 0, 0}},
        {zString("a\0b", 3), {0x0B, 0, 0, 0, 0x0A, 0, 0, 0, 'a', 0, 'b'}},
    };
    for (const Case& c : cases) {
        zDataBlock block = c.text.to_data_block();
        ASSERT_EQ(block.get_size(), c.bytes.size());
        EXPECT_EQ(
            std::vector<unsigned char>(block.get_buffer(), block.get_buffer() + block.get_size()),
            c.bytes);
        bool converted = false;
        // The class id in the block decides what is built, so it is checked before the cast below.
        // The caller owns the new object.
        std::unique_ptr<zObjectBase> back(block.to_object_new(&converted));
        EXPECT_TRUE(converted);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->get_class_id(), 10);
        EXPECT_EQ(bytes_of(static_cast<zString&>(*back)), bytes_of(c.text));
    }
}

TEST(StringBlock, DamagedSizeWordIsRefused) {
    // The true size is 11. 0, 4 and 7 are smaller than the 8-byte header, where subtracting the
    // header would wrap around, and 12 reaches one byte past the data.
    for (zUInt32 bad_size : {0u, 4u, 7u, 12u}) {
        unsigned char bytes[11] = {0x0B, 0, 0, 0, 0x0A, 0, 0, 0, 'a', 'b', 'c'};
        zDataBlock block(bytes, sizeof bytes);  // a view over the bytes
        // Damage the size word behind the block's back, as a hostile file could.
        bytes[0] = static_cast<unsigned char>(bad_size);
        bool converted = false;
        EXPECT_EQ(string_error([&] { delete block.to_object_new(&converted); }), 3) << bad_size;
    }
}
