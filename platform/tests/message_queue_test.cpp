/*
 * Tests the message queue, the translation of keys to characters and the key state. A test posts
 * messages, takes them with peek_message, get_message or drain, and compares either what was taken
 * or what the window procedure recorded in seen(). Windows are drained and the record cleared
 * before the part under test, so that creation messages do not count. Tests of blocking use
 * WaitProbe to let a second thread act once the main thread is waiting; such threads may post, but
 * taking messages belongs to the main thread.
 */
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/window_internal.h"
#include "test_windows.h"
#include "wait_probe.h"

namespace {

using namespace vxp;
using vxp_test::seen;
using vxp_test::WaitProbe;

class MessageQueue : public vxp_test::WindowTest {};

TEST_F(MessageQueue, PostedMessagesComeInOrderAndReachTheProcedure) {
    WindowHandle a = make();
    WindowHandle b = make();
    drain();
    seen().clear();
    ASSERT_TRUE(post_message(a, msg::user + 1, 11, 12));
    ASSERT_TRUE(post_message(b, msg::user + 2, 21, 22));
    ASSERT_TRUE(post_message(a, msg::user + 3, 31, 32));
    // drain returns how many messages it took.
    EXPECT_EQ(drain(), 3);
    ASSERT_EQ(seen().size(), 3u);
    EXPECT_EQ(seen()[0].window, a);
    EXPECT_EQ(seen()[0].code, msg::user + 1);
    EXPECT_EQ(seen()[0].wparam, 11u);
    EXPECT_EQ(seen()[0].lparam, 12);
    EXPECT_EQ(seen()[1].window, b);
    EXPECT_EQ(seen()[2].code, msg::user + 3);
}

TEST_F(MessageQueue, PeekWithoutRemovingLeavesTheMessage) {
    WindowHandle w = make();
    drain();
    post_message(w, msg::user, 1, 2);
    Message m;
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::no_remove));
    EXPECT_EQ(m.code, msg::user);
    EXPECT_EQ(queued_message_count(), 1u);
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(queued_message_count(), 0u);
    EXPECT_FALSE(peek_message(m, null_window, 0, 0, pm::remove));
}

// Taking the two moves skips over the key and user messages and leaves their order alone. The
// bounds are inclusive, so a range may be one code, and 0, 0 sets no range.
TEST_F(MessageQueue, ARangeTakesOnlyItsCodesAndLeavesTheRestInOrder) {
    WindowHandle w = make();
    // A hidden window gets no paint, so it has to be shown for the last check to find one.
    show_window(w, sw::show_na);
    drain();
    post_message(w, msg::key_down, vk::letter_a, 0);
    post_message(w, msg::mouse_move, 0, make_lparam(1, 2));
    post_message(w, msg::user, 0, 0);
    post_message(w, msg::mouse_move, 0, make_lparam(3, 4));
    invalidate_rect(w, nullptr, false);  // paint is outside the range too

    Message m;
    std::vector<LParam> moves;
    while (peek_message(m, null_window, msg::mouse_move, msg::mouse_move, pm::remove)) {
        EXPECT_EQ(m.code, msg::mouse_move);
        moves.push_back(m.lparam);
    }
    EXPECT_EQ(moves, (std::vector<LParam>{make_lparam(1, 2), make_lparam(3, 4)}));
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::key_down);
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::user);
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::paint);
}

TEST_F(MessageQueue, AWindowFilterTakesThatWindowsMessagesOnly) {
    WindowHandle a = make();
    WindowHandle b = make();
    drain();
    post_message(a, msg::user + 1);
    post_message(b, msg::user + 2);
    Message m;
    // b's message is taken although a's was posted before it and stays queued.
    ASSERT_TRUE(peek_message(m, b, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::user + 2);
    EXPECT_FALSE(peek_message(m, b, 0, 0, pm::remove));
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.window, a);
}

// A quit is held back until the posted messages are used up, so even user + 1, posted after it,
// comes out first. get_message returns 0 for quit and 1 for the others, which is what ends a
// message loop.
TEST_F(MessageQueue, QuitComesAfterThePostedMessagesWithItsExitCode) {
    WindowHandle w = make();
    drain();
    post_message(w, msg::user);
    post_quit_message(7);
    post_message(w, msg::user + 1);
    Message m;
    EXPECT_EQ(get_message(m, null_window, 0, 0), 1);
    EXPECT_EQ(m.code, msg::user);
    EXPECT_EQ(get_message(m, null_window, 0, 0), 1);
    EXPECT_EQ(m.code, msg::user + 1);
    EXPECT_EQ(get_message(m, null_window, 0, 0), 0);
    EXPECT_EQ(m.code, msg::quit);
    EXPECT_EQ(m.wparam, 7u);
    // One request gives one quit message.
    EXPECT_FALSE(peek_message(m, null_window, 0, 0, pm::remove));
}

