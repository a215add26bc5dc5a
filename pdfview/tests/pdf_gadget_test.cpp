// The page gadget in a headless window: fit and zoom tables, facing pages,
// quarter-turned pages, rendering only on change, panning limits, the hits
// label, printing, and a gadget deleted while it renders. A window of facing
// sample pages is left in the build tree as page_gadget.png.

#include "pdfview/pdf_gadget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "gadgets/tests/gadget_harness.h"
#include "graphics/print_dialog.h"
#include "graphics/printer_surface.h"
#include "pdfview/pdf_library.h"
#include "pdfview/tests/device_test_support.h"
#include "pdfview/tests/pdf_test_support.h"
#include "pdfview/tests/scripted_printing.h"
#include "platform/dialogs.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/temp_directory.h"

namespace {

// The gadget's background and paper colours. They differ, so a single pixel tells whether it lies
// on a page or beside one.
const zColour grey(178, 178, 178);
const zColour white(255, 255, 255);

// A source of search hits that the test controls through its public fields. It ignores the first
// argument of page_has_hits, so the answer depends on the page number alone.
class Hits : public zPDFHitSource {
public:
    bool marks_searches() const override { return marking; }
    bool page_has_hits(zUInt32, zUInt32 page) const override { return pages.count(page) > 0; }
    bool match_highlight(const zString&) override { return false; }
    bool marking = true;
    std::set<zUInt32> pages;
};

// Puts gadgets into the harness window, so that frames, mouse input and pixels go through a real
// window. The helpers below open documents and compare pixels in the window's own packed format.
class PDFGadget : public gadget_test::GadgetHarness {
protected:
    // A gadget over the whole window, in the window's tree.
    zPDF* make(const std::filesystem::path& path, int page = 1) {
        zPDF* pdf = add(new zPDF(0, 0, window_width, window_height, false, grey, white));
        pdf->open_document(zString(path.c_str()), page);
        return pdf;
    }
    static std::filesystem::path six_pages() {
        return device_test::test_document("nested-outline.pdf");
    }
    // Packs the colour before comparing, so the checks hold at whatever depth the window has.
    bool is(std::uint32_t pixel, const zColour& colour) const { return pixel == packed(colour); }
};

// The usable size is the gadget's less 5 pixels, and results are truncated and then kept within 7
// to 144. Fitting the page takes the smaller of both directions: at 100 × 100, 95 * 72 / 792 gives
// 8 and 95 * 72 / 612 gives 11, so 8. With facing pages the width counts twice: 995 * 72 / 1224 =
// 58.
TEST_F(PDFGadget, FitModesTable) {
    // Letter pages: 612 × 792 points.
    struct Case {
        int mode, display, width, height, dpi;
    } cases[] = {
        {zPDF::fit_page, zPDF::single_page, 1000, 800, 72},    // trunc(795 × 72 / 792)
        {zPDF::fit_width, zPDF::single_page, 1000, 800, 117},  // trunc(995 × 72 / 612)
        {zPDF::fit_height, zPDF::single_page, 1000, 800, 72},
        {zPDF::fit_width, zPDF::facing_pages, 1000, 800, 58},  // twice the page width
        {zPDF::fit_page, zPDF::facing_pages, 1000, 800, 58},
        {zPDF::fit_page, zPDF::single_page, 100, 100, 8},
        {zPDF::fit_page, zPDF::single_page, 20, 20, 7},       // clamped up
        {zPDF::fit_width, zPDF::single_page, 4000, 20, 144},  // clamped down
        {zPDF::fit_height, zPDF::single_page, 3, 3, 7},       // a negative share
    };
    zPDF* pdf = make(six_pages());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.display) + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        pdf->set_display_mode(c.display);
        pdf->set_size(c.width, c.height);
        // No row expects 50, so a matching result can only come from the fit mode set next.
        pdf->set_zoom_dpi(50);
        pdf->set_fit_mode(c.mode);
        EXPECT_EQ(pdf->get_dpi(), c.dpi);
        EXPECT_EQ(pdf->get_fit_mode(), c.mode);
        // A new size applies the mode again.
        pdf->set_size(c.width * 2, c.height * 2);
        // Clamped rows are left out, because doubling the window need not move them: 40 × 40 still
        // works out at 3 and stays at 7, and 144 cannot rise.
        if (c.dpi > 7 && c.dpi < 144) {
            EXPECT_GT(pdf->get_dpi(), c.dpi);
        }
    }
}

