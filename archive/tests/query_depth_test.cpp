// Query trees far deeper than any stack: a long any-words query and long
// boolean chains go through parsing, the text form, a run, the highlight test,
// copying and deletion (under the sanitizers too, with their larger frames).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive/constraint.h"
#include "archive/query_parser.h"
#include "archive/search_engine.h"
#include "query_test_support.h"

namespace {

using query_test::IndexBuilder;
using query_test::query_text;

std::string repeated(const std::string& piece, int times) {
    std::string text;
    text.reserve(piece.size() * std::size_t(times));
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::string text_of(const zObjectBase* node) {
    zString out;
    return zVXSearchEngine::query_to_text(node, out).c_str();
}

class QueryDepthTest : public ::testing::Test {
protected:
    void SetUp() override {
        builder.issue({1, {"a b", "b"}, {{"b", 0, 1}}});
        for (const char* op : {"and", "or", "not", "near"}) builder.word(op);
        engine = builder.load();
        all.add_issue(engine->get_issue(0));
    }

    IndexBuilder builder;
    std::unique_ptr<zVXSearchEngine> engine;
    zVXSearchConstraint all{zString("test")};
};

TEST_F(QueryDepthTest, LongChainsParsePrintRunHighlightCopyAndDelete) {
    struct Case {
        const char* what;
        int mode;
        std::string query;
        std::string main_tree;
        std::string highlight_tree;
    } cases[] = {
        {"150000 any words", 0, repeated("a ", 150000),
         repeated("(a OR ", 149999) + "a" + repeated(")", 149999),
         repeated("(a OR ", 149999) + "a" + repeated(")", 149999)},
        // a AND (NOT (a AND (NOT ... a))): an even number of NOTs, so true.
        {"boolean chain of 100000 operators", 3, repeated("a AND NOT ", 50000) + "a",
         repeated("(a AND (NOT ", 50000) + "a" + repeated("))", 50000),
         repeated("(a OR ", 50000) + "a" + repeated(")", 50000)},
        {"100000 NOTs", 3, repeated("NOT ", 100000) + "a",
         repeated("(NOT ", 100000) + "a" + repeated(")", 100000), "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->parse_query(zString(c.query.c_str()), c.mode);
        ASSERT_EQ(query_text(*engine), c.main_tree);
        EXPECT_EQ(text_of(engine->get_highlight_query()), c.highlight_tree);

        zUInt32 remaining = 1;
        const zDynamicArray& results = engine->run(remaining, 10, all, true, false, 100);
        // "a" stands on page 1 only.
        ASSERT_EQ(results.length(), 1u);
        EXPECT_EQ(engine->get_result(0)->get_page(), 1u);

        EXPECT_EQ(engine->match_highlight(zString("x a")), true);
        EXPECT_EQ(engine->match_highlight(zString("x")), false);

        std::unique_ptr<zObjectBase> copy(copy_query_node(engine->get_main_query()));
        ASSERT_NE(copy.get(), engine->get_main_query());
        engine->parse_query(zString(""), 0);  // deletes both trees
        EXPECT_EQ(text_of(copy.get()), c.main_tree);
    }
}

// Hand-made trees may grow to the left too, where the parser never puts an
// operator.
TEST(QueryDepth, LeftDeepTreesPrintEvaluateCopyAndDelete) {
    zSymbol a(zString("a"), 1);
    zSymbol b(zString("b"), 2);
    const int depth = 100000;
    zObjectBase* tree = &a;
    for (int i = 0; i < depth; ++i) {
        tree = i % 2 == 0 ? static_cast<zObjectBase*>(new zVXBinaryOp(zVXBinaryOp::op_or, tree, &b))
                          : new zVXNotOp(new zVXBinaryOp(zVXBinaryOp::op_and, tree, &a));
    }
    std::unique_ptr<zObjectBase> owned(tree);
    std::string text = text_of(tree);
    // Each OR adds "(" and " OR b)", each NOT over an AND "(NOT (" and " AND a))".
    EXPECT_EQ(text.size(), std::size_t(50000 * 7 + 50000 * 14 + 1));
    EXPECT_EQ(text.substr(0, 19), "(NOT (((NOT (((NOT ");

    const unsigned char only_b[4] = {2, 0, 0, 0};
    const unsigned char only_a[4] = {1, 0, 0, 0};
    // Over "b" every OR is true, so each NOT (... AND a) is true: the root too.
    EXPECT_TRUE(zVXSearchEngine::evaluate(tree, zVXWordIds(only_b), 0, 1, 0, 1, 1));
    // Over "a" the innermost OR is true and each NOT turns it round.
    EXPECT_TRUE(zVXSearchEngine::evaluate(tree, zVXWordIds(only_a), 0, 1, 0, 1, 1));

    std::unique_ptr<zObjectBase> copy(tree->new_instance(1));
    owned.reset();
    EXPECT_EQ(text_of(copy.get()), text);
}

}  // namespace
