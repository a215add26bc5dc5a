/*
 * Tests zMsPrinterSurface, which turns a transcribe from a memory surface into a one-page print
 * job. ScriptedJob logs the calls that reach the job, can make one of them fail, and may pass them
 * on to a real job that writes a PDF. The log belongs to the test and not to the job, because the
 * surface owns and destroys the job. The last test goes the whole way: dialog, surface, drawing in
 * memory, PDF, and back to pixels that are compared block by block.
 */
#include "graphics/printer_surface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "graphics/print_dialog.h"
#include "graphics/tests/pdf_raster.h"
#include "platform/dialogs.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/temp_directory.h"

namespace {

// Records the calls made on it and hands them on to a real job when there is
// one; `fail_at` names the call that fails (after the real job has made it, so
// that the real job holds a document to drop).
class ScriptedJob : public vxp::PrintJob {
public:
    // `calls` is borrowed and must outlive the job; the tests declare it before the surface for
    // that reason. A null `real` gives a job that only logs.
    ScriptedJob(std::unique_ptr<vxp::PrintJob> real, std::string fail_at,
                std::vector<std::string>* calls)
        : real_(std::move(real)), fail_at_(std::move(fail_at)), calls_(calls) {}

    // Without a real job the sizes are those of a fixed page, 2400 × 3300 at 300 dpi both ways.
    int width_pixels() const override { return real_ ? real_->width_pixels() : 2400; }
    int height_pixels() const override { return real_ ? real_->height_pixels() : 3300; }
    int dots_per_inch_x() const override { return real_ ? real_->dots_per_inch_x() : 300; }
    int dots_per_inch_y() const override { return real_ ? real_->dots_per_inch_y() : 300; }
    bool start_document(const std::string& name) override {
        // Logged here with the name attached, and before the real job runs; step() leaves this
        // call out so that it isn't logged twice.
        calls_->push_back("start_document " + name);
        return step("start_document", !real_ || real_->start_document(name));
    }
    bool start_page() override { return step("start_page", !real_ || real_->start_page()); }
    bool draw_picture(const vxp::Raster& picture, std::int64_t x, std::int64_t y, std::int64_t w,
                      std::int64_t h) override {
        // Only the size goes into the log; the position is passed on but not recorded.
        calls_->push_back("draw " + std::to_string(w) + "x" + std::to_string(h));
        return step("draw_picture", !real_ || real_->draw_picture(picture, x, y, w, h));
    }
    bool end_page() override { return step("end_page", !real_ || real_->end_page()); }
    bool end_document() override { return step("end_document", !real_ || real_->end_document()); }
    void abort_document() override {
        calls_->push_back("abort_document");
        if (real_) real_->abort_document();
    }

private:
    // `done` is worked out by the caller before step() is entered, so the real job has already
    // acted when a scripted failure is reported. Without a real job `!real_ ||` makes it true, and
    // only `fail_at_` can then turn the result into false.
    bool step(const char* call, bool done) {
        if (std::string(call) != "start_document" && std::string(call) != "draw_picture") {
            calls_->push_back(call);
        }
        return done && fail_at_ != call;
    }
    std::unique_ptr<vxp::PrintJob> real_;
    std::string fail_at_;
    std::vector<std::string>* calls_;
};

// A job for a square page without a paper code, so that the given inches count. For example, 2
// inches at 36 dpi give 72 pixels a side.
std::unique_ptr<vxp::PrintJob> file_job(const std::string& pdf, int dpi, double inches) {
    vxp::PrintSettings s;
    s.output_file = pdf;
    s.paper_code = 0;
    s.paper_width = inches;
    s.paper_height = inches;
    s.resolution_x = dpi;
    s.resolution_y = dpi;
    return vxp::make_print_job(s, nullptr);
}

bool exists(const std::string& path) {
    return std::ifstream(path).good();
}

using print_test::rasterise;
using print_test::Rasterised;

// The constructor throws, so no surface without a job can exist and the other methods needn't
// check for one.
TEST(PrinterSurface, ANullJobIsRefused) {
    try {
        zMsPrinterSurface surface(nullptr);
        FAIL() << "accepted";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(),
                     "zMsPrinterSurface::zMsPrinterSurface -\nInvalid printer device context");
        EXPECT_EQ(e.get_severity(), 3);
    }
}

