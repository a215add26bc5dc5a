#pragma once
// The millisecond clock and sleeping.

#include <cstdint>

namespace vxp {

// Milliseconds of a monotonic clock in 32 bits; it wraps after about 49.7 days, so
// callers compare differences (now - then), never absolute values.
std::uint32_t milliseconds();

// Test seam: while a source is set, milliseconds() answers what it answers (a
// clock a test steps by hand); null restores the monotonic clock. Answers the
// previous source. Sleeping, waiting and the timer thread keep the real clock.
using ClockSource = std::uint32_t (*)();
ClockSource set_clock_source(ClockSource source);

// Blocks the calling thread for at least the given time; 0 yields.
void sleep_ms(std::uint32_t ms);

}  // namespace vxp
