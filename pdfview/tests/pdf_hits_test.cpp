// The frames around the hits of a search: a page rendered before the search knew of them shows
// them once the gadget is asked to render its pages again, and not before.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gadgets/tests/gadget_harness.h"
#include "pdfview/pdf_gadget.h"
#include "pdfview/tests/pdf_test_support.h"

namespace {

const zColour grey(178, 178, 178);
const zColour white(255, 255, 255);
const zColour blue(0, 0, 255);

class Hits : public zPDFHitSource {
public:
    bool marks_searches() const override { return true; }
    bool page_has_hits(zUInt32, zUInt32 page) const override { return pages.count(page) > 0; }
    bool match_highlight(const zString& text) override { return words.count(text.c_str()) > 0; }
    std::set<zUInt32> pages;
    std::set<std::string> words;
};

// A page of 200 x 150 points with one word low on it, far below the hits label, drawn in the
// render mode given (3: invisible, as over a scan).
std::string word_page(int mode) {
    return pdf_test::one_page_pdf(
        200, 150, nullptr, "BT /F1 24 Tf " + std::to_string(mode) + " Tr 40 30 Td (Hello) Tj ET\n",
        "/Font << /F1 6 0 R >> ",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 7 0 R >>",
         "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 "
         "/FontBBox [0 -200 1000 900] /AvgWidth 441 >>"});
}

class PDFHits : public gadget_test::GadgetHarness {
protected:
    // Blue pixels of the page's lower half, where the word stands and the label never reaches.
    int framed_pixels(const zPDF& pdf) {
        draw_frame();
        const int top = pdf.get_top_y() + pdf.get_left_page_height() / 2;
        const gadget_test::Face lower =
            face(pdf.get_left_x(), top, pdf.get_left_page_width_pixels(),
                 pdf.get_left_page_height() / 2);
        return lower.count(packed(blue));
    }
};

TEST_F(PDFHits, ANewSearchsHitsAreFramedOnceThePagesRenderAgain) {
    for (int mode : {0, 3}) {
        SCOPED_TRACE(mode == 0 ? "drawn text" : "invisible text");
        pdf_test::TempFile file(word_page(mode));
        Hits hits;
        hits.words = {"Hello"};
        zPDF* pdf = add(new zPDF(0, 0, window_width, window_height, false, grey, white));
        pdf->set_hit_source(&hits);
        pdf->open_document(zString(file.path().c_str()), 1);
        pdf->set_zoom_dpi(72);
        EXPECT_EQ(framed_pixels(*pdf), 0);
        ASSERT_EQ(pdf->get_left_page_height(), 150);

        // The search finds the shown page: the flag follows at once, the frames with the render.
        hits.pages = {1};
        pdf->update_search_hits();
        ASSERT_TRUE(pdf->get_page_has_hits());
        EXPECT_EQ(framed_pixels(*pdf), 0);
        const long long renders = pdf->render_count();
        pdf->redraw_pages();
        EXPECT_GT(framed_pixels(*pdf), 0);
        EXPECT_EQ(pdf->render_count(), renders + 1);

        // A search that no longer finds the page takes the frames away the same way.
        hits.pages.clear();
        pdf->update_search_hits();
        pdf->redraw_pages();
        EXPECT_EQ(framed_pixels(*pdf), 0);
        delete window().remove_drawable(pdf);
    }
}

}  // namespace
