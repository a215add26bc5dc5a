#pragma once
// zMsPrintDialog: the system's print dialog. It asks for the printer, the page
// range and the copies, and hands out the printer surface for the chosen printer
// together with the paper size and the resolution.

#include <cstdint>
#include <memory>

#include "foundation/object.h"
#include "foundation/string.h"
#include "graphics/printer_surface.h"
#include "platform/dialogs.h"
#include "platform/print_job.h"

class zWindowCore;

// The paper of an old-numbered paper code in inches; 8.5 × 11 for an unknown code.
void paper_size_for_code(int code, float* width, float* height);

class zMsPrintDialog : public zObjectBase {
public:
    static constexpr int class_id = 343;

    // use_default: the default printer without showing the dialog.
    zMsPrintDialog(zWindowCore* owner, bool use_default, int from_page, int to_page, int min_page,
                   int max_page);
    zMsPrintDialog(const zMsPrintDialog&) = delete;
    zMsPrintDialog& operator=(const zMsPrintDialog&) = delete;
    ~zMsPrintDialog() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: refused (a dialog is not copied); other: a dialog for page 1 of 1.
    zObjectBase* new_instance(int copy) const override;

    // Shows the dialog once; the surface for the chosen printer, or null when the
    // user cancelled or no dialog could be shown. The dialog keeps it until
    // get_surface_new hands it out. Throws zSimpleEx "Error in
    // zMsPrintDialog::show_new. Can\nbe called only once." on a second call and
    // "Error: Unsuported printer" when the printer has no paper or no resolution.
    zMsPrinterSurface* show_new();
    // The surface made by show_new, once; the receiver owns it.
    std::unique_ptr<zMsPrinterSurface> get_surface_new();

    // After a successful dialog only; otherwise the outputs are untouched.
    void get_page_range(int* from, int* to, int* copies) const;
    bool is_all_pages() const;
    void get_resolution(std::int16_t* print_quality, std::int16_t* y_resolution) const;
    void get_paper_size(float* width, float* height) const;
    bool has_succeeded() const { return succeeded_ != 0; }

    static int get_instance_count() { return instance_count_; }

private:
    vxp::PrintDialogRequest request_;
    vxp::PrintSettings settings_;
    std::uint8_t succeeded_ = 0;
    std::uint8_t surface_handed_out_ = 0;
    bool shown_ = false;
    std::unique_ptr<zMsPrinterSurface> surface_;
    std::int16_t print_quality_ = 0;
    std::int16_t y_resolution_ = 0;
    float paper_width_ = 8.5f;
    float paper_height_ = 11.0f;

    static inline int instance_count_ = 0;
};
