/*
 * Reads a monotonic millisecond count, or whatever an installed source answers, and puts threads
 * to sleep.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace vxp {

namespace {
std::atomic<ClockSource> clock_source{nullptr};
}  // namespace

ClockSource set_clock_source(ClockSource source) {
    return clock_source.exchange(source);
}

std::uint32_t milliseconds() {
    // Loaded once, so a switch to null on another thread cannot fall between the test and the
    // call.
    if (ClockSource source = clock_source.load()) return source();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                       static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits: 4294967296 ms reads as 0.
    return static_cast<std::uint32_t>(ms);
}

void sleep_ms(std::uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace vxp
