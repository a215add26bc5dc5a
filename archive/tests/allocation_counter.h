// Counts what operator new hands out in the test program, so that tests can
// bound the work of an operation by its allocations instead of by time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace allocation_counter {

struct Totals {
    std::uint64_t allocations = 0;
    // The most bytes live at once since the window began, above what was live
    // when it began.
    std::uint64_t peak_bytes = 0;
};

// The bytes that operator new has handed out and that are not yet deleted.
std::uint64_t live_bytes();

// Counts from here on; a new window forgets the old one.
void begin();
Totals end();

}  // namespace allocation_counter
