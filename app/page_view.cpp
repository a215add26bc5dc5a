/*
 * Shows the pages of one issue at a time in a zPDF gadget laid over both page tiles, and moves
 * through pages, outline entries and neighbouring issues. Requests to open an issue meet in
 * open_issue_record: check_file finds the file, asking the user when it is missing, and
 * open_document loads it, then updates the remembered settings and the page label. The gadget
 * holds the current page, so moves go to it first and the label is then rebuilt from its answer.
 * show needs an open document or a running resume; otherwise it hands over to the browse view.
 */
#include "app/page_view.h"

#include <algorithm>
#include <utility>

#include "app/application.h"
#include "app/archive_prompt.h"
#include "app/chrome.h"
#include "app/chrome_geometry.h"
#include "app/issue_files.h"
#include "app/keyboard.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/page_printing.h"
#include "app/skin.h"
#include "archive/article.h"
#include "archive/issue_numbers.h"
#include "archive/search_engine.h"
#include "foundation/class_registry.h"
#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "graphics/font.h"
#include "system/application.h"
#include "ui/mouse.h"

VX_REGISTER_CLASS(18007, 18009);

namespace {

// Frames around the pages and images.
constexpr int page_style = zPDF::style_frame | zPDF::style_images;

// One maker for the whole program, held in a function-local static so that it exists by the first
// use, whatever the order in which other statics are built.
zVXLocationPromptMaker& location_prompt_maker() {
    static zVXLocationPromptMaker maker;
    return maker;
}

// Can be null, so every use in the code below tests the options before reading or writing them.
zVXOptions* settings() {
    return zVellixArchive::get_options();
}

// The program's own prompt: the archive-location dialog, run modally over the main window. A
// new archive path is kept in the settings at once, whether or not the file is then found.
class zVXArchivePrompt final : public zVXLocationPrompt {
public:
    explicit zVXArchivePrompt(zVXPDFView& owner) : owner_(owner) {}
    bool ask(const zString& message, const zString& missing_file) override {
        // The dialog is made at the first question and used again for later ones, with only the
        // message and the file name replaced.
        if (!dialog_) {
            dialog_ = std::make_unique<zVXArchiveLocationDialog>(owner_.get_main_window(), message,
                                                                 &owner_, missing_file);
        } else {
            dialog_->set_message(message);
            dialog_->set_missing_file(missing_file);
        }
        // Taken before the dialog runs, because the dialog can change the archive path itself;
        // comparing afterwards tells whether there is anything to save.
        const zString before = zVellixArchive::get_archive_path();
        dialog_->show();
        // Any result but 1 means the user gave up: the caller stops looking, and the path is not
        // written to the settings here.
        if (dialog_->run_modal() != 1) return false;
        const zString after = zVellixArchive::get_archive_path();
        zVXOptions* options = settings();
        if (!(after == before) && options != nullptr) {
            options->set_text("VellixPath", after);
            options->save();
        }
        return true;
    }

private:
    zVXPDFView& owner_;
    std::unique_ptr<zVXArchiveLocationDialog> dialog_;
};

}  // namespace

// Returns the maker that was in force, so a caller can put it back later. An empty maker brings
// back the program's own dialog. A view that has already made its prompt keeps it, since
// check_file consults the maker only when it has none.
zVXLocationPromptMaker set_location_prompt_maker(zVXLocationPromptMaker maker) {
    return std::exchange(location_prompt_maker(), std::move(maker));
}

zVXPDFView::zVXPDFView(zVXMainWindow& main_window)
    : zVXViewBase(main_window),
      page_label_(zString(), 0, 0, zColour(0, 0, 0),
                  zFont(zString("Times New Roman"), 12, z_fw_bold)) {
    // The 100 by 100 size is a placeholder until layout runs. The view owns the gadget and deletes
    // it in its destructor.
    gadget_ = new zPDF(0, 0, 100, 100, vx_font_smoothing != 0, zColour(178, 178, 178),
                       zColour(255, 255, 255));
    gadget_->set_on_activate(new zMethod(this, &zVXPDFView::set_tool_cursor_now));
    gadget_->set_press_callback(new zMethod(this, &zVXPDFView::hand_down));
    gadget_->set_release_callback(new zMethod(this, &zVXPDFView::hand_up));
    gadget_->set_style(page_style);
    gadget_->set_display_mode(zPDF::facing_pages);
    gadget_->set_hit_source(this);
    // Printing holds a reference to the gadget, so it must be destroyed before the gadget is. The
    // layout callback captures this view and places the gadget again at the end of a print.
    printing_ = std::make_unique<zVXPagePrinting>(main_window.as_window(), *gadget_);
    printing_->set_layout([this] { layout(); });
}

