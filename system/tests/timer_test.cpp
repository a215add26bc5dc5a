/*
 * Checks both halves of zTimer: a timer function called on a separate timer thread at an interval,
 * and an idle function called by run_idle_timers for timers on a shared idle list. Ticks are
 * awaited with wait_until, and timer_thread_fence comes before a check that no further call
 * happened. A timer function that throws has its failure posted; the GUI thread, here the test's
 * own, reports it when it pumps and acts on the answer. The later tests change the idle list while
 * it is being walked and count destroyed function objects, since a timer owns its functions and a
 * copy gets its own.
 */
#include "system/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app_test_support.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "platform/message_box.h"

namespace {

using app_test::CountingFunc;
using vxp_test::timer_thread_fence;

class TimerTest : public app_test::AppFixture {};

// Copies the shared list into a vector, in list order, so that a test can compare the whole of it
// at once.
std::vector<const zTimer*> idle_list_now() {
    std::vector<const zTimer*> list;
    const zDynamicArray& timers = idle_timers();
    for (zUInt32 i = 0; i < timers.length(); ++i)
        list.push_back(static_cast<const zTimer*>(timers.get(i)));
    return list;
}

TEST_F(TimerTest, ClassIdentity) {
    zTimer timer;
    EXPECT_EQ(timer.get_class_id(), 82);
    EXPECT_EQ(timer.get_class_name(), "zTimer");
    EXPECT_TRUE(timer.is_kind_of(3));
}

TEST_F(TimerTest, IntervalZeroIsNeverStarted) {
    auto* tick = new CountingFunc;
    // The arguments are the idle flag, the idle function, the interval in milliseconds, the timer
    // function, the periodic flag and the resolution. The timer takes over the function objects,
    // so the tests do not delete them.
    zTimer timer(false, nullptr, 0, tick, 1, 31);
    EXPECT_EQ(timer.get_interval(), 0);
    // An unchanged interval stores nothing, not even the resolution.
    EXPECT_EQ(timer.get_resolution(), 0);
    // Gives the timer thread the chance to make a call before the count is read. Without it, zero
    // calls could just mean that the check came too early.
    ASSERT_TRUE(timer_thread_fence());
    EXPECT_EQ(tick->calls.load(), 0);
}

TEST_F(TimerTest, SameIntervalChangesNothingNotEvenTheResolution) {
    auto* tick = new CountingFunc;
    zTimer timer(false, nullptr, 0, tick, 1, 0);
    timer.set_interval(250, 31);
    EXPECT_EQ(timer.get_interval(), 250);
    EXPECT_EQ(timer.get_resolution(), 31);
    // The interval is already 250, so the call does nothing at all and the resolution of 10 is
    // dropped.
    timer.set_interval(250, 10);
    EXPECT_EQ(timer.get_resolution(), 31);
    // Still the one periodic timer: it keeps ticking every 250 ms.
    EXPECT_TRUE(wait_until([&] { return tick->calls.load() >= 2; }));
    timer.set_interval(0, 0);
    EXPECT_EQ(timer.get_interval(), 0);
}

TEST_F(TimerTest, StoppingFromOutsideWaitsForTheRunningCallback) {
    // Declared before the timer and so destroyed after it, because the callback refers to it from
    // the other thread.
    std::atomic<bool> inside{false};
    auto* tick = new CountingFunc;
    tick->action = [&](int) {
        inside = true;
        // The long sleep makes it all but certain that the stop below arrives while the callback
        // is still running.
        zTimer::sleep(100);
        inside = false;
    };
    zTimer timer(false, nullptr, 5, tick, 1, 0);
    ASSERT_TRUE(wait_until([&] { return inside.load(); }));
    timer.set_interval(0, 0);
    // If set_interval returned without waiting, the flag would still be true here.
    EXPECT_FALSE(inside.load());
    int calls = tick->calls.load();
    ASSERT_TRUE(timer_thread_fence());
    // A stopped timer must not tick again, so the count from just after the stop still holds
    // behind the fence.
    EXPECT_EQ(tick->calls.load(), calls);
}

TEST_F(TimerTest, StoppingFromInsideItsOwnCallback) {
    zTimer* self = nullptr;
    auto* tick = new CountingFunc;
    // An outside stop waits for the running callback. From inside, that would be a wait for
    // itself, so this case has to return at once.
    tick->action = [&](int) { self->set_interval(0, 0); };
    // Created stopped, so that self is set before the first tick can use it.
    zTimer timer(false, nullptr, 0, tick, 1, 0);
    self = &timer;
    timer.set_interval(5, 0);
    ASSERT_TRUE(wait_until([&] { return tick->calls.load() >= 1; }));
    ASSERT_TRUE(timer_thread_fence());
    EXPECT_EQ(tick->calls.load(), 1);
    EXPECT_EQ(timer.get_interval(), 0);
}

TEST_F(TimerTest, ExpiredOneShotStopsWithoutError) {
    auto* tick = new CountingFunc;
    // A periodic flag of 0 makes a one-shot: one call after 10 ms and no more.
    zTimer timer(false, nullptr, 10, tick, 0, 1);
    ASSERT_TRUE(wait_until([&] { return tick->calls.load() >= 1; }));
    ASSERT_TRUE(timer_thread_fence());
    EXPECT_EQ(tick->calls.load(), 1);
    // Expired but still counted as running until stopped.
    EXPECT_EQ(timer.get_interval(), 10);
    EXPECT_NO_THROW(timer.set_interval(0, 0));
    EXPECT_EQ(timer.get_interval(), 0);
    EXPECT_TRUE(reporter.reports().empty());
}

TEST_F(TimerTest, ChangingTheIntervalRestartsTheTimer) {
    auto* tick = new CountingFunc;
    zTimer timer(false, nullptr, 10000, tick, 1, 0);
    // The new interval must replace the running one. At the old 10000 ms, three ticks would take
    // half a minute.
    timer.set_interval(10, 1);
    EXPECT_TRUE(wait_until([&] { return tick->calls.load() >= 3; }));
}

// Every answer of the report of a failed timer function. The failure is posted:
// the GUI thread reports it when it pumps, and acts on the answer there.
struct CallbackCase {
    const char* name;
    int answer;
    bool throw_simple;  // else a thrown int
    // Counts the first, failing call as well, so a retry gives 2.
    int expected_calls;
    bool expect_quit;
    const char* expected_text;
    int expected_severity;
};

// The test library finds this function by the namespace of its argument and prints the short name
// instead of raw bytes.
void PrintTo(const CallbackCase& c, std::ostream* out) {
    *out << c.name;
}

class TimerCallbackReport : public TimerTest, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(TimerCallbackReport, AnswerDecidesOnTheGuiThread) {
    const CallbackCase& c = GetParam();
    // The answer is queued before the timer exists, so it is ready whenever the failure gets
    // reported.
    reporter.script(c.answer);
    auto* tick = new CountingFunc;
    tick->action = [&](int call) {
        // A retried call succeeds. If it threw again, there would be a second report.
        if (call > 1) return;
        if (c.throw_simple) throw zSimpleEx(zString("tick failed"), 2);
        throw 42;
    };
    // One-shot, so that a second call can only come from the retry answer.
    zTimer timer(false, nullptr, 10, tick, 0, 0);
    // The failure wakes the GUI thread; nothing was reported on the timer thread.
    ASSERT_TRUE(vxp::wait_message(60u * 1000u));
    EXPECT_TRUE(reporter.reports().empty());
    pump_messages(false, 0);
    std::vector<app_test::Report> reports = reporter.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, c.expected_text);
    EXPECT_EQ(reports[0].severity, c.expected_severity);
    // The report runs on the thread that pumps, not on the one where the function threw.
    EXPECT_EQ(reports[0].thread, std::this_thread::get_id());

