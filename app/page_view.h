#pragma once
// zVXPDFView: the page view. It shows the open issue document across both pages of the book
// through the page gadget, with a page label above it. Every way of reaching a page ends here:
// it finds the issue's file under the archive path (asking for the CD or a new archive path while
// the file is missing), opens it, remembers it as the last document, labels the pages, pages
// across issue boundaries in the archive's reading order and steps through the outline.
//
// The archive-location dialog and the printing live in their own files; the view drives them
// through zVXLocationPrompt (which tests may replace) and zVXPagePrinting.

#include <functional>
#include <memory>
#include <optional>

#include "app/archive_order.h"
#include "app/view_base.h"
#include "foundation/string.h"
#include "pdfview/pdf_gadget.h"
#include "ui/text.h"

class zPDF;
class zVXIssue;
class zVXMappedIssue;
class zVXPDFView;
class zVXPagePrinting;
class zVXSearchEngine;

// The archive-location prompt as the page view drives it: made on the first missing file, kept
// until the view is destroyed, asked again for every later one.
class zVXLocationPrompt {
public:
    virtual ~zVXLocationPrompt() = default;
    // Puts the message in, shows the prompt and runs it modally: true for Okay (the archive path
    // may have changed meanwhile), false for Cancel.
    virtual bool ask(const zString& message, const zString& missing_file) = 0;
};

// Makes the prompt for the view, with the full path of the first missing file; null means a
// missing file is given up at once. Without a maker the view runs the archive-location dialog
// (zVXArchiveLocationDialog). Answers the previous maker.
using zVXLocationPromptMaker =
    std::function<std::unique_ptr<zVXLocationPrompt>(zVXPDFView& owner, const zString& path)>;
zVXLocationPromptMaker set_location_prompt_maker(zVXLocationPromptMaker maker);

class zVXPDFView : public zVXViewBase, private zPDFHitSource {
public:
    static constexpr int class_id = 18007;
    // Past any document's end: the gadget clamps it to the last page.
    static constexpr int last_page = 9999999;
    static constexpr int wait_cursor = 32514;

    explicit zVXPDFView(zVXMainWindow& main_window);
    zVXPDFView(const zVXPDFView&) = delete;
    // Keeps the page, zoom and display mode in the settings while a document is open.
    ~zVXPDFView() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXPDFView - data in new_instance not allocated" (severity 3): one gadget, one view.
    zObjectBase* new_instance(int copy) const override;

    // With a document open (or while a resume runs): becomes current and adds the label and the
    // gadget. Without one: the browse view is shown instead.
    void show() override;
    // Label at (R - 36, T + 1); gadget over both page tiles.
    void layout() override;
    void hide() override;
    void close() override;

    // ---- documents

    // The record's document under the archive path at the page; false without a gadget or a
    // path, or when the user gives up on a missing file.
    bool open_issue_record(const zVXIssue& issue, int page);
    // File name and CD by the issue's number, then as open_issue_record.
    bool open_mapped_issue(const zVXMappedIssue& issue, int page);
    // True once archive path + relative path exists; while it does not, the location prompt
    // asks for the CD (or a new archive path) until the user cancels. A name that may not be
    // looked up (absolute, or with "..") fails without asking.
    bool check_file(const zString& relative_path, int cd_number);
    // Opens and records the document as the last one read; the gadget's errors travel out.
    void open_document(const zString& relative_path, int page, int cd_number);
    // The last document of the previous run; false when there is none to open.
    bool resume();

    // ---- moving within the document and across issues (paging only while this view is current)

    void previous_page();
    void next_page();
    // Clamped by the gadget.
    void go_to_page(int page);
    void previous_outline_entry();
    void next_outline_entry();
    void update_page_label();

    // ---- the keys' pass-through to the gadget (only with a document open)

    void pan(int dx, int dy);
    // The resolution times the factor, truncated (the gadget clamps it).
    void zoom_by(double factor);

    // The view-options popup's print action: the print dialog, then the pages, with images while
    // "PrintImages" is on.
    void print();
    zVXPagePrinting* get_printing() const { return printing_.get(); }

    bool is_shown() const { return shown_; }
    bool has_document() const;
    zPDF* get_gadget() const { return gadget_; }
    zText& get_page_label() { return page_label_; }
    const zString& get_issue_label() const { return issue_label_; }
    zVXLocationPrompt* get_location_prompt() const { return location_prompt_.get(); }
    // The relative path and CD of the open document, as opened.
    const zString& get_document() const { return document_; }
    int get_cd_number() const { return cd_number_; }

private:
    // zPDFHitSource: the search engine's current result, while MarkSearches is on.
    bool marks_searches() const override;
    bool page_has_hits(zUInt32 issue_number, zUInt32 page) const override;
    bool match_highlight(const zString& text) override;

    // The issue before or after the open one; null at either end or for the manual.
    const zVXOrderedIssue* neighbour(bool next);
    bool open_ordered(const zVXOrderedIssue& issue, int page);
    void set_tool_cursor_now();
    void hand_down();
    void hand_up();

    zText page_label_;
    zString issue_label_;
    bool shown_ = false;
    bool resuming_ = false;
    std::unique_ptr<zVXLocationPrompt> location_prompt_;
    zPDF* gadget_ = nullptr;
    std::unique_ptr<zVXPagePrinting> printing_;
    // Built on the first step across an issue boundary: from the search index when there is
    // one, else from the browse tree.
    std::optional<zVXArchiveOrder> order_;
    zString document_;
    int cd_number_ = 0;
};
