/*
 * Lets a scripted key or mouse event travel from the window system through the message pump to
 * recording receivers. InputFixture builds a RecordingCore, links it to the address window_a and
 * hangs a WindowTree on that address; its input helpers send an event and pump at once, so a test
 * can check the effect on its next line. Receivers write their name and the event to a shared Log,
 * then run an optional action that can change or delete receivers in the middle of a hand-out.
 * Links, hooks and receiver lists are global, so SetUp and TearDown replace and restore them
 * around each test.
 */
#pragma once
// Shared pieces of the input tests: a real window on the headless back end whose
// messages go through the framework window procedure, a drawing tree for it,
// gadgets with recording controllers, and helpers that feed scripted input and
// pump it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "ui/draw_group.h"
#include "ui/gadget_base.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"
#include "ui/tests/recording_surface.h"
#include "windows/window_class.h"
#include "windows/window_core.h"

namespace input_test {

using Log = std::vector<std::string>;

// Stand-ins for windows: the input code compares their addresses only.
inline char window_a_storage, window_b_storage;
// A single char lies behind each of these pointers, so they must never be dereferenced.
inline zWindow* const window_a = reinterpret_cast<zWindow*>(&window_a_storage);
inline zWindow* const window_b = reinterpret_cast<zWindow*>(&window_b_storage);

// The static sits in an inline function, so the whole program shares one map, built on first use.
inline std::map<zWindowCore*, zWindow*>& links() {
    static std::map<zWindowCore*, zWindow*> map;
    return map;
}
// Uses find, not the index operator, so asking for an unknown core answers null and leaves no
// empty entry behind.
inline zWindow* from_core(zWindowCore* core) {
    auto it = links().find(core);
    return it == links().end() ? nullptr : it->second;
}
// The map is keyed by core, so the way back is a search. A window without a link, such as window_b
// after SetUp, gives null.
inline zWindowCore* to_core(zWindow* window) {
    for (auto& [core, linked] : links())
        if (linked == window) return core;
    return nullptr;
}

// Records the messages that reach its object (those nobody consumed).
class RecordingCore : public zWindowCore {
public:
    // Only the x position varies; the size is always 200 by 100. Points such as 150,90 are
    // therefore inside the window and yet outside the small gadgets of most tests.
    RecordingCore(zWindowClass* window_class, int x)
        : zWindowCore(zString("input"), 0, 0, x, 0, 200, 100, nullptr, window_class) {}
    vxp::LResult handle_message(std::uint32_t code, vxp::WParam wparam,
                                vxp::LParam lparam) override {
        seen.push_back(code);
        return zWindowCore::handle_message(code, wparam, lparam);
    }
    // Grows for as long as the window lives, so a test clears it just before the step it wants to
    // check.
    std::vector<std::uint32_t> seen;
};

// The root group of a window, drawn on a surface of that window.
struct WindowTree {
    explicit WindowTree(zWindow* window) : surface(window) {
        root.set_root_window(window);
        root.attach_surface(&surface);
    }
    // Declared before root, so it is built first and destroyed last: root keeps a pointer to it.
    RecordingSurface surface;
    zDrawGroup root;
};

// For example, "left down" with 10 and 20 gives "left down 10,20".
inline std::string point_text(const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
}

// The recording controls take a TestGadget as owner, and TestGadget creates them, so one side has
// to be declared ahead.
class TestGadget;

// A mouse control that logs "<name> <event> x,y"; `action` runs after each entry.
class RecordingMouse : public zMouseControl {
public:
    RecordingMouse(TestGadget* owner, zDrawBase* drawable, std::string name, Log* log, int cursor,
                   int drag_mode, bool enabled);
    void on_move(int x, int y) override { note(point_text("move", x, y)); }
    void on_left_down(int x, int y) override { note(point_text("left down", x, y)); }
    void on_left_up(int x, int y) override { note(point_text("left up", x, y)); }
    void on_left_double(int x, int y) override { note(point_text("left double", x, y)); }
    void on_right_down(int x, int y) override { note(point_text("right down", x, y)); }
    void on_right_up(int x, int y) override { note(point_text("right up", x, y)); }
    void on_right_double(int x, int y) override { note(point_text("right double", x, y)); }
    void on_middle_down(int x, int y) override { note(point_text("middle down", x, y)); }
    void on_middle_up(int x, int y) override { note(point_text("middle up", x, y)); }
    void on_middle_double(int x, int y) override { note(point_text("middle double", x, y)); }
    void on_tick(std::uint32_t elapsed) override { note("tick " + std::to_string(elapsed)); }
    // The entry is logged and the action run before the base passes the notice to the owner. An
    // action must not delete this control on "enter" or "leave", because the base call still
    // follows.
    void on_activate() override {
        note("enter");
        zMouseControl::on_activate();
    }
    void on_deactivate() override {
        note("leave");
        zMouseControl::on_deactivate();
    }
    // Also logs the origin of the surface, for example "g drag at 5,6 origin 0,0", so a test can
    // tell a shifted surface from shifted coordinates.
    void draw_drag_image(int x, int y, zSurfaceBase* surface, std::uint32_t) override {
        zPoint2d origin = surface->get_origin();
        note(point_text("drag at", x, y) + " origin " + std::to_string(origin.get_x()) + "," +
             std::to_string(origin.get_y()));
    }
    // The two hot spot values differ, so a mix-up of x and y shows in the drag positions.
    int get_drag_hot_x() const override { return 3; }
    int get_drag_hot_y() const override { return 4; }

