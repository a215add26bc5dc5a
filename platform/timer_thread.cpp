/*
 * Keeps a table of timers and runs their callbacks on a single background thread. The free
 * functions check their arguments and the shut-down flag, then pass the call to one Service, which
 * guards its table with a mutex. The thread picks a timer that is asked for or due, or sleeps
 * until the nearest deadline, and lets go of the mutex while a callback runs, so callbacks may
 * start and stop timers themselves. Starting a timer or asking for an extra run wakes the thread
 * to choose again.
 */
#include "platform/timer_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/window_system.h"

namespace vxp {

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    std::chrono::milliseconds interval{0};
    bool periodic = false;
    std::shared_ptr<const TimerCallback> callback;
    Clock::time_point deadline;
    bool pending = true;
    bool run_now = false;  // one extra run asked for, due at once
};

// Set once the service has gone at program exit; from then on timers neither
// start nor run, and stopping is a no-op that succeeds.
std::atomic<bool> shut_down{false};
std::atomic<std::thread::id> timer_thread_id{};

class Service {
public:
    ~Service() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // The mutex must be free here: the thread needs it to see stopping_ and leave its loop.
        if (thread_.joinable()) thread_.join();
        shut_down.store(true);
        // The leftover callbacks die at the end of this body, outside the lock and after shut_down
        // is set, so a captured object whose destructor calls stop_timer gets its answer without
        // coming back into the service.
        std::map<TimerId, Timer> doomed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            doomed.swap(timers_);
        }
    }

    TimerId start(std::uint32_t interval_ms, bool periodic, TimerCallback callback) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return 0;
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        // Ids count upwards and may wrap: after 4294967295 next_id_ is 0, which means no timer, so
        // the search goes on to 1 and past any id still in the table.
        TimerId id = next_id_;
        while (id == 0 || timers_.count(id) != 0) ++id;
        next_id_ = id + 1;
        Timer& t = timers_[id];
        t.interval = std::chrono::milliseconds(interval_ms);
        t.periodic = periodic;
        t.callback = std::make_shared<const TimerCallback>(std::move(callback));
        t.deadline = Clock::now() + t.interval;
        wake_.notify_all();
        return id;
    }

    bool stop(TimerId id) {
        Timer doomed;  // its callback is released outside the lock
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = timers_.find(id);
        if (it == timers_.end()) return false;
        doomed = std::move(it->second);
        timers_.erase(it);
        // Erasing the entry prevents further runs, but a run may be under way; another thread
        // waits for it to end. The timer thread must not wait, since it would be waiting for its
        // own callback to return.
        if (running_ == id && std::this_thread::get_id() != timer_thread_id.load()) {
            finished_.wait(lock, [this, id] { return running_ != id; });
        }
        lock.unlock();
        return true;
    }

    bool run_now(TimerId id) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = timers_.find(id);
        if (it == timers_.end()) return false;
        it->second.run_now = true;
        wake_.notify_all();
        return true;
    }

    bool pending(TimerId id) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = timers_.find(id);
        return it != timers_.end() && it->second.pending;
    }

private:
    void run() {
        timer_thread_id.store(std::this_thread::get_id());
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                // An extra run goes ahead of every deadline, and is found even on a fired
                // one-shot, whose pending is false.
                if (it->second.run_now) {
                    next = it;
                    break;
                }
                if (it->second.pending &&
                    (next == timers_.end() || it->second.deadline < next->second.deadline)) {
                    next = it;
                }
            }
            if (next == timers_.end()) {
                wake_.wait(lock);
                continue;
            }
            Clock::time_point now = Clock::now();
            if (!next->second.run_now && next->second.deadline > now) {
                Clock::time_point deadline = next->second.deadline;  // the timer may go meanwhile
                wake_.wait_until(lock, deadline);
                continue;
            }
            TimerId id = next->first;
            Timer& t = next->second;
            // A share of its own keeps the function alive during the call, even when the callback
            // stops its own timer and the entry is erased.
            std::shared_ptr<const TimerCallback> callback = t.callback;
            if (t.run_now) {
                t.run_now = false;
            } else if (t.periodic) {
                // Counting from the old deadline avoids drift: with an interval of 100, a deadline
                // of 1000 served at 1030 becomes 1100. Served at 1350, 1100 has passed too, so the
                // next is 1450.
                t.deadline += t.interval;
                if (t.deadline <= now) t.deadline = now + t.interval;  // fell behind: skip
            } else {
                t.pending = false;  // expired; known until stopped
            }
            running_ = id;
            lock.unlock();
            (*callback)(id);
            callback.reset();
            lock.lock();
            running_ = 0;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::map<TimerId, Timer> timers_;
    TimerId next_id_ = 1;
    TimerId running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

Service& service() {
    static Service s;
    return s;
}

}  // namespace

TimerId start_timer(std::uint32_t interval_ms, std::uint32_t /*resolution_ms*/, bool periodic,
                    TimerCallback callback) {
    if (interval_ms == 0 || !callback || shut_down.load()) {
        set_last_error(error::invalid_parameter);
        return 0;
    }
    TimerId id = service().start(interval_ms, periodic, std::move(callback));
    if (id == 0) set_last_error(error::invalid_parameter);
    return id;
}

bool stop_timer(TimerId id) {
    if (shut_down.load()) return true;
    if (id == 0 || !service().stop(id)) {
        set_last_error(error::timer_not_found);
        return false;
    }
    return true;
}

bool run_timer_now(TimerId id) {
    if (id == 0 || shut_down.load() || !service().run_now(id)) {
        set_last_error(error::timer_not_found);
        return false;
    }
    return true;
}

bool on_timer_thread() {
    // Until the thread has started, the stored id is the empty one, which the second test rules
    // out.
    return timer_thread_id.load() == std::this_thread::get_id() &&
           std::this_thread::get_id() != std::thread::id{};
}

bool timer_pending(TimerId id) {
    return !shut_down.load() && service().pending(id);
}

}  // namespace vxp