TEST(PrinterSurface, ClassSwapResizeAndCopies) {
    std::vector<std::string> calls;
    zMsPrinterSurface surface(std::make_unique<ScriptedJob>(nullptr, "", &calls));
    EXPECT_EQ(surface.get_class_id(), 344);
    EXPECT_STREQ(surface.get_class_name().c_str(), "zMsPrinterSurface");
    EXPECT_TRUE(class_hierarchy().is_kind_of_class(344, 237));
    EXPECT_EQ(surface.get_width(), 2400);
    EXPECT_EQ(surface.get_height(), 3300);
    // Neither call has an effect on a printer: the size stays the job's own, as the width check
    // below shows.
    surface.swap();
    surface.resize(10, 10);
    EXPECT_EQ(surface.get_width(), 2400);
    try {
        // The delete is there for the case where a copy does come back: it would be freed before
        // FAIL() reports it.
        delete surface.new_instance(0);
        FAIL() << "copied";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(),
                     "zMsPrinterSurface - data in new_instance not allocated");
    }
    // The calls above, the refused copy included, must not start a document.
    EXPECT_TRUE(calls.empty());
}

TEST(PrinterSurface, TranscribePrintsTheWholeSourceAsOnePage) {
    std::vector<std::string> calls;
    zMsPrinterSurface surface(std::make_unique<ScriptedJob>(nullptr, "", &calls));
    // 600 × 800 stretched to 2400 pixels is 2400 × 800 / 600 = 3200 high, which is the size
    // expected in the log.
    std::unique_ptr<zSurfaceBase> page(surface.create_memory_surface_new(600, 800));
    ASSERT_TRUE(page);
    // Position and source rectangle are not used: the whole picture fills the width.
    surface.set_origin(7, 9);
    surface.transcribe(*page, 50, 60, 10, 10, nullptr, 5, 5, 20, 20);
    // The space after start_document is the separator before the name, which is empty for a
    // transcribe.
    EXPECT_EQ(calls, (std::vector<std::string>{"start_document ", "start_page", "draw 2400x3200",
                                               "end_page", "end_document"}));
    // The origin set above reads as zero after the transcribe.
    EXPECT_EQ(surface.get_origin().get_x(), 0);
    EXPECT_EQ(surface.get_origin().get_y(), 0);

    // A source without pixels of its own prints nothing.
    calls.clear();
    // The second printer surface has its own log, so that `calls` shows only what the first one
    // does with it as a source.
    std::vector<std::string> other_calls;
    zMsPrinterSurface other(std::make_unique<ScriptedJob>(nullptr, "", &other_calls));
    surface.transcribe(other, 0, 0);
    EXPECT_TRUE(calls.empty());
}

TEST(PrinterSurface, AFailureInTheMiddleDropsTheDocument) {
    // Both failures come after the document has started, when the real job has something to drop.
    // The square source fills the 72 pixel width, hence 72x72.
    const struct {
        const char* fail_at;
        std::vector<std::string> calls;
    } cases[] = {
        {"start_page", {"start_document ", "start_page", "abort_document"}},
        {"end_page", {"start_document ", "start_page", "draw 72x72", "end_page", "abort_document"}},
    };
    auto picture_source = std::make_unique<zGDIMemorySurface>(nullptr, 10, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail_at);
        vxp_test::TempDirectory folder("vx-printer");
        const std::string pdf = folder.file("page.pdf");
        std::vector<std::string> calls;
        {
            // This scope ends before the files are looked for, so the surface and both jobs are
            // destroyed by then and can't leave anything behind later.
            std::unique_ptr<vxp::PrintJob> real = file_job(pdf, 36, 2.0);
            ASSERT_TRUE(real);
            zMsPrinterSurface surface(
                std::make_unique<ScriptedJob>(std::move(real), c.fail_at, &calls));
            // Unlike a document that can't be started, a failure at this stage raises no
            // exception: transcribe returns normally after the abort.
            surface.transcribe(*picture_source, 0, 0);
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(exists(pdf));
        // The unfinished output has to go as well as the finished name.
        EXPECT_FALSE(exists(pdf + ".partial"));
    }
}

TEST(PrinterSurface, AnUnstartedDocumentThrows) {
    std::vector<std::string> calls;
    zMsPrinterSurface surface(std::make_unique<ScriptedJob>(nullptr, "start_document", &calls));
    zGDIMemorySurface source(nullptr, 4, 4);
    try {
        surface.transcribe(source, 0, 0);
        FAIL() << "printed";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(), "Error in zMsPrinterSurface::begin_document");
        EXPECT_EQ(e.get_severity(), 3);
    }
    // The abort comes before the exception leaves transcribe, so the job is told even when nothing
    // was started.
    EXPECT_EQ(calls, (std::vector<std::string>{"start_document ", "abort_document"}));
}

