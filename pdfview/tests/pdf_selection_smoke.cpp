// The page gadget's selections in a real window on a (virtual) X display,
// pasted by another client: an image selection read back from the CLIPBOARD
// as image/png and compared pixel by pixel with the rendered page, and a text
// selection read back as UTF8_STRING. Run by with_display.sh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "gadgets/tests/smoke_support.h"
#include "pdfview/pdf_gadget.h"
#include "pdfview/tests/device_test_support.h"
#include "pdfview/tests/selection_words.h"
#include "platform/tests/display_test_support.h"
#include "ui/window.h"
// Xlib's macros come last.
#include "platform/tests/x11_paster.h"

namespace {

using selection_words::line_text;
using selection_words::words_document;

const zColour grey(178, 178, 178);
const zColour white(255, 255, 255);

constexpr int dpi = 48;
int px(double points) {
    return static_cast<int>(points * dpi / 72);
}

class PDFSelectionSmoke : public gadget_smoke::GadgetsSmoke {};

TEST_F(PDFSelectionSmoke, SelectionsArePastedByAnotherProgram) {
    zWindow window(60, 50, 700, 600);
    window.show(1);
    ASSERT_TRUE(display_test::wait_until_viewable(window.get_window()));
    auto* pdf = new zPDF(0, 0, 700, 600, false, grey, white);
    window.add_drawable(pdf);
    pdf->open_document(zString(words_document().c_str()), 1);
    pdf->set_zoom_dpi(dpi);
    window.tick();
    window.tick();
    ASSERT_EQ(pdf->get_left_page(), 1);
    const int page_x = pdf->get_left_x() + pdf->get_pan_x();
    const int page_y = pdf->get_top_y() + pdf->get_pan_y();

    x11_paster::Paster paster;
    ASSERT_TRUE(paster.ok());

    // An image selection over the first two lines.
    pdf->set_tool(zPDF::tool_image);
    const int x1 = page_x + 30, y1 = page_y + 45, x2 = page_x + 250, y2 = page_y + 110;
    pdf->press(x1, y1);
    pdf->drag(x2, y2);
    window.tick();
    pdf->release(x2, y2);
    const x11_paster::Paster::Pasted picture = paster.paste("image/png");
    ASSERT_FALSE(picture.refused);
    const x11_paster::Image image = x11_paster::decode(picture.bytes);
    ASSERT_EQ(image.width, x2 - x1 - 2);
    ASSERT_EQ(image.height, y2 - y1 - 2);
    zSurfaceBase* page = pdf->get_left_device()->get_page_surface();
    long differ = 0, ink = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const zColour want =
                device_test::colour_at(*page, x1 + 1 - page_x + x, y1 + 1 - page_y + y);
            const std::uint8_t* got =
                &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
            differ +=
                got[0] != want.get_red() || got[1] != want.get_green() || got[2] != want.get_blue();
            ink += !device_test::same(want, white);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(ink, 0);
    EXPECT_TRUE(paster.paste("UTF8_STRING").refused);

    // A text selection over the third line replaces it.
    pdf->set_tool(zPDF::tool_text);
    const int ty1 = page_y + px(792 - 590), ty2 = page_y + px(792 - 584);
    pdf->press(page_x + px(60), ty1);
    pdf->drag(page_x + px(330), ty2);
    pdf->release(page_x + px(330), ty2);
    const x11_paster::Paster::Pasted text = paster.paste("UTF8_STRING");
    ASSERT_FALSE(text.refused);
    EXPECT_EQ(text.bytes, line_text(1, 2));
    EXPECT_TRUE(paster.paste("image/png").refused);
}

}  // namespace
