// Page printing through GTK's own print dialog on a real (virtual) X display, driven with
// xdotool as a person would: "Print to File" chosen, the file named in GTK's file chooser, the
// offered page replaced by a range, Print pressed. The file is read back with the rasteriser and
// compared with the gadget's render of each page. Screenshots of the dialog are left in the
// build tree (print_dialog_*.png) for a person to look at. Run by with_display.sh.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/page_printing.h"
#include "gadgets/tests/smoke_support.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "pdfview/pdf_gadget.h"
#include "pdfview/pdf_output_dev.h"
#include "platform/dialogs.h"
#include "platform/native_backend.h"
#include "platform/print_job.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/temp_directory.h"
#include "tools/tests/generated_archive.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using display_test::ProgramResult;
using display_test::run;
using display_test::run_program;

const zColour grey(178, 178, 178);
const zColour white(255, 255, 255);

fs::path first_issue() {
    const fs::path dir = generated_archive::tiny_archive();
    std::vector<fs::path> issues;
    if (!dir.empty()) {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".pdf" && e.path().filename() != "Manual.pdf")
                issues.push_back(e.path());
    }
    std::sort(issues.begin(), issues.end());
    return issues.empty() ? fs::path() : issues.front();
}

int pdf_pages(const std::string& pdf) {
    const ProgramResult r = run_program({"pdfinfo", pdf});
    const std::size_t at = r.out.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 6);
}

// Names in the file's folder that begin with the file's own name, the file left out: what a
// writer that works beside the file would leave there.
std::vector<std::string> left_beside(const std::string& file) {
    const fs::path path(file);
    const std::string name = path.filename().string();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
        const std::string other = entry.path().filename().string();
        if (other != name && other.compare(0, name.size(), name) == 0) names.push_back(other);
    }
    return names;
}

std::string shot_path(const std::string& name) {
    return std::string(PRINT_DIALOG_SMOKE_OUTPUT_DIR) + "/print_dialog_" + name + ".png";
}

// The GTK dialog answers; its answer is kept for the test to see what the user chose.
class RecordedDialogs : public vxp::DialogBackend {
public:
    vxp::FileDialogAnswer show_file_dialog(const vxp::FileDialogRequest& request) override {
        return vxp::gtk_dialogs().show_file_dialog(request);
    }
    vxp::PrintDialogAnswer show_print_dialog(const vxp::PrintDialogRequest& request) override {
        asked.push_back(request);
        answers.push_back(vxp::gtk_dialogs().show_print_dialog(request));
        return answers.back();
    }
    std::vector<vxp::PrintDialogRequest> asked;
    std::vector<vxp::PrintDialogAnswer> answers;
};

