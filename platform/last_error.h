#pragma once
// The calling thread's last error code and the system's text for a code.

#include <cstdint>
#include <string>

namespace vxp {

// The calling thread's last error code, set by a failing call.
std::uint32_t get_last_error();
void set_last_error(std::uint32_t code);

namespace error {
inline constexpr std::uint32_t success = 0;
inline constexpr std::uint32_t invalid_handle = 6;
inline constexpr std::uint32_t not_enough_memory = 8;
inline constexpr std::uint32_t invalid_parameter = 87;
inline constexpr std::uint32_t invalid_window_handle = 1400;
inline constexpr std::uint32_t top_level_child = 1406;
inline constexpr std::uint32_t cannot_find_class = 1407;
inline constexpr std::uint32_t class_already_exists = 1410;
inline constexpr std::uint32_t create_refused = 1411;  // msg::create answered -1
inline constexpr std::uint32_t not_gui_thread = 1444;
inline constexpr std::uint32_t native_failure = 1450;  // text: the native library's own message
inline constexpr std::uint32_t timer_not_found = 1461;
// errno values, kept apart from the codes above.
inline constexpr std::uint32_t errno_base = 0x20000000;
}  // namespace error

inline constexpr std::uint32_t error_from_errno(int e) {
    return error::errno_base | static_cast<std::uint32_t>(e);
}

// The system's message text for an error code (no trailing line break).
std::string error_text(std::uint32_t code);

}  // namespace vxp
