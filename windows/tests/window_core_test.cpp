/*
 * Drives the window base class through the vxp message queue and checks what comes out: calls,
 * answers, window state and errors. A test posts a message, takes it off the queue and dispatches
 * it; the framework procedure finds the window's object, whose dispatch_message() calls a virtual
 * operation that a recording subclass writes to a log. When that switch answers 1 the platform's
 * default processing runs, otherwise the stored result is returned. The window system, framework
 * procedure, default class and default font source are global, so the fixture resets them around
 * each test. Windows created without a class of their own need the default class set first.
 */
#include "windows/window_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "platform/input.h"
#include "platform/message_queue.h"

namespace {

using vxp::LParam;
using vxp::WParam;
namespace msg = vxp::msg;

// zRectangle compares by its top-left corner only.
std::vector<int> edges(const zRectangle& r) {
    // As a vector the four edges can be compared, and printed on failure, by a single EXPECT_EQ.
    return {r.get_left(), r.get_top(), r.get_right(), r.get_bottom()};
}

// A null pointer gives "null", which keeps a window without an object apart from one whose title
// is empty.
std::string name_of(const zWindowCore* window) {
    return window != nullptr ? std::string(window->get_title().c_str()) : "null";
}

// Records every virtual operation that a message reaches, and what the switch
// answered.
class zRecordingWindow : public zWindowCore {
public:
    // The log is held by reference and can be shared by several windows, which shows the order of
    // calls across them; it has to outlive them all. Messages sent while the base constructor
    // creates the window do not reach the overrides below, because the object is still a plain
    // zWindowCore then and log_ is not yet bound.
    zRecordingWindow(const char* title, std::vector<std::string>& log,
                     std::uint32_t style = vxp::ws::overlapped_window,
                     zWindowCore* parent = nullptr, int x = 0, int y = 0, int width = 400,
                     int height = 300)
        : zWindowCore(zString(title), style, 0, x, y, width, height, parent), log_(log) {}

    int answer = 0;                   // of every operation that answers
    bool base_parent_notify = false;  // on_parent_notify runs the default
    // Starts at a value that no test expects as an answer, so a switch that was never reached
    // cannot pass for one that answered.
    int last_dispatch = -99;

    // Runs the real switch and only keeps its answer. The log shows which operation was called,
    // but not whether default processing was asked for.
    int dispatch_message(std::uint32_t code, WParam wparam, LParam lparam,
                         vxp::LResult& result) override {
        last_dispatch = zWindowCore::dispatch_message(code, wparam, lparam, result);
        return last_dispatch;
    }
    // The handle is turned back into its object, so the log shows the control's title, or "null"
    // when the command came without a control.
    int on_command(unsigned notify_code, unsigned id, vxp::WindowHandle control) override {
        add("on_command " + std::to_string(notify_code) + " " + std::to_string(id) + " " +
            name_of(from_handle(control)));
        return answer;
    }
    int on_size(int width, int height, unsigned size_type) override {
        add("on_size " + std::to_string(width) + " " + std::to_string(height) + " " +
            std::to_string(size_type));
        return answer;
    }
    int draw_item(zDrawItem* item) override {
        add("draw_item " + std::to_string(item->item_id));
        return answer;
    }
    // Logs only the length and first character, since the tests drop names of more than a thousand
    // characters. A name of 1022 times b appears as "1022 b".
    void on_drop_file(const zString& name, int x, int y) override {
        add("on_drop_file " + std::to_string(name.length()) + " " + std::string(name.c_str(), 1) +
            " " + std::to_string(x) + " " + std::to_string(y));
    }
    // The flag is printed as 0 or 1, so "on_hide 1" means that the parent's closing caused it.
    int on_hide(bool parent_closing) override {
        add("on_hide " + std::to_string(parent_closing));
        return answer;
    }
    int on_show(bool parent_opening) override {
        add("on_show " + std::to_string(parent_opening));
        return answer;
    }
    // Operations without a return value leave the answer to the switch: it gives 1 after on_paint,
    // on_activate_app and on_palette_changed, but 0 after on_context_menu.
    void on_paint() override { add("on_paint"); }
    void on_activate_app(bool active) override { add("on_activate_app " + std::to_string(active)); }
    void on_palette_changed() override { add("on_palette_changed"); }
    void on_context_menu(int x, int y) override {
        add("on_context_menu " + std::to_string(x) + " " + std::to_string(y));
    }
    int on_control_command(unsigned notify_code) override {
        add("on_control_command " + std::to_string(notify_code));
        return answer;
    }
    int on_set_focus(zWindowCore* other) override {
        add("on_set_focus " + name_of(other));
        return answer;
    }
    int on_kill_focus(zWindowCore* other) override {
        add("on_kill_focus " + name_of(other));
        return answer;
    }
    // Logs first and then, if asked, runs the default, so a more specific child operation called
    // from there appears after this line. Without the default, an answer of 0 ends the matter and
    // 1 leaves the event for the switch to hand out.
    int on_parent_notify(LParam lparam, unsigned child_id, unsigned event) override {
        add("on_parent_notify " + std::to_string(event) + " " + std::to_string(child_id));
        if (base_parent_notify) return zWindowCore::on_parent_notify(lparam, child_id, event);
        return answer;
    }
    void on_child_created(zWindowCore* child, unsigned child_id) override {
        add("on_child_created " + name_of(child) + " " + std::to_string(child_id));
    }
    void on_child_destroyed(zWindowCore* child, unsigned child_id) override {
        add("on_child_destroyed " + name_of(child) + " " + std::to_string(child_id));
    }
    void on_child_left_down(int x, int y) override {
        add("on_child_left_down " + std::to_string(x) + " " + std::to_string(y));
    }
    void on_child_middle_down(int x, int y) override {
        add("on_child_middle_down " + std::to_string(x) + " " + std::to_string(y));
    }
    void on_child_right_down(int x, int y) override {
        add("on_child_right_down " + std::to_string(x) + " " + std::to_string(y));
    }
    int on_notify(zNotifyHeader* header) override {
        add("on_notify " + std::to_string(header->code));
        return answer;
    }
    // The scroll overrides do not call the base class, so they show the routing only and no
    // position changes. Tests of real scrolling use zContentWindow instead.
    void on_line_up(int bar, zScrollRecord&, zWindowCore*) override {
        add("on_line_up " + std::to_string(bar));
    }
    // The one scroll operation that logs its control as well, which proves that the handle in the
    // message was resolved to an object.
    void on_line_down(int bar, zScrollRecord&, zWindowCore* control) override {
        add("on_line_down " + std::to_string(bar) + " " + name_of(control));
    }
    void on_page_up(int bar, zScrollRecord&, zWindowCore*) override {
        add("on_page_up " + std::to_string(bar));
    }
    void on_page_down(int bar, zScrollRecord&, zWindowCore*) override {
        add("on_page_down " + std::to_string(bar));
    }
    void on_thumb_position(int bar, int position, zWindowCore*) override {
        add("on_thumb_position " + std::to_string(bar) + " " + std::to_string(position));
    }
    void on_thumb_track(int bar, int position, zWindowCore*) override {
        add("on_thumb_track " + std::to_string(bar) + " " + std::to_string(position));
    }

private:
    // Each line starts with the title of the window that was called, which is how tests tell the
    // receiver of a message from the window that finally handled it.
    void add(const std::string& line) {
        log_.push_back(std::string(get_title().c_str()) + ": " + line);
    }

