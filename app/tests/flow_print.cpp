// Printing a range of pages to a file in the real program on a (virtual) X display, as a user
// does it: printing asked for with Ctrl+P (after a first dialog cancelled), or with the print
// button of the view-options popup; in GTK's print dialog "Print to File" chosen, the file named
// in GTK's file chooser, the offered page replaced by a range, Print pressed. The file then
// holds the range's pages, each the picture of the page as the page gadget renders it, and the
// window shows the page it showed before. Screenshots of the dialog are left in the build tree
// (flow_print_*.png). Run by with_display.sh.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/chrome_geometry.h"
#include "app/tests/program_under_test.h"
#include "foundation/colour.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "pdfview/pdf_gadget.h"
#include "pdfview/pdf_output_dev.h"
#include "platform/native_backend.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"
#include "ui/mouse.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

constexpr int window_width = 785, window_height = 570;
constexpr int title_bar = 18;

std::string shot_path(const std::string& name) {
    return std::string(FLOW_OUTPUT_DIR) + "/flow_print_" + name + ".png";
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

int pdf_pages(const std::string& pdf) {
    const ProgramResult r = run_program({"pdfinfo", pdf});
    const std::size_t at = r.out.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 6);
}

// A visible window with exactly this title, empty when there is none.
std::string window_titled(const std::string& title) {
    const ProgramResult r =
        run_program({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
}

std::string wait_for_window(const std::string& title) {
    std::string id;
    wait_until([&] { return !(id = window_titled(title)).empty(); });
    return id;
}

// What a person does in GTK's dialog: the file printer, the file's name typed into GTK's
// chooser, the offered page replaced by the range, Print. The first failing step is kept, and
// the dialog is then cancelled so that the program goes on.
class DialogDriver {
public:
    DialogDriver(std::string name, std::string file, std::string range)
        : name_(std::move(name)), file_(std::move(file)), range_(std::move(range)) {}

    bool drive() {
        if (run()) return true;
        for (const char* title : {"Select a filename", "Print"}) {
            const std::string id = window_titled(title);
            if (!id.empty()) keys(id, {"Escape"});
        }
        return false;
    }
    const std::string& failure() const { return failure_; }

private:
    bool step(bool ok, const char* what) {
        if (!ok && failure_.empty()) failure_ = what;
        return ok;
    }
    static bool keys(const std::string& window, std::vector<std::string> names) {
        names.insert(names.begin(), {"xdotool", "key", "--clearmodifiers"});
        return display_test::run({"xdotool", "windowfocus", "--sync", window}) == 0 &&
               display_test::run(names) == 0;
    }
    static bool type(const std::string& text) {
        return display_test::run({"xdotool", "type", "--clearmodifiers", text}) == 0;
    }
    // A screenshot once the display has settled after the last step.
    void shot(const std::string& name) const {
        Screenshot settled;
        settles(settled);
        display_test::run({"import", "-window", "root", shot_path(name_ + "_" + name)});
    }

    bool run() {
        const std::string dialog = wait_for_window("Print");
        if (!step(!dialog.empty(), "the print dialog did not appear")) return false;
        shot("offered");
        // The printer list's first row is GTK's file printer when no other printer is known. A
        // click chooses it and gives the list the focus (where the dialog puts the focus first
        // depends on which of its controls can be used); Tab then reaches its File button.
        if (!step(display_test::run({"xdotool", "mousemove", "--sync", "--window", dialog, "80",
                                     "86", "click", "1"}) == 0 &&
                      keys(dialog, {"Tab", "space"}),
                  "choosing the printer"))
            return false;
        const std::string chooser = wait_for_window("Select a filename");
        if (!step(!chooser.empty(), "the file chooser did not appear")) return false;
        shot("file_chooser");
        if (!step(keys(chooser, {"ctrl+a"}) && type(file_) && keys(chooser, {"Return"}),
                  "naming the file"))
            return false;
        if (!step(wait_until([&] { return !window_is_mapped(chooser); }),
                  "the file chooser did not close"))
            return false;
        // From the File button: the chosen range button, then its entry.
        if (!step(keys(dialog, {"Tab", "Tab", "ctrl+a"}) && type(range_), "typing the range"))
            return false;
        shot("range");
        return step(keys(dialog, {"alt+p"}), "pressing Print");
    }

    std::string name_, file_, range_;
    std::string failure_;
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

// The page as the page gadget renders it at this resolution, with its pictures: the picture
// that a printed page carries. Text bound for a printer is not smoothed, whatever the setting
// for the screen.
Grey rendered_page(const fs::path& document, int page, int dpi) {
    const zColour grey(178, 178, 178), white(255, 255, 255);
    const int width = 612 * dpi / 72 + 16, height = 792 * dpi / 72 + 16;
    Kit kit;
    zMemorySurface target(kit, width, height);
    zPDF gadget(0, 0, width, height, false, grey, white);
    gadget.open_document(zString(document.c_str()), page);
    gadget.draw(target, 0);
    gadget.set_zoom_dpi(dpi);
    gadget.draw(target, 0);
    auto& surface = dynamic_cast<zSurface&>(*gadget.get_left_device()->get_page_surface());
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

// The pictures of the printed file's pages, one a page, as pdfimages takes them out (PPM).
std::vector<Grey> printed_pictures(const std::string& pdf, const fs::path& folder) {
    std::vector<Grey> out;
    const std::string prefix = (folder / "printed").string();
    if (run({"pdfimages", pdf, prefix}) != 0) return out;
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "-%03d.ppm", i);
        const fs::path file = prefix + name;
        if (!fs::exists(file)) break;
        const std::string bytes = archive_test::read_file(file);
        Grey g;
        int maxval = 0, header = 0;
        if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &g.width, &g.height, &maxval, &header) !=
                3 ||
            maxval != 255)
            break;
        const std::size_t begin = static_cast<std::size_t>(header) + 1;
        if (bytes.size() - begin != static_cast<std::size_t>(g.width) * g.height * 3) break;
        for (std::size_t p = begin; p + 2 < bytes.size(); p += 3)
            g.level.push_back((static_cast<unsigned char>(bytes[p]) +
                               static_cast<unsigned char>(bytes[p + 1]) +
                               static_cast<unsigned char>(bytes[p + 2])) /
                              3.0);
        out.push_back(std::move(g));
    }
    return out;
}

