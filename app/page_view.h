#pragma once
// zVXPDFView: the page view. It shows the open issue document across both pages of the book
// through the page gadget, with a page label above it, and pages, jumps and zooms within it.

#include "app/view_base.h"
#include "foundation/string.h"
#include "ui/text.h"

class zPDF;
class zVXArchiveLocationDialog;
class zVXIssue;

class zVXPDFView : public zVXViewBase {
public:
    static constexpr int class_id = 18007;
    // Past any document's end: the gadget clamps it to the last page.
    static constexpr int last_page = 9999999;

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
    // path, or when the file is missing.
    bool open_issue_record(const zVXIssue& issue, int page);
    // True when archive path + relative path exists; while it does not, the archive-location
    // prompt asks for the CD or a new archive path.
    bool check_file(const zString& relative_path, int cd_number);
    // Opens and records the document as the last one read; the gadget's errors travel out.
    void open_document(const zString& relative_path, int page, int cd_number);
    // The last document of the previous run; false when there is none to open.
    bool resume();

    // ---- moving within the document (only while this view is current)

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

    bool is_shown() const { return shown_; }
    bool has_document() const;
    zPDF* get_gadget() const { return gadget_; }
    zText& get_page_label() { return page_label_; }
    const zString& get_issue_label() const { return issue_label_; }

private:
    void set_tool_cursor_now();
    void hand_down();
    void hand_up();

    zText page_label_;
    zString issue_label_;
    bool shown_ = false;
    bool resuming_ = false;
    zPDF* gadget_ = nullptr;
    // Made at the first missing file, reused for the later ones.
    zVXArchiveLocationDialog* location_prompt_ = nullptr;
};
