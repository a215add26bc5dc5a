// Pages printed through the print dialog's printer surface into a PDF file,
// read back with the rasteriser of the printing tests and compared with the
// same pages drawn on a memory surface.

#include <Object.h>
//
#include <GfxState.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/print_dialog.h"
#include "graphics/printer_surface.h"
#include "graphics/tests/pdf_raster.h"
#include "pdfview/pdf_output_dev.h"
#include "pdfview/tests/device_test_support.h"
#include "pdfview/tests/scripted_printing.h"
#include "platform/dialogs.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/temp_directory.h"

namespace {

using print_test::Rasterised;

using pdf_test::ScriptedDialogs;

// One page of a PDF file, rasterised without antialiasing.
bool rasterise_page(const std::string& pdf, int page, int dpi, Rasterised& out) {
    const display_test::ProgramResult r = display_test::run_program(
        {"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
         std::to_string(page), "-singlefile", "-aa", "no", "-aaVector", "no", pdf});
    int maxval = 0, header = 0;
    if (r.status != 0 || std::sscanf(r.out.c_str(), "P6 %d %d %d%n", &out.width, &out.height,
                                     &maxval, &header) != 3) {
        return false;
    }
    const std::size_t begin = static_cast<std::size_t>(header) + 1;
    if (r.out.size() - begin != static_cast<std::size_t>(out.width) * out.height * 3) return false;
    out.rgb.assign(r.out.begin() + static_cast<long>(begin), r.out.end());
    return true;
}

int pdf_pages(const std::string& pdf) {
    const display_test::ProgramResult r = display_test::run_program({"pdfinfo", pdf});
    const std::size_t at = r.out.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 6);
}

double printed_grey(const Rasterised& r, int x, int y) {
    const unsigned char* p = &r.rgb[(static_cast<std::size_t>(y) * r.width + x) * 3];
    return (p[0] + p[1] + p[2]) / 3.0;
}

// Red, or red spread over a neighbour where the rasteriser places the
// picture half a pixel off.
bool printed_red(const Rasterised& r, int x, int y) {
    const unsigned c = r.at(x, y);
    return (c >> 16) == 0xFF && ((c >> 8) & 0xFF) == (c & 0xFF);
}

// Mean and worst difference of the 8 × 8 block means of a printed page and a
// page drawn in memory, in grey levels.
struct BlockDifference {
    double worst = 0, mean = 0;
};

BlockDifference block_difference(const Rasterised& printed, zSurfaceBase& memory) {
    BlockDifference out;
    double total = 0;
    long blocks = 0;
    for (int by = 0; by + 8 <= printed.height; by += 8)
        for (int bx = 0; bx + 8 <= printed.width; bx += 8) {
            double a = 0, b = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    a += printed_grey(printed, x, y);
                    b += device_test::grey_at(memory, x, y);
                }
            const double d = std::fabs(a - b) / 64;
            out.worst = std::max(out.worst, d);
            total += d;
            ++blocks;
        }
    out.mean = blocks ? total / blocks : 0;
    return out;
}

long printed_ink(const Rasterised& r) {
    long ink = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) ink += printed_grey(r, x, y) < 128;
    return ink;
}

// A device that notes the boxes of the images it is given.
class ImageBoxes : public zPDFOutputDev {
public:
    using zPDFOutputDev::zPDFOutputDev;
    void drawImage(GfxState* state, Object* ref, Stream* stream, int width, int height,
                   GfxImageColorMap* map, bool interpolate, const int* mask,
                   bool inline_image) override {
        boxes.push_back(image_box(state->getCTM()));
        zPDFOutputDev::drawImage(state, ref, stream, width, height, map, interpolate, mask,
                                 inline_image);
    }
    std::vector<Box> boxes;
};

struct DrawnPage {
    std::unique_ptr<zSurfaceBase> surface;
    std::vector<zPDFImageDev::Box> images;
    bool text = false;  // a visible text layer
};

// The page drawn by the device on a memory surface at 72 dpi.
DrawnPage draw_in_memory(zPDFDocument& doc, int page, bool images) {
    pdf_test::DepthSurface kit(32, 8, 8);
    zMemorySurface target(kit, 612, 792);
    ImageBoxes device(nullptr, &target, device_test::paper);
    device.set_draw_images(images);
    doc.render_page(device, page, 72);
    DrawnPage out;
    out.surface = std::make_unique<zMemorySurface>(kit, 612, 792);
    out.surface->transcribe(*device.get_page_surface(), 0, 0);
    out.images = device.boxes;
    out.text = device.get_text_items().length() > 0;
    return out;
}

// The pages from..to printed through the printer surface into the file.
void print_pages(zPDFDocument& doc, const std::string& pdf, int from, int to, bool images,
                 zPDFDeviceOwner* owner = nullptr) {
    ScriptedDialogs dialogs;
    std::unique_ptr<zMsPrinterSurface> printer =
        dialogs.print_to_file(pdf, from, to, doc.page_count());
    ASSERT_TRUE(printer);
    ASSERT_EQ(printer->get_width(), 612);
    zPDFOutputDev device(owner, printer.get(), device_test::paper);
    device.set_draw_images(images);
    printer->begin_pages();
    for (int page = from; page <= to; ++page) doc.render_page(device, page, 72);
    EXPECT_TRUE(printer->end_pages());
}