TEST_F(PDFGadget, ZoomIsClampedToWholeResolutions) {
    zPDF* pdf = make(six_pages());
    struct Case {
        double factor;
        int dpi;
    } cases[] = {{10.0, 144}, {1.0, 72}, {0.5, 36}, {0.999, 71}, {0.01, 7}};
    // The factor is multiplied by 72 and truncated, not rounded: 0.999 gives 71.9 and so 71.
    // Results outside 7 to 144 take the nearer limit, as 10.0 does with 720.
    for (const Case& c : cases) {
        pdf->set_zoom(c.factor);
        EXPECT_EQ(pdf->get_dpi(), c.dpi) << c.factor;
    }
    pdf->set_zoom_dpi(5);
    EXPECT_EQ(pdf->get_dpi(), 7);
    pdf->set_zoom_dpi(500);
    EXPECT_EQ(pdf->get_dpi(), 144);
}

TEST_F(PDFGadget, APageOfNoSizeLeavesTheFitAlone) {
    // Half a point each way: the truncated size is 0.
    pdf_test::TempFile file(pdf_test::one_page_pdf(0.5, 0.5, nullptr, ""));
    // The document does open; only its page size is unusable as a divisor.
    zPDF* pdf = make(file.path());
    ASSERT_TRUE(pdf->is_open());
    pdf->set_zoom_dpi(50);
    for (int mode : {zPDF::fit_page, zPDF::fit_width, zPDF::fit_height}) {
        pdf->set_fit_mode(mode);
        EXPECT_EQ(pdf->get_dpi(), 50);
        // The mode is not kept either, so a later change of size has no fit to apply again.
        EXPECT_EQ(pdf->get_fit_mode(), zPDF::fit_none);
    }
    // There is nothing to compare here; drawing a page of no size simply has to finish.
    draw_frame();
}

