#pragma once
// zTimer: calls function objects either from an interval timer on the platform's
// timer thread (periodic or one-shot) or from the idle list that the main loop
// and the message pump run through on every pass.
//
// A timer function that throws is not reported on the timer thread: the failure
// is posted to the GUI thread, which reports it at its next pass and acts on the
// answer there (retry runs the timer function again on the timer thread, quit
// quits, continue drops it).

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/object.h"

class zFuncBase;
class zDynamicArray;

class zTimer : public zObjectBase {
public:
    static constexpr int class_id = 82;

    // Takes ownership of both functions (they may be one object). A set idle flag
    // puts the timer on the idle list; a non-zero interval starts it.
    explicit zTimer(bool idle = false, zFuncBase* idle_function = nullptr, int interval = 0,
                    zFuncBase* timer_function = nullptr, int periodic = 1, int resolution = 0);
    // The copy owns copies of the other's functions and, when the other runs or is
    // idle, runs and is idle on its own: two timers never share a function object or
    // a platform timer.
    zTimer(const zTimer& other);
    zTimer& operator=(const zTimer&) = delete;
    // Stops the timer (waiting for a running callback unless called from inside
    // it), leaves the idle list and deletes the functions.
    ~zTimer() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: a stopped periodic timer without functions.
    zObjectBase* new_instance(int copy) const override;

    // An interval equal to the current one changes nothing (not the resolution
    // either); 0 stops the timer.
    void set_interval(int interval, int resolution);
    void set_idle(bool idle);
    // Replace a function; the old one is deleted unless it is the new one or the
    // timer's other function.
    void set_idle_function(zFuncBase* function);
    void set_timer_function(zFuncBase* function);

    // Blocks the calling thread.
    static void sleep(int milliseconds);

    int get_interval() const { return interval_.load(); }
    int get_resolution() const { return resolution_; }
    int get_periodic() const { return periodic_; }
    bool is_idle() const { return idle_; }
    zFuncBase* get_timer_function() const { return timer_function_; }
    zFuncBase* get_idle_function() const { return idle_function_; }

private:
    friend bool report_timer_failures();

    static void timer_callback(void* user);
    void invoke_timer_function();
    void start_platform_timer();

    std::atomic<int> interval_{0};
    int periodic_ = 1;
    int resolution_ = 0;
    zFuncBase* timer_function_ = nullptr;
    bool idle_ = false;
    zFuncBase* idle_function_ = nullptr;
    // Read by the GUI thread to retry after a report.
    std::atomic<std::uint32_t> timer_id_{0};
    // Held by the callback while the timer function runs, so that replacing the
    // function from another thread never deletes it under the callback. Recursive:
    // the callback itself may replace it.
    mutable std::recursive_mutex callback_mutex_;
};

// Invokes the idle function of every idle timer once, in the order of joining.
// Idle functions may change the list meanwhile: a timer that leaves it (or is
// deleted) before its turn is not called, one that joins runs in the same walk,
// and every other timer runs exactly once.
void run_idle_timers();

// The thread message that wakes the GUI thread when a timer function has failed
// (it reaches no window; the failure itself waits in a list of its own).
inline constexpr std::uint32_t z_timer_failure_message = 0x8000 + 0x01;

// GUI thread (the main loop and the pump call it on every pass): reports the
// failures of timer functions posted since the last call, one at a time, and
// acts on each answer. Elsewhere it does nothing. Answers whether it reported.
bool report_timer_failures();

// True while the idle list is not empty.
bool any_idle_timers();

// The idle list itself (zTimer pointers in the order of joining).
const zDynamicArray& idle_timers();
