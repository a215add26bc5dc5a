// The page gadget's selection tools and zoom tool in a headless window: text
// selections over pages the sample generator's document builder writes with
// words at known places (one page and facing pages, a table of rectangles),
// the joining of strings into lines, image selections against the rendered
// page pixels, the < 3 pixel rule, the zoom tool's steps and limits, and the
// mouse controller's wiring through the real router.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gadgets/tests/gadget_harness.h"
#include "pdfview/pdf_gadget.h"
#include "pdfview/tests/device_test_support.h"
#include "pdfview/tests/selection_words.h"
#include "platform/clipboard.h"
#include "platform/present.h"
#include "system/clipboard.h"
#include "ui/window.h"

namespace {

const zColour grey(178, 178, 178);
const zColour white(255, 255, 255);
const zColour red(255, 0, 0);

using selection_words::far_x;
using selection_words::font_size;
using selection_words::line_text;
using selection_words::line_y;
using selection_words::word;
using selection_words::words_document;

constexpr int dpi = 48;
int px(double points) {
    return static_cast<int>(points * dpi / 72);
}

class PDFSelection : public gadget_test::GadgetHarness {
protected:
    static constexpr int big_width = 900, big_height = 600;

    void SetUp() override {
        GadgetHarness::SetUp();
        vxp::reset_headless_clipboard();
    }
    void TearDown() override {
        pdf_ = nullptr;
        big_.reset();
        vxp::reset_headless_clipboard();
        GadgetHarness::TearDown();
    }

    // A gadget over a window of its own, large enough for facing pages at 48 dpi.
    zPDF* open(int page, int mode) {
        big_ = std::make_unique<zWindow>(0, 0, big_width, big_height);
        big_->show(1);
        pump();
        pdf_ = new zPDF(0, 0, big_width, big_height, false, grey, white);
        big_->add_drawable(pdf_);
        pdf_->open_document(zString(words_document().c_str()), page);
        pdf_->set_display_mode(mode);
        pdf_->set_zoom_dpi(dpi);
        frame();
        frame();
        return pdf_;
    }
    void frame() { big_->tick(); }
    const vxp::Raster& presented() const { return *vxp::presented_frame(big_->get_window()); }

    // A point of a page in window pixels; right: the right-hand page of a pair.
    int window_x(double points, bool right = false) const {
        return pdf_->get_left_x() + pdf_->get_pan_x() +
               (right ? pdf_->get_left_page_width_pixels() + zPDF::page_gap : 0) + px(points);
    }
    int window_y(double points) const {
        return pdf_->get_top_y() + pdf_->get_pan_y() + px(792 - points);
    }

    // Press, move half way, move, release.
    void select(int x1, int y1, int x2, int y2) {
        pdf_->press(x1, y1);
        pdf_->drag((x1 + x2) / 2, (y1 + y2) / 2);
        pdf_->drag(x2, y2);
        pdf_->release(x2, y2);
    }

    std::string clipboard_text() const {
        return vxp::headless_clipboard_has_text() ? vxp::headless_clipboard_text() : "(none)";
    }

