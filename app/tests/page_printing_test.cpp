// Page printing through the headless print dialog into PDF files: the printed pages read back
// with the rasteriser and compared with the gadget's own render of each page, images left out,
// the status texts and the order of copies, the view put back afterwards (also when printing
// fails half-way), refused ranges and the requests that print nothing.

#include "app/page_printing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "gadgets/tests/gadget_harness.h"
#include "graphics/font.h"
#include "graphics/print_dialog.h"
#include "graphics/surface.h"
#include "pdfview/pdf_gadget.h"
#include "pdfview/pdf_output_dev.h"
#include "platform/dialogs.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/temp_directory.h"
#include "tools/tests/generated_archive.h"
#include "ui/draw_rectangle.h"
#include "ui/text.h"

namespace {

namespace fs = std::filesystem;

// Both colours go into each zPDF made here, so the reference render and the gadget under test are
// set up with the same ones.
const zColour grey(178, 178, 178);
const zColour white(255, 255, 255);

// Gives an empty path when the archive could not be made or holds no issue; SetUp stops the test
// on that.
fs::path first_issue() {
    const fs::path dir = generated_archive::tiny_archive();
    std::vector<fs::path> issues;
    if (!dir.empty()) {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".pdf" && e.path().filename() != "Manual.pdf")
                issues.push_back(e.path());
    }
    // Directory iteration has no promised order, so sorting is what makes the same issue come
    // first in each run.
    std::sort(issues.begin(), issues.end());
    return issues.empty() ? fs::path() : issues.front();
}

// A 32-bit kit surface, the template of the memory surfaces the references are drawn on.
class Kit : public zSurface {
public:
    Kit() : zSurface(zFont::default_font(), 32, format(), 8, 8) {}

private:
    static vxp::PixelFormat format() {
        vxp::PixelFormat f;
        vxp::standard_pixel_format(32, &f);
        return f;
    }
};

// A printed page, rasterised without antialiasing to the given width.
struct Raster {
    int width = 0, height = 0;
    // One byte per pixel, row after row from the top, so pixel (x, y) is at y * width + x.
    std::vector<unsigned char> grey;
    double at(int x, int y) const { return grey[static_cast<std::size_t>(y) * width + x]; }
};

// The page counts from 1 within the printed PDF, not within the document. The width is forced and
// the height follows from the page's proportions (-1), so the caller has to compare heights
// itself. The result is true only if the program succeeded and its output has the expected size.
bool rasterise(const std::string& pdf, int page, int width, Raster& out) {
    const display_test::ProgramResult r = display_test::run_program(
        {"pdftoppm", "-gray", "-scale-to-x", std::to_string(width), "-scale-to-y", "-1", "-f",
         std::to_string(page), "-l", std::to_string(page), "-singlefile", "-aa", "no", "-aaVector",
         "no", pdf});
    int maxval = 0, header = 0;
    // The %n is not counted by sscanf, so a complete header gives 3. It stores how many characters
    // were read up to the end of the maximum value.
    if (r.status != 0 ||
        std::sscanf(r.out.c_str(), "P5 %d %d %d%n", &out.width, &out.height, &maxval, &header) != 3)
        return false;
    // One whitespace byte separates the header from the pixels: "P5 612 792 255" is 14 characters
    // long, so the pixels begin at 15. Skipping more whitespace could swallow pixels whose value
    // happens to be that of a blank.
    const std::size_t begin = static_cast<std::size_t>(header) + 1;
    // Rejects cut-off output before at() indexes into it; a 612 × 792 page has to leave exactly
    // 484704 bytes.
    if (r.out.size() - begin != static_cast<std::size_t>(out.width) * out.height) return false;
    out.grey.assign(r.out.begin() + static_cast<long>(begin), r.out.end());
    return true;
}

// Answers -1 when pdfinfo prints no page count, as for a file that does not exist, so a comparison
// with an expected count fails instead of passing by chance.
int pdf_pages(const std::string& pdf) {
    const display_test::ProgramResult r = display_test::run_program({"pdfinfo", pdf});
    const std::size_t at = r.out.find("Pages:");
    // Six characters skip "Pages:", and atoi passes over the padding before the number.
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 6);
}

