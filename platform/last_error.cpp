/*
 * Keeps one error code and one native error text per thread, and turns codes into sentences for
 * display. A native failure stores both together, so error_text can quote the message later, but
 * only on the thread that recorded it.
 */
#include "platform/last_error.h"

#include <cstring>

#include "platform/window_internal.h"

namespace vxp {

namespace {
thread_local std::uint32_t last_error = 0;
// Outlives later calls of set_last_error and stays until the next native failure on this thread
// replaces it.
thread_local std::string native_error_text;
}  // namespace

namespace detail {

void set_native_error(const std::string& text) {
    native_error_text = text;
    last_error = error::native_failure;
}

}  // namespace detail

// Reading does not clear the code; it stays until something sets another.
std::uint32_t get_last_error() {
    return last_error;
}
void set_last_error(std::uint32_t code) {
    last_error = code;
}

std::string error_text(std::uint32_t code) {
    // The marker bit separates errno values from the codes below, so it is tested first. For
    // example, error_from_errno(2) is 0x20000002, and clearing the bit gives back 2.
    if ((code & error::errno_base) != 0) {
        int e = static_cast<int>(code & ~error::errno_base);
        char buffer[256];
        // GNU strerror_r answers a pointer that may or may not be the buffer.
        const char* text = strerror_r(e, buffer, sizeof buffer);
        // The full stop matches the sentences of the other codes.
        return text != nullptr ? std::string(text) + "." : "Unknown system error.";
    }
    switch (code) {
        case error::success:
            return "The operation completed successfully.";
        case error::invalid_handle:
            return "The handle is invalid.";
        case error::not_enough_memory:
            return "Not enough memory is available for this operation.";
        case error::invalid_parameter:
            return "The parameter is incorrect.";
        case error::invalid_window_handle:
            return "Invalid window handle.";
        case error::top_level_child:
            return "Cannot create a top-level child window.";
        case error::cannot_find_class:
            return "Cannot find window class.";
        case error::class_already_exists:
            return "Class already exists.";
        case error::create_refused:
            return "The window refused to be created.";
        case error::not_gui_thread:
            return "The call is allowed on the GUI thread only.";
        case error::timer_not_found:
            return "The timer does not exist.";
        case error::native_failure:
            return native_error_text.empty() ? "The display reported an error."
                                             : "The display reported: " + native_error_text;
        default:
            return "Unknown error " + std::to_string(code) + ".";
    }
}

}  // namespace vxp