TEST_F(MessageQueue, ThreadMessagesReachNoProcedure) {
    make();
    drain();
    seen().clear();
    ASSERT_TRUE(post_message(null_window, msg::user, 5, 6));
    Message m;
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_FALSE(m.window);
    // With no window to name a procedure, dispatching does nothing and returns 0.
    EXPECT_EQ(dispatch_message(m), 0);
    EXPECT_TRUE(seen().empty());
}

// The poster waits until get_message has blocked, so the post is what ends it.
TEST_F(MessageQueue, APostFromAnotherThreadWakesABlockedGetMessage) {
    WindowHandle w = make();
    drain();
    // Put in place before the thread starts, so that the wait await(1) looks for is counted.
    WaitProbe probe;
    std::thread poster([w, &probe] {
        probe.await(1);
        post_message(w, msg::user + 5, 1, 2);
    });
    Message m;
    EXPECT_EQ(get_message(m, null_window, 0, 0), 1);
    poster.join();
    EXPECT_EQ(m.code, msg::user + 5);
    // -1 is a wait without a time limit, and a single entry means that get_message blocked once.
    EXPECT_EQ(probe.timeouts(), (std::vector<int>{-1}));
}

// Messages the filter leaves waiting do not end the wait: get_message blocks
// once, until one it takes arrives, instead of spinning over them.
TEST_F(MessageQueue, AFilteredGetMessageSleepsPastMessagesItLeaves) {
    // One case filters by window with no range, the other by a range of one code with no window.
    // In both, b's message passes and a's two do not.
    struct Case {
        bool by_window;
        std::uint32_t first, last;
    };
    const Case cases[] = {{true, 0, 0}, {false, msg::user + 1, msg::user + 1}};
    for (const Case& c : cases) {
        WindowHandle a = make();
        WindowHandle b = make();
        show_window(a, sw::show_na);
        drain();
        post_message(a, msg::user);          // left waiting by either filter
        invalidate_rect(a, nullptr, false);  // and so is a's paint
        WaitProbe probe;
        std::thread poster([b, &probe] {
            probe.await(1);
            post_message(b, msg::user + 1);
        });
        Message m;
        EXPECT_EQ(get_message(m, c.by_window ? b : null_window, c.first, c.last), 1);
        poster.join();
        EXPECT_EQ(m.window, b);
        EXPECT_EQ(m.code, msg::user + 1);
        // Looping over the messages left behind would show here as more than one wait.
        EXPECT_EQ(probe.waits(), 1) << "by window " << c.by_window;
        // a's user message. Its pending paint is not counted, since paint comes from the window's
        // invalid state and not from a stored message.
        EXPECT_EQ(queued_message_count(), 1u);
        // Takes a's leftovers, which would otherwise still be queued in the next round and spoil
        // its count.
        drain();
    }
}

TEST_F(MessageQueue, AQuitFromAnotherThreadWakesABlockedGetMessage) {
    make();
    drain();
    WaitProbe probe;
    // The quit request is not tied to the thread that makes it: it ends the wait of the thread
    // that takes the messages.
    std::thread quitter([&probe] {
        probe.await(1);
        post_quit_message(3);
    });
    Message m;
    EXPECT_EQ(get_message(m, null_window, 0, 0), 0);
    quitter.join();
    EXPECT_EQ(m.wparam, 3u);
    EXPECT_EQ(probe.waits(), 1);
}

TEST_F(MessageQueue, AWaitWithATimeoutEndsWhenNothingArrives) {
    make();
    drain();
    WaitProbe probe;
    // The start is read before the wait begins, and the wait never ends early:
    // the bound holds however loaded the machine is.
    std::uint32_t start = milliseconds();
    EXPECT_FALSE(wait_message(60));
    EXPECT_GE(milliseconds() - start, 60u);
    // Checked with ASSERT because the next line reads the first element.
    ASSERT_GE(probe.waits(), 1);
    EXPECT_EQ(probe.timeouts()[0], 60);
    // A time limit of 0 only looks, and reports that nothing is there.
    EXPECT_FALSE(wait_message(0));
}

