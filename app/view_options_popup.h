#pragma once
// zVXViewView: the popup that rises out of the view-options button while a document is open.
// It switches the page gadget between single and facing pages, fits the page to the width or
// the height, asks for printing, and takes a zoom in percent.

#include <functional>

#include "app/view_base.h"

class zEditLine;
class zVXButton;
class zVXMainWindow;
class zVXPDFView;

class zVXViewView : public zVXPopupViewBase {
public:
    static constexpr int class_id = 18011;
    static constexpr int step = 80;
    static constexpr int full_extent = 140;
    // The zoom factor typed in percent goes no further.
    static constexpr double max_zoom = 2.0;

    explicit zVXViewView(zVXMainWindow& main_window);
    zVXViewView(const zVXViewView&) = delete;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Throws "zVXViewView - data in new_instance not allocated" (severity 3).
    zObjectBase* new_instance(int copy) const override;

    // The panel on the view-options button, as far open as the popup is; then the page view's.
    void layout() override;
    void on_extent_changed(int extent) override;
    // The field shows the zoom in percent, all selected, with the focus.
    void on_open() override;
    // The display, fit and print keys are this popup's buttons.
    bool run_command(zVXViewCommand command) override;

    // ---- the actions (click, the work, back to the page view at once)

    void single_page();
    void facing_pages();
    void fit_width();
    void fit_height();
    void print();
    // Enter in the zoom field.
    void zoom_to_typed_percent();

    // Replaces what printing runs on the page view (tests); unset, the page view prints.
    using zVXPrintRequest = std::function<void(zVXPDFView& page)>;
    static zVXPrintRequest set_print_request(zVXPrintRequest request);

    zVXButton* get_single_button() const { return single_; }
    zVXButton* get_facing_button() const { return facing_; }
    zVXButton* get_fit_width_button() const { return fit_width_; }
    zVXButton* get_fit_height_button() const { return fit_height_; }
    zVXButton* get_print_button() const { return print_; }
    zEditLine& get_zoom_field() const { return *field_; }

private:
    int panel_width() const;
    // Click, the work on the gadget of an open document, labels, back to the page view.
    void act(const std::function<void(zVXPDFView& page)>& work);

    zVXButton* single_ = nullptr;
    zVXButton* facing_ = nullptr;
    zVXButton* fit_width_ = nullptr;
    zVXButton* fit_height_ = nullptr;
    zVXButton* print_ = nullptr;
    zEditLine* field_ = nullptr;
};

// The main window's maker of the view-options popup (set_view_maker).
zVXViewBase* make_view_options_popup(zVXMainWindow& main_window);
