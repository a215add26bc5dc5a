// The text clipboard through SDL on a real (virtual) X display: what the program
// stores is UTF-8 with LF line ends on the display, and reads back as it was.
// Run by with_display.sh.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/clipboard.h"
#include "platform/message_queue.h"
#include "platform/native_backend.h"
#include "platform/tests/display_test_support.h"

namespace {

using namespace vxp;

class ClipboardSmoke : public display_test::NativeDisplayTest {
protected:
    void SetUp() override {
        NativeDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(claim_gui_thread());
    }
};

TEST_F(ClipboardSmoke, RoundTripThroughTheDisplay) {
    // The literal's own zero closes the block.
    static const char text[] = "line one\r\nline \x80 two\r\r\nend";
    const std::string block(text, sizeof text);
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(set_clipboard_text(block.data(), block.size()));
    ASSERT_TRUE(close_clipboard());
    // Nothing went to the in-memory clipboard.
    EXPECT_FALSE(headless_clipboard_has_text());

    ASSERT_TRUE(SDL_HasClipboardText());
    char* on_display = SDL_GetClipboardText();
    ASSERT_NE(on_display, nullptr);
    EXPECT_EQ(std::string(on_display), "line one\nline \xe2\x82\xac two\r\nend");
    SDL_free(on_display);

    EXPECT_TRUE(clipboard_has_text());
    ASSERT_TRUE(open_clipboard());
    std::string back;
    ASSERT_TRUE(get_clipboard_text(back));
    ASSERT_TRUE(close_clipboard());
    EXPECT_EQ(back, block);
}

TEST_F(ClipboardSmoke, TextFromAnotherProgramAndEmptying) {
    ASSERT_EQ(SDL_SetClipboardText("caf\xc3\xa9\nsnow \xe2\x98\x83"), 0);
    // SDL's connection to the display is another client: the server may answer who owns the
    // selection before it has taken SDL's claim, which a program on its own never meets.
    const std::string expected("caf\xe9\r\nsnow ?\0", 13);
    std::string block;
    EXPECT_TRUE(display_test::pump_until([&] {
        if (!open_clipboard()) return false;
        const bool read = get_clipboard_text(block);
        close_clipboard();
        return read && block == expected;
    })) << block;
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(empty_clipboard());
    EXPECT_FALSE(get_clipboard_text(block));
    ASSERT_TRUE(close_clipboard());
    EXPECT_FALSE(clipboard_has_text());
}

}  // namespace
