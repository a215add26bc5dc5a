#include "system/application.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "system/file.h"
#include "system/file_core.h"
#include "system/timer.h"
#include "windows/window_core.h"

namespace {

zApplication* the_application = nullptr;
// Owned here; the window core is told of it for the windows created without a
// class of their own.
zWindowClass* the_default_class = nullptr;

void replace_default_class(zWindowClass* window_class) {
    zWindowClass* previous = the_default_class;
    the_default_class = window_class;
    if (default_window_class() == previous || window_class != nullptr)
        set_default_window_class(window_class);
    delete previous;
}

std::atomic<bool> quit_flag{false};
// Whether the last message taken from the queue was the quit message, and its code.
bool last_taken_was_quit = false;
int last_quit_code = 0;

std::atomic<zKeyboardPreFilter> keyboard_pre_filter{nullptr};
std::atomic<zMouseRouter> mouse_router{nullptr};
std::atomic<zGraphicsStartup> graphics_startup{nullptr};
std::atomic<zGraphicsShutdown> graphics_shutdown{nullptr};

// Pump settings: written on the GUI thread, the request raised on the timer thread.
std::atomic<int> pump_interval{0};
std::atomic<bool> pump_run_idle{false};
std::atomic<int> pump_filter{0};
std::atomic<bool> pump_requested{false};
std::atomic<bool> pump_busy{false};

// About 60 frames a second while idle timers exist.
constexpr std::uint32_t frame_interval_ms = 16;

// GUI thread only.
std::uint64_t dispatch_count = 0;
// A walk of the main loop in progress, and how many of its idle functions rested.
bool main_loop_walk = false;
zUInt32 rested_in_walk = 0;
// Every idle function of the last walk rested and nothing has been taken since.
bool idle_resting = false;
bool idle_pass_asked = false;
std::uint32_t idle_pass_deadline = 0;

bool is_due(std::uint32_t now, std::uint32_t deadline) {
    return static_cast<std::int32_t>(now - deadline) >= 0;
}

void run_main_loop_walk() {
    idle_pass_asked = false;
    rested_in_walk = 0;
    main_loop_walk = true;
    try {
        run_idle_timers();
    } catch (...) {
        main_loop_walk = false;
        idle_resting = false;
        throw;
    }
    main_loop_walk = false;
    idle_resting = rested_in_walk != 0 && rested_in_walk >= idle_timers().length();
}

// On the timer thread: only ask. Pumping here would run the idle functions
// (frames, drawing) off the GUI thread.
void pump_timer_function() {
    if (!pump_busy.load()) pump_requested.store(true);
}

zTimer& pump_timer() {
    static zTimer timer(false, nullptr, 0, new zVoidFunc(&pump_timer_function), 1, 0);
    return timer;
}

// The pump timer exists from static initialisation on.
[[maybe_unused]] zTimer& pump_timer_at_start = pump_timer();

void destroy_application_globals() {
    delete the_application;
    the_application = nullptr;
    replace_default_class(nullptr);
}

// The class registration, whose destruction function frees the application's
// globals at exit. The built-in error reporter stays: catch sites in later static
// destructors may still need it.
zSimpleFunc application_registration_function(
    &vx_register_class_callback<zApplication::class_id, zObjectBase::class_id>);
zVoidFunc application_destruction_function(&destroy_application_globals);
const zClassConstructor application_registration(&application_registration_function,
                                                 &application_destruction_function);

// Every class the framework registers dispatches through wnd_proc.
[[maybe_unused]] const bool framework_procedure_installed =
    (set_framework_procedure(&wnd_proc), true);

void note_taken(const vxp::Message& message) {
    if (!message.window) ++dispatch_count;
    last_taken_was_quit = message.code == vxp::msg::quit && !message.window;
    if (last_taken_was_quit) {
        // The quit message may come from the queue's own quit request (not
        // through quit), and a pump may take it before the main loop does.
        last_quit_code = static_cast<int>(message.wparam);
        quit_flag.store(true);
    }
}

const vxp::Message* dispatched_message = nullptr;

void translate_and_dispatch(const vxp::Message& message) {
    vxp::translate_message(message);
    struct Dispatching {
        const vxp::Message* outer = dispatched_message;
        ~Dispatching() { dispatched_message = outer; }
    } dispatching;
    dispatched_message = &message;
    vxp::dispatch_message(message);
}

// Answer 0 of a report: the program ends.
void quit_after_report() {
    quit_flag.store(true);
    vxp::post_quit_message(0);
}

// One pass: drain the queue, then run the idle timers or wait for a message.
void main_loop_pass(std::uint32_t& last_idle_run) {
    vxp::Message message;
    bool took = false;
    while (vxp::peek_message(message, vxp::WindowHandle{}, 0, 0, vxp::pm::remove)) {
        took = true;
        note_taken(message);
        translate_and_dispatch(message);
    }
    report_timer_failures();
    if (any_idle_timers()) {
        // Waits for a message or the next frame deadline instead of spinning, and
        // for as long as it takes while the idle functions rest.
        if (took) idle_resting = false;
        std::uint32_t now = vxp::milliseconds();
        const bool asked = idle_pass_asked && is_due(now, idle_pass_deadline);
        if (now - last_idle_run >= frame_interval_ms && (!idle_resting || asked)) {
            last_idle_run = now;
            run_main_loop_walk();
        }
        if (quit_flag.load()) return;
        now = vxp::milliseconds();
        const std::uint32_t elapsed = now - last_idle_run;
        const std::uint32_t pace = elapsed < frame_interval_ms ? frame_interval_ms - elapsed : 0;
        if (!idle_resting) {
            if (pace != 0) vxp::wait_message(pace);
        } else if (!idle_pass_asked) {
            vxp::wait_message();
        } else {
            const std::uint32_t until =
                is_due(now, idle_pass_deadline) ? 0 : idle_pass_deadline - now;
            const std::uint32_t wait = std::max(pace, until);
            if (wait != 0) vxp::wait_message(wait);
        }
        return;
    }
    if (quit_flag.load()) return;
    int got = vxp::get_message(message, vxp::WindowHandle{}, 0, 0);
    if (got == -1) throw zSimpleEx(win32_error_text(zString("zApplication::main_loop")), 3);
    note_taken(message);
    if (got != 0) translate_and_dispatch(message);
}

// The directory part of a path, through its last '/'.
zString directory_of(const zString& path) {
    zUInt32 slash = 0;
    if (!path.rfind_char('/', 1, &slash)) return zString();
    return path.substring(0, slash + 1);
}

// VX_PROGRAM_DIR with a trailing '/', or empty when unset.
zString program_directory_override() {
    const char* value = std::getenv("VX_PROGRAM_DIR");
    if (value == nullptr || *value == '\0') return zString();
    zString directory(value);
    if (directory[directory.length() - 1] != '/') directory += '/';
    return directory;
}

}  // namespace