TEST(PDFPrint, APrintedRangeMatchesThePagesDrawnInMemory) {
    // Two pages in a row with an invisible text layer, one with a picture.
    std::unique_ptr<zPDFDocument> doc;
    int from = 0;
    for (const auto& path : device_test::issue_documents()) {
        doc = device_test::open(path);
        std::vector<DrawnPage> pages;
        for (int page = 1; page <= doc->page_count(); ++page)
            pages.push_back(draw_in_memory(*doc, page, true));
        for (int page = 1; page < doc->page_count() && !from; ++page) {
            const DrawnPage& a = pages[static_cast<std::size_t>(page - 1)];
            const DrawnPage& b = pages[static_cast<std::size_t>(page)];
            if (!a.text && !b.text && a.images.size() + b.images.size() > 2) from = page;
        }
        if (from) break;
    }
    ASSERT_GT(from, 0) << "no two pages of scans and a picture in a row";
    const int to = from + 1;
    vxp_test::TempDirectory folder("vx-pdf-print");
    for (bool images : {true, false}) {
        SCOPED_TRACE(images ? "with images" : "without images");
        const std::string pdf = folder.file(images ? "with.pdf" : "without.pdf");
        print_pages(*doc, pdf, from, to, images);
        ASSERT_EQ(pdf_pages(pdf), to - from + 1);
        int blank_checked = 0;
        for (int page = from; page <= to; ++page) {
            SCOPED_TRACE(page);
            Rasterised printed;
            ASSERT_TRUE(rasterise_page(pdf, page - from + 1, 72, printed));
            ASSERT_EQ(printed.width, 612);
            ASSERT_EQ(printed.height, 792);
            const DrawnPage drawn = draw_in_memory(*doc, page, images);
            zSurfaceBase& memory = *drawn.surface;
            // The printed picture is the page's pixels one for one, but the
            // rasteriser may place it half a pixel off: a column of pixels of
            // full contrast moves in or out of a block, 8 × 255 / 64 levels.
            const BlockDifference d = block_difference(printed, memory);
            EXPECT_LE(d.worst, 8 * 255 / 64.0);
            EXPECT_LT(d.mean, 3.0);
            if (images) continue;
            // Without images every image's box is blank inside its outline
            // (the red outlines of the boxes inside it aside).
            ASSERT_FALSE(drawn.images.empty());
            for (const zPDFImageDev::Box& box : drawn.images) {
                long dark = 0;
                for (int y = std::max(box.y + 2, 0); y < std::min(box.y + box.height - 2, 792); ++y)
                    for (int x = std::max(box.x + 2, 0); x < std::min(box.x + box.width - 2, 612);
                         ++x)
                        dark += printed_grey(printed, x, y) < 250 && !printed_red(printed, x, y);
                EXPECT_EQ(dark, 0)
                    << box.x << "," << box.y << " " << box.width << "x" << box.height;
                ++blank_checked;
            }
        }
        if (!images) {
            EXPECT_GE(blank_checked, 3);
        }
    }
}

TEST(PDFPrint, TextPrintsWithFontSmoothingOnAsWithoutIt) {
    // The gadget's smoothing surface is made from its window, never from the
    // printer.
    pdf_test::DepthSurface window(32, 8, 8);
    zMemorySurface smoothing(window, 300, 60);
    device_test::Owner owner;
    owner.smoothing = true;
    owner.smoothing_surface = &smoothing;
    auto doc = device_test::open(device_test::test_document("text-operators.pdf"));
    ASSERT_TRUE(doc);
    const DrawnPage drawn = draw_in_memory(*doc, 1, true);
    ASSERT_TRUE(drawn.text);

    vxp_test::TempDirectory folder("vx-pdf-print");
    const std::string pdf = folder.file("smoothed.pdf");
    ASSERT_NO_FATAL_FAILURE(print_pages(*doc, pdf, 1, 1, true, &owner));
    ASSERT_EQ(pdf_pages(pdf), 1);
    Rasterised printed;
    ASSERT_TRUE(rasterise_page(pdf, 1, 72, printed));
    ASSERT_EQ(printed.width, 612);
    ASSERT_EQ(printed.height, 792);
    // The printer's pixels are the page's drawn without smoothing, up to the
    // rasteriser's half-pixel placement.
    long ink = 0;
    for (int y = 0; y < 792; ++y)
        for (int x = 0; x < 612; ++x) ink += device_test::grey_at(*drawn.surface, x, y) < 128;
    ASSERT_GT(ink, 500);
    EXPECT_GT(printed_ink(printed), ink * 3 / 4);
    const BlockDifference d = block_difference(printed, *drawn.surface);
    EXPECT_LE(d.worst, 8 * 255 / 64.0);
    EXPECT_LT(d.mean, 1.0);
}

TEST(PDFPrint, ARangeLeftOpenIsDropped) {
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    auto doc = device_test::open(documents[0]);
    vxp_test::TempDirectory folder("vx-pdf-print");
    const std::string pdf = folder.file("open.pdf");
    {
        ScriptedDialogs dialogs;
        std::unique_ptr<zMsPrinterSurface> printer = dialogs.print_to_file(pdf, 1, 1, 1);
        ASSERT_TRUE(printer);
        zPDFOutputDev device(nullptr, printer.get(), device_test::paper);
        printer->begin_pages();
        doc->render_page(device, 1, 72);
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_FALSE(std::filesystem::exists(pdf + ".partial"));
}

}  // namespace
