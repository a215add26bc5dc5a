// Evaluation of query trees over word ranges: words, phrases, the operators,
// the NEAR window and hit counting.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/query_parser.h"
#include "archive/search_engine.h"
#include "foundation/byte_reader.h"

namespace {

// Word ids laid out as in the mapping: little-endian, at an odd address so that
// the loads must not assume alignment.
class Words {
public:
    explicit Words(const std::vector<zUInt32>& ids) : bytes_(1 + ids.size() * 4) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            zByteReader::store_u32(bytes_.data() + 1 + i * 4, ids[i]);
        size_ = static_cast<zUInt32>(ids.size());
    }
    zVXWordIds ids() const { return zVXWordIds(bytes_.data() + 1); }
    zUInt32 size() const { return size_; }

private:
    std::vector<unsigned char> bytes_;
    zUInt32 size_;
};

class QueryEvalTest : public ::testing::Test {
protected:
    zSymbol a{zString("a"), 1};
    zSymbol b{zString("b"), 2};
    zSymbol c{zString("c"), 3};
    zSymbol zero{zString("zero"), 0};

    bool eval(const zObjectBase* node, const Words& w, zUInt32 first, zUInt32 last, zUInt32 lo,
              zUInt32 hi, zUInt32 n = 10) {
        return zVXSearchEngine::evaluate(node, w.ids(), first, last, lo, hi, n);
    }
};

TEST_F(QueryEvalTest, WordsPhrasesAndOperators) {
    // positions:    0  1  2  3  4  5
    Words w({9, 1, 2, 9, 3, 0});
    zDynamicArray ab(2, &a, &b);
    zDynamicArray ba(2, &b, &a);
    zDynamicArray bc(2, &b, &c);
    zVXBinaryOp a_and_c(zVXBinaryOp::op_and, &a, &c);
    zVXBinaryOp a_or_c(zVXBinaryOp::op_or, &a, &c);
    zVXNotOp not_c(&c);
    zVXNotOp not_nothing(nullptr);
    zVXBinaryOp unknown_op(7, &a, &a);
    zString text;

    struct Case {
        const zObjectBase* node;
        zUInt32 first, last;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, 0, 6, false},     {&a, 0, 6, true},
        {&a, 2, 6, false},          {&a, 0, 1, false},
        {&zero, 0, 6, true},        {&zero, 0, 5, false},
        {&ab, 0, 6, true},          {&ab, 1, 3, true},
        {&ab, 1, 2, false},  // the phrase must end inside the range
        {&ab, 2, 6, false},         {&ba, 0, 6, false},
        {&bc, 0, 6, false},         {&a_and_c, 0, 6, true},
        {&a_and_c, 0, 4, false},    {&a_or_c, 3, 6, true},
        {&a_or_c, 5, 6, false},     {&not_c, 0, 4, true},
        {&not_c, 0, 6, false},      {&not_nothing, 0, 0, true},
        {&unknown_op, 0, 6, false}, {&a, 4, 2, false},  // an inverted range is empty
    };
    for (const Case& k : cases) {
        text = zString();
        EXPECT_EQ(eval(k.node, w, k.first, k.last, 0, 6), k.expected)
            << zVXSearchEngine::query_to_text(k.node, text).c_str() << " over [" << k.first << ", "
            << k.last << ")";
    }
}

struct NearCase {
    const char* name;
    std::vector<zUInt32> ids;
    zUInt32 first, last, lo, hi, n;
    bool expected;
};

TEST_F(QueryEvalTest, NearWindow) {
    std::vector<zUInt32> gap10(12, 9);
    gap10[0] = 1;
    gap10[10] = 2;  // b starts 10 words after a
    std::vector<zUInt32> gap11(13, 9);
    gap11[0] = 1;
    gap11[11] = 2;
    std::vector<zUInt32> before(12, 9);
    before[0] = 2;
    before[10] = 1;  // b 10 words before a
    std::vector<zUInt32> far_before(13, 9);
    far_before[0] = 2;
    far_before[11] = 1;
    const NearCase cases[] = {
        {"10 after", gap10, 0, 12, 0, 12, 10, true},
        {"11 after", gap11, 0, 13, 0, 13, 10, false},
        {"10 before", before, 0, 12, 0, 12, 10, true},
        {"11 before", far_before, 0, 13, 0, 13, 10, false},
        // b lies before the range (the previous page or article), within lo
        {"before the range", before, 5, 12, 0, 12, 10, true},
        {"before lo", before, 5, 12, 1, 12, 10, false},
        // b lies after the range but within hi
        {"after the range", gap10, 0, 5, 0, 12, 10, true},
        {"past hi", gap10, 0, 5, 0, 10, 10, false},
        // a must start inside the range
        {"a outside", gap10, 1, 12, 0, 12, 10, false},
        // q - N below 0: the window starts at lo, not at a wrapped-around start
        {"start clamps at lo", {2, 9, 1}, 0, 3, 0, 3, 10, true},
        {"distance 0", {1, 2}, 0, 2, 0, 2, 0, false},
        {"distance 1", {1, 2}, 0, 2, 0, 2, 1, true},
        {"huge distance", {2, 9, 1}, 0, 3, 0, 3, 0xFFFFFFFFu, true},
        {"second a", {1, 9, 9, 9, 1, 2}, 0, 6, 0, 6, 1, true},
    };
    zVXBinaryOp near(zVXBinaryOp::op_near, &a, &b);
    for (const NearCase& k : cases) {
        Words w(k.ids);
        EXPECT_EQ(eval(&near, w, k.first, k.last, k.lo, k.hi, k.n), k.expected) << k.name;
    }
}

