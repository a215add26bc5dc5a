// bench/pageturn: the time from a Page Down to the next page on screen, in the real main window
// with its page view, headless (the headless back end renders and presents without a display).
// Not a test: it prints numbers for a person to read.
//
//   pageturn [--archive DIR] [--seed N] [--repeat K] [--dpi D]
//
// The archive is a small generated one (default archive-small-seed<N> beside this program, made
// with mkarchive when VXSearch.issues is missing there), with a skin made by mkskin for its
// browse.db. The largest issue is opened at page 1; each turn is the key's press through the
// window's input path (the keyboard handler pages the view), then window frames until the one
// that presents the newly rendered page. Every turn of K passes through the issue is timed; the
// medians are printed for single and facing pages.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "archive/article.h"
#include "foundation/data_block.h"
#include "pdfview/pdf_gadget.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/window_system.h"
#include "system/application.h"

#ifndef MKARCHIVE_PATH
#define MKARCHIVE_PATH "mkarchive"
#endif
#ifndef MKSKIN_PATH
#define MKSKIN_PATH "mkskin"
#endif

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string archive;
    int seed = 1;
    int repeat = 5;
    int dpi = 100;
};

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void run_tool(const std::string& command) {
    std::printf("making: %s\n", command.c_str());
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

zObjectBase* convert_records(const zDataBlock& block, bool* handled, zDataBlockFunc*) {
    return zVellixArchive::convert_record_block(block, handled);
}

// The program folder: the archive's index and browse tree, the skin and the settings.
fs::path program_folder_for(const fs::path& archive, const fs::path& skin, int dpi) {
    const fs::path dir = fs::temp_directory_path() / ("vx-pageturn-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
        fs::copy_file(archive / name, dir / name);
    for (const char* name : {"vellix.pak", "intro.pak"}) fs::copy_file(skin / name, dir / name);
    std::ofstream(dir / "VellixArchive.INI", std::ios::binary)
        << "[COMMON]\nVellixPath=" << archive.string() << "/\nZoomDPI=" << dpi << "\n";
    return dir;
}

std::string largest_issue(const fs::path& archive) {
    std::string best;
    std::uintmax_t best_size = 0;
    for (const auto& entry : fs::directory_iterator(archive)) {
        const fs::path path = entry.path();
        if (path.extension() != ".pdf" || path.filename() == "Manual.pdf") continue;
        if (entry.file_size() > best_size) {
            best_size = entry.file_size();
            best = path.filename().string();
        }
    }
    if (best.empty()) throw std::runtime_error("no issue in " + archive.string());
    return best;
}

struct Turns {
    std::vector<double> total;  // key press to the frame that presents the new page
    std::vector<double> key;    // the press and its handling alone
    std::vector<double> frame;  // the frames after it
    int frames = 0;             // frames taken, over all turns
    int pages = 0;
};

// Frames until the gadget has rendered past the count and a frame has been presented after it.
int frames_until_rendered(zVXMainWindow& window, zPDF& gadget, long long rendered) {
    int frames = 0;
    while (gadget.render_count() == rendered && frames < 100) {
        window.tick();
        ++frames;
    }
    return frames;
}

Turns turn_pages(zVXMainWindow& window, zVXPDFView& view, int mode, int dpi, int repeat) {
    zPDF& gadget = *view.get_gadget();
    gadget.set_display_mode(mode);
    gadget.set_zoom_dpi(dpi);
    Turns turns;
    const int step = mode == zPDF::facing_pages ? 2 : 1;
    const int last = gadget.get_page_count();
    for (int pass = 0; pass < repeat; ++pass) {
        view.go_to_page(1);
        window.tick();
        while (gadget.get_current_page() + step <= last) {
            const int before = gadget.get_current_page();
            const long long rendered = gadget.render_count();
            const std::uint64_t presented = window.get_frame_count();
            const double start = now_ms();
            vxp::input_key(window.get_window(), vxp::vk::page_down, true);
            pump_messages(false, 0);
            const double handled = now_ms();
            const int frames = frames_until_rendered(window, gadget, rendered);
            const double shown = now_ms();
            vxp::input_key(window.get_window(), vxp::vk::page_down, false);
            pump_messages(false, 0);
            if (gadget.get_current_page() == before || window.get_frame_count() == presented)
                throw std::runtime_error("Page Down showed no new page");
            turns.total.push_back(shown - start);
            turns.key.push_back(handled - start);
            turns.frame.push_back(shown - handled);
            turns.frames += frames;
        }
    }
    turns.pages = last;
    return turns;
}

void report(const char* what, const Turns& t, int dpi, const zPDF& gadget) {
    std::printf(
        "%-14s %4d dpi  %4dx%-5d %3zu turns  total %8.3f  key %7.3f  frames %8.3f  "
        "(%.2f frames a turn; fastest %.3f)\n",
        what, dpi, gadget.get_left_page_width_pixels(), gadget.get_left_page_height(),
        t.total.size(), median(t.total), median(t.key), median(t.frame),
        t.total.empty() ? 0.0 : static_cast<double>(t.frames) / t.total.size(),
        t.total.empty() ? 0.0 : *std::min_element(t.total.begin(), t.total.end()));
}

int run(const Options& o, const char* argv0) {
    const fs::path here = fs::absolute(fs::path(argv0)).parent_path();
    const fs::path archive = o.archive.empty()
                                 ? here / ("archive-small-seed" + std::to_string(o.seed))
                                 : fs::absolute(o.archive);
    if (!fs::exists(archive / "VXSearch.issues"))
        run_tool(shell_quoted(MKARCHIVE_PATH) + " --out " + shell_quoted(archive.string()) +
                 " --size small --seed " + std::to_string(o.seed));
    const fs::path skin = archive.string() + "-skin";
    if (!fs::exists(skin / "vellix.pak"))
        run_tool(shell_quoted(MKSKIN_PATH) + " --out " + shell_quoted(skin.string()) +
                 " --browse " + shell_quoted((archive / "browse.db").string()) + " >/dev/null");
    const std::string issue = largest_issue(archive);
    const fs::path program = program_folder_for(archive, skin, o.dpi);
    ::setenv("VX_PROGRAM_DIR", (program.string() + "/").c_str(), 1);

    vxp::HeadlessMessageBoxes boxes;
    vxp::set_message_box_backend(&boxes);
    add_block_converter(new zDataBlockFunc(&convert_records));
    set_startup_window_maker(nullptr);
    set_main_window_maker(&make_main_window);

    std::string failure;
    vx_entry(nullptr, zString(), [&](zApplication& application) {
        std::unique_ptr<zVellixArchive> shell(new zVellixArchive(application));
        zVXMainWindow* window = zVXMainWindow::get_main_window();
        try {
            if (window == nullptr) throw std::runtime_error("no main window");
            zVXPDFView& view = *window->get_page_view();
            const zVXIssue record(zString(), 0, zString(issue.c_str()), zString(), nullptr);
            if (!view.open_issue_record(record, 1))
                throw std::runtime_error("cannot open " + issue);
            view.show();
            window->tick();
            zPDF& gadget = *view.get_gadget();
            std::printf("issue %s (%d pages), window %d x %d, %d passes through the issue\n",
                        issue.c_str(), gadget.get_page_count(), window->get_width(),
                        window->get_height(), o.repeat);
            std::printf("(times in ms, medians over the turns: total = key + frames)\n");
            const Turns single = turn_pages(*window, view, zPDF::single_page, o.dpi, o.repeat);
            report("single page", single, o.dpi, gadget);
            const Turns facing = turn_pages(*window, view, zPDF::facing_pages, o.dpi, o.repeat);
            report("facing pages", facing, o.dpi, gadget);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (zVXMainWindow::get_main_window() != nullptr) zVXMainWindow::get_main_window()->quit();
        for (int pass = 0; pass < 1000 && zVXMainWindow::get_main_window() != nullptr; ++pass)
            pump_messages(false, 0);
        shell.reset();
        return 0;
    });
    fs::remove_all(program);
    if (!failure.empty()) {
        std::fprintf(stderr, "pageturn: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        try {
            if (a == "--archive") {
                o.archive = value();
            } else if (a == "--seed") {
                o.seed = std::stoi(value());
            } else if (a == "--repeat") {
                o.repeat = std::max(1, std::stoi(value()));
            } else if (a == "--dpi") {
                o.dpi = std::stoi(value());
            } else {
                std::fprintf(stderr,
                             "usage: pageturn [--archive DIR] [--seed N] [--repeat K] [--dpi D]\n");
                return 2;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pageturn: %s\n", e.what());
            return 2;
        }
    }
    try {
        return run(o, argv[0]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pageturn: %s\n", e.what());
        return 1;
    }
}