// The window with this exact title, once it is mapped (xdotool waits for it).
std::string wait_for_window(const std::string& title) {
    const ProgramResult r =
        run_program({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
    return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
}

// A screenshot once the display shows something other than `before`: what the last action
// brought has been drawn (or at least begun to be).
void screenshot_after_change(const display_test::Screenshot& before, const std::string& name) {
    display_test::Screenshot now;
    display_test::wait_until([&] { return now.take() && now.rgb != before.rgb; });
    run({"import", "-window", "root", shot_path(name)});
}

// The window that the window manager is asked to keep this one above (0 when none): xprop's
// "WM_TRANSIENT_FOR(WINDOW): window id # 0x...".
unsigned long transient_for(const std::string& window) {
    const ProgramResult r = run_program({"xprop", "-id", window, "WM_TRANSIENT_FOR"});
    const std::size_t at = r.out.find("# ");
    return r.status == 0 && at != std::string::npos ? std::stoul(r.out.substr(at + 2), nullptr, 16)
                                                    : 0;
}

// What a person does in the dialog: the file printer, the file's name typed into GTK's chooser,
// the offered page replaced by the range, the copies (when given) typed, Print. Runs beside the GUI
// thread, which is inside GTK's dialog loop; the first failing step is kept, and the dialog is then
// cancelled so that the print returns.
class DialogDriver {
public:
    DialogDriver(std::string file, std::string range, std::string copies)
        : file_(std::move(file)), range_(std::move(range)), copies_(std::move(copies)) {
        before_.take();
        thread_ = std::thread([this] {
            if (!drive()) cancel();
        });
    }
    ~DialogDriver() { join(); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    const std::string& failure() const { return failure_; }
    // The print dialog's transient parent, as the window manager sees it.
    unsigned long dialog_parent() const { return dialog_parent_; }

private:
    bool step(bool ok, const char* what) {
        if (!ok && failure_.empty()) failure_ = what;
        return ok;
    }
    bool keys(const std::string& window, std::vector<std::string> names) {
        names.insert(names.begin(), {"xdotool", "key", "--clearmodifiers"});
        return run({"xdotool", "windowfocus", "--sync", window}) == 0 && run(names) == 0;
    }
    bool type(const std::string& text) {
        return run({"xdotool", "type", "--clearmodifiers", text}) == 0;
    }
    void shot(const std::string& name) {
        screenshot_after_change(before_, name);
        before_.take();
    }

    bool drive() {
        const std::string dialog = wait_for_window("Print");
        if (!step(!dialog.empty(), "the print dialog did not appear")) return false;
        dialog_parent_ = transient_for(dialog);
        shot("offered");
        // The printer list's first row is GTK's file printer when no other printer is known. A
        // click chooses it and gives the list the focus (where the dialog puts the focus first
        // depends on which of its controls can be used); Tab then reaches its File button.
        if (!step(run({"xdotool", "mousemove", "--sync", "--window", dialog, "80", "86", "click",
                       "1"}) == 0 &&
                      keys(dialog, {"Tab", "space"}),
                  "choosing the printer"))
            return false;
        const std::string chooser = wait_for_window("Select a filename");
        if (!step(!chooser.empty(), "the file chooser did not appear")) return false;
        shot("file_chooser");
        if (!step(keys(chooser, {"ctrl+a"}) && type(file_) && keys(chooser, {"Return"}),
                  "naming the file"))
            return false;
        if (!step(
                display_test::wait_until([&] { return !display_test::window_is_mapped(chooser); }),
                "the file chooser did not close"))
            return false;
        before_.take();
        // From the File button: the chosen range button, then its entry.
        if (!step(keys(dialog, {"Tab", "Tab", "ctrl+a"}) && type(range_), "typing the range"))
            return false;
        shot("range");
        // The copies' label mnemonic reaches its spin button only while copies can be chosen;
        // Tab makes the spin button take the typed value.
        if (!copies_.empty()) {
            if (!step(keys(dialog, {"alt+s", "ctrl+a"}) && type(copies_) && keys(dialog, {"Tab"}),
                      "typing the copies"))
                return false;
            shot("copies");
        }
        return step(keys(dialog, {"alt+p"}), "pressing Print");
    }
    void cancel() {
        for (const char* title : {"Select a filename", "Print"}) {
            const ProgramResult r = run_program(
                {"xdotool", "search", "--onlyvisible", "--name", std::string("^") + title + "$"});
            if (!r.out.empty()) keys(r.out.substr(0, r.out.find('\n')), {"Escape"});
        }
    }

    display_test::Screenshot before_;
    std::string file_, range_, copies_;
    std::string failure_;
    unsigned long dialog_parent_ = 0;
    std::thread thread_;
};

// A 32-bit kit surface, the template of the memory surface the reference is drawn on.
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

// The page as the gadget renders it for a printer of this printable size: its page surface.
struct Reference {
    std::unique_ptr<Kit> kit;
    std::unique_ptr<zMemorySurface> target;
    std::unique_ptr<zPDF> gadget;
    zSurfaceBase* page = nullptr;
};

Reference render_page(const fs::path& document, int page, int width, int height) {
    Reference r;
    r.kit = std::make_unique<Kit>();
    r.target = std::make_unique<zMemorySurface>(*r.kit, width, height);
    r.gadget = std::make_unique<zPDF>(0, 0, width, height, false, grey, white);
    r.gadget->open_document(zString(document.c_str()), page);
    r.gadget->draw(*r.target, 0);
    r.gadget->set_fit_mode(zPDF::fit_page);
    r.gadget->draw(*r.target, 0);
    r.page = r.gadget->get_left_device()->get_page_surface();
    return r;
}

// Grey levels of a picture, row by row.
struct Grey {
    int width = 0, height = 0;
    std::vector<double> level;
    double block(int bx, int by, int size) const {
        double sum = 0;
        for (int y = by; y < by + size; ++y)
            for (int x = bx; x < bx + size; ++x)
                sum += level[static_cast<std::size_t>(y) * width + x];
        return sum / (size * size);
    }
};

Grey grey_of(zSurfaceBase& page) {
    auto& surface = dynamic_cast<zSurface&>(page);
    Grey g;
    g.width = surface.get_width();
    g.height = surface.get_height();
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            std::uint8_t r, gr, b;
            vxp::unpack_colour(surface.get_pixel_format(),
                               surface.get_draw_target()->pixel_at(x, y), &r, &gr, &b);
            g.level.push_back((r + gr + b) / 3.0);
        }
    return g;
}

// The printed picture of one page of the file: rasterised at the resolution that makes the
// printable width `width` pixels, cut at the printable area's corner.
bool printed_picture(const std::string& pdf, int page, const vxp::PrintSettings& s, int width,
                     int height, Grey& out) {
    const double inches = s.paper_width - s.margin_left - s.margin_right;
    const double dpi = width / inches;
    const ProgramResult r =
        run_program({"pdftoppm",    "-gray",
                     "-r",          std::to_string(dpi),
                     "-x",          std::to_string(std::lround(s.margin_left * dpi)),
                     "-y",          std::to_string(std::lround(s.margin_top * dpi)),
                     "-W",          std::to_string(width),
                     "-H",          std::to_string(height),
                     "-f",          std::to_string(page),
                     "-l",          std::to_string(page),
                     "-singlefile", "-aa",
                     "no",          "-aaVector",
                     "no",          pdf});
    int maxval = 0, header = 0;
    if (r.status != 0 ||
        std::sscanf(r.out.c_str(), "P5 %d %d %d%n", &out.width, &out.height, &maxval, &header) != 3)
        return false;
    const std::size_t begin = static_cast<std::size_t>(header) + 1;
    if (r.out.size() - begin != static_cast<std::size_t>(out.width) * out.height) return false;
    out.level.clear();
    for (std::size_t i = begin; i < r.out.size(); ++i)
        out.level.push_back(static_cast<unsigned char>(r.out[i]));
    return true;
}

// Mean and worst difference of 16 × 16 blocks over the common area.
std::pair<double, double> difference(const Grey& a, const Grey& b) {
    constexpr int size = 16;
    double worst = 0, total = 0;
    long blocks = 0;
    for (int by = 0; by + size <= std::min(a.height, b.height); by += size)
        for (int bx = 0; bx + size <= std::min(a.width, b.width); bx += size) {
            const double d = std::fabs(a.block(bx, by, size) - b.block(bx, by, size));
            worst = std::max(worst, d);
            total += d;
            ++blocks;
        }
    return {blocks > 0 ? total / static_cast<double>(blocks) : 255.0, worst};
}

class PrintDialogSmoke : public gadget_smoke::GadgetsSmoke {
protected:
    vxp_test::TempDirectory folder_{"vx-print-dialog-smoke"};
};

// Copies typed into the dialog ("" leaves the offered one) and those expected.
struct DialogCopies {
    const char* typed;
    int copies;
};

class PrintDialogCopies : public PrintDialogSmoke,
                          public ::testing::WithParamInterface<DialogCopies> {};

// The file holds the range once per copy, one whole copy after another.
TEST_P(PrintDialogCopies, ARangePrintedToAFileThroughGtksDialogIsThePagesRender) {
    const fs::path document = first_issue();
    ASSERT_FALSE(document.empty());
    zWindow window(700, 100, 480, 600);
    window.show(1);
    ASSERT_TRUE(display_test::wait_until_viewable(window.get_window()));
    auto* gadget = new zPDF(0, 0, 480, 600, false, grey, white);
    window.add_drawable(gadget);
    gadget->open_document(zString(document.c_str()), 2);
    ASSERT_GE(gadget->get_page_count(), 3);
    window.tick();

    RecordedDialogs dialogs;
    vxp::DialogBackend* previous = vxp::set_dialog_backend(&dialogs);
    zVXPagePrinting printing(window, *gadget);
    std::vector<int> pauses;
    printing.set_pause([&](int ms) { pauses.push_back(ms); });
    const std::string pdf = folder_.file("printed.pdf");
    {
        display_test::HangGuard guard("the print dialog to be answered");
        DialogDriver driver(pdf, "2-3", GetParam().typed);
        printing.print(true);
        driver.join();
        EXPECT_EQ(driver.failure(), "");
        // The hint by which a window manager keeps the dialog above the program's window and
        // hands that window the focus back when the dialog goes.
        EXPECT_EQ(driver.dialog_parent(), vxp::native_x11_window(window.get_window()));
    }
    vxp::set_dialog_backend(previous);

    // The dialog offered the current page, within the document's pages.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].from_page, 2);
    EXPECT_EQ(dialogs.asked[0].to_page, 2);
    EXPECT_EQ(dialogs.asked[0].max_page, gadget->get_page_count());
    EXPECT_FALSE(dialogs.asked[0].use_default);
    ASSERT_EQ(dialogs.answers.size(), 1u);
    const vxp::PrintDialogAnswer& answer = dialogs.answers[0];
    ASSERT_EQ(answer.outcome, vxp::DialogOutcome::chosen) << answer.error;
    EXPECT_EQ(answer.settings.printer, "");
    EXPECT_EQ(answer.settings.output_file, pdf);
    EXPECT_FALSE(answer.settings.all_pages);
    EXPECT_EQ(answer.settings.from_page, 2);
    EXPECT_EQ(answer.settings.to_page, 3);
    EXPECT_EQ(answer.settings.copies, GetParam().copies);
    EXPECT_EQ(pauses, std::vector<int>{zVXPagePrinting::complete_pause});

    // The file is whole when printing returns: renamed into place, nothing left beside it.
    const int copies = GetParam().copies;
    ASSERT_EQ(pdf_pages(pdf), 2 * copies);
    EXPECT_EQ(left_beside(pdf), std::vector<std::string>{});
    const vxp::PrintSettings& s = answer.settings;
    const int width =
        static_cast<int>((s.paper_width - s.margin_left - s.margin_right) * s.resolution_x);
    const int height =
        static_cast<int>((s.paper_height - s.margin_top - s.margin_bottom) * s.resolution_y);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    std::vector<Grey> drawn;
    for (int page = 2; page <= 3; ++page) {
        const Reference reference = render_page(document, page, width, height);
        drawn.push_back(grey_of(*reference.page));
    }
    for (int sheet = 1; sheet <= 2 * copies; ++sheet) {
        SCOPED_TRACE(sheet);
        const Grey& picture = drawn[static_cast<std::size_t>(sheet - 1) % drawn.size()];
        Grey printed;
        ASSERT_TRUE(printed_picture(pdf, sheet, s, picture.width, picture.height, printed));
        const auto [mean, worst] = difference(printed, picture);
        EXPECT_LT(mean, 3.0);
        EXPECT_LT(worst, 48.0);
    }
    // The comparison tells the two pages apart.
    EXPECT_GT(difference(drawn[0], drawn[1]).first, 20.0);
    // The gadget is back on the window.
    EXPECT_EQ(gadget->get_surface(), window.get_surface());
    EXPECT_EQ(gadget->get_current_page(), 2);
}

INSTANTIATE_TEST_SUITE_P(Copies, PrintDialogCopies,
                         ::testing::Values(DialogCopies{"", 1}, DialogCopies{"2", 2}),
                         [](const ::testing::TestParamInfo<DialogCopies>& info) {
                             return std::to_string(info.param.copies);
                         });

// A printer that is sent the range once per copy must print the document it gets once: the
// sheets that come out are the document's pages times the copies the printer makes of it.
// GTK's file printer stands in for a real one (the file holds one copy of the document).
TEST_F(PrintDialogSmoke, APrinterPrintsEachCopyOfTheRangeOnce) {
    // As the program starts GTK for its dialogs, unless a dialog has started it already.
    if (gdk_display_get_default() == nullptr) {
        gtk_disable_setlocale();
        gdk_set_allowed_backends("x11");
    }
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    std::unique_ptr<vxp::Raster> picture = vxp::Raster::create(8, 8, 32);
    ASSERT_NE(picture, nullptr);
    const int range = 2;
    for (int copies : {1, 2, 3}) {
        SCOPED_TRACE(copies);
        vxp::PrintSettings s;
        s.printer = "Print to File";
        s.output_file = folder_.file("copies" + std::to_string(copies) + ".pdf");
        s.copies = copies;
        s.resolution_x = s.resolution_y = 72;
        std::unique_ptr<vxp::PrintJob> job = vxp::make_print_job(s, nullptr);
        ASSERT_NE(job, nullptr);
        ASSERT_TRUE(job->start_document("copies"));
        for (int copy = 0; copy < copies; ++copy)
            for (int page = 0; page < range; ++page) {
                ASSERT_TRUE(job->start_page());
                ASSERT_TRUE(job->draw_picture(*picture, 0, 0, 72, 72));
                ASSERT_TRUE(job->end_page());
            }
        ASSERT_TRUE(job->end_document());
        const int pages = pdf_pages(s.output_file);
        EXPECT_EQ(pages, copies * range);
        EXPECT_EQ(pages * job->device_copies(), copies * range);
    }
}

}  // namespace
