/*
 * Runs timers on the real timer thread and checks how often their callbacks run, on which thread,
 * and what stopping, pending and run-now report. Callbacks write to atomics on the test's stack,
 * which the test polls with eventually(); since they hold references to these, a timer has to be
 * stopped before its test returns. To show that nothing more runs, a test stops the timer first
 * and then calls timer_thread_fence(), whose own callback comes after all that was due before it.
 */
#include "platform/timer_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/clock.h"
#include "platform/window_system.h"
#include "wait_probe.h"

namespace {

using namespace vxp;
using vxp_test::eventually;
using vxp_test::timer_thread_fence;

TEST(TimerThread, APeriodicTimerTicksUntilStopped) {
    std::atomic<int> ticks{0};
    std::atomic<bool> on_thread{true};
    TimerId id = start_timer(10, 1, true, [&](TimerId) {
        // Checked before the count goes up, so once the test sees five ticks the flag covers those
        // five callbacks.
        if (!on_timer_thread()) on_thread = false;
        ++ticks;
    });
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(on_timer_thread());
    ASSERT_TRUE(eventually([&] { return ticks.load() >= 5; }));
    EXPECT_TRUE(stop_timer(id));
    // The count is final once stop_timer() has returned. The fence then waits 20 ms, twice the
    // interval, so a tick that still came would show.
    int after_stop = ticks.load();
    ASSERT_TRUE(timer_thread_fence());
    EXPECT_EQ(ticks.load(), after_stop);
    EXPECT_TRUE(on_thread.load());
    EXPECT_FALSE(timer_pending(id));
    EXPECT_FALSE(stop_timer(id));  // gone
    EXPECT_EQ(get_last_error(), error::timer_not_found);
}

TEST(TimerThread, AOneShotTimerFiresOnceAndStopsWithoutErrorAfterwards) {
    std::atomic<int> ticks{0};
    std::uint32_t started = milliseconds();
    std::atomic<std::uint32_t> fired_at{0};
    TimerId id = start_timer(30, 0, false, [&](TimerId) {
        // Stored before the count, because the test reads the time as soon as it sees a count of
        // 1.
        fired_at = milliseconds();
        ++ticks;
    });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(timer_pending(id));
    ASSERT_TRUE(eventually([&] { return ticks.load() == 1; }));
    // Read before the start, and a timer never fires early: holds under any load.
    EXPECT_GE(fired_at.load() - started, 29u);
    ASSERT_TRUE(timer_thread_fence());
    EXPECT_EQ(ticks.load(), 1);
    EXPECT_FALSE(timer_pending(id));  // expired, still known
    EXPECT_TRUE(stop_timer(id));
}

TEST(TimerThread, StoppingFromOutsideWaitsForARunningCallback) {
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    TimerId id = start_timer(5, 1, true, [&](TimerId) {
        ++calls;
        inside = true;
        // Keeps the callback open long after the test sees `inside`, so the stop arrives in the
        // middle of it; a stop that did not wait would find `finished` still false.
        sleep_ms(100);
        finished = true;
    });
    ASSERT_TRUE(eventually([&] { return inside.load(); }));
    EXPECT_TRUE(stop_timer(id));
    EXPECT_TRUE(finished.load());  // stop returned only after the callback did
    int c = calls.load();
    ASSERT_TRUE(timer_thread_fence());
    EXPECT_EQ(calls.load(), c);
}

TEST(TimerThread, StoppingFromInsideTheCallbackDoesNotWait) {
    std::atomic<int> calls{0};
    std::atomic<bool> stopped{false};
    auto id = std::make_shared<std::atomic<TimerId>>(0);
    *id = start_timer(5, 1, true, [&, id](TimerId self) {
        ++calls;
        EXPECT_EQ(self, id->load());
        // Runs on the timer thread itself: waiting here for the running callback to end would be
        // waiting for itself.
        stopped = stop_timer(self);
    });
    ASSERT_NE(id->load(), 0u);
    ASSERT_TRUE(eventually([&] { return stopped.load(); }));
    ASSERT_TRUE(timer_thread_fence());
    EXPECT_EQ(calls.load(), 1);
}

TEST(TimerThread, CallbacksRunOneAtATime) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> calls{0};
    auto body = [&](TimerId) {
        int now = ++running;
        if (now > most) most = now;
        // At least as long as either interval (2 and 3 ms), so the other timer falls due during
        // the sleep and an overlap would raise `running` to 2.
        sleep_ms(3);
        --running;
        ++calls;
    };
    TimerId a = start_timer(2, 1, true, body);
    TimerId b = start_timer(3, 1, true, body);
    ASSERT_TRUE(eventually([&] { return calls.load() >= 20; }));
    stop_timer(a);
    stop_timer(b);
    EXPECT_EQ(most.load(), 1);
}

TEST(TimerThread, ACallbackMayStopAnotherTimer) {
    std::atomic<int> other_calls{0};
    // Its first tick is a second away, so the timer due after 5 ms stops it before it has ever
    // run.
    TimerId other = start_timer(1000, 1, true, [&](TimerId) { ++other_calls; });
    std::atomic<bool> done{false};
    TimerId first = start_timer(5, 1, false, [&](TimerId) {
        EXPECT_TRUE(stop_timer(other));
        done = true;
    });
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    EXPECT_FALSE(timer_pending(other));
    EXPECT_TRUE(stop_timer(first));
    EXPECT_EQ(other_calls.load(), 0);
}

TEST(TimerThread, RunNowRunsOnceMoreWithoutMovingTheSchedule) {
    std::atomic<int> ticks{0};
    TimerId once = start_timer(5, 0, false, [&](TimerId) { ++ticks; });
    ASSERT_TRUE(eventually([&] { return ticks.load() == 1; }));
    // A fired one-shot timer runs once more, and stays fired.
    EXPECT_TRUE(run_timer_now(once));
    ASSERT_TRUE(eventually([&] { return ticks.load() == 2; }));
    ASSERT_TRUE(timer_thread_fence());
    EXPECT_EQ(ticks.load(), 2);
    EXPECT_FALSE(timer_pending(once));

    // A timer due in an hour runs now, and is still due then.
    std::atomic<int> late_ticks{0};
    // With the deadline 3,600,000 ms away, the one tick seen below can only come from
    // run_timer_now().
    TimerId late = start_timer(3600u * 1000u, 0, true, [&](TimerId) { ++late_ticks; });
    EXPECT_TRUE(run_timer_now(late));
    ASSERT_TRUE(eventually([&] { return late_ticks.load() == 1; }));
    EXPECT_TRUE(timer_pending(late));

    EXPECT_TRUE(stop_timer(once));
    EXPECT_TRUE(stop_timer(late));
    EXPECT_FALSE(run_timer_now(once));
    EXPECT_EQ(get_last_error(), error::timer_not_found);
    EXPECT_FALSE(run_timer_now(0));
}

TEST(TimerThread, RefusesAZeroIntervalAndAMissingCallback) {
    EXPECT_EQ(start_timer(0, 0, true, [](TimerId) {}), 0u);
    EXPECT_EQ(get_last_error(), error::invalid_parameter);
    // The interval is valid here, so the empty callback alone causes the refusal.
    EXPECT_EQ(start_timer(10, 0, true, TimerCallback{}), 0u);
    EXPECT_FALSE(stop_timer(0));
}

}  // namespace
