#pragma once
// zVXGotoView: the popup that rises out of the go-to button while a document is open. Its
// buttons go to the first page, the last page and the previous or next outline entry; its
// field takes a printed page number, which runs two behind the document's page (the covers
// are not numbered), so the field shows the page less 2 and Enter goes to the number plus 2.

#include "app/view_base.h"

class zEditLine;
class zVXButton;
class zVXMainWindow;

class zVXGotoView : public zVXPopupViewBase {
public:
    static constexpr int class_id = 18012;
    static constexpr int step = 80;
    static constexpr int full_extent = 140;

    explicit zVXGotoView(zVXMainWindow& main_window);
    zVXGotoView(const zVXGotoView&) = delete;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXGotoView - data in new_instance not allocated" (severity 3).
    zObjectBase* new_instance(int copy) const override;

    // The panel on the go-to button, as far open as the popup is; then the page view's layout.
    void layout() override;
    void on_extent_changed(int extent) override;
    // The field shows the page less 2 (a blank below 1), all selected, with the focus.
    void on_open() override;
    // The outline steps of the keyboard are this popup's buttons.
    bool run_command(zVXViewCommand command) override;

    // ---- the actions (sound, back to the page view at once, then the move)

    void first_page();
    void last_page();
    void previous_outline_entry();
    void next_outline_entry();
    // Enter in the field.
    void go_to_typed_page();

    zVXButton* get_first_button() const { return first_; }
    zVXButton* get_last_button() const { return last_; }
    zVXButton* get_previous_button() const { return previous_; }
    zVXButton* get_next_button() const { return next_; }
    zEditLine& get_page_field() const { return *field_; }

private:
    int panel_width() const;

    zVXButton* first_ = nullptr;
    zVXButton* last_ = nullptr;
    zVXButton* previous_ = nullptr;
    zVXButton* next_ = nullptr;
    zEditLine* field_ = nullptr;
};

// The main window's maker of the go-to popup (set_view_maker).
zVXViewBase* make_goto_popup(zVXMainWindow& main_window);