    std::vector<std::string>& log_;
};

// A window whose scrollable content has a size of its own.
class zContentWindow : public zWindowCore {
public:
    explicit zContentWindow(std::uint32_t style, int width = 400, int height = 300)
        : zWindowCore(zString("content"), style, 0, 0, 0, width, height) {}
    // Fitting the scroll bars asks for the content size here. Tests set the member first and then
    // fit the bars, directly or through a size message.
    zArea get_content_area() override { return content; }
    zArea content{0, 0};
};

// A window that owns itself and counts what reaches it after its end was asked
// for.
class zSelfOwnedWindow : public zWindowCore {
public:
    // The flag lives in the test and not in the object, because it is read after the object is
    // gone.
    explicit zSelfOwnedWindow(bool& deleted)
        : zWindowCore(zString("self"), vxp::ws::overlapped_window, 0, 0, 0, 100, 100),
          deleted_(deleted) {
        // Without this post_delete() answers false and posts nothing. With it the object is
        // deleted from the message loop, so it has to be created with new.
        self_delete_ = 1;
    }
    ~zSelfOwnedWindow() override { deleted_ = true; }

    // Static, because a count inside the object could not be read once it is deleted. It keeps its
    // value between tests, so a test that uses it sets it to 0 first.
    static inline int late_messages = 0;
    static constexpr std::uint32_t late_code = msg::user + 1;

    int dispatch_message(std::uint32_t code, WParam wparam, LParam lparam,
                         vxp::LResult& result) override {
        if (code == late_code) ++late_messages;
        return zWindowCore::dispatch_message(code, wparam, lparam, result);
    }
    // Ends itself from inside its own handler, and goes on using itself.
    int on_command(unsigned, unsigned, vxp::WindowHandle) override {
        // Only queues the deletion. Deleting at this point would leave the set_title() call and
        // the dispatch code further up the stack working on a freed object.
        post_delete();
        set_title(zString("ending"));
        return 0;
    }

private:
    bool& deleted_;
};

// Keeps each report as "text / severity" in place of the normal reporting, so a test can prove
// that an operation reported nothing. It answers continue, so a report does not break off the work
// being tested.
class zCountingReporter : public zErrorReporter {
public:
    int report(const zString& text, int severity) override {
        reports.push_back(std::string(text.c_str()) + " / " + std::to_string(severity));
        return z_answer_continue;
    }
    std::vector<std::string> reports;
};

class WindowCoreTest : public ::testing::Test {
protected:
    // The reset comes first so that windows and messages of an earlier test are gone before the
    // new default class registers itself. A null framework procedure selects the built-in one:
    // tests that install none still get their messages dispatched.
    void SetUp() override {
        vxp::reset_window_system();
        set_framework_procedure(nullptr);
        default_class_ = std::make_unique<zWindowClass>(false);
        set_default_window_class(default_class_.get());
    }
    // Runs after the windows local to the test are destroyed. The global pointer is cleared before
    // the class object goes, so it never points to a dead class, and the class goes while the
    // window system that knows it is still up.
    void TearDown() override {
        set_default_font_source(nullptr);
        set_default_window_class(nullptr);
        default_class_.reset();
        set_framework_procedure(nullptr);
        vxp::reset_window_system();
    }

    // Takes the next message off the queue and dispatches it as the main loop does.
    static vxp::LResult dispatch_next(vxp::Message* taken = nullptr) {
        vxp::Message message;
        // An ASSERT cannot be used in a function that returns a value. On an empty queue the
        // failure is recorded and the default-made message is dispatched all the same.
        EXPECT_TRUE(vxp::peek_message(message, vxp::null_window, 0, 0, vxp::pm::remove));
        if (taken != nullptr) *taken = message;
        return vxp::dispatch_message(message);
    }
    static void dispatch_all() {
        vxp::Message message;
        // Runs until the queue is empty, so messages that handlers post along the way are
        // dispatched too, including a queued deletion.
        while (vxp::peek_message(message, vxp::null_window, 0, 0, vxp::pm::remove)) {
            vxp::dispatch_message(message);
        }
    }

