/*
 * Drives the window system through its public functions and compares return values, geometry, last
 * error and the messages that reach the windows. The class used by the tests has a recording
 * procedure: seen() holds the messages in order of arrival, and codes_for() picks out the codes of
 * one window. Tests that look at the messages of one step clear seen() after their setup, or
 * creation messages would mix in. The last error is read straight after the call that failed,
 * before another call can replace it.
 */
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include "test_windows.h"

namespace {

using namespace vxp;
using vxp_test::codes_for;
using vxp_test::seen;

// The base class supplies make() and has TestClass registered before a test body runs; the tests
// use that class without registering it.
class WindowSystem : public vxp_test::WindowTest {};

TEST_F(WindowSystem, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce) {
    EXPECT_TRUE(window_class_exists("testclass"));
    WindowClassInfo info;
    info.name = "TESTCLASS";
    info.procedure = vxp_test::recording_proc;
    EXPECT_FALSE(register_window_class(info));
    EXPECT_EQ(get_last_error(), error::class_already_exists);
    // The procedure is still set, so the empty name alone makes this registration fail.
    info.name.clear();
    EXPECT_FALSE(register_window_class(info));
    EXPECT_EQ(get_last_error(), error::invalid_parameter);

    CreateWindowParams p;
    p.class_name = "nothing";
    EXPECT_FALSE(create_window(p));
    EXPECT_EQ(get_last_error(), error::cannot_find_class);
    EXPECT_EQ(error_text(get_last_error()), "Cannot find window class.");
}

TEST_F(WindowSystem, CreationSendsCreateAndAnswerMinusOneRefusesIt) {
    // Returning false leaves the message to the usual handling; returning true makes `result` the
    // answer. Only the title "refuse" is answered with -1, so the first window is still created.
    vxp_test::hook() = [](const vxp_test::Seen& s, LResult& result) {
        if (s.code != msg::create) return false;
        auto* params = reinterpret_cast<const CreateWindowParams*>(s.lparam);
        result = params->title == "refuse" ? -1 : 0;
        return true;
    };
    WindowHandle ok = make();
    // A window created hidden gets no move, size or show message, only this one.
    EXPECT_EQ(codes_for(ok), (std::vector<std::uint32_t>{msg::create}));
    CreateWindowParams p;
    p.class_name = "TestClass";
    p.title = "refuse";
    EXPECT_FALSE(create_window(p));
    EXPECT_EQ(get_last_error(), error::create_refused);
}

TEST_F(WindowSystem, ChildrenNotifyTheirParentAndGoWithIt) {
    WindowHandle parent = make();
    CreateWindowParams p;
    p.class_name = "TestClass";
    p.style = ws::child;
    p.parent = parent;
    p.id = 42;
    p.x = 5;
    p.y = 6;
    p.width = 10;
    p.height = 10;
    WindowHandle child = create_window(p);
    ASSERT_TRUE(child);
    ASSERT_FALSE(seen().empty());
    const auto& note = seen().back();
    EXPECT_EQ(note.window, parent);
    EXPECT_EQ(note.code, msg::parent_notify);
    EXPECT_EQ(low_word(note.wparam), msg::create);
    // The wparam packs two values: the event in the low word and the child's id, 42, in the high
    // word. The lparam carries the child's handle.
    EXPECT_EQ(high_word(note.wparam), 42u);
    EXPECT_EQ(handle_from_param(static_cast<std::uintptr_t>(note.lparam)), child);
    EXPECT_EQ(get_parent(child), parent);

    seen().clear();
    ASSERT_TRUE(destroy_window(parent));
    EXPECT_FALSE(is_window(child));
    // The parent hears of the child's end before it hears of its own children going.
    std::vector<std::pair<WindowHandle, std::uint32_t>> order;
    for (const auto& s : seen()) order.emplace_back(s.window, s.code);
    // destroy goes from the parent down and nc_destroy comes back up: the parent gets its destroy
    // while the child still exists, and its nc_destroy only after the child's last message.
    EXPECT_EQ(order,
              (std::vector<std::pair<WindowHandle, std::uint32_t>>{{parent, msg::destroy},
                                                                   {parent, msg::parent_notify},
                                                                   {child, msg::destroy},
                                                                   {child, msg::nc_destroy},
                                                                   {parent, msg::nc_destroy}}));

    // The style still says ws::child, so taking the parent away is enough to make creation fail.
    p.parent = null_window;
    EXPECT_FALSE(create_window(p));  // a child needs a parent
    EXPECT_EQ(get_last_error(), error::top_level_child);
}

TEST_F(WindowSystem, UserDataStyleTextAndIdStayWithTheWindow) {
    WindowHandle w = make();
    int object = 0;
    EXPECT_EQ(set_window_user_data(w, &object), nullptr);
    EXPECT_EQ(get_window_user_data(w), &object);
    EXPECT_EQ(get_window_style(w), ws::popup);
    set_window_style(w, ws::popup | ws::thick_frame);
    EXPECT_EQ(get_window_style(w) & ws::thick_frame, ws::thick_frame);
    EXPECT_TRUE(set_window_text(w, "Caption \xE9"));
    EXPECT_EQ(get_window_text(w), "Caption \xE9");
    // The text is counted in bytes: eight for "Caption " with its space, and one for \xE9.
    EXPECT_EQ(get_window_text_length(w), 9);
    EXPECT_EQ(get_window_class_name(w), "TestClass");
    destroy_window(w);
    // nullptr is also what a live window returns before any data is set, so only the last error
    // shows that the handle is dead.
    EXPECT_EQ(get_window_user_data(w), nullptr);
    EXPECT_EQ(get_last_error(), error::invalid_window_handle);
    EXPECT_EQ(error_text(error::invalid_window_handle), "Invalid window handle.");
}

TEST_F(WindowSystem, SetWindowPosMovesAndSizesAsTheFlagsSay) {
    WindowHandle w = make(10, 20, 300, 200);
    seen().clear();
    EXPECT_TRUE(
        set_window_pos(w, null_window, 50, 60, 400, 250, swp::no_zorder | swp::no_activate));
    Rect r;
    get_window_rect(w, r);
    // A Rect holds edges, not a size: 50 + 400 = 450 and 60 + 250 = 310. The client area below has
    // the same size but starts at (0, 0).
    EXPECT_EQ(r, (Rect{50, 60, 450, 310}));
    get_client_rect(w, r);
    EXPECT_EQ(r, (Rect{0, 0, 400, 250}));
    // One call that both moves and sizes sends two messages, the move first, each with its pair of
    // values packed into the lparam.
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0].code, msg::move);
    EXPECT_EQ(seen()[0].lparam, make_lparam(50, 60));
    EXPECT_EQ(seen()[1].code, msg::size);
    EXPECT_EQ(seen()[1].wparam, size_type::restored);
    EXPECT_EQ(seen()[1].lparam, make_lparam(400, 250));

    seen().clear();
    // With both no_move and no_size the position and size arguments are ignored, and as nothing
    // changes no message is sent.
    set_window_pos(w, null_window, 0, 0, 1, 1, swp::no_move | swp::no_size | swp::no_activate);
    EXPECT_TRUE(seen().empty());
    get_window_rect(w, r);
    EXPECT_EQ(r, (Rect{50, 60, 450, 310}));
    // no_size makes the zero width and height meaningless; the window keeps 400 by 250, so its
    // edges become 7 + 400 = 407 and 8 + 250 = 258.
    set_window_pos(w, null_window, 7, 8, 0, 0, swp::no_size | swp::no_activate);
    get_window_rect(w, r);
    EXPECT_EQ(r, (Rect{7, 8, 407, 258}));
}

