/*
 * Shows two pictures and two buttons, then leads from them into a document, the browse view or the
 * updater. OK and close both end in continue_reading, which tries the document named in the
 * settings, then the first issue of the browse tree, then the browse view. upgrade instead stays
 * inside a nested wait that keeps drawing frames until the updater reports. The view owns its four
 * pieces throughout; show and hide only add them to the window and take them out.
 */
#include "app/welcome_view.h"

#include <algorithm>

#include "app/application.h"
#include "app/call.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "archive/article.h"
#include "foundation/class_registry.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "pdfview/pdf_gadget.h"
#include "platform/window_system.h"
#include "ui/picture.h"

VX_REGISTER_CLASS(18196, 18009);

namespace {

void click() {
    zVellixArchive::play_sound(zVXSound::click);
}

}  // namespace

zVXWelcomeView::zVXWelcomeView(zVXMainWindow& main_window) : zVXViewBase(main_window) {
    left_ = load_pak_picture(zString("welcomel.bmp"), nullptr);
    right_ = load_pak_picture(zString("welcomer.bmp"), nullptr);
    upgrade_ = make_pak_button(zString("upgrade reg.bmp"), zString("upgrade sel.bmp"),
                               zString("upgrade mo.bmp"));
    ok_ = make_pak_button(zString("ok reg.bmp"), zString("ok sel.bmp"), zString("ok mo.bmp"));
    // A picture or button that could not be made stays null, so every later use either checks for
    // it or goes through place, which ignores null. The actions capture this, and the buttons
    // holding them are deleted with the view.
    if (upgrade_ != nullptr) upgrade_->set_action(new zVXCall([this] { upgrade(); }));
    if (ok_ != nullptr) ok_->set_action(new zVXCall([this] { close(); }));
}

zVXWelcomeView::~zVXWelcomeView() {
    // The pieces must leave the window before they are deleted, or it would keep pointers to freed
    // drawables.
    if (shown_) hide();
    delete left_;
    delete right_;
    delete upgrade_;
    delete ok_;
}

zString zVXWelcomeView::get_class_name() const {
    return zString("zVXWelcomeView");
}

zObjectBase* zVXWelcomeView::new_instance(int) const {
    throw zSimpleEx(zString("zVXWelcomeView - data in new_instance not allocated"), 3);
}

void zVXWelcomeView::show() {
    zVXMainWindow& window = get_main_window();
    // Showing the view again while it is current would add its pieces to the window a second time.
    if (window.get_current_view() == this) return;
    become_current();
    // The casts give the list one element type, as the pictures and buttons have different
    // classes.
    for (zDrawBase* piece : {static_cast<zDrawBase*>(left_), static_cast<zDrawBase*>(right_),
                             static_cast<zDrawBase*>(upgrade_), static_cast<zDrawBase*>(ok_)})
        if (piece != nullptr) window.add_drawable(piece);
    shown_ = true;
    layout();
}

void zVXWelcomeView::layout() {
    zVXMainWindow& window = get_main_window();
    place(left_, 0.5, 0.5, anchor_centre, anchor_centre, left_page);
    place(right_, 0.5, 0.5, anchor_centre, anchor_centre, right_page);
    const zVXPanelGeometry& panel = window.get_panel_geometry();
    int tile_x = 0, tile_y = 0;
    window.get_page_tile_position(right_page, tile_x, tile_y);
    const double content_x = tile_x + panel.content_x;
    // The minus signs mark absolute window positions for place, while 0.9 remains a fraction of
    // the height. With tile_x 500, content_x 20 and content_width 300, Upgrade starts at 520 and
    // OK ends at 820, so the two line up with the edges of the panel's content.
    place(upgrade_, -content_x, 0.9, anchor_start, anchor_start, right_page);
    place(ok_, -(content_x + panel.content_width), 0.9, anchor_end, anchor_start, right_page);
}

void zVXWelcomeView::hide() {
    zVXMainWindow& window = get_main_window();
    for (zDrawBase* piece : {static_cast<zDrawBase*>(left_), static_cast<zDrawBase*>(right_),
                             static_cast<zDrawBase*>(upgrade_), static_cast<zDrawBase*>(ok_)})
        if (piece != nullptr) window.remove_drawable(piece);
    shown_ = false;
}

void zVXWelcomeView::close() {
    continue_reading();
}