    // The retry goes back to the timer thread, so the second call may come some time after the
    // pump has returned.
    ASSERT_TRUE(wait_until([&] { return tick->calls.load() >= c.expected_calls; }));
    timer.set_interval(0, 0);  // waits for a running call
    EXPECT_EQ(tick->calls.load(), c.expected_calls);
    EXPECT_EQ(is_quitting(), c.expect_quit);
    // The timer function itself, retried or not, only ever ran on the timer thread.
    for (std::thread::id thread : tick->threads) EXPECT_NE(thread, std::this_thread::get_id());
    // A second pump must find nothing left, whatever the answer was.
    pump_messages(false, 0);
    EXPECT_EQ(reporter.reports().size(), 1u);
}

// A thrown value that is not a zSimpleEx has no text or severity of its own, so the last case
// expects the general text and severity 3. The lambda turns the case name into part of the test
// name, so names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, TimerCallbackReport,
    ::testing::Values(
        CallbackCase{"retry_invokes_again", z_answer_retry, true, 2, false, "tick failed", 2},
        CallbackCase{"quit_quits", z_answer_quit, true, 1, true, "tick failed", 2},
        CallbackCase{"continue_returns", z_answer_continue, true, 1, false, "tick failed", 2},
        CallbackCase{"unexpected_thrown_value", z_answer_continue, false, 1, false,
                     "An unexpected exception has occured...", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerTest, SeverityTwoShowsTheWarningBoxAndRetryInvokesAgain) {
    // The built-in reporter, answered through the headless boxes.
    set_error_reporter(nullptr);
    vxp::HeadlessMessageBoxes boxes;
    boxes.script(vxp::BoxChoice::retry);
    // The backend is shared by the whole program, so the old one is kept and put back below.
    vxp::MessageBoxBackend* previous = vxp::set_message_box_backend(&boxes);
    auto* tick = new CountingFunc;
    tick->action = [](int call) {
        if (call == 1) throw zSimpleEx(zString("zTest - warning"), 2);
    };
    {
        // The inner block ends the timer before the backend and the reporter are put back, so
        // nothing of it can reach the restored ones.
        zTimer timer(false, nullptr, 10, tick, 0, 0);
        ASSERT_TRUE(vxp::wait_message(60u * 1000u));
        pump_messages(false, 0);
        ASSERT_TRUE(wait_until([&] { return tick->calls.load() >= 2; }));
        timer.set_interval(0, 0);
    }
    vxp::set_message_box_backend(previous);
    set_error_reporter(&reporter);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "Warning");
    EXPECT_EQ(boxes.shown()[0].text, "zTest - warning");
    // Severity 2 shows up as the "Warning" caption with three buttons. The scripted retry is what
    // leads to the second call.
    EXPECT_EQ(boxes.shown()[0].buttons, vxp::BoxButtons::abort_retry_ignore);
}

