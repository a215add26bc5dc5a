#pragma once
// Interval timers: one timer thread, started when the first timer starts, runs
// every timer's callback, one at a time. A callback may take its time; ticks due
// meanwhile are not queued up (a periodic timer that falls behind skips to the
// next interval from now). Callbacks that are due run in the order of their
// deadlines, so a callback that runs has seen every earlier-due one run first.
//
// Callbacks run on the timer thread: they may post messages, ask to quit or set
// atomic flags, but never touch a window.

#include <cstdint>
#include <functional>

namespace vxp {

using TimerId = std::uint32_t;  // 0 is no timer
using TimerCallback = std::function<void(TimerId)>;

// Starts a timer whose callback runs after `interval_ms` and, when periodic, every
// `interval_ms` after that. The resolution is accepted for its callers' sake: the
// thread always aims at the exact deadline. Answers 0 with the last error
// (error::invalid_parameter) for an interval of 0, an empty callback or after
// shut-down.
TimerId start_timer(std::uint32_t interval_ms, std::uint32_t resolution_ms, bool periodic,
                    TimerCallback callback);

// Stops the timer: once this returns its callback does not run again, and a
// callback that was running has finished, except when called from the timer
// thread itself (from inside a callback), where it does not wait. A one-shot
// timer that has fired stays known until it is stopped, so stopping it succeeds.
// Answers false with error::timer_not_found for an unknown id.
bool stop_timer(TimerId id);

// Runs the timer's callback once more as soon as the thread is free, without
// moving its schedule; a fired one-shot timer runs once more too. Answers false
// with error::timer_not_found for an unknown (stopped) id.
bool run_timer_now(TimerId id);

// True on the timer thread (inside a callback).
bool on_timer_thread();

// Whether the timer is known and still to fire (a fired one-shot is not pending).
bool timer_pending(TimerId id);

}  // namespace vxp