// The page as the gadget renders it for the printer: its page surface, fitted to the letter
// page at 72 dpi (612 × 792 printer pixels).
struct Reference {
    // Members are destroyed in reverse order, so the gadget goes before the surface it drew on,
    // and that surface before the kit it was made from.
    std::unique_ptr<Kit> kit;
    std::unique_ptr<zMemorySurface> target;
    std::unique_ptr<zPDF> gadget;
    // Not owned: it is reached through the gadget, so the Reference has to outlive each use of it.
    // Returning the struct by value moves the pointers but not the objects, so the address stays
    // good.
    zSurfaceBase* page = nullptr;
};

Reference render_page(const fs::path& document, int page, bool images) {
    Reference r;
    r.kit = std::make_unique<Kit>();
    r.target = std::make_unique<zMemorySurface>(*r.kit, 612, 792);
    // Letter paper is 8.5 × 11 inches: 8.5 * 72 = 612 and 11 * 72 = 792.
    r.gadget = std::make_unique<zPDF>(0, 0, 612, 792, false, grey, white);
    r.gadget->open_document(zString(document.c_str()), page);
    // Clears the images bit alone and keeps the other default bits, so the two references differ
    // in nothing but images.
    r.gadget->set_style(images ? zPDF::style_default : zPDF::style_default & ~zPDF::style_images);
    r.gadget->draw(*r.target, 0);
    r.gadget->set_fit_mode(zPDF::fit_page);
    // The fit mode was changed after the first draw, so the page is drawn again before its surface
    // is fetched.
    r.gadget->draw(*r.target, 0);
    r.page = r.gadget->get_left_device()->get_page_surface();
    return r;
}

// Mean grey of the 8 × 8 block at (bx, by) of the page surface.
double block_of(zSurfaceBase& page, int bx, int by) {
    // A cast to a reference throws on a surface of another type, so a wrong type ends the test
    // instead of giving a null to read through.
    auto& surface = dynamic_cast<zSurface&>(page);
    double sum = 0;
    for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
            std::uint8_t r, g, b;
            vxp::unpack_colour(surface.get_pixel_format(),
                               surface.get_draw_target()->pixel_at(x, y), &r, &g, &b);
            // The plain mean of the channels, on the same 0 to 255 scale as the rasterised page; a
            // neutral colour such as 178, 178, 178 stays 178.
            sum += (r + g + b) / 3.0;
        }
    return sum / 64;
}

// The counterpart for a printed page. Both versions expect the whole block to lie inside the
// picture, which the callers' loop conditions see to.
double block_of(const Raster& raster, int bx, int by) {
    double sum = 0;
    for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) sum += raster.at(x, y);
    return sum / 64;
}

// Collects reports so that tests can look at them. Entry i of both lists comes from the same
// report, so they have to be cleared together.
class Reports : public zErrorReporter {
public:
    int report(const zString& text, int severity) override {
        texts.push_back(text.c_str());
        severities.push_back(severity);
        // Answering "continue" lets the code that reported carry on to its own handling of the
        // refusal.
        return z_answer_continue;
    }
    std::vector<std::string> texts;
    std::vector<int> severities;
};

class PagePrinting : public gadget_test::GadgetHarness {
protected:
    void SetUp() override {
        GadgetHarness::SetUp();
        // The previous backend and reporter are stored before the first assertion: TearDown also
        // runs when SetUp stops at one, and needs them to put back.
        previous_dialogs_ = vxp::set_dialog_backend(&dialogs_);
        previous_reporter_ = set_error_reporter(&reports_);
        document_ = first_issue();
        ASSERT_FALSE(document_.empty());
        gadget_ = add(new zPDF(0, 0, window_width, window_height, false, grey, white));
        // Tests rely on page 2 being current: it is the page expected back after printing and the
        // range the dialog is expected to propose.
        gadget_->open_document(zString(document_.c_str()), 2);
        // Several tests print up to page 3.
        ASSERT_GE(gadget_->get_page_count(), 3);
        window().tick();
        printing_ = std::make_unique<zVXPagePrinting>(window(), *gadget_);
        // Records the requested pause instead of sleeping, so the tests do not wait.
        printing_->set_pause([this](int ms) { pauses_.push_back(ms); });
        // Notes the status text before ticking the window. A frame without a status text adds
        // nothing, so an empty list means that no status was shown.
        printing_->set_frame([this] {
            if (const zText* text = printing_->get_status_text())
                statuses_.push_back(text->get_text().c_str());
            window().tick();
        });
    }
    void TearDown() override {
        // Printing refers to the window and the gadget, so it goes before the harness is torn
        // down. The reporter and dialogs are members of this fixture and have to be unregistered
        // before it is destroyed.
        printing_.reset();
        set_error_reporter(previous_reporter_);
        vxp::set_dialog_backend(previous_dialogs_);
        GadgetHarness::TearDown();
    }