// A page drawn in memory, printed through the dialog's surface into a PDF file
// and read back: each 8 × 8 block of the printed page has the mean colour of
// the 4 × 4 memory block it was stretched from.
TEST(PrinterSurface, APageDrawnInMemoryComesBackFromThePdf) {
    vxp::HeadlessDialogs dialogs;
    // Put back however the test ends.
    struct BackendScope {
        vxp::DialogBackend* previous;
        ~BackendScope() { vxp::set_dialog_backend(previous); }
    } scope{vxp::set_dialog_backend(&dialogs)};
    vxp_test::TempDirectory folder("vx-printer");
    const std::string pdf = folder.file("page.pdf");
    vxp::PrintSettings s;
    s.output_file = pdf;
    s.paper_code = 0;
    s.paper_width = 2.0;
    s.paper_height = 2.0;
    s.resolution_x = 36;
    s.resolution_y = 36;
    dialogs.script_print(s);
    zMsPrintDialog dialog(nullptr, false, 1, 1, 1, 1);
    ASSERT_NE(dialog.show_new(), nullptr);
    std::unique_ptr<zMsPrinterSurface> printer = dialog.get_surface_new();
    ASSERT_TRUE(printer);
    // 2 inches at 36 dpi. The block sizes and the row length used below rest on this number.
    ASSERT_EQ(printer->get_width(), 72);

    // 36 × 36 in memory fills the 72 printer pixels: 2 printer pixels a pixel.
    std::unique_ptr<zSurfaceBase> page(printer->create_memory_surface_new(36, 36));
    ASSERT_TRUE(page);
    // The whole page is painted white first, so the comparison doesn't depend on what a new memory
    // surface contains.
    page->set_colour(zColour(0xFF, 0xFF, 0xFF));
    page->fill_rectangle(0, 0, 36, 36);
    page->set_colour(zColour(0xC0, 0x20, 0x20));
    page->fill_rectangle(3, 2, 14, 11);
    page->set_colour(zColour(0x20, 0x40, 0xE0));
    page->fill_rectangle(20, 5, 13, 27);
    page->set_colour(zColour(0x10, 0x90, 0x30));
    // Six lines, at y = 18, 21, and so on to 33, with two rows between neighbours: fine detail
    // that a vertical shift would disturb.
    for (int y = 18; y < 34; y += 3) page->horizontal_line(1, y, 17);
    page->set_colour(zColour(0, 0, 0));
    // The diagonal runs from corner to corner, so blocks that the filled shapes leave white are
    // tested too.
    page->line(0, 35, 35, 0);
    printer->transcribe(*page, 0, 0);

    Rasterised printed;
    ASSERT_TRUE(rasterise(pdf, 36, printed));
    ASSERT_EQ(printed.width, 72);
    ASSERT_EQ(printed.height, 72);
    // The pointer refers to the page's own pixels, so `page` has to stay alive while the blocks
    // are compared.
    const std::uint8_t* memory = page->get_memory_ptr();
    const int stride = page->get_stride();
    // The rasteriser may place the picture's edges half a printer pixel off,
    // which moves a block's mean by up to 255 / 16; a picture one memory pixel
    // off moves an edge by 2 printer pixels (a quarter of the contrast).
    const double tolerance = 24.0;
    int compared = 0;
    // 9 blocks a side cover both images completely: 9 × 4 = 36 memory pixels and 9 × 8 = 72
    // printed ones.
    for (int by = 0; by < 9; ++by) {
        for (int bx = 0; bx < 9; ++bx) {
            double want[3] = {0, 0, 0}, got[3] = {0, 0, 0};
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    // The stride counts bytes, so only the column is multiplied by the 4 bytes of
                    // a pixel.
                    const std::uint8_t* p = memory + (by * 4 + y) * stride + (bx * 4 + x) * 4;
                    want[0] += p[2];  // BGRX
                    want[1] += p[1];
                    want[2] += p[0];
                }
            }
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // The rasterised image has 3 bytes a pixel in RGB order and no padding, so a
                    // row is exactly 72 pixels long.
                    const unsigned char* p =
                        &printed.rgb[(static_cast<std::size_t>(by * 8 + y) * 72 + bx * 8 + x) * 3];
                    for (int k = 0; k < 3; ++k) got[k] += p[k];
                }
            }
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(testing::Message() << "block " << bx << "," << by << " channel " << k);
                // The sums cover 8 × 8 = 64 printed pixels and 4 × 4 = 16 memory pixels; dividing
                // makes them comparable means.
                EXPECT_NEAR(got[k] / 64, want[k] / 16, tolerance);
            }
            ++compared;
        }
    }
    // 9 × 9 blocks; a loop bound changed by mistake would otherwise let the test pass with fewer
    // comparisons.
    EXPECT_EQ(compared, 81);
}

}  // namespace