    // The global default is a raw pointer to this object, so the fixture has to keep it alive for
    // as long as a test can create windows.
    std::unique_ptr<zWindowClass> default_class_;
};

// ---- the message switch

TEST_F(WindowCoreTest, PostedMessagesReachTheirVirtualOperations) {
    std::vector<std::string> log;
    zRecordingWindow window("w", log);
    zRecordingWindow other("other", log);
    // The sender decides what happens: a header from a window with an object reaches on_notify,
    // one from the null window reaches nothing. Messages carry only the address of a header, so
    // both must live until the dispatch is done.
    zNotifyHeader from_other{other.get_window(), 4, 77};
    zNotifyHeader from_nobody{vxp::null_window, 4, 78};
    const WParam other_param = vxp::handle_to_param(other.get_window());

    struct Case {
        const char* what;
        std::uint32_t code;
        WParam wparam;
        LParam lparam;
        int answer;          // of the operation
        const char* called;  // empty: nothing
        int dispatched;      // the switch's answer
    };
    // For focus, show, hide and command messages the operation's answer is also the switch's
    // answer. For size, notify and parent notify an answer of 0 still gives 1. make_wparam(42, 7)
    // holds the id 42 in its low half and the notification code 7 in its high half, hence
    // "on_command 7 42".
    const Case cases[] = {
        {"size", msg::size, vxp::size_type::maximized, vxp::make_lparam(640, 480), 0,
         "w: on_size 640 480 2", 1},
        {"set focus", msg::set_focus, other_param, 0, 0, "w: on_set_focus other", 0},
        {"set focus answer", msg::set_focus, 0, 0, 7, "w: on_set_focus null", 7},
        {"kill focus", msg::kill_focus, other_param, 0, 1, "w: on_kill_focus other", 1},
        {"paint", msg::paint, 0, 0, 0, "w: on_paint", 1},
        {"close", msg::close, 0, 0, 0, "", 0},
        {"shown", msg::show_window, 1, 0, 0, "w: on_show 0", 0},
        {"shown by parent", msg::show_window, 1, vxp::show_reason::parent_opening, 1,
         "w: on_show 1", 1},
        {"hidden", msg::show_window, 0, 0, 5, "w: on_hide 0", 5},
        {"hidden by parent", msg::show_window, 0, vxp::show_reason::parent_closing, 0,
         "w: on_hide 1", 0},
        {"activate app", msg::activate_app, 1, 0, 0, "w: on_activate_app 1", 1},
        {"notify", msg::notify, 0, reinterpret_cast<LParam>(&from_other), 0, "w: on_notify 77", 1},
        {"notify from no window", msg::notify, 0, reinterpret_cast<LParam>(&from_nobody), 0, "", 1},
        {"context menu", msg::context_menu, 0, vxp::make_lparam(-5, 300), 1,
         "w: on_context_menu -5 300", 0},
        {"command", msg::command, vxp::make_wparam(42, 7), 0, 3, "w: on_command 7 42 null", 3},
        {"command from control", msg::command, vxp::make_wparam(42, 7),
         static_cast<LParam>(other_param), 1, "w: on_command 7 42 other", 1},
        {"parent notify kept", msg::parent_notify, vxp::make_wparam(msg::left_down, 9),
         vxp::make_lparam(3, 4), 0, "w: on_parent_notify 513 9", 1},
        {"palette", msg::palette_changed, 0, 0, 0, "w: on_palette_changed", 1},
        {"no scroll styles", msg::hscroll, vxp::make_wparam(vxp::sb::line_down, 0), 0, 0, "", 1},
        {"no scroll styles vertical", msg::vscroll, vxp::make_wparam(vxp::sb::page_down, 0), 0, 0,
         "", 1},
        {"other", msg::user + 5, 1, 2, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        window.answer = c.answer;
        // Put back to a value that no row expects, so the answer of the previous row cannot pass
        // for this one.
        window.last_dispatch = -99;
        ASSERT_TRUE(vxp::post_message(window.get_window(), c.code, c.wparam, c.lparam));
        vxp::Message taken;
        vxp::LResult result = dispatch_next(&taken);
        // Makes sure that the checks below judge the posted message and not some other one that
        // was ahead of it in the queue.
        EXPECT_EQ(taken.code, c.code);
        std::vector<std::string> expected;
        if (c.called[0] != 0) expected.push_back(c.called);
        EXPECT_EQ(log, expected);
        EXPECT_EQ(window.last_dispatch, c.dispatched);
        // A handled message gives the stored result, 0; an unhandled one what the
        // platform's default gives, also 0 for these.
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(vxp::is_window(window.get_window()));
    }
}

// What the framework procedure saw of set-font messages.
struct zFontMessage {
    vxp::WindowHandle window;
    WParam wparam;
    LParam lparam;
    bool object_found;  // the window's object was in place when it came
};
// Global because the framework procedure is a plain function without access to a test's variables.
// A test clears it before it creates the windows it wants to observe.
std::vector<zFontMessage> font_messages;

// Notes the message and passes it on to the default procedure, so the window still works normally
// while it is watched.
vxp::LResult recording_font_messages(vxp::WindowHandle window, std::uint32_t code, WParam wparam,
                                     LParam lparam) {
    if (code == msg::set_font) {
        // The object is looked up now, at the moment of arrival. Once the constructor has returned
        // it would be found in any case, and the check would prove nothing.
        font_messages.push_back(
            {window, wparam, lparam, zWindowCore::from_handle(window) != nullptr});
    }
    return default_framework_procedure(window, code, wparam, lparam);
}

// Stands for the default font of the fonts layer.
const vxp::FontHandle test_default_font = vxp::font_from_param(0x5A50);

// Creating a window sends exactly one set-font message. That holds even without a font source,
// when the message carries the null font.
TEST_F(WindowCoreTest, CreationSendsTheDefaultFont) {
    set_framework_procedure(&recording_font_messages);
    struct Case {
        const char* what;
        zDefaultFontSource source;
        vxp::FontHandle font;
    };
    const Case cases[] = {
        {"default font", [] { return test_default_font; }, test_default_font},
        {"no fonts yet", nullptr, vxp::null_font},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be set before the window is made, since the font is asked for during creation.
        set_default_font_source(c.source);
        font_messages.clear();
        zWindowCore window(zString("w"), vxp::ws::overlapped_window, 0, 0, 0, 100, 100);
        ASSERT_EQ(font_messages.size(), 1u);
        EXPECT_EQ(font_messages[0].window, window.get_window());
        EXPECT_EQ(font_messages[0].wparam, vxp::font_to_param(c.font));
        EXPECT_EQ(font_messages[0].lparam, 1);  // redraw
        EXPECT_TRUE(font_messages[0].object_found);
        EXPECT_EQ(window.get_font(), c.font);

        // A copy refers to the same window and takes over its font without sending anything, so
        // the number of messages stays at one.
        std::unique_ptr<zObjectBase> copy(window.new_instance(1));
        EXPECT_EQ(static_cast<zWindowCore&>(*copy).get_font(), c.font);
        EXPECT_EQ(font_messages.size(), 1u);
    }
    // Children too, each with its own message.
    set_default_font_source([] { return test_default_font; });
    font_messages.clear();
    zWindowCore parent(zString("p"), vxp::ws::overlapped_window, 0, 0, 0, 100, 100);
    zWindowCore child(zString("c"), vxp::ws::child, 0, 0, 0, 10, 10, &parent);
    ASSERT_EQ(font_messages.size(), 2u);
    // The first entry is the parent's own message, so the second must belong to the child.
    EXPECT_EQ(font_messages[1].window, child.get_window());
    EXPECT_EQ(child.get_font(), test_default_font);
}

// The platform's default for a close message destroys the window. The switch therefore has to
// answer 0, which leaves the decision to close to the program.
TEST_F(WindowCoreTest, CloseAnswersZeroAndLeavesTheWindow) {
    std::vector<std::string> log;
    zRecordingWindow window("w", log);
    // From the queue, and as the native back end delivers a close request.
    ASSERT_TRUE(vxp::post_message(window.get_window(), msg::close));
    EXPECT_EQ(dispatch_next(), 0);
    EXPECT_EQ(window.last_dispatch, 0);
    vxp::input_close(window.get_window());
    dispatch_all();
    EXPECT_EQ(window.last_dispatch, 0);
    EXPECT_TRUE(vxp::is_window(window.get_window()));
    EXPECT_EQ(zWindowCore::from_handle(window.get_window()), &window);
}

// Replaces the switch itself to show what its caller does with the answer, apart from any
// particular message.
TEST_F(WindowCoreTest, HandleMessageRunsTheDefaultOnlyForAnswerOne) {
    // A switch that answers as told and stores a result of its own.
    class zAnswering : public zWindowCore {
    public:
        zAnswering() : zWindowCore(zString("a"), vxp::ws::overlapped_window, 0, 0, 0, 10, 10) {}
        int dispatch_message(std::uint32_t, WParam, LParam, vxp::LResult& result) override {
            // The default gives 0 for a close message, so a 42 can only be the stored result and
            // shows which of the two paths was taken.
            result = 42;
            return answer;
        }
        int answer = 0;
    };
    zAnswering window;
    // Handled: the stored result, and the default (which destroys on close) does
    // not run.
    window.answer = 2;
    ASSERT_TRUE(vxp::post_message(window.get_window(), msg::close));
    EXPECT_EQ(dispatch_next(), 42);
    EXPECT_TRUE(vxp::is_window(window.get_window()));
    // Not handled: the default's answer, and its effect.
    window.answer = 1;
    ASSERT_TRUE(vxp::post_message(window.get_window(), msg::close));
    EXPECT_EQ(dispatch_next(), 0);
    // The window is gone while its object is still on the stack, so the destructor that runs next
    // has to cope with a dead handle.
    EXPECT_FALSE(vxp::is_window(window.get_window()));
}

// Both the default on_parent_notify and the switch can hand out the event. The first three rows
// let the default do it and the last two the switch; in neither case may it happen twice.
TEST_F(WindowCoreTest, ParentNotificationIsDispatchedOnce) {
    std::vector<std::string> log;
    zRecordingWindow window("w", log);
    struct Case {
        bool base;   // the default on_parent_notify runs
        int answer;  // of an override
        unsigned event;
        const char* event_call;
    };
    const Case cases[] = {
        {true, 0, msg::left_down, "w: on_child_left_down 3 4"},
        {true, 0, msg::middle_down, "w: on_child_middle_down 3 4"},
        {true, 0, msg::right_down, "w: on_child_right_down 3 4"},
        {false, 1, msg::left_down, "w: on_child_left_down 3 4"},
        {false, 1, msg::right_down, "w: on_child_right_down 3 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event_call);
        log.clear();
        window.base_parent_notify = c.base;
        window.answer = c.answer;
        // The event sits in the low half of the first parameter and the child's id, 9, in the high
        // half. The point (3, 4) travels in the second parameter.
        ASSERT_TRUE(vxp::post_message(window.get_window(), msg::parent_notify,
                                      vxp::make_wparam(c.event, 9), vxp::make_lparam(3, 4)));
        dispatch_next();
        // Comparing the whole log, and not just looking for the call, is what catches a second
        // dispatch.
        EXPECT_EQ(log, (std::vector<std::string>{
                           "w: on_parent_notify " + std::to_string(c.event) + " 9", c.event_call}));
    }
}

TEST_F(WindowCoreTest, ChildCreationNotifiesTheParent) {
    std::vector<std::string> log;
    zRecordingWindow parent("parent", log);
    // The default has to run here, since it is what turns the notification into on_child_created.
    parent.base_parent_notify = true;
    // Sent while the child is being created: it has no object yet.
    zRecordingWindow child("child", log, vxp::ws::child, &parent, 0, 0, 10, 10);
    // There is no line from the child itself, because its overrides are not yet in force while its
    // base constructor creates the window.
    EXPECT_EQ(log, (std::vector<std::string>{"parent: on_parent_notify 1 0",
                                             "parent: on_child_created null 0"}));
    EXPECT_EQ(child.get_parent(), &parent);
    EXPECT_EQ(child.get_parent_window(), parent.get_window());
}

TEST_F(WindowCoreTest, DrawItemAndCommandsGoToTheControlsObject) {
    std::vector<std::string> log;
    zRecordingWindow window("w", log);
    zRecordingWindow control("control", log);
    // An answer that the switch does not give by itself, so seeing 6 later proves that it came
    // from the control.
    control.answer = 6;

    zDrawItem item;
    item.item_id = 12;
    item.item_window = control.get_window();
    ASSERT_TRUE(
        vxp::post_message(window.get_window(), msg::draw_item, 0, reinterpret_cast<LParam>(&item)));
    dispatch_next();
    // The prefix names the control although the message went to the other window: the switch looks
    // up the object of the item's window and calls draw_item on that.
    EXPECT_EQ(log, (std::vector<std::string>{"control: draw_item 12"}));
    // The control's answer is passed back as the answer of the window that received the message.
    EXPECT_EQ(window.last_dispatch, 6);

    // An item of a window without an object: nothing, default processing.
    log.clear();
    item.item_window = vxp::null_window;
    ASSERT_TRUE(
        vxp::post_message(window.get_window(), msg::draw_item, 0, reinterpret_cast<LParam>(&item)));
    dispatch_next();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(window.last_dispatch, 1);

    // The default on_command hands the notification to the control's object.
    log.clear();
    zWindowCore plain(zString("plain"), vxp::ws::overlapped_window, 0, 0, 0, 50, 50);
    vxp::LResult result = 0;
    // Called directly, since this window does not record its answers and the return value is what
    // matters. The 8 in the high half is the notification code that the control receives.
    EXPECT_EQ(plain.dispatch_message(
                  msg::command, vxp::make_wparam(3, 8),
                  static_cast<LParam>(vxp::handle_to_param(control.get_window())), result),
              6);
    EXPECT_EQ(log, (std::vector<std::string>{"control: on_control_command 8"}));
    // Without a control handle there is no object to notify, so the answer asks for default
    // processing.
    EXPECT_EQ(plain.dispatch_message(msg::command, vxp::make_wparam(3, 8), 0, result), 1);
}

TEST_F(WindowCoreTest, ContextMenuGoesOnToTheParentsObject) {
    std::vector<std::string> log;
    zRecordingWindow parent("parent", log);
    zWindowCore child(zString("child"), vxp::ws::child, 0, 0, 0, 10, 10, &parent);
    // Creating the child has already logged a notification in the parent, which would spoil the
    // comparison below.
    log.clear();
    // The child has no handler of its own, so the base class passes the request up. The negative y
    // shows that the 16-bit halves are read as signed values and reach the parent unchanged.
    ASSERT_TRUE(
        vxp::post_message(child.get_window(), msg::context_menu, 0, vxp::make_lparam(100, -2)));
    EXPECT_EQ(dispatch_next(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"parent: on_context_menu 100 -2"}));
}

// The window and its class exist before the procedure is replaced. A class must therefore use
// whichever procedure is current when a message arrives, not the one that was current at
// registration.
TEST_F(WindowCoreTest, InstalledProcedureServesClassesRegisteredBefore) {
    std::vector<std::string> log;
    zRecordingWindow window("w", log);
    // Static, so that the lambda can reach it without a capture, which a plain function pointer
    // does not allow. It outlives the test, hence the clear().
    static std::vector<std::uint32_t> seen;
    seen.clear();
    set_framework_procedure([](vxp::WindowHandle w, std::uint32_t code, WParam wp, LParam lp) {
        seen.push_back(code);
        return default_framework_procedure(w, code, wp, lp);
    });
    ASSERT_TRUE(vxp::post_message(window.get_window(), msg::paint));
    dispatch_all();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{msg::paint}));
    EXPECT_EQ(log, (std::vector<std::string>{"w: on_paint"}));
}