    // The dialog's answer: these pages into the file, on letter paper at 72 dpi.
    void answer(const std::string& pdf, int from, int to, int copies = 1, bool all = false) {
        // Has to be called before print(), which takes its settings from the scripted dialog. At
        // 72 dpi a printer pixel is one point, which matches the size render_page uses.
        vxp::PrintSettings s;
        s.output_file = pdf;
        s.all_pages = all;
        s.from_page = from;
        s.to_page = to;
        s.copies = copies;
        s.resolution_x = 72;
        s.resolution_y = 72;
        dialogs_.script_print(s);
    }
    bool in_window() const {
        // The cast is needed because window() is not const; the loop just reads. The gadget is
        // recognised by its address.
        zDrawGroup& root = const_cast<PagePrinting*>(this)->window().get_root();
        for (zUInt32 i = 0; i < root.get_count(); ++i)
            if (root.get_at(i) == gadget_) return true;
        return false;
    }

    vxp::HeadlessDialogs dialogs_;
    Reports reports_;
    fs::path document_;
    zPDF* gadget_ = nullptr;
    std::unique_ptr<zVXPagePrinting> printing_;
    std::vector<int> pauses_;
    std::vector<std::string> statuses_;
    vxp_test::TempDirectory folder_{"vx-page-printing"};

private:
    vxp::DialogBackend* previous_dialogs_ = nullptr;
    zErrorReporter* previous_reporter_ = nullptr;
};

TEST_F(PagePrinting, PrintedPagesAreTheGadgetsRenderWithOrWithoutImages) {
    const int from = 2, to = 3;
    // Counted across pages so that the blank-page check cannot pass merely because no block
    // qualified.
    long image_only_blocks = 0;
    for (bool images : {true, false}) {
        SCOPED_TRACE(images ? "with images" : "without images");
        const std::string pdf = folder_.file(images ? "with.pdf" : "without.pdf");
        answer(pdf, from, to);
        printing_->print(images);
        ASSERT_EQ(pdf_pages(pdf), to - from + 1);
        for (int page = from; page <= to; ++page) {
            SCOPED_TRACE(page);
            const Reference drawn = render_page(document_, page, images);
            zSurfaceBase& picture = *drawn.page;
            const int width = picture.get_width(), height = picture.get_height();
            Raster printed;
            // Document pages 2 and 3 are pages 1 and 2 of the PDF: 3 - 2 + 1 = 2.
            ASSERT_TRUE(rasterise(pdf, page - from + 1, width, printed));
            ASSERT_EQ(printed.width, width);
            // The derived height may come out one row short through rounding; the loops below
            // therefore stop at the smaller height.
            ASSERT_GE(printed.height + 1, height);
            // The picture is stretched to the printable width and back: a column of full
            // contrast may move in or out of a block.
            double worst = 0, total = 0;
            long blocks = 0;
            // Whole blocks only: a remainder narrower than 8 pixels at the right or bottom edge is
            // not compared.
            for (int by = 0; by + 8 <= std::min(height, printed.height); by += 8)
                for (int bx = 0; bx + 8 <= width; bx += 8) {
                    const double d =
                        std::fabs(block_of(printed, bx, by) - block_of(picture, bx, by));
                    worst = std::max(worst, d);
                    total += d;
                    ++blocks;
                }
            // One column of a block is 8 of its 64 pixels. If all 8 flip between black and white
            // the mean moves by 8 * 255 / 64 = 31.875, and 1 is added for rounding.
            EXPECT_LE(worst, 8 * 255 / 64.0 + 1);
            // The limit per block is loose, so the average over the page is held much tighter: a
            // missing picture or a shift of the whole page would raise it.
            EXPECT_LT(total / static_cast<double>(blocks), 3.0);
            if (images) continue;
            // Where only the images put ink, the page printed without them is blank.
            const Reference with = render_page(document_, page, true);
            for (int by = 0; by + 8 <= std::min(height, printed.height); by += 8)
                for (int bx = 0; bx + 8 <= width; bx += 8) {
                    // Keeps blocks that are dark with images (mean 128 or less) and pure white
                    // without them, so text and line art do not take part.
                    if (block_of(*with.page, bx, by) > 128 || block_of(picture, bx, by) < 255)
                        continue;
                    ++image_only_blocks;
                    // Slightly below 255, to allow for a trace of neighbouring ink brought in by
                    // the scaling.
                    EXPECT_GE(block_of(printed, bx, by), 250) << bx << "," << by;
                }
        }
    }
    EXPECT_GT(image_only_blocks, 100);
    EXPECT_TRUE(reports_.texts.empty());
}