zVXPDFView::~zVXPDFView() {
    try {
        // Without an open document the values of the last session stay as they are. The document
        // name and CD number need no update here, as open_document stored them.
        if (gadget_ != nullptr && gadget_->is_open() && settings() != nullptr) {
            settings()->set_number("LastPage", gadget_->get_current_page());
            settings()->set_number("ZoomDPI", gadget_->get_dpi());
            settings()->set_number("Display", gadget_->get_display_mode());
        }
        // Takes the label and the gadget off the window before they are destroyed, since the
        // window would otherwise keep pointers to them. A failure up to this point is reported,
        // and the clean-up below still runs.
        hide();
    } catch (...) {
        report_caught_exception();
    }
    printing_.reset();
    if (gadget_ != nullptr) {
        // The setter hands back the callback that was installed, and it is deleted here. The hit
        // source is cleared as well, so the gadget does not refer to the view while it is being
        // deleted.
        delete gadget_->set_on_activate(nullptr);
        gadget_->set_hit_source(nullptr);
    }
    delete gadget_;
    location_prompt_.reset();
}

zString zVXPDFView::get_class_name() const {
    return zString("zVXPDFView");
}

// This view cannot be copied through the object factory: every call throws, whatever the argument.
zObjectBase* zVXPDFView::new_instance(int) const {
    throw zSimpleEx(zString("zVXPDFView - data in new_instance not allocated"), 3);
}

void zVXPDFView::show() {
    zVXMainWindow& window = get_main_window();
    // resuming_ lets the view come up before its document is open; resume sets it just for that
    // time.
    if (has_document() || resuming_) {
        // Both conditions are needed: hide clears shown_ but leaves the window's current view
        // alone, so a view that is current yet hidden must still be put back.
        if (window.get_current_view() == this && shown_) return;
        zVXViewBase* current = window.get_current_view();
        if (current != nullptr && current != this) current->hide();
        window.set_current_view(this);
        if (!shown_) {
            window.add_drawable(&page_label_);
            window.add_drawable(gadget_);
            // The page-turning corners stand inside the page tiles: they stay above the pages.
            if (zVXChrome* chrome = window.get_chrome()) {
                for (zVXButton* corner : {chrome->get_previous_corner(), chrome->get_next_corner()})
                    if (corner != nullptr && window.remove_drawable(corner) != nullptr)
                        window.add_drawable(corner);
            }
            shown_ = true;
        }
        layout();
        return;
    }
    zVXViewBase* browse = window.get_browse_view();
    if (browse == nullptr) return;
    // With no document the browse view takes over. If it is already the current view, this one is
    // made current first, so that browse->show() does not find itself current.
    if (window.get_current_view() == browse) window.set_current_view(this);
    browse->show();
}

// One gadget spans both pages: only the left tile is measured and its width is doubled. A left
// tile at 50, 40 of 400 by 600 puts the gadget at 52, 42 with a size of 817 by 596.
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

// The document stays open in the gadget, so a later show brings back the same page. A second call
// does nothing.
void zVXPDFView::hide() {
    if (!shown_) return;
    zVXMainWindow& window = get_main_window();
    window.remove_drawable(&page_label_);
    window.remove_drawable(gadget_);
    shown_ = false;
}

// Has no effect: the document stays open and the drawables stay on the window.
void zVXPDFView::close() {}

// False means nothing was opened and the document shown before is still there: the record names no
// document, or the file was not found and the user gave up. A failure while loading arrives as an
// exception instead.
bool zVXPDFView::open_issue_record(const zVXIssue& issue, int page) {
    if (gadget_ == nullptr || issue.document.is_empty()) return false;
    if (!check_file(issue.document, issue.cd_number)) return false;
    open_document(issue.document, page, issue.cd_number);
    return true;
}

// Builds a record with only the two fields that opening reads, the document name and the CD
// number; the rest stay empty.
bool zVXPDFView::open_mapped_issue(const zVXMappedIssue& issue, int page) {
    zString document;
    issue.issue_pdf_file_name(document);
    const zVXIssue record(zString(), static_cast<int>(issue.issue_cd_number()), document, zString(),
                          nullptr);
    return open_issue_record(record, page);
}