// ---- the deferred delete

TEST_F(WindowCoreTest, DeferredDeleteEndsTheWindowAndNothingReachesItAfter) {
    bool deleted = false;
    zSelfOwnedWindow::late_messages = 0;
    // Held by a raw pointer on purpose: the message loop deletes the object, and a smart pointer
    // would delete it a second time.
    auto* window = new zSelfOwnedWindow(deleted);
    // Taken now, because the object can no longer be asked once the queue has been dispatched.
    const vxp::WindowHandle handle = window->get_window();
    EXPECT_TRUE(window->post_delete());
    // Queued behind the deletion: discarded with the window.
    ASSERT_TRUE(vxp::post_message(handle, zSelfOwnedWindow::late_code));
    dispatch_all();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(vxp::is_window(handle));
    EXPECT_EQ(zSelfOwnedWindow::late_messages, 0);

    // The dead handle reaches nothing, now or later.
    vxp::Message late;
    late.window = handle;
    late.code = zSelfOwnedWindow::late_code;
    // Dispatching and sending to a dead window quietly give 0, whereas posting fails and sets an
    // error code.
    EXPECT_EQ(vxp::dispatch_message(late), 0);
    EXPECT_EQ(vxp::send_message(handle, zSelfOwnedWindow::late_code), 0);
    EXPECT_FALSE(vxp::post_message(handle, zSelfOwnedWindow::late_code));
    // Read straight after the failed post, before another call can replace the last error.
    EXPECT_EQ(vxp::get_last_error(), vxp::error::invalid_window_handle);
    EXPECT_EQ(zWindowCore::from_handle(handle), nullptr);
    EXPECT_EQ(zSelfOwnedWindow::late_messages, 0);
}

