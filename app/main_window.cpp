#include "app/main_window.h"

#include <string>

#include "app/chrome.h"
#include "app/view_base.h"
#include "archive/article.h"
#include "foundation/string.h"
#include "ui/tile.h"

namespace {

zVXMainWindow* main_window = nullptr;
bool quitting = false;
bool modal_dialog_running = false;
zVXViewMaker view_makers[vx_view_kind_count] = {};

const zVXChromeGeometry no_geometry{};

// Letters of Windows-1252 text in upper case: ASCII and the accented Latin-1 range.
zString upper_copy(const zString& text) {
    std::string out = text.c_str();
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
            c = static_cast<char>(u - 0x20);
    }
    return zString(out.c_str());
}
const zVXPanelGeometry no_panel{};

}  // namespace

zVXViewMaker set_view_maker(zVXViewKind kind, zVXViewMaker maker) {
    zVXViewMaker& slot = view_makers[static_cast<int>(kind)];
    zVXViewMaker previous = slot;
    slot = maker;
    return previous;
}

zVXViewMaker get_view_maker(zVXViewKind kind) {
    return view_makers[static_cast<int>(kind)];
}

bool zVXMainWindow::is_quitting() {
    return quitting;
}

bool zVXMainWindow::is_modal_dialog_running() {
    return modal_dialog_running;
}

void zVXMainWindow::set_modal_dialog_running(bool running) {
    modal_dialog_running = running;
}

zVXMainWindow* zVXMainWindow::get_main_window() {
    return main_window;
}

zVXIssue* zVXMainWindow::find_issue(const zString& name) const {
    return dynamic_cast<zVXIssue*>(issue_index_.find(upper_copy(name)));
}

zVXViewBase* zVXMainWindow::get_view(zVXViewKind kind) const {
    const int index = static_cast<int>(kind);
    return index >= 0 && index < vx_view_kind_count ? views_[index] : nullptr;
}

void zVXMainWindow::show_view(zVXViewKind kind) {
    if (zVXViewBase* view = get_view(kind)) view->show();
}

bool zVXMainWindow::is_page_view_current() const {
    return current_view_ != nullptr && current_view_ == views_[static_cast<int>(zVXViewKind::page)];
}

bool zVXMainWindow::is_popup(const zVXViewBase* view) const {
    return view != nullptr &&
           (view == get_view(zVXViewKind::go_to) || view == get_view(zVXViewKind::ribbon) ||
            view == get_view(zVXViewKind::view_options));
}

const zVXChromeGeometry& zVXMainWindow::get_chrome_geometry() const {
    return chrome_ != nullptr ? chrome_->get_geometry() : no_geometry;
}

const zVXContentRect& zVXMainWindow::get_content_rect() const {
    return get_chrome_geometry().content;
}

const zVXPanelGeometry& zVXMainWindow::get_panel_geometry() const {
    return chrome_ != nullptr ? chrome_->get_panel_geometry() : no_panel;
}

void zVXMainWindow::get_page_tile_position(int page, int& x, int& y) const {
    x = y = 0;
    if (chrome_ == nullptr) return;
    if (zTile* tile = chrome_->get_page_tile(page)) tile->get_position(x, y);
}

void zVXMainWindow::get_page_tile_size(int page, int& width, int& height) const {
    width = height = 0;
    if (chrome_ == nullptr) return;
    if (zTile* tile = chrome_->get_page_tile(page)) tile->get_size(width, height);
}
