// The framework window procedure: the pre-filter and router hooks, the object
// look-up, and its catch site.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app_test_support.h"
#include "foundation/exceptions.h"

namespace {

using app_test::probe_code;
using app_test::ProbeWindow;

// What the two hook functions record, and the code that each of them consumes. A hook consumes a
// message only when the code equals its field, so the default 0 lets every non-zero code pass.
struct HookLog {
    std::vector<std::uint32_t> filtered;
    std::vector<std::uint32_t> routed;
    std::vector<zWindowCore*> routed_objects;
    std::uint32_t filter_consumes = 0;
    std::uint32_t router_consumes = 0;
};
// The hooks are plain functions and carry no state, so they reach the running test's log through
// this pointer. They use it unchecked: it must be set whenever either hook is installed.
HookLog* hook_log = nullptr;

bool test_filter(std::uint32_t code, vxp::WParam, vxp::LParam) {
    hook_log->filtered.push_back(code);
    return code == hook_log->filter_consumes;
}

bool test_router(std::uint32_t code, vxp::WParam, vxp::LParam, zWindowCore* window) {
    hook_log->routed.push_back(code);
    hook_log->routed_objects.push_back(window);
    return code == hook_log->router_consumes;
}

class WindowProcTest : public app_test::AppFixture {
protected:
    void TearDown() override {
        // Hooks are removed before the pointer is cleared, since a message that arrived in between
        // would make them write through null.
        set_keyboard_pre_filter(nullptr);
        set_mouse_router(nullptr);
        hook_log = nullptr;
        AppFixture::TearDown();
    }

    // A test that compares the whole log calls this after creating its window, so that no message
    // of the creation gets into the log. Tests that look only at the last entry may call it
    // earlier.
    void install_hooks() {
        hook_log = &log;
        set_keyboard_pre_filter(&test_filter);
        set_mouse_router(&test_router);
    }