// Kept for a person to look at when a comparison fails.
void save_pgm(const Grey& g, const std::string& name) {
    std::ofstream out(std::string(FLOW_OUTPUT_DIR) + "/flow_print_" + name + ".pgm",
                      std::ios::binary);
    out << "P5 " << g.width << " " << g.height << " 255\n";
    for (double level : g.level) out.put(static_cast<char>(std::lround(level)));
}

// Mean and worst difference of 16 x 16 blocks over the common area.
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

// How a user asks the program to print.
enum class Ask { control_p, view_options_button };

struct Case {
    const char* name;
    Ask ask;
    const char* settings;  // the common settings beyond the archive's place
    bool cancelled_first;  // the dialog is cancelled once before the print
    const char* file;      // in the program's folder
    const char* range;
    int first, last;  // the pages the file must hold
};

class FlowPrint : public ProgramTest, public ::testing::WithParamInterface<Case> {
protected:
    FlowPrint() : ProgramTest("flow-print") {}

    // The reference pages are drawn here too, with the native back end and the graphics.
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        vxp::reset_window_system();
        std::string error;
        ASSERT_TRUE(vxp::start_native_backend(&error)) << error;
        backend_ = true;
        init_graphics_system();
        reset_mouse_state();
    }
    void TearDown() override {
        if (backend_) {
            reset_mouse_state();
            exit_graphics_system();
            vxp::reset_window_system();
            vxp::stop_native_backend();
        }
        ProgramTest::TearDown();
    }

private:
    bool backend_ = false;
};