// An hour-long wait: only the post can end it in a test's lifetime.
TEST_F(MessageQueue, APostEndsAWaitWithATimeout) {
    make();
    drain();
    WaitProbe probe;
    std::thread poster([&probe] {
        probe.await(1);
        post_message(null_window, msg::user);
    });
    EXPECT_TRUE(wait_message(3600u * 1000u));
    poster.join();
    EXPECT_EQ(probe.waits(), 1);
    // wait_message reports the message but does not take it.
    EXPECT_EQ(queued_message_count(), 1u);
}

// Four threads post 500 messages each, with the thread number in wparam and a rising count in
// lparam. Messages of different threads may mix, but within one thread the count must rise.
TEST_F(MessageQueue, ManyThreadsPostingLoseNothing) {
    WindowHandle w = make();
    drain();
    seen().clear();
    constexpr int threads = 4, each = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([w, t] {
            for (int i = 0; i < each; ++i) post_message(w, msg::user, static_cast<WParam>(t), i);
        });
    }
    int got = 0;
    // Starts at -1 so that a thread's first count, 0, already passes as greater.
    std::vector<int> last(threads, -1);
    Message m;
    // Ends on the number received, not on an empty queue: the queue can run empty for a moment
    // while the posters are still at work.
    while (got < threads * each) {
        ASSERT_EQ(get_message(m, null_window, 0, 0), 1);
        dispatch_message(m);
        // Each thread's messages keep their order.
        EXPECT_GT(m.lparam, last[m.wparam]);
        last[m.wparam] = static_cast<int>(m.lparam);
        ++got;
    }
    for (auto& p : posters) p.join();
    EXPECT_EQ(seen().size(), static_cast<std::size_t>(threads * each));
}

// A native back end whose wait ends once a wake-up has begun, and whose wake-up
// takes its time, noting whether it was still installed when it ended.
class SlowWakeBackend : public detail::NativeBackend {
public:
    // The flags are atomic because the test's thread and the poster both touch them. The test sets
    // `installed` before it hands the back end over and clears it once set_native_backend(nullptr)
    // has returned.
    std::atomic<bool> installed{false};
    std::atomic<bool> waiting{false};
    std::atomic<bool> wake_began{false};
    std::atomic<bool> installed_at_wake_end{false};

    void pump() override {}
    // Tells the poster that the main thread is inside the wait, then holds it there until a
    // wake-up starts, so the two are sure to overlap.
    void wait(int) override {
        waiting = true;
        while (!wake_began) std::this_thread::yield();
    }
    // wake_began comes first: it releases wait(), and the main thread goes on to remove the back
    // end during the 50 ms sleep. If removal did not wait for this call to finish, `installed`
    // would be false by the time it is read.
    void wake() override {
        wake_began = true;
        sleep_ms(50);
        installed_at_wake_end = installed.load();
    }
    // Says that no native window was made. This test needs only the waiting side, so the remaining
    // operations do nothing.
    bool realise(detail::WindowRecord&) override { return false; }
    void destroy(detail::WindowRecord&) override {}
    void sync(detail::WindowRecord&) override {}
    void raise(detail::WindowRecord&) override {}
    Rect screen() override { return Rect{0, 0, 1024, 768}; }
};

// The back end goes (stop_native_backend frees it) only once no poster is
// inside its wake-up any more.
TEST_F(MessageQueue, ABackendIsNotTakenAwayDuringAWakeUp) {
    make();
    drain();
    SlowWakeBackend backend;
    backend.installed = true;
    detail::set_native_backend(&backend);
    std::thread poster([&backend] {
        while (!backend.waiting) std::this_thread::yield();
        // Posted once the main thread is waiting, so that the post has a wait to end and calls
        // wake().
        post_message(null_window, msg::user);
    });
    EXPECT_TRUE(wait_message());
    // Must block until the poster has left wake(). Only after that is `installed` cleared, which
    // makes the flag a record of when this call returned.
    detail::set_native_backend(nullptr);
    backend.installed = false;
    poster.join();
    EXPECT_TRUE(backend.wake_began.load());
    EXPECT_TRUE(backend.installed_at_wake_end.load());
}

