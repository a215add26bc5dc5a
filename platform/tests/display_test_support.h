// What the tests on a real (virtual) X display share: the native back end started
// around each test, X tools run as child processes, the GUI thread pumped until a
// condition holds, and screenshots of the display. Every wait is for a condition;
// its deadline is generous and only turns a hang into a failure.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/native_backend.h"

extern char** environ;

namespace display_test {

inline constexpr std::uint32_t deadline_ms = 60000;

struct ProgramResult {
    int status = -1;  // the exit status, -1 when it did not start or did not exit
    std::string out;
};

// Runs a program looked up in PATH and collects what it writes to its standard
// output; its errors go to ours.
inline ProgramResult run_program(const std::vector<std::string>& args) {
    ProgramResult result;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipe_fds[0]);
    if (rc != 0) return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The exit status alone.
inline int run(const std::vector<std::string>& args) {
    return run_program(args).status;
}

// Dispatches every waiting message of the GUI thread.
inline void pump_pending() {
    vxp::Message m;
    while (vxp::peek_message(m, vxp::null_window, 0, 0, vxp::pm::remove)) {
        vxp::translate_message(m);
        vxp::dispatch_message(m);
    }
}

// Takes and dispatches the GUI thread's messages until `done` holds (asked after
// each message and between waits); false when the deadline passed first.
template <class F>
bool pump_until(F done, std::uint32_t limit_ms = deadline_ms) {
    const std::uint32_t start = vxp::milliseconds();
    vxp::Message m;
    for (;;) {
        while (vxp::peek_message(m, vxp::null_window, 0, 0, vxp::pm::remove)) {
            vxp::translate_message(m);
            vxp::dispatch_message(m);
            if (done()) return true;
        }
        if (done()) return true;
        if (vxp::milliseconds() - start >= limit_ms) return false;
        vxp::wait_message(20);
    }
}

// For threads without a message queue: asks `done` until it holds.
template <class F>
bool wait_until(F done, std::uint32_t limit_ms = deadline_ms) {
    const std::uint32_t start = vxp::milliseconds();
    while (!done()) {
        if (vxp::milliseconds() - start >= limit_ms) return false;
        vxp::sleep_ms(20);
    }
    return true;
}

// The ids of the mapped windows on the display, as xdotool prints them.
inline std::vector<std::string> visible_windows() {
    std::vector<std::string> ids;
    ProgramResult r = run_program({"xdotool", "search", "--onlyvisible", "--class", ""});
    std::size_t at = 0;
    while (at < r.out.size()) {
        std::size_t end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        if (end > at) ids.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    return ids;
}

inline bool is_viewable(unsigned long x11_window) {
    const std::string id = std::to_string(x11_window);
    for (const std::string& visible : visible_windows()) {
        if (visible == id) return true;
    }
    return false;
}

// Whether this one window is mapped and viewable, asked of the window itself: a search over
// every window fails when another one vanishes meanwhile, which must not read as "gone".
inline bool window_is_mapped(const std::string& id) {
    const ProgramResult r = run_program({"xwininfo", "-id", id});
    return r.status == 0 && r.out.find("Map State: IsViewable") != std::string::npos;
}

// The id of a mapped window with this title, empty when there is none. (A message
// box has its title only as the UTF-8 name, which xdotool's search by name does
// not see.)
inline std::string find_window_named(const std::string& title) {
    for (const std::string& id : visible_windows()) {
        ProgramResult name = run_program({"xdotool", "getwindowname", id});
        if (name.status == 0 && name.out == title + "\n") return id;
    }
    return {};
}

// The window is realised and mapped on the display (pumping meanwhile).
inline bool wait_until_viewable(vxp::WindowHandle window) {
    return pump_until([&] {
        const unsigned long id = vxp::native_x11_window(window);
        return id != 0 && is_viewable(id);
    });
}

// The whole display as RGB bytes, read from ImageMagick's PPM screenshot.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool take() {
        ProgramResult r = run_program({"import", "-window", "root", "-depth", "8", "ppm:-"});
        width = height = 0;
        rgb.clear();
        if (r.status != 0) return false;
        int maxval = 0;
        int header = 0;
        if (std::sscanf(r.out.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &header) != 3 ||
            maxval != 255 || width <= 0 || height <= 0) {
            return false;
        }
        // One white-space byte ends the header.
        const std::size_t begin = static_cast<std::size_t>(header) + 1;
        const std::size_t size = static_cast<std::size_t>(width) * height * 3;
        if (r.out.size() < begin || r.out.size() - begin != size) return false;
        rgb.assign(r.out.begin() + static_cast<long>(begin), r.out.end());
        return true;
    }
    // 0xRRGGBB; 0xFFFFFFFF outside the display.
    unsigned at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2];
    }
};

// Takes screenshots until one shows what `shows` looks for, pumping the GUI
// thread's messages and calling `before` ahead of each.
template <class Before, class Shows>
bool screenshot_until(Screenshot& shot, Before before, Shows shows) {
    const std::uint32_t start = vxp::milliseconds();
    for (;;) {
        pump_pending();
        before();
        if (shot.take() && shows(shot)) return true;
        if (vxp::milliseconds() - start >= deadline_ms) return false;
        vxp::wait_message(20);
    }
}

// Ends the test program with a message when it is still alive at the deadline:
// for waits that cannot be given one themselves (a blocking get_message).
class HangGuard {
public:
    // Returns once the watcher waits, so that it holds nothing when the caller
    // goes on (a fork then copies no lock of it).
    explicit HangGuard(std::string what) : what_(std::move(what)), thread_([this] { watch(); }) {
        std::unique_lock<std::mutex> lock(mutex_);
        started_wake_.wait(lock, [this] { return started_; });
    }
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        started_ = true;
        started_wake_.notify_all();
        if (!wake_.wait_for(lock, std::chrono::milliseconds(deadline_ms),
                            [this] { return done_; })) {
            std::fprintf(stderr, "still waiting for %s at the deadline\n", what_.c_str());
            std::_Exit(1);
        }
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool started_ = false;
    std::condition_variable started_wake_;
    std::thread thread_;
};

// The scheduler state of one of our threads ('R' running, 'S' sleeping, ...), from
// /proc; 0 when unreadable.
inline char thread_state(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ? 0 : stat[name_end + 2];
}

// Starts the native back end for each test and stops it afterwards.
class NativeDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(vxp::start_native_backend(&error)) << error;
    }
    void TearDown() override { vxp::stop_native_backend(); }
};

}  // namespace display_test