TEST_F(PDFGadget, APageWiderThanAnyWholeNumberFitsAtTheSmallestZoom) {
    // Written by hand: the generator's numbers stop short of it.
    mkarchive::PdfWriter w;
    // Numbers are reserved in the order in which the texts below refer to them: 2 0 R is the page
    // tree, 3 0 R the page and 4 0 R its content. Changing this order would break those
    // references.
    const std::uint32_t catalog = w.reserve(), pages = w.reserve(), page = w.reserve(),
                        content = w.reserve();
    w.object(catalog, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(pages, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The width of 10^19 points is beyond even a signed 64-bit integer, so the fit has to be
    // worked out and limited before any conversion to a whole number.
    w.object(page,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10000000000000000000 792] "
             "/Resources << >> /Contents 4 0 R >>");
    w.stream_object(content, "", "");
    pdf_test::TempFile file(w.finish(catalog, 0));
    zPDF* pdf = make(file.path());
    ASSERT_TRUE(pdf->is_open());
    pdf->set_size(1000, 800);
    const struct {
        // Both modes that use the width come out near 0 and are raised to 7. Fitting the height
        // ignores the width and gives 795 * 72 / 792, so 72.
        int mode, dpi;
    } cases[] = {{zPDF::fit_page, 7}, {zPDF::fit_width, 7}, {zPDF::fit_height, 72}};
    for (const auto& c : cases) {
        pdf->set_zoom_dpi(50);
        pdf->set_fit_mode(c.mode);
        EXPECT_EQ(pdf->get_dpi(), c.dpi) << c.mode;
        EXPECT_EQ(pdf->get_fit_mode(), c.mode);
    }
}

TEST_F(PDFGadget, PagingIsLimitedToTheDocument) {
    zPDF* pdf = make(six_pages(), 9);
    // Asking for page 9 of 6 opens the last page instead of failing.
    EXPECT_EQ(pdf->get_current_page(), 6);
    EXPECT_EQ(pdf->get_page_count(), 6);
    draw_frame();
    const long long renders = pdf->render_count();
    // Staying on the current page returns false and, as the count shows, costs no render.
    EXPECT_FALSE(pdf->go_to_page(6));
    draw_frame();
    EXPECT_EQ(pdf->render_count(), renders);
    // Page 0 is raised to 1. The answer is true because the page did change from 6.
    EXPECT_TRUE(pdf->go_to_page(0));
    EXPECT_EQ(pdf->get_current_page(), 1);
    for (int page = 2; page <= 6; ++page) {
        EXPECT_TRUE(pdf->go_to_page(page));
        draw_frame();
        EXPECT_EQ(pdf->get_left_page(), page);
    }
    // The same path only moves to the page.
    pdf->open_document(zString(six_pages().c_str()), 3);
    // Page 3 here, after the loop ended on page 6, shows that the requested page is taken even
    // though the document is already open.
    EXPECT_EQ(pdf->get_current_page(), 3);
}

TEST_F(PDFGadget, QuarterTurnedPagesSwapTheirSize) {
    const auto path = device_test::test_document("rotated.pdf");
    zPDF* pdf = make(path);
    // 36 dpi is half a pixel to the point, so the expected pixel sizes below are half the sizes in
    // points; the tolerance of 1 allows for rounding.
    pdf->set_zoom_dpi(36);
    struct Case {
        int page;
        double width, height;
    } cases[] = {{1, 612, 792}, {2, 792, 612}, {3, 792, 612}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        pdf->go_to_page(c.page);
        EXPECT_EQ(pdf->get_page_width_points(), c.width);
        EXPECT_EQ(pdf->get_page_height_points(), c.height);
        draw_frame();
        EXPECT_NEAR(pdf->get_page_width_pixels(), c.width / 2, 1);
        EXPECT_NEAR(pdf->get_page_height_pixels(), c.height / 2, 1);
        // Fit width of a wide page uses its long edge.
        pdf->set_size(1000, 1000);
        pdf->set_fit_mode(zPDF::fit_width);
        // An upright page gives 995 * 72 / 612 = 117 and a turned one 995 * 72 / 792 = 90, so
        // using the unturned width would be noticed.
        EXPECT_EQ(pdf->get_dpi(), static_cast<int>(995 * 72 / c.width));
        // Restores the window size first and the zoom second. While a fit mode is set, a new size
        // works out the resolution again, so the other order could lose the 36 dpi that the next
        // case relies on.
        pdf->set_size(window_width, window_height);
        pdf->set_zoom_dpi(36);
    }
}

TEST_F(PDFGadget, FacingPagesPairEvenWithTheNextOdd) {
    zPDF* pdf = make(six_pages());
    pdf->set_zoom_dpi(12);  // 102 × 132 pixels
    pdf->set_display_mode(zPDF::facing_pages);
    // An even page stands on the left with the next odd one on its right; 0 marks an empty side.
    // Page 1 therefore stands alone on the right, and page 6, the last, alone on the left.
    struct Case {
        int current, left, right;
    } cases[] = {{1, 0, 1}, {2, 2, 3}, {3, 2, 3}, {4, 4, 5}, {5, 4, 5}, {6, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        pdf->go_to_page(c.current);
        draw_frame();
        EXPECT_EQ(pdf->get_left_page(), c.left);
        EXPECT_EQ(pdf->get_right_page(), c.right);
        const int lw = c.left ? 102 : 0;
        ASSERT_EQ(pdf->get_left_page_width_pixels(), lw);
        // The pages meet at the middle of the window with 10 pixels of gap on either side. With no
        // left page its width counts as 0, so the right page stays in its own half instead of
        // moving to the centre.
        EXPECT_EQ(pdf->get_left_x(), window_width / 2 - lw - 10);
        EXPECT_EQ(pdf->get_top_y(), (window_height - 132) / 2);
        draw_frame();  // the copying frame
        const int top = pdf->get_top_y();
        // Each shown page: paper inside, the frame one pixel out, the shadow
        // 5 pixels down and right; background where no page is.
        for (int side = 0; side < 2; ++side) {
            const bool shown = side == 0 ? c.left != 0 : c.right != 0;
            const int x = pdf->get_left_x() + (side == 0 ? 0 : lw + zPDF::page_gap);
            SCOPED_TRACE(side);
            if (!shown) {
                // Samples the place where the missing page would have been, so a page left over
                // from an earlier pair would be found.
                EXPECT_TRUE(is(pixel(side == 0 ? x - 60 : x + 50, top + 60), grey));
                continue;
            }
            // The page covers x to x + 101 and top to top + 131. So x - 1 and x + 102 are the
            // frame, and x + 104 is past the frame, where only the shadow can be black.
            EXPECT_TRUE(is(pixel(x + 1, top + 1), white));
            EXPECT_TRUE(is(pixel(x - 1, top + 50), zColour(0, 0, 0)));
            EXPECT_TRUE(is(pixel(x + 102, top + 50), zColour(0, 0, 0)));
            EXPECT_TRUE(is(pixel(x + 104, top + 50), zColour(0, 0, 0)));  // shadow
            EXPECT_TRUE(is(pixel(x + 104, top + 2), grey));               // above the shadow
            EXPECT_TRUE(is(pixel(x + 50, top + 132 + 3), zColour(0, 0, 0)));
        }
        // The gap's middle is the gadget's middle.
        EXPECT_TRUE(is(pixel(window_width / 2, top + 60), grey));
    }
}

TEST_F(PDFGadget, RendersOnlyWhenSomethingChanged) {
    zPDF* pdf = make(six_pages());
    pdf->set_zoom_dpi(12);
    window().tick();
    // Opening the document and changing the zoom before the first frame cost one render together,
    // not one each.
    EXPECT_EQ(pdf->render_count(), 1);
    // Frames between changes copy the pages.
    for (int i = 0; i < 3; ++i) draw_frame();
    EXPECT_EQ(pdf->render_count(), 1);
    // The rows run in order on one gadget, so each starts from the state the previous one left.
    // The count is in pages, which is why a facing view costs 2. Going from page 2 to 3 renders
    // both again even though the same pair stays on show.
    struct Change {
        const char* name;
        std::function<void()> apply;
        int renders;  // pages rendered by the next frame
    } changes[] = {
        {"same page", [&] { pdf->go_to_page(1); }, 0},
        {"next page", [&] { pdf->go_to_page(2); }, 1},
        {"same zoom", [&] { pdf->set_zoom_dpi(12); }, 0},
        {"zoom", [&] { pdf->set_zoom_dpi(13); }, 1},
        {"same style", [&] { pdf->set_style(zPDF::style_default); }, 0},
        {"style", [&] { pdf->set_style(7); }, 1},
        {"smoothing", [&] { pdf->set_font_smoothing(true); }, 1},
        {"pan", [&] { pdf->pan_by(10, 5); }, 0},
        {"facing", [&] { pdf->set_display_mode(zPDF::facing_pages); }, 2},
        {"facing, same pair", [&] { pdf->go_to_page(3); }, 2},
        {"single", [&] { pdf->set_display_mode(zPDF::single_page); }, 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const long long before = pdf->render_count();
        c.apply();
        // A change made outside a message asks for its own frame.
        window().tick();
        EXPECT_EQ(pdf->render_count() - before, c.renders);
        // Two more frames with no change in between must only copy, which shows that the render
        // cleared the request.
        window().tick();
        window().tick();
        EXPECT_EQ(pdf->render_count() - before, c.renders);
    }
}

TEST_F(PDFGadget, TheHandPansWithoutRenderingWithinLimits) {
    zPDF* pdf = make(six_pages());
    pdf->set_zoom_dpi(12);  // 102 × 132 pixels, centred
    draw_frame();
    const long long renders = pdf->render_count();
    // The pan is the whole way from press to release, 150 - 100 and 120 - 100, however many moves
    // lie between.
    run("press left 100,100; move 130,110; move 150,120; release left 150,120");
    EXPECT_EQ(pdf->get_pan_x(), 50);
    EXPECT_EQ(pdf->get_pan_y(), 20);
    draw_frame();
    EXPECT_EQ(pdf->render_count(), renders);
    // get_left_x and get_top_y give the centred position without the pan, so the pan is added to
    // find where the page is on screen.
    const int x = pdf->get_left_x() + 50, y = pdf->get_top_y() + 20;
    EXPECT_TRUE(is(pixel(x + 1, y + 1), white));
    EXPECT_TRUE(is(pixel(x - 1, y + 50), zColour(0, 0, 0)));
    // At most all but pan_keep pixels of the pages leave the gadget.
    const int lx = pdf->get_left_x(), ty = pdf->get_top_y();
    struct Case {
        int dx, dy, pan_x, pan_y;
    } cases[] = {
        {100000, 100000, window_width - zPDF::pan_keep - lx, window_height - zPDF::pan_keep - ty},
        {-100000, -100000, zPDF::pan_keep - (lx + 102), zPDF::pan_keep - (ty + 132)},
    };
    // The second case starts from the first one's limit; its distance is so large that the
    // starting point makes no difference. At each limit pan_keep pixels of the page remain inside:
    // on the right its left edge stops pan_keep short of the window's edge, on the left its right
    // edge stops at pan_keep.
    for (const Case& c : cases) {
        pdf->pan_by(c.dx, c.dy);
        EXPECT_EQ(pdf->get_pan_x(), c.pan_x);
        EXPECT_EQ(pdf->get_pan_y(), c.pan_y);
    }
    // A drag that starts outside the pages' document-less gadget does nothing.
    zPDF* empty = add(new zPDF(0, 0, 10, 10, false, grey, white));
    empty->press(5, 5);
    EXPECT_FALSE(empty->is_dragging());
}

TEST_F(PDFGadget, TheHitsLabelShowsOnExactlyThePagesWithResults) {
    Hits hits;
    hits.pages = {2, 5};
    zPDF* pdf = add(new zPDF(0, 0, window_width, window_height, false, grey, white));
    // Set before the document is opened, so that the source is already there when the first page
    // is shown.
    pdf->set_hit_source(&hits);
    pdf->open_document(zString(six_pages().c_str()), 1);
    pdf->set_zoom_dpi(12);
    const std::uint32_t blue = packed(zColour(0, 0, 255));
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(page);
        pdf->go_to_page(page);
        draw_frame();
        EXPECT_EQ(pdf->get_page_has_hits(), hits.pages.count(page) > 0);
        // Looks for the label's blue anywhere in the window, so it relies on the sample pages
        // having no pixel of that exact blue themselves.
        const gadget_test::Face after = frame_face(0, 0, window_width, window_height);
        EXPECT_EQ(after.has(blue), hits.pages.count(page) > 0);
    }
    // While searches are not marked the flag keeps its value.
    pdf->go_to_page(5);
    // Page 5 has just set the flag. Page 4 has no hits, so a flag that is still true afterwards
    // shows that it was left alone and not worked out again.
    hits.marking = false;
    pdf->go_to_page(4);
    EXPECT_TRUE(pdf->get_page_has_hits());
    hits.marking = true;
    // Turning marking back on changes nothing by itself here; this call asks the source again for
    // the page on show.
    pdf->update_search_hits();
    EXPECT_FALSE(pdf->get_page_has_hits());
}

TEST_F(PDFGadget, InformationEntriesKeepThePreviousWhenMissing) {
    zPDF* pdf = make(six_pages());
    const std::string title(pdf->get_info("Title").c_str());
    EXPECT_NE(title.find("Outline: nested"), std::string::npos);
    // The bare document's information has a title of its own.
    pdf_test::TempFile file(pdf_test::one_page_pdf(612, 792, nullptr, ""));
    pdf->open_document(zString(file.path().c_str()), 1);
    EXPECT_EQ(std::string(pdf->get_info("Title").c_str()), "One page");
    // It names no producer: the previous document's stays.
    EXPECT_EQ(std::string(pdf->get_info("Producer").c_str()), "mkpdftest");
    // Unlike the information entries, the outline is not carried over from the previous document.
    EXPECT_FALSE(pdf->get_outline());
    EXPECT_THROW(pdf->open_document(zString("/nonexistent/x.pdf"), 1), zSimpleEx);
    // A failed open does not go back to the earlier document: the gadget is left with none, and
    // the frame drawn next has to cope with that.
    EXPECT_FALSE(pdf->is_open());
    draw_frame();
}

using pdf_test::ScriptedDialogs;

// Reads the page count from the output of pdfinfo, which must be installed. Adding 6 skips the
// label itself and atoi skips the spaces after it; -1 means that no such line was found.
int pdf_pages(const std::string& pdf) {
    const display_test::ProgramResult r = display_test::run_program({"pdfinfo", pdf});
    const std::size_t at = r.out.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 6);
}

// The dark share of a printed page, rasterised at 36 dpi.
double dark_share(const std::string& pdf, int page) {
    // With no output name pdftoppm writes the picture to standard output, here as a binary grey
    // map with one byte for each pixel.
    const display_test::ProgramResult r =
        display_test::run_program({"pdftoppm", "-r", "36", "-gray", "-f", std::to_string(page),
                                   "-l", std::to_string(page), "-singlefile", pdf});
    // The %n stores how many characters the header took and does not count as a conversion, so
    // success is 3 and not 4. A failure returns -1, which no real share can be.
    int width = 0, height = 0, maxval = 0, header = 0;
    if (r.status != 0 ||
        std::sscanf(r.out.c_str(), "P5 %d %d %d%n", &width, &height, &maxval, &header) != 3)
        return -1;
    long dark = 0;
    // Exactly one white-space byte separates the header from the pixels, hence the 1.
    const std::size_t begin = static_cast<std::size_t>(header) + 1;
    for (std::size_t i = begin; i < r.out.size(); ++i)
        dark += static_cast<unsigned char>(r.out[i]) < 128;
    // The width is converted before multiplying, so the product is a floating-point one and cannot
    // overflow an int.
    return static_cast<double>(dark) / (static_cast<double>(width) * height);
}

TEST_F(PDFGadget, PrintsARangeWithAndWithoutImages) {
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    // Page 2, 20 dpi and facing pages form a view unlike the one used for printing a single page,
    // so the checks after the print show whether it was restored.
    zPDF* pdf = make(documents[0], 2);
    pdf->set_zoom_dpi(20);
    pdf->set_display_mode(zPDF::facing_pages);
    draw_frame();
    const int count = pdf->get_page_count();
    ASSERT_GE(count, 3);
    vxp_test::TempDirectory folder("vx-pdf-gadget-print");
    std::vector<double> with, without;
    for (bool images : {true, false}) {
        SCOPED_TRACE(images ? "with images" : "without images");
        const std::string file = folder.file(images ? "with.pdf" : "without.pdf");
        ScriptedDialogs dialogs;
        std::unique_ptr<zMsPrinterSurface> printer = dialogs.print_to_file(file, 1, count, count);
        ASSERT_TRUE(printer);
        EXPECT_TRUE(pdf->print_pages(*printer, 1, count, images));
        // The printer is destroyed before the file is examined, so that the output is complete
        // when pdfinfo opens it.
        printer.reset();
        ASSERT_EQ(pdf_pages(file), count);
        for (int page = 1; page <= count; ++page)
            (images ? with : without).push_back(dark_share(file, page));
        // The view comes back as it was.
        EXPECT_EQ(pdf->get_current_page(), 2);
        EXPECT_EQ(pdf->get_dpi(), 20);
        EXPECT_EQ(pdf->get_display_mode(), zPDF::facing_pages);
        EXPECT_EQ(pdf->get_style(), zPDF::style_default);
        // The getters alone could be right while the display is not; a drawn frame shows that
        // pages 2 and 3 really come back as the pair.
        draw_frame();
        EXPECT_EQ(pdf->get_left_page(), 2);
        EXPECT_EQ(pdf->get_right_page(), 3);
    }
    // Scans are images: without them the pages are (nearly) blank.
    double with_total = 0, without_total = 0;
    for (int i = 0; i < count; ++i) {
        EXPECT_GE(with[static_cast<std::size_t>(i)], 0);
        // Compared page by page, since leaving images out may only remove dark pixels.
        EXPECT_LE(without[static_cast<std::size_t>(i)], with[static_cast<std::size_t>(i)]) << i;
        with_total += with[static_cast<std::size_t>(i)];
        without_total += without[static_cast<std::size_t>(i)];
    }
    // The 0.01 keeps the test from passing when both prints are blank: with two totals of 0 the
    // comparison would be 0 > 0.01.
    EXPECT_GT(with_total, 4 * without_total + 0.01);
}

TEST_F(PDFGadget, AGadgetDeletedWhileItRendersFreesNothingInUse) {
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    // Drawn straight onto a memory surface, with no window involved, so nothing but the test holds
    // a pointer to the gadget that is about to vanish.
    pdf_test::DepthSurface kit(32, 8, 8);
    zMemorySurface surface(kit, 200, 200);
    for (int mode : {zPDF::single_page, zPDF::facing_pages}) {
        SCOPED_TRACE(mode);
        auto* pdf = new zPDF(0, 0, 200, 200, false, grey, white);
        pdf->open_document(zString(documents[0].c_str()), 2);
        pdf->set_zoom_dpi(36);
        pdf->set_display_mode(mode);
        int yields = 0;
        // The hook runs in the middle of a render and deletes the gadget whose draw() is still on
        // the call stack. When it returns, draw() must not touch any member.
        pdf->set_render_yield([&] {
            ++yields;
            delete pdf;
            pdf = nullptr;
        });
        // A second copy of the pointer, because the hook sets pdf to null while the call through
        // it is still running.
        zPDF* const drawn = pdf;
        drawn->draw(surface, 0);
        // One yield in facing mode too: the render gives up after the hook and does not go on to
        // the second page.
        EXPECT_EQ(yields, 1);
        EXPECT_EQ(pdf, nullptr);
        // The library must be released and every origin pushed on the surface popped again,
        // although the object that did both no longer exists.
        EXPECT_FALSE(zPDFLibrary::latched());
        EXPECT_EQ(surface.origin_depth(), 0u);
    }
    // Another document opened and the display changed from the hook: the
    // render stops, the next frame shows the new document.
    {
        zPDF pdf(0, 0, 200, 200, false, grey, white);
        pdf.open_document(zString(documents[0].c_str()), 2);
        pdf.set_zoom_dpi(36);
        int yields = 0;
        pdf.set_render_yield([&] {
            // Acts on the first call only. The hook stays installed for the second draw, which has
            // to run to its end without being changed again.
            if (yields++ > 0) return;
            pdf.open_document(zString(device_test::test_document("rotated.pdf").c_str()), 2);
            pdf.set_display_mode(zPDF::facing_pages);
        });
        pdf.draw(surface, 0);
        EXPECT_EQ(yields, 1);
        EXPECT_FALSE(zPDFLibrary::latched());
        // The interrupted render must not count as done, or the next frame would copy pages of the
        // document that was just replaced.
        EXPECT_TRUE(pdf.needs_render());
        pdf.draw(surface, 0);
        EXPECT_EQ(pdf.get_left_page(), 2);
        EXPECT_EQ(pdf.get_right_page(), 3);
        EXPECT_EQ(pdf.get_page_count(), 3);
        EXPECT_EQ(pdf.get_right_page_width(), 396);  // turned: 792 points wide at 36 dpi
    }
    // The library is usable afterwards.
    zPDF after(0, 0, 200, 200, false, grey, white);
    // Opens and draws once more with a new gadget, which would fail if the library had been left
    // held by one of the interrupted renders.
    after.open_document(zString(documents[0].c_str()), 2);
    after.draw(surface, 0);
    EXPECT_EQ(after.get_left_page(), 2);
}

// ---- the screenshot

void write_png(const std::string& path, const vxp::Raster& raster) {
    // Unpacks each pixel in the raster's own format, so the picture is right whatever depth the
    // window presents.
    device_test::write_rgb_png(path, raster.width(), raster.height(), [&](int x, int y) {
        std::uint8_t r, g, b;
        vxp::unpack_colour(raster.format(), raster.pixel_at(x, y), &r, &g, &b);
        return zColour(r, g, b);
    });
}

TEST_F(PDFGadget, AWindowOfFacingScanPagesAt72Dpi) {
    // Two facing scan pages with a picture, from the first issue that has them.
    const auto documents = device_test::issue_documents();
    ASSERT_FALSE(documents.empty());
    constexpr int width = 1320, height = 850;
    // Uses a window of its own, because the harness window has its own fixed size. It has to be
    // shown and its messages pumped before it can present a frame.
    zWindow big(0, 0, width, height);
    big.show(1);
    pump();
    auto* pdf = new zPDF(0, 0, width, height, false, grey, white);
    big.add_drawable(pdf);
    pdf->open_document(zString(documents[0].c_str()), 2);
    pdf->set_display_mode(zPDF::facing_pages);
    pdf->set_zoom_dpi(72);
    // Two frames: the first renders the pages, and the second copies them, so the picture shows
    // what an unchanged window looks like.
    big.tick();
    big.tick();
    const vxp::Raster* frame = vxp::presented_frame(big.get_window());
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(pdf->get_left_page(), 2);
    ASSERT_EQ(pdf->get_right_page(), 3);
    // Both pages inside the window, with the shadow's corner below the right one.
    const int left = pdf->get_left_x(), top = pdf->get_top_y();
    // The right page starts one page_gap after the left page's right edge.
    const int right = left + pdf->get_left_page_width_pixels() + zPDF::page_gap;
    EXPECT_GT(left, 0);
    EXPECT_GT(top, 0);
    // The 5 is the reach of the shadow, which must fit in the window as well.
    EXPECT_LT(right + pdf->get_right_page_width() + 5, width);
    const auto& surface = static_cast<zSurface&>(*big.get_surface());
    // Three pixels past the right page's lower right corner only the shadow can be black. The
    // colour is packed by the window's surface, so the presented frame must use the same pixel
    // format.
    EXPECT_EQ(frame->pixel_at(right + pdf->get_right_page_width() + 3,
                              top + pdf->get_right_page_height() + 3),
              surface.pack(zColour(0, 0, 0)));
    // The folder is fixed when the test is compiled, so the picture lands there whatever the
    // working directory is.
    write_png(std::string(PDFVIEW_OUTPUT_DIR) + "/page_gadget.png", *frame);
}

}  // namespace
