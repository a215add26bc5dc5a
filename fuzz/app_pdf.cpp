// A PDF as the page gadget opens and shows it: opened and checked, its information entries and
// outline read, and its first page rendered through our output device at the size the gadget
// fits it into a small view, with a selection collected and hits marked, and text smoothed for
// half the inputs, so that every path of the device runs. A page is given a budget of operators so
// that one input stays quick.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "fuzz/app_fuzz_support.h"
#include "graphics/surface.h"
#include "pdfview/pdf_gadget.h"
#include "pdfview/pdf_library.h"
#include "pdfview/pdf_outline.h"
#include "pdfview/pdf_output_dev.h"

namespace {

constexpr int view_size = 160;
constexpr long long yields_per_page = 400;

class Owner : public zPDFDeviceOwner {
public:
    bool get_font_smoothing() const override { return smoothing != nullptr; }
    zSurfaceBase* get_smoothing_surface() override { return smoothing; }
    bool page_has_hits() const override { return true; }
    bool marks_hits() const override { return true; }
    bool match_highlight(const zString& text) override { return text.length() % 2 == 1; }
    bool is_collecting() const override { return true; }
    zRectangle get_selection() const override { return zRectangle(0, 0, view_size, view_size); }
    void append_text(const zString&, const zRectangle&) override { ++collected; }
    zSurfaceBase* smoothing = nullptr;
    long long collected = 0;
};

bool no_messages() {
    return false;
}

// The gadget's fit-page resolution for the view: the page takes one at the smallest zoom at
// most; the size is the file's, so it is worked out in doubles.
int fit_dpi(double width, double height) {
    const double pw = std::trunc(width), ph = std::trunc(height);
    if (!(pw > 0) || !(ph > 0)) return zPDF::min_dpi;
    const double dpi = std::trunc((view_size - 5) * 72.0 / std::max(pw, ph));
    return static_cast<int>(std::clamp<double>(dpi, zPDF::min_dpi, zPDF::max_dpi));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        app_fuzz::init_file_services();
        set_pdf_message_probe(&no_messages);
        return true;
    }();
    (void)once;
    const zString path(app_fuzz::put_file("issue.pdf", data, size).c_str());
    std::unique_ptr<zPDFDocument> document;
    try {
        document = zPDFDocument::open(path);
        zString value;
        for (const char* key : {"Title", "Subject", "CreationDate", "ModDate"})
            (void)document->info_string(key, &value);
        (void)zOutlineTree::read(*document);
    } catch (const zSimpleEx&) {
        return 0;
    }
    if (document->page_count() < 1) return 0;
    const int dpi = fit_dpi(document->page_width(1), document->page_height(1));
    app_fuzz::DepthSurface kit(app_fuzz::depths[size % 4], 8, 8);
    zMemorySurface target(kit, view_size, view_size);
    // The gadget's smoothing surface starts at the view's size and grows with the text.
    zMemorySurface smoothing(kit, view_size, 40);
    Owner owner;
    if (size % 8 >= 4) owner.smoothing = &smoothing;
    zPDFOutputDev device(&owner, &target, zColour(255, 255, 255));
    long long yields = 0;
    try {
        document->render_page(device, 1, dpi, [&] {
            if (++yields == yields_per_page) zPDFLibrary::latch("the page's budget is spent");
        });
    } catch (const zSimpleEx&) {
    }
    return 0;
}
