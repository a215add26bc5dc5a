// The tokenizer, the four query modes, the boolean grammar, the highlight tree,
// the text form and the operator nodes.

#include "archive/query_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "allocation_counter.h"
#include "archive/search_engine.h"
#include "foundation/exceptions.h"
#include "query_test_support.h"

namespace {

using query_test::highlight_text;
using query_test::IndexBuilder;
using query_test::query_text;
using query_test::tokens_text;

// Words a, b, c and the four operator words; x is missing from the index.
std::unique_ptr<zVXSearchEngine> make_engine(IndexBuilder& builder, bool with_operators = true) {
    // The words 35, 1, e and -5 are here for the tokenizer cases: without them "3.5" and "1.e"
    // would come out as <NIL> and their splitting could not be seen.
    std::string words = "a b c knight well known 35 1 e -5 quick fox";
    // Left out, the engine has no symbols for the operators, which is a case of its own further
    // down.
    if (with_operators) words += " and or not near";
    builder.issue({1, {words}, {{"a", 0, 1}}});
    return builder.load();
}

class QueryParserTest : public ::testing::Test {
protected:
    void SetUp() override { engine = make_engine(builder); }
    // Declared before the engine, so it is destroyed after it, as the builder requires.
    IndexBuilder builder;
    std::unique_ptr<zVXSearchEngine> engine;
};

// The expected text is compared with the main tree, except in HighlightTrees, where the same field
// holds the expected highlight tree.
struct ParseCase {
    int mode;
    const char* query;
    const char* main_tree;
};

// Boolean mode has no precedence: an operator takes all that follows as its right side, so "a AND
// b OR c" is (a AND (b OR c)). Parsing ends at the first complete expression, so "a AND b c" drops
// c. A missing operand empties AND and NEAR, while OR keeps the other side. NEAR with an operator
// on its right falls back to its left operand.
TEST_F(QueryParserTest, MainTreesOfTheFourModes) {
    const ParseCase cases[] = {
        // boolean
        {3, "a AND b", "(a AND b)"},
        {3, "a OR b AND c", "(a OR (b AND c))"},
        {3, "a AND b OR c", "(a AND (b OR c))"},
        {3, "NOT a AND b", "(NOT (a AND b))"},
        {3, "a AND NOT b", "(a AND (NOT b))"},
        {3, "a NEAR b", "(a NEAR b)"},
        {3, "a NEAR b AND c", "a"},
        {3, "a b", "a"},
        {3, "a AND b c", "(a AND b)"},
        {3, "a AND", "a"},
        {3, "AND a", "and"},
        {3, "NOT", "not"},
        {3, "x AND b", "<NIL>"},
        {3, "x OR b", "b"},
        {3, "a OR x", "a"},
        {3, "NOT x", "(NOT <NIL>)"},
        {3, "", "<NIL>"},
        {3, "And a nEaR \"b c\"", "and"},
        {3, "a near \"b c\"", "(a NEAR \"b c\")"},
        {3, "a NEAR x", "<NIL>"},
        {3, "NOT a b", "(NOT a)"},
        {3, "\"a x\" OR b", "b"},
        // any words
        {0, "a x b", "(a OR b)"},
        {0, "a and b", "(a OR (and OR b))"},
        {0, "x", "<NIL>"},
        {0, "\"a x\" b", "b"},
        {0, "\"a b\" c", "(\"a b\" OR c)"},
        // all words
        {1, "a x b", "<NIL>"},
        {1, "a b c", "(a AND (b AND c))"},
        {1, "\"a x\" b", "<NIL>"},
        {1, "b", "b"},
        // exact phrase
        {2, "a b", "\"a b\""},
        {2, "a x", "<NIL>"},
        {2, "a \"b\" c", "\"a b c\""},
        {2, "a", "a"},
        // a quoted phrase of one word is that word
        {0, "\"a\"", "a"},
        {0, "\"a b", "\"a b\""},
        {0, "\"\"", "<NIL>"},
    };
    // One engine takes all the cases in turn, so each parse must also fully replace the trees of
    // the one before.
    for (const ParseCase& c : cases) {
        engine->parse_query(zString(c.query), c.mode);
        EXPECT_EQ(query_text(*engine), c.main_tree) << "mode " << c.mode << ": " << c.query;
    }
}

// The boolean grammar where operators stand next to each other, at the ends, or
// meet null operands.
TEST_F(QueryParserTest, BooleanTreesOfOperatorRuns) {
    // An operator word works as an operator only if enough tokens follow; otherwise it is a plain
    // word. In "a AND AND b" the first AND is the operator, and the two tokens left are too few
    // for another, so the second is the word "and" and b stays unread. Binary forms are tried
    // before NOT, hence "NOT AND a" is (not AND a).
    const ParseCase cases[] = {
        {3, "AND AND a", "(and AND a)"},
        {3, "NOT AND a", "(not AND a)"},
        {3, "OR OR a", "(or OR a)"},
        {3, "NOT OR a", "(not OR a)"},
        {3, "NEAR a", "near"},
        {3, "a NEAR", "a"},
        {3, "NOT NOT", "(NOT not)"},
        {3, "NOT NOT a", "(NOT (NOT a))"},
        {3, "NOT NOT x", "(NOT (NOT <NIL>))"},
        {3, "x NOT a", "<NIL>"},
        {3, "a NOT b", "a"},
        {3, "a AND AND b", "(a AND and)"},
        {3, "a OR OR b", "(a OR or)"},
        {3, "a NEAR NEAR b", "(a NEAR near)"},
        {3, "a AND b AND", "(a AND b)"},
        {3, "a NEAR NOT b", "a"},
        {3, "NOT a NEAR b", "(NOT (a NEAR b))"},
        {3, "a NEAR b NEAR a", "a"},
        {3, "a NEAR \"a b\" OR b", "a"},
        {3, "\"a b\" NEAR \"a b\" b", "(\"a b\" NEAR \"a b\")"},
        {3, "\"a x\" NEAR b", "<NIL>"},
        {3, "x NEAR b OR a", "<NIL>"},
        {3, "a OR x NEAR b", "a"},
        {3, "x OR NOT a", "(NOT a)"},
        {3, "a OR NOT x", "(a OR (NOT <NIL>))"},
        {3, "NOT x OR b", "(NOT b)"},
        {3, "x OR x OR a", "a"},
        {3, "a OR b OR x", "(a OR b)"},
        {3, "a AND x OR b", "(a AND b)"},
        {3, "a OR \"a x\" AND b", "a"},
        {3, "\"a x\" OR \"a x\"", "<NIL>"},
    };
    for (const ParseCase& c : cases) {
        engine->parse_query(zString(c.query), c.mode);
        EXPECT_EQ(query_text(*engine), c.main_tree) << c.query;
    }
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The parse works in place: its allocations and its peak of live bytes grow
// with the number of tokens, not with their square (a copy of the remaining
// tokens at every level used to need hundreds of megabytes here).
TEST_F(QueryParserTest, LongBooleanChainsParseWithWorkLinearInTheirTokens) {
    // The token counts follow from the queries: 7999 pairs of a word and an AND plus the last word
    // make 2 * 7999 + 1 = 15999, and 10000 NOTs plus one word make 10001.
    struct Case {
        const char* what;
        std::string query;
        std::size_t tokens;
        std::string main_tree;
    } cases[] = {
        {"8000 terms", repeated("a AND ", 7999) + "a", 15999,
         repeated("(a AND ", 7999) + "a" + repeated(")", 7999)},
        {"10000 NOTs", repeated("NOT ", 10000) + "a", 10001,
         repeated("(NOT ", 10000) + "a" + repeated(")", 10000)},
    };
    for (const Case& c : cases) {
        // Counting covers the building of the query string and the parse, but stops before the
        // text form is made, whose allocations would blur the limits.
        allocation_counter::begin();
        engine->parse_query(zString(c.query.c_str()), 3);
        allocation_counter::Totals work = allocation_counter::end();
        // For 15999 tokens the limits are 63996 allocations and 2047872 bytes at the peak; a cost
        // that grew with the square of the tokens would go far past them.
        EXPECT_LE(work.allocations, 4 * c.tokens) << c.what;
        EXPECT_LE(work.peak_bytes, 128 * c.tokens) << c.what;
        EXPECT_EQ(query_text(*engine), c.main_tree) << c.what;
    }
}

// Outside phrase mode the operator words and the missing words drop out and the rest is joined by
// OR, so "x AND b" highlights b although its main tree is empty. Phrase mode keeps "and" as a word
// of the phrase.
TEST_F(QueryParserTest, HighlightTrees) {
    const ParseCase cases[] = {
        {3, "a AND NOT b", "(a OR b)"},
        {3, "x AND b", "b"},
        {0, "a and b", "(a OR b)"},
        {1, "a x \"b c\"", "(a OR \"b c\")"},
        {2, "a b", "\"a b\""},
        {2, "a and", "\"a and\""},
        {2, "a x", "<NIL>"},
        {3, "NOT", "<NIL>"},
    };
    for (const ParseCase& c : cases) {
        engine->parse_query(zString(c.query), c.mode);
        EXPECT_EQ(highlight_text(*engine), c.main_tree) << "mode " << c.mode << ": " << c.query;
    }
}

// With quotes off, a quote mark only separates words; with quotes on, the text between two marks
// becomes one token.
struct TokenCase {
    const char* text;
    bool quotes;
    const char* tokens;  // text forms, "|" between them; <NIL> for a missing word
};

// A possessive s goes with its apostrophe, whether that is ', ` or the byte 0x92. A hyphen between
// words splits them but stays in "-5"; a point vanishes between digits and splits "1.e". A phrase
// with a missing word is one <NIL> token, not one for each word.
TEST_F(QueryParserTest, Tokenizer) {
    const TokenCase cases[] = {
        {"knight's", true, "knight"},
        {"Knight\x92s", true, "knight"},
        {"knight`s fox", true, "knight|fox"},
        {"-5", true, "-5"},
        {"well-known", true, "well|known"},
        {"3.5", true, "35"},
        {"1.e", true, "1|e"},
        {"  QUICK\t\n,fox!  ", true, "quick|fox"},
        {"a\"b c\"", true, "a|\"b c\""},
        {"a \"b c", true, "a|\"b c\""},
        {"\"b c\"a", true, "\"b c\"|a"},
        {"a \"b c\"", false, "a|b|c"},
        {"x a", true, "<NIL>|a"},
        {"\"x a\" b", true, "<NIL>|b"},
        {"caf\xe9", true, "<NIL>"},
        {"", true, ""},
    };
    for (const TokenCase& c : cases) {
        zDynamicArray tokens;
        engine->tokenize(zString(c.text), tokens, c.quotes);
        EXPECT_EQ(tokens_text(tokens), c.tokens) << c.text;
        zVXSearchEngine::delete_tokens(tokens);
    }
}

TEST_F(QueryParserTest, QueryTextOfAnEmptyEngineIsNil) {
    EXPECT_EQ(query_text(*engine), "<NIL>");
    engine->parse_query(zString("a"), 0);
    // Filled beforehand to show that the text is replaced, not added to.
    zString out("old text");
    EXPECT_STREQ(engine->get_query_text(out).c_str(), "a");
}

TEST(QueryParserMissingOperators, AMissingOperatorWordNeverMatchesAnUnknownWord) {
    IndexBuilder builder;
    // Without operator words the lookup of "and" gives null, and so does the engine's and-symbol.
    // A bare pointer comparison would take the two nulls for a match and treat any unknown word as
    // an operator.
    auto engine = make_engine(builder, false);
    ASSERT_EQ(engine->get_and_symbol(), nullptr);
    // "and" is unknown (null) here, like the missing and-symbol: still no AND.
    const ParseCase cases[] = {
        {3, "a and b", "a"},   {3, "a or b", "a"},      {3, "a near b", "a"},
        {3, "not a", "<NIL>"}, {3, "x and b", "<NIL>"},
    };
    // "not a" gives <NIL> because its first token is an unknown word and nothing after it is read.
    for (const ParseCase& c : cases) {
        engine->parse_query(zString(c.query), c.mode);
        EXPECT_EQ(query_text(*engine), c.main_tree) << c.query;
    }
    // No operator word to keep out of the highlight tree either.
    engine->parse_query(zString("a x b"), 0);
    EXPECT_EQ(highlight_text(*engine), "(a OR b)");
}

// The phrase operand of the main tree of "\"a b\" OR c".
const zObjectBase* first_phrase(const zObjectBase* node) {
    // Null operands are legal in a tree, as in the one for "NOT x", so the walk must stop at them.
    if (node == nullptr) return nullptr;
    if (node->get_class_id() == zDynamicArray::class_id) return node;
    // The class id is checked before each static_cast, which checks nothing itself.
    if (node->get_class_id() == zVXBinaryOp::class_id) {
        auto* op = static_cast<const zVXBinaryOp*>(node);
        // The left side is searched first; the right side is tried only when the left holds no
        // phrase.
        if (const zObjectBase* left = first_phrase(op->get_left())) return left;
        return first_phrase(op->get_right());
    }
    if (node->get_class_id() == zVXNotOp::class_id)
        return first_phrase(static_cast<const zVXNotOp*>(node)->get_operand());
    return nullptr;
}

TEST_F(QueryParserTest, MainAndHighlightTreesNeverShareAPhrase) {
    for (int mode : {0, 1, 2, 3}) {
        // In phrase mode the whole text is the phrase, so it needs no quotes. Main and highlight
        // trees read the same there, which makes the pointer comparison below the one check that
        // tells them apart.
        engine->parse_query(zString(mode == 2 ? "a b" : "\"a b\" AND c"), mode);
        const zObjectBase* main_phrase = first_phrase(engine->get_main_query());
        const zObjectBase* highlight_phrase = first_phrase(engine->get_highlight_query());
        ASSERT_NE(main_phrase, nullptr) << mode;
        ASSERT_NE(highlight_phrase, nullptr) << mode;
        EXPECT_NE(main_phrase, highlight_phrase) << mode;
    }
    // Reparsing deletes both trees; a shared list would be freed twice.
    engine->parse_query(zString("a"), 0);
}

TEST_F(QueryParserTest, NewInstanceCopiesOperatorNodesDeeply) {
    engine->parse_query(zString("NOT \"a b\" AND c"), 3);
    const zObjectBase* tree = engine->get_main_query();
    ASSERT_EQ(query_text(*engine), "(NOT (\"a b\" AND c))");
    // The argument 1 asks for a copy of the node with its contents; the caller owns the result and
    // deletes it.
    zObjectBase* copy = tree->new_instance(1);
    EXPECT_NE(first_phrase(copy), first_phrase(tree));
    // The copy outlives the original's tree.
    engine->parse_query(zString(""), 0);
    // By now the original phrase is gone, so a copy that shared it would read freed memory here.
    zString text;
    EXPECT_STREQ(zVXSearchEngine::query_to_text(copy, text).c_str(), "(NOT (\"a b\" AND c))");
    delete copy;
}

TEST(QueryNodes, ClassesAndRefusedDefaults) {
    zVXBinaryOp binary(zVXBinaryOp::op_or, nullptr, nullptr);
    zVXNotOp negation(nullptr);
    EXPECT_EQ(binary.get_class_id(), 18024);
    EXPECT_STREQ(binary.get_class_name().c_str(), "zVXBinaryOp");
    EXPECT_EQ(negation.get_class_id(), 18025);
    EXPECT_STREQ(negation.get_class_name().c_str(), "zVXNotOp");
    EXPECT_TRUE(binary.is_kind_of(3));

    struct Refusal {
        const zObjectBase* node;
        const char* text;
    };
    const Refusal refusals[] = {
        {&binary, "zVXBinaryOp - data in new_instance not allocated"},
        {&negation, "zVXNotOp - data in new_instance not allocated"},
    };
    for (const Refusal& r : refusals) {
        // Operator nodes have no default state to create, so each argument listed here must be
        // refused with an exception.
        for (int argument : {0, 2, -1}) {
            try {
                // The delete matters only if the call returns after all; then the test reports a
                // failure without leaking the node too.
                delete r.node->new_instance(argument);
                ADD_FAILURE() << r.text;
            } catch (const zSimpleEx& e) {
                EXPECT_STREQ(e.get_message().c_str(), r.text);
                EXPECT_EQ(e.get_severity(), 3);
            }
        }
    }
}

TEST(QueryNodes, DeletingATreeLeavesWordsAlone) {
    zSymbol a(zString("a"), 1);
    zSymbol b(zString("b"), 2);
    // The symbol b hangs under the phrase and beside NEAR, and a under the phrase and the AND, so
    // a delete that followed words would also free them twice.
    auto* phrase = new zDynamicArray(2, &a, &b);
    auto* tree = new zVXBinaryOp(zVXBinaryOp::op_and, &a,
                                 new zVXNotOp(new zVXBinaryOp(zVXBinaryOp::op_near, phrase, &b)));
    zString text;
    EXPECT_STREQ(zVXSearchEngine::query_to_text(tree, text).c_str(),
                 "(a AND (NOT (\"a b\" NEAR b)))");
    delete tree;  // ASan: the stack symbols must not be freed, the rest must be
    EXPECT_STREQ(a.get_name().c_str(), "a");
}

}  // namespace
