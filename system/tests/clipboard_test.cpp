// zClipboard over the headless clipboard: the line ends and the closing zero on
// the clipboard, and the errors of a clipboard that cannot be opened.

#include "system/clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "platform/clipboard.h"

namespace {

// The headless clipboard is shared by the process, so it is reset on both sides of each test; a
// leftover text or opening would change the next result.
class ClipboardText : public ::testing::Test {
protected:
    void SetUp() override { vxp::reset_headless_clipboard(); }
    void TearDown() override { vxp::reset_headless_clipboard(); }

    // The block a program reading the clipboard would get.
    static std::string block_on_clipboard() {
        // Opens the clipboard itself, so it must be called while nobody holds it open.
        std::string block;
        EXPECT_TRUE(vxp::open_clipboard());
        vxp::get_clipboard_text(block);
        EXPECT_TRUE(vxp::close_clipboard());
        return block;
    }
};

TEST_F(ClipboardText, SetStoresCrLfAndTheZero) {
    struct Case {
        const char* text;
        // A std::string built with an explicit length, because the closing zero is part of the
        // block and a C string would end before it.
        std::string block;
    };
    // Each \n gains a \r, even after an existing one, and a lone \r stays. So the 4 characters of
    // "a\r\nb" become the 5 of "a\r\r\nb", and the zero makes 6.
    const Case cases[] = {
        {"a\nb", std::string("a\r\nb\0", 5)},     {"a\rb", std::string("a\rb\0", 4)},
        {"a\r\nb", std::string("a\r\r\nb\0", 6)}, {"\n\n", std::string("\r\n\r\n\0", 5)},
        {"plain", std::string("plain\0", 6)},     {"caf\xe9\n", std::string("caf\xe9\r\n\0", 7)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(zClipboard::set(zString(c.text)));
        EXPECT_EQ(block_on_clipboard(), c.block) << c.text;
        EXPECT_FALSE(vxp::clipboard_is_open());
    }
}

TEST_F(ClipboardText, GetTurnsOnlyCrLfIntoNewlines) {
    struct Case {
        const char* on_system;  // as another program leaves it
        // One byte per character: the UTF-8 pair c3 a9 arrives as the single byte e9.
        const char* text;
    };
    // The system side has LF line ends; the block between has CR LF.
    const Case cases[] = {
        {"a\nb", "a\nb"}, {"a\rb", "a\rb"},           {"a\r\nb", "a\r\nb"},
        {"\n", "\n"},     {"caf\xc3\xa9", "caf\xe9"},
    };
    for (const Case& c : cases) {
        // For "a\r\nb" the block is "a\r\r\nb"; get shortens only the \r\n pair, which gives
        // "a\r\nb" again.
        vxp::set_headless_clipboard_text(c.on_system);
        // Starts non-empty, so a get that left its argument untouched would show.
        zString text("old");
        zClipboard::get(text);
        // Taken with its length, so a closing zero counted into the text would make the comparison
        // fail.
        EXPECT_EQ(std::string(text.c_str(), text.length()), c.text) << c.on_system;
        EXPECT_FALSE(vxp::clipboard_is_open());
    }
}

TEST_F(ClipboardText, RoundTripKeepsTheText) {
    // Even "pair\r\nkept" survives, since set adds one \r before the \n and get removes just one.
    for (const char* s : {"a\nb", "lone\rcr", "pair\r\nkept", "\n\nx\n", "end\r"}) {
        ASSERT_TRUE(zClipboard::set(zString(s)));
        zString back;
        zClipboard::get(back);
        EXPECT_EQ(std::string(back.c_str(), back.length()), s);
    }
}

TEST_F(ClipboardText, EmptyTextEmptiesTheClipboard) {
    vxp::set_headless_clipboard_text("something");
    EXPECT_TRUE(zClipboard::set(zString()));
    EXPECT_FALSE(vxp::clipboard_has_text());
    zString text("old");
    zClipboard::get(text);
    EXPECT_TRUE(text.is_empty());
}

TEST_F(ClipboardText, NoTextGivesEmptyAndOpensNothing) {
    // Held open elsewhere: a get that needed to open it would throw.
    ASSERT_TRUE(vxp::open_clipboard());
    zString text("old");
    zClipboard::get(text);
    EXPECT_TRUE(text.is_empty());
    ASSERT_TRUE(vxp::close_clipboard());
}

TEST_F(ClipboardText, OpenClipboardFailsWithTheSystemText) {
    // Needed for the get case: without text, get returns before it opens anything and would not
    // throw.
    vxp::set_headless_clipboard_text("x");
    ASSERT_TRUE(vxp::open_clipboard());
    struct Case {
        const char* context;
        bool is_get;
    };
    for (const Case& c : {Case{"zClipboard::get", true}, Case{"zClipboard::set", false}}) {
        try {
            if (c.is_get) {
                zString text;
                zClipboard::get(text);
            } else {
                zClipboard::set(zString("y"));
            }
            ADD_FAILURE() << c.context << " did not throw";
        } catch (const zSimpleEx& e) {
            EXPECT_EQ(std::string(e.get_message().c_str()),
                      std::string("Win32 API Error in: ") + c.context + "\nThe handle is invalid.");
            EXPECT_EQ(e.get_severity(), 3);
        }
    }
    // The failed attempts left the other opening alone.
    EXPECT_TRUE(vxp::clipboard_is_open());
    ASSERT_TRUE(vxp::close_clipboard());
    // Still "x" and not "y": set fails at the opening, before it changes the contents.
    EXPECT_EQ(vxp::headless_clipboard_text(), "x");
}

TEST(ClipboardClass, IsRegistered) {
    EXPECT_TRUE(class_hierarchy().is_kind_of_class(zClipboard::class_id, 3));
}

}  // namespace
