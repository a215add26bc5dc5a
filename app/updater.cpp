/*
 * Carries out one exchange with the external updater through a section of the shared ini file, and
 * supplies the wait a view uses meanwhile. check_for_update() writes the section, starts the
 * program and only then sets the timer going; check_command() reads the answer on each tick. Every
 * ending passes through take_report(), so one report is made however many paths or threads arrive.
 * The report calls a function object, which for a waiting view sets the flags of zUpdaterWait, and
 * the object is then deleted by a posted request.
 */
#include "app/updater.h"

#include <chrono>
#include <new>
#include <string>

#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "system/application.h"
#include "system/file_core.h"

// Registered under the object base, as the system always had it, though it is a window.
VX_REGISTER_CLASS(84, 3);

namespace {

const zString common_section("COMMON");
const zString client_key("UCFile");
const zString command_key("APICommand");

// Longer paths were never written: a cut one would name another file.
constexpr zUInt32 max_client_path = 262;

const char* const missing_client_text =
    "Checking for a product update failed: the updater program (UPDATERCLIENT.EXE) cannot be "
    "found.\n\nUpdates cannot be checked without it. Please reinstall the product, or visit "
    "the support web site at https://support.vellixarchive.example/ for help.";

// Joins the two numbers with a dot, so major 2 and minor 5 give "2.5". Without an application
// object it is "0.0".
zString version_of_application() {
    const zApplication* application = get_application();
    if (application == nullptr) return zString("0.0");
    return zString(static_cast<zUInt32>(application->get_major_version()), zRadix(10)) +
           zString(".") +
           zString(static_cast<zUInt32>(application->get_minor_version()), zRadix(10));
}

zString program_directory() {
    const zApplication* application = get_application();
    return application != nullptr ? application->get_module_directory() : get_program_directory();
}

// Sets the wait's flags; a copy sets the same ones.
class zUpdaterSignal : public zFuncBase {
public:
    zUpdaterSignal(zUpdaterWait* wait, bool quit) : wait_(wait), quit_(quit) {}
    int operator()() override {
        wait_->set(quit_);
        return 0;
    }
    // The copy points at the same wait, which neither object owns.
    zFuncBase* copy_new() const override { return new zUpdaterSignal(wait_, quit_); }

private:
    zUpdaterWait* wait_;
    bool quit_;
};

}  // namespace

zIni updater_ini() {
    return zIni(get_program_directory() + zString("Updater.ini"));
}

void prepare_updater_ini() {
    const zIni ini = updater_ini();
    // An entry that already exists is kept, whatever it names, so a path set by hand or by another
    // program survives.
    if (!(ini.read_string(client_key, common_section) == z_ini_null())) return;
    const zString path = get_program_directory() + zString(zUpdaterAPI::client_name);
    // A path of exactly 262 characters is still written. When a longer one is left out,
    // check_for_update() falls back to the client name in the program's directory.
    if (path.length() <= max_client_path) ini.write_string(client_key, path, common_section);
}

// The timer is created with interval 0 and does not poll until check_for_update() sets one. The
// version is taken now, not when the check starts.
zUpdaterAPI::zUpdaterAPI(const zString& product_name, const zString& arguments,
                         zFuncBase* exit_function, zFuncBase* finished_function)
    : zWindowCore(zString("Updater Client API"), 0, 0, vxp::use_default, vxp::use_default,
                  vxp::use_default, vxp::use_default, nullptr, get_file_window_class()),
      product_name_(product_name),
      version_text_(version_of_application()),
      arguments_(arguments),
      finished_function_(finished_function),
      exit_function_(exit_function),
      poll_timer_(false, nullptr, 0, new zMethod(this, &zUpdaterAPI::check_command), 1, 0) {
    self_delete_ = 1;
}

// The process, the flags and the start time are not copied, so the copy can run a check of its
// own. Its timer is bound to the new object, and null function objects stay null.
zUpdaterAPI::zUpdaterAPI(const zUpdaterAPI& other)
    : zWindowCore(zString("Updater Client API"), 0, 0, vxp::use_default, vxp::use_default,
                  vxp::use_default, vxp::use_default, nullptr, get_file_window_class()),
      product_name_(other.product_name_),
      version_text_(other.version_text_),
      arguments_(other.arguments_),
      finished_function_(other.finished_function_ != nullptr ? other.finished_function_->copy_new()
                                                             : nullptr),
      exit_function_(other.exit_function_ != nullptr ? other.exit_function_->copy_new() : nullptr),
      poll_timer_(false, nullptr, 0, new zMethod(this, &zUpdaterAPI::check_command), 1, 0),
      timeout_(other.timeout_) {
    self_delete_ = 1;
}

zUpdaterAPI::~zUpdaterAPI() {
    // First, from the GUI thread: this waits for a poll that is still running.
    try {
        // An exception must not leave a destructor, so a failure to stop the timer is reported
        // instead.
        poll_timer_.set_interval(0, 0);
    } catch (const zExceptionBase& failure) {
        failure.report(error_reporter());
    }
    if (client_ != 0) vxp::forget_program(client_);
    // Deleted only after the timer has stopped, because a running poll may be calling one of them.
    delete finished_function_;
    delete exit_function_;
}

zString zUpdaterAPI::get_class_name() const {
    return zString("zUpdaterAPI");
}

zObjectBase* zUpdaterAPI::new_instance(int copy) const {
    // A refused argument and a failed allocation both leave null here and end in the same
    // exception.
    zUpdaterAPI* made = copy == 1 ? new (std::nothrow) zUpdaterAPI(*this) : nullptr;
    if (made == nullptr) throw_new_instance_not_allocated("zUpdaterAPI");
    return made;
}

void zUpdaterAPI::on_client_finished() {
    if (finished_function_ != nullptr) (*finished_function_)();
}

