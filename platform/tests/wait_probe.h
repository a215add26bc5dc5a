#pragma once
// Test helpers that replace waiting on the wall clock by waiting for events: a
// probe that counts the GUI thread's blocking waits (through the queue's wait
// hook) and lets other threads wait for them, a clock a test steps by hand, and
// a fence that waits until the timer thread has run everything due before it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/timer_thread.h"

namespace vxp_test {

// Only a limit for a broken build, so that it fails instead of hanging; a
// correct one never comes near it.
inline constexpr std::chrono::seconds event_limit{30};

// Waits (polling) until the condition holds; false when the limit ran out.
template <class Condition>
bool eventually(Condition condition) {
    auto give_up = std::chrono::steady_clock::now() + event_limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One at a time: it installs itself as the queue's wait hook.
class WaitProbe {
public:
    WaitProbe() {
        current().store(this);
        previous_ = vxp::set_wait_hook(&WaitProbe::hook);
    }
    ~WaitProbe() {
        vxp::set_wait_hook(previous_);
        current().store(nullptr);
    }
    WaitProbe(const WaitProbe&) = delete;
    WaitProbe& operator=(const WaitProbe&) = delete;

    // The timeouts of the waits so far (-1: none), oldest first.
    std::vector<int> timeouts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return timeouts_;
    }
    int waits() const { return static_cast<int>(timeouts().size()); }
    int untimed_waits() const {
        int n = 0;
        for (int t : timeouts()) n += t < 0;
        return n;
    }

    // Blocks until `count` waits (only untimed ones when asked) have begun; a
    // post made after this returns ends the last of them. False at the limit.
    bool await(int count, bool untimed_only = false) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return began_.wait_for(lock, event_limit, [&] {
            int n = 0;
            for (int t : timeouts_) n += !untimed_only || t < 0;
            return n >= count;
        });
    }

    // Runs inside the hook, on the GUI thread with the queue locked: it may step
    // a clock or set flags, never post.
    std::function<void(int timeout_ms)> on_wait;

private:
    static std::atomic<WaitProbe*>& current() {
        static std::atomic<WaitProbe*> probe{nullptr};
        return probe;
    }
    static void hook(int timeout_ms) {
        WaitProbe* probe = current().load();
        if (probe == nullptr) return;
        if (probe->on_wait) probe->on_wait(timeout_ms);
        {
            std::lock_guard<std::mutex> lock(probe->mutex_);
            probe->timeouts_.push_back(timeout_ms);
        }
        probe->began_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable began_;
    std::vector<int> timeouts_;
    vxp::WaitHook previous_ = nullptr;
};

// milliseconds() stands still but for the steps a test makes. One at a time.
class SteppedClock {
public:
    explicit SteppedClock(std::uint32_t start = 100000) {
        now().store(start);
        previous_ = vxp::set_clock_source(&SteppedClock::read);
    }
    ~SteppedClock() { vxp::set_clock_source(previous_); }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;

    void advance(std::uint32_t ms) { now().fetch_add(ms); }

private:
    static std::atomic<std::uint32_t>& now() {
        static std::atomic<std::uint32_t> value{0};
        return value;
    }
    static std::uint32_t read() { return now().load(); }

    vxp::ClockSource previous_ = nullptr;
};

// Returns once the timer thread has run a one-shot callback due `ms` from now:
// every callback due before it has run by then (the thread runs them in the
// order of their deadlines), so a stopped timer that still ticked would show.
inline bool timer_thread_fence(std::uint32_t ms = 20) {
    auto fired = std::make_shared<std::atomic<bool>>(false);
    vxp::TimerId id = vxp::start_timer(ms, 0, false, [fired](vxp::TimerId) { fired->store(true); });
    if (id == 0) return false;
    bool ok = eventually([&] { return fired->load(); });
    vxp::stop_timer(id);
    return ok;
}

}  // namespace vxp_test