// A timer that goes before the GUI thread gets to its failure: the failure is
// still reported, and retry has nothing left to run.
TEST_F(TimerTest, AFailureOutlivesItsTimer) {
    reporter.script(z_answer_retry);
    std::atomic<int> destroyed{0};
    auto* tick = new CountingFunc(&destroyed);
    tick->action = [](int) { throw zSimpleEx(zString("tick failed"), 2); };
    auto* timer = new zTimer(false, nullptr, 10, tick, 0, 0);
    ASSERT_TRUE(vxp::wait_message(60u * 1000u));
    // The failure has been posted but not yet pumped. The report below must therefore be made from
    // what the failure itself carries, as the timer and its function are gone.
    delete timer;
    EXPECT_EQ(destroyed.load(), 1);
    pump_messages(false, 0);
    std::vector<app_test::Report> reports = reporter.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "tick failed");
    EXPECT_FALSE(is_quitting());
}

// Two timers failing before the GUI thread pumps: two reports, one after the
// other, in the order of the failures.
TEST_F(TimerTest, FailuresAreReportedOneAfterTheOther) {
    auto failing = [](const char* text) {
        auto* f = new CountingFunc;
        // The lambda keeps its own copy of the text, because the function runs after this helper
        // has returned.
        std::string message = text;
        f->action = [message](int) { throw zSimpleEx(zString(message.c_str()), 2); };
        return f;
    };
    auto* first_tick = failing("first failed");
    zTimer first(false, nullptr, 5, first_tick, 0, 0);
    // The first failure has to happen before the second timer exists, or the expected order would
    // depend on chance.
    ASSERT_TRUE(wait_until([&] { return first_tick->calls.load() == 1; }));
    auto* second_tick = failing("second failed");
    zTimer second(false, nullptr, 5, second_tick, 0, 0);
    ASSERT_TRUE(wait_until([&] { return second_tick->calls.load() == 1; }));
    ASSERT_TRUE(timer_thread_fence());  // the second failure has been posted
    // Called directly instead of through the pump. It returns true when it reported something, and
    // the last check expects false because nothing is waiting any more.
    EXPECT_TRUE(report_timer_failures());
    std::vector<app_test::Report> reports = reporter.reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, "first failed");
    EXPECT_EQ(reports[1].text, "second failed");
    EXPECT_FALSE(report_timer_failures());
}