TEST_F(WindowCoreTest, WindowEndsItselfFromItsOwnHandler) {
    bool deleted = false;
    auto* window = new zSelfOwnedWindow(deleted);
    const vxp::WindowHandle handle = window->get_window();
    // The command handler of this class calls post_delete() and then changes the title.
    ASSERT_TRUE(vxp::post_message(handle, msg::command));
    // Takes a single message, so the deletion that the handler queued is still waiting when the
    // next checks run.
    dispatch_next();
    // The handler has returned and the object still lives until the loop comes
    // to the deletion.
    EXPECT_FALSE(deleted);
    // The last use of the pointer: the dispatch below frees the object. The title shows that the
    // handler ran to its end after asking for the deletion.
    EXPECT_EQ(window->get_title(), "ending");
    dispatch_all();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(vxp::is_window(handle));
}

TEST_F(WindowCoreTest, PostDeleteWithoutSelfOwnershipAnswersZeroAndPostsNothing) {
    std::vector<std::string> log;
    zRecordingWindow window("w", log);
    // Empties the queue first, so the count below shows only what post_delete() adds.
    dispatch_all();
    EXPECT_FALSE(window.is_self_deleting());
    // This window lives on the stack, where a deletion from the message loop would corrupt memory.
    // The refusal is what lets such windows exist beside self-owned ones.
    EXPECT_FALSE(window.post_delete());
    EXPECT_EQ(vxp::queued_message_count(), 0u);
    EXPECT_TRUE(vxp::is_window(window.get_window()));
}

// ---- scroll bars

TEST_F(WindowCoreTest, FittingEnablesTheBarOnlyWhenTheContentFillsTheClient) {
    struct Case {
        std::uint32_t style;
        int bar;
        int content;  // in the bar's direction; the client is 400 that way
        unsigned enabled;
        unsigned line_step;
        unsigned page_step;
        unsigned page;
    };
    // Content as large as the client already counts as filling it: 399 of 400 disables the bar and
    // leaves the steps at 0, while 400 enables it with a line step of 1 and a page of 400. Bar 0
    // is the horizontal one and bar 1 the vertical one.
    const Case cases[] = {
        {vxp::ws::hscroll, 0, 300, vxp::esb::disable_both, 0, 0, 0},
        {vxp::ws::hscroll, 0, 400, vxp::esb::enable_both, 1, 400, 400},
        {vxp::ws::hscroll, 0, 500, vxp::esb::enable_both, 1, 400, 400},
        {vxp::ws::vscroll, 1, 399, vxp::esb::disable_both, 0, 0, 0},
        {vxp::ws::vscroll, 1, 400, vxp::esb::enable_both, 1, 400, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bar) + " " + std::to_string(c.content));
        zContentWindow window(c.style | vxp::ws::overlapped_window, 400, 400);
        // The other direction gets 10, far below the client's size, so only the bar under test has
        // content to show.
        window.content = c.bar == 0 ? zArea(c.content, 10) : zArea(10, c.content);
        // On a size message the default on_size fits the bars.
        ASSERT_TRUE(
            vxp::post_message(window.get_window(), msg::size, 0, vxp::make_lparam(400, 400)));
        dispatch_all();
        const zScrollRecord& record = window.scroll_record(c.bar);
        EXPECT_EQ(vxp::get_scroll_bar_enabled(window.get_window(), c.bar), c.enabled);
        EXPECT_EQ(record.line_step, c.line_step);
        EXPECT_EQ(record.page_step, c.page_step);
        EXPECT_EQ(record.info.page, c.page);
        EXPECT_EQ(record.info.min, 0);
        // The range follows the content even when the bar is disabled, so 300 is stored as the
        // maximum there too.
        EXPECT_EQ(record.info.max, c.content);
        EXPECT_EQ(record.content_extent, c.content);
        // The record is the window's own bookkeeping. Reading the values back from the platform
        // shows that they were handed on as well.
        vxp::ScrollInfo applied;
        // The mask selects the fields to fetch and has to be set before the call.
        applied.mask = vxp::sif::all;
        ASSERT_TRUE(vxp::get_scroll_info(window.get_window(), c.bar, applied));
        EXPECT_EQ(applied.max, c.content);
        EXPECT_EQ(applied.page, c.page);
    }
}