TEST_P(FlowPrint, ARangePrintedToAFileHoldsThePagesAsTheViewerDrawsThem) {
    const Case& c = GetParam();
    write_ini(std::string(c.settings) + "PrintImages=on\nFontSmoothing=1\n");
    ASSERT_TRUE(start_program());
    Screenshot shot;
    ASSERT_TRUE(wait_until([&] {
        if (!shot.take()) return false;
        int white = 0;
        for (int y = 71; y < 511; y += 3)
            for (int x = 46; x < 735; x += 3) white += shot.at(x, y) == 0xFFFFFFu;
        return white > 2000;
    })) << "no page on the book";
    ASSERT_TRUE(settles(shot));
    const Screenshot before = shot;
    run({"import", "-window", "root", shot_path(std::string(c.name) + "_before")});

    auto ask_to_print = [&] {
        if (c.ask == Ask::control_p) {
            key(window(), "ctrl+p");
            return;
        }
        const zVXChromeGeometry g =
            compute_chrome_geometry(window_width, window_height - title_bar);
        const int button_x = g.left + 114, button_y = g.bottom + 18;
        click(button_x + 35, button_y + 10);
        // The popup slides up out of the button; its print button once it stands still.
        ASSERT_TRUE(wait_until([&] {
            return shot.take() &&
                   shot.at(button_x, button_y - 60) != before.at(button_x, button_y - 60);
        })) << "the view-options popup did not open";
        ASSERT_TRUE(settles(shot));
        run({"import", "-window", "root", shot_path(std::string(c.name) + "_popup")});
        click(button_x - 36 + 35 + 12, button_y - 140 + 93 + 5);
    };
    // What a window manager does once a dialog has gone: the main window has the keyboard again.
    auto focus_back = [&] {
        run({"xdotool", "windowfocus", "--sync", window()});
        run({"xdotool", "mousemove", "400", "560"});
    };

    if (c.cancelled_first) {
        // The dialog cancelled: nothing printed, the view as it was, and printing can be asked
        // for again.
        ask_to_print();
        const std::string dialog = wait_for_window("Print");
        ASSERT_FALSE(dialog.empty()) << "the print dialog did not appear";
        run({"xdotool", "windowfocus", "--sync", dialog});
        run({"xdotool", "key", "--clearmodifiers", "Escape"});
        ASSERT_TRUE(wait_until([] { return window_titled("Print").empty(); }))
            << "the print dialog did not close";
        focus_back();
        EXPECT_TRUE(wait_until([&] { return shot.take() && shot.rgb == before.rgb; }))
            << "the page view changed after the cancelled dialog";
        for (const auto& e : fs::directory_iterator(program_dir()))
            EXPECT_NE(e.path().extension(), ".pdf") << e.path();
    }
    ask_to_print();
    if (HasFatalFailure()) return;

    const std::string pdf = (program_dir() / c.file).string();
    DialogDriver driver(c.name, pdf, c.range);
    EXPECT_TRUE(driver.drive()) << driver.failure();
    ASSERT_TRUE(wait_until([&] { return fs::exists(pdf); })) << "nothing was printed";
    focus_back();
    // Printing over, the window shows the page it showed before.
    const bool back = wait_until([&] { return shot.take() && shot.rgb == before.rgb; });
    run({"import", "-window", "root", shot_path(std::string(c.name) + "_after")});
    EXPECT_TRUE(back) << "the page view did not come back as it was";
    EXPECT_EQ(quit_program(), 0);

    // The file is whole: renamed into place, nothing left beside it.
    const int count = c.last - c.first + 1;
    ASSERT_EQ(pdf_pages(pdf), count);
    EXPECT_EQ(left_beside(pdf), std::vector<std::string>{});
    const std::vector<Grey> printed = printed_pictures(pdf, program_dir());
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(count));
    const fs::path document = archive() / "Vlxq001.pdf";
    std::vector<Grey> drawn;
    for (int page = c.first; page <= c.last; ++page) {
        SCOPED_TRACE(page);
        const Grey& picture = printed[static_cast<std::size_t>(page - c.first)];
        // The picture is the page at the resolution the print chose.
        const int dpi = static_cast<int>(std::lround(picture.width * 72.0 / 612));
        drawn.push_back(rendered_page(document, page, dpi));
        ASSERT_EQ(picture.width, drawn.back().width);
        ASSERT_EQ(picture.height, drawn.back().height);
        const auto [mean, worst] = difference(picture, drawn.back());
        EXPECT_LT(mean, 1.0);
        EXPECT_LT(worst, 8.0);
        if (mean >= 1.0 || worst >= 8.0) {
            save_pgm(picture, std::string(c.name) + "_printed_" + std::to_string(page));
            save_pgm(drawn.back(), std::string(c.name) + "_drawn_" + std::to_string(page));
        }
    }
    // The comparison tells the pages apart.
    for (std::size_t i = 1; i < drawn.size(); ++i)
        EXPECT_GT(difference(drawn[i - 1], drawn[i]).first, 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Asked, FlowPrint,
    ::testing::Values(Case{"control_p", Ask::control_p,
                           "Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=2\nZoomDPI=38\nDisplay=0\n",
                           true, "printed range.pdf", "2-3", 2, 3},
                      Case{"view_options", Ask::view_options_button,
                           "Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=3\nZoomDPI=38\nDisplay=2\n",
                           false, "printed.pdf", "1-3", 1, 3}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
