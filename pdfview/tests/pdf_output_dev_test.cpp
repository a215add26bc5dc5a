#include "pdfview/pdf_output_dev.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "pdfview/tests/device_test_support.h"

namespace {

using device_test::colour_at;
using device_test::count_colour;
using device_test::count_ink;
using device_test::describe;
using device_test::Owner;
using device_test::paper;
using device_test::same;
using pdf_test::DepthSurface;

// A device and its target, for one document.
struct Page {
    Page(const std::filesystem::path& path, Owner* owner = nullptr, int bits = 32)
        : doc(device_test::open(path)), bits_(bits), owner_(owner) {}

    // Renders the page; the target has the page's size at the resolution.
    zSurfaceBase& render(int page, double dpi) {
        const int rotation = doc->page_rotation(page);
        double w = doc->page_width(page), h = doc->page_height(page);
        if (rotation == 90 || rotation == 270) std::swap(w, h);
        width = device_test::page_pixels(w, dpi);
        height = device_test::page_pixels(h, dpi);
        if (!target) {
            kit = std::make_unique<DepthSurface>(bits_, 8, 8);
            target =
                std::make_unique<zMemorySurface>(*kit, std::max(width, 1), std::max(height, 1));
            device = std::make_unique<zPDFOutputDev>(owner_, target.get(), paper);
        }
        doc->render_page(*device, page, dpi);
        return *device->get_page_surface();
    }

    std::unique_ptr<zPDFDocument> doc;
    std::unique_ptr<DepthSurface> kit;
    std::unique_ptr<zMemorySurface> target;
    std::unique_ptr<zPDFOutputDev> device;
    int width = 0, height = 0;

private:
    int bits_;
    Owner* owner_;
};

TEST(PDFOutputDev, WritesTheTestDocumentsForAPerson) {
    for (const char* name :
         {"vector-paths.pdf", "text-operators.pdf", "many-fonts.pdf", "inline-images.pdf",
          "two-filters.pdf", "large-jpegs.pdf", "rotated.pdf"}) {
        SCOPED_TRACE(name);
        Page p(device_test::test_document(name));
        for (int page = 1; page <= p.doc->page_count(); ++page) {
            zSurfaceBase* rendered = nullptr;
            try {
                rendered = &p.render(page, 72);
            } catch (const zSimpleEx& e) {
                ADD_FAILURE() << e.get_message().c_str();
                continue;
            }
            zSurfaceBase& s = *rendered;
            device_test::write_png(std::string(name) + "-" + std::to_string(page) + ".png", s,
                                   p.width, p.height);
        }
    }
}

}  // namespace
