#include "app/keyboard.h"

#include "app/chrome.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/page_view.h"
#include "pdfview/pdf_gadget.h"

namespace {

zPDF* page_gadget() {
    zVXMainWindow* window = zVXMainWindow::get_main_window();
    zVXPDFView* page = window != nullptr ? window->get_page_view() : nullptr;
    return page != nullptr ? page->get_gadget() : nullptr;
}

void set_gadget_cursor(int id) {
    zPDF* gadget = page_gadget();
    if (gadget != nullptr && gadget->get_mouse() != nullptr)
        gadget->get_mouse()->set_cursor(id + vx_color_cursors);
}

}  // namespace

void set_tool_cursor(int mode) {
    switch (mode) {
        case zVXChrome::tool_hand:
            set_gadget_cursor(vx_cursor::hand);
            break;
        case zVXChrome::tool_text:
            set_gadget_cursor(vx_cursor::text);
            break;
        case zVXChrome::tool_image:
            set_gadget_cursor(vx_cursor::image);
            break;
        case zVXChrome::tool_zoom:
            set_gadget_cursor(vx_cursor::zoom);
            break;
        default:
            break;
    }
}

void set_hand_cursor(bool released) {
    set_gadget_cursor(released ? vx_cursor::hand : vx_cursor::hand_held);
}
