#pragma once
// The top of the program: the application object, the entry function that
// builds the process-wide objects in order and runs the application inside the
// outermost handler, the main loop, the message pump, quitting, the framework
// window procedure, and the catch sites that hand exceptions to the error
// reporter (answers: 0 quit, 1 retry, 2 continue).

#include <cstdint>
#include <functional>

#include "foundation/string.h"
#include "platform/window_system.h"
#include "windows/window_class.h"

namespace vxp {
struct Message;
}

class zErrorReporter;
class zFile;
class zTimer;
class zWindowCore;

class zApplication : public zObjectBase {
public:
    static constexpr int class_id = 86;

    // program_path: the file the application object keeps (and owns) as its
    // program file.
    zApplication(zInstance instance, const zString& command_line, const zString& program_path,
                 int major_version = 0, int minor_version = 0);
    zApplication(const zApplication& other);
    zApplication& operator=(const zApplication&) = delete;
    ~zApplication() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy (with a clone of the program file). Other: a new object from the
    // global application object (its instance, command line and a clone of its
    // program file; versions 0 and 0).
    zObjectBase* new_instance(int copy) const override;

    // The program's file name without its directory.
    zString get_module_name() const;
    // The program's directory, ending with '/' (VX_PROGRAM_DIR when set).
    zString get_module_directory() const;

    int get_major_version() const { return major_version_; }
    void set_major_version(int version) { major_version_ = version; }
    int get_minor_version() const { return minor_version_; }
    void set_minor_version(int version) { minor_version_ = version; }

    zInstance get_instance() const { return instance_; }
    const zString& get_command_line() const { return command_line_; }
    // The running program's file.
    const zFile& get_program_file() const { return *program_file_; }

private:
    zInstance instance_;
    zString command_line_;
    zFile* program_file_;
    int major_version_;
    int minor_version_;
};

// The application's own run: gets the application object, answers the exit code.
using zApplicationRun = std::function<int(zApplication& application)>;

// The entry: builds the application object (replacing one that exists), the
// default window class and the table of system control classes, then runs the
// application inside the outermost handler. Answers the run's exit code, or 1
// when the run ended in an exception.
int vx_entry(zInstance instance, const zString& command_line, const zApplicationRun& run);

// Null before the entry has run.
zApplication* get_application();
zErrorReporter& get_error_reporter();
// Null before the entry has run.
zWindowClass* get_default_window_class();

// The running program's path (the platform's program file).
zString get_program_path();
// The program's directory ending with '/': VX_PROGRAM_DIR when that is set (the
// program's data may live elsewhere in tests), else the directory of
// get_program_path.
zString get_program_directory();

// Runs until the quit flag is set; answers the exit code of the quit message
// when that was the last message taken, else 0. Every pass also reports the
// timer functions' failures posted meanwhile. While an idle timer exists the
// loop runs the idle timers at most about 60 times a second and waits for
// messages in between. When every idle function of the last walk rested (see
// rest_idle), the loop runs no walk until it takes a message or a requested pass
// falls due, and until then it waits without a timeout or until that pass.
int main_loop();

// Called by an idle function during a walk of the main loop: it needs no further
// walk until a message is taken or request_idle_pass asks for one. Elsewhere it
// does nothing.
void rest_idle();
// Asks the main loop for a walk of the idle timers no later than delay_ms from
// now (still no sooner than its pacing allows). GUI thread.
void request_idle_pass(int delay_ms);
// The messages handled by the framework window procedure and the thread messages
// the main loop and the pump took, counted since the start; a change means that
// something may be new.
std::uint64_t get_dispatch_count();

// One pass of the pump: dispatches waiting messages (filter 1: mouse moves only,
// any other value: all), reports the timer functions' failures posted meanwhile,
// then runs the idle timers when run_idle is set.
void pump_messages(bool run_idle, int filter);
// The same pass, asking `more` before taking each message: once it answers false the pass
// ends at once, without the idle timers, and the messages still queued wait for the next
// taker (a modal run that has ended leaves the input typed for what comes after it).
void pump_messages_while(bool run_idle, int filter, const std::function<bool()>& more);

// True when a message waits in the GUI thread's queue (false on other threads).
bool is_message_pending();

// The message the main loop or a pump is dispatching now (the innermost when a handler pumps
// again), else null. Its point is the pointer's place on the screen when it was posted: a
// queued mouse message's client position was taken against where its window was then.
const vxp::Message* get_dispatched_message();

// Sets the quit flag and posts the quit message (exit code 0). Any thread.
void quit();
bool is_quitting();

// Starts (or with 0 stops) the pump timer at the interval, resolution interval/8.
// The current interval changes nothing, also not run_idle or the filter.
void set_pump_interval(int interval, bool run_idle, int filter);
int get_pump_interval();
bool get_pump_run_idle();
int get_pump_filter();
const zTimer& get_pump_timer();

// The pump timer never pumps on the timer thread: it only raises a request. The
// GUI thread calls this at its safe points (start-up work between steps) to pump
// with the stored settings when the timer has asked since the last call.
// Answers whether it pumped.
bool run_pump_request();
// Whether the pump timer has asked since the last run_pump_request.
bool is_pump_requested();

// The framework window procedure of every window class the framework registers.
vxp::LResult wnd_proc(vxp::WindowHandle window, std::uint32_t code, vxp::WParam wparam,
                      vxp::LParam lparam);

// What the window procedure offers every message to before the window's object:
// the keyboard pre-filter, then the mouse router (with the window's object or
// null). Either answers true when it consumed the message. Unset, they consume
// nothing. Each setter answers the previous hook.
using zKeyboardPreFilter = bool (*)(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam);
using zMouseRouter = bool (*)(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                              zWindowCore* window);
zKeyboardPreFilter set_keyboard_pre_filter(zKeyboardPreFilter filter);
zMouseRouter set_mouse_router(zMouseRouter router);

// Graphics-kit start-up for windowed drawing, set by the graphics library when it
// is loaded; the entry calls it after building the control-class table.
using zGraphicsStartup = void (*)();
zGraphicsStartup set_graphics_startup(zGraphicsStartup startup);
// Its shut-down, set with it; the entry calls it when the run has ended, so that
// the graphics go before the static destructors do.
using zGraphicsShutdown = void (*)();
zGraphicsShutdown set_graphics_shutdown(zGraphicsShutdown shutdown);

// Reports the exception being handled (call only inside a catch block): a
// zExceptionBase reports itself, anything else is reported as "An unexpected
// exception has occured..." with severity 3. Answers the reporter's answer.
int report_caught_exception();

// Clears the quit flag and the last quit code. For test fixtures only: in the
// program the quit flag is set once and never cleared.
void reset_quit_state();
