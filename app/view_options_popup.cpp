/*
 * Builds a panel of buttons with a zoom field, and turns clicks, keyboard commands and Enter into
 * calls on the page view's gadget. The base class's slide drives the panel: each step calls
 * on_extent_changed to place it, and on_open fills the field once the panel is fully open. The
 * actions go through act, whether a button or run_command started them, so they share one sound,
 * label update and return to the page view. A print request shared by the whole program can
 * replace the page view's own printing.
 */
#include "app/view_options_popup.h"

#include <algorithm>
#include <utility>

#include "app/application.h"
#include "app/chrome.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/popup_pieces.h"
#include "app/skin.h"
#include "foundation/class_registry.h"
#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "gadgets/edit_line.h"
#include "pdfview/pdf_gadget.h"
#include "ui/draw_group.h"
#include "ui/picture.h"

VX_REGISTER_CLASS(18011, 18013);

namespace {

// A static inside the function is built on first use, so it is ready even if another file's static
// initialiser sets the request. One request serves every instance.
zVXViewView::zVXPrintRequest& print_request() {
    static zVXViewView::zVXPrintRequest request;
    return request;
}

}  // namespace

zVXViewView::zVXViewView(zVXMainWindow& main_window)
    : zVXPopupViewBase(main_window, step, full_extent) {
    static const zColour magenta(255, 0, 255);
    zPicture* background = load_pak_picture(zString("view popup.bmp"), &magenta);
    auto* panel = new zViewport(0, 0, 0, 0);
    // The popup owns the panel from here on. The background and the buttons belong to the panel's
    // contents, so the popup keeps plain pointers to them and has no destructor of its own. The
    // callbacks capture this, which holds because the popup deletes the panel.
    set_panel(panel);
    if (background != nullptr) panel->add_child(background);
    set_background(background);
    single_ = add_popup_button(*panel, "single pg off.bmp", "single pg on.bmp", 23, 15,
                               [this] { single_page(); });
    facing_ = add_popup_button(*panel, "facing pages off.bmp", "facing pages on.bmp", 17, 30,
                               [this] { facing_pages(); });
    fit_width_ = add_popup_button(*panel, "fit width off.bmp", "fit width on.bmp", 26, 46,
                                  [this] { fit_width(); });
    fit_height_ = add_popup_button(*panel, "fit height off.bmp", "fit height on.bmp", 26, 60,
                                   [this] { fit_height(); });
    print_ = add_popup_button(*panel, "print off.bmp", "print on.bmp", 35, 93, [this] { print(); });
    field_ = add_popup_field(*panel, 3, 57, 78, 18, 12, 11, true, false,
                             [this] { zoom_to_typed_percent(); });
}

zString zVXViewView::get_class_name() const {
    return zString("zVXViewView");
}

zObjectBase* zVXViewView::new_instance(int) const {
    throw zSimpleEx(zString("zVXViewView - data in new_instance not allocated"), 3);
}

// The previous request is handed back so that a caller can restore it later; an empty one brings
// back the page view's own printing.
zVXViewView::zVXPrintRequest zVXViewView::set_print_request(zVXPrintRequest request) {
    zVXPrintRequest previous = std::move(print_request());
    print_request() = std::move(request);
    return previous;
}

int zVXViewView::panel_width() const {
    return get_background() != nullptr ? get_background()->get_width() : 0;
}

void zVXViewView::layout() {
    on_extent_changed(get_extent());
    lay_out_page_view(*this);
}

void zVXViewView::on_extent_changed(int extent) {
    // Without a chrome the panel is placed with no button to rise from, and without a background
    // picture its width is 0.
    zVXChrome* chrome = get_main_window().get_chrome();
    place_rising_panel(*get_panel(),
                       chrome != nullptr ? chrome->get_view_options_button() : nullptr,
                       panel_width(), extent);
}

void zVXViewView::on_open() {
    zVXPDFView* page = get_main_window().get_page_view();
    // Multiplying before dividing keeps the precision: 100 dpi gives 10000 / 72 = 138, whereas 100
    // / 72 first would give 1 and then 100. Without a page view the field shows 100.
    const int dpi = page != nullptr ? page->get_gadget()->get_dpi() : 72;
    // dpi x (1 / 72) x 100, truncated: in whole numbers, so 72 dpi is exactly 100.
    prime_field(*field_, zString(16, "%d", dpi * 100 / 72));
}

bool zVXViewView::run_command(zVXViewCommand command) {
    switch (command) {
        case zVXViewCommand::single_page:
            single_page();
            return true;
        case zVXViewCommand::facing_pages:
            facing_pages();
            return true;
        case zVXViewCommand::fit_width:
            fit_width();
            return true;
        case zVXViewCommand::fit_height:
            fit_height();
            return true;
        case zVXViewCommand::print:
            print();
            return true;
        // The outline commands end here; false lets the keyboard pass them on to the page view.
        default:
            return false;
    }
}

// The work runs before the label update, so the label reflects the new mode or zoom. The popup
// returns to the page view last, even when there was no page view to work on.
void zVXViewView::act(const std::function<void(zVXPDFView& page)>& work) {
    zVellixArchive::play_sound(zVXSound::click);
    zVXPDFView* page = get_main_window().get_page_view();
    if (page != nullptr) {
        work(*page);
        if (page->has_document()) page->update_page_label();
    }
    return_at_once(*this);
}

void zVXViewView::single_page() {
    act([](zVXPDFView& page) { page.get_gadget()->set_display_mode(zPDF::single_page); });
}

void zVXViewView::facing_pages() {
    act([](zVXPDFView& page) { page.get_gadget()->set_display_mode(zPDF::facing_pages); });
}

void zVXViewView::fit_width() {
    act([](zVXPDFView& page) { page.get_gadget()->set_fit_mode(zPDF::fit_width); });
}

void zVXViewView::fit_height() {
    act([](zVXPDFView& page) { page.get_gadget()->set_fit_mode(zPDF::fit_height); });
}

void zVXViewView::print() {
    // A copy: the request may replace itself while it runs.
    zVXPrintRequest request = print_request();
    // Capturing the local copy by reference is enough, because act runs the work before it
    // returns.
    act([&request](zVXPDFView& page) {
        if (request)
            request(page);
        else
            page.print();
    });
}

void zVXViewView::zoom_to_typed_percent() {
    // Typing 150 gives a factor of 1.5, while 350 gives 3.5 and is cut to 2.0.
    const double factor = std::min(read_decimal(field_->get_text()) * 0.01, max_zoom);
    act([factor](zVXPDFView& page) { page.get_gadget()->set_zoom(factor); });
}

zVXViewBase* make_view_options_popup(zVXMainWindow& main_window) {
    return new zVXViewView(main_window);
}
