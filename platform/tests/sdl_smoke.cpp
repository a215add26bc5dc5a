// The SDL back end on a real (virtual) X display: input sent through the display
// with xdotool must arrive as the right messages at the window's procedure, and a
// message box must be answerable through the display. Run by with_display.sh.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/native_backend.h"
#include "platform/window_system.h"

extern char** environ;

namespace {

using namespace vxp;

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

// Runs a program with an argument vector; answers its exit status and what it
// printed.
int run(const std::vector<std::string>& args, std::string* output = nullptr) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    close(pipe_fds[0]);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output != nullptr) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The id of a mapped window with this title, empty when there is none. (The box
// has its title only as the UTF-8 name, which a search by name does not see.)
std::string find_window_named(const std::string& title) {
    std::string ids;
    if (run({"xdotool", "search", "--onlyvisible", "--class", ""}, &ids) != 0) return {};
    std::size_t at = 0;
    while (at < ids.size()) {
        std::size_t end = ids.find('\n', at);
        if (end == std::string::npos) end = ids.size();
        std::string id = ids.substr(at, end - at);
        at = end + 1;
        std::string name;
        if (!id.empty() && run({"xdotool", "getwindowname", id}, &name) == 0 &&
            name == title + "\n") {
            return id;
        }
    }
    return {};
}

// Takes and dispatches messages for up to `ms`, or until `done` says so.
template <class F>
bool pump_until(std::uint32_t ms, F done) {
    std::uint32_t start = milliseconds();
    Message m;
    while (milliseconds() - start < ms) {
        while (peek_message(m, null_window, 0, 0, pm::remove)) {
            translate_message(m);
            dispatch_message(m);
            if (done()) return true;
        }
        wait_message(20);
    }
    return done();
}

const Seen* find(WindowHandle w, std::uint32_t code) {
    for (const Seen& s : seen) {
        if (s.window == w && s.code == code) return &s;
    }
    return nullptr;
}

class SdlSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        reset_window_system();
        seen.clear();
        std::string error;
        ASSERT_TRUE(start_native_backend(&error)) << error;
        WindowClassInfo info;
        info.name = "SmokeClass";
        info.style = cs::double_clicks;
        info.procedure = smoke_proc;
        ASSERT_TRUE(register_window_class(info));
    }
    void TearDown() override {
        reset_window_system();
        stop_native_backend();
    }
};

TEST_F(SdlSmoke, InputThroughTheDisplayArrivesAsMessages) {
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
    pump_until(300, [] { return false; });

    // A move to screen (150, 170) is client (50, 50).
    bool moved = false;
    for (int attempt = 0; attempt < 5 && !moved; ++attempt) {
        ASSERT_EQ(run({"xdotool", "mousemove", "150", std::to_string(170 + attempt)}), 0);
        moved = pump_until(2000, [&] {
            for (const Seen& s : seen) {
                if (s.window == w && s.code == msg::mouse_move &&
                    signed_low(static_cast<std::uintptr_t>(s.lparam)) == 50) {
                    return true;
                }
            }
            return false;
        });
    }
    ASSERT_TRUE(moved);

    seen.clear();
    ASSERT_EQ(run({"xdotool", "click", "1"}), 0);
    ASSERT_TRUE(pump_until(3000, [&] { return find(w, msg::left_up) != nullptr; }));
    const Seen* down = find(w, msg::left_down);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(signed_low(static_cast<std::uintptr_t>(down->lparam)), 50);
    EXPECT_EQ(down->wparam & mk::left, mk::left);

    // A key: its key-down and exactly one character (the native text, not a second
    // one from translation).
    seen.clear();
    ASSERT_EQ(run({"xdotool", "key", "a"}), 0);
    ASSERT_TRUE(pump_until(3000, [&] { return find(w, msg::key_up) != nullptr; }));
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

    // Two quick clicks: a press, then a double click by our own rule (after a pause,
    // so that the click above does not pair with the first).
    pump_until(700, [] { return false; });
    seen.clear();
    ASSERT_EQ(run({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}), 0);
    ASSERT_TRUE(pump_until(3000, [&] { return find(w, msg::left_double) != nullptr; }));
    std::vector<std::uint32_t> clicks;
    for (const Seen& s : seen) {
        if (s.code >= msg::left_down && s.code <= msg::left_double) clicks.push_back(s.code);
    }
    EXPECT_EQ(clicks, (std::vector<std::uint32_t>{msg::left_down, msg::left_up, msg::left_double}));

    // The wheel, one notch away from the user.
    seen.clear();
    ASSERT_EQ(run({"xdotool", "click", "4"}), 0);
    ASSERT_TRUE(pump_until(3000, [&] { return find(w, msg::mouse_wheel) != nullptr; }));
    EXPECT_EQ(static_cast<std::int16_t>(high_word(find(w, msg::mouse_wheel)->wparam)), 120);

    // Moved and resized by another client: the record follows, the window hears of it.
    std::string id = std::to_string(native_x11_window(w));
    seen.clear();
    ASSERT_EQ(run({"xdotool", "windowmove", "--sync", id, "300", "310"}), 0);
    ASSERT_TRUE(pump_until(3000, [&] { return find(w, msg::move) != nullptr; }));
    EXPECT_EQ(find(w, msg::move)->lparam, make_lparam(300, 310));
    ASSERT_EQ(run({"xdotool", "windowsize", "--sync", id, "400", "260"}), 0);
    ASSERT_TRUE(pump_until(3000, [&] { return find(w, msg::size) != nullptr; }));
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
    pump_until(200, [] { return false; });
    std::thread poster([w] {
        sleep_ms(100);
        post_message(w, msg::user + 9);
        sleep_ms(100);
        post_quit_message(4);
    });
    Message m;
    std::uint32_t start = milliseconds();
    int got;
    while ((got = get_message(m, null_window, 0, 0)) == 1 && m.code != msg::user + 9) {
        dispatch_message(m);
    }
    EXPECT_EQ(got, 1);
    EXPECT_EQ(m.code, msg::user + 9);
    while ((got = get_message(m, null_window, 0, 0)) == 1) dispatch_message(m);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(m.wparam, 4u);
    EXPECT_LT(milliseconds() - start, 3000u);
    poster.join();
}

TEST_F(SdlSmoke, AMessageBoxIsAnsweredThroughTheDisplay) {
    std::atomic<bool> stop{false};
    std::atomic<bool> pressed{false};
    // Finds the box, gives it the keyboard focus and presses Return, again while
    // the box stays up.
    std::thread answer([&] {
        std::uint32_t start = milliseconds();
        while (!stop && milliseconds() - start < 20000) {
            std::string id = find_window_named("Smoke warning");
            if (!id.empty()) {
                run({"xdotool", "windowfocus", "--sync", id});
                run({"xdotool", "key", "Return"});
                pressed = true;
                for (int i = 0; i < 40 && !stop; ++i) sleep_ms(50);
            } else {
                sleep_ms(100);
            }
        }
    });
    BoxRequest box{"Smoke warning", "Answer with the Return key.", BoxIcon::warning,
                   BoxButtons::abort_retry_ignore, true};
    BoxChoice choice = show_message_box(box);
    stop = true;
    answer.join();
    EXPECT_TRUE(pressed.load());
    // Return chooses the default button, Abort.
    EXPECT_EQ(choice, BoxChoice::abort);
}

}  // namespace
