#include "app/page_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/archive_prompt.h"
#include "app/chrome_geometry.h"
#include "app/keyboard.h"
#include "app/main_window.h"
#include "app/options.h"
#include "archive/article.h"
#include "archive/issue_numbers.h"
#include "foundation/class_registry.h"
#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "graphics/font.h"
#include "pdfview/pdf_gadget.h"
#include "platform/file_system.h"
#include "system/application.h"
#include "ui/mouse.h"

VX_REGISTER_CLASS(18007, 18009);

namespace {

constexpr int wait_cursor = 32514;
// Frames around the pages and images.
constexpr int page_style = zPDF::style_frame | zPDF::style_images;

// A stored relative path as a relative path of ours: '\' separates. Empty when it would leave
// the archive (absolute, or with a ".." component).
std::string relative_form(const zString& stored) {
    std::string path = stored.c_str();
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || path.front() == '/') return std::string();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return std::string();
        start = end + 1;
    }
    return path;
}

std::string join(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    std::string joined = directory;
    for (char& c : joined)
        if (c == '\\') c = '/';
    if (joined.back() != '/') joined += '/';
    return joined + name;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The existing file for archive + relative: exactly, else with each component matched without
// regard to case (optical discs change the case of names). Empty when there is none.
std::string find_issue_file(const std::string& archive, const std::string& relative) {
    if (relative.empty()) return std::string();
    const std::string exact = join(archive, relative);
    if (vxp::fs::exists(exact) && !vxp::fs::is_directory(exact)) return exact;
    std::string at = archive.empty() ? std::string(".") : join(archive, "");
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        std::vector<vxp::fs::DirectoryEntry> entries;
        if (!vxp::fs::list_directory(at, entries)) return std::string();
        const vxp::fs::DirectoryEntry* found = nullptr;
        for (const vxp::fs::DirectoryEntry& entry : entries)
            if (same_ignoring_case(entry.name, part)) {
                found = &entry;
                break;
            }
        if (found == nullptr) return std::string();
        at = join(at, found->name);
    }
    return vxp::fs::is_directory(at) ? std::string() : at;
}

zVXOptions* settings() {
    return zVellixArchive::get_options();
}

}  // namespace

zVXPDFView::zVXPDFView(zVXMainWindow& main_window)
    : zVXViewBase(main_window),
      page_label_(zString(), 0, 0, zColour(0, 0, 0),
                  zFont(zString("Times New Roman"), 12, z_fw_bold)) {
    gadget_ = new zPDF(0, 0, 100, 100, vx_font_smoothing != 0, zColour(178, 178, 178),
                       zColour(255, 255, 255));
    gadget_->set_on_activate(new zMethod(this, &zVXPDFView::set_tool_cursor_now));
    gadget_->set_press_callback(new zMethod(this, &zVXPDFView::hand_down));
    gadget_->set_release_callback(new zMethod(this, &zVXPDFView::hand_up));
    gadget_->set_style(page_style);
    gadget_->set_display_mode(zPDF::facing_pages);
}

zVXPDFView::~zVXPDFView() {
    try {
        if (gadget_ != nullptr && gadget_->is_open() && settings() != nullptr) {
            settings()->set_number("LastPage", gadget_->get_current_page());
            settings()->set_number("ZoomDPI", gadget_->get_dpi());
            settings()->set_number("Display", gadget_->get_display_mode());
        }
        hide();
    } catch (...) {
        report_caught_exception();
    }
    if (gadget_ != nullptr) delete gadget_->set_on_activate(nullptr);
    delete gadget_;
    delete location_prompt_;
}

zString zVXPDFView::get_class_name() const {
    return zString("zVXPDFView");
}

zObjectBase* zVXPDFView::new_instance(int) const {
    throw zSimpleEx(zString("zVXPDFView - data in new_instance not allocated"), 3);
}

void zVXPDFView::show() {
    zVXMainWindow& window = get_main_window();
    if (has_document() || resuming_) {
        if (window.get_current_view() == this && shown_) return;
        zVXViewBase* current = window.get_current_view();
        if (current != nullptr && current != this) current->hide();
        window.set_current_view(this);
        if (!shown_) {
            window.add_drawable(&page_label_);
            window.add_drawable(gadget_);
            shown_ = true;
        }
        layout();
        return;
    }
    zVXViewBase* browse = window.get_browse_view();
    if (browse == nullptr) return;
    if (window.get_current_view() == browse) window.set_current_view(this);
    browse->show();
}

void zVXPDFView::layout() {
    zVXMainWindow& window = get_main_window();
    const zVXChromeGeometry& book = window.get_chrome_geometry();
    page_label_.set_position(book.right - 36, book.top + 1);
    int x = 0, y = 0, width = 0, height = 0;
    window.get_page_tile_position(left_page, x, y);
    window.get_page_tile_size(left_page, width, height);
    gadget_->set_position(x + 2, y + 2);
    gadget_->set_size(2 * width + 17, height - 4);
}

void zVXPDFView::hide() {
    if (!shown_) return;
    zVXMainWindow& window = get_main_window();
    window.remove_drawable(&page_label_);
    window.remove_drawable(gadget_);
    shown_ = false;
}

void zVXPDFView::close() {}

bool zVXPDFView::open_issue_record(const zVXIssue& issue, int page) {
    if (gadget_ == nullptr || issue.document.is_empty()) return false;
    if (!check_file(issue.document, issue.cd_number)) return false;
    open_document(issue.document, page, issue.cd_number);
    return true;
}

