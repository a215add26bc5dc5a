/*
 * Registers two window classes that share one recording procedure and logs what that procedure
 * receives. A message is logged first, then offered to the hook if one is set, and goes to the
 * default procedure unless the hook answers true. Log and hook are shared by the whole test
 * program, so the fixture clears both around a test; a derived fixture with its own SetUp must run
 * this one before calling make.
 */
#pragma once
// A window class whose procedure records every message, for the platform tests.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "platform/window_system.h"

namespace vxp_test {

struct Seen {
    vxp::WindowHandle window;
    std::uint32_t code;
    vxp::WParam wparam;
    vxp::LParam lparam;
};

inline std::vector<Seen>& seen() {
    static std::vector<Seen> log;
    return log;
}

// Runs inside the procedure before it records; answers what the procedure answers
// when it returns a value.
inline std::function<bool(const Seen&, vxp::LResult&)>& hook() {
    static std::function<bool(const Seen&, vxp::LResult&)> h;
    return h;
}

inline vxp::LResult recording_proc(vxp::WindowHandle w, std::uint32_t code, vxp::WParam wp,
                                   vxp::LParam lp) {
    Seen s{w, code, wp, lp};
    seen().push_back(s);
    vxp::LResult result = 0;
    // The hook gets the local copy, not the log entry: a message sent from inside the hook
    // re-enters this procedure and can reallocate the log.
    if (hook() && hook()(s, result)) return result;
    return vxp::default_window_proc(w, code, wp, lp);
}

inline std::vector<std::uint32_t> codes_for(vxp::WindowHandle w) {
    std::vector<std::uint32_t> out;
    for (const Seen& s : seen()) {
        if (s.window == w) out.push_back(s.code);
    }
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxp::reset_window_system();
        seen().clear();
        hook() = nullptr;
        vxp::WindowClassInfo info;
        info.name = "TestClass";
        info.procedure = recording_proc;
        ASSERT_TRUE(vxp::register_window_class(info));
        // info is reused, so the second class keeps the same procedure and differs in name and
        // style.
        info.name = "TestDoubleClass";
        info.style = vxp::cs::double_clicks;
        ASSERT_TRUE(vxp::register_window_class(info));
    }
    void TearDown() override {
        // Cleared before the reset, so that a message arriving during it cannot reach a hook that
        // captured locals of the finished test.
        hook() = nullptr;
        vxp::reset_window_system();
        seen().clear();
    }

    vxp::WindowHandle make(int x = 10, int y = 20, int w = 300, int h = 200,
                           std::uint32_t style = vxp::ws::popup,
                           vxp::WindowHandle parent = vxp::null_window,
                           const std::string& cls = "TestClass") {
        vxp::CreateWindowParams p;
        p.class_name = cls;
        p.title = "test";
        p.style = style;
        p.x = x;
        p.y = y;
        p.width = w;
        p.height = h;
        p.parent = parent;
        vxp::WindowHandle handle = vxp::create_window(p);
        EXPECT_TRUE(handle) << vxp::error_text(vxp::get_last_error());
        return handle;
    }

    // Takes and dispatches everything waiting (paint included).
    int drain() {
        int n = 0;
        vxp::Message m;
        while (vxp::peek_message(m, vxp::null_window, 0, 0, vxp::pm::remove)) {
            // A quit message is taken off the queue here but neither dispatched nor counted, and
            // whatever follows it stays queued.
            if (m.code == vxp::msg::quit) break;
            vxp::translate_message(m);
            vxp::dispatch_message(m);
            ++n;
        }
        return n;
    }
};

}  // namespace vxp_test