// ---- zApplication

zApplication::zApplication(zInstance instance, const zString& command_line,
                           const zString& program_path, int major_version, int minor_version)
    : instance_(instance),
      command_line_(command_line),
      program_file_(new zFile(program_path)),
      major_version_(major_version),
      minor_version_(minor_version) {}

zApplication::zApplication(const zApplication& other)
    : zObjectBase(other),
      instance_(other.instance_),
      command_line_(other.command_line_),
      program_file_(new zFile(*other.program_file_)),
      major_version_(other.major_version_),
      minor_version_(other.minor_version_) {}

zApplication::~zApplication() {
    delete program_file_;
}

zString zApplication::get_class_name() const {
    return zString("zApplication");
}

zObjectBase* zApplication::new_instance(int copy) const {
    zApplication* made = nullptr;
    if (copy == 1) {
        made = new (std::nothrow) zApplication(*this);
    } else if (the_application != nullptr) {
        made = new (std::nothrow)
            zApplication(the_application->instance_, the_application->command_line_,
                         the_application->program_file_->get_path(), 0, 0);
    } else {
        made = new (std::nothrow) zApplication(nullptr, zString(), get_program_path(), 0, 0);
    }
    if (made == nullptr) throw_new_instance_not_allocated("zApplication");
    return made;
}