TEST_F(PagePrinting, StatusTellsEachPageOfEachCopyInOrder) {
    const int count = gadget_->get_page_count();
    struct Case {
        int from, to, copies;
        bool all;
        std::vector<int> pages;
    } cases[] = {
        {2, 3, 2, false, {2, 3, 2, 3}},
        {3, 3, 1, false, {3}},
        {3, 3, 1, true, {}},  // all pages: 1 to the count, whatever the range says
    };
    // The page count is known only once the document is open, so the list for the last case is
    // filled here.
    for (int page = 1; page <= count; ++page) cases[2].pages.push_back(page);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string pdf = folder_.file("status" + std::to_string(n++) + ".pdf");
        statuses_.clear();
        pauses_.clear();
        answer(pdf, c.from, c.to, c.copies, c.all);
        printing_->print(true);
        // The text counts within the range, not over the copies: for pages 2 to 3 twice it runs 2
        // (1 of 2), 3 (2 of 2), then 2 (1 of 2) again.
        const int from = c.all ? 1 : c.from, to = c.all ? count : c.to;
        std::vector<std::string> expected = {"Initializing printer surface..."};
        for (int page : c.pages) {
            char text[80];
            std::snprintf(text, sizeof text, "Printing page %d (%d of %d)...", page,
                          page - from + 1, to - from + 1);
            expected.push_back(text);
        }
        expected.push_back("Printing complete.");
        // Comparing whole lists also catches a status that is shown twice or left out.
        EXPECT_EQ(statuses_, expected);
        EXPECT_EQ(pauses_, std::vector<int>{zVXPagePrinting::complete_pause});
        // Copies are written out as pages of their own: two copies of two pages make a PDF of
        // four.
        ASSERT_EQ(pdf_pages(pdf), static_cast<int>(c.pages.size()));
        // The copies follow each other whole: the document's pages are the range again.
        if (c.copies == 2) {
            Raster a, b;
            for (int i = 1; i <= 2; ++i) {
                ASSERT_TRUE(rasterise(pdf, i, 100, a));
                // With copies kept whole the PDF runs 2, 3, 2, 3, so page i matches page i + 2. An
                // order of 2, 2, 3, 3 would fail here.
                ASSERT_TRUE(rasterise(pdf, i + 2, 100, b));
                EXPECT_EQ(a.grey, b.grey) << i;
            }
            ASSERT_TRUE(rasterise(pdf, 1, 100, a));
            ASSERT_TRUE(rasterise(pdf, 2, 100, b));
            // Shows that the two pages differ at this small size; if they looked alike, the
            // comparison above would prove nothing about order.
            EXPECT_NE(a.grey, b.grey);
        }
    }
    EXPECT_EQ(printing_->get_status_text(), nullptr);
}