bool zVXPDFView::check_file(const zString& relative_path, int cd_number) {
    zVXIssueFile file =
        vx_find_issue_file(zVellixArchive::get_archive_path(), relative_path, cd_number);
    // Asks and looks again until the file turns up or the user gives up. If the first search fails
    // and the user puts in the CD and accepts, the second search finds the file and the loop ends.
    // A state that is neither missing nor found also ends it, without a question, and the answer
    // is false.
    while (file.state == zVXIssueFileState::missing) {
        if (!location_prompt_) {
            if (const zVXLocationPromptMaker& maker = location_prompt_maker())
                location_prompt_ = maker(*this, file.path);
            else
                location_prompt_ = std::make_unique<zVXArchivePrompt>(*this);
            // A maker may decline by returning null; the file then counts as not found.
            if (!location_prompt_) return false;
        }
        if (!location_prompt_->ask(vx_insert_cd_message(file.cd_number), file.path)) return false;
        // Okay: the CD was put in, or the prompt changed the archive path.
        file = vx_find_issue_file(zVellixArchive::get_archive_path(), relative_path, cd_number);
    }
    return file.is_found();
}

// Does not ask for a missing file but throws, so callers that want the prompt go through
// open_issue_record. The gadget loads first: if that throws, document_, cd_number_ and the
// settings still describe the earlier issue.
void zVXPDFView::open_document(const zString& relative_path, int page, int cd_number) {
    const zVXIssueFile file =
        vx_find_issue_file(zVellixArchive::get_archive_path(), relative_path, cd_number);
    if (!file.is_found())
        throw zSimpleEx(
            zString(512, "The issue file \"%s\" is not in the archive.", relative_path.c_str()), 3);
    zCursorPush busy(wait_cursor, 1);
    zVellixArchive::play_sound(zVXSound::open_issue);
    gadget_->open_document(file.path, page);
    document_ = relative_path;
    cd_number_ = cd_number;
    if (zVXOptions* options = settings()) {
        options->set_text("LastDoc", relative_path);
        // The page is read back from the gadget rather than taken from the argument, which can be
        // a request such as last_page instead of a real page number.
        options->set_number("LastPage", gadget_->get_current_page());
        options->set_number("LastVolume", cd_number);
        options->set_text("VellixPath", zVellixArchive::get_archive_path());
        options->save();
    }
    // The label text must be ready before update_page_label, which builds on it.
    issue_number_label(issue_label_, gadget_->get_issue_number());
    update_page_label();
}

bool zVXPDFView::has_document() const {
    return gadget_ != nullptr && gadget_->is_open();
}

bool zVXPDFView::resume() {
    zVXOptions* options = settings();
    if (options == nullptr) return false;
    // A name from the settings file that is absolute or climbs out of the archive reads as none.
    const zVXResumeSettings last = zVXResumeSettings::read(*options);
    if (!last.has_document()) return false;
    // Tested here without a prompt, so a missing CD makes resume answer false instead of opening a
    // dialog.
    if (!vx_find_issue_file(zVellixArchive::get_archive_path(), last.document, last.cd_number)
             .is_found())
        return false;
    resuming_ = true;
    try {
        show();
        const zVXIssue record(zString(), last.cd_number, last.document, zString(), nullptr);
        open_issue_record(record, last.page);
    } catch (...) {
        // Left set, the flag would let show bring up a page view without a document.
        resuming_ = false;
        throw;
    }
    resuming_ = false;
    // Zoom and display mode are applied once the document is open. If no zoom was stored, the one
    // in force after opening stays.
    if (last.zoom_dpi) gadget_->set_zoom_dpi(*last.zoom_dpi);
    gadget_->set_display_mode(last.display);
    return true;
}

// The order of issues is built at the first need and then kept: from the search engine if there is
// one, else from the browse tree, else empty. Null means that there is no issue on that side, and
// the callers then stay on their page.
const zVXOrderedIssue* zVXPDFView::neighbour(bool next) {
    if (!order_) {
        if (const zVXSearchEngine* engine = zVellixArchive::get_search_engine())
            order_.emplace(*engine);
        else if (const zDynamicArray* tree = get_main_window().get_browse_tree())
            order_ = zVXArchiveOrder::from_browse_tree(*tree);
        else
            order_.emplace();
    }
    const zUInt32 number = gadget_->get_issue_number();
    return next ? order_->next(number) : order_->previous(number);
}