zString zApplication::get_module_name() const {
    return program_file_->get_file_name();
}

zString zApplication::get_module_directory() const {
    zString directory = program_directory_override();
    return directory.is_empty() ? program_file_->get_directory(1) : directory;
}

// ---- entry

int vx_entry(zInstance instance, const zString& command_line, const zApplicationRun& run) {
    // The application object.
    auto* application =
        new (std::nothrow) zApplication(instance, command_line, get_program_path(), 0, 0);
    if (application == nullptr) throw_new_instance_not_allocated("zApplication");
    delete the_application;
    the_application = application;

    set_application_instance(instance);

    // The default window class, with a generated name and class style 0.
    replace_default_class(new zWindowClass(false));

    // Common controls need no initialisation on this platform.

    // The file system and then the control-class table live on this frame for
    // the whole run and go in the reverse order.
    zFileSystem file_system(instance);
    zWinCtrlSystem control_classes(instance);

    // The graphics kit for windowed drawing.
    if (zGraphicsStartup startup = graphics_startup.load()) startup();

    // The run inside the outermost handler; the report's answer is not used,
    // the program ends either way.
    int code;
    try {
        code = run(*the_application);
    } catch (...) {
        report_caught_exception();
        code = 1;
    }
    if (zGraphicsShutdown shutdown = graphics_shutdown.load()) shutdown();
    return code;
}

zApplication* get_application() {
    return the_application;
}

zErrorReporter& get_error_reporter() {
    return error_reporter();
}

zWindowClass* get_default_window_class() {
    return default_window_class();
}

zString get_program_path() {
    const std::string path = vxp::program_path();
    return zString(path.data(), static_cast<zUInt32>(path.size()));
}

zString get_program_directory() {
    zString directory = program_directory_override();
    return directory.is_empty() ? directory_of(get_program_path()) : directory;
}

// ---- main loop and pump

int main_loop() {
    std::uint32_t last_idle_run = vxp::milliseconds() - frame_interval_ms;
    // A rest left by an earlier loop knows nothing of the idle timers now.
    idle_resting = false;
    for (;;) {
        bool retry = false;
        try {
            main_loop_pass(last_idle_run);
        } catch (...) {
            switch (report_caught_exception()) {
                case z_answer_quit:
                    quit_after_report();
                    break;
                case z_answer_retry:
                    retry = true;
                    break;
                default:
                    break;
            }
        }
        if (quit_flag.load() && !retry) break;
    }
    return last_taken_was_quit ? last_quit_code : 0;
}

void rest_idle() {
    if (main_loop_walk) ++rested_in_walk;
}

void request_idle_pass(int delay_ms) {
    if (!vxp::is_gui_thread()) return;
    const std::uint32_t deadline =
        vxp::milliseconds() + static_cast<std::uint32_t>(std::max(0, delay_ms));
    if (!idle_pass_asked || !is_due(deadline, idle_pass_deadline)) idle_pass_deadline = deadline;
    idle_pass_asked = true;
}

std::uint64_t get_dispatch_count() {
    return dispatch_count;
}

void pump_messages(bool run_idle, int filter) {
    pump_messages_while(run_idle, filter, {});
}

void pump_messages_while(bool run_idle, int filter, const std::function<bool()>& more) {
    std::uint32_t first = filter == 1 ? vxp::msg::mouse_move : 0;
    std::uint32_t last = filter == 1 ? vxp::msg::mouse_move : 0;
    for (;;) {
        try {
            vxp::Message message;
            for (;;) {
                if (more && !more()) {
                    report_timer_failures();
                    return;
                }
                if (!vxp::peek_message(message, vxp::WindowHandle{}, first, last, vxp::pm::remove))
                    break;
                note_taken(message);
                translate_and_dispatch(message);
            }
            report_timer_failures();
            if (run_idle) run_idle_timers();
            return;
        } catch (...) {
            int answer = report_caught_exception();
            if (answer == z_answer_retry) continue;
            if (answer == z_answer_quit) quit_after_report();
            return;
        }
    }
}