TEST_F(TimerTest, IdleListFollowsJoiningAndLeaving) {
    auto* a = new zTimer(true, new CountingFunc, 0, nullptr, 1, 0);
    auto* b = new zTimer(false, new CountingFunc, 0, nullptr, 1, 0);
    auto* c = new zTimer(true, new CountingFunc, 0, nullptr, 1, 0);
    // Only timers made idle are on the list, so b is missing although it has an idle function.
    EXPECT_EQ(idle_list_now(), (std::vector<const zTimer*>{a, c}));
    EXPECT_TRUE(any_idle_timers());
    EXPECT_TRUE(a->is_idle());
    EXPECT_FALSE(b->is_idle());

    b->set_idle(true);
    b->set_idle(true);  // already idle: joins once
    // Joining puts a timer at the end, so b comes after c although it was created earlier.
    EXPECT_EQ(idle_list_now(), (std::vector<const zTimer*>{a, c, b}));
    c->set_idle(false);
    EXPECT_EQ(idle_list_now(), (std::vector<const zTimer*>{a, b}));

    delete a;
    EXPECT_EQ(idle_list_now(), (std::vector<const zTimer*>{b}));
    EXPECT_TRUE(any_idle_timers());
    delete b;
    EXPECT_TRUE(idle_list_now().empty());
    EXPECT_FALSE(any_idle_timers());
    // By now c has left the list, and deleting a timer that is not on it must do no harm.
    delete c;
    EXPECT_FALSE(any_idle_timers());
}

TEST_F(TimerTest, RunIdleTimersInOrderOfJoining) {
    std::vector<int> order;
    auto make = [&](int id) {
        auto* f = new CountingFunc;
        f->action = [&order, id](int) { order.push_back(id); };
        return f;
    };
    zTimer first(true, make(1), 0, nullptr, 1, 0);
    // An idle timer without a function stays on the list and is passed over in the walk.
    zTimer without_function(true, nullptr, 0, nullptr, 1, 0);
    zTimer second(false, make(2), 0, nullptr, 1, 0);
    zTimer third(true, make(3), 0, nullptr, 1, 0);
    second.set_idle(true);
    run_idle_timers();
    // The second timer joined last, through set_idle, so it runs after the third.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

TEST_F(TimerTest, IdleFunctionMayAddTimersWhileTheListRuns) {
    // Holds the timer made during the walk and takes it off the shared list when the test ends.
    std::unique_ptr<zTimer> added;
    auto* late = new CountingFunc;
    auto* adder = new CountingFunc;
    adder->action = [&](int) {
        if (!added) added = std::make_unique<zTimer>(true, late, 0, nullptr, 1, 0);
    };
    zTimer timer(true, adder, 0, nullptr, 1, 0);
    run_idle_timers();
    // The length is read anew at each step: the new timer runs in the same pass.
    EXPECT_EQ(late->calls.load(), 1);
}

// An idle function that changes the list while it is walked: four timers A B C
// D, and B's idle function acts on one of them.
enum class WalkChange { remove, remove_and_rejoin, destroy };

struct WalkCase {
    const char* name;
    int target;  // 0..3: A..D
    WalkChange change;
    // For a destroyed timer this is the number of calls it had when it went.
    std::vector<int> expected_calls;  // per timer
};

void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.name;
}

class IdleWalk : public TimerTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(IdleWalk, EveryOtherTimerRunsOnce) {
    const WalkCase& c = GetParam();
    std::vector<CountingFunc*> functions;
    std::vector<std::unique_ptr<zTimer>> timers;
    for (int i = 0; i < 4; ++i) {
        functions.push_back(new CountingFunc);
        timers.push_back(std::make_unique<zTimer>(true, functions.back(), 0, nullptr, 1, 0));
    }
    // The timer owns its function, so the counter is freed along with it. The count is saved here
    // just before the reset.
    std::vector<int> calls_after(4, 0);
    // Index 1 is B, so A has already run, and C and D are still to come, when the list changes.
    functions[1]->action = [&](int) {
        if (c.change == WalkChange::destroy) {
            calls_after[c.target] = functions[c.target]->calls.load();
            timers[c.target].reset();
            return;
        }
        timers[c.target]->set_idle(false);
        if (c.change == WalkChange::remove_and_rejoin) timers[c.target]->set_idle(true);
    };
    // The walk must follow the shifting list. When B removes itself from A B C D, C moves from
    // position 1 to 0-based position 1, and simply stepping to 2 would skip it. When B rejoins,
    // the list is A C D B, and B must not run a second time.
    run_idle_timers();
    for (int i = 0; i < 4; ++i) {
        int calls = timers[i] ? functions[i]->calls.load() : calls_after[i];
        EXPECT_EQ(calls, c.expected_calls[i]) << "timer " << i;
    }
}