void zUpdaterAPI::on_client_exit() {
    if (exit_function_ != nullptr)
        (*exit_function_)();
    else
        quit();
}

// exchange() returns the old value, so the first caller gets true and later ones false. Clearing
// polling_ makes polls that begin afterwards return at once.
bool zUpdaterAPI::take_report() {
    polling_.store(false);
    return !reported_.exchange(true);
}

void zUpdaterAPI::finish() {
    if (!take_report()) return;
    updater_ini().delete_section(product_name_);
    on_client_finished();
    // The delete is posted because finish() may be running inside a poll, and the destructor waits
    // for a running poll to end. It comes after the callback, whose function object the destructor
    // deletes.
    post_delete();
}

void zUpdaterAPI::check_for_update() {
    // A second call during a check, or after the report, does nothing.
    if (polling_.load() || reported_.load()) return;
    prepare_updater_ini();
    const zIni ini = updater_ini();
    std::string client = ini.read_string(client_key, common_section).c_str();
    // Only a program named by its full path is started: the file is shared with other
    // programs, and a relative name would depend on the current directory.
    if (!vxp::is_program_file(client))
        client = (program_directory() + zString(client_name)).c_str();
    // Tested again because the fallback path may not exist either.
    if (!vxp::is_program_file(client)) {
        vxp::BoxRequest box;
        box.caption = "UpdaterClient API - ERROR";
        box.text = missing_client_text;
        box.icon = vxp::BoxIcon::error;
        box.buttons = vxp::BoxButtons::ok;
        box.task_modal = true;
        vxp::show_message_box(box);
        finish();
        return;
    }

    // Removes what an earlier exchange left behind, so that an old answer is not taken for a new
    // one.
    ini.delete_section(product_name_);
    // The chain stops at the first failed write. The command is written last, as 0, meaning no
    // answer yet.
    const bool written =
        ini.write_string(zString("APIFile"), get_program_path(), product_name_) &&
        ini.write_string(zString("APIArgs"), arguments_, product_name_) &&
        ini.write_string(zString("APIVersion"), version_text_, product_name_) &&
        ini.write_string(zString("APIBaseDir"), program_directory(), product_name_) &&
        ini.write_string(command_key, zString("0"), product_name_);
    // An updater could never answer through a file it cannot write either.
    if (!written) {
        zSimpleEx(zString("UpdaterClient API - cannot write ") + ini.get_file_name(), 3)
            .report(error_reporter());
        finish();
        return;
    }

    // Taken before the start, so the timeout also covers the time the launch needs.
    started_at_ = vxp::milliseconds();
    polling_.store(true);
    const int result = vxp::start_program(client, {product_name_.c_str()}, &client_);
    if (result != 0) {
        zSimpleEx(zString("Cannot execute ") + zString(client.c_str()) + zString(" Error #") +
                      zString(result, zRadix(10)),
                  3)
            .report(error_reporter());
        finish();
        return;
    }
    // Set only after start_program() has filled in client_, which the poll reads on the timer
    // thread.
    poll_timer_.set_interval(poll_interval, 0);
}

void zUpdaterAPI::check_command() {
    // Catches a tick that comes after the report but before the object is gone.
    if (!polling_.load()) return;
    // Asked before the file is read: an updater that answered and then ended is
    // taken at its word.
    const bool ended = client_ != 0 && vxp::program_has_ended(client_);
    const int command = updater_ini().read_int(command_key, product_name_);
    if (command == 1) {
        finish();
        return;
    }
    if (command == 2) {
        // Does not go through finish(), so the section stays in the file until the next check
        // deletes it.
        if (!take_report()) return;
        on_client_exit();
        post_delete();
        return;
    }
    // With the default of 600000 ms and a poll each 1000 ms, a silent updater is given up after
    // about 600 polls.
    const bool timed_out = vxp::milliseconds() - started_at_ >= timeout_;
    // Tested before the unknown command is reported, so an updater that ended on an unknown answer
    // simply counts as finished.
    if (ended || timed_out) {
        finish();
        return;
    }
    if (command != 0) report_unknown_command();
}

void zUpdaterAPI::report_unknown_command() {
    // Once: the poll goes on every second, and a box each time would bury the user.
    if (unknown_reported_) return;
    // Set before the throw, otherwise the next poll would throw again. Polling goes on until a
    // known answer, the updater's end or the timeout.
    unknown_reported_ = true;
    throw zSimpleEx(zString("UpdaterClientAPI: check_command(): Unknown command."), 3);
}

zFuncBase* zUpdaterWait::make_finished_function() {
    return new zUpdaterSignal(this, false);
}

zFuncBase* zUpdaterWait::make_exit_function() {
    return new zUpdaterSignal(this, true);
}

// quit_ is stored before done_, so whoever sees done also sees the right quit. Holding the mutex
// keeps the change from falling between the waiter's test and its sleep, where the notification
// would be lost.
void zUpdaterWait::set(bool quit) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (quit) quit_.store(true);
        done_.store(true);
    }
    changed_.notify_all();
}

// Needed before the wait is used again: with done_ still set, run() would return without drawing a
// frame.
void zUpdaterWait::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    done_.store(false);
    quit_.store(false);
}

void zUpdaterWait::run(const std::function<void()>& frame) {
    constexpr auto frame_pause = std::chrono::milliseconds(16);
    while (!done_.load()) {
        // Called without the lock, so a slow frame does not hold up set().
        if (frame) frame();
        std::unique_lock<std::mutex> lock(mutex_);
        // Sleeps up to 16 ms, but a notification with done_ set ends the pause at once. The
        // predicate sends a spurious wake-up back to sleep.
        changed_.wait_for(lock, frame_pause, [this] { return done_.load(); });
    }
}
