#pragma once
// What the search run calls back while it runs. The run knows no message loop:
// its caller hands it the clock to go by and the pump that keeps the program
// answering (and lets Stop reach the run) between issues.

#include <cstdint>
#include <functional>

struct zVXSearchPump {
    // The run pumps after an issue once more than this much time has passed.
    static constexpr std::uint32_t period_ms = 500;

    // Milliseconds, wrapping at 32 bits.
    std::function<std::uint32_t()> clock;
    // Empty: the run never pumps.
    std::function<void()> pump;
};