// A later timer that leaves or is destroyed gets no call. One that has already run keeps its
// single call, even after rejoining at the end.
INSTANTIATE_TEST_SUITE_P(
    ListChanges, IdleWalk,
    ::testing::Values(
        WalkCase{"removes_itself", 1, WalkChange::remove, {1, 1, 1, 1}},
        WalkCase{"removes_an_earlier_one", 0, WalkChange::remove, {1, 1, 1, 1}},
        WalkCase{"removes_a_later_one", 2, WalkChange::remove, {1, 1, 0, 1}},
        WalkCase{"deletes_an_earlier_one", 0, WalkChange::destroy, {1, 1, 1, 1}},
        WalkCase{"deletes_a_later_one", 2, WalkChange::destroy, {1, 1, 0, 1}},
        // Joining again puts it last; it runs once, after its turn or at the end.
        WalkCase{"an_earlier_one_rejoins", 0, WalkChange::remove_and_rejoin, {1, 1, 1, 1}},
        WalkCase{"a_later_one_rejoins", 2, WalkChange::remove_and_rejoin, {1, 1, 1, 1}},
        WalkCase{"rejoins_itself", 1, WalkChange::remove_and_rejoin, {1, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A nested walk (an idle function that pumps) that takes a timer off the list
// keeps the outer walk from calling it.
TEST_F(TimerTest, ANestedWalkThatRemovesATimerStopsTheOuterWalkToo) {
    auto* outer = new CountingFunc;
    auto* later = new CountingFunc;
    zTimer first(true, outer, 0, nullptr, 1, 0);
    zTimer second(true, later, 0, nullptr, 1, 0);
    auto* remover = new CountingFunc;
    // Not idle yet. It joins inside the outer function and thus lands behind the other two.
    zTimer nested(false, remover, 0, nullptr, 1, 0);
    remover->action = [&](int) { second.set_idle(false); };
    outer->action = [&](int call) {
        // The nested walk calls this function again. Returning here keeps it from starting walk
        // after walk.
        if (call > 1) return;
        nested.set_idle(true);
        run_idle_timers();  // runs first (call 2), second, then nested
        // Leaves before the outer walk goes on, so the remover runs in the nested walk only.
        nested.set_idle(false);
    };
    run_idle_timers();
    EXPECT_EQ(outer->calls.load(), 2);
    // The one call comes from the nested walk. By the time the outer walk gets to this timer, it
    // is off the list.
    EXPECT_EQ(later->calls.load(), 1);
    EXPECT_EQ(remover->calls.load(), 1);
}

TEST_F(TimerTest, OneObjectAsBothFunctionsIsDeletedOnce) {
    std::atomic<int> destroyed{0};
    auto* both = new CountingFunc(&destroyed);
    // Both roles hold the same pointer, so deleting each in turn would free it twice.
    delete new zTimer(true, both, 0, both, 1, 0);
    EXPECT_EQ(destroyed.load(), 1);
}

// A function object is deleted once neither role refers to it. The counts follow from that: idle
// goes first (1), tick survives in the idle role until that is cleared (2), and other goes with
// the timer (3).
TEST_F(TimerTest, ReplacingFunctions) {
    std::atomic<int> destroyed{0};
    auto* tick = new CountingFunc(&destroyed);
    auto* idle = new CountingFunc(&destroyed);
    auto* timer = new zTimer(true, idle, 0, tick, 1, 0);

    // The timer function's object as idle function: only the old idle one goes.
    timer->set_idle_function(tick);
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(timer->get_idle_function(), tick);
    // Setting the same object again deletes nothing.
    timer->set_idle_function(tick);
    EXPECT_EQ(destroyed.load(), 1);
    // A new timer function: the old one is still the idle function.
    auto* other = new CountingFunc(&destroyed);
    timer->set_timer_function(other);
    EXPECT_EQ(destroyed.load(), 1);
    timer->set_idle_function(nullptr);
    EXPECT_EQ(destroyed.load(), 2);
    delete timer;
    EXPECT_EQ(destroyed.load(), 3);
}

TEST_F(TimerTest, CopiesOwnTheirOwnFunctions) {
    std::atomic<int> destroyed{0};
    auto* tick = new CountingFunc(&destroyed);
    auto* idle = new CountingFunc(&destroyed);
    auto* original = new zTimer(true, idle, 0, tick, 1, 0);
    auto* copy = static_cast<zTimer*>(original->new_instance(1));
    // The function objects are copied, not shared, so each timer can delete its own.
    EXPECT_NE(copy->get_timer_function(), tick);
    EXPECT_NE(copy->get_idle_function(), idle);
    EXPECT_TRUE(copy->is_idle());
    // The copy of an idle timer joins the list itself, at the end.
    EXPECT_EQ(idle_list_now(), (std::vector<const zTimer*>{original, copy}));

    delete original;
    EXPECT_EQ(destroyed.load(), 2);
    // The copy's functions are its own: running them touches nothing freed.
    run_idle_timers();
    EXPECT_EQ(static_cast<CountingFunc*>(copy->get_idle_function())->calls.load(), 1);
    delete copy;
    // Copied functions report to the same counter, so two timers with two functions each make
    // four.
    EXPECT_EQ(destroyed.load(), 4);
    EXPECT_FALSE(any_idle_timers());
}

TEST_F(TimerTest, CopyOfOneObjectAsBothFunctionsKeepsOneObject) {
    std::atomic<int> destroyed{0};
    auto* both = new CountingFunc(&destroyed);
    zTimer original(false, both, 0, both, 1, 0);
    {
        zTimer copy(original);
        EXPECT_NE(copy.get_timer_function(), both);
        // Copying each role separately would give two objects. The copy has to notice that they
        // are one and keep it that way.
        EXPECT_EQ(copy.get_timer_function(), copy.get_idle_function());
    }
    // The copy has deleted its single object, while the original still holds the other.
    EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(TimerTest, CopyOfARunningTimerRunsOnItsOwn) {
    auto* tick = new CountingFunc;
    auto* original = new zTimer(false, nullptr, 5, tick, 1, 0);
    // Copying a running timer starts a second one with the same interval, which must not depend on
    // the original.
    zTimer copy(*original);
    EXPECT_EQ(copy.get_interval(), 5);
    delete original;
    auto* copied_tick = static_cast<CountingFunc*>(copy.get_timer_function());
    // The copy may have ticked already, so three further calls are awaited from whatever the count
    // is now.
    int before = copied_tick->calls.load();
    EXPECT_TRUE(wait_until([&] { return copied_tick->calls.load() >= before + 3; }));
    copy.set_interval(0, 0);
}

TEST_F(TimerTest, DefaultInstanceIsAStoppedPeriodicTimer) {
    // The source is idle, one-shot and has both functions, the opposite of the defaults, so
    // anything taken over from it would show.
    zTimer source(true, new CountingFunc, 0, new CountingFunc, 0, 0);
    std::unique_ptr<zObjectBase> made(source.new_instance(0));
    auto* timer = static_cast<zTimer*>(made.get());
    EXPECT_EQ(timer->get_class_id(), 82);
    EXPECT_EQ(timer->get_periodic(), 1);
    EXPECT_EQ(timer->get_interval(), 0);
    EXPECT_EQ(timer->get_resolution(), 0);
    EXPECT_FALSE(timer->is_idle());
    EXPECT_EQ(timer->get_timer_function(), nullptr);
    EXPECT_EQ(timer->get_idle_function(), nullptr);
}

TEST_F(TimerTest, SleepBlocksAtLeastTheTime) {
    std::uint32_t start = vxp::milliseconds();
    zTimer::sleep(30);
    // Unsigned subtraction stays right when a 32-bit count wraps: from 4294967290 to 24 gives 30.
    EXPECT_GE(vxp::milliseconds() - start, 30u);
}

}  // namespace