TEST_F(MessageQueue, AfterDestroyTheHandleReachesNothing) {
    WindowHandle w = make();
    drain();
    post_message(w, msg::user + 1);  // queued for a window that goes
    ASSERT_TRUE(destroy_window(w));
    seen().clear();
    EXPECT_FALSE(is_window(w));
    EXPECT_EQ(queued_message_count(), 0u);  // its messages went with it
    EXPECT_FALSE(post_message(w, msg::user + 2));
    EXPECT_EQ(get_last_error(), error::invalid_window_handle);
    // Built by hand, since destruction cleared the queue of messages for the window; it stands for
    // a copy taken earlier and dispatched too late.
    Message stale;
    stale.window = w;
    stale.code = msg::user + 3;
    EXPECT_EQ(dispatch_message(stale), 0);
    EXPECT_EQ(send_message(w, msg::user + 4), 0);
    EXPECT_TRUE(seen().empty());

    // The slot is reused by a new window; the old handle still reaches nothing.
    WindowHandle again = make();
    // A handle is a slot index plus a generation. The new window gets the same index with another
    // generation, and that difference keeps the stale message from reaching it.
    EXPECT_EQ(again.index, w.index);
    EXPECT_NE(again.generation, w.generation);
    seen().clear();
    EXPECT_EQ(dispatch_message(stale), 0);
    EXPECT_FALSE(post_message(w, msg::user));
    EXPECT_TRUE(seen().empty());
}

TEST_F(MessageQueue, AWindowMayDestroyItselfFromItsOwnHandler) {
    WindowHandle w = make();
    drain();
    // The hook sees a message before the ordinary handling. Returning true means handled, with
    // `result` as the reply; false lets the message go on. Here the window is destroyed while its
    // own message is still being dispatched, so dispatching must not rely on the window
    // afterwards.
    vxp_test::hook() = [](const vxp_test::Seen& s, LResult& result) {
        if (s.code != msg::deferred_delete) return false;
        destroy_window(s.window);
        result = 0;
        return true;
    };
    post_message(w, msg::deferred_delete);
    post_message(w, msg::user);  // never delivered
    drain();
    EXPECT_FALSE(is_window(w));
    // nc_destroy is the last thing the window hears, so the user message behind it was discarded.
    EXPECT_EQ(vxp_test::codes_for(w).back(), msg::nc_destroy);
}

// The window is invalidated before the user message is posted, yet paint comes second: it is
// produced when nothing else is waiting. Removing it changes nothing, because the invalid area
// remains; dispatching it lets the default procedure validate, and then it stops.
TEST_F(MessageQueue, PaintComesLastAndUntilTheWindowIsValidated) {
    WindowHandle w = make();
    show_window(w, sw::show);
    drain();  // the default procedure validates
    seen().clear();
    invalidate_rect(w, nullptr, false);
    post_message(w, msg::user);
    Message m;
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::user);
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::paint);
    // Not validated: it comes again.
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::paint);
    dispatch_message(m);
    EXPECT_FALSE(peek_message(m, null_window, 0, 0, pm::remove));
    // A hidden window gets no paint.
    show_window(w, sw::hide);
    invalidate_rect(w, nullptr, false);
    EXPECT_FALSE(peek_message(m, null_window, 0, 0, pm::remove));
}

TEST_F(MessageQueue, TakingOnAnotherThreadFindsNothing) {
    make();
    post_message(null_window, msg::user);
    // Both start with the opposite of, or a value apart from, what is expected, so a result that
    // was not written would fail the check.
    std::atomic<bool> peeked{true};
    std::atomic<int> got{0};
    std::thread other([&] {
        Message m;
        peeked = peek_message(m, null_window, 0, 0, pm::remove);
        got = get_message(m, null_window, 0, 0);
    });
    other.join();
    EXPECT_FALSE(peeked.load());
    // -1 and not 0, which a loop would take for a quit.
    EXPECT_EQ(got.load(), -1);
    EXPECT_EQ(queued_message_count(), 1u);
}

// `expected` is the character code, with 0 for a key that gives no character.
struct KeyCase {
    unsigned key;
    bool shift, control, caps;
    unsigned expected;
};

TEST(KeyToCharacter, GivesTheCharactersOfTheKeys) {
    // Shift and Caps Lock cancel each other on a letter. Control turns letters into their place in
    // the alphabet, A to 1 and Z to 26, with or without Shift, but Control with a digit gives
    // nothing.
    const KeyCase cases[] = {
        {'A', false, false, false, 'a'},
        {'A', true, false, false, 'A'},
        {'A', false, false, true, 'A'},
        {'A', true, false, true, 'a'},
        {'A', false, true, false, 1},
        {'Z', true, true, false, 26},
        {'1', false, false, false, '1'},
        {'1', true, false, false, '!'},
        {'0', true, false, false, ')'},
        {vk::enter, false, false, false, 13},
        {vk::back, false, false, false, 8},
        {vk::tab, false, false, false, 9},
        {vk::escape, false, false, false, 27},
        {vk::space, true, false, false, ' '},
        {vk::minus, true, false, false, '_'},
        {vk::quote, true, false, false, '"'},
        {vk::numpad_0 + 7, false, false, false, '7'},
        {vk::divide, false, false, false, '/'},
        {vk::f1, false, false, false, 0},
        {vk::left, false, false, false, 0},
        {vk::shift, true, false, false, 0},
        {vk::del, false, false, false, 0},
        {'1', false, true, false, 0},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(key_to_character(c.key, c.shift, c.control, c.caps), c.expected)
            << "key " << c.key << " shift " << c.shift << " ctrl " << c.control;
    }
}

