/*
 * Builds the go-to popup and turns its buttons, its field and two keyboard commands into page
 * moves. The constructor hangs the picture, the buttons and the field on one panel, which layout()
 * and on_extent_changed() place against the go-to button according to how far the popup is open.
 * Each action plays its sound, calls return_at_once() and only then asks the page view to move;
 * without a page view the move is skipped.
 */
#include "app/goto_popup.h"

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

VX_REGISTER_CLASS(18012, 18013);

zVXGotoView::zVXGotoView(zVXMainWindow& main_window)
    : zVXPopupViewBase(main_window, step, full_extent) {
    static const zColour magenta(255, 0, 255);
    zPicture* background = load_pak_picture(zString("goto popup.bmp"), &magenta);
    int width = 0, height = 0;
    // Without the picture the panel is 0 by 0 and panel_width() answers 0, but the buttons and the
    // field are still made.
    if (background != nullptr) background->get_size(width, height);
    auto* panel = new zViewport(0, 0, width, height);
    set_panel(panel);
    if (background != nullptr) panel->add_child(background);
    set_background(background);
    first_ = add_popup_button(*panel, "first pg off.bmp", "first pg on.bmp", 25, 15,
                              [this] { first_page(); });
    last_ = add_popup_button(*panel, "last pg off.bmp", "last pg on.bmp", 25, 30,
                             [this] { last_page(); });
    previous_ = add_popup_button(*panel, "previous off.bmp", "previous on.bmp", 10, 46,
                                 [this] { previous_outline_entry(); });
    next_ = add_popup_button(*panel, "next off.bmp", "next on.bmp", 20, 63,
                             [this] { next_outline_entry(); });
    field_ =
        add_popup_field(*panel, 3, 68, 79, 19, 13, 11, true, false, [this] { go_to_typed_page(); });
}

zString zVXGotoView::get_class_name() const {
    return zString("zVXGotoView");
}

zObjectBase* zVXGotoView::new_instance(int) const {
    throw zSimpleEx(zString("zVXGotoView - data in new_instance not allocated"), 3);
}

int zVXGotoView::panel_width() const {
    return get_background() != nullptr ? get_background()->get_width() : 0;
}

void zVXGotoView::layout() {
    zVXChrome* chrome = get_main_window().get_chrome();
    place_rising_panel(*get_panel(), chrome != nullptr ? chrome->get_go_to_button() : nullptr,
                       panel_width(), get_extent());
    lay_out_page_view(*this);
}

void zVXGotoView::on_extent_changed(int extent) {
    // Places the panel for the extent passed in. Unlike layout(), it does not lay out the page
    // view again at each step.
    zVXChrome* chrome = get_main_window().get_chrome();
    place_rising_panel(*get_panel(), chrome != nullptr ? chrome->get_go_to_button() : nullptr,
                       panel_width(), extent);
}

void zVXGotoView::on_open() {
    zVXPDFView* page = get_main_window().get_page_view();
    // Document page 12 shows as 10. Pages 1 and 2 give -1 and 0, and a missing document gives 0,
    // so all of these show the blank.
    const int printed =
        page != nullptr && page->has_document() ? page->get_gadget()->get_current_page() - 2 : 0;
    prime_field(*field_, printed >= 1 ? zString(16, "%d", printed) : zString(" "));
}

bool zVXGotoView::run_command(zVXViewCommand command) {
    if (command == zVXViewCommand::previous_outline) {
        previous_outline_entry();
        return true;
    }
    if (command == zVXViewCommand::next_outline) {
        next_outline_entry();
        return true;
    }
    // False means the popup did not take the command.
    return false;
}

void zVXGotoView::first_page() {
    zVellixArchive::play_sound(zVXSound::step_back);
    return_at_once(*this);
    if (zVXPDFView* page = get_main_window().get_page_view()) page->go_to_page(1);
}

void zVXGotoView::last_page() {
    zVellixArchive::play_sound(zVXSound::step_forward);
    return_at_once(*this);
    zVXPDFView* page = get_main_window().get_page_view();
    // The target is the gadget's page count, so unlike first_page() this asks for an open document
    // first.
    if (page != nullptr && page->has_document())
        page->go_to_page(page->get_gadget()->get_page_count());
}

void zVXGotoView::previous_outline_entry() {
    zVellixArchive::play_sound(zVXSound::step_back);
    return_at_once(*this);
    if (zVXPDFView* page = get_main_window().get_page_view()) page->previous_outline_entry();
}

void zVXGotoView::next_outline_entry() {
    zVellixArchive::play_sound(zVXSound::step_forward);
    return_at_once(*this);
    if (zVXPDFView* page = get_main_window().get_page_view()) page->next_outline_entry();
}

void zVXGotoView::go_to_typed_page() {
    // The field is read before the popup gives way to the page view. Adding 2 undoes the
    // subtraction in on_open(): 10 typed goes to document page 12.
    const int target = static_cast<int>(read_unsigned(field_->get_text())) + 2;
    zVellixArchive::play_sound(zVXSound::step_forward);
    return_at_once(*this);
    if (zVXPDFView* page = get_main_window().get_page_view()) page->go_to_page(target);
}

zVXViewBase* make_goto_popup(zVXMainWindow& main_window) {
    return new zVXGotoView(main_window);
}
