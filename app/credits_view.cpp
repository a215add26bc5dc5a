/*
 * Shows five pieces over the open book: two titles, two credits and an OK button. The view creates
 * them once, lends them to the main window while shown, and deletes them itself. Showing makes the
 * view current, adds the pieces and then places them from the panel geometry and the watermark
 * positions. A piece that failed to load stays null and is skipped throughout.
 */
#include "app/credits_view.h"

#include "app/application.h"
#include "app/call.h"
#include "app/chrome.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "ui/picture.h"

VX_REGISTER_CLASS(18015, 18009);

namespace {

// Where the chrome centres a watermark on its page tile, whatever the picture's own size.
constexpr int watermark_width = 237;
constexpr int watermark_height = 239;

}  // namespace

zVXCreditsView::zVXCreditsView(zVXMainWindow& main_window) : zVXViewBase(main_window) {
    left_title_ = load_pak_picture(zString("creditsname.bmp"), nullptr);
    right_title_ = load_pak_picture(zString("creditsname.bmp"), nullptr);
    developer_ = load_pak_picture(zString("corvell credits ctr.bmp"), nullptr);
    publisher_ = load_pak_picture(zString("pellaro credits ctr.bmp"), nullptr);
    ok_ = make_pak_button(zString("ok reg.bmp"), zString("ok sel.bmp"), zString("ok mo.bmp"));
    // The action captures this view, so the button must not be clicked after the view is gone.
    if (ok_ != nullptr) ok_->set_action(new zVXCall([this] { close(); }));
}

zVXCreditsView::~zVXCreditsView() {
    // Hiding goes through the main window, which must therefore still exist when a shown view is
    // destroyed.
    if (shown_) hide();
    delete left_title_;
    delete right_title_;
    delete developer_;
    delete publisher_;
    delete ok_;
}

zString zVXCreditsView::get_class_name() const {
    return zString("zVXCreditsView");
}

zObjectBase* zVXCreditsView::new_instance(int) const {
    throw zSimpleEx(zString("zVXCreditsView - data in new_instance not allocated"), 3);
}

void zVXCreditsView::show() {
    zVXMainWindow& window = get_main_window();
    if (window.get_current_view() == this) return;
    zVellixArchive::play_sound(zVXSound::click);
    become_current();
    zDrawBase* const pieces[] = {left_title_, right_title_, developer_, publisher_, ok_};
    for (zDrawBase* piece : pieces)
        if (piece != nullptr) window.add_drawable(piece);
    shown_ = true;
    // Positions are worked out afresh on each show, since hiding the pieces does not reset them.
    layout();
}

void zVXCreditsView::watermark_position(int page, int& x, int& y) const {
    zVXMainWindow& window = get_main_window();
    if (zVXChrome* chrome = window.get_chrome()) {
        const char* name = page == left_page ? "watermark.bmp" : "watermark right";
        if (zDrawBase* watermark = chrome->find_piece(name)) {
            x = watermark->get_x();
            y = watermark->get_y();
            return;
        }
    }
    // Without a chrome or a loaded watermark, centre the expected size on the tile: a tile 437 by
    // 439 puts the corner 100 pixels in from its left and top.
    int width = 0, height = 0;
    window.get_page_tile_position(page, x, y);
    window.get_page_tile_size(page, width, height);
    x += (width - watermark_width) / 2;
    y += (height - watermark_height) / 2;
}

void zVXCreditsView::layout() {
    zVXMainWindow& window = get_main_window();
    const zVXPanelGeometry& panel = window.get_panel_geometry();
    int x = 0, y = 0;
    window.get_page_tile_position(left_page, x, y);
    if (left_title_ != nullptr) left_title_->set_position(x + panel.title_x, y + panel.title_y);
    window.get_page_tile_position(right_page, x, y);
    if (right_title_ != nullptr) right_title_->set_position(x + panel.title_x, y + panel.title_y);
    watermark_position(left_page, x, y);
    if (developer_ != nullptr) developer_->set_position(x - 1, y);
    watermark_position(right_page, x, y);
    if (publisher_ != nullptr) publisher_->set_position(x, y + 1);
    // Here x still holds the right watermark's left edge, so this must follow that lookup; the
    // height comes from the book's bottom edge instead.
    if (ok_ != nullptr) ok_->set_position(x + 180, window.get_chrome_geometry().bottom - 40);
}

// Takes the pieces out of the window without deleting them, so a later show can add the same ones
// again.
void zVXCreditsView::hide() {
    zVXMainWindow& window = get_main_window();
    zDrawBase* const pieces[] = {left_title_, right_title_, developer_, publisher_, ok_};
    for (zDrawBase* piece : pieces)
        if (piece != nullptr) window.remove_drawable(piece);
    shown_ = false;
}

void zVXCreditsView::close() {
    zVellixArchive::play_sound(zVXSound::click);
    hide();
    // With no page view the credits are still hidden, and nothing is shown in their place.
    if (zVXPDFView* page = get_main_window().get_page_view()) page->show();
}

zVXViewBase* make_credits_view(zVXMainWindow& main_window) {
    return new zVXCreditsView(main_window);
}