const vxp::Message* get_dispatched_message() {
    return dispatched_message;
}

bool is_message_pending() {
    vxp::Message message;
    return vxp::peek_message(message, vxp::WindowHandle{}, 0, 0, vxp::pm::no_remove);
}

void quit() {
    quit_flag.store(true);
    // The queue belongs to the GUI thread whichever thread asks.
    vxp::post_quit_message(0);
}

bool is_quitting() {
    return quit_flag.load();
}

void set_pump_interval(int interval, bool run_idle, int filter) {
    if (interval == pump_interval.load()) return;
    pump_run_idle.store(run_idle);
    pump_interval.store(interval);
    pump_filter.store(filter);
    pump_timer().set_interval(interval, interval / 8);
    if (interval == 0) pump_requested.store(false);
}

int get_pump_interval() {
    return pump_interval.load();
}
bool get_pump_run_idle() {
    return pump_run_idle.load();
}
int get_pump_filter() {
    return pump_filter.load();
}
const zTimer& get_pump_timer() {
    return pump_timer();
}

bool run_pump_request() {
    if (pump_busy.exchange(true)) return false;
    bool asked = pump_requested.exchange(false);
    if (asked) {
        try {
            pump_messages(pump_run_idle.load(), pump_filter.load());
        } catch (...) {
            pump_busy.store(false);
            throw;
        }
    }
    pump_busy.store(false);
    return asked;
}

bool is_pump_requested() {
    return pump_requested.load();
}

// ---- window procedure

vxp::LResult wnd_proc(vxp::WindowHandle window, std::uint32_t code, vxp::WParam wparam,
                      vxp::LParam lparam) {
    if (vxp::is_gui_thread()) ++dispatch_count;
    for (;;) {
        try {
            vxp::WindowHandle target = window;
            if (code == vxp::msg::notify && lparam != 0)
                target = reinterpret_cast<const zNotifyHeader*>(lparam)->from;
            if (zKeyboardPreFilter filter = keyboard_pre_filter.load())
                if (filter(code, wparam, lparam)) return 0;
            // Looked up after the filter, which may have ended the window's object.
            zWindowCore* object = zWindowCore::from_handle(target);
            if (zMouseRouter router = mouse_router.load())
                if (router(code, wparam, lparam, object)) return 0;
            if (object != nullptr) return object->handle_message(code, wparam, lparam);
            return vxp::default_window_proc(target, code, wparam, lparam);
        } catch (...) {
            int answer = report_caught_exception();
            if (answer == z_answer_retry) continue;
            if (answer == z_answer_quit) quit_after_report();
            return 0;
        }
    }
}

zKeyboardPreFilter set_keyboard_pre_filter(zKeyboardPreFilter filter) {
    return keyboard_pre_filter.exchange(filter);
}

zMouseRouter set_mouse_router(zMouseRouter router) {
    return mouse_router.exchange(router);
}

zGraphicsStartup set_graphics_startup(zGraphicsStartup startup) {
    return graphics_startup.exchange(startup);
}

zGraphicsShutdown set_graphics_shutdown(zGraphicsShutdown shutdown) {
    return graphics_shutdown.exchange(shutdown);
}

// ---- reporting

int report_caught_exception() {
    try {
        throw;
    } catch (const zExceptionBase& failure) {
        return failure.report(error_reporter());
    } catch (...) {
        return zSimpleEx(zString("An unexpected exception has occured..."), 3)
            .report(error_reporter());
    }
}

void reset_quit_state() {
    quit_flag.store(false);
    last_taken_was_quit = false;
    last_quit_code = 0;
}