    std::function<void(const std::string& entry)> action;

private:
    // Logs first and acts second, so the log already holds the event when the action looks at it.
    // With a null log only the action runs.
    void note(const std::string& what) {
        std::string entry = name_ + " " + what;
        if (log_ != nullptr) log_->push_back(entry);
        if (action) action(entry);
    }
    std::string name_;
    Log* log_;
};

// A keyboard control that logs keys, characters, focus and clicks elsewhere.
class RecordingKeys : public zKeyboardControl {
public:
    RecordingKeys(TestGadget* owner, zDrawBase* drawable, bool focusable, std::string name,
                  Log* log);
    // Keys are logged as decimal codes: a held letter A gives "key 65 repeat" after the control's
    // name.
    void on_key_down(unsigned key, bool repeat) override {
        note("key " + std::to_string(key) + (repeat ? " repeat" : ""));
    }
    void on_key_up(unsigned key) override { note("key up " + std::to_string(key)); }
    void on_char(unsigned code, bool repeat) override {
        note("char " + std::to_string(code) + (repeat ? " repeat" : ""));
    }
    void on_activate() override {
        note("focus");
        zKeyboardControl::on_activate();
    }
    void on_deactivate() override {
        note("blur");
        zKeyboardControl::on_deactivate();
    }
    // The base call carries the notice on to the owner, where TestGadget counts it in events.
    void on_click_elsewhere() override {
        note("elsewhere");
        zKeyboardControl::on_click_elsewhere();
    }
    // Lets tests turn the focus queue and the active list into readable names. It is the gadget's
    // name, so two controls of one gadget share it.
    const std::string& name() const { return name_; }

    std::function<void(const std::string& entry)> action;

private:
    void note(const std::string& what) {
        std::string entry = name_ + " " + what;
        if (log_ != nullptr) log_->push_back(entry);
        if (action) action(entry);
    }
    std::string name_;
    Log* log_;
};

// A gadget with fixed bounds that deletes its controllers, as gadgets do, and
// logs the notices its controllers give it.
class TestGadget : public zGadgetBase {
public:
    TestGadget(std::string name, int left, int top, int right, int bottom, Log* log = nullptr)
        : name_(std::move(name)),
          log_(log),
          left_(left),
          top_(top),
          right_(right),
          bottom_(bottom) {}
    // The gadget owns its controllers, and a test may delete one early because it then drops out
    // of the list. Deleting here, before the base destructor runs, means that notices given on the
    // way still reach the overrides and counters of this class.
    ~TestGadget() override {
        // Controllers leave the list as they go.
        while (!get_controllers().empty()) delete get_controllers().back();
    }
    void get_bounds(int& l, int& t, int& r, int& b) const override {
        l = left_;
        t = top_;
        r = right_;
        b = bottom_;
    }
    void draw(zSurfaceBase&, int) override {}

