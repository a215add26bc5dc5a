#pragma once
// Shared pieces of the application and timer tests: a reporter that records
// every report and answers from a script, a window that records its messages,
// and a fixture that gives each test a clean window system and quit state.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/error_reporter.h"
#include "foundation/function.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/tests/wait_probe.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "windows/window_class.h"
#include "windows/window_core.h"

namespace app_test {

struct Report {
    std::string text;
    int severity;
    std::thread::id thread;  // where the report ran
};

// Thread-safe, so that a report from a wrong thread is recorded, not a race.
class ScriptedReporter : public zErrorReporter {
public:
    int report(const zString& text, int severity) override {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back({text.c_str(), severity, std::this_thread::get_id()});
        if (answers_.empty()) return z_answer_continue;
        int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    void script(int answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(answer);
    }
    std::vector<Report> reports() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
    std::deque<int> answers_;
};

// Private codes of the tests, above the platform's own private messages.
inline constexpr std::uint32_t probe_code = vxp::msg::user + 0x200;

// Records every message that reaches its object and lets a test act on it.
class ProbeWindow : public zWindowCore {
public:
    explicit ProbeWindow(zWindowClass* window_class)
        : zWindowCore(zString("probe"), 0, 0, 0, 0, 40, 30, nullptr, window_class) {}

    vxp::LResult handle_message(std::uint32_t code, vxp::WParam wparam,
                                vxp::LParam lparam) override {
        seen.push_back(code);
        if (on_message) on_message(code, wparam);
        return zWindowCore::handle_message(code, wparam, lparam);
    }

    std::size_t count(std::uint32_t code) const {
        std::size_t n = 0;
        for (std::uint32_t c : seen) n += c == code;
        return n;
    }

    std::vector<std::uint32_t> seen;
    std::function<void(std::uint32_t code, vxp::WParam wparam)> on_message;
};

// Counts invocations and destructions; may run an action on each call.
class CountingFunc : public zFuncBase {
public:
    explicit CountingFunc(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
    ~CountingFunc() override {
        if (destroyed_ != nullptr) ++*destroyed_;
    }
    int operator()() override {
        ++calls;
        {
            std::lock_guard<std::mutex> lock(threads_mutex);
            threads.push_back(std::this_thread::get_id());
        }
        if (action) action(calls.load());
        return 0;
    }
    zFuncBase* copy_new() const override {
        auto* copy = new CountingFunc(destroyed_);
        copy->action = action;
        return copy;
    }

    std::atomic<int> calls{0};
    std::mutex threads_mutex;
    std::vector<std::thread::id> threads;
    // Gets the number of this call (1 for the first).
    std::function<void(int call)> action;

private:
    std::atomic<int>* destroyed_;
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        vxp::reset_window_system();
        ASSERT_TRUE(vxp::claim_gui_thread());
        reset_quit_state();
        previous_reporter_ = set_error_reporter(&reporter);
        window_class_ = new zWindowClass(false);
    }
    void TearDown() override {
        delete window_class_;
        set_error_reporter(previous_reporter_);
        vxp::reset_window_system();
        reset_quit_state();
    }

    zWindowClass* window_class() const { return window_class_; }

    // Waits (polling) until the condition holds; false only at the limit that
    // keeps a broken build from hanging.
    static bool wait_until(const std::function<bool()>& condition) {
        return vxp_test::eventually(condition);
    }

    ScriptedReporter reporter;

private:
    zErrorReporter* previous_reporter_ = nullptr;
    zWindowClass* window_class_ = nullptr;
};

}  // namespace app_test