TEST_F(WindowSystem, ChildCoordinatesAreRelativeToTheParentsClientArea) {
    WindowHandle parent = make(100, 100, 400, 300);
    WindowHandle child = make(10, 20, 50, 40, ws::child, parent);
    Rect r;
    get_window_rect(child, r);
    // The parent's origin is added to the child's position: 100 + 10 = 110 and 100 + 20 = 120. The
    // far edges follow from the size, 110 + 50 and 120 + 40.
    EXPECT_EQ(r, (Rect{110, 120, 160, 160}));
    Point p{0, 0};
    client_to_screen(child, p);
    EXPECT_EQ(p, (Point{110, 120}));
    // Converts in place, from the screen point the line above has checked: 110 - 100 = 10 and 120
    // - 100 = 20.
    screen_to_client(parent, p);
    EXPECT_EQ(p, (Point{10, 20}));

    // Becoming top level keeps the numbers: the window is now at (10, 20) on the screen.
    EXPECT_EQ(set_parent(child, null_window), parent);
    get_window_rect(child, r);
    EXPECT_EQ(r, (Rect{10, 20, 60, 60}));
    // set_parent() returns the former parent, so null_window means success here, the child having
    // been top level. In the next call the same value means refusal, and the last error tells the
    // two apart.
    EXPECT_EQ(set_parent(child, parent), null_window);
    EXPECT_EQ(set_parent(parent, child), null_window);  // not inside itself
    EXPECT_EQ(get_last_error(), error::invalid_parameter);
}