TEST_F(PagePrinting, TheViewComesBackAsItWas) {
    gadget_->set_display_mode(zPDF::facing_pages);
    gadget_->set_fit_mode(zPDF::fit_width);
    window().tick();
    const int dpi = gadget_->get_dpi();
    // The printer works at 72 dpi, so a view already at 72 could not show whether its zoom was put
    // back.
    ASSERT_NE(dpi, 72);
    int layouts = 0;
    printing_->set_layout([&] {
        ++layouts;
        EXPECT_FALSE(in_window()) << "the layout runs before the gadget goes back";
    });
    bool away = false;
    // Replaces the fixture's hook, so statuses_ is not filled in this test.
    printing_->set_frame([&] {
        if (printing_->get_status_text() != nullptr && !in_window()) away = true;
        window().tick();
    });
    answer(folder_.file("view.pdf"), 1, 3);
    // Printing without images needs another style than the default, which gives the style check
    // below something to detect.
    printing_->print(false);
    EXPECT_TRUE(away) << "the gadget stayed in the window while printing";
    EXPECT_EQ(layouts, 1);
    EXPECT_TRUE(in_window());
    EXPECT_EQ(gadget_->get_surface(), window().get_surface());
    EXPECT_EQ(gadget_->get_current_page(), 2);
    EXPECT_EQ(gadget_->get_dpi(), dpi);
    // The fit was already applied by the tick before printing, so what has to return is the
    // resulting dpi, with no fit pending that could change it.
    EXPECT_EQ(gadget_->get_fit_mode(), zPDF::fit_none);
    EXPECT_EQ(gadget_->get_display_mode(), zPDF::facing_pages);
    EXPECT_EQ(gadget_->get_style(), zPDF::style_default);
    int left = 0, top = 0, right = 0, bottom = 0;
    gadget_->get_bounds(left, top, right, bottom);
    EXPECT_EQ(right - left, window_width);
    EXPECT_EQ(bottom - top, window_height);
    // The window gets two ticks to draw before the page pair is read.
    window().tick();
    window().tick();
    EXPECT_EQ(gadget_->get_left_page(), 2);
    EXPECT_EQ(gadget_->get_right_page(), 3);
    EXPECT_EQ(printing_->get_print_dialog(), nullptr);
    EXPECT_EQ(zMsPrintDialog::get_instance_count(), 0);
}

TEST_F(PagePrinting, AFailureHalfWayPutsEverythingBack) {
    // Compared after the failure, to show that nothing put on the window for printing stays
    // behind.
    const zUInt32 root_count = window().get_root().get_count();
    gadget_->set_zoom_dpi(30);
    int pages = 0;
    printing_->set_frame([&] {
        const zText* text = printing_->get_status_text();
        // rfind with position 0 is a prefix test. The counter stands last, so it rises only on
        // page statuses; the throw comes at the second page, after the first has been handled.
        if (text != nullptr &&
            std::string(text->get_text().c_str()).rfind("Printing page", 0) == 0 && ++pages == 2)
            throw zSimpleEx(zString("printer on fire"), 3);
        window().tick();
    });
    const std::string pdf = folder_.file("failed.pdf");
    answer(pdf, 1, 3);
    EXPECT_THROW(printing_->print(true), zSimpleEx);
    EXPECT_EQ(printing_->get_print_dialog(), nullptr);
    EXPECT_EQ(zMsPrintDialog::get_instance_count(), 0);
    EXPECT_EQ(printing_->get_status_text(), nullptr);
    EXPECT_EQ(window().get_root().get_count(), root_count);
    EXPECT_TRUE(in_window());
    EXPECT_EQ(gadget_->get_surface(), window().get_surface());
    EXPECT_EQ(gadget_->get_current_page(), 2);
    EXPECT_EQ(gadget_->get_dpi(), 30);
    EXPECT_EQ(gadget_->get_style(), zPDF::style_default);
    // The document left open is dropped, not written half.
    EXPECT_FALSE(fs::exists(pdf));
    // Printing works again afterwards.
    printing_->set_frame(nullptr);
    // Uses the file name of the failed job again, so leftovers of that job would show up as a
    // failure here.
    answer(pdf, 1, 1);
    printing_->print(true);
    EXPECT_EQ(pdf_pages(pdf), 1);
}