    std::unique_ptr<zWindow> big_;
    zPDF* pdf_ = nullptr;
};

TEST_F(PDFSelection, TextSelectionsGiveTheWordsInsideAsLines) {
    // Rectangles in page points: x from left to right, y from a little above the
    // baseline of one line to that of another.
    struct Case {
        const char* what;
        int page, mode;
        bool right_page;        // the rectangle lies on the right-hand page
        double x1, y1, x2, y2;  // points, y up
        std::string text;       // on the clipboard, "(none)" for no text
    };
    const double w1 = 72 + mkarchive::text_width_pt(word(1, 1, 0) + " ", font_size);
    const Case cases[] = {
        {"between two lines", 1, zPDF::single_page, false, 60, 680, 330, 670, "(none)"},
        {"one word", 1, zPDF::single_page, false, w1 + 4, 644, w1 + 20, 652, word(1, 1, 1) + " "},
        {"a line", 1, zPDF::single_page, false, 60, 584, 330, 590, line_text(1, 2)},
        {"a line and the string far to its right", 1, zPDF::single_page, false, 60, 704, 500, 710,
         line_text(1, 0) + "\n" + word(1, 0, 3)},
        {"several lines", 1, zPDF::single_page, false, 60, 652, 330, 524,
         line_text(1, 1) + "\n" + line_text(1, 2) + "\n" + line_text(1, 3)},
        {"several lines, dragged up and left", 1, zPDF::single_page, false, 330, 524, 60, 652,
         line_text(1, 1) + "\n" + line_text(1, 2) + "\n" + line_text(1, 3)},
        {"outside the page", 1, zPDF::single_page, false, -200, 704, -20, 520, "(none)"},
        {"below the page", 1, zPDF::single_page, false, 60, -5, 500, -15, "(none)"},
        {"the right-hand page of a pair", 2, zPDF::facing_pages, true, 60, 644, 330, 650,
         line_text(3, 1)},
        {"page 1 alone on the right", 1, zPDF::facing_pages, true, 60, 524, 330, 530,
         line_text(1, 3)},
        {"the left-hand page of a pair", 4, zPDF::facing_pages, false, 60, 584, 500, 590,
         line_text(4, 2) + "\n" + word(4, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.page, c.mode);
        pdf_->set_tool(zPDF::tool_text);
        // Something else on the clipboard first: even an empty selection replaces it.
        vxp::set_headless_clipboard_text("stale");
        select(window_x(c.x1, c.right_page), window_y(c.y1), window_x(c.x2, c.right_page),
               window_y(c.y2));
        EXPECT_FALSE(pdf_->is_dragging());
        EXPECT_FALSE(pdf_->is_collecting());
        EXPECT_EQ(clipboard_text(), c.text);
        // The program reads its own line ends back.
        zString back;
        zClipboard::get(back);
        EXPECT_EQ(std::string(back.c_str()), c.text == "(none)" ? "" : c.text);
    }
}

TEST_F(PDFSelection, ASelectionAcrossFacingPagesTakesTheLeftPageFirst) {
    open(2, zPDF::facing_pages);
    pdf_->set_tool(zPDF::tool_text);
    // From the last word of the left page's first line to the right page's first word.
    const double w2 =
        72 + mkarchive::text_width_pt(word(2, 0, 0) + " " + word(2, 0, 1) + " ", font_size);
    select(window_x(w2 + 4), window_y(704), window_x(80, true), window_y(710));
    EXPECT_EQ(clipboard_text(), word(2, 0, 2) + "\n" + word(2, 0, 3) + "\n" + word(3, 0, 0) + " ");
}

TEST_F(PDFSelection, TheRectangleFollowsThePanAndTheGadgetsPlace) {
    big_ = std::make_unique<zWindow>(0, 0, big_width, big_height);
    big_->show(1);
    pump();
    pdf_ = new zPDF(30, 40, 800, 500, false, grey, white);
    big_->add_drawable(pdf_);
    pdf_->open_document(zString(words_document().c_str()), 1);
    pdf_->set_zoom_dpi(dpi);
    frame();
    pdf_->pan_by(-37, 55);
    frame();
    pdf_->set_tool(zPDF::tool_text);
    const int dx = 30, dy = 40;
    select(dx + window_x(60), dy + window_y(584), dx + window_x(330), dy + window_y(590));
    EXPECT_EQ(clipboard_text(), line_text(1, 2));
}

// A frame as a PNG in the build tree, for a person to look at.
void write_png(const std::string& name, const vxp::Raster& raster) {
    device_test::write_rgb_png(std::string(PDFVIEW_OUTPUT_DIR) + "/" + name, raster.width(),
                               raster.height(), [&](int x, int y) {
                                   std::uint8_t r, g, b;
                                   vxp::unpack_colour(raster.format(), raster.pixel_at(x, y), &r,
                                                      &g, &b);
                                   return zColour(r, g, b);
                               });
}

// Screenshots: selection_drag.png while dragged, selection_text.png after.
TEST_F(PDFSelection, TheRectangleIsOutlinedWhileDraggedAndTheStringsAfter) {
    open(1, zPDF::single_page);
    pdf_->set_tool(zPDF::tool_text);
    const int x1 = window_x(60), y1 = window_y(590), x2 = window_x(330), y2 = window_y(584);
    pdf_->press(x1, y1);
    pdf_->drag(x2, y2);
    frame();
    const vxp::Raster& shown = presented();
    const std::uint32_t outline = static_cast<zSurface&>(*big_->get_surface()).pack(red);
    // The outline's far edges lie one pixel short of the pointer.
    EXPECT_EQ(shown.pixel_at(x1, (y1 + y2) / 2), outline);
    EXPECT_EQ(shown.pixel_at(x2 - 1, (y1 + y2) / 2), outline);
    EXPECT_EQ(shown.pixel_at((x1 + x2) / 2, y1), outline);
    EXPECT_EQ(shown.pixel_at((x1 + x2) / 2, y2 - 1), outline);
    write_png("selection_drag.png", shown);
    pdf_->release(x2, y2);
    frame();
    write_png("selection_text.png", presented());
    // No outline any more; the device framed the three strings it collected, in
    // the line between (not on the selection's edges).
    long red_pixels = 0;
    for (int x = window_x(60) - 20; x < window_x(330) + 20; ++x)
        red_pixels += presented().pixel_at(x, window_y(line_y[2]) - 2) == outline;
    EXPECT_GE(red_pixels, 4);
    EXPECT_EQ(presented().pixel_at(x1, window_y(650)),
              static_cast<zSurface&>(*big_->get_surface()).pack(white));
}

TEST_F(PDFSelection, JoiningStringsIntoLines) {
    // Boxes (left, top, right, bottom) 12 pixels high after one ending at
    // (100, 100, 140, 112); what is appended before the string.
    struct Case {
        const char* what;
        zRectangle box;
        const char* separator;
    } cases[] = {
        {"10 pixels on", zRectangle(150, 100, 190, 112), ""},
        {"30 pixels on", zRectangle(170, 100, 210, 112), "\n"},
        {"24 pixels on: twice the height", zRectangle(164, 100, 200, 112), ""},
        {"25 pixels on", zRectangle(165, 100, 200, 112), "\n"},
        {"overlapping the last", zRectangle(130, 100, 170, 112), ""},
        {"far to the left", zRectangle(90, 100, 115, 112), "\n"},
        {"bottom 4 lower: within 0.35 of the height", zRectangle(150, 104, 190, 116), ""},
        {"bottom 5 lower", zRectangle(150, 105, 190, 117), "\n"},
        {"the next line", zRectangle(100, 120, 140, 132), "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zPDF pdf(0, 0, 100, 100, false, grey, white);
        pdf.append_text(zString("first"), zRectangle(100, 100, 140, 112));
        pdf.append_text(zString("next"), c.box);
        EXPECT_EQ(std::string(pdf.get_collected_text().c_str()),
                  std::string("first") + c.separator + "next");
    }
    // The first string of a text never starts with a line end.
    zPDF pdf(0, 0, 100, 100, false, grey, white);
    pdf.append_text(zString("alone"), zRectangle(500, 500, 540, 512));
    EXPECT_EQ(std::string(pdf.get_collected_text().c_str()), "alone");
}

// ---- image selection

TEST_F(PDFSelection, AnImageSelectionCopiesThePixelsInsideItsEdges) {
    open(1, zPDF::single_page);
    pdf_->set_tool(zPDF::tool_image);
    zSurfaceBase* page = pdf_->get_left_device()->get_page_surface();
    ASSERT_NE(page, nullptr);
    const int page_x = pdf_->get_left_x() + pdf_->get_pan_x();
    const int page_y = pdf_->get_top_y() + pdf_->get_pan_y();
    struct Case {
        const char* what;
        int x1, y1, x2, y2;  // page pixels
    } cases[] = {
        {"over text", 40, 50, 230, 130},
        {"dragged up and left", 230, 130, 40, 50},
        {"3 pixels wide: one column", 100, 40, 103, 90},
        {"3 pixels high: one row", 30, 60, 200, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxp::reset_headless_clipboard();
        // An outline drawn at a point the pointer left before the release.
        pdf_->press(page_x + c.x1, page_y + c.y1);
        pdf_->drag(page_x + (c.x1 + c.x2) / 2, page_y + (c.y1 + c.y2) / 2);
        frame();
        pdf_->drag(page_x + c.x2, page_y + c.y2);
        pdf_->release(page_x + c.x2, page_y + c.y2);
        vxp::ClipboardBitmap bitmap;
        ASSERT_TRUE(vxp::get_clipboard_bitmap(bitmap));
        EXPECT_EQ(bitmap.width, std::abs(c.x2 - c.x1) - 2);
        EXPECT_EQ(bitmap.height, std::abs(c.y2 - c.y1) - 2);
        const int left = std::min(c.x1, c.x2) + 1, top = std::min(c.y1, c.y2) + 1;
        long differ = 0, ink = 0;
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x) {
                const zColour want = device_test::colour_at(*page, left + x, top + y);
                const std::uint8_t* got = &bitmap.rgb[(static_cast<std::size_t>(y) * bitmap.width +
                                                       static_cast<std::size_t>(x)) *
                                                      3];
                differ += got[0] != want.get_red() || got[1] != want.get_green() ||
                          got[2] != want.get_blue();
                ink += !device_test::same(want, white);
            }
        EXPECT_EQ(differ, 0);
        if (bitmap.height > 10) {
            EXPECT_GT(ink, 0);  // the rectangle holds some of the page's print
        }
        EXPECT_FALSE(vxp::headless_clipboard_png().empty());
    }
}

TEST_F(PDFSelection, ImageSelectionsUnderThreePixelsCopyNothing) {
    open(1, zPDF::single_page);
    pdf_->set_tool(zPDF::tool_image);
    const int x = window_x(100), y = window_y(600);
    const struct { int dx, dy; } cases[] = {{0, 0}, {2, 50}, {50, 2}, {-2, -50}, {2, 2}, {-1, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        vxp::set_headless_clipboard_text("kept");
        select(x, y, x + c.dx, y + c.dy);
        EXPECT_FALSE(vxp::headless_clipboard_has_bitmap());
        EXPECT_EQ(vxp::headless_clipboard_text(), "kept");
    }
}

// ---- the zoom tool

TEST_F(PDFSelection, TheZoomToolStepsByAQuarterWithinTheLimits) {
    open(1, zPDF::single_page);
    pdf_->set_tool(zPDF::tool_zoom);
    struct Case {
        int from;
        bool in;
        int to;
    } cases[] = {
        {72, true, 90},   {90, true, 112}, {112, true, 140}, {140, true, 144},
        {144, true, 144}, {72, false, 54}, {54, false, 40},  {10, false, 7},
        {8, false, 7},    {7, false, 7},   {7, true, 8},     {143, true, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.in ? " in" : " out"));
        pdf_->set_zoom_dpi(c.from);
        frame();
        const long long renders = pdf_->render_count();
        const int pan_x = pdf_->get_pan_x(), pan_y = pdf_->get_pan_y();
        const int x = 300, y = 200;
        if (c.in) {
            pdf_->press(x, y);
            pdf_->release(x, y);
            // The clicked point is moved to the gadget's middle.
            EXPECT_EQ(pdf_->get_pan_x(), pan_x + big_width / 2 - x);
            EXPECT_EQ(pdf_->get_pan_y(), pan_y + big_height / 2 - y);
        } else {
            pdf_->zoom_out();
            EXPECT_EQ(pdf_->get_pan_x(), pan_x);
        }
        EXPECT_EQ(pdf_->get_dpi(), c.to);
        frame();
        EXPECT_EQ(pdf_->render_count() - renders, c.to != c.from ? 1 : 0);
    }
    // Either button leaves a fit mode.
    for (bool in : {true, false}) {
        pdf_->set_fit_mode(zPDF::fit_width);
        ASSERT_EQ(pdf_->get_fit_mode(), zPDF::fit_width);
        if (in) {
            pdf_->press(300, 200);
            pdf_->release(300, 200);
        } else {
            pdf_->zoom_out();
        }
        EXPECT_EQ(pdf_->get_fit_mode(), zPDF::fit_none) << in;
    }
}

// ---- through the mouse router

TEST_F(PDFSelection, TheMouseControllerDrivesTheTools) {
    auto* pdf = add(new zPDF(0, 0, 300, 190, false, grey, white));
    pdf->open_document(zString(words_document().c_str()), 1);
    pdf->set_zoom_dpi(dpi);
    draw_frame();
    // The hand brings the page's top into view: the pan moves the selection too.
    run("press left 100,10; move 130,100; move 160,180; release left 160,180");
    ASSERT_EQ(pdf->get_pan_x(), 60);
    ASSERT_EQ(pdf->get_pan_y(), 170);
    draw_frame();
    pdf->set_tool(zPDF::tool_text);
    pdf_ = pdf;
    const int x1 = window_x(60), y1 = window_y(590), x2 = window_x(250), y2 = window_y(584);
    ASSERT_GT(x1, 0);
    ASSERT_LT(x2, 300);
    ASSERT_GT(y1, 0);
    ASSERT_LT(y2, 190);
    run("press left " + std::to_string(x1) + "," + std::to_string(y1) + "; move " +
        std::to_string(x2) + "," + std::to_string(y2) + "; release left " + std::to_string(x2) +
        "," + std::to_string(y2));
    EXPECT_EQ(clipboard_text(), line_text(1, 2));

    // Released outside the gadget: the drag ends and nothing is copied.
    vxp::set_headless_clipboard_text("kept");
    run("press left " + std::to_string(x1) + "," + std::to_string(y1) + "; move 310,195" +
        "; release left 310,195");
    EXPECT_FALSE(pdf->is_dragging());
    EXPECT_EQ(vxp::headless_clipboard_text(), "kept");

    // The right button ends a drag; with the zoom tool it zooms out.
    run("press left 100,100; press right 100,100; release right 100,100");
    EXPECT_FALSE(pdf->is_dragging());
    run("release left 100,100");
    pdf->set_tool(zPDF::tool_zoom);
    run("click left 150,95");
    EXPECT_EQ(pdf->get_dpi(), 60);
    run("click right 150,95");
    EXPECT_EQ(pdf->get_dpi(), 45);
    pdf_ = nullptr;
}

}  // namespace
