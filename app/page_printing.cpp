/*
 * Prints a range of pages by lending the window's page gadget to a printer surface. print makes
 * the dialog and print_pages does the work: it takes the surface and the range from the dialog,
 * puts up a StatusPanel, then a GadgetSwap, and draws page after page. Both helpers undo their
 * work in their destructors, so an exception restores the window just as a finished print does.
 * The nesting matters: the swap must end before the panel, and the dialog field, which doubles as
 * the busy mark, is cleared last.
 */
#include "app/page_printing.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "app/skin.h"
#include "foundation/colour.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "graphics/font.h"
#include "graphics/print_dialog.h"
#include "graphics/printer_surface.h"
#include "pdfview/pdf_gadget.h"
#include "platform/clock.h"
#include "ui/draw_group.h"
#include "ui/picture.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

constexpr std::size_t status_limit = 512;

zFont status_font() {
    try {
        return zFont(zString("Times New Roman"), 12);
    } catch (const zExceptionBase&) {
        // Without the face the status still shows, in the default font.
        return zFont(nullptr, 0);
    }
}

// Reports from a destructor: an exception must not leave it.
void report_current() {
    // Call this only from inside a catch handler: the bare throw raises the exception in flight
    // again so that its type can be sorted here, and with none in flight it would end the program.
    try {
        throw;
    } catch (const zExceptionBase& failure) {
        failure.report(error_reporter());
    } catch (...) {
        zSimpleEx(zString("An unexpected exception has occured..."), 3).report(error_reporter());
    }
}

}  // namespace

// The picture and the text on the window for the time of one print.
class zVXPagePrinting::StatusPanel {
public:
    // Centres the panel in the client area: in 1024 by 768 it stands at x = (1024 - 250) / 2 = 387
    // and y = (768 - 129) / 2 = 319, with the text at 442, 369. Without the picture the text
    // stands alone. field is the owner's status_text_, set once the text is on the window.
    StatusPanel(zWindow& window, zText*& field) : window_(window), field_(field) {
        const zArea content = window.get_client_area();
        const int x = (content.get_width() - status_width) / 2;
        const int y = (content.get_height() - status_height) / 2;
        const zColour magenta(255, 0, 255);
        picture_ = load_pak_picture(zString("dialogue.bmp"), &magenta);
        if (picture_ != nullptr) {
            picture_->set_position(x, y);
            window.add_drawable(picture_);
        }
        text_ = new zText(zString("Initializing printer surface..."), x + 55, y + 50,
                          zColour(0, 0, 0), status_font());
        window.add_drawable(text_);
        field_ = text_;
    }
    // The field is cleared before the text is deleted, so get_status_text cannot hand out a
    // pointer to a deleted text.
    ~StatusPanel() {
        field_ = nullptr;
        delete window_.remove_drawable(text_);
        if (picture_ != nullptr) delete window_.remove_drawable(picture_);
    }
    StatusPanel(const StatusPanel&) = delete;
    StatusPanel& operator=(const StatusPanel&) = delete;

    void set_text(const zString& text) { text_->set_text(text); }

private:
    zWindow& window_;
    zText*& field_;
    zPicture* picture_ = nullptr;
    zText* text_ = nullptr;
};

// The gadget on the printer for the time of one print, and back on the window as it was
// however the print ends.
class zVXPagePrinting::GadgetSwap {
public:
    // Only records the gadget's state; to_printer makes the changes. The zoom is kept as a factor
    // of 72 dpi, so a gadget at 144 dpi is noted as 2.0.
    GadgetSwap(zWindow& window, zPDF& gadget, zSurfaceBase& screen,
               const std::function<void()>& layout)
        : window_(window),
          gadget_(gadget),
          screen_(screen),
          layout_(layout),
          page_(gadget.get_current_page()),
          zoom_(gadget.get_dpi() / 72.0),
          mode_(gadget.get_display_mode()),
          style_(gadget.get_style()) {
        int left = 0, top = 0, right = 0, bottom = 0;
        gadget.get_bounds(left, top, right, bottom);
        x_ = left;
        y_ = top;
        width_ = right - left;
        height_ = bottom - top;
    }
    // Two separate try blocks: if restoring a setting fails, the gadget is still put back on the
    // window. The saved bounds are set before the layout callback runs, so a callback has the last
    // word on them.
    ~GadgetSwap() {
        try {
            gadget_.set_surface(&screen_);
            gadget_.set_draw_images(true);
            gadget_.go_to_page(page_);
            // Ends a fit mode that was in force before printing, at the same resolution.
            gadget_.set_zoom(zoom_);
            gadget_.set_display_mode(mode_);
            gadget_.set_style(style_);
            gadget_.set_position(x_, y_);
            gadget_.set_size(width_, height_);
            if (layout_) layout_();
        } catch (...) {
            report_current();
        }
        // A gadget that was not on the window before the print is not put there afterwards.
        if (!in_window_) return;
        try {
            window_.add_drawable(&gadget_);
            // Back at its own place: what stood above it (the page-turning corners) goes above
            // it again, in the same order.
            for (zDrawBase* drawable : above_)
                if (window_.remove_drawable(drawable) != nullptr) window_.add_drawable(drawable);
        } catch (...) {
            report_current();
        }
    }
    GadgetSwap(const GadgetSwap&) = delete;
    GadgetSwap& operator=(const GadgetSwap&) = delete;

