/*
 * Tests printing from the dialog down to the page. RecordingJob stands in for a printer, so that
 * print_picture can be checked by the order of the calls it makes and by what it does when one of
 * them fails. The PrintDialogTest fixture installs a headless dialog backend; a test scripts an
 * answer, shows a zMsPrintDialog, then reads the settings back and takes the printer surface out
 * of it. Two tests go through real PDF files: one rasterises the result and compares colours, the
 * other aborts a job and looks at what is left on disk.
 */
#include "graphics/print_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "graphics/printer_surface.h"
#include "graphics/tests/pdf_raster.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/temp_directory.h"

namespace {

// Records the calls a print makes; `fail_at` names the one that fails.
class RecordingJob : public vxp::PrintJob {
public:
    // An empty `fail_at` matches no call name, so the default job succeeds throughout.
    explicit RecordingJob(std::string fail_at = {}) : fail_at_(std::move(fail_at)) {}

    // The two resolutions differ on purpose: a height computed without the dpi ratio comes out at
    // half its size.
    int width_pixels() const override { return 2400; }
    int height_pixels() const override { return 3300; }
    int dots_per_inch_x() const override { return 300; }
    int dots_per_inch_y() const override { return 600; }
    bool start_document(const std::string& name) override {
        document = name;
        return step("start_document");
    }
    bool start_page() override { return step("start_page"); }
    bool draw_picture(const vxp::Raster&, std::int64_t x, std::int64_t y, std::int64_t w,
                      std::int64_t h) override {
        // The job is given an origin and an extent, while zPrintedPage holds two corners, hence
        // the sums.
        drawn = zPrintedPage{x, y, x + w, y + h};
        return step("draw_picture");
    }
    bool end_page() override { return step("end_page"); }
    bool end_document() override { return step("end_document"); }
    // Has no result to script, so it is recorded directly and not through step().
    void abort_document() override { calls.push_back("abort_document"); }

    std::vector<std::string> calls;
    std::string document;
    zPrintedPage drawn;

private:
    // The call is recorded before its outcome is decided, so a failing call still appears in
    // `calls`.
    bool step(const char* call) {
        calls.push_back(call);
        return fail_at_ != call;
    }
    std::string fail_at_;
};

// The backend is global to the process, so it is swapped in for each test and the earlier one put
// back while `dialogs_` is still alive.
class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = vxp::set_dialog_backend(&dialogs_); }
    void TearDown() override { vxp::set_dialog_backend(previous_); }

    // Settings that print into a file; the other fields keep their defaults until a test changes
    // them.
    vxp::PrintSettings to_file(const std::string& path) {
        vxp::PrintSettings s;
        s.output_file = path;
        return s;
    }

    vxp::HeadlessDialogs dialogs_;
    vxp::DialogBackend* previous_ = nullptr;
};

