/*
 * Builds the message for a failed system call from a context and the platform's text for the last
 * error.
 */
#include "foundation/error_text.h"

#include <cstdint>
#include <string>

#include "platform/last_error.h"

zString win32_error_text(const zString& context) {
    // Read first: building the text must not be able to change it.
    std::uint32_t code = vxp::get_last_error();
    zString text("Win32 API Error in: ");
    text += context;
    text += '\n';
    const std::string system_text = vxp::error_text(code);
    text += zString(system_text.data(), static_cast<zUInt32>(system_text.size()));
    return text;
}

// Overwrites the thread's last error with the translated number, because win32_error_text takes
// its code from there.
zString file_error_text(const zString& context, int error_number) {
    vxp::set_last_error(vxp::error_from_errno(error_number));
    return win32_error_text(context);
}
