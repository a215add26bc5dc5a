#include "system/timer.h"

#include <exception>
#include <list>
#include <new>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/dynamic_array.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "foundation/string.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/timer_thread.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "windows/window_core.h"

VX_REGISTER_CLASS(82, 3);

namespace {

// Never destroyed: timers with static storage may leave the list after its own
// static destructor would have run.
zDynamicArray& idle_list() {
    static zDynamicArray* list = new zDynamicArray;
    return *list;
}

std::atomic<bool> any_idle{false};

// A walk of run_idle_timers in progress: the timers in the order of visiting,
// kept up to date as timers join and leave. Walks nest when an idle function
// pumps.
struct IdleWalk {
    std::vector<zTimer*> timers;
    std::size_t current = 0;  // the one being visited
    IdleWalk* outer = nullptr;

    bool visited(const zTimer* timer) const {
        for (std::size_t i = 0; i <= current && i < timers.size(); ++i)
            if (timers[i] == timer) return true;
        return false;
    }
};
IdleWalk* innermost_walk = nullptr;

void join_idle_list(zTimer* timer) {
    idle_list().add(timer);
    any_idle.store(true);
    // A timer that leaves and joins again after its turn does not run twice.
    for (IdleWalk* walk = innermost_walk; walk != nullptr; walk = walk->outer)
        if (!walk->visited(timer)) walk->timers.push_back(timer);
}

void leave_idle_list(zTimer* timer) {
    zDynamicArray& list = idle_list();
    for (zUInt32 i = 0; i < list.length(); ++i) {
        if (list.get(i) == timer) {
            list.pop(i);
            break;
        }
    }
    any_idle.store(list.length() != 0);
    for (IdleWalk* walk = innermost_walk; walk != nullptr; walk = walk->outer) {
        for (std::size_t i = walk->current + 1; i < walk->timers.size(); ++i)
            if (walk->timers[i] == timer) walk->timers[i] = nullptr;
    }
}

// Failures of timer functions, posted by the timer thread and reported on the
// GUI thread in the order they happened.
struct TimerFailure {
    zTimer* timer;  // null once the timer has gone
    std::exception_ptr error;
    bool taken = false;  // its report is under way
};

struct FailureList {
    std::mutex mutex;
    std::list<TimerFailure> failures;
};

// Never destroyed, like the idle list.
FailureList& failure_list() {
    static FailureList* list = new FailureList;
    return *list;
}

void post_failure(zTimer* timer, std::exception_ptr error) {
    {
        FailureList& list = failure_list();
        std::lock_guard<std::mutex> lock(list.mutex);
        list.failures.push_back(TimerFailure{timer, std::move(error)});
    }
    vxp::post_message(vxp::WindowHandle{}, z_timer_failure_message);
}

// A timer that goes leaves its failures to be reported, but nothing to retry.
void forget_failures_of(zTimer* timer) {
    FailureList& list = failure_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (TimerFailure& failure : list.failures)
        if (failure.timer == timer) failure.timer = nullptr;
}

}  // namespace

zTimer::zTimer(bool idle, zFuncBase* idle_function, int interval, zFuncBase* timer_function,
               int periodic, int resolution)
    : periodic_(periodic), timer_function_(timer_function), idle_function_(idle_function) {
    if (idle) {
        join_idle_list(this);
        idle_ = true;
    }
    try {
        set_interval(interval, resolution);
    } catch (...) {
        // No destructor runs for a constructor that throws: leave no dangling
        // entry in the idle list behind.
        if (idle_) leave_idle_list(this);
        if (idle_function_ != timer_function_) delete idle_function_;
        delete timer_function_;
        throw;
    }
}

zTimer::zTimer(const zTimer& other) : zObjectBase(other), periodic_(other.periodic_) {
    {
        std::lock_guard<std::recursive_mutex> lock(other.callback_mutex_);
        if (other.timer_function_ != nullptr) timer_function_ = other.timer_function_->copy_new();
    }
    try {
        if (other.idle_function_ == other.timer_function_) {
            idle_function_ = timer_function_;
        } else if (other.idle_function_ != nullptr) {
            idle_function_ = other.idle_function_->copy_new();
        }
        if (other.idle_) {
            join_idle_list(this);
            idle_ = true;
        }
        set_interval(other.interval_.load(), other.resolution_);
    } catch (...) {
        if (idle_) leave_idle_list(this);
        if (idle_function_ != timer_function_) delete idle_function_;
        delete timer_function_;
        throw;
    }
}

zTimer::~zTimer() {
    try {
        set_interval(0, 0);
    } catch (const zExceptionBase& failure) {
        failure.report(error_reporter());
    }
    // Stopped: no callback of this timer runs any more, so none posts a failure.
    forget_failures_of(this);
    if (idle_) {
        leave_idle_list(this);
        idle_ = false;
    }
    if (idle_function_ != timer_function_) delete idle_function_;
    delete timer_function_;
}

