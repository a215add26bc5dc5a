// The headless text clipboard and the conversions at its boundary.

#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/window_system.h"

namespace {

using namespace vxp;

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { reset_headless_clipboard(); }
    void TearDown() override { reset_headless_clipboard(); }
};

TEST(ClipboardConvert, ToTheSystem) {
    struct Case {
        std::string block;
        std::string utf8;
    };
    const Case cases[] = {
        {std::string("a\r\nb\0", 5), "a\nb"},
        {std::string("a\rb\0", 4), "a\rb"},
        {std::string("a\r\r\nb\0", 6), "a\r\nb"},
        {std::string("a\n\rb\0", 5), "a\n\rb"},
        {std::string("\r\n\r\n\0", 5), "\n\n"},
        {std::string("end\r\0", 5), "end\r"},
        {std::string("caf\xe9 \x80 \x93x\x94\0", 10),
         "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d"},
        // Up to the first zero; all of a block without one.
        {std::string("ab\0cd", 5), "ab"},
        {std::string("abc", 3), "abc"},
        {std::string("", 0), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clipboard_text_to_system(c.block.data(), c.block.size()), c.utf8);
    }
}

TEST(ClipboardConvert, FromTheSystem) {
    struct Case {
        std::string utf8;
        std::string block;
    };
    const Case cases[] = {
        {"a\nb", std::string("a\r\nb\0", 5)},
        {"a\rb", std::string("a\rb\0", 4)},
        {"a\r\nb", std::string("a\r\r\nb\0", 6)},
        {"", std::string("\0", 1)},
        {"caf\xc3\xa9 \xe2\x82\xac", std::string("caf\xe9 \x80\0", 7)},
        // Characters outside Windows-1252, and bytes that are no UTF-8.
        {"snow\xe2\x98\x83", std::string("snow?\0", 6)},
        {"\xf0\x9f\x98\x80!", std::string("?!\0", 3)},
        {"\xff\xfe", std::string("??\0", 3)},
        {"x\xc3", std::string("x?\0", 3)},
        {"\xe2\x82", std::string("??\0", 3)},
        {"\xc0\xaf", std::string("??\0", 3)},
        {"\xed\xa0\x80", std::string("???\0", 4)},
        {std::string("a\0b", 3), std::string("a?b\0", 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(clipboard_text_from_system(c.utf8), c.block) << c.utf8;
}

TEST_F(ClipboardTest, SetThenGetThroughTheSystemForm) {
    ASSERT_TRUE(open_clipboard());
    const std::string block("a\r\nb \x80\0", 7);
    ASSERT_TRUE(set_clipboard_text(block.data(), block.size()));
    ASSERT_TRUE(close_clipboard());
    EXPECT_TRUE(clipboard_has_text());
    EXPECT_EQ(headless_clipboard_text(), "a\nb \xe2\x82\xac");

    ASSERT_TRUE(open_clipboard());
    std::string back;
    ASSERT_TRUE(get_clipboard_text(back));
    EXPECT_EQ(back, block);
    ASSERT_TRUE(close_clipboard());
}

TEST_F(ClipboardTest, OpeningIsOneAtATime) {
    std::string block;
    EXPECT_FALSE(get_clipboard_text(block));
    EXPECT_FALSE(set_clipboard_text("x", 2));
    EXPECT_FALSE(empty_clipboard());
    EXPECT_FALSE(close_clipboard());
    ASSERT_TRUE(open_clipboard());
    EXPECT_FALSE(open_clipboard());
    EXPECT_EQ(get_last_error(), error::invalid_handle);
    EXPECT_TRUE(clipboard_is_open());
    EXPECT_TRUE(close_clipboard());
    EXPECT_FALSE(clipboard_is_open());
}

TEST_F(ClipboardTest, EmptyingAndEmptyTextLeaveNoText) {
    set_headless_clipboard_text("from another program");
    EXPECT_TRUE(clipboard_has_text());
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(empty_clipboard());
    std::string block = "stale";
    EXPECT_FALSE(get_clipboard_text(block));
    EXPECT_TRUE(block.empty());
    ASSERT_TRUE(set_clipboard_text("\0", 1));
    ASSERT_TRUE(close_clipboard());
    EXPECT_FALSE(clipboard_has_text());
}

}  // namespace