// The sizes are compared exactly, as floats, so the table has to hold these very literals. Code 4
// is code 3 with the sides exchanged, and 0, 48 and -3 come out as the same 8.5 × 11 as code 1.
TEST(PaperSizes, ByCode) {
    const struct {
        int code;
        float width, height;
    } cases[] = {
        {3, 11.0f, 17.0f},        {17, 11.0f, 17.0f},       {4, 17.0f, 11.0f},
        {9, 8.2677f, 11.6929f},   {55, 8.2677f, 11.6929f},  {35, 6.9291f, 4.9212f},
        {66, 16.5354f, 23.3858f}, {68, 12.6771f, 17.5196f}, {1, 8.5f, 11.0f},
        {0, 8.5f, 11.0f},         {48, 8.5f, 11.0f},        {-3, 8.5f, 11.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        float w = 0, h = 0;
        paper_size_for_code(c.code, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

// The height is width × picture_h / picture_w, scaled by dpi_y / dpi_x. For 800 × 1100 on 2400
// pixels that is 3300 at equal resolutions and 6600 when dpi_y is twice dpi_x. In the truncated
// row 4960 × 3 / 7 = 2125.7 becomes 2125. A zero picture side or a zero dpi_x gives a default page
// instead of a division.
TEST(PrintedPage, FillsTheWidthAndKeepsProportionsIn64Bits) {
    const struct {
        int width, dpi_x, dpi_y, picture_w, picture_h;
        zPrintedPage page;
    } cases[] = {
        {2400, 300, 300, 800, 1100, {0, 0, 2400, 3300}},
        {2400, 300, 600, 800, 1100, {0, 0, 2400, 6600}},
        // 600 × 4960 × 100000 is past 2^38.
        {4960, 600, 600, 3, 100000, {0, 0, 4960, 165333333}},
        {4960, 600, 600, 7, 3, {0, 0, 4960, 2125}},  // truncated
        {4960, 600, 600, 0, 100, {}},
        {4960, 600, 600, 100, 0, {}},
        {4960, 0, 600, 100, 100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture_h);
        EXPECT_EQ(printed_page_rectangle(c.width, c.dpi_x, c.dpi_y, c.picture_w, c.picture_h),
                  c.page);
    }
}

TEST(PrintPicture, EveryFailureEndsTheDocument) {
    auto picture = vxp::Raster::create(4, 2, 32);
    ASSERT_TRUE(picture);
    const struct {
        // A failed draw is the exception: the page and the document are still closed and the print
        // counts as done. A failed start_page or end_page leads to abort_document, and a failed
        // end_document returns false with no abort after it.
        const char* fail_at;
        std::vector<std::string> calls;
        bool printed;
    } cases[] = {
        {"", {"start_document", "start_page", "draw_picture", "end_page", "end_document"}, true},
        {"start_page", {"start_document", "start_page", "abort_document"}, false},
        {"draw_picture",
         {"start_document", "start_page", "draw_picture", "end_page", "end_document"},
         true},
        {"end_page",
         {"start_document", "start_page", "draw_picture", "end_page", "abort_document"},
         false},
        {"end_document",
         {"start_document", "start_page", "draw_picture", "end_page", "end_document"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail_at);
        // A new job for each case, because `calls` only grows.
        RecordingJob job(c.fail_at);
        EXPECT_EQ(print_picture(job, picture.get(), "VellixArchive"), c.printed);
        EXPECT_EQ(job.calls, c.calls);
    }
    RecordingJob job;
    print_picture(job, picture.get(), "VellixArchive");
    EXPECT_EQ(job.document, "VellixArchive");
    // The 4 × 2 picture at full width is 2400 × 2 / 4 = 1200 high, doubled to 2400 because the job
    // has 600 dpi down and 300 across.
    EXPECT_EQ(job.drawn, (zPrintedPage{0, 0, 2400, 2400}));
}

TEST(PrintPicture, AnUnstartedDocumentThrowsAndNothingElseRuns) {
    auto picture = vxp::Raster::create(4, 2, 32);
    RecordingJob job("start_document");
    // FAIL() is reached only when nothing was thrown; it records the failure and returns from the
    // test. An exception of another type passes the handler and fails the test as well.
    try {
        print_picture(job, picture.get(), "x");
        FAIL() << "no exception";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(), "Error in zMsPrinterSurface::begin_document");
        EXPECT_EQ(e.get_severity(), 3);
    }
    // The abort is made even though the document never started, so a job must accept
    // abort_document after a failed start_document.
    EXPECT_EQ(job.calls, (std::vector<std::string>{"start_document", "abort_document"}));
}

TEST(PrintPicture, NoPictureOrAnEmptyOnePrintsNothing) {
    RecordingJob job;
    EXPECT_FALSE(print_picture(job, nullptr, "x"));
    auto empty = vxp::Raster::create(0, 5, 32);
    // Either answer from create() is accepted for a zero width: no raster at all, or one that
    // print_picture has to turn down.
    if (empty) {
        EXPECT_FALSE(print_picture(job, empty.get(), "x"));
    }
    // One job serves both attempts, so this covers the null picture and the empty one.
    EXPECT_TRUE(job.calls.empty());
}

TEST_F(PrintDialogTest, CancelGivesNoSurfaceAndLeavesTheOutputs) {
    dialogs_.script_print_cancel();
    zMsPrintDialog dialog(nullptr, false, 2, 5, 1, 9);
    EXPECT_EQ(dialog.show_new(), nullptr);
    EXPECT_FALSE(dialog.has_succeeded());
    // The -1 values can't come from the request, so finding them again shows that get_page_range
    // wrote nothing after a cancel.
    int from = -1, to = -1, copies = -1;
    dialog.get_page_range(&from, &to, &copies);
    EXPECT_EQ(from, -1);
    EXPECT_EQ(to, -1);
    EXPECT_EQ(copies, -1);
    EXPECT_TRUE(dialog.is_all_pages());
    // After a cancel there is no surface to hand out, and the answer is null rather than the
    // exception that a second hand-out gives.
    EXPECT_EQ(dialog.get_surface_new(), nullptr);

    // The size is asserted first because the next line indexes the list. The four numbers given to
    // the constructor arrive as from, to, min and max, in that order.
    ASSERT_EQ(dialogs_.print_asked().size(), 1u);
    const vxp::PrintDialogRequest& asked = dialogs_.print_asked()[0];
    EXPECT_EQ(asked.from_page, 2);
    EXPECT_EQ(asked.to_page, 5);
    EXPECT_EQ(asked.min_page, 1);
    EXPECT_EQ(asked.max_page, 9);
    EXPECT_FALSE(asked.use_default);
}

TEST_F(PrintDialogTest, ChosenSettingsAreReadAndTheSurfaceHandedOutOnce) {
    // Nothing is printed in this test; the path only makes the job a file job.
    vxp::PrintSettings s = to_file("/tmp/never-written.pdf");
    s.copies = 3;
    s.all_pages = false;
    s.from_page = 2;
    s.to_page = 4;
    s.paper_code = 9;
    s.resolution_x = 600;
    s.resolution_y = 1200;
    dialogs_.script_print(s);
    zMsPrintDialog dialog(nullptr, true, 1, 1, 1, 1);
    // This pointer doesn't own the surface: the dialog keeps it until get_surface_new() gives the
    // ownership away.
    zMsPrinterSurface* surface = dialog.show_new();
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(dialogs_.print_asked()[0].use_default);

    int from = 0, to = 0, copies = 0;
    dialog.get_page_range(&from, &to, &copies);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 4);
    EXPECT_EQ(copies, 3);
    EXPECT_FALSE(dialog.is_all_pages());
    // The resolution is handed out in 16 bits, which bounds the values a printer may report.
    std::int16_t quality = 0, y = 0;
    dialog.get_resolution(&quality, &y);
    EXPECT_EQ(quality, 600);
    EXPECT_EQ(y, 1200);
    float w = 0, h = 0;
    dialog.get_paper_size(&w, &h);
    EXPECT_EQ(w, 8.2677f);
    EXPECT_EQ(h, 11.6929f);

    // The refused second show must leave the surface from the first one in place, since it is
    // taken out just below.
    try {
        dialog.show_new();
        FAIL() << "shown twice";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(),
                     "Error in zMsPrintDialog::show_new. Can\nbe called only once.");
    }
    // Ownership moves to `taken`, and it is the very object show_new() returned. From here on the
    // dialog has none to give, so the next call throws.
    std::unique_ptr<zMsPrinterSurface> taken = dialog.get_surface_new();
    EXPECT_EQ(taken.get(), surface);
    try {
        dialog.get_surface_new();
        FAIL() << "handed out twice";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(),
                     "Error in zMsPrintDialog::get_surface_new. Can\nbe called only once per "
                     "instanciation.");
        EXPECT_EQ(e.get_severity(), 3);
    }
}

TEST_F(PrintDialogTest, APrinterWithoutAResolutionIsRefused) {
    // A baseline rather than zero, as the count is shared by the whole process.
    const int live = zMsPrintDialog::get_instance_count();
    // Zero, a negative value, and one past 32767, the largest that the std::int16_t of
    // get_resolution can hold.
    for (int resolution : {0, -300, 40000}) {
        SCOPED_TRACE(resolution);
        vxp::PrintSettings s = to_file("/tmp/never-written.pdf");
        // Only the vertical resolution is bad; the horizontal one keeps its default, so this
        // checks that the vertical one is tested by itself.
        s.resolution_y = resolution;
        dialogs_.script_print(s);
        zMsPrintDialog dialog(nullptr, false, 1, 1, 1, 1);
        EXPECT_EQ(zMsPrintDialog::get_instance_count(), live + 1);
        try {
            dialog.show_new();
            FAIL() << "accepted";
        } catch (const zSimpleEx& e) {
            EXPECT_STREQ(e.get_message().c_str(), "Error: Unsuported printer");
        }
        EXPECT_FALSE(dialog.has_succeeded());
        EXPECT_EQ(dialog.get_surface_new(), nullptr);
    }
    // The dialogs whose show_new() threw were destroyed at the end of each round and have to be
    // counted out again.
    EXPECT_EQ(zMsPrintDialog::get_instance_count(), live);
}

TEST_F(PrintDialogTest, APaperWithoutACodeKeepsItsSize) {
    vxp::PrintSettings s = to_file("/tmp/never-written.pdf");
    // With code 0 the size comes from the settings. Looking the code up in the table would give
    // 8.5 × 11 instead.
    s.paper_code = 0;
    s.paper_width = 4.0;
    s.paper_height = 6.0;
    dialogs_.script_print(s);
    zMsPrintDialog dialog(nullptr, false, 1, 1, 1, 1);
    ASSERT_NE(dialog.show_new(), nullptr);
    float w = 0, h = 0;
    dialog.get_paper_size(&w, &h);
    EXPECT_EQ(w, 4.0f);
    EXPECT_EQ(h, 6.0f);
}

// Needs no fixture, since the dialog is built but never shown.
TEST(PrintDialogClass, IdNameAndParent) {
    zMsPrintDialog dialog(nullptr, false, 1, 1, 1, 1);
    EXPECT_EQ(dialog.get_class_id(), 343);
    EXPECT_STREQ(dialog.get_class_name().c_str(), "zMsPrintDialog");
    EXPECT_TRUE(class_hierarchy().is_kind_of_class(343, 21));
}

using print_test::rasterise;
using print_test::Rasterised;

TEST_F(PrintDialogTest, APrintedPageComesBackFromThePdf) {
    // A page of 2 × 2 inches at 36 dpi: 72 × 72 pixels. The picture fills the
    // printable width: blocks of `block` pixels from the printable area's corner.
    const struct {
        // In the second row the side margins take 0.5 × 36 = 18 pixels each, leaving 72 - 36 = 36
        // for four blocks of 9. The picture's corner is at 18 across and 0.25 × 36 = 9 down.
        double left, top, right;
        int printable_width, block, x0, y0;
    } cases[] = {
        {0.0, 0.0, 0.0, 72, 18, 0, 0},
        {0.5, 0.25, 0.5, 36, 9, 18, 9},
    };
    // The eight colours all differ, so exchanged rows, columns or colour channels show up as a
    // mismatch.
    const unsigned colours[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0x000000},
                                    {0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080}};
    auto picture = vxp::Raster::create(4, 2, 24);
    ASSERT_TRUE(picture);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const unsigned c = colours[y][x];
            // The raster draws with its current colour, so this has to come before the pixel()
            // call. The red shift needs no mask because the values have 24 bits.
            picture->set_colour(
                vxp::pack_colour(picture->format(), c >> 16, c >> 8 & 0xFF, c & 0xFF));
            picture->pixel(x, y);
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        vxp_test::TempDirectory folder("vx-print");
        const std::string pdf = folder.file("page.pdf");
        vxp::PrintSettings s = to_file(pdf);
        s.paper_code = 0;
        s.paper_width = 2.0;
        s.paper_height = 2.0;
        s.margin_left = c.left;
        s.margin_top = c.top;
        s.margin_right = c.right;
        s.margin_bottom = c.top;
        s.resolution_x = 36;
        s.resolution_y = 36;
        dialogs_.script_print(s);
        zMsPrintDialog dialog(nullptr, false, 1, 1, 1, 1);
        ASSERT_NE(dialog.show_new(), nullptr);
        std::unique_ptr<zMsPrinterSurface> surface = dialog.get_surface_new();
        // The job's width is the printable width, without the margins. It is checked before
        // printing because the positions below depend on it.
        ASSERT_EQ(surface->get_job().width_pixels(), c.printable_width);
        ASSERT_TRUE(print_picture(surface->get_job(), picture.get(), "VellixArchive"));

        Rasterised page;
        // Rasterising at the job's own 36 dpi makes one image pixel out of one printer pixel.
        ASSERT_TRUE(rasterise(pdf, 36, page));
        ASSERT_EQ(page.width, 72);
        ASSERT_EQ(page.height, 72);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                SCOPED_TRACE(x + 4 * y);
                // The middle of each block, away from its edges.
                EXPECT_EQ(
                    page.at(c.x0 + x * c.block + c.block / 2, c.y0 + y * c.block + c.block / 2),
                    colours[y][x]);
            }
        }
        // Outside the picture the paper stays white.
        EXPECT_EQ(page.at(c.x0 + 2 * c.block, c.y0 + 3 * c.block), 0xFFFFFFu);
        // The picture is half as high as it is wide, so the bottom corner is blank even in the row
        // without margins.
        EXPECT_EQ(page.at(71, 71), 0xFFFFFFu);
        // Left of the picture, in the margin.
        EXPECT_EQ(page.at(c.x0 / 2, c.y0 + c.block / 2), c.x0 > 0 ? 0xFFFFFFu : colours[0][0]);
    }
}

TEST(PrintJobFile, AFailedDocumentLeavesTheOldFile) {
    vxp_test::TempDirectory folder("vx-print");
    const std::string pdf = folder.file("kept.pdf");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the job starts.
    std::ofstream(pdf) << "old";
    vxp::PrintSettings s;
    s.output_file = pdf;
    auto picture = vxp::Raster::create(2, 2, 32);
    std::unique_ptr<vxp::PrintJob> job = vxp::make_print_job(s, nullptr);
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->start_document("x"));
    ASSERT_TRUE(job->start_page());
    // The result is not checked: the abort has to clean up whether or not the drawing worked.
    job->draw_picture(*picture, 0, 0, 10, 10);
    job->abort_document();
    // The job is still alive here, so it is abort_document itself, and not the job's destructor,
    // that must have left the file untouched and removed the partial one.
    std::ifstream in(pdf);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_FALSE(std::ifstream(pdf + ".partial").good());
}

}  // namespace
