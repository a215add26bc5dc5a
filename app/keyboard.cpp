/*
 * Turns key-downs into page movements, view changes and tool choices. The modifier state picks one
 * of three paths: Alt by itself, Ctrl by itself, or everything else. Each path asks the main
 * window which view is current, and keys that pan, zoom or turn the page work only while the page
 * view is that view. Page commands under Ctrl are offered first to the popup that has buttons for
 * them and are carried out on the page when it does not take them. The free functions at the end
 * change the cursor of the page gadget's mouse and do nothing while there is no gadget.
 */
#include "app/keyboard.h"

#include "app/application.h"
#include "app/chrome.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/page_view.h"
#include "archive/article.h"
#include "foundation/class_registry.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "gadgets/edit_line.h"
#include "gadgets/tree.h"
#include "pdfview/pdf_gadget.h"
#include "platform/window_system.h"

VX_REGISTER_CLASS(18017, 188);

namespace {

namespace vk = vxp::vk;

constexpr double zoom_step = 0.25;
constexpr int small_pan = 10;
constexpr int large_pan = 40;

// Counts from 'A', so c must be a capital letter: 'C' gives letter_a + 2.
unsigned letter(char c) {
    return vk::letter_a + static_cast<unsigned>(c - 'A');
}

// Null both for a handler that is not an edit line's control and for a control whose owner is not
// a zEditLine, so callers test one pointer.
zEditLine* edit_line_of(zKeyboard* handler) {
    auto* control = dynamic_cast<zEditLineKeyboard*>(handler);
    return control != nullptr ? dynamic_cast<zEditLine*>(control->get_owner()) : nullptr;
}

// The edit line whose keyboard control has the focus now, or null.
zEditLine* focused_edit_line() {
    // The first match in the order of the active list wins.
    for (zKeyboard* handler : zKeyboard::get_active_list())
        if (zEditLine* line = edit_line_of(handler)) return line;
    return nullptr;
}

bool inside_tree(const zDrawBase* drawable) {
    // The walk starts at the parent, so a tree is not counted as being inside itself.
    for (const zDrawBase* up = drawable->get_parent(); up != nullptr; up = up->get_parent())
        if (dynamic_cast<const zTree*>(up) != nullptr) return true;
    return false;
}

// The keys an edit line has for itself under Ctrl.
bool is_edit_key(unsigned key) {
    return key == letter('C') || key == letter('V') || key == letter('X') || key == letter('Y') ||
           key == letter('Z');
}

zPDF* page_gadget() {
    // Each link may be missing, for instance before the window has built its page view, so null is
    // passed along step by step.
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

zVXKeyboard::zVXKeyboard(zVXMainWindow& main_window)
    : zKeyboard(true), main_window_(&main_window) {}

zString zVXKeyboard::get_class_name() const {
    return zString("zVXKeyboard");
}

zObjectBase* zVXKeyboard::new_instance(int copy) const {
    if (copy == 1) return new zVXKeyboard(*this);
    throw zSimpleEx(zString("zVXKeyboard - data in new_instance not allocated"), 3);
}

void zVXKeyboard::on_key_down(unsigned key, bool) {
    // The low byte is the key code the three paths compare with. The repeat flag is not looked at,
    // so a repeated key-down acts like a first one.
    handle_key(key & 0xFF, zKeyboard::get_modifiers());
}

void zVXKeyboard::handle_key(unsigned key, int modifiers) {
    if (zVXMainWindow::is_modal_dialog_running() || zVXMainWindow::is_quitting()) return;
    // The comparison is with the whole state, not with single bits. Ctrl with Shift is 2 + 1 = 3,
    // which matches neither alt (4) nor ctrl (2) and so goes to plain_key, as Shift by itself
    // does.
    if (modifiers == alt)
        alt_key(key);
    else if (modifiers == ctrl)
        ctrl_key(key);
    else
        plain_key(key);
}

void zVXKeyboard::alt_key(unsigned key) {
    // F1 + 3 is F4. It is tested before the page view check, so Alt+F4 quits from whatever view is
    // current.
    if (key == vk::f1 + 3) {
        main_window_->quit();
        return;
    }
    if (!main_window_->is_page_view_current()) return;
    // The reference is valid because is_page_view_current is true only when the current view is
    // not null and equals the page view.
    zVXPDFView& page = *main_window_->get_page_view();
    switch (key) {
        case vk::left:
            // Left and Up pass positive distances, Right and Down negative ones. plain_key uses
            // the same signs with a quarter of the distance.
            page.pan(large_pan, 0);
            break;
        case vk::right:
            page.pan(-large_pan, 0);
            break;
        case vk::up:
            page.pan(0, large_pan);
            break;
        case vk::down:
            page.pan(0, -large_pan);
            break;
        case vk::add:
            // The factor is 4 * 0.25 + 1 = 2, and the one for subtract is 1 - 2 * 0.25 = 0.5, so
            // the two requests cancel each other out.
            page.zoom_by(4 * zoom_step + 1);
            break;
        case vk::subtract:
            page.zoom_by(1 - 2 * zoom_step);
            break;
        default:
            break;
    }
}

void zVXKeyboard::ctrl_key(unsigned key) {
    // The focused edit line's own keys (paste, copy, cut, redo, undo) are not shortcuts.
    if (is_edit_key(key) && focused_edit_line() != nullptr) return;
    zVXViewBase* current = main_window_->get_current_view();
    // A current view that is a dialog turns off both the table below and Ctrl+Q. With no current
    // view at all they still work.
    if (current == nullptr || !current->is_dialog()) {
        struct Shortcut {
            char key;
            zVXViewKind kind;
        };
        // 'R' and 'V' open the same view. 'V' gets this far only when no edit line has the focus,
        // since otherwise it was left to the line as paste.
        static constexpr Shortcut shows[] = {
            {'B', zVXViewKind::browse},       {'D', zVXViewKind::credits},
            {'G', zVXViewKind::go_to},        {'K', zVXViewKind::bookmarks},
            {'M', zVXViewKind::ribbon},       {'O', zVXViewKind::options},
            {'R', zVXViewKind::view_options}, {'V', zVXViewKind::view_options},
            {'S', zVXViewKind::search},
        };
        for (const Shortcut& shortcut : shows) {
            if (key == letter(shortcut.key)) {
                main_window_->show_view(shortcut.kind);
                return;
            }
        }
        if (key == letter('Q')) {
            main_window_->quit();
            return;
        }
    }
    // What follows acts on the page itself, so it needs the page view to be current, unlike the
    // table above, which also works from other views that are not dialogs.
    if (!main_window_->is_page_view_current()) return;
    if (key == vk::left)
        command(zVXViewCommand::previous_outline);
    else if (key == vk::right)
        command(zVXViewCommand::next_outline);
    else if (key == vk::digit_0 + 1)
        command(zVXViewCommand::single_page);
    else if (key == vk::digit_0 + 2)
        command(zVXViewCommand::facing_pages);
    else if (key == letter('W'))
        command(zVXViewCommand::fit_width);
    else if (key == letter('H'))
        command(zVXViewCommand::fit_height);
    else if (key == letter('P'))
        command(zVXViewCommand::print);
}

void zVXKeyboard::plain_key(unsigned key) {
    // F1 first closes the current view, then opens the manual, taken to be element 1 of the browse
    // tree's root because element 0 is the label. A root with fewer than two elements has nothing
    // to open, and an element that is not a zVXIssue is ignored. The view is closed in these cases
    // too.
    if (key == vk::f1) {
        zVXViewBase* current = main_window_->get_current_view();
        if (current != nullptr) current->close();
        zVXPDFView* page = main_window_->get_page_view();
        zDynamicArray* tree = main_window_->get_browse_tree();
        if (page == nullptr || tree == nullptr || tree->length() < 2) return;
        auto* manual = dynamic_cast<zVXIssue*>(tree->get(1));
        if (manual != nullptr && page->open_issue_record(*manual, 1)) page->show();
        return;
    }
    if (key == vk::escape) {
        // With the page view current Escape does nothing, so it cannot close the page.
        if (main_window_->get_current_view() != nullptr && !main_window_->is_page_view_current())
            escape();
        return;
    }
    if (!main_window_->is_page_view_current()) return;
    zVXPDFView& page = *main_window_->get_page_view();
    switch (key) {
        case vk::page_up:
            page.previous_page();
            break;
        case vk::page_down:
            page.next_page();
            break;
        case vk::home:
            zVellixArchive::play_sound(zVXSound::step_back);
            page.go_to_page(1);
            break;
        case vk::end:
            zVellixArchive::play_sound(zVXSound::step_forward);
            page.go_to_page(zVXPDFView::last_page);
            break;
        case vk::left:
            page.pan(small_pan, 0);
            break;
        case vk::right:
            page.pan(-small_pan, 0);
            break;
        case vk::up:
            page.pan(0, small_pan);
            break;
        case vk::down:
            page.pan(0, -small_pan);
            break;
        case vk::add:
            // Plain steps are 1.25 and 0.75. They are not reciprocals: in and then out asks for
            // 1.25 * 0.75 = 0.9375 of the starting scale.
            page.zoom_by(zoom_step + 1);
            break;
        case vk::subtract:
            page.zoom_by(1 - zoom_step);
            break;
        default: {
            static constexpr int tools[] = {zVXChrome::tool_hand, zVXChrome::tool_zoom,
                                            zVXChrome::tool_image, zVXChrome::tool_text};
            // F5 to F8 choose the tools in table order: F6 is f1 + 5, so the index is 1 and the
            // zoom tool is selected. The range test has to come before the subtraction, as it
            // keeps the index within 0 to 3.
            if (key >= vk::f1 + 4 && key <= vk::f1 + 7 && main_window_->get_chrome() != nullptr)
                main_window_->get_chrome()->select_tool(tools[key - (vk::f1 + 4)], true);
            break;
        }
    }
}

void zVXKeyboard::escape() {
    // Focused edit lines have the first claim on Escape. The view is closed only when no active
    // line has an edit to revert and none sits in a tree.
    for (zKeyboard* handler : zKeyboard::get_active_list()) {
        zEditLine* line = edit_line_of(handler);
        if (line == nullptr) continue;
        // An edited line reverts when the Escape comes up, through its own control: once.
        if (line->get_undo_count() > 0) return;
        // A line in a tree just gives up the focus. Returning here leaves the view open, so
        // closing it takes another Escape.
        if (inside_tree(line)) {
            line->set_keyboard_focus(false);
            return;
        }
    }
    if (zVXViewBase* current = main_window_->get_current_view()) current->close();
}

// Callers must have checked that the page view is current, because the fallback dereferences it
// without a test.
void zVXKeyboard::command(zVXViewCommand which) {
    // The outline steps belong to the go_to popup, the other commands to view_options. A popup
    // that returns true has done the work, and running the fallback as well would do it twice.
    const bool outline =
        which == zVXViewCommand::previous_outline || which == zVXViewCommand::next_outline;
    zVXViewBase* popup =
        main_window_->get_view(outline ? zVXViewKind::go_to : zVXViewKind::view_options);
    if (popup != nullptr && popup->run_command(which)) return;
    // Without the popup, what its buttons would do to the page.
    zVXPDFView& page = *main_window_->get_page_view();
    zPDF* gadget = page.get_gadget();
    switch (which) {
        case zVXViewCommand::previous_outline:
            zVellixArchive::play_sound(zVXSound::step_back);
            page.previous_outline_entry();
            return;
        case zVXViewCommand::next_outline:
            zVellixArchive::play_sound(zVXSound::step_forward);
            page.next_outline_entry();
            return;
        case zVXViewCommand::print:
            page.print();
            return;
        default:
            break;
    }
    // Only the four display and fit commands get here, since the switch returns for the others.
    // Exactly one of the tests below then matches.
    zVellixArchive::play_sound(zVXSound::click);
    if (which == zVXViewCommand::single_page) gadget->set_display_mode(zPDF::single_page);
    if (which == zVXViewCommand::facing_pages) gadget->set_display_mode(zPDF::facing_pages);
    if (which == zVXViewCommand::fit_width) gadget->set_fit_mode(zPDF::fit_width);
    if (which == zVXViewCommand::fit_height) gadget->set_fit_mode(zPDF::fit_height);
    if (page.has_document()) page.update_page_label();
}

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