class Translate : public vxp_test::WindowTest {};

// The key-up is already queued when the key-down is translated. The character has to go in front
// of it, or a program would see the release before the letter. It carries the key-down's lparam
// unchanged.
TEST_F(Translate, AKeyDownPostsItsCharacterNextAheadOfLaterInput) {
    WindowHandle w = make();
    drain();
    seen().clear();
    post_message(w, msg::key_down, 'Q', make_key_lparam(1, 0x10, false, false, false, false));
    post_message(w, msg::key_up, 'Q', make_key_lparam(1, 0x10, false, false, true, true));
    Message m;
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_TRUE(translate_message(m));
    dispatch_message(m);
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::character);
    EXPECT_EQ(m.wparam, static_cast<WParam>('q'));
    EXPECT_EQ(m.lparam, make_key_lparam(1, 0x10, false, false, false, false));
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::key_up);
}

// Every key is posted before the first is taken, so the letters come out right only if the state
// follows the messages as they are taken. Shift gives A, its release a, Caps Lock A, and Caps Lock
// again a.
TEST_F(Translate, ShiftAndCapsLockComeFromTheKeysTakenBefore) {
    WindowHandle w = make();
    drain();
    // Press and release. A release must not flip Caps Lock back, or the third letter would be
    // small.
    auto type = [&](unsigned key) {
        post_message(w, msg::key_down, key, 0);
        post_message(w, msg::key_up, key, make_key_lparam(1, 0, false, false, true, true));
    };
    post_message(w, msg::key_down, vk::shift, 0);
    type('A');
    post_message(w, msg::key_up, vk::shift, make_key_lparam(1, 0, false, false, true, true));
    type('A');
    type(vk::caps_lock);
    type('A');
    type(vk::caps_lock);
    type('A');
    seen().clear();
    drain();
    std::string typed;
    for (const auto& s : seen()) {
        if (s.code == msg::character) typed.push_back(static_cast<char>(s.wparam));
    }
    EXPECT_EQ(typed, "AaAa");
}

TEST_F(Translate, SystemKeysGiveSystemCharactersAndOtherMessagesNothing) {
    WindowHandle w = make();
    drain();
    post_message(w, msg::sys_key_down, 'F', make_key_lparam(1, 0, false, true, false, false));
    Message m;
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_TRUE(translate_message(m));
    ASSERT_TRUE(peek_message(m, null_window, 0, 0, pm::remove));
    EXPECT_EQ(m.code, msg::sys_char);
    EXPECT_EQ(m.wparam, static_cast<WParam>('f'));

    Message other;
    other.window = w;
    other.code = msg::mouse_move;
    EXPECT_FALSE(translate_message(other));
    // The flag says that the characters come from elsewhere. The call still returns true, as for a
    // translated key, but posts nothing, so the letter does not appear twice.
    Message marked;
    marked.window = w;
    marked.code = msg::key_down;
    marked.wparam = 'A';
    marked.flags = message_flag::characters_follow;
    EXPECT_TRUE(translate_message(marked));
    EXPECT_EQ(queued_message_count(), 0u);
}

// A negative key state means that the key is down. The state changes when a message is taken, not
// when it is posted, so a handler sees the keys as they were at its place in the queue.
TEST_F(Translate, KeyStateFollowsTheMessagesTaken) {
    WindowHandle w = make();
    drain();
    post_message(w, msg::left_down, mk::left, 0);
    post_message(w, msg::key_down, vk::control, 0);
    EXPECT_GE(get_key_state(vk::left_button), 0);  // posted, not yet taken
    drain();
    EXPECT_LT(get_key_state(vk::left_button), 0);
    EXPECT_LT(get_key_state(vk::control), 0);
    post_message(w, msg::left_up, 0, 0);
    post_message(w, msg::key_up, vk::control, 0);
    drain();
    EXPECT_GE(get_key_state(vk::left_button), 0);
    EXPECT_GE(get_key_state(vk::control), 0);
}

}  // namespace