bool zVXPDFView::check_file(const zString& relative_path, int cd_number) {
    return vx_locate_issue_file(get_main_window(), location_prompt_, this, relative_path,
                                cd_number);
}

void zVXPDFView::open_document(const zString& relative_path, int page, int cd_number) {
    const std::string file =
        find_issue_file(zVellixArchive::get_archive_path().c_str(), relative_form(relative_path));
    if (file.empty())
        throw zSimpleEx(
            zString(512, "The issue file \"%s\" is not in the archive.", relative_path.c_str()), 3);
    zCursorPush busy(wait_cursor, 1);
    zVellixArchive::play_sound(zVXSound::open_issue);
    gadget_->open_document(zString(file.c_str()), page);
    if (zVXOptions* options = settings()) {
        options->set_text("LastDoc", relative_path);
        options->set_number("LastPage", gadget_->get_current_page());
        options->set_number("LastVolume", cd_number);
        options->set_text("VellixPath", zVellixArchive::get_archive_path());
        options->save();
    }
    issue_number_label(issue_label_, gadget_->get_issue_number());
    update_page_label();
}

bool zVXPDFView::has_document() const {
    return gadget_ != nullptr && gadget_->is_open();
}

bool zVXPDFView::resume() {
    zVXOptions* options = settings();
    if (options == nullptr) return false;
    int page = options->get_number("LastPage");
    const int volume = options->get_number("LastVolume");
    const zString last = options->get_text("LastDoc");
    const int zoom = options->get_number("ZoomDPI");
    const int display = options->get_number("Display");
    // A last document gone since the previous run is no reason to ask for a disc at start-up.
    if (last == "NuLl" ||
        find_issue_file(zVellixArchive::get_archive_path().c_str(), relative_form(last)).empty())
        return false;
    resuming_ = true;
    try {
        show();
        open_document(last, page < 0 ? 1 : page, volume);
    } catch (...) {
        resuming_ = false;
        throw;
    }
    resuming_ = false;
    // A damaged file gives what the gadget can show; 0 is the value of a file that never held
    // a zoom, which keeps the gadget's own.
    if (zoom > 0)
        gadget_->set_zoom_dpi(
            std::clamp(zoom, static_cast<int>(zPDF::min_dpi), static_cast<int>(zPDF::max_dpi)));
    if (display == zPDF::single_page || display == zPDF::facing_pages)
        gadget_->set_display_mode(display);
    update_page_label();
    return true;
}

void zVXPDFView::previous_page() {
    if (get_main_window().get_current_view() != this || !has_document()) return;
    zVellixArchive::play_sound(zVXSound::page_back);
    const int page = gadget_->get_current_page();
    if (page <= 1) return;
    const bool facing = gadget_->get_display_mode() == zPDF::facing_pages;
    const int target = facing && page > 1 ? page - 2 : page - 1;
    gadget_->go_to_page(target < 1 ? 1 : target);
    update_page_label();
}

void zVXPDFView::next_page() {
    if (get_main_window().get_current_view() != this || !has_document()) return;
    zVellixArchive::play_sound(zVXSound::page_forward);
    const int page = gadget_->get_current_page();
    if (page >= gadget_->get_page_count()) return;
    const bool facing = gadget_->get_display_mode() == zPDF::facing_pages;
    gadget_->go_to_page(facing ? page + 2 : page + 1);
    update_page_label();
}

void zVXPDFView::go_to_page(int page) {
    if (!has_document()) return;
    gadget_->go_to_page(page);
    update_page_label();
}

void zVXPDFView::previous_outline_entry() {
    if (!has_document() || gadget_->get_outline() == nullptr) return;
    const zOutlineTree* outline = gadget_->get_outline();
    for (int p = gadget_->get_current_page() - 1; p >= 1; --p) {
        if (outline->find_page(p) != nullptr) {
            gadget_->go_to_page(p);
            update_page_label();
            return;
        }
    }
}

void zVXPDFView::next_outline_entry() {
    if (!has_document() || gadget_->get_outline() == nullptr) return;
    const zOutlineTree* outline = gadget_->get_outline();
    for (int p = gadget_->get_current_page() + 1; p <= gadget_->get_page_count(); ++p) {
        if (outline->find_page(p) != nullptr) {
            gadget_->go_to_page(p);
            update_page_label();
            return;
        }
    }
}

void zVXPDFView::update_page_label() {
    if (!has_document()) {
        page_label_.set_text(zString());
        return;
    }
    const zUInt32 n = static_cast<zUInt32>(gadget_->get_current_page());
    const zUInt32 k = gadget_->get_issue_number();
    const char* label = issue_label_.c_str();
    if (k > 13 && k < vx_sister_base) {
        if (n == 1)
            page_label_.set_text(zString(16, "%s p i", label));
        else if (n == 2)
            page_label_.set_text(zString(16, "%s p ii", label));
        else
            page_label_.set_text(zString(16, "%s p%u", label, n - 2));
        return;
    }
    page_label_.set_text(zString(16, "%s p%u", label, n));
}

void zVXPDFView::pan(int dx, int dy) {
    if (has_document()) gadget_->pan_by(dx, dy);
}

void zVXPDFView::zoom_by(double factor) {
    if (has_document()) gadget_->set_zoom_dpi(static_cast<int>(factor * gadget_->get_dpi()));
}

void zVXPDFView::set_tool_cursor_now() {
    if (gadget_ != nullptr) set_tool_cursor(gadget_->get_tool());
}

void zVXPDFView::hand_down() {
    set_hand_cursor(false);
}

void zVXPDFView::hand_up() {
    set_hand_cursor(true);
}