bool zVXPDFView::open_ordered(const zVXOrderedIssue& issue, int page) {
    const zVXIssue record(zString(), issue.cd_number, issue.document, zString(), nullptr);
    return open_issue_record(record, page);
}

// The sound comes before the document test, so it is heard even when no page turns. From page 1
// the step leads to the end of the previous issue; if the user gives up on its CD, the current
// issue stays.
void zVXPDFView::previous_page() {
    if (get_main_window().get_current_view() != this) return;
    zVellixArchive::play_sound(zVXSound::page_back);
    if (!has_document()) return;
    const int page = gadget_->get_current_page();
    if (page <= 1) {
        if (const zVXOrderedIssue* previous = neighbour(false)) open_ordered(*previous, last_page);
        return;
    }
    const bool facing = gadget_->get_display_mode() == zPDF::facing_pages;
    // Facing pages move by two: page 5 goes to 3, and page 2 would give 0 and is raised to 1. In
    // the other modes page 5 goes to 4.
    const int target = facing ? page - 2 : page - 1;
    gadget_->go_to_page(target < 1 ? 1 : target);
    update_page_label();
}

void zVXPDFView::next_page() {
    if (get_main_window().get_current_view() != this) return;
    zVellixArchive::play_sound(zVXSound::page_forward);
    if (!has_document()) return;
    const int page = gadget_->get_current_page();
    // On the last page the step leads to page 1 of the next issue. Before that, page 4 goes to 6
    // with facing pages and to 5 otherwise.
    if (page >= gadget_->get_page_count()) {
        if (const zVXOrderedIssue* next = neighbour(true)) open_ordered(*next, 1);
        return;
    }
    const bool facing = gadget_->get_display_mode() == zPDF::facing_pages;
    gadget_->go_to_page(facing ? page + 2 : page + 1);
    update_page_label();
}

// The number is passed on unchecked; the label then shows the page the gadget reports, not the one
// asked for.
void zVXPDFView::go_to_page(int page) {
    if (!has_document()) return;
    gadget_->go_to_page(page);
    update_page_label();
}

// Walks back page by page from the one before the current until an outline entry is found. With
// entries on pages 1, 4 and 9, page 6 leads to 4 and page 4 to 1. Without an earlier entry the
// page stays.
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

// The same walk forwards, up to and including the last page: with entries on 1, 4 and 9, page 6
// leads to 9, and from 9 nothing happens.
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
    // In this range of issues the first two pages count as i and ii, so page 3 is labelled p1 and
    // page 10 is p8. Pages 1 and 2 must be handled first, because n - 2 is unsigned and would wrap
    // for page 1. Other issues, number 13 among them, show the page number unchanged.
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

// The result is cut to a whole number, so zooming in and out again can end lower: 90 dpi times
// 1.25 gives 112, and 112 times 0.8 gives 89.
void zVXPDFView::zoom_by(double factor) {
    if (has_document()) gadget_->set_zoom_dpi(static_cast<int>(factor * gadget_->get_dpi()));
}

void zVXPDFView::print() {
    if (!has_document()) return;
    const zVXOptions* options = settings();
    // Images are printed only if the setting is exactly "on"; without settings they are left out.
    printing_->print(options != nullptr && options->get_text("PrintImages") == "on");
}

bool zVXPDFView::marks_searches() const {
    return vx_mark_searches != 0;
}

// Without a search engine no page counts as having hits, and match_highlight below likewise
// answers false.
bool zVXPDFView::page_has_hits(zUInt32 issue_number, zUInt32 page) const {
    const zVXSearchEngine* engine = zVellixArchive::get_search_engine();
    return engine != nullptr && engine->page_has_hits(issue_number, page);
}

bool zVXPDFView::match_highlight(const zString& text) {
    zVXSearchEngine* engine = zVellixArchive::get_search_engine();
    return engine != nullptr && engine->match_highlight(text);
}

void zVXPDFView::set_tool_cursor_now() {
    if (gadget_ != nullptr) set_tool_cursor(gadget_->get_tool());
}

// Installed as the gadget's press callback; hand_up, the release callback, sets the flag back to
// true.
void zVXPDFView::hand_down() {
    set_hand_cursor(false);
}

void zVXPDFView::hand_up() {
    set_hand_cursor(true);
}