zString zTimer::get_class_name() const {
    return zString("zTimer");
}

zObjectBase* zTimer::new_instance(int copy) const {
    zTimer* made = copy == 1 ? new (std::nothrow) zTimer(*this) : new (std::nothrow) zTimer;
    if (made == nullptr) throw_new_instance_not_allocated("zTimer");
    return made;
}

void zTimer::set_interval(int interval, int resolution) {
    if (interval == interval_.load()) return;
    if (interval_.load() != 0) {
        // Waits for a running callback unless called from inside one.
        if (!vxp::stop_timer(timer_id_))
            throw zSimpleEx(zString("zTimer::set_interval() - could not delete timer"), 3);
        timer_id_.store(0);
    }
    interval_.store(interval);
    resolution_ = resolution;
    if (interval == 0) return;
    start_platform_timer();
}

void zTimer::start_platform_timer() {
    vxp::TimerId id = vxp::start_timer(static_cast<std::uint32_t>(interval_.load()),
                                       static_cast<std::uint32_t>(resolution_), periodic_ != 0,
                                       [this](vxp::TimerId) { timer_callback(this); });
    if (id == 0) {
        // Nothing runs: the timer counts as stopped.
        interval_.store(0);
        throw zSimpleEx(win32_error_text(zString("zTimer::set_interval() ")), 3);
    }
    timer_id_.store(id);
}

void zTimer::set_idle(bool idle) {
    if (idle == idle_) return;
    if (idle)
        join_idle_list(this);
    else
        leave_idle_list(this);
    idle_ = idle;
}

void zTimer::set_idle_function(zFuncBase* function) {
    zFuncBase* old = idle_function_;
    idle_function_ = function;
    if (old != function && old != timer_function_) delete old;
}

void zTimer::set_timer_function(zFuncBase* function) {
    std::lock_guard<std::recursive_mutex> lock(callback_mutex_);
    zFuncBase* old = timer_function_;
    timer_function_ = function;
    if (old != function && old != idle_function_) delete old;
}

void zTimer::sleep(int milliseconds) {
    vxp::sleep_ms(milliseconds > 0 ? static_cast<std::uint32_t>(milliseconds) : 0);
}

void zTimer::timer_callback(void* user) {
    static_cast<zTimer*>(user)->invoke_timer_function();
}

void zTimer::invoke_timer_function() {
    std::exception_ptr failure;
    {
        std::lock_guard<std::recursive_mutex> lock(callback_mutex_);
        if (interval_.load() == 0 || timer_function_ == nullptr) return;
        try {
            (*timer_function_)();
            return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Boxes belong to the GUI thread, and there only one report runs at a time.
    post_failure(this, std::move(failure));
}

bool report_timer_failures() {
    if (!vxp::is_gui_thread()) return false;
    FailureList& list = failure_list();
    bool reported = false;
    for (;;) {
        std::list<TimerFailure>::iterator failure;
        std::exception_ptr error;
        {
            std::lock_guard<std::mutex> lock(list.mutex);
            failure = list.failures.begin();
            while (failure != list.failures.end() && failure->taken) ++failure;
            if (failure == list.failures.end()) return reported;
            // Taken, not removed: the timer may go while its report runs (a box
            // runs messages), and then the entry learns of it.
            failure->taken = true;
            error = failure->error;
        }
        int answer = z_answer_continue;
        try {
            try {
                std::rethrow_exception(error);
            } catch (...) {
                answer = report_caught_exception();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(list.mutex);
            list.failures.erase(failure);
            throw;
        }
        reported = true;
        {
            std::lock_guard<std::mutex> lock(list.mutex);
            zTimer* timer = failure->timer;
            list.failures.erase(failure);
            // Under the lock, so that the timer cannot go meanwhile. A stopped
            // timer has no id to run again.
            if (timer != nullptr && answer == z_answer_retry && timer->timer_id_.load() != 0)
                vxp::run_timer_now(timer->timer_id_.load());
        }
        if (answer == z_answer_quit) quit();
    }
}

void run_idle_timers() {
    const zDynamicArray& list = idle_list();
    IdleWalk walk;
    walk.timers.reserve(list.length());
    for (zUInt32 i = 0; i < list.length(); ++i)
        walk.timers.push_back(static_cast<zTimer*>(list.get(i)));
    walk.outer = innermost_walk;
    innermost_walk = &walk;
    struct Leave {
        IdleWalk& walk;
        ~Leave() { innermost_walk = walk.outer; }
    } leave{walk};
    // By index: the walk grows when an idle function adds a timer.
    for (; walk.current < walk.timers.size(); ++walk.current) {
        zTimer* timer = walk.timers[walk.current];
        if (timer != nullptr && timer->is_idle() && timer->get_idle_function() != nullptr)
            (*timer->get_idle_function())();
    }
}

bool any_idle_timers() {
    return any_idle.load();
}

const zDynamicArray& idle_timers() {
    return idle_list();
}