    // The drawable may stay null: tests still find the control hot at points inside the gadget's
    // bounds.
    RecordingMouse* add_mouse(int cursor = zMouse::no_cursor, zDrawBase* drawable = nullptr,
                              int drag_mode = 0) {
        // Controls of a gadget that is shown already start enabled, as it would
        // have enabled them.
        auto* control =
            new RecordingMouse(this, drawable, name_, log_, cursor, drag_mode, is_in_window());
        // The list is where the destructor finds what to delete and where find_mouse_control
        // searches, so a control must be in it.
        attach_controller(control);
        return control;
    }
    // A focusable control can join the Tab queue at once. With false it stays out until the gadget
    // is shown or the control is enabled.
    RecordingKeys* add_keys(bool focusable = true, zDrawBase* drawable = nullptr) {
        // Falls back to the gadget itself. Two controls added this way share one drawable, and
        // such controls take and hold the focus together.
        auto* control = new RecordingKeys(this, drawable ? drawable : this, focusable, name_, log_);
        attach_controller(control);
        return control;
    }

    // Counts before the base call, so the count is right whether or not a function object is set.
    void on_activate(zInputBase* controller) override {
        ++activations;
        zGadgetBase::on_activate(controller);
    }
    void on_deactivate(zInputBase* controller) override {
        ++deactivations;
        zGadgetBase::on_deactivate(controller);
    }
    void on_control_event(zInputBase* controller) override {
        ++events;
        zGadgetBase::on_control_event(controller);
    }

