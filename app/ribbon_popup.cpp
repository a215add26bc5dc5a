/*
 * Slides a group of labels and a name field across a fixed panel and turns the name typed there
 * into a bookmark. The constructor builds the panel and its content, layout() fills the texts, and
 * on_extent_changed() shifts the content as the popup opens or closes. Enter runs add_bookmark(),
 * which takes the page from the page view's gadget and the issue title from the search engine,
 * then hands an article to the bookmark view. Page and document are read afresh at each layout and
 * each Enter, so the popup keeps no copy that could go stale.
 */
#include "app/ribbon_popup.h"

#include <memory>

#include "app/application.h"
#include "app/bookmark_view.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/popup_pieces.h"
#include "app/skin.h"
#include "archive/article.h"
#include "archive/search_engine.h"
#include "archive/search_index.h"
#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "foundation/values.h"
#include "gadgets/edit_line.h"
#include "graphics/font.h"
#include "pdfview/pdf_gadget.h"
#include "ui/draw_group.h"
#include "ui/picture.h"

VX_REGISTER_CLASS(18014, 18013);

namespace {

// The index knows a document by the path the page gadget shows.
class zGadgetDocument : public zVXDocumentSource {
public:
    explicit zGadgetDocument(const zPDF& gadget) : gadget_(gadget) {}
    bool get_document_path(zString& out) const override {
        // Without an open document the caller's string is left untouched.
        if (!gadget_.is_open()) return false;
        out = gadget_.get_document_path();
        return true;
    }

private:
    // Held by reference, so the gadget must outlive this adapter; add_bookmark() uses it only as a
    // temporary within one call.
    const zPDF& gadget_;
};

zText* add_label(zDrawGroup& group, int x) {
    auto* text =
        new zText(zString(), x, 3, zColour(255, 255, 255), zFont(zString("Times New Roman"), 10));
    group.add_child(text);
    return text;
}

int channel(double fraction) {
    // The cast drops the fraction: 0.5 gives 127.5 and so 127, while 1.0 gives the full 255.
    return static_cast<int>(fraction * 255);
}

}  // namespace

zColour colour_from_fractions(double red, double green, double blue) {
    return zColour(channel(red), channel(green), channel(blue));
}

zVXRibbonView::zVXRibbonView(zVXMainWindow& main_window)
    : zVXPopupViewBase(main_window, step, full_extent) {
    auto* panel = new zViewport(0, 0, full_extent, panel_height);
    set_panel(panel);
    content_ = new zDrawGroup(-full_extent, 0);
    panel->add_child(content_);
    static const zColour magenta(255, 0, 255);
    // A missing picture is tolerated: the labels and the field are still built, only without a
    // background.
    if (zPicture* background = load_pak_picture(zString("newbkmark.bmp"), &magenta)) {
        content_->add_child(background);
        set_background(background);
    }
    issue_ = add_label(*content_, 192);
    page_ = add_label(*content_, 248);
    date_ = add_label(*content_, 303);
    name_ = add_popup_field(*content_, 1024, 39, 3, 120, 10, 10, false, true,
                            [this] { add_bookmark(); });
}

zString zVXRibbonView::get_class_name() const {
    return zString("zVXRibbonView");
}

zObjectBase* zVXRibbonView::new_instance(int) const {
    throw zSimpleEx(zString("zVXRibbonView - data in new_instance not allocated"), 3);
}

void zVXRibbonView::layout() {
    zVXMainWindow& window = get_main_window();
    name_->set_text(zString());
    zVXPDFView* page = window.get_page_view();
    const bool open = page != nullptr && page->has_document();
    issue_->set_text(page != nullptr ? page->get_issue_label() : zString());
    // Page 3 shows as 1 and page 2 as 0. Page 1 gives -1, the same value as no document, and the
    // label is then a blank.
    const int printed = open ? page->get_gadget()->get_current_page() - 2 : -1;
    page_->set_text(printed >= 0 ? zString(16, "%d", printed) : zString(" "));
    date_->set_text(zTime().to_string());
    const zVXContentRect& content = window.get_content_rect();
    get_panel()->set_position(content.centre_x, content.top + 5);
    // Until the first step the content waits left of the panel, out of sight.
    content_->set_position(get_extent() - full_extent, 0);
    lay_out_page_view(*this);
}

void zVXRibbonView::on_extent_changed(int extent) {
    // The content's right edge follows the extent: at 160 it stands at -220, so its last 160
    // pixels show; at 380 it stands at 0 and fills the panel.
    content_->set_position(extent - full_extent, 0);
}

void zVXRibbonView::on_open() {
    name_->set_text(zString());
    name_->clear_undo();
    name_->set_keyboard_focus(true);
}

void zVXRibbonView::add_bookmark() {
    const zString name = name_->get_text();
    if (name.is_empty()) return;
    zVellixArchive::play_sound(zVXSound::click);
    zVXMainWindow& window = get_main_window();
    zVXPDFView* page = window.get_page_view();
    // Null when the window has no bookmark view or one of another type. Nothing is added then, but
    // the popup still closes.
    auto* bookmarks = dynamic_cast<zVXBookmarkView*>(window.get_bookmark_view());
    if (page != nullptr && page->has_document() && bookmarks != nullptr) {
        const zPDF& gadget = *page->get_gadget();
        // The fallback title stays unless the engine exists and finds an issue for the open
        // document.
        zString title(manual_title);
        const zVXSearchEngine* engine = zVellixArchive::get_search_engine();
        if (engine != nullptr) {
            if (const zVXMappedIssue* issue =
                    engine->find_issue_of_document(zGadgetDocument(gadget)))
                issue->issue_long_title(title);
        }
        auto article = std::make_unique<zVXArticle>(name, title, gadget.get_current_page(),
                                                    zTime().to_string(), 0);
        try {
            // release() gives up the article before the call begins, so nothing here deletes it,
            // even when add_bookmark() throws.
            bookmarks->add_bookmark(article.release());
        } catch (const zExceptionBase& failure) {
            // The bookmark is in the tree; only the save failed, and the user is told.
            failure.report(error_reporter());
        }
    }
    // Reached after a failed save too, so a reported error does not leave the popup open.
    dismiss();
}

zVXViewBase* make_ribbon_popup(zVXMainWindow& main_window) {
    return new zVXRibbonView(main_window);
}