    HookLog log;
};

TEST_F(WindowProcTest, FrameworkClassesDispatchThroughTheWindowProcedure) {
    install_hooks();
    ProbeWindow window(window_class());
    // Sent through the platform instead of calling wnd_proc directly, so this also covers the
    // registration of the window class.
    EXPECT_EQ(vxp::send_message(window.get_window(), probe_code), 0);
    EXPECT_EQ(window.count(probe_code), 1u);
    // An assertion that stops the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(log.routed.empty());
    EXPECT_EQ(log.routed.back(), probe_code);
    EXPECT_EQ(log.routed_objects.back(), &window);
}

TEST_F(WindowProcTest, UnsetHooksConsumeNothing) {
    ProbeWindow window(window_class());
    // One key and one mouse message, the kinds that the two hooks are named for. With neither hook
    // set, both must arrive at the object, in order.
    wnd_proc(window.get_window(), vxp::msg::key_down, vxp::vk::f1, 0);
    wnd_proc(window.get_window(), vxp::msg::mouse_move, 0, 0);
    EXPECT_EQ(window.seen, (std::vector<std::uint32_t>{vxp::msg::key_down, vxp::msg::mouse_move}));
}

TEST_F(WindowProcTest, ConsumedMessagesNeverReachTheObject) {
    ProbeWindow window(window_class());
    install_hooks();
    log.filter_consumes = vxp::msg::key_down;
    log.router_consumes = vxp::msg::left_down;

    EXPECT_EQ(wnd_proc(window.get_window(), vxp::msg::key_down, vxp::vk::f1, 0), 0);
    // The pre-filter comes first: the router never saw the key.
    EXPECT_TRUE(log.routed.empty());
    // left_down is not the filter's code, so it passes the filter and is stopped by the router.
    // Hence two entries in filtered but one in routed.
    EXPECT_EQ(wnd_proc(window.get_window(), vxp::msg::left_down, 0, 0), 0);
    EXPECT_EQ(log.filtered, (std::vector<std::uint32_t>{vxp::msg::key_down, vxp::msg::left_down}));
    EXPECT_EQ(log.routed, (std::vector<std::uint32_t>{vxp::msg::left_down}));
    EXPECT_TRUE(window.seen.empty());

    // Neither hook consumes mouse_move. Its arrival shows that the object was reachable all along
    // and the empty list above was due to the hooks.
    wnd_proc(window.get_window(), vxp::msg::mouse_move, 0, 0);
    EXPECT_EQ(window.seen, (std::vector<std::uint32_t>{vxp::msg::mouse_move}));
}

TEST_F(WindowProcTest, AnObjectOfAnotherWindowCountsAsNone) {
    install_hooks();
    ProbeWindow window(window_class());
    vxp::CreateWindowParams params;
    params.class_name = window.get_window_class_name().c_str();
    vxp::WindowHandle bare = vxp::create_window(params);
    ASSERT_TRUE(bare);
    // The user data now names an object whose own handle is a different window. The look-up has to
    // compare the handles; taking the pointer as it is would deliver the probe to the wrong
    // object.
    vxp::set_window_user_data(bare, &window);

    wnd_proc(bare, probe_code, 0, 0);
    ASSERT_FALSE(log.routed_objects.empty());
    EXPECT_EQ(log.routed_objects.back(), nullptr);
    EXPECT_EQ(window.count(probe_code), 0u);
    // Cleared before the destruction, so that its messages do not find the other window's object
    // either.
    vxp::set_window_user_data(bare, nullptr);
    vxp::destroy_window(bare);
}

// A pre-filter that ends the target window's object and lets the message pass.
ProbeWindow* window_to_end = nullptr;
bool ending_filter(std::uint32_t, vxp::WParam, vxp::LParam) {
    // Cleared first: ending the window sends messages through here again.
    delete std::exchange(window_to_end, nullptr);
    return false;
}

TEST_F(WindowProcTest, AnObjectEndedByThePreFilterIsNotReached) {
    hook_log = &log;
    set_mouse_router(&test_router);
    set_keyboard_pre_filter(&ending_filter);
    // The filter is already active during this construction, but window_to_end stays null until
    // the constructor has returned, so messages of the creation delete nothing.
    window_to_end = new ProbeWindow(window_class());
    // Kept apart because the object can no longer be asked for its handle after the filter has
    // run.
    vxp::WindowHandle handle = window_to_end->get_window();
    // Under the sanitizer a look-up made before the filter reads the freed object.
    wnd_proc(handle, probe_code, 0, 0);
    EXPECT_EQ(window_to_end, nullptr);
    // The messages of the ending come first; the probe itself finds no object.
    ASSERT_FALSE(log.routed.empty());
    EXPECT_EQ(log.routed.back(), probe_code);
    EXPECT_EQ(log.routed_objects.back(), nullptr);
}

TEST_F(WindowProcTest, NotifyGoesToTheNotifyingControl) {
    ProbeWindow parent(window_class());
    ProbeWindow control(window_class());
    zNotifyHeader header;
    header.from = control.get_window();
    header.code = 7;
    // The call names the parent's window, while header.from names the control; the object is
    // chosen by the latter. The header is passed by address and must live until the call returns.
    wnd_proc(parent.get_window(), vxp::msg::notify, 0, reinterpret_cast<vxp::LParam>(&header));
    EXPECT_EQ(control.count(vxp::msg::notify), 1u);
    EXPECT_EQ(parent.count(vxp::msg::notify), 0u);
}

TEST_F(WindowProcTest, WithoutAnObjectTheDefaultProcedureAnswers) {
    vxp::CreateWindowParams params;
    params.class_name = window_class()->get_name().c_str();
    vxp::WindowHandle bare = vxp::create_window(params);
    ASSERT_TRUE(bare);
    // The default procedure destroys a window on close.
    wnd_proc(bare, vxp::msg::close, 0, 0);
    EXPECT_FALSE(vxp::is_window(bare));
}

// The window procedure's handler.
struct ProcCase {
    const char* name;
    int answer;
    bool throw_string;  // else a zSimpleEx of severity 2
    // Counts every arrival of the probe, including the one that threw.
    std::size_t expected_handled;
    bool expect_quit;
    const char* expected_text;
    int expected_severity;
};

// Found by googletest through argument-dependent look-up; a failing case is then printed by its
// name.
void PrintTo(const ProcCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowProcReport : public WindowProcTest, public ::testing::WithParamInterface<ProcCase> {};

TEST_P(WindowProcReport, AnswerDecides) {
    const ProcCase& c = GetParam();
    reporter.script(c.answer);
    ProbeWindow window(window_class());
    int calls = 0;
    window.on_message = [&](std::uint32_t code, vxp::WParam) {
        // Only probes are counted, since the first test short-circuits for other codes. The first
        // probe throws and later ones return, so a retry succeeds: two arrivals, one report.
        if (code != probe_code || ++calls > 1) return;
        if (c.throw_string) throw zString("thrown text");
        throw zSimpleEx(zString("zProbe::handle_message - failed"), 2);
    };
    // Whatever was thrown and whatever the answer, the exception stays inside and the result is 0.
    EXPECT_EQ(wnd_proc(window.get_window(), probe_code, 0, 0), 0);
    EXPECT_EQ(window.count(probe_code), c.expected_handled);
    EXPECT_EQ(is_quitting(), c.expect_quit);
    // Quitting leaves a message in the queue; the other answers leave it empty.
    EXPECT_EQ(is_message_pending(), c.expect_quit);
    std::vector<app_test::Report> reports = reporter.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, c.expected_text);
    EXPECT_EQ(reports[0].severity, c.expected_severity);
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowProcReport,
                         ::testing::Values(
                             // Retry handles the same message again.
                             ProcCase{"retry_handles_again", z_answer_retry, false, 2, false,
                                      "zProbe::handle_message - failed", 2},
                             ProcCase{"quit_quits", z_answer_quit, false, 1, true,
                                      "zProbe::handle_message - failed", 2},
                             ProcCase{"continue_returns", z_answer_continue, false, 1, false,
                                      "zProbe::handle_message - failed", 2},
                             ProcCase{"thrown_string_is_unexpected", z_answer_continue, true, 1,
                                      false, "An unexpected exception has occured...", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowProcTest, ThrownStringFromADispatchedMessageReachesTheHandler) {
    ProbeWindow window(window_class());
    window.on_message = [](std::uint32_t code, vxp::WParam) {
        if (code == probe_code) throw zString("from a posted message");
        if (code == probe_code + 1) quit();
    };
    window.post_message(probe_code, 0, 0);
    // Must be posted second: its handler calls quit(), which ends main_loop, and it gets its turn
    // only if the exception from the first message did not leave the loop.
    window.post_message(probe_code + 1, 0, 0);
    EXPECT_EQ(main_loop(), 0);
    std::vector<app_test::Report> reports = reporter.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "An unexpected exception has occured...");
    EXPECT_EQ(reports[0].severity, 3);
    // Reported in the window procedure: the loop went on to the next message.
    EXPECT_EQ(window.count(probe_code + 1), 1u);
}

}  // namespace