    // These add up over all controllers: a mouse control that turns hot and a keyboard control
    // that gets the focus make two activations.
    int activations = 0;
    int deactivations = 0;
    int events = 0;

private:
    std::string name_;
    Log* log_;
    int left_, top_, right_, bottom_;
};

// Defined only here because passing the owner to the base needs the complete TestGadget. Note the
// order: the cursor comes before the drag mode in this list but last in the base's.
inline RecordingMouse::RecordingMouse(TestGadget* owner, zDrawBase* drawable, std::string name,
                                      Log* log, int cursor, int drag_mode, bool enabled)
    : zMouseControl(owner, drawable, drag_mode, enabled, cursor),
      name_(std::move(name)),
      log_(log) {}

inline RecordingKeys::RecordingKeys(TestGadget* owner, zDrawBase* drawable, bool focusable,
                                    std::string name, Log* log)
    : zKeyboardControl(owner, drawable, focusable), name_(std::move(name)), log_(log) {}

// A plain keyboard handler that logs what reaches it.
class RecordingHandler : public zKeyboard {
public:
    // Active from construction, so it hears keys at once, in the order in which the handlers were
    // made.
    RecordingHandler(std::string name, Log* log)
        : zKeyboard(true), name_(std::move(name)), log_(log) {}
    void on_key_down(unsigned key, bool repeat) override {
        note("key " + std::to_string(key) + (repeat ? " repeat" : ""));
    }
    void on_key_up(unsigned key) override { note("key up " + std::to_string(key)); }
    void on_char(unsigned code, bool repeat) override {
        note("char " + std::to_string(code) + (repeat ? " repeat" : ""));
    }
    std::function<void(const std::string& entry)> action;

private:
    // The entry is a local, so the string given to the action stays valid even when the action
    // deletes this handler. Nothing after the call may touch a member.
    void note(const std::string& what) {
        std::string entry = name_ + " " + what;
        if (log_ != nullptr) log_->push_back(entry);
        if (action) action(entry);
    }
    std::string name_;
    Log* log_;
};

// A mouse listener that logs what reaches it.
class RecordingListener : public zMouse {
public:
    // Listens from construction. Right and middle buttons and double clicks leave no entry here,
    // unlike in RecordingMouse.
    RecordingListener(std::string name, Log* log, int cursor = no_cursor)
        : zMouse(true, cursor), name_(std::move(name)), log_(log) {}
    void on_move(int x, int y) override { note(point_text("move", x, y)); }
    void on_left_down(int x, int y) override { note(point_text("left down", x, y)); }
    void on_left_up(int x, int y) override { note(point_text("left up", x, y)); }
    void on_tick(std::uint32_t elapsed) override { note("tick " + std::to_string(elapsed)); }
    std::function<void(const std::string& entry)> action;

private:
    void note(const std::string& what) {
        std::string entry = name_ + " " + what;
        if (log_ != nullptr) log_->push_back(entry);
        if (action) action(entry);
    }
    std::string name_;
    Log* log_;
};

// A clean window system with one window (window_a, 200 x 100 at the screen's
// left edge) whose messages pass the real window procedure; the tree's surface
// is current, so the window is the display window.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The window system and pointer state are global, so whatever an earlier test left is
        // dropped before a window is made.
        vxp::reset_window_system();
        vxp::reset_pointer_state();
        // A fatal failure here leaves SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(vxp::claim_gui_thread());
        reset_mouse_state();
        install_input_hooks();
        links().clear();
        // Read before set_window_links replaces them, so that TearDown can put the former
        // functions back.
        saved_from_core_ = zMouse::get_window_from_core();
        saved_to_core_ = zMouse::get_core_from_window();
        zMouse::set_window_links(&from_core, &to_core);
        // The class has to exist before the core, which is created with a pointer to it.
        window_class_ = std::make_unique<zWindowClass>(true);
        core = std::make_unique<RecordingCore>(window_class_.get(), 0);
        // Without this link from_core would answer null, and input for the core could not be
        // matched to the tree of window_a.
        links()[core.get()] = window_a;
        tree = std::make_unique<WindowTree>(window_a);
        tree->surface.make_current();
    }
    void TearDown() override {
        // The tree goes first: its gadgets delete their controllers, which take themselves out of
        // the lists checked below. A receiver that a test made outside the tree must be gone by
        // now, or these checks fail.
        tree.reset();
        zMouse::forget_window(window_a);
        zMouse::forget_window(window_b);
        // Nothing may stay listed once every receiver has gone.
        EXPECT_TRUE(zKeyboard::get_active_list().empty());
        EXPECT_TRUE(zKeyboardControl::get_focus_queue().empty());
        EXPECT_TRUE(zMouse::get_listeners().empty());
        EXPECT_TRUE(zMouse::get_cursor_stack().empty());
        EXPECT_EQ(zMouseControl::get_hot(), nullptr);
        // The core goes before its window class, which lives until the fixture itself is
        // destroyed.
        core.reset();
        links().clear();
        reset_mouse_state();
        zMouse::set_window_links(saved_from_core_, saved_to_core_);
        vxp::reset_window_system();
        vxp::reset_pointer_state();
    }

    vxp::WindowHandle handle() const { return core->get_window(); }
    static void pump() { pump_messages(false, 0); }
    void move(int x, int y) {
        vxp::input_mouse_move(handle(), x, y);
        pump();
    }
    // Without a time, presses lie a second apart: never a double click.
    void button(vxp::MouseButton which, bool down, int x, int y,
                std::optional<std::uint32_t> time = std::nullopt) {
        // The first event without a time gets 1001000, the next 1002000. A click uses two of them,
        // so the presses of two clicks in a row are 2000 apart. A time given by the caller does
        // not move this clock.
        if (!time) time = next_time_ += 1000;
        vxp::input_mouse_button(handle(), which, down, x, y, time);
        pump();
    }
    void click(int x, int y) {
        button(vxp::MouseButton::left, true, x, y);
        button(vxp::MouseButton::left, false, x, y);
    }
    void key(unsigned virtual_key, bool down = true, bool repeat = false) {
        vxp::input_key(handle(), virtual_key, down, repeat);
        pump();
    }
    // Each half is pumped on its own, so the release goes to whoever has the focus after the press
    // was handled.
    void press_key(unsigned virtual_key) {
        key(virtual_key, true);
        key(virtual_key, false);
    }
    // Adds the gadget to the window's tree (which shows it) and answers it.
    template <class G>
    G* add(G* gadget) {
        // From here the tree owns the gadget, unless a test takes it out again and deletes it.
        tree->root.add_child(gadget);
        return gadget;
    }

    std::unique_ptr<RecordingCore> core;
    std::unique_ptr<WindowTree> tree;
    // Receivers keep its address and may still write to it while TearDown deletes them, so it must
    // outlive the tree.
    Log log;

    zWindowClass* window_class() const { return window_class_.get(); }

private:
    std::unique_ptr<zWindowClass> window_class_;
    std::uint32_t next_time_ = 1000000;
    zMouse::zWindowFromCore saved_from_core_ = nullptr;
    zMouse::zCoreFromWindow saved_to_core_ = nullptr;
};

}  // namespace input_test
