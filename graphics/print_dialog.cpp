/*
 * Shows the print dialog once and turns the answer into a printer surface, a paper size and a
 * resolution. The constructor packs the page limits into a request; show_new passes it to the
 * platform, builds a print job from the answer, checks the printer and then stores the results.
 * Until that has succeeded, the getters answer their starting values or leave the outputs alone.
 * The dialog holds the surface until get_surface_new moves it to the caller, so show_new has to
 * come first.
 */
#include "graphics/print_dialog.h"

#include <limits>
#include <new>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "windows/window_core.h"

// Registered under the window core, as the dialog always was, though it owns no
// window of its own here.
VX_REGISTER_CLASS(343, 21);

namespace {

// Sizes are in inches, width first, so code 4 with 17 × 11 is a sheet wider than it is high.
struct PaperSize {
    int code;
    float width;
    float height;
};

// Searched from the front, so a code belongs here once; two codes may share a size, as 8 and 67
// do.
constexpr PaperSize paper_sizes[] = {
    {3, 11.0f, 17.0f},        {17, 11.0f, 17.0f},       {4, 17.0f, 11.0f},
    {5, 8.5f, 14.0f},         {6, 5.5f, 8.5f},          {7, 7.25f, 10.5f},
    {8, 11.6929f, 16.5354f},  {67, 11.6929f, 16.5354f}, {9, 8.2677f, 11.6929f},
    {10, 8.2677f, 11.6929f},  {55, 8.2677f, 11.6929f},  {11, 5.8268f, 8.2677f},
    {61, 5.8268f, 8.2677f},   {12, 9.8425f, 13.937f},   {13, 7.1653f, 10.1181f},
    {62, 7.1653f, 10.1181f},  {14, 8.5f, 13.0f},        {41, 8.5f, 13.0f},
    {15, 8.4646f, 10.8267f},  {16, 10.0f, 14.0f},       {19, 3.875f, 8.875f},
    {20, 4.125f, 9.5f},       {21, 4.5f, 10.375f},      {22, 4.0f, 11.0f},
    {23, 5.0f, 11.5f},        {27, 4.3307f, 8.6614f},   {28, 6.3779f, 9.0157f},
    {29, 12.7559f, 18.0315f}, {30, 9.0157f, 12.7559f},  {31, 4.4882f, 6.3779f},
    {32, 4.4882f, 9.0157f},   {33, 9.8425f, 13.8976f},  {42, 9.8425f, 13.8976f},
    {34, 6.9291f, 9.8425f},   {35, 6.9291f, 4.9212f},   {36, 4.3307f, 9.0551f},
    {37, 3.875f, 7.5f},       {38, 5.625f, 6.5f},       {39, 14.875f, 11.0f},
    {40, 8.5f, 12.0f},        {43, 3.937f, 5.8268f},    {44, 9.0f, 11.0f},
    {45, 10.0f, 11.0f},       {46, 15.0f, 11.0f},       {47, 8.6614f, 8.6614f},
    {52, 11.69f, 18.0f},      {53, 9.27f, 12.69f},      {54, 8.0f, 11.0f},
    {56, 9.0f, 12.0f},        {57, 8.937f, 14.0157f},   {58, 12.0078f, 19.1732f},
    {59, 8.5f, 12.69f},       {60, 8.2677f, 12.9921f},  {63, 12.6771f, 17.5196f},
    {68, 12.6771f, 17.5196f}, {64, 6.8504f, 9.252f},    {65, 7.9134f, 10.5118f},
    {66, 16.5354f, 23.3858f},
};

// The resolutions are handed out as 16-bit values: 600 passes, while 0 and 40000 are refused
// before show_new narrows them.
bool fits_int16(int value) {
    return value > 0 && value <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

// Both pointers are written without a check and must not be null. Code 9 gives 8.2677 × 11.6929;
// code 1 is not in the table and falls through to 8.5 × 11.
void paper_size_for_code(int code, float* width, float* height) {
    for (const PaperSize& paper : paper_sizes) {
        if (paper.code == code) {
            *width = paper.width;
            *height = paper.height;
            return;
        }
    }
    *width = 8.5f;
    *height = 11.0f;
}

zMsPrintDialog::zMsPrintDialog(zWindowCore* owner, bool use_default, int from_page, int to_page,
                               int min_page, int max_page) {
    // The page limits are passed on as given; nothing here checks that they are in order.
    request_.from_page = from_page;
    request_.to_page = to_page;
    request_.min_page = min_page;
    request_.max_page = max_page;
    request_.use_default = use_default;
    request_.owner = owner != nullptr ? owner->get_window() : vxp::null_window;
    // Copying is deleted, so this constructor and the destructor keep the count balanced.
    ++instance_count_;
}

zMsPrintDialog::~zMsPrintDialog() {
    --instance_count_;
}

zString zMsPrintDialog::get_class_name() const {
    return zString("zMsPrintDialog");
}

zObjectBase* zMsPrintDialog::new_instance(int) const {
    zObjectBase* made = new (std::nothrow) zMsPrintDialog(nullptr, false, 1, 1, 1, 1);
    if (made == nullptr) throw_new_instance_not_allocated("zMsPrintDialog");
    return made;
}

zMsPrinterSurface* zMsPrintDialog::show_new() {
    if (shown_) throw zSimpleEx("Error in zMsPrintDialog::show_new. Can\nbe called only once.", 3);
    // Set before the dialog appears, so a cancelled attempt uses up the one call as well.
    shown_ = true;
    const vxp::PrintDialogAnswer answer = vxp::show_print_dialog(request_);
    if (answer.outcome != vxp::DialogOutcome::chosen) return nullptr;
    std::unique_ptr<vxp::PrintJob> job = vxp::make_print_job(answer.settings, nullptr);
    if (!job) return nullptr;
    auto surface = std::make_unique<zMsPrinterSurface>(std::move(job));
    // The surface goes with the exception: nothing stays behind for a refused printer.
    const vxp::PrintSettings& chosen = answer.settings;
    // Paper code 0 stands for a paper described by its own size, which must then be positive;
    // another code gets its size from the table or the fallback.
    if (!fits_int16(chosen.resolution_x) || !fits_int16(chosen.resolution_y) ||
        (chosen.paper_code == 0 && (chosen.paper_width <= 0 || chosen.paper_height <= 0))) {
        throw zSimpleEx("Error: Unsuported printer", 3);
    }
    // The results are stored after the last check that throws, so a refused printer leaves the
    // getters at their starting values.
    settings_ = chosen;
    print_quality_ = static_cast<std::int16_t>(chosen.resolution_x);
    y_resolution_ = static_cast<std::int16_t>(chosen.resolution_y);
    if (chosen.paper_code != 0) {
        paper_size_for_code(chosen.paper_code, &paper_width_, &paper_height_);
    } else {
        // A paper without an old code keeps its own size.
        paper_width_ = static_cast<float>(chosen.paper_width);
        paper_height_ = static_cast<float>(chosen.paper_height);
    }
    succeeded_ = 1;
    surface_ = std::move(surface);
    // The pointer is borrowed: the dialog owns the surface, and after get_surface_new the receiver
    // does.
    return surface_.get();
}

std::unique_ptr<zMsPrinterSurface> zMsPrintDialog::get_surface_new() {
    if (surface_handed_out_ != 0) {
        throw zSimpleEx(
            "Error in zMsPrintDialog::get_surface_new. Can\nbe called only once per "
            "instanciation.",
            3);
    }
    // Marked even when there is no surface, so a call that answers null counts as the one call.
    surface_handed_out_ = 1;
    return std::move(surface_);
}

void zMsPrintDialog::get_page_range(int* from, int* to, int* copies) const {
    if (succeeded_ == 0) return;
    *from = settings_.from_page;
    *to = settings_.to_page;
    *copies = settings_.copies;
}

// Answers true until a dialog has succeeded, whatever the settings hold.
bool zMsPrintDialog::is_all_pages() const {
    return succeeded_ == 0 || settings_.all_pages;
}

// Gives 0 and 0 until a dialog has succeeded.
void zMsPrintDialog::get_resolution(std::int16_t* print_quality, std::int16_t* y_resolution) const {
    *print_quality = print_quality_;
    *y_resolution = y_resolution_;
}

void zMsPrintDialog::get_paper_size(float* width, float* height) const {
    *width = paper_width_;
    *height = paper_height_;
}
