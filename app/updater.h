#pragma once
// zUpdaterAPI: the client side of the external updater program. The program does not update
// itself; it writes what the updater needs into its own section of the shared "Updater.ini" in
// the program's directory, starts the updater with the product name as its one argument, and
// polls the section's APICommand once a second on the timer thread until the updater answers
// (1 finished, 2 finished and the program must close). The object deletes itself once it has
// reported through one of its two function objects.
//
// An updater that dies without answering ends the wait at the next poll; one that stays silent,
// or answers something unknown, ends it once the timeout has passed since the start. Both count
// as finished.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "foundation/function.h"
#include "foundation/string.h"
#include "platform/process.h"
#include "system/ini.h"
#include "system/timer.h"
#include "windows/window_core.h"

// The updater channel: "Updater.ini" in the program's directory, read through on every call.
zIni updater_ini();
// Writes COMMON's "UCFile" as the program's directory followed by "UPDATERCLIENT.EXE" when the
// key is missing. The update check calls it before it starts the updater.
void prepare_updater_ini();

class zUpdaterAPI : public zWindowCore {
public:
    static constexpr int class_id = 84;
    static constexpr const char* client_name = "UPDATERCLIENT.EXE";
    static constexpr int poll_interval = 1000;
    // How long a live updater may stay without a known answer.
    static constexpr std::uint32_t default_timeout = 10 * 60 * 1000;

    // Takes both function objects (either may be null).
    zUpdaterAPI(const zString& product_name, const zString& arguments, zFuncBase* exit_function,
                zFuncBase* finished_function);
    // The copy has function objects and a poll timer of its own and is not started.
    zUpdaterAPI(const zUpdaterAPI& other);
    zUpdaterAPI& operator=(const zUpdaterAPI&) = delete;
    // Stops the poll and waits for a poll that runs before anything goes.
    ~zUpdaterAPI() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: zSimpleEx "zUpdaterAPI - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    virtual void on_client_finished();
    // Without an exit function the program quits.
    virtual void on_client_exit();

    // GUI thread. Writes the section and starts the updater, or, when no updater can be
    // found or started, tells the user and reports finished at once.
    void check_for_update();
    // The poll (timer thread).
    void check_command();

    void set_timeout(std::uint32_t milliseconds) { timeout_ = milliseconds; }
    const zString& get_product_name() const { return product_name_; }
    const zString& get_version_text() const { return version_text_; }
    const zString& get_arguments() const { return arguments_; }
    const zTimer& get_poll_timer() const { return poll_timer_; }
    // The started updater (0 before the start or when none started).
    vxp::ProcessId get_client_process() const { return client_; }
    bool has_reported() const { return reported_.load(); }
    // Polls that read the answer so far.
    int get_poll_count() const { return polls_.load(); }

private:
    // Ends the exchange once, whichever thread gets there first.
    bool take_report();
    void finish();
    void report_unknown_command();

    zString product_name_;
    zString version_text_;
    zString arguments_;
    zFuncBase* finished_function_;
    zFuncBase* exit_function_;
    zTimer poll_timer_;

    std::atomic<bool> reported_{false};
    std::atomic<bool> polling_{false};
    std::atomic<int> polls_{0};
    bool unknown_reported_ = false;
    vxp::ProcessId client_ = 0;
    std::uint32_t started_at_ = 0;
    std::uint32_t timeout_ = default_timeout;
};

// What a view waits on while the updater runs: the updater's function objects set the flags
// (on the timer thread), the view's wait reads them.
class zUpdaterWait {
public:
    zUpdaterWait() = default;
    zUpdaterWait(const zUpdaterWait&) = delete;
    zUpdaterWait& operator=(const zUpdaterWait&) = delete;

    // For zUpdaterAPI: the finished function sets done, the exit function done and quit.
    // They refer to this object, which must outlive the updater's report.
    zFuncBase* make_finished_function();
    zFuncBase* make_exit_function();

    // Draws frames, about 60 a second, until done; the frame function should not pump
    // input. Any thread may end a frame's pause early by setting the flags.
    void run(const std::function<void()>& frame);

    void clear();
    void set(bool quit);
    bool is_done() const { return done_.load(); }
    bool is_quit() const { return quit_.load(); }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> quit_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};
