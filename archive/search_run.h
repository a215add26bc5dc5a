#pragma once
// The clock of the search run's message pump. The run pumps at most every
// 500 ms of this clock; tests put a clock of their own in its place.

#include <cstdint>

using zVXSearchClock = std::uint32_t (*)();

// Installs the clock (null: the platform's millisecond clock again) and answers
// the one it replaces.
zVXSearchClock set_search_clock(zVXSearchClock clock);
