#pragma once
// The millisecond clock and sleeping.

#include <cstdint>

namespace vxp {

// Milliseconds of a monotonic clock in 32 bits; it wraps after about 49.7 days, so
// callers compare differences (now - then), never absolute values.
std::uint32_t milliseconds();

// Blocks the calling thread for at least the given time; 0 yields.
void sleep_ms(std::uint32_t ms);

}  // namespace vxp