TEST_F(WindowCoreTest, ScrollActionsMoveThePositionAndScrollTheWindow) {
    struct Case {
        const char* what;
        unsigned code;
        int given;  // position in the message
        int start;
        int position;  // after
        int shift;     // of the window's children
    };
    // Content 500, client 400: positions 0..100.
    const Case cases[] = {
        {"line down", vxp::sb::line_down, 0, 0, 1, -1},
        {"line up at the start", vxp::sb::line_up, 0, 0, 0, 0},
        {"line up", vxp::sb::line_up, 0, 50, 49, 1},
        {"page down", vxp::sb::page_down, 0, 0, 100, -100},
        {"page up", vxp::sb::page_up, 0, 100, 0, 100},
        {"thumb position", vxp::sb::thumb_position, 200, 0, 100, -100},
        {"thumb position back", vxp::sb::thumb_position, 30, 80, 30, 50},
        {"thumb track", vxp::sb::thumb_track, 60, 0, 60, -60},
        {"ignored code", vxp::sb::end_scroll, 0, 20, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zContentWindow window(vxp::ws::hscroll | vxp::ws::overlapped_window, 400, 300);
        // Serves as the probe. Scrolling moves a window's children, so this child's left edge
        // shows how far and in which direction the content went.
        zWindowCore child(zString("child"), vxp::ws::child, 0, 10, 20, 5, 5, &window);
        window.content = zArea(500, 300);
        // Takes the range and the steps from the content size, which therefore has to be set
        // first.
        window.fit_scroll_bars();
        // Changes the stored position without moving the child, which stays at 10. The expected
        // shift thus counts the effect of the message alone.
        window.set_scroll_position(0, c.start);
        ASSERT_EQ(window.scroll_record(0).info.pos, c.start);
        // The scroll code travels in the low half and the thumb position in the high half; the
        // other codes leave the position at 0.
        ASSERT_TRUE(vxp::post_message(window.get_window(), msg::hscroll,
                                      vxp::make_wparam(c.code, c.given), 0));
        dispatch_all();
        EXPECT_EQ(window.scroll_record(0).info.pos, c.position);
        vxp::ScrollInfo applied;
        applied.mask = vxp::sif::all;
        ASSERT_TRUE(vxp::get_scroll_info(window.get_window(), 0, applied));
        EXPECT_EQ(applied.pos, c.position);
        EXPECT_EQ(child.get_parent_rectangle().get_left(), 10 + c.shift);
        // A horizontal action must leave the vertical place of the child alone.
        EXPECT_EQ(child.get_parent_rectangle().get_top(), 20);
    }
}

TEST_F(WindowCoreTest, ScrollMessagesNeedTheBarsStyle) {
    struct Case {
        std::uint32_t style;
        std::uint32_t code;
        bool handled;
    };
    // The style has to match the direction of the message. A window with only a vertical bar
    // ignores horizontal scroll messages, and the reverse.
    const Case cases[] = {
        {0, msg::hscroll, false},
        {0, msg::vscroll, false},
        {vxp::ws::vscroll, msg::hscroll, false},
        {vxp::ws::vscroll, msg::vscroll, true},
        {vxp::ws::hscroll, msg::hscroll, true},
        {vxp::ws::hscroll, msg::vscroll, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        zRecordingWindow window("w", log, vxp::ws::overlapped_window | c.style);
        zRecordingWindow control("bar", log);
        // The handle of the second window goes along as the scroll control, so its title is
        // expected at the end of the logged line.
        ASSERT_TRUE(
            vxp::post_message(window.get_window(), c.code, vxp::make_wparam(vxp::sb::line_down, 0),
                              static_cast<LParam>(vxp::handle_to_param(control.get_window()))));
        dispatch_all();
        std::vector<std::string> expected;
        if (c.handled) {
            // The comparison prints as 1 for a vertical and 0 for a horizontal message, which is
            // the number of the bar.
            expected.push_back("w: on_line_down " + std::to_string(c.code == msg::vscroll) +
                               " bar");
        }
        EXPECT_EQ(log, expected);
    }
}

// ---- dropped files

TEST_F(WindowCoreTest, DroppedFilesStopAtANameTooLongForTheBuffer) {
    struct Case {
        std::size_t second_length;
        bool throws;
    };
    // The two lengths lie on either side of the limit: a name of 1022 characters is delivered and
    // one of 1023 throws.
    const Case cases[] = {{1023, true}, {1022, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second_length);
        std::vector<std::string> log;
        zRecordingWindow window("w", log);
        // The long name stands in the middle, so the log can show that the file before it is
        // delivered and, after an exception, that the one behind it is not.
        vxp::input_drop(window.get_window(), vxp::Point{5, 6},
                        {"a.pdf", std::string(c.second_length, 'b'), "c.pdf"});
        vxp::Message message;
        ASSERT_TRUE(vxp::peek_message(message, vxp::null_window, 0, 0, vxp::pm::remove));
        ASSERT_EQ(message.code, msg::drop_files);
        // Taken from the message before the dispatch, because the release is checked through the
        // same handle afterwards.
        const auto drop = static_cast<vxp::DropHandle>(message.wparam);
        // Three files now make the count of 0 after the dispatch meaningful as a sign that the
        // drop was released.
        ASSERT_EQ(vxp::drop_query_count(drop), 3u);
        std::vector<std::string> expected{"w: on_drop_file 5 a 5 6"};
        if (c.throws) {
            try {
                // The exception has to pass through the dispatch to the caller, just as it would
                // reach the main loop.
                vxp::dispatch_message(message);
                ADD_FAILURE() << "no exception";
            } catch (const zSimpleEx& e) {
                EXPECT_STREQ(e.get_message().c_str(), "Filename is too long");
                EXPECT_EQ(e.get_severity(), 3);
            }
        } else {
            vxp::dispatch_message(message);
            expected.push_back("w: on_drop_file 1022 b 5 6");
            expected.push_back("w: on_drop_file 5 c 5 6");
        }
        EXPECT_EQ(log, expected);
        // Released either way.
        EXPECT_EQ(vxp::drop_query_count(drop), 0u);
    }
}

// ---- window classes

TEST_F(WindowCoreTest, GeneratedClassNamesAreConsecutive) {
    // Asks for the number instead of assuming one, since classes made earlier, such as the
    // fixture's default class, have already used some. Asking does not use a number up: the first
    // class below still gets this one.
    const unsigned first = zWindowClass::next_generated_number();
    zWindowClass a(false);
    zWindowClass b(true);
    zWindowClass c(false);
    const zWindowClass* made[] = {&a, &b, &c};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(made[i]->get_name(), zString(32, "zWinClass%u", first + i));
        EXPECT_TRUE(made[i]->is_registered());
    }
    vxp::WindowClassInfo info;
    ASSERT_TRUE(vxp::get_window_class_info(b.get_name().c_str(), info));
    // The constructor's flag chooses the style: true, as for b, gives a device context of its own
    // and double clicks, while false gives no style bits at all.
    EXPECT_EQ(info.style, vxp::cs::own_dc | vxp::cs::double_clicks);
    EXPECT_EQ(info.icon, vxp::res::icon_application);
    EXPECT_EQ(info.cursor, vxp::res::cursor_arrow);
    EXPECT_NE(info.procedure, nullptr);
    ASSERT_TRUE(vxp::get_window_class_info(a.get_name().c_str(), info));
    EXPECT_EQ(info.style, 0u);
}

TEST_F(WindowCoreTest, DescribedClassesRegisterAndRecordsDoNot) {
    zWindowClassDescription description;
    description.name = "described";
    description.style = vxp::cs::hredraw;
    description.background = 6;
    description.menu_name = "menu";
    // The constructor registers the class at once, so the values read back from the platform must
    // be those of the description.
    zWindowClass described(description);
    EXPECT_TRUE(described.is_registered());
    vxp::WindowClassInfo info;
    ASSERT_TRUE(vxp::get_window_class_info("described", info));
    EXPECT_EQ(info.style, vxp::cs::hredraw);
    EXPECT_EQ(info.background, 6);
    EXPECT_EQ(info.menu, "menu");

    // An empty name is generated.
    const unsigned next = zWindowClass::next_generated_number();
    zWindowClassDescription unnamed;
    zWindowClass generated(unnamed);
    EXPECT_EQ(generated.get_name(), zString(32, "zWinClass%u", next));

    // The same name again cannot be registered.
    try {
        // The first class of this name is still alive, so the platform refuses the second
        // registration and the constructor turns that into an exception.
        zWindowClass again(description);
        ADD_FAILURE() << "no exception";
    } catch (const zSimpleEx& e) {
        // The system's part of the text is fetched by error code, so the test does not depend on
        // its exact wording.
        const std::string expected = "Win32 API Error in: zWindowClass::zWindowClass\n" +
                                     vxp::error_text(vxp::error::class_already_exists);
        EXPECT_EQ(std::string(e.get_message().c_str()), expected);
        EXPECT_EQ(e.get_severity(), 3);
    }

    // Made from a name alone, the object merely refers to a class and registers nothing. Such a
    // record can name a class that does not exist.
    zWindowClass record(nullptr, zString("elsewhere"));
    EXPECT_FALSE(record.is_registered());
    EXPECT_FALSE(vxp::window_class_exists("elsewhere"));
}

TEST_F(WindowCoreTest, ControlSystemBuildsTheVanillaClassAndTheControlRecords) {
    // Only its address matters: it is a recognisable value to look for in the class objects.
    static int instance_tag = 0;
    {
        // Lives in an inner block, so the checks after the closing brace see the table once the
        // system has been destroyed.
        zWinCtrlSystem system(&instance_tag);
        const char* names[] = {"vanilla",         "button",        "combobox", "edit",
                               "listbox",         "scrollbar",     "static",   "SysTreeView32",
                               "SysTabControl32", "SysListView32", "RICHEDIT"};
        // The names are listed in slot order, so the index serves both the list and the table.
        for (int slot = 0; slot < z_control_class_count; ++slot) {
            SCOPED_TRACE(names[slot]);
            zWindowClass* c = control_window_class(slot);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->get_name(), names[slot]);
            EXPECT_EQ(c->get_instance(), &instance_tag);
            // Only the vanilla class is registered here. The other slots are records that name the
            // platform's own control classes.
            EXPECT_EQ(c->is_registered(), slot == z_vanilla_class);
        }
        vxp::WindowClassInfo info;
        ASSERT_TRUE(vxp::get_window_class_info("vanilla", info));
        EXPECT_EQ(info.style, 11u);
        EXPECT_EQ(info.background, 6);
        EXPECT_EQ(info.icon, 0x7F00);
        EXPECT_EQ(info.cursor, 0x7F00);

        // A window of the vanilla class.
        zWindowCore window(zString("v"), vxp::ws::overlapped_window, 0, 0, 0, 10, 10, nullptr,
                           control_window_class(z_vanilla_class));
        // The window is declared after the system and is therefore destroyed before the class it
        // was made from.
        EXPECT_EQ(window.get_window_class_name(), "vanilla");
    }
    EXPECT_EQ(control_window_class(z_vanilla_class), nullptr);
    // An index one past the last slot gives null instead of reading beyond the table.
    EXPECT_EQ(control_window_class(z_control_class_count), nullptr);
}

