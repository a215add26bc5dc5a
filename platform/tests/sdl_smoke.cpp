// The SDL back end on a real (virtual) X display: input sent through the display
// with xdotool must arrive as the right messages at the window's procedure, and a
// message box must be answerable through the display. Run by with_display.sh.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/native_backend.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"

namespace {

using namespace vxp;
using namespace display_test;

struct Seen {
    WindowHandle window;
    std::uint32_t code;
    WParam wparam;
    LParam lparam;
};
std::vector<Seen> seen;

LResult smoke_proc(WindowHandle w, std::uint32_t code, WParam wp, LParam lp) {
    seen.push_back(Seen{w, code, wp, lp});
    return default_window_proc(w, code, wp, lp);
}

const Seen* find(WindowHandle w, std::uint32_t code) {
    for (const Seen& s : seen) {
        if (s.window == w && s.code == code) return &s;
    }
    return nullptr;
}

// A mouse move to client (x, y) of w has been dispatched.
bool saw_move_to(WindowHandle w, int x, int y) {
    for (const Seen& s : seen) {
        if (s.window == w && s.code == msg::mouse_move && s.lparam == make_lparam(x, y)) {
            return true;
        }
    }
    return false;
}

class SdlSmoke : public NativeDisplayTest {
protected:
    void SetUp() override {
        reset_window_system();
        seen.clear();
        NativeDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        WindowClassInfo info;
        info.name = "SmokeClass";
        info.style = cs::double_clicks;
        info.procedure = smoke_proc;
        ASSERT_TRUE(register_window_class(info));
    }
    void TearDown() override {
        set_double_click_rule(500, 4);
        reset_window_system();
        NativeDisplayTest::TearDown();
    }
};

TEST_F(SdlSmoke, InputThroughTheDisplayArrivesAsMessages) {
    // Pairs are told apart by place, not by how fast a loaded machine delivers them.
    set_double_click_rule(deadline_ms, 4);
    CreateWindowParams p;
    p.class_name = "SmokeClass";
    p.title = "vx smoke";
    p.style = ws::popup;
    p.x = 100;
    p.y = 120;
    p.width = 320;
    p.height = 200;
    WindowHandle w = create_window(p);
    ASSERT_TRUE(w);
    EXPECT_EQ(native_window(w) != nullptr, true) << error_text(get_last_error());
    show_window(w, sw::show);
    ASSERT_NE(native_x11_window(w), 0ul);
    ASSERT_TRUE(wait_until_viewable(w));

    // From outside the window (the pointer may already be where it goes) to screen
    // (150, 170), which is client (50, 50).
    ASSERT_EQ(run({"xdotool", "mousemove", "0", "0"}), 0);
    ASSERT_EQ(run({"xdotool", "mousemove", "150", "170"}), 0);
    ASSERT_TRUE(pump_until([&] { return saw_move_to(w, 50, 50); }));

    seen.clear();
    ASSERT_EQ(run({"xdotool", "click", "1"}), 0);
    ASSERT_TRUE(pump_until([&] { return find(w, msg::left_up) != nullptr; }));
    const Seen* down = find(w, msg::left_down);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->lparam, make_lparam(50, 50));
    EXPECT_EQ(down->wparam & mk::left, mk::left);