// Whatever stands above the page on the window (the page-turning corners) stays above it once
// printing puts the page back, also when printing fails half-way.
TEST_F(PagePrinting, ThePageGoesBackBelowWhatStoodAboveIt) {
    // Added after the gadget, so both rectangles follow it in the root's list; SetUp put the
    // gadget there first.
    add(new zDrawRectangle(0, 0, 40, 40, grey, true));
    add(new zDrawRectangle(window_width - 40, 0, 40, 40, grey, true));
    const auto order = [&] {
        std::vector<zDrawBase*> out;
        for (zUInt32 i = 0; i < window().get_root().get_count(); ++i)
            out.push_back(window().get_root().get_at(i));
        return out;
    };
    const std::vector<zDrawBase*> before = order();
    ASSERT_EQ(before.size(), 3u);
    // The page has to start at index 0: simply adding it again at the end would move it to index 2
    // and change the order.
    ASSERT_EQ(before[0], gadget_);
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "printing");
        printing_->set_frame([&] {
            const zText* text = printing_->get_status_text();
            if (fails && text != nullptr &&
                std::string(text->get_text().c_str()).rfind("Printing page", 0) == 0)
                throw zSimpleEx(zString("out of paper"), 3);
            window().tick();
        });
        answer(folder_.file(fails ? "failed.pdf" : "order.pdf"), 1, 2);
        if (fails)
            EXPECT_THROW(printing_->print(true), zSimpleEx);
        else
            printing_->print(true);
        // Compares addresses, so the objects themselves have to be the same ones in the same
        // places.
        EXPECT_EQ(order(), before);
    }
}

TEST_F(PagePrinting, RangesOutsideTheDocumentAreRefused) {
    const int count = gadget_->get_page_count();
    struct Case {
        int from, to;
        bool valid;
    } cases[] = {
        {1, 1, true},   {1, count, true}, {count, count, true},  {0, 1, false},
        {-3, 2, false}, {2, 1, false},    {1, count + 1, false}, {count + 1, count + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        // Both ends have to lie in 1 to count, with from not above to; a single page is a valid
        // range.
        EXPECT_EQ(zVXPagePrinting::is_valid_range(c.from, c.to, count), c.valid);
        // Valid ranges are checked through the function alone; printing them is left to the other
        // tests.
        if (c.valid) continue;
        const std::string pdf = folder_.file("refused.pdf");
        reports_.texts.clear();
        reports_.severities.clear();
        statuses_.clear();
        answer(pdf, c.from, c.to);
        printing_->print(true);
        EXPECT_FALSE(fs::exists(pdf));
        EXPECT_TRUE(statuses_.empty()) << "printing began";
        // Exactly one report per refused range, which is why the lists are cleared in each round.
        // The assertion also guards the index 0 below.
        ASSERT_EQ(reports_.texts.size(), 1u);
        EXPECT_EQ(reports_.severities[0], 1);
        EXPECT_NE(reports_.texts[0].find("cannot be printed"), std::string::npos);
        EXPECT_EQ(printing_->get_print_dialog(), nullptr);
        EXPECT_TRUE(in_window());
    }
}

TEST_F(PagePrinting, RequestsThatPrintNothing) {
    // Cancelled: nothing printed, nothing changed.
    dialogs_.script_print_cancel();
    printing_->print(true);
    ASSERT_EQ(dialogs_.print_asked().size(), 1u);
    // The dialog proposes the current page alone, within limits of 1 to the page count.
    EXPECT_EQ(dialogs_.print_asked()[0].from_page, 2);
    EXPECT_EQ(dialogs_.print_asked()[0].to_page, 2);
    EXPECT_EQ(dialogs_.print_asked()[0].min_page, 1);
    EXPECT_EQ(dialogs_.print_asked()[0].max_page, gadget_->get_page_count());
    EXPECT_EQ(dialogs_.print_asked()[0].owner, handle());
    EXPECT_TRUE(statuses_.empty());
    EXPECT_EQ(printing_->get_print_dialog(), nullptr);
    EXPECT_TRUE(in_window());

    // A second request while one runs is ignored.
    printing_->set_frame([&] {
        // The frame hook runs while print() is still active, so the call below is a nested one.
        EXPECT_NE(printing_->get_print_dialog(), nullptr);
        printing_->print(true);
        window().tick();
    });
    answer(folder_.file("once.pdf"), 1, 1);
    printing_->print(true);
    // One question from the cancelled request and one from this one; the nested call would have
    // raised the count to 3.
    EXPECT_EQ(dialogs_.print_asked().size(), 2u);
    EXPECT_EQ(pdf_pages(folder_.file("once.pdf")), 1);

    // Without a document there is nothing to ask.
    zPDF empty(0, 0, 100, 100, false, grey, white);
    zVXPagePrinting none(window(), empty);
    // The count stays at 2, so print() returned before asking the dialog.
    none.print(true);
    EXPECT_EQ(dialogs_.print_asked().size(), 2u);
}

}  // namespace
