/*
 * Builds the controls that popups share, places their panels and reads numbers out of typed text.
 * Both builders wrap the caller's function in a zVXCall, attach it to a new button or edit line,
 * add that to the group and return a pointer to it. The two readers stop at the first character
 * they cannot use and report no error.
 */
#include "app/popup_pieces.h"

#include "app/call.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/ribbon_popup.h"
#include "app/skin.h"
#include "app/view_base.h"
#include "foundation/colour.h"
#include "gadgets/edit_line.h"
#include "graphics/font.h"
#include "ui/draw_group.h"

zVXButton* add_popup_button(zDrawGroup& group, const char* normal, const char* over, int x, int y,
                            std::function<void()> action) {
    zVXButton* button = make_pak_button(zString(normal), zString(normal), zString(over));
    if (button == nullptr) return nullptr;
    button->set_position(x, y);
    button->set_action(new zVXCall(std::move(action)));
    group.add_child(button);
    return button;
}

zEditLine* add_popup_field(zDrawGroup& group, int maximum_length, int x, int y, int width,
                           int height, int font_height, bool border, bool yellow,
                           std::function<void()> on_enter) {
    const zColour colour =
        yellow ? colour_from_fractions(1.0, 1.0, 0.0) : zColour::window_text_colour;
    zEditLineSettings settings(zString(), maximum_length, x, y, width, height, colour,
                               zFont(zString("Times New Roman"), font_height), false, border, false,
                               32, true);
    auto* field = new zEditLine(settings);
    field->set_enter_callback(new zVXCall(std::move(on_enter)));
    group.add_child(field);
    return field;
}

void place_rising_panel(zViewport& panel, const zVXButton* button, int width, int extent) {
    const int x = button != nullptr ? button->get_x() : 0;
    const int y = button != nullptr ? button->get_y() : 0;
    // With the button at (100, 500) and an extent of 80 the panel goes to (64, 420) and ends at
    // 500. A null button counts as one at (0, 0).
    panel.set_position(x - 36, y - extent);
    panel.set_size(width, extent);
}

void return_at_once(zVXPopupViewBase& popup) {
    zVXMainWindow& window = popup.get_main_window();
    window.set_current_view(window.get_page_view());
    popup.hide();
}

void lay_out_page_view(zVXPopupViewBase& popup) {
    if (zVXPDFView* page = popup.get_main_window().get_page_view()) page->layout();
}

unsigned read_unsigned(const zString& text) {
    const char* c = text.c_str();
    while (*c == ' ' || *c == '\t') ++c;
    unsigned value = 0;
    // A minus sign is no digit, so "-5" gives 0, while "12ab" gives 12. The arithmetic is unsigned
    // and wraps on overflow.
    for (; *c >= '0' && *c <= '9'; ++c) value = value * 10 + static_cast<unsigned>(*c - '0');
    return value;
}

double read_decimal(const zString& text) {
    const char* c = text.c_str();
    while (*c == ' ' || *c == '\t') ++c;
    double sign = 1.0;
    if (*c == '-' || *c == '+') sign = *c++ == '-' ? -1.0 : 1.0;
    double value = 0.0;
    for (; *c >= '0' && *c <= '9'; ++c) value = value * 10.0 + (*c - '0');
    if (*c == '.') {
        double scale = 0.1;
        // Each place weighs a tenth of the one before: "-1.25" adds 0.2 and 0.05 to 1, and the
        // return negates the sum.
        for (++c; *c >= '0' && *c <= '9'; ++c, scale *= 0.1) value += (*c - '0') * scale;
    }
    return sign * value;
}

void prime_field(zEditLine& field, const zString& text) {
    field.set_text(text);
    // Cleared after the text is set, so that undo cannot lead back to what the field held before.
    field.clear_undo();
    field.select_all();
    field.set_keyboard_focus(true);
}