// ---- creation, errors and destruction

TEST_F(WindowCoreTest, CreationFailureNamesTheWindow) {
    // A record for a name that was never registered. It lets creation get as far as the platform
    // and fail there.
    zWindowClass missing(nullptr, zString("NoSuchClass"));
    try {
        zWindowCore window(zString("Lost"), vxp::ws::overlapped_window, 0, 0, 0, 10, 10, nullptr,
                           &missing);
        ADD_FAILURE() << "no exception";
    } catch (const zSimpleEx& e) {
        const std::string expected =
            "Win32 API Error in: zWindowCore:create() for window\"Lost\"\n" +
            vxp::error_text(vxp::error::cannot_find_class);
        EXPECT_EQ(std::string(e.get_message().c_str()), expected);
        EXPECT_EQ(e.get_severity(), 3);
    }

    // The context is cut to 256 characters.
    try {
        // Builds a title of 300 times t, long enough to push the context past its limit.
        zWindowCore window(zString('t', 300), vxp::ws::overlapped_window, 0, 0, 0, 10, 10, nullptr,
                           &missing);
        ADD_FAILURE() << "no exception";
    } catch (const zSimpleEx& e) {
        const std::string text(e.get_message().c_str());
        const std::string prefix = "Win32 API Error in: ";
        ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0);
        // The fixed part up to the opening quote takes 32 characters, so 256 - 32 = 224 of the 300
        // letters remain and the closing quote is lost. The line break then follows directly.
        EXPECT_EQ(text.find('\n'), prefix.size() + 256);
        EXPECT_EQ(text.substr(prefix.size(), 32), "zWindowCore:create() for window\"");
    }
}

TEST_F(WindowCoreTest, ErrorTextNamesTheContextAndThePlatformsText) {
    const std::uint32_t codes[] = {vxp::error::invalid_window_handle, vxp::error::cannot_find_class,
                                   vxp::error::success};
    for (std::uint32_t code : codes) {
        // win32_error_text() reads the last error itself, so the code has to be in place before
        // the call.
        vxp::set_last_error(code);
        const std::string text(win32_error_text(zString("here")).c_str());
        EXPECT_EQ(text, "Win32 API Error in: here\n" + vxp::error_text(code));
    }
    // Guards the loop above, which would also pass if both sides had an empty system text.
    EXPECT_FALSE(vxp::error_text(vxp::error::invalid_window_handle).empty());
}

