#pragma once
// Page printing: pages of the document a page gadget (zPDF) shows go to a printer. The print
// dialog chooses the printer, the range and the copies; the gadget then draws each page onto
// the printer surface instead of the window, one after the other, while a status panel on the
// window tells the progress; afterwards the gadget is back on the window as it was. The page
// view owns one of these for its gadget and calls print for the user's request.
//
// Whatever ends a print (the last page, a refused range, an exception), the gadget is put back
// on the window, the status panel goes, the printer surface and the dialog are deleted and the
// dialog field is cleared, in that order.

#include <functional>
#include <memory>

#include "foundation/string.h"

class zMsPrintDialog;
class zPDF;
class zText;
class zWindow;

class zVXPagePrinting {
public:
    static constexpr int status_width = 250;
    static constexpr int status_height = 129;
    static constexpr int complete_pause = 500;

    // The window the gadget is shown in: the dialog's owner and the status panel's place.
    zVXPagePrinting(zWindow& window, zPDF& gadget);
    zVXPagePrinting(const zVXPagePrinting&) = delete;
    zVXPagePrinting& operator=(const zVXPagePrinting&) = delete;
    ~zVXPagePrinting();

    // The request: nothing while a print dialog exists or without an open document. Otherwise
    // the dialog, offering the current page, pages 1 to the page count; then print_pages.
    void print(bool images);
    // The printing on the dialog of the request; without one, or when the user cancelled,
    // nothing is printed. A range outside 1 <= from <= to <= page count is refused with a
    // message. Answers whether every page was printed.
    bool print_pages(bool images);

    // 1 <= from <= to <= page count.
    static bool is_valid_range(int from, int to, int page_count);

    // The page view's layout, run before the gadget goes back to the window (none: the
    // gadget gets its own position and size back).
    void set_layout(std::function<void()> layout) { layout_ = std::move(layout); }
    // How one frame is drawn between pages (the window's tick by default).
    void set_frame(std::function<void()> frame) { frame_ = std::move(frame); }
    // The pause that lets "Printing complete." be read (a sleep by default).
    void set_pause(std::function<void(int milliseconds)> pause) { pause_ = std::move(pause); }

    // While a request runs.
    zMsPrintDialog* get_print_dialog() const { return dialog_.get(); }
    // The status text while pages print, else null.
    const zText* get_status_text() const { return status_text_; }

private:
    class StatusPanel;
    class GadgetSwap;

    void draw_frame();

    zWindow& window_;
    zPDF& gadget_;
    std::unique_ptr<zMsPrintDialog> dialog_;
    zText* status_text_ = nullptr;
    std::function<void()> layout_;
    std::function<void()> frame_;
    std::function<void(int)> pause_;
};
