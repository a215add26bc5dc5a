#include "system/clipboard.h"

#include <string>

#include "foundation/class_registry.h"
#include "foundation/error_text.h"
#include "foundation/exceptions.h"
#include "platform/clipboard.h"

VX_REGISTER_CLASS(319, 3);

namespace {

// Made at start-up: the line end on the clipboard and the one inside the program.
const zString crlf("\r\n");
const zString newline("\n");

// Throws for the context, closing the clipboard first when it was opened; the
// error is read before the close can change it.
[[noreturn]] void fail(const char* context, bool opened) {
    zString text = win32_error_text(zString(context));
    if (opened) vxp::close_clipboard();
    throw zSimpleEx(text, 3);
}

}  // namespace

void zClipboard::get(zString& result) {
    result = zString();
    if (!vxp::clipboard_has_text()) return;
    if (!vxp::open_clipboard()) fail("zClipboard::get", false);
    std::string block;
    if (!vxp::get_clipboard_text(block)) fail("zClipboard::get", true);
    // Up to the terminating zero.
    result.assign(block.c_str(), z_npos);
    result.replace(crlf, newline);
    vxp::close_clipboard();
}

bool zClipboard::set(const zString& text) {
    if (!vxp::open_clipboard()) fail("zClipboard::set", false);
    vxp::empty_clipboard();
    if (!text.is_empty()) {
        zString copy(text);
        copy.replace(newline, crlf);
        // The text and its terminating zero, as one block.
        vxp::set_clipboard_text(copy.c_str(), copy.length() + 1);
    }
    return vxp::close_clipboard();
}
