/*
 * Feeds native events through the input_* calls and checks the messages that come out of the
 * queue. A test makes a window, empties the queue of what creation left, sends events, then takes
 * the results with take_all, which also translates and dispatches, so characters and default
 * handling appear as in a running program. The order matters: modifier and button state builds up
 * from call to call. The character-set conversion is tested without a window.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include "test_windows.h"

namespace {

using namespace vxp;

class Input : public vxp_test::WindowTest {
protected:
    // The message is copied before it is translated and dispatched, so the list keeps arrival
    // order, and a character posted by translate_message is picked up on the next round. Paint is
    // left out of the list but still dispatched: an unvalidated window would yield paint again and
    // again, and the loop would not end.
    std::vector<Message> take_all() {
        std::vector<Message> out;
        Message m;
        while (peek_message(m, null_window, 0, 0, pm::remove)) {
            if (m.code != msg::paint) out.push_back(m);
            translate_message(m);
            dispatch_message(m);
        }
        return out;
    }
};

// The first press is at (50, 50) at time t0; second_time, dx and dy are offsets from it. With
// same_button false the first press is the right button, while the second is the left one in every
// case.
struct ClickCase {
    const char* name;
    std::uint32_t second_time;
    int dx, dy;
    bool same_button;
    std::uint32_t expected;  // code of the second press
};

// Both limits are inclusive: 500 after the first press still pairs and 501 does not; an offset of
// 4 on an axis pairs and 5 does not. The offset counts in either direction, as 4, -4 shows.
TEST_F(Input, DoubleClicksFollowOurRule) {
    const ClickCase cases[] = {
        {"quick and close", 300, 2, 3, true, msg::left_double},
        {"at the time limit", 500, 0, 0, true, msg::left_double},
        {"too late", 501, 0, 0, true, msg::left_down},
        {"at the distance limit", 100, 4, -4, true, msg::left_double},
        {"too far", 100, 5, 0, true, msg::left_down},
        {"other button first", 100, 0, 0, false, msg::left_down},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHandle w = make(0, 0, 300, 200, ws::popup, null_window, "TestDoubleClass");
        // Clears what creation queued, so that the indexes into `got` count input alone: press,
        // release, second press.
        take_all();
        std::uint32_t t0 = 100000;
        input_mouse_button(w, c.same_button ? MouseButton::left : MouseButton::right, true, 50, 50,
                           t0);
        input_mouse_button(w, c.same_button ? MouseButton::left : MouseButton::right, false, 50, 50,
                           t0 + 10);
        input_mouse_button(w, MouseButton::left, true, 50 + c.dx, 50 + c.dy, t0 + c.second_time);
        auto got = take_all();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[2].code, c.expected);
        EXPECT_EQ(got[2].lparam, make_lparam(50 + c.dx, 50 + c.dy));
        destroy_window(w);
    }
}

// Presses come at 5000, 5100 and 5200 on one spot. The third is just as close to the second as the
// second was to the first, yet it is a plain press, because a double click uses up its pair. The
// default class of make() gets a plain press even for the quick second click.
TEST_F(Input, AThirdPressStartsANewPairAndPlainClassesGetNoDoubleClicks) {
    WindowHandle w = make(0, 0, 300, 200, ws::popup, null_window, "TestDoubleClass");
    WindowHandle plain = make();
    take_all();
    std::uint32_t t = 5000;
    for (int i = 0; i < 3; ++i) {
        input_mouse_button(w, MouseButton::right, true, 10, 10, t + i * 100);
        input_mouse_button(w, MouseButton::right, false, 10, 10, t + i * 100 + 10);
    }
    input_mouse_button(plain, MouseButton::left, true, 10, 10, t);
    input_mouse_button(plain, MouseButton::left, false, 10, 10, t + 10);
    input_mouse_button(plain, MouseButton::left, true, 10, 10, t + 100);
    std::vector<std::uint32_t> codes;
    for (const Message& m : take_all()) codes.push_back(m.code);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{msg::right_down, msg::right_up, msg::right_double,
                                                 msg::right_up, msg::right_down, msg::right_up,
                                                 msg::left_down, msg::left_up, msg::left_down}));
}

// Shift is held throughout and its key-down is got[0], so mouse messages start at index 1. Button
// and move positions are relative to the window at (100, 50): a move to (400, 300) has the screen
// point (500, 350). The wheel alone carries the screen position in lparam, 10 + 100 and 20 + 50.
TEST_F(Input, MouseMessagesCarryButtonsModifiersAndPositions) {
    WindowHandle w = make(100, 50, 300, 200);
    take_all();
    input_key(w, vk::shift, true);
    // A point left of the window: the coordinate must survive as a signed value and not be clamped
    // to 0.
    input_mouse_button(w, MouseButton::left, true, -5, 7);
    input_mouse_move(w, 400, 300);
    input_mouse_wheel(w, -240, 10, 20);
    input_mouse_button(w, MouseButton::left, false, 1, 2);
    auto got = take_all();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].code, msg::left_down);
    EXPECT_EQ(got[1].wparam, mk::left | mk::shift);
    EXPECT_EQ(signed_low(got[1].lparam), -5);
    EXPECT_EQ(signed_high(got[1].lparam), 7);
    EXPECT_EQ(got[2].code, msg::mouse_move);
    EXPECT_EQ(got[2].wparam, mk::left | mk::shift);
    EXPECT_EQ(got[2].point, (Point{500, 350}));
    EXPECT_EQ(got[3].code, msg::mouse_wheel);
    // The wheel distance is the signed high word. Without the cast, -240 would read as 65296.
    EXPECT_EQ(static_cast<std::int16_t>(high_word(got[3].wparam)), -240);
    EXPECT_EQ(low_word(got[3].wparam), mk::left | mk::shift);
    EXPECT_EQ(signed_low(got[3].lparam), 110);  // screen position
    EXPECT_EQ(signed_high(got[3].lparam), 70);
    EXPECT_EQ(got[4].code, msg::left_up);
    // The button flags describe the state after the event, so the release no longer carries
    // mk::left.
    EXPECT_EQ(got[4].wparam, mk::shift);
}

// The indexes below follow from the trace: K down and its character are 0 and 1, the repeat and
// its character 2 and 3, K up 4, Alt down 5, F down 6, its character 7, then both releases and
// F10. F10 is a system key even with Alt up.
TEST_F(Input, KeysCarryRepeatAndReleaseBitsAndAltMakesSystemKeys) {
    WindowHandle w = make();
    take_all();
    input_key(w, 'K', true, false, 0x25);
    input_key(w, 'K', true, true, 0x25);
    input_key(w, 'K', false, false, 0x25);
    input_key(w, vk::alt, true);
    input_key(w, 'F', true);
    input_key(w, 'F', false);
    input_key(w, vk::alt, false);
    input_key(w, vk::f1 + 9, true);  // F10
    auto got = take_all();
    std::vector<std::uint32_t> codes;
    for (const Message& m : got) codes.push_back(m.code);
    // Each key-down is followed by its translated character where there is one.
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{msg::key_down, msg::character, msg::key_down,
                                                 msg::character, msg::key_up, msg::sys_key_down,
                                                 msg::sys_key_down, msg::sys_char, msg::sys_key_up,
                                                 msg::sys_key_up, msg::sys_key_down}));
    EXPECT_EQ(got[0].lparam, make_key_lparam(1, 0x25, false, false, false, false));
    EXPECT_TRUE(key_was_down(got[2].lparam));
    EXPECT_EQ(got[4].lparam, make_key_lparam(1, 0x25, false, false, true, true));
    EXPECT_EQ(got[6].lparam, make_key_lparam(1, 0, false, true, false, false));
    // Keys are named by capitals; without Shift the character is the small letter, with Alt too.
    EXPECT_EQ(got[7].wparam, static_cast<WParam>('f'));
}

TEST_F(Input, TextBecomesWindows1252CharactersAndTheKeyGivesNoneOfItsOwn) {
    WindowHandle w = make();
    take_all();
    // The last argument says that the characters arrive separately as text. Without it
    // translate_message would add an 'e' of its own in front of the three expected characters.
    input_key(w, 'E', true, false, 0, false, true);
    input_text(w, "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD!");  // é € (a CJK character) !
    auto got = take_all();
    std::vector<WParam> chars;
    for (const Message& m : got) {
        if (m.code == msg::character) chars.push_back(m.wparam);
    }
    EXPECT_EQ(chars, (std::vector<WParam>{0xE9, 0x80, '!'}));
}

TEST(Windows1252, ConvertsBothWaysAndDropsWhatItLacks) {
    EXPECT_EQ(utf8_to_windows1252("abc"), "abc");
    EXPECT_EQ(utf8_to_windows1252("\xE2\x80\x9C"
                                  "q"
                                  "\xE2\x80\x9D"),
              "\x93q\x94");
    // From 0xA0 up the codes equal the Unicode values; between 0x80 and 0x9F they need a table, as
    // for U+0178, which becomes 0x9F.
    EXPECT_EQ(utf8_to_windows1252("\xC5\xB8\xC2\xA0"), "\x9F\xA0");
    EXPECT_EQ(utf8_to_windows1252("a\x80\xC3"), "a");  // stray and cut-off bytes
    // Overlong and surrogate forms are no characters; nor are the unused codes.
    EXPECT_EQ(utf8_to_windows1252("\xC0\xA1\xED\xA0\x80\xC2\x81z"), "z");
    EXPECT_EQ(windows1252_to_utf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
    EXPECT_EQ(windows1252_to_utf8("\x81x"), "x");  // unused code
}

TEST_F(Input, DroppedFilesAreQueriedThroughTheDropHandleAndReleased) {
    WindowHandle w = make(0, 0, 200, 100);
    take_all();
    // The longest name that still fits a 1024-byte buffer with its terminator.
    std::string long_name(1023, 'n');
    input_drop(w, Point{20, 30}, {"/tmp/a.pdf", long_name});
    auto got = take_all();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].code, msg::drop_files);
    auto drop = static_cast<DropHandle>(got[0].wparam);
    EXPECT_EQ(drop_query_count(drop), 2u);
    // A null buffer asks for the length, terminator not counted.
    EXPECT_EQ(drop_query_file(drop, 1, nullptr, 0), 1023u);
    char buffer[1024];
    EXPECT_EQ(drop_query_file(drop, 0, buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "/tmp/a.pdf");
    char small[4];
    // A short buffer gets what fits plus a terminator, and the result is the number of characters
    // copied, 3, not the full length of 10.
    EXPECT_EQ(drop_query_file(drop, 0, small, sizeof small), 3u);
    EXPECT_STREQ(small, "/tm");
    Point p;
    EXPECT_TRUE(drop_query_point(drop, p));
    EXPECT_EQ(p, (Point{20, 30}));
    drop_finish(drop);
    EXPECT_EQ(drop_query_count(drop), 0u);
    EXPECT_EQ(drop_query_file(drop, 0, buffer, sizeof buffer), 0u);
}

TEST_F(Input, ADropForAWindowThatGoesIsReleasedWithItsMessage) {
    WindowHandle w = make();
    take_all();
    input_drop(w, Point{1, 1}, {"x"});
    Message m;
    // Peeked without removal, so the message is still queued when the window goes. Destroying the
    // window then discards the message and releases the drop, which no handler is left to finish.
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::no_remove));
    auto drop = static_cast<DropHandle>(m.wparam);
    EXPECT_EQ(drop_query_count(drop), 1u);
    destroy_window(w);
    EXPECT_EQ(drop_query_count(drop), 0u);
}

// The final rectangle is the new corner plus the new size: 40 + 120 and 50 + 80. When the focus
// passes from a to b, a gets just kill_focus; the second activate_app comes when no window has the
// focus, and it reaches a although b had it last.
TEST_F(Input, NativeGeometryAndFocusChangesArePosted) {
    WindowHandle a = make(0, 0, 100, 100);
    WindowHandle b = make(0, 0, 100, 100);
    take_all();
    vxp_test::seen().clear();
    input_moved(a, 40, 50);
    input_resized(a, 120, 80);
    input_moved(a, 40, 50);  // no change: nothing
    input_focus(a);
    input_focus(b);
    input_focus(null_window);
    take_all();
    Rect r;
    ASSERT_TRUE(get_window_rect(a, r));
    EXPECT_EQ(r, (Rect{40, 50, 160, 130}));
    input_close(a);
    take_all();
    std::vector<std::uint32_t> codes = vxp_test::codes_for(a);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{msg::move, msg::size, msg::activate_app,
                                                 msg::set_focus, msg::kill_focus, msg::activate_app,
                                                 msg::close, msg::destroy, msg::nc_destroy}));
    EXPECT_FALSE(is_window(a));  // the default procedure destroys on close
    EXPECT_FALSE(get_focus());
}

}  // namespace