    // Notes which drawables stand above the gadget before taking it off, since its place is lost
    // afterwards. With a root of A, gadget, B, C the flag turns true once the gadget is passed, so
    // above_ becomes B, C. The status panel's drawables can be among them, another reason for the
    // panel to outlive the swap.
    void to_printer(zMsPrinterSurface& printer, int width, int height, bool images) {
        zDrawGroup& root = window_.get_root();
        bool above = false;
        for (zUInt32 i = 0; i < root.get_count(); ++i) {
            zDrawBase* drawable = root.get_at(i);
            if (above) above_.push_back(drawable);
            above = above || drawable == &gadget_;
        }
        in_window_ = window_.remove_drawable(&gadget_) != nullptr;
        gadget_.set_surface(&printer);
        gadget_.set_size(width, height);
        gadget_.set_display_mode(zPDF::single_page);
        // Starts from the default style, not the window's, and takes out at most the images bit.
        gadget_.set_style(images ? zPDF::style_default : zPDF::style_default & ~zPDF::style_images);
    }

private:
    zWindow& window_;
    zPDF& gadget_;
    zSurfaceBase& screen_;
    const std::function<void()>& layout_;
    int page_;
    double zoom_;
    int mode_, style_;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    bool in_window_ = false;
    std::vector<zDrawBase*> above_;
};

zVXPagePrinting::zVXPagePrinting(zWindow& window, zPDF& gadget)
    : window_(window), gadget_(gadget) {}

// Defined here because the unique_ptr needs the complete zMsPrintDialog to delete it, and the
// header only declares that class.
zVXPagePrinting::~zVXPagePrinting() = default;

// With a page_count of 0 no range passes. Of 10 pages, 8 to 10 passes, while 8 to 12 and 5 to 4 do
// not.
bool zVXPagePrinting::is_valid_range(int from, int to, int page_count) {
    return 1 <= from && from <= to && to <= page_count;
}

void zVXPagePrinting::draw_frame() {
    if (frame_)
        frame_();
    else
        window_.tick();
}

void zVXPagePrinting::print(bool images) {
    // dialog_ stays set until print_pages is over, so a request that comes in while pages print is
    // dropped.
    if (dialog_ || !gadget_.is_open()) return;
    const int page = gadget_.get_current_page();
    dialog_ =
        std::make_unique<zMsPrintDialog>(&window_, false, page, page, 1, gadget_.get_page_count());
    try {
        dialog_->show_new();
    } catch (...) {
        // A dialog left behind after a failure would make every later request return at the first
        // test.
        dialog_.reset();
        throw;
    }
    print_pages(images);
}

bool zVXPagePrinting::print_pages(bool images) {
    // Declared first, so that it goes last: the dialog and its field.
    struct DialogGuard {
        std::unique_ptr<zMsPrintDialog>& field;
        ~DialogGuard() { field.reset(); }
    } dialog_guard{dialog_};
    if (!dialog_) return false;
    std::unique_ptr<zMsPrinterSurface> printer = dialog_->get_surface_new();
    zSurfaceBase* screen = window_.get_surface();
    if (!printer || screen == nullptr || !gadget_.is_open()) return false;

    const int count = gadget_.get_page_count();
    int from = 1, to = count, copies = 1;
    dialog_->get_page_range(&from, &to, &copies);
    // The choice of all pages wins over whatever range numbers the dialog gave.
    if (dialog_->is_all_pages()) {
        from = 1;
        to = count;
    }
    if (!is_valid_range(from, to, count)) {
        char text[status_limit];
        std::snprintf(text, sizeof text,
                      "Pages %d to %d cannot be printed: the document has pages 1 to %d.", from, to,
                      count);
        error_reporter().report(zString(text), 1);
        return false;
    }

    StatusPanel status(window_, status_text_);
    draw_frame();
    const int width = printer->get_job().width_pixels();
    const int height = printer->get_job().height_pixels();
    bool printed = false;
    {
        GadgetSwap swap(window_, gadget_, *screen, layout_);
        swap.to_printer(*printer, width, height, images);
        printer->begin_pages();
        const unsigned long length = static_cast<unsigned long>(to - from + 1);
        // Copies are printed as whole sets: two copies of pages 3 to 4 come out as 3, 4, 3, 4. The
        // count in the text starts again with each copy, so page 6 of 5 to 7 reads "Printing page
        // 6 (2 of 3)..." each time.
        for (int copy = 0; copy < copies; ++copy) {
            for (int page = from; page <= to; ++page) {
                char text[status_limit];
                std::snprintf(text, sizeof text, "Printing page %lu (%lu of %lu)...",
                              static_cast<unsigned long>(page),
                              static_cast<unsigned long>(page - from + 1), length);
                status.set_text(zString(text));
                // Drawn before the page is printed, so the window names the page being worked on
                // and not the one before.
                draw_frame();
                gadget_.go_to_page(page);
                gadget_.set_fit_mode(zPDF::fit_page);
                gadget_.draw(*printer, 0);
            }
        }
        // Reached only when no page threw; its answer becomes the result of the whole print.
        printed = printer->end_pages();
        status.set_text(zString("Printing complete."));
        draw_frame();
        // Still inside the swap's scope, so the gadget returns to the window only after the
        // message has been up for the pause.
        if (pause_)
            pause_(complete_pause);
        else
            vxp::sleep_ms(complete_pause);
    }
    return printed;
}