TEST_F(WindowCoreTest, PostingToADeadWindowThrowsTheSystemText) {
    std::vector<std::string> log;
    zRecordingWindow parent("parent", log);
    // On the heap, so that it can be deleted at a chosen moment, while the counting reporter is
    // installed.
    auto* child = new zWindowCore(zString("child"), vxp::ws::child, 0, 0, 0, 5, 5, &parent);
    const vxp::WindowHandle handle = child->get_window();
    // Destroyed with its parent window: the object outlives its window.
    ASSERT_TRUE(vxp::destroy_window(parent.get_window()));
    ASSERT_FALSE(vxp::is_window(handle));
    try {
        // The handle inside the object is dead, so the platform refuses the post and the failure
        // surfaces as an exception.
        child->post_message(msg::user, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const zSimpleEx& e) {
        EXPECT_EQ(std::string(e.get_message().c_str()),
                  "Win32 API Error in: zWindowCore::post_message\n" +
                      vxp::error_text(vxp::error::invalid_window_handle));
    }
    // Its destructor finds nothing to destroy and reports nothing.
    zCountingReporter reporter;
    // Installed only around the delete. The previous reporter is put back before the local one
    // goes out of scope, so the global pointer is never left dangling.
    zErrorReporter* previous = set_error_reporter(&reporter);
    delete child;
    set_error_reporter(previous);
    EXPECT_TRUE(reporter.reports.empty());
}

TEST_F(WindowCoreTest, DestructorDestroysTheWindow) {
    // Declared outside the block, so the handle can still be checked after the window object is
    // gone.
    vxp::WindowHandle handle;
    {
        zWindowCore window(zString("gone"), vxp::ws::overlapped_window, 0, 0, 0, 10, 10);
        handle = window.get_window();
        EXPECT_EQ(zWindowCore::from_handle(handle), &window);
        // No class was named in the constructor, so the global default was used.
        EXPECT_EQ(window.get_window_class(), default_class_.get());
    }
    EXPECT_FALSE(vxp::is_window(handle));
}

TEST_F(WindowCoreTest, CopiesShareTheWindowWithoutOwningIt) {
    zWindowCore window(zString("w"), vxp::ws::overlapped_window, 0, 0, 0, 10, 10);
    zWindowCore other(zString("o"), vxp::ws::overlapped_window, 0, 0, 0, 10, 10);
    std::unique_ptr<zObjectBase> copy(window.new_instance(1));
    ASSERT_EQ(copy->get_class_id(), zWindowCore::class_id);
    // Equality follows the window that the objects refer to: copy and original are equal, while
    // two separate windows are not, although their classes and sizes match.
    EXPECT_TRUE(*copy == window);
    EXPECT_EQ(copy->compare(window), 0);
    EXPECT_FALSE(other == window);
    EXPECT_NE(other.compare(window), 0);
    // Which of two windows comes first is left open. Only the agreement of both directions is
    // required.
    EXPECT_EQ(other.compare(window), -window.compare(other));
    // Destroying the copy must not destroy the window, and the handle must still lead to the
    // original object.
    copy.reset();
    EXPECT_TRUE(vxp::is_window(window.get_window()));
    EXPECT_EQ(zWindowCore::from_handle(window.get_window()), &window);

    // With 0 the new object gets a window of its own, made with standard styles, the default class
    // and an empty title.
    std::unique_ptr<zObjectBase> made(window.new_instance(0));
    auto& fresh = static_cast<zWindowCore&>(*made);
    EXPECT_EQ(vxp::get_window_style(fresh.get_window()),
              vxp::ws::overlapped_window | vxp::ws::clip_children);
    EXPECT_EQ(vxp::get_window_ex_style(fresh.get_window()), vxp::ws_ex::window_edge);
    EXPECT_EQ(fresh.get_window_class_name(), default_class_->get_name());
    EXPECT_EQ(fresh.get_title(), "");
}

TEST_F(WindowCoreTest, WindowsWithoutAnyClassCannotBeCreated) {
    // With no class argument the constructor falls back on the default. Once that is removed it
    // has nothing to create from and throws.
    set_default_window_class(nullptr);
    EXPECT_THROW(zWindowCore(zString("x"), 0, 0, 0, 0, 1, 1), zSimpleEx);
}

// ---- parents and placement

TEST_F(WindowCoreTest, SetParentKeepsTheScreenPlace) {
    zWindowCore parent(zString("parent"), vxp::ws::overlapped_window, 0, 100, 50, 300, 200);
    zWindowCore child(zString("child"), vxp::ws::child, 0, 10, 20, 30, 40, &parent);
    // The place is given in screen coordinates: 100 + 10 across and 50 + 20 down.
    ASSERT_EQ(child.get_left(), 110);
    ASSERT_EQ(child.get_top(), 70);

    // Without a parent the window becomes a popup. Its stored place has to change from (10, 20) to
    // (110, 70) for it to stay where it is on the screen.
    child.set_parent(nullptr, true);
    EXPECT_EQ(child.get_parent(), nullptr);
    EXPECT_FALSE(child.get_parent_window());
    EXPECT_FALSE(vxp::get_parent(child.get_window()));
    std::uint32_t style = vxp::get_window_style(child.get_window());
    // Masking both bits shows that the child style was removed as well as the popup style added.
    EXPECT_EQ(style & (vxp::ws::popup | vxp::ws::child), vxp::ws::popup);
    EXPECT_EQ(edges(child.get_rectangle()), (std::vector<int>{110, 70, 140, 110}));
    EXPECT_EQ(child.get_width(), 30);
    EXPECT_EQ(child.get_height(), 40);

    child.set_parent(&parent, true);
    EXPECT_EQ(child.get_parent(), &parent);
    EXPECT_EQ(vxp::get_parent(child.get_window()), parent.get_window());
    style = vxp::get_window_style(child.get_window());
    EXPECT_EQ(style & (vxp::ws::popup | vxp::ws::child), vxp::ws::child);
    EXPECT_EQ(child.get_left(), 110);
    EXPECT_EQ(child.get_top(), 70);
    // Back under the parent the same screen place reads as 110 - 100 = 10 and 70 - 50 = 20, and
    // the size of 30 by 40 is kept.
    EXPECT_EQ(edges(child.get_parent_rectangle()), (std::vector<int>{10, 20, 40, 60}));

    // Without keeping the place the numbers stay and now count from the parent.
    zWindowCore loose(zString("loose"), vxp::ws::popup, 0, 5, 6, 7, 8);
    loose.set_parent(&parent, false);
    // The numbers 5 and 6 were screen coordinates and now count from the parent's corner: 100 + 5
    // and 50 + 6.
    EXPECT_EQ(loose.get_left(), 105);
    EXPECT_EQ(loose.get_top(), 56);
}

TEST_F(WindowCoreTest, MovingAndSizing) {
    zWindowCore window(zString("w"), vxp::ws::overlapped_window, 0, 10, 10, 100, 80);
    // A width of -1 keeps the old one: the right edge is 20 + 100 = 120, while the bottom is 30 +
    // 50 = 80.
    window.move(20, 30, -1, 50);
    EXPECT_EQ(edges(window.get_rectangle()), (std::vector<int>{20, 30, 120, 80}));
    // The size comes from the differences of the edges, so 1 to 11 gives a width of 10 and 2 to 22
    // a height of 20.
    window.move_to(zRectangle(1, 2, 11, 22));
    EXPECT_EQ(window.get_left(), 1);
    EXPECT_EQ(window.get_top(), 2);
    EXPECT_EQ(window.get_width(), 10);
    EXPECT_EQ(window.get_height(), 20);
    EXPECT_EQ(window.get_client_width(), 10);
    EXPECT_TRUE(window.contains_screen_point(1, 2));
    // The right and bottom edges belong to the window, as they do for a rectangle, so (11, 22) is
    // inside and 12 is not.
    EXPECT_TRUE(window.contains_screen_point(11, 22));
    EXPECT_FALSE(window.contains_screen_point(12, 22));
    int x = 3;
    int y = 4;
    // Both calls change their arguments in place. The client area starts at (1, 2), so (3, 4)
    // becomes (4, 6) and the reverse call brings it back.
    window.client_to_screen(x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 6);
    window.screen_to_client(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    window.set_title(zString("titled"));
    EXPECT_EQ(window.get_title(), "titled");
    // Resizing depends on the thick frame style, so switching it off and on must clear and set
    // that one bit.
    window.set_resizable(false);
    EXPECT_EQ(vxp::get_window_style(window.get_window()) & vxp::ws::thick_frame, 0u);
    window.set_resizable(true);
    EXPECT_NE(vxp::get_window_style(window.get_window()) & vxp::ws::thick_frame, 0u);

    window.maximise();
    EXPECT_TRUE(window.is_maximised());
    // Minimises a window that is maximised at this point, so the states are tested on top of each
    // other and not each from a fresh window.
    window.minimise(1);
    EXPECT_TRUE(window.is_minimised());
    window.restore(1);
    EXPECT_FALSE(window.is_minimised());
    window.show(1);
    EXPECT_TRUE(vxp::is_window_visible(window.get_window()));
    window.hide();
    EXPECT_FALSE(vxp::is_window_visible(window.get_window()));
}

}  // namespace