TEST_F(QueryEvalTest, NearWithPhrases) {
    // The operator nodes own their phrases.
    // "a b" at 0, "b c" at 4: the window of "a b" with N 2 is [0, 4).
    Words w({1, 2, 9, 9, 2, 3});
    zVXBinaryOp near_phrase(zVXBinaryOp::op_near, new zDynamicArray(2, &a, &b),
                            new zDynamicArray(2, &b, &c));
    EXPECT_FALSE(eval(&near_phrase, w, 0, 6, 0, 6, 2));
    // With N 4 the window is [0, 6): "b c" fits.
    EXPECT_TRUE(eval(&near_phrase, w, 0, 6, 0, 6, 4));
    // The left phrase must lie inside the range: [0, 1) holds only its start.
    EXPECT_FALSE(eval(&near_phrase, w, 0, 1, 0, 6, 4));
    // A right phrase must end inside the window: N 3 gives [0, 5).
    EXPECT_FALSE(eval(&near_phrase, w, 0, 6, 0, 6, 3));
    zVXBinaryOp word_near_phrase(zVXBinaryOp::op_near, &c, new zDynamicArray(2, &a, &b));
    EXPECT_TRUE(eval(&word_near_phrase, w, 0, 6, 0, 6, 5));
    EXPECT_FALSE(eval(&word_near_phrase, w, 0, 6, 0, 6, 4));
}

TEST_F(QueryEvalTest, PhrasesCountWithoutOverlap) {
    zDynamicArray aa(2, &a, &a);
    struct Case {
        std::vector<zUInt32> ids;
        zUInt32 expected;
    };
    const Case cases[] = {
        {{1, 1, 1}, 1}, {{1, 1, 1, 1}, 2}, {{1, 9, 1, 1, 9, 1, 1, 1}, 2}, {{1}, 0}, {{}, 0},
    };
    for (const Case& k : cases) {
        Words w(k.ids);
        EXPECT_EQ(zVXSearchEngine::count_phrase(aa, w.ids(), 0, w.size()), k.expected);
    }
    zDynamicArray empty;
    Words w({1, 1});
    EXPECT_EQ(zVXSearchEngine::count_phrase(empty, w.ids(), 0, 2), 0u);
}

TEST_F(QueryEvalTest, PhrasesWithANonWordElementMatchNowhere) {
    // Parsed phrases hold only words; any other element, first or later, leaves
    // nothing that can match.
    Words w({1, 2, 1, 2});
    zDynamicArray inner(1, &a);
    zDynamicArray null_first(2, nullptr, &b);
    zDynamicArray null_second(2, &a, nullptr);
    zDynamicArray array_first(2, &inner, &b);
    zDynamicArray array_second(2, &a, &inner);
    for (const zDynamicArray* phrase : {&null_first, &null_second, &array_first, &array_second}) {
        EXPECT_EQ(zVXSearchEngine::count_phrase(*phrase, w.ids(), 0, w.size()), 0u);
        EXPECT_EQ(zVXSearchEngine::count_hits(phrase, w.ids(), 0, w.size(), 0, w.size(), 10), 0u);
        EXPECT_FALSE(eval(phrase, w, 0, w.size(), 0, w.size()));
    }
}

TEST_F(QueryEvalTest, HitCounts) {
    Words w({1, 9, 1, 2, 1});
    zDynamicArray ab(2, &a, &b);
    zVXBinaryOp a_or_b(zVXBinaryOp::op_or, &a, &b);
    zVXNotOp not_c(&c);
    struct Case {
        const zObjectBase* node;
        zUInt32 expected;
    };
    const Case cases[] = {{&a, 3},      {&b, 1},     {&c, 0},     {&ab, 1},
                          {&a_or_b, 1}, {&not_c, 1}, {nullptr, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(zVXSearchEngine::count_hits(k.node, w.ids(), 0, 5, 0, 5, 10), k.expected);
}

}  // namespace