TEST_F(WindowSystem, ShowStatesAreTrackedAndRestoreBringsThePlacementBack) {
    WindowHandle w = make(10, 20, 300, 200);
    EXPECT_FALSE(is_window_visible(w));
    seen().clear();
    // The result says whether the window was visible before, not whether the call worked: false
    // here, true for the calls on the visible window below.
    EXPECT_FALSE(show_window(w, sw::show));
    EXPECT_TRUE(is_window_visible(w));
    EXPECT_EQ(get_focus(), w);  // showing a top-level window activates it
    EXPECT_EQ(codes_for(w),
              (std::vector<std::uint32_t>{msg::show_window, msg::activate_app, msg::set_focus}));

    seen().clear();
    EXPECT_TRUE(show_window(w, sw::show_maximized));
    EXPECT_TRUE(is_zoomed(w));
    Rect r;
    get_window_rect(w, r);
    EXPECT_EQ(r, get_screen_rect());
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().code, msg::size);
    EXPECT_EQ(seen().back().wparam, size_type::maximized);

    show_window(w, sw::minimize);
    EXPECT_TRUE(is_iconic(w));
    EXPECT_FALSE(is_zoomed(w));
    EXPECT_EQ(seen().back().wparam, size_type::minimized);

    // The window was maximized before it was minimized, yet one restore leads straight to the
    // normal state, with the rectangle it had before both.
    show_window(w, sw::restore);
    EXPECT_FALSE(is_iconic(w));
    EXPECT_FALSE(is_zoomed(w));
    get_window_rect(w, r);
    EXPECT_EQ(r, (Rect{10, 20, 310, 220}));
    EXPECT_EQ(seen().back().wparam, size_type::restored);
    // The show state is also kept in the style bits, so restoring has to clear both minimize and
    // maximize and leave visible set.
    EXPECT_EQ(get_window_style(w) & (ws::visible | ws::minimize | ws::maximize), ws::visible);

    seen().clear();
    EXPECT_TRUE(show_window(w, sw::hide));
    EXPECT_FALSE(is_window_visible(w));
    EXPECT_FALSE(get_focus());
    // Hiding the focused window also takes its focus away. The first message carries 0 in its
    // wparam, which marks it as hiding.
    EXPECT_EQ(codes_for(w), (std::vector<std::uint32_t>{msg::show_window, msg::kill_focus}));
    EXPECT_EQ(seen()[0].wparam, 0u);
}

TEST_F(WindowSystem, AChildIsVisibleOnlyWithItsParent) {
    WindowHandle parent = make();
    WindowHandle child = make(0, 0, 10, 10, ws::child | ws::visible, parent);
    // The child has the visible style from the start, but the answer also depends on the parent,
    // which is still hidden. Showing the parent is then enough.
    EXPECT_FALSE(is_window_visible(child));
    show_window(parent, sw::show_na);
    EXPECT_TRUE(is_window_visible(child));
    EXPECT_FALSE(get_focus());  // show_na does not activate
}

TEST_F(WindowSystem, FocusMessagesNameTheOtherWindow) {
    WindowHandle a = make();
    WindowHandle b = make();
    seen().clear();
    // set_focus() returns the window that had the focus before, so an empty handle here only means
    // that there was none.
    EXPECT_FALSE(set_focus(a));
    EXPECT_EQ(set_focus(b), a);
    std::vector<vxp_test::Seen> focus;
    // Other messages may be recorded along with the focus changes, so only the two focus codes are
    // compared.
    for (const auto& s : seen()) {
        if (s.code == msg::set_focus || s.code == msg::kill_focus) focus.push_back(s);
    }
    ASSERT_EQ(focus.size(), 3u);
    EXPECT_EQ(focus[0].window, a);
    EXPECT_EQ(focus[0].code, msg::set_focus);
    EXPECT_FALSE(handle_from_param(focus[0].wparam));
    EXPECT_EQ(focus[1].window, a);
    EXPECT_EQ(focus[1].code, msg::kill_focus);
    // The window losing the focus is told first and learns who gets it; the one gaining it then
    // learns who had it.
    EXPECT_EQ(handle_from_param(focus[1].wparam), b);
    EXPECT_EQ(focus[2].window, b);
    EXPECT_EQ(handle_from_param(focus[2].wparam), a);
    // The focus does not fall back to the other window when its owner is destroyed.
    destroy_window(b);
    EXPECT_FALSE(get_focus());
}

