/*
 * Exercises the rectangle, area and point value classes through their public interface:
 * containment, ordering, text, data blocks, copying and class identity. The tests are mostly
 * tables of cases run in a loop, so one failing row does not hide the rest. Expected blocks are
 * spelled out as raw little-endian words instead of being produced by the classes under test, so a
 * mistake shared by writer and reader still shows. There is no fixture and no shared mutable
 * state, so the order of the tests does not matter.
 */
#include "windows/geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"
#include "foundation/values.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Passes the length explicitly, so a zero byte inside the text shows up as a difference instead of
// cutting the comparison short.
std::string text_of(const zString& s) {
    return std::string(s.c_str(), s.length());
}

// Copies the block's own size in bytes, header words included, so that the two header fields are
// compared along with the payload.
Bytes bytes_of(const zDataBlock& block) {
    return Bytes(block.get_buffer(), block.get_buffer() + block.get_size());
}

// Little-endian 32-bit words, written out by hand.
Bytes words(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (std::uint32_t v : values) {
        // The cast keeps the low eight bits and each shift brings the next byte down: 0x01020304
        // goes out as 04 03 02 01.
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v >> 16));
        out.push_back(static_cast<unsigned char>(v >> 24));
    }
    return out;
}

// A block as it arrives from outside: exactly these bytes.
zDataBlock block_from(const Bytes& bytes) {
    // The length handed over is that of the vector, not the size word inside the bytes, so a test
    // can pass a buffer that is longer than the block claims to be.
    return zDataBlock(bytes.data(), false, static_cast<zUInt32>(bytes.size()), false);
}

// Uses EXPECT rather than ASSERT, so that one wrong edge does not keep the other three from being
// reported.
void expect_edges(const zRectangle& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.get_left(), left);
    EXPECT_EQ(r.get_top(), top);
    EXPECT_EQ(r.get_right(), right);
    EXPECT_EQ(r.get_bottom(), bottom);
}

