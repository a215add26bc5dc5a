// The main loop, the message pump, quitting and the pump timer, driven through
// the headless window system.

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app_test_support.h"
#include "foundation/exceptions.h"
#include "system/timer.h"

namespace {

using app_test::CountingFunc;
using app_test::probe_code;
using app_test::ProbeWindow;
using vxp_test::SteppedClock;
using vxp_test::WaitProbe;

class MainLoopTest : public app_test::AppFixture {};

// A window of a class whose procedure is not the framework's, so that what it
// throws reaches the loop's own handler.
std::atomic<int> raw_calls{0};
std::atomic<bool> raw_quits_first{false};

vxp::LResult raw_procedure(vxp::WindowHandle, std::uint32_t code, vxp::WParam, vxp::LParam) {
    if (code == probe_code) {
        ++raw_calls;
        if (raw_quits_first.load()) quit();
        throw zSimpleEx(zString("zTest::dispatch - failed"), 3);
    }
    if (code == probe_code + 1) ++raw_calls;
    return 0;
}

vxp::WindowHandle make_raw_window() {
    vxp::WindowClassInfo info;
    info.name = "raw test class";
    info.procedure = &raw_procedure;
    if (!vxp::window_class_exists(info.name)) vxp::register_window_class(info);
    vxp::CreateWindowParams params;
    params.class_name = info.name;
    return vxp::create_window(params);
}

// With idle timers the loop runs them once per frame (16 ms on its clock) and
// waits for the rest of the frame in between instead of spinning. The clock
// only moves when the loop waits, by `step` each time.
struct PaceCase {
    const char* name;
    std::uint32_t step;
    std::vector<int> expected_timeouts;  // of the waits, until the fourth frame
};

void PrintTo(const PaceCase& c, std::ostream* out) {
    *out << c.name;
}

class FramePace : public MainLoopTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(FramePace, OneFramePerIntervalAndAWaitBetween) {
    const PaceCase& c = GetParam();
    SteppedClock clock;
    WaitProbe probe;
    probe.on_wait = [&](int) { clock.advance(c.step); };
    auto* idle = new CountingFunc;
    idle->action = [](int call) {
        if (call == 4) quit();
    };
    zTimer frame(true, idle, 0, nullptr, 1, 0);
    EXPECT_EQ(main_loop(), 0);
    EXPECT_EQ(idle->calls.load(), 4);
    EXPECT_EQ(probe.timeouts(), c.expected_timeouts);
}

// The loop rests only while every idle function of the last walk rested: one
// that did not keeps the pacing.
TEST_F(MainLoopTest, ARestNeedsEveryIdleFunctionOfTheWalk) {
    SteppedClock clock;
    WaitProbe probe;
    probe.on_wait = [&](int timeout_ms) {
        if (timeout_ms > 0) clock.advance(static_cast<std::uint32_t>(timeout_ms));
    };
    auto* resting = new CountingFunc;
    resting->action = [](int) { rest_idle(); };
    zTimer calm(true, resting, 0, nullptr, 1, 0);
    {
        auto* busy = new CountingFunc;
        busy->action = [](int call) {
            if (call == 3) quit();
        };
        zTimer moving(true, busy, 0, nullptr, 1, 0);
        EXPECT_EQ(main_loop(), 0);
        EXPECT_EQ(probe.timeouts(), (std::vector<int>{16, 16}));
    }
    // Alone, the resting one is walked once and then waits for a pass it asked for.
    pump_messages(false, 0);  // the first loop's quit message
    reset_quit_state();
    resting->action = [](int call) {
        rest_idle();
        if (call == 4) request_idle_pass(250);
        if (call == 5) quit();
    };
    EXPECT_EQ(main_loop(), 0);
    EXPECT_EQ(resting->calls.load(), 5);
    EXPECT_EQ(probe.timeouts(), (std::vector<int>{16, 16, 250}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FramePace,
    ::testing::Values(PaceCase{"a_frame_per_wait", 16, {16, 16, 16}},
                      PaceCase{"two_waits_per_frame", 8, {16, 8, 16, 8, 16, 8}},
                      // A wait that overran the frame: one frame, no catching up.
                      PaceCase{"late_wake", 40, {16, 16, 16}}),
    [](const auto& info) { return std::string(info.param.name); });

// A message posted while the loop waits for the next frame is dispatched
// before that frame runs: the frame only becomes due once the message is queued.
TEST_F(MainLoopTest, AMessagePostedDuringTheFrameWaitComesBeforeTheNextFrame) {
    ProbeWindow window(window_class());
    SteppedClock clock;
    WaitProbe probe;
    auto* idle = new CountingFunc;
    zTimer frame(true, idle, 0, nullptr, 1, 0);
    int frames_at_dispatch = -1;
    window.on_message = [&](std::uint32_t code, vxp::WParam) {
        if (code == probe_code) {
            frames_at_dispatch = idle->calls.load();
            quit();
        }
    };
    std::thread poster([&] {
        probe.await(1);
        vxp::post_message(window.get_window(), probe_code);
        clock.advance(16);
    });
    EXPECT_EQ(main_loop(), 0);
    poster.join();
    EXPECT_EQ(frames_at_dispatch, 1);
    std::vector<int> timeouts = probe.timeouts();
    ASSERT_FALSE(timeouts.empty());
    EXPECT_EQ(timeouts[0], 16);
}

// The poster waits until the loop blocks: one untimed wait, ended by the post.
TEST_F(MainLoopTest, WithoutIdleTimersTheLoopBlocksUntilAPost) {
    ProbeWindow window(window_class());
    window.on_message = [](std::uint32_t code, vxp::WParam) {
        if (code == probe_code) quit();
    };
    WaitProbe probe;
    std::thread poster([&] {
        probe.await(1);
        vxp::post_message(window.get_window(), probe_code);
    });
    EXPECT_EQ(main_loop(), 0);
    poster.join();
    EXPECT_EQ(probe.timeouts(), (std::vector<int>{-1}));
    EXPECT_EQ(window.count(probe_code), 1u);
}

// The timer function quits once the loop is blocked; only the wake-up the quit
// request makes can end the loop.
TEST_F(MainLoopTest, QuitFromTheTimerThreadWakesABlockedLoop) {
    WaitProbe probe;
    auto* stop = new CountingFunc;
    stop->action = [&](int) {
        probe.await(1, true);
        quit();
    };
    zTimer stopper(false, nullptr, 1, stop, 0, 0);
    EXPECT_EQ(main_loop(), 0);
    EXPECT_TRUE(is_quitting());
    EXPECT_EQ(probe.untimed_waits(), 1);
    stopper.set_interval(0, 0);
    ASSERT_EQ(stop->threads.size(), 1u);
    EXPECT_NE(stop->threads[0], std::this_thread::get_id());
}

// A failed timer function wakes a blocked loop, which reports it on the GUI
// thread; answered with quit, the loop ends.
TEST_F(MainLoopTest, ATimerFailureIsReportedByTheBlockedLoop) {
    WaitProbe probe;
    reporter.script(z_answer_quit);
    auto* tick = new CountingFunc;
    tick->action = [&](int) {
        probe.await(1, true);
        throw zSimpleEx(zString("zTest::tick - failed"), 2);
    };
    zTimer timer(false, nullptr, 1, tick, 0, 0);
    EXPECT_EQ(main_loop(), 0);
    std::vector<app_test::Report> reports = reporter.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "zTest::tick - failed");
    EXPECT_EQ(reports[0].thread, std::this_thread::get_id());
    EXPECT_EQ(probe.untimed_waits(), 1);
}

TEST_F(MainLoopTest, QuitDuringADispatchedMessageEndsAfterThePass) {
    ProbeWindow window(window_class());
    window.on_message = [](std::uint32_t code, vxp::WParam) {
        if (code == probe_code) quit();
    };
    window.post_message(probe_code, 0, 0);
    window.post_message(probe_code + 1, 0, 0);
    EXPECT_EQ(main_loop(), 0);
    // The message posted before the quit request still went out in that pass.
    EXPECT_EQ(window.count(probe_code), 1u);
    EXPECT_EQ(window.count(probe_code + 1), 1u);
    EXPECT_FALSE(is_message_pending());
}

TEST_F(MainLoopTest, ExitCodeIsTheQuitMessagesParameter) {
    ProbeWindow window(window_class());
    window.on_message = [](std::uint32_t code, vxp::WParam) {
        if (code == probe_code) vxp::post_quit_message(3);
    };
    window.post_message(probe_code, 0, 0);
    EXPECT_EQ(main_loop(), 3);
    EXPECT_TRUE(is_quitting());
}

// The main loop's handler: what each answer does after a failed dispatch.
struct LoopCase {
    const char* name;
    int answer;
    bool quit_before_throw;
    int expected_raw_calls;  // the failed message and the one after it
    bool expect_quit_pending;
};

void PrintTo(const LoopCase& c, std::ostream* out) {
    *out << c.name;
}

class MainLoopReport : public MainLoopTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(MainLoopReport, AnswerDecides) {
    const LoopCase& c = GetParam();
    raw_calls = 0;
    raw_quits_first = c.quit_before_throw;
    reporter.script(c.answer);
    vxp::WindowHandle raw = make_raw_window();
    ASSERT_TRUE(raw);
    ProbeWindow window(window_class());
    window.on_message = [](std::uint32_t code, vxp::WParam) {
        if (code == probe_code + 2) quit();
    };
    vxp::post_message(raw, probe_code);
    vxp::post_message(raw, probe_code + 1);
    window.post_message(probe_code + 2, 0, 0);

    EXPECT_EQ(main_loop(), 0);
    EXPECT_EQ(raw_calls.load(), c.expected_raw_calls);
    EXPECT_EQ(is_message_pending(), c.expect_quit_pending);
    std::vector<app_test::Report> reports = reporter.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "zTest::dispatch - failed");
    EXPECT_EQ(reports[0].severity, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MainLoopReport,
    ::testing::Values(
        // Quit: the loop ends at once; what was queued stays.
        LoopCase{"quit_ends_the_loop", z_answer_quit, false, 1, true},
        // Retry and continue go on with the next pass; the failed message is not
        // dispatched again (one call for it, one for the next).
        LoopCase{"retry_goes_on", z_answer_retry, false, 2, false},
        LoopCase{"continue_goes_on", z_answer_continue, false, 2, false},
        // With the quit flag set meanwhile, only retry makes one more pass.
        LoopCase{"retry_passes_once_more_when_quitting", z_answer_retry, true, 2, false},
        LoopCase{"continue_ends_when_quitting", z_answer_continue, true, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLoopTest, IdleFunctionThrowingAThrownStringIsReportedAsUnexpected) {
    auto* idle = new CountingFunc;
    idle->action = [](int call) {
        if (call == 1) throw zString("not an exception class");
        if (call == 3) quit();
    };
    zTimer frame(true, idle, 0, nullptr, 1, 0);
    reporter.script(z_answer_continue);
    EXPECT_EQ(main_loop(), 0);
    EXPECT_EQ(idle->calls.load(), 3);
    std::vector<app_test::Report> reports = reporter.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "An unexpected exception has occured...");
    EXPECT_EQ(reports[0].severity, 3);
}

// Once its frame timer has gone, the loop blocks in an untimed wait: the poster
// waits for that before posting the message that ends the loop.
TEST_F(MainLoopTest, DeletingTheLastIdleTimerLetsTheLoopBlockAgain) {
    ProbeWindow window(window_class());
    auto* idle = new CountingFunc;
    auto* frame = new zTimer(true, idle, 0, nullptr, 1, 0);
    vxp::WindowHandle target = window.get_window();
    idle->action = [target](int call) {
        if (call == 2) vxp::post_message(target, probe_code + 1);
    };
    window.on_message = [&](std::uint32_t code, vxp::WParam) {
        if (code == probe_code + 1) {
            delete frame;
            frame = nullptr;
        }
        if (code == probe_code) quit();
    };
    WaitProbe probe;
    std::thread poster([&] {
        probe.await(1, true);
        vxp::post_message(window.get_window(), probe_code);
    });
    EXPECT_EQ(main_loop(), 0);
    poster.join();
    EXPECT_EQ(frame, nullptr);
    EXPECT_FALSE(any_idle_timers());
    EXPECT_EQ(probe.untimed_waits(), 1);
    EXPECT_EQ(window.count(probe_code), 1u);
}

// ---- the pump

TEST_F(MainLoopTest, PumpWithFilterOneTakesMouseMovesOnly) {
    ProbeWindow window(window_class());
    // Hidden windows are not painted.
    window.show(1);
    pump_messages(false, 0);
    window.seen.clear();
    window.post_message(vxp::msg::key_down, vxp::vk::f1, 0);
    window.post_message(vxp::msg::mouse_move, 0, vxp::make_lparam(3, 4));
    ASSERT_TRUE(vxp::invalidate_rect(window.get_window(), nullptr, false));
    window.post_message(vxp::msg::mouse_move, 0, vxp::make_lparam(5, 6));

    pump_messages(false, 1);
    EXPECT_EQ(window.seen,
              (std::vector<std::uint32_t>{vxp::msg::mouse_move, vxp::msg::mouse_move}));
    vxp::Message waiting;
    EXPECT_TRUE(vxp::peek_message(waiting, vxp::WindowHandle{}, vxp::msg::key_down,
                                  vxp::msg::key_down, vxp::pm::no_remove));
    EXPECT_TRUE(vxp::peek_message(waiting, vxp::WindowHandle{}, vxp::msg::paint, vxp::msg::paint,
                                  vxp::pm::no_remove));

    window.seen.clear();
    pump_messages(false, 15);
    EXPECT_EQ(window.count(vxp::msg::key_down), 1u);
    EXPECT_EQ(window.count(vxp::msg::paint), 1u);
    EXPECT_FALSE(is_message_pending());
}

TEST_F(MainLoopTest, PumpRunsIdleTimersOnlyWhenAsked) {
    auto* idle = new CountingFunc;
    zTimer frame(true, idle, 0, nullptr, 1, 0);
    pump_messages(false, 0);
    EXPECT_EQ(idle->calls.load(), 0);
    pump_messages(true, 0);
    EXPECT_EQ(idle->calls.load(), 1);
}

TEST_F(MainLoopTest, PumpTranslatesKeysIntoCharacters) {
    ProbeWindow window(window_class());
    window.post_message(vxp::msg::key_down, vxp::vk::letter_a, 0);
    pump_messages(false, 0);
    EXPECT_EQ(window.seen, (std::vector<std::uint32_t>{vxp::msg::key_down, vxp::msg::character}));
}

struct PumpCase {
    const char* name;
    int answer;
    int expected_idle_calls;
    bool expect_quit;
};

void PrintTo(const PumpCase& c, std::ostream* out) {
    *out << c.name;
}

class PumpReport : public MainLoopTest, public ::testing::WithParamInterface<PumpCase> {};

TEST_P(PumpReport, AnswerDecides) {
    const PumpCase& c = GetParam();
    reporter.script(c.answer);
    auto* idle = new CountingFunc;
    idle->action = [](int call) {
        if (call == 1) throw zSimpleEx(zString("zTest::idle - failed"), 2);
    };
    zTimer frame(true, idle, 0, nullptr, 1, 0);
    pump_messages(true, 0);
    EXPECT_EQ(idle->calls.load(), c.expected_idle_calls);
    EXPECT_EQ(is_quitting(), c.expect_quit);
    EXPECT_EQ(is_message_pending(), c.expect_quit);
    std::vector<app_test::Report> reports = reporter.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "zTest::idle - failed");
    EXPECT_EQ(reports[0].severity, 2);
}

INSTANTIATE_TEST_SUITE_P(Answers, PumpReport,
                         ::testing::Values(PumpCase{"retry_pumps_again", z_answer_retry, 2, false},
                                           PumpCase{"quit_quits", z_answer_quit, 1, true},
                                           PumpCase{"continue_returns", z_answer_continue, 1,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLoopTest, QuitMessageTakenByAPumpStillEndsTheLoop) {
    vxp::post_quit_message(4);
    pump_messages(false, 0);
    EXPECT_TRUE(is_quitting());
    EXPECT_EQ(main_loop(), 4);
}

TEST_F(MainLoopTest, MessagePendingSeesTheQueueWithoutTakingAndOnlyOnTheGuiThread) {
    ProbeWindow window(window_class());
    EXPECT_FALSE(is_message_pending());
    window.post_message(probe_code, 0, 0);
    EXPECT_TRUE(is_message_pending());
    EXPECT_TRUE(is_message_pending());
    bool elsewhere = true;
    std::thread other([&] { elsewhere = is_message_pending(); });
    other.join();
    EXPECT_FALSE(elsewhere);
    pump_messages(false, 0);
    EXPECT_FALSE(is_message_pending());
    EXPECT_EQ(window.count(probe_code), 1u);
}

// ---- the pump timer

class PumpTimerTest : public MainLoopTest {
protected:
    void TearDown() override {
        set_pump_interval(0, false, 0);
        MainLoopTest::TearDown();
    }
};

TEST_F(PumpTimerTest, SameIntervalChangesNothing) {
    set_pump_interval(250, true, 15);
    EXPECT_EQ(get_pump_interval(), 250);
    EXPECT_EQ(get_pump_timer().get_interval(), 250);
    EXPECT_EQ(get_pump_timer().get_resolution(), 31);
    EXPECT_NE(get_pump_timer().get_periodic(), 0);

    set_pump_interval(250, false, 1);
    EXPECT_TRUE(get_pump_run_idle());
    EXPECT_EQ(get_pump_filter(), 15);
    EXPECT_EQ(get_pump_timer().get_resolution(), 31);

    set_pump_interval(0, true, 15);
    EXPECT_EQ(get_pump_timer().get_interval(), 0);
    EXPECT_FALSE(get_pump_timer().is_idle());
}

TEST_F(PumpTimerTest, TimerThreadOnlyAsksAndTheGuiThreadPumps) {
    ProbeWindow window(window_class());
    auto* idle = new CountingFunc;
    zTimer frame(true, idle, 0, nullptr, 1, 0);
    window.post_message(probe_code, 0, 0);

    EXPECT_FALSE(run_pump_request());
    set_pump_interval(20, true, 15);
    ASSERT_TRUE(wait_until([] { return is_pump_requested(); }));
    // The timer has ticked and only asked: nothing ran off the GUI thread.
    EXPECT_EQ(idle->calls.load(), 0);
    EXPECT_EQ(window.count(probe_code), 0u);

    EXPECT_TRUE(run_pump_request());
    EXPECT_EQ(idle->calls.load(), 1);
    EXPECT_EQ(window.count(probe_code), 1u);
    ASSERT_EQ(idle->threads.size(), 1u);
    EXPECT_EQ(idle->threads[0], std::this_thread::get_id());

    set_pump_interval(0, true, 15);
    EXPECT_FALSE(run_pump_request());
    EXPECT_FALSE(is_pump_requested());
    for (std::thread::id thread : idle->threads) EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(PumpTimerTest, PumpRequestUsesTheStoredFilter) {
    ProbeWindow window(window_class());
    window.post_message(vxp::msg::key_down, vxp::vk::f1, 0);
    window.post_message(vxp::msg::mouse_move, 0, 0);
    set_pump_interval(10, false, 1);
    ASSERT_TRUE(wait_until([] { return run_pump_request(); }));
    EXPECT_EQ(window.seen, (std::vector<std::uint32_t>{vxp::msg::mouse_move}));
}

}  // namespace
