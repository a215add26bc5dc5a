#pragma once
// Texts of failed system calls, in the form the error reports show.

#include "foundation/string.h"

// "Win32 API Error in: " + context + a line break + the platform's text for the
// calling thread's last error.
zString win32_error_text(const zString& context);

// The system text of a failed file operation: win32_error_text of the context
// for the error number.
zString file_error_text(const zString& context, int error_number);