    // A key: its key-down and exactly one character (the native text, not a second
    // one from translation).
    seen.clear();
    ASSERT_EQ(run({"xdotool", "key", "a"}), 0);
    ASSERT_TRUE(pump_until([&] { return find(w, msg::key_up) != nullptr; }));
    const Seen* key = find(w, msg::key_down);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->wparam, static_cast<WParam>('A'));
    int characters = 0;
    for (const Seen& s : seen) {
        if (s.code == msg::character) {
            EXPECT_EQ(s.wparam, static_cast<WParam>('a'));
            ++characters;
        }
    }
    EXPECT_EQ(characters, 1);

    // Two clicks at client (70, 50): a press, then a double click. The click above
    // is too far away to pair with the first.
    seen.clear();
    ASSERT_EQ(run({"xdotool", "mousemove", "170", "170"}), 0);
    ASSERT_TRUE(pump_until([&] { return saw_move_to(w, 70, 50); }));
    ASSERT_EQ(run({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}), 0);
    ASSERT_TRUE(pump_until([&] { return find(w, msg::left_double) != nullptr; }));
    std::vector<std::uint32_t> clicks;
    for (const Seen& s : seen) {
        if (s.code >= msg::left_down && s.code <= msg::left_double) clicks.push_back(s.code);
    }
    EXPECT_EQ(clicks, (std::vector<std::uint32_t>{msg::left_down, msg::left_up, msg::left_double}));
    EXPECT_EQ(find(w, msg::left_double)->lparam, make_lparam(70, 50));

    // The wheel, one notch away from the user.
    seen.clear();
    ASSERT_EQ(run({"xdotool", "click", "4"}), 0);
    ASSERT_TRUE(pump_until([&] { return find(w, msg::mouse_wheel) != nullptr; }));
    EXPECT_EQ(static_cast<std::int16_t>(high_word(find(w, msg::mouse_wheel)->wparam)), 120);

    // Moved and resized by another client: the record follows, the window hears of it.
    std::string id = std::to_string(native_x11_window(w));
    seen.clear();
    ASSERT_EQ(run({"xdotool", "windowmove", "--sync", id, "300", "310"}), 0);
    ASSERT_TRUE(pump_until([&] { return find(w, msg::move) != nullptr; }));
    EXPECT_EQ(find(w, msg::move)->lparam, make_lparam(300, 310));
    ASSERT_EQ(run({"xdotool", "windowsize", "--sync", id, "400", "260"}), 0);
    ASSERT_TRUE(pump_until([&] { return find(w, msg::size) != nullptr; }));
    EXPECT_EQ(find(w, msg::size)->lparam, make_lparam(400, 260));
    Rect r;
    ASSERT_TRUE(get_window_rect(w, r));
    EXPECT_EQ(r, (Rect{300, 310, 700, 570}));

    EXPECT_TRUE(destroy_window(w));
}

TEST_F(SdlSmoke, APostFromAnotherThreadWakesTheNativeWait) {
    CreateWindowParams p;
    p.class_name = "SmokeClass";
    p.style = ws::popup;
    p.width = 50;
    p.height = 50;
    WindowHandle w = create_window(p);
    ASSERT_TRUE(w);
    show_window(w, sw::show);
    ASSERT_TRUE(wait_until_viewable(w));
    pump_pending();

    // Each post comes while the GUI thread sleeps in its wait, so that only the
    // wake-up can end that wait.
    const pid_t gui = gettid();
    std::atomic<bool> took_first{false};
    std::thread poster([&] {
        EXPECT_TRUE(wait_until([&] { return thread_state(gui) == 'S'; }));
        post_message(w, msg::user + 9);
        EXPECT_TRUE(wait_until([&] { return took_first && thread_state(gui) == 'S'; }));
        post_quit_message(4);
    });
    HangGuard guard("the messages posted from another thread");
    Message m;
    int got;
    while ((got = get_message(m, null_window, 0, 0)) == 1 && m.code != msg::user + 9) {
        dispatch_message(m);
    }
    took_first = true;
    EXPECT_EQ(got, 1);
    EXPECT_EQ(m.code, msg::user + 9);
    while ((got = get_message(m, null_window, 0, 0)) == 1) dispatch_message(m);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(m.wparam, 4u);
    poster.join();
}

// The display library shows a message box from a forked child. A thread of ours
// busy at the moment of the fork (allocating, starting programs) can leave the
// child a lock it never gets back, so nothing of ours runs meanwhile: the answer
// comes from a separate process that finds the box, gives it the keyboard focus
// and presses Return, again for as long as the box stays up (a key may come
// before the box listens).
const char* const answer_script = R"sh(
title=$1
while :; do
  for id in $(xdotool search --onlyvisible --class '' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; then
      timeout 5 xdotool windowfocus --sync "$id" 2>/dev/null
      xdotool key Return
      xdotool key --window "$id" Return
      sleep 2
    fi
  done
  sleep 0.1
done
)sh";

TEST_F(SdlSmoke, AMessageBoxIsAnsweredThroughTheDisplay) {
    std::vector<std::string> args = {"sh", "-c", answer_script, "sh", "Smoke warning"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t answer = 0;
    ASSERT_EQ(posix_spawnp(&answer, "sh", nullptr, nullptr, argv.data(), environ), 0);
    BoxRequest box{"Smoke warning", "Answer with the Return key.", BoxIcon::warning,
                   BoxButtons::abort_retry_ignore, true};
    BoxChoice choice;
    {
        HangGuard guard("the message box to be answered");
        choice = show_message_box(box);
    }
    kill(answer, SIGTERM);
    int status = 0;
    while (waitpid(answer, &status, 0) < 0 && errno == EINTR) {
    }
    // Return chooses the default button, Abort: the box was answered through the
    // display.
    EXPECT_EQ(choice, BoxChoice::abort);
}

}  // namespace