const zVXIssue* zVXWelcomeView::find_first_issue(const zDynamicArray& root) {
    // Depth first in display order, from the top level's nodes; a node met again is not
    // walked twice.
    std::vector<std::pair<const zDynamicArray*, zUInt32>> stack;
    // Index 0 is skipped at every level. An issue standing directly in the root is passed over
    // too, unless it is itself an array, since only arrays are entered here.
    for (zUInt32 i = 1; i < root.length(); ++i) {
        auto* top = dynamic_cast<const zDynamicArray*>(root.get(i));
        if (top == nullptr) continue;
        // Each stack entry holds a node and the index of its next element, so the walk resumes
        // where it left off after a child is finished. If a top node holds A and then B, all of A
        // is searched before B.
        stack.assign(1, {top, 1});
        std::vector<const zDynamicArray*> seen{&root, top};
        while (!stack.empty()) {
            // These are references into the stack, and push_back below may move its storage. The
            // index is therefore advanced before the push, and neither reference is used after it.
            auto& [node, next] = stack.back();
            if (next >= node->length()) {
                stack.pop_back();
                continue;
            }
            zObjectBase* element = node->get(next++);
            if (auto* issue = dynamic_cast<const zVXIssue*>(element)) return issue;
            auto* child = dynamic_cast<const zDynamicArray*>(element);
            if (child == nullptr || std::find(seen.begin(), seen.end(), child) != seen.end())
                continue;
            seen.push_back(child);
            stack.push_back({child, 1});
        }
    }
    return nullptr;
}

bool zVXWelcomeView::open_first_issue() {
    zVXMainWindow& window = get_main_window();
    zVXPDFView* page = window.get_page_view();
    const zDynamicArray* tree = window.get_browse_tree();
    const zVXIssue* first = tree != nullptr ? find_first_issue(*tree) : nullptr;
    // The final 1 is the page to open. False covers a missing page view, an empty tree and a
    // failed opening alike, and the caller then falls back to the browse view.
    return page != nullptr && first != nullptr && page->open_issue_record(*first, 1);
}

void zVXWelcomeView::continue_reading() {
    click();
    hide();
    zVXMainWindow& window = get_main_window();
    zVXPDFView* page = window.get_page_view();
    zVXOptions* options = zVellixArchive::get_options();
    // With "Resume" off the first issue is not tried; the browse view opens directly.
    if (page == nullptr || options == nullptr || options->get_text("Resume") != "on") {
        window.show_view(zVXViewKind::browse);
        return;
    }
    // All the settings are read before anything is opened, so opening the document cannot change
    // the values restored afterwards.
    const int last_page = options->get_number("LastPage");
    const int volume = options->get_number("LastVolume");
    const zString last = options->get_text("LastDoc");
    const int zoom = options->get_number("ZoomDPI");
    const int display = options->get_number("Display");
    const zVXIssue issue(zString(), volume, last, zString(), nullptr);
    // "NuLl" is the settings' mark of a document never opened: not a name to look for.
    const bool resumed = last != "NuLl" && !last.is_empty() &&
                         page->open_issue_record(issue, last_page < 0 ? 1 : last_page);
    if (resumed) {
        // Only what the settings could have held: a damaged file gives the gadget's bounds.
        zPDF* gadget = page->get_gadget();
        gadget->set_zoom_dpi(
            std::clamp(zoom, static_cast<int>(zPDF::min_dpi), static_cast<int>(zPDF::max_dpi)));
        // Any other value leaves the gadget's display mode as it is.
        if (display == zPDF::single_page || display == zPDF::facing_pages)
            gadget->set_display_mode(display);
        page->update_page_label();
    } else if (!open_first_issue()) {
        window.show_view(zVXViewKind::browse);
        return;
    }
    page->show();
}

void zVXWelcomeView::upgrade() {
    click();
    // wait_ is a member and serves every click, so it is cleared before the new updater receives
    // functions that report to it.
    wait_.clear();
    auto* updater = new zUpdaterAPI(zString(product_name), zString(), wait_.make_exit_function(),
                                    wait_.make_finished_function());
    // A handle: the updater deletes itself once it has reported, and a stale handle reaches
    // nothing.
    const vxp::WindowHandle updater_window = updater->get_window();
    updater->check_for_update();
    zVXMainWindow& window = get_main_window();
    // This call blocks the button's action, so each pass has to draw a frame itself to keep the
    // window alive. The focus goes back to the updater's window after every frame.
    wait_.run([&] {
        if (wait_frame_)
            wait_frame_();
        else
            window.tick();
        vxp::set_focus(updater_window);
    });
    // The window goes by its own deferred delete: this view is one of the things it deletes.
    if (wait_.is_quit()) window.finish_quit();
}

zVXViewBase* make_welcome_view(zVXMainWindow& main_window) {
    return new zVXWelcomeView(main_window);
}