// The rows one pixel past an edge (641, 481, -1) pin the comparisons as inclusive. The INT_MIN and
// INT_MAX rows would catch a version that subtracts coordinates and overflows.
TEST(GeometryRectangle, ContainsIncludesAllFourEdges) {
    const zRectangle r(0, 0, 640, 480);
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        {0, 0, true},
        {640, 480, true},
        {640, 0, true},
        {0, 480, true},
        {320, 240, true},
        {641, 480, false},
        {640, 481, false},
        {-1, 0, false},
        {0, -1, false},
        {INT_MAX, 0, false},
        {INT_MIN, INT_MIN, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // An inverted rectangle contains nothing, not even its corners.
    const zRectangle inverted(10, 10, 0, 0);
    // With left 10 and right 0 no x can meet both 10 <= x and x <= 0. The point (10, 10) passes
    // the left test and fails the right one, and (0, 0) does the reverse.
    EXPECT_FALSE(inverted.contains(10, 10));
    EXPECT_FALSE(inverted.contains(0, 0));
    EXPECT_FALSE(inverted.contains(5, 5));
}

// Sizes are plain differences, 630 - (-10) = 640, although contains() accepts 641 columns of this
// rectangle because it counts both edges.
TEST(GeometryRectangle, SizeFromEdges) {
    const zRectangle r(-10, 20, 630, 500);
    EXPECT_EQ(r.get_width(), 640);
    EXPECT_EQ(r.get_height(), 480);
}

// Left decides first and top only breaks a tie. The extreme row compares INT_MIN with INT_MAX,
// where ordering by subtraction would overflow and could give the wrong sign.
TEST(GeometryRectangle, ComparesByClassIdThenLeftThenTop) {
    struct Case {
        const char* name;
        zRectangle a, b;
        int order;  // compare(a, b)
    } cases[] = {
        {"right and bottom take no part", {0, 0, 10, 10}, {0, 0, 20, 20}, 0},
        {"identical", {5, -5, 7, 9}, {5, -5, 7, 9}, 0},
        {"left smaller", {-1, 0, 0, 0}, {0, 0, 0, 0}, -1},
        {"left larger", {3, 0, 0, 0}, {2, 0, 0, 0}, 1},
        {"left before top", {1, 100, 0, 0}, {2, 0, 0, 0}, -1},
        {"top decides on equal left", {4, -3, 0, 0}, {4, 2, 0, 0}, -1},
        {"top larger", {4, 8, 0, 0}, {4, 7, 0, 0}, 1},
        {"extreme values", {INT_MIN, 0, 0, 0}, {INT_MAX, 0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.compare(c.b), c.order) << c.name;
        // Swapping the operands must negate the answer exactly, as ordered containers and sorts
        // depend on the two directions agreeing.
        EXPECT_EQ(c.b.compare(c.a), -c.order) << c.name;
        EXPECT_EQ(c.a == c.b, c.order == 0) << c.name;
        EXPECT_EQ(c.a != c.b, c.order != 0) << c.name;
        EXPECT_EQ(c.a < c.b, c.order < 0) << c.name;
        EXPECT_EQ(c.b<c.a, c.order> 0) << c.name;
    }
}

// The class id is compared before any edge, so the zeros in these objects play no part: 166 lies
// above 89 and below 185.
TEST(GeometryRectangle, OrdersAgainstOtherClassesByClassId) {
    const zRectangle r(0, 0, 0, 0);
    const zArea area(0, 0);   // class id 89
    const zInteger above(0);  // class id 185
    EXPECT_EQ(r.compare(area), 1);
    EXPECT_EQ(r.compare(above), -1);
    EXPECT_FALSE(r == area);
    EXPECT_FALSE(r < area);
    EXPECT_TRUE(r < above);
}

// Neither class declares a comparison of its own, so the inherited one applies and two objects
// with equal fields still differ. For distinct objects only a non-zero answer is required, since
// its sign is not fixed here.
TEST(GeometryValues, AreaAndPointCompareByIdentity) {
    const zArea a(640, 480), b(640, 480);
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.compare(a), 0);
    EXPECT_NE(a.compare(b), 0);
    const zPoint2d p(3, -4), q(3, -4);
    EXPECT_TRUE(p == p);
    EXPECT_FALSE(p == q);
    EXPECT_NE(p.compare(q), 0);
    // Different classes order by class id: point (25) before area (89).
    EXPECT_EQ(p.compare(a), -1);
    EXPECT_EQ(a.compare(p), 1);
}

// The rectangle puts a space after each comma while the area and the point do not. The texts are
// compared exactly, so this difference is part of the contract.
TEST(GeometryValues, TextForms) {
    struct Case {
        std::shared_ptr<zObjectBase> object;
        const char* text;
    } cases[] = {
        {std::make_shared<zRectangle>(0, 0, 640, 480), "zRectangle(0, 0, 640, 480)"},
        {std::make_shared<zRectangle>(-1, -2, 3, 4), "zRectangle(-1, -2, 3, 4)"},
        {std::make_shared<zRectangle>(INT_MIN, INT_MIN, INT_MIN, INT_MIN),
         "zRectangle(-2147483648, -2147483648, -2147483648, -2147483648)"},
        {std::make_shared<zRectangle>(), "zRectangle(0, 0, 0, 0)"},
        {std::make_shared<zArea>(-1, 2), "zArea(-1,2)"},
        {std::make_shared<zArea>(640, 480), "zArea(640,480)"},
        {std::make_shared<zArea>(), "zArea(0,0)"},
        {std::make_shared<zArea>(INT_MIN, INT_MAX), "zArea(-2147483648,2147483647)"},
        {std::make_shared<zPoint2d>(3, -4), "zPoint2d(3,-4)"},
        {std::make_shared<zPoint2d>(INT_MIN, INT_MIN), "zPoint2d(-2147483648,-2147483648)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(c.object->to_string()), c.text);
        // Converting through a reference to the base must arrive at the same text as the virtual
        // to_string().
        EXPECT_EQ(text_of(static_cast<zString>(*c.object)), c.text);
    }
}

// A block holds its total size in bytes, the class id and then the fields, each a 32-bit word. A
// rectangle takes 8 + 4 * 4 = 24 bytes, an area or a point 8 + 2 * 4 = 16. Negative values are
// two's complement, so -4 is written as 0xFFFFFFFC.
TEST(GeometryValues, BlockFormsByteForByte) {
    struct Case {
        std::shared_ptr<zObjectBase> object;
        Bytes bytes;
    } cases[] = {
        {std::make_shared<zRectangle>(1, 2, 3, 4), words({24, 166, 1, 2, 3, 4})},
        {std::make_shared<zRectangle>(-1, INT_MIN, INT_MAX, 0x01020304),
         words({24, 166, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x01020304})},
        {std::make_shared<zArea>(640, 480), words({16, 89, 640, 480})},
        {std::make_shared<zArea>(-1, 2), words({16, 89, 0xFFFFFFFFu, 2})},
        {std::make_shared<zPoint2d>(3, -4), words({16, 25, 3, 0xFFFFFFFCu})},
    };
    // One spelled out byte by byte, so that the word helper is checked too.
    EXPECT_EQ(words({24, 166, 1, 2, 3, 4}),
              (Bytes{24, 0, 0, 0, 166, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    for (const Case& c : cases) {
        zDataBlock block = c.object->to_data_block();
        EXPECT_EQ(bytes_of(block), c.bytes) << text_of(c.object->to_string());
        EXPECT_EQ(block.get_block_class_id(), c.object->get_class_id());
    }
}

TEST(GeometryRectangle, RoundTripThroughBlockFactory) {
    const zRectangle cases[] = {{1, 2, 3, 4}, {-7, INT_MIN, INT_MAX, 0}, {}};
    for (const zRectangle& original : cases) {
        zDataBlock block = original.to_data_block();
        bool converted = false;
        // The factory picks the class from the id in the block and returns a new object that the
        // caller owns.
        std::unique_ptr<zObjectBase> object(block.to_object_new(&converted));
        EXPECT_TRUE(converted);
        ASSERT_NE(object, nullptr);
        // These two checks are ASSERTs because the cast below would be undefined for a null result
        // or an object of another class.
        ASSERT_EQ(object->get_class_id(), zRectangle::class_id);
        // Equality ignores right and bottom, so check every edge.
        const auto& read = static_cast<const zRectangle&>(*object);
        expect_edges(read, original.get_left(), original.get_top(), original.get_right(),
                     original.get_bottom());
    }
}

TEST(GeometryRectangle, ReadsHandWrittenBlock) {
    // 0xFFFFFFF6 is -10 in two's complement, so the edges must be read as signed values.
    zDataBlock block = block_from(words({24, 166, 0xFFFFFFF6u, 20, 630, 500}));
    expect_edges(zRectangle(block), -10, 20, 630, 500);
    // A buffer larger than the block: only the block's own 24 bytes count.
    Bytes padded = words({24, 166, 1, 2, 3, 4, 99, 99});
    expect_edges(zRectangle(block_from(padded)), 1, 2, 3, 4);
}

// The size and payload are valid in each row, so the id alone causes the failure. The last row
// stores 0xFFFFFFFF and expects "-1", which shows that the id is printed as a signed number.
TEST(GeometryRectangle, WrongClassIdThrowsConversionError) {
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {89, "zRectangle - invalid zDataBlock conversion\nWanted id #166, not #89"},
        {25, "zRectangle - invalid zDataBlock conversion\nWanted id #166, not #25"},
        {-1, "zRectangle - invalid zDataBlock conversion\nWanted id #166, not #-1"},
    };
    for (const Case& c : cases) {
        zDataBlock block = block_from(words({24, static_cast<std::uint32_t>(c.id), 1, 2, 3, 4}));
        try {
            zRectangle r(block);
            // Reached only when the constructor did not throw. The failure is recorded and the
            // loop goes on with the next id.
            ADD_FAILURE() << "no throw for id " << c.id;
        } catch (const zSimpleEx& e) {
            EXPECT_EQ(text_of(e.get_message()), c.text);
            EXPECT_EQ(e.get_severity(), 3);
        }
    }
}

// A rectangle's block must be exactly 24 bytes, and its size word must fit both the header and the
// buffer. Both ways of reading, constructor and factory, have to refuse each damaged form with
// code 3.
TEST(GeometryRectangle, DamagedBlocksFailCleanly) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint32_t size_word;  // written over the first word after construction
    } cases[] = {
        {"header only", words({8, 166}), 8},
        {"payload one word short", words({20, 166, 1, 2, 3}), 20},
        {"payload one byte short",
         [] {
             // Six words make 24 bytes. Dropping the last leaves 23, which agrees with the size
             // word, so the bottom edge has only three bytes.
             Bytes b = words({23, 166, 1, 2, 3, 4});
             b.pop_back();
             return b;
         }(),
         23},
        {"payload too long", words({28, 166, 1, 2, 3, 4, 5}), 28},
        {"size word beyond the buffer", words({24, 166, 1, 2, 3, 4}), 0x1000},
        {"size word below the header", words({24, 166, 1, 2, 3, 4}), 4},
    };
    for (const Case& c : cases) {
        zDataBlock block = block_from(c.bytes);
        // The block is built from consistent bytes and damaged afterwards, so the error has to
        // come from the reader. In the first four rows the stored value is the one already there;
        // only the last two change it.
        zByteReader::store_u32(block.get_buffer(), c.size_word);
        try {
            zRectangle r(block);
            ADD_FAILURE() << "no throw: " << c.name;
        } catch (const zDataBlockEx& e) {
            EXPECT_EQ(e.get_code(), 3) << c.name;
        }
        // The factory lets the reader's error through rather than building anything.
        try {
            std::unique_ptr<zObjectBase> object(block.to_object_new(nullptr));
            ADD_FAILURE() << "factory built an object: " << c.name;
        } catch (const zDataBlockEx& e) {
            EXPECT_EQ(e.get_code(), 3) << c.name;
        }
    }
}

// Only 1 asks for a copy. The arguments 0, 2 and -1 all give a default object, so the parameter
// must not be treated as a plain true or false.
TEST(GeometryValues, NewInstanceCopiesOrMakesDefault) {
    const zRectangle r(1, 2, 3, 4);
    const zArea a(5, 6);
    for (int arg : {1, 0, 2, -1}) {
        std::unique_ptr<zObjectBase> rect_copy(r.new_instance(arg));
        ASSERT_EQ(rect_copy->get_class_id(), zRectangle::class_id);
        const auto& rect = static_cast<const zRectangle&>(*rect_copy);
        if (arg == 1) {
            expect_edges(rect, 1, 2, 3, 4);
        } else {
            expect_edges(rect, 0, 0, 0, 0);
        }
        std::unique_ptr<zObjectBase> area_copy(a.new_instance(arg));
        ASSERT_EQ(area_copy->get_class_id(), zArea::class_id);
        const auto& area = static_cast<const zArea&>(*area_copy);
        EXPECT_EQ(area.get_width(), arg == 1 ? 5 : 0);
        EXPECT_EQ(area.get_height(), arg == 1 ? 6 : 0);
    }
}

TEST(GeometryValues, PointNewInstanceOnlyCopies) {
    const zPoint2d p(3, -4);
    std::unique_ptr<zObjectBase> copy(p.new_instance(1));
    ASSERT_EQ(copy->get_class_id(), zPoint2d::class_id);
    EXPECT_EQ(static_cast<const zPoint2d&>(*copy).get_x(), 3);
    EXPECT_EQ(static_cast<const zPoint2d&>(*copy).get_y(), -4);
    std::unique_ptr<zObjectBase> cloned(p.clone());
    EXPECT_EQ(text_of(cloned->to_string()), "zPoint2d(3,-4)");
    for (int arg : {0, 2, -1, INT_MAX}) {
        try {
            // The smart pointer frees the object should new_instance() return one instead of
            // throwing.
            std::unique_ptr<zObjectBase> made(p.new_instance(arg));
            ADD_FAILURE() << "no throw for " << arg;
        } catch (const zSimpleEx& e) {
            EXPECT_EQ(text_of(e.get_message()), "zPoint2d - data in new_instance not allocated");
            EXPECT_EQ(e.get_severity(), 3);
        }
    }
}

// Everything is asked through the base pointer, so the answers come from the virtual functions. An
// object must be of its own kind and of the base's kind, but not of an unrelated class's.
TEST(GeometryValues, RegisteredClasses) {
    struct Case {
        std::shared_ptr<zObjectBase> object;
        int id;
        const char* name;
    } cases[] = {
        {std::make_shared<zRectangle>(), 166, "zRectangle"},
        {std::make_shared<zArea>(), 89, "zArea"},
        {std::make_shared<zPoint2d>(0, 0), 25, "zPoint2d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->get_class_id(), c.id);
        EXPECT_EQ(text_of(c.object->get_class_name()), c.name);
        EXPECT_TRUE(c.object->is_kind_of(c.id)) << c.name;
        EXPECT_TRUE(c.object->is_kind_of(zObjectBase::class_id)) << c.name;
        EXPECT_FALSE(c.object->is_kind_of(zInteger::class_id)) << c.name;
    }
}

}  // namespace