TEST_F(WindowSystem, ScrollInfoKeepsPageAndPositionWithinTheRange) {
    WindowHandle w = make(0, 0, 100, 100, ws::popup | ws::hscroll);
    ScrollInfo in;
    in.mask = sif::range | sif::page | sif::pos;
    in.min = 0;
    in.max = 500;
    in.page = 400;
    in.pos = 300;
    // The position is limited so that a full page still fits: 300 is beyond the last one, 101,
    // which is both stored and returned.
    EXPECT_EQ(set_scroll_info(w, sb::horizontal, in, true), 101);  // 500 - 400 + 1
    ScrollInfo out;
    out.mask = sif::all;
    ASSERT_TRUE(get_scroll_info(w, sb::horizontal, out));
    EXPECT_EQ(out.min, 0);
    EXPECT_EQ(out.max, 500);
    EXPECT_EQ(out.page, 400u);
    EXPECT_EQ(out.pos, 101);
    // Only the page is taken from `in` now; range and position stay as stored. The range 0 to 500
    // has 501 places, so a page of 1000 becomes 501, and the last position becomes 500 - 501 + 1 =
    // 0.
    in.mask = sif::page;
    in.page = 1000;
    set_scroll_info(w, sb::horizontal, in, true);
    ASSERT_TRUE(get_scroll_info(w, sb::horizontal, out));
    EXPECT_EQ(out.page, 501u);
    EXPECT_EQ(out.pos, 0);
    in.mask = sif::pos;
    in.pos = -5;
    EXPECT_EQ(set_scroll_info(w, sb::vertical, in, false), 0);

    // Each bar keeps its own state: disabling the horizontal one leaves the vertical one enabled,
    // while sb::both reaches the horizontal one again.
    EXPECT_TRUE(enable_scroll_bar(w, sb::horizontal, esb::disable_both));
    EXPECT_EQ(get_scroll_bar_enabled(w, sb::horizontal), esb::disable_both);
    EXPECT_EQ(get_scroll_bar_enabled(w, sb::vertical), esb::enable_both);
    EXPECT_TRUE(enable_scroll_bar(w, sb::both, esb::enable_both));
    EXPECT_EQ(get_scroll_bar_enabled(w, sb::horizontal), esb::enable_both);
    // 0 is also a valid position, so the last error is what shows that sb::control was refused.
    EXPECT_EQ(set_scroll_info(w, sb::control, in, false), 0);
    EXPECT_EQ(get_last_error(), error::invalid_parameter);
}

TEST_F(WindowSystem, ScrollWindowMovesTheChildren) {
    WindowHandle parent = make(0, 0, 200, 200);
    WindowHandle child = make(30, 40, 10, 10, ws::child, parent);
    EXPECT_TRUE(scroll_window(parent, -5, 7, nullptr, nullptr));
    Rect r;
    get_window_rect(child, r);
    // The offset is added to the child's position and its size stays: 30 - 5 = 25 and 40 + 7 = 47.
    // The parent lies at (0, 0), so screen and client numbers agree.
    EXPECT_EQ(r, (Rect{25, 47, 35, 57}));
    EXPECT_FALSE(scroll_window(WindowHandle{999, 1}, 1, 1, nullptr, nullptr));
}

TEST_F(WindowSystem, TheDefaultProcedureDestroysOnCloseAndAsksTheParentForAContextMenu) {
    WindowHandle parent = make(100, 100, 200, 200);
    WindowHandle child = make(10, 10, 50, 50, ws::child, parent);
    seen().clear();
    send_message(child, msg::right_up, 0, make_lparam(5, 6));
    // The three are the button message itself, the context menu request it leads to in the child,
    // and the same request passed on to the parent.
    ASSERT_EQ(seen().size(), 3u);
    EXPECT_EQ(seen()[1].window, child);
    EXPECT_EQ(seen()[1].code, msg::context_menu);
    EXPECT_EQ(seen()[2].window, parent);
    EXPECT_EQ(seen()[2].code, msg::context_menu);
    // The click at (5, 6) in the child becomes 100 + 10 + 5 = 115 and 100 + 10 + 6 = 116, so the
    // parent needs no knowledge of the child's position.
    EXPECT_EQ(seen()[2].lparam, make_lparam(115, 116));  // screen position
    send_message(parent, msg::close);
    EXPECT_FALSE(is_window(parent));
    EXPECT_FALSE(is_window(child));
}

TEST_F(WindowSystem, ErrorTextsCoverErrnoAndUnknownCodes) {
    EXPECT_EQ(error_text(error_from_errno(2)), "No such file or directory.");
    // A code without a text of its own still gives a message, with the number in it.
    EXPECT_EQ(error_text(123456), "Unknown error 123456.");
    set_last_error(error::success);
    EXPECT_EQ(error_text(get_last_error()), "The operation completed successfully.");
}

}  // namespace
