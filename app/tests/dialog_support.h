// Input for the dialogs' tests, posted to the main window's queue without being taken: a modal
// run takes it through the real router when it starts, so a test scripts the user's answer
// first and then runs the dialog. A ScriptedUser answers dialogs shown later (a prompt shown
// again after Okay) the moment the modal run has nothing left to take.
#pragma once

#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/call.h"
#include "app/main_window.h"
#include "platform/input.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "system/timer.h"
#include "ui/draw_base.h"

namespace dialog_test {

inline void post_key(zVXMainWindow& window, unsigned key, const std::vector<unsigned>& mods = {}) {
    const vxp::WindowHandle handle = window.get_window();
    for (unsigned m : mods) vxp::input_key(handle, m, true);
    vxp::input_key(handle, key, true);
    vxp::input_key(handle, key, false);
    for (auto m = mods.rbegin(); m != mods.rend(); ++m) vxp::input_key(handle, *m, false);
}

inline void post_click(zVXMainWindow& window, int x, int y) {
    const vxp::WindowHandle handle = window.get_window();
    vxp::input_mouse_move(handle, x, y);
    vxp::input_mouse_button(handle, vxp::MouseButton::left, true, x, y);
    vxp::input_mouse_button(handle, vxp::MouseButton::left, false, x, y);
}

// A press, a drag to another point and the release there.
inline void post_drag(zVXMainWindow& window, int x, int y, int to_x, int to_y) {
    const vxp::WindowHandle handle = window.get_window();
    vxp::input_mouse_move(handle, x, y);
    vxp::input_mouse_button(handle, vxp::MouseButton::left, true, x, y);
    vxp::input_mouse_move(handle, (x + to_x) / 2, (y + to_y) / 2);
    vxp::input_mouse_move(handle, to_x, to_y);
    vxp::input_mouse_button(handle, vxp::MouseButton::left, false, to_x, to_y);
}

inline void post_text(zVXMainWindow& window, std::string_view text) {
    vxp::input_text(window.get_window(), text);
}

// The centre of a drawable, in window coordinates.
inline vxp::Point centre_of(const zDrawBase& drawable) {
    int left = 0, top = 0, right = 0, bottom = 0;
    drawable.get_bounds(left, top, right, bottom);
    int x = (left + right) / 2;
    int y = (top + bottom) / 2;
    drawable.parent_to_window(x, y);
    return vxp::Point{x, y};
}

inline void post_click(zVXMainWindow& window, const zDrawBase& drawable) {
    const vxp::Point at = centre_of(drawable);
    post_click(window, at.x, at.y);
}

// Each batch of input is posted when a modal dialog is up and the queue is empty: the user
// acts once the program waits for them.
class ScriptedUser {
public:
    ScriptedUser() : timer_(true, new zVXCall([this] { act(); })) {}
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    void then(std::function<void()> batch) { batches_.push_back(std::move(batch)); }
    std::size_t left() const { return batches_.size(); }

private:
    void act() {
        if (batches_.empty() || !zVXMainWindow::is_modal_dialog_running() || is_message_pending())
            return;
        std::function<void()> batch = std::move(batches_.front());
        batches_.pop_front();
        batch();
    }

    std::deque<std::function<void()>> batches_;
    zTimer timer_;
};

}  // namespace dialog_test
