// The real open, save and print dialogs on a (virtual) X display over a program
// window: each must appear, show itself and answer "cancelled" when Escape is
// pressed through the display. A screenshot of each dialog is left in the build tree.
// Run by with_display.sh.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "graphics/file_dialog.h"
#include "graphics/print_dialog.h"
#include "graphics/printer_surface.h"
#include "platform/dialogs.h"
#include "platform/native_backend.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/temp_directory.h"
#include "platform/window_system.h"

namespace {

using namespace vxp;
using namespace display_test;

LResult plain_proc(WindowHandle w, std::uint32_t code, WParam wp, LParam lp) {
    return default_window_proc(w, code, wp, lp);
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

bool window_geometry(const std::string& id, Geometry& g) {
    const ProgramResult r = run_program({"xdotool", "getwindowgeometry", "--shell", id});
    return r.status == 0 && std::sscanf(r.out.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d",
                                        &g.x, &g.y, &g.width, &g.height) == 4;
}

// GTK's theme paints the dialog light: most of its area is, once it is drawn.
bool shows_light_dialog(const Screenshot& shot, const Geometry& g) {
    long light = 0;
    long all = 0;
    for (int y = g.y; y < g.y + g.height; y += 4) {
        for (int x = g.x; x < g.x + g.width; x += 4) {
            const unsigned p = shot.at(x, y);
            if (p == 0xFFFFFFFFu) continue;
            ++all;
            if ((p >> 16 & 0xFF) > 0xC0 && (p >> 8 & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0) ++light;
        }
    }
    return all > 0 && light * 2 > all;
}

class FileDialogSmoke : public NativeDisplayTest {
protected:
    void SetUp() override {
        reset_window_system();
        NativeDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        WindowClassInfo info;
        info.name = "DialogSmokeClass";
        info.procedure = plain_proc;
        ASSERT_TRUE(register_window_class(info));
        CreateWindowParams p;
        p.class_name = "DialogSmokeClass";
        p.title = "vx dialog owner";
        p.style = ws::popup;
        p.x = 40;
        p.y = 40;
        p.width = 400;
        p.height = 300;
        owner_ = create_window(p);
        ASSERT_TRUE(owner_);
        show_window(owner_, sw::show);
        ASSERT_TRUE(wait_until_viewable(owner_));
        std::ofstream(folder_.file("two words.vbk")) << "x";
        std::ofstream(folder_.file("other.txt")) << "x";
    }
    void TearDown() override {
        reset_window_system();
        NativeDisplayTest::TearDown();
    }

    // Runs `show` (which opens a dialog titled `title` and blocks until it closes)
    // while another thread waits for the dialog, photographs it into `png` and
    // presses Escape on it until it is gone.
    template <class Show>
    void answer_with_escape(const std::string& title, const std::string& png, Show show) {
        std::atomic<bool> stop{false};
        std::atomic<bool> photographed{false};
        std::atomic<bool> pressed{false};
        std::thread driver([&] {
            std::string id;
            while (wait_until([&] { return stop || !(id = find_window_named(title)).empty(); }) &&
                   !stop) {
                if (!photographed) {
                    Screenshot shot;
                    Geometry g;
                    if (wait_until([&] {
                            return stop || (window_geometry(id, g) && shot.take() &&
                                            shows_light_dialog(shot, g));
                        }) &&
                        !stop) {
                        photographed = run({"import", "-window", "root", png}) == 0;
                    }
                }
                // Bounded: without a window manager the focus change may never be
                // seen, and the next round tries again.
                run({"timeout", "5", "xdotool", "windowfocus", "--sync", id});
                run({"xdotool", "key", "Escape"});
                pressed = true;
                wait_until([&] { return stop.load(); }, 2000);
            }
        });
        {
            HangGuard guard("the dialog \"" + title + "\" to close");
            show();
        }
        stop = true;
        driver.join();
        EXPECT_TRUE(photographed.load()) << "no screenshot of " << title;
        EXPECT_TRUE(pressed.load());
        // Gone from the display once the call has returned.
        EXPECT_TRUE(wait_until([&] { return find_window_named(title).empty(); }));
    }

    WindowHandle owner_;
    vxp_test::TempDirectory folder_{"vx-dialog-smoke"};
};

TEST_F(FileDialogSmoke, TheOpenDialogIsCancelledThroughTheDisplay) {
    zMsFileDialog dialog(zMsFileDialog::mode_open, "Vellix Bookmarks (*.vbk)|*.vbk|",
                         zMsFileDialog::flag_allow_multi_select, folder_.path().c_str(), true);
    int chosen = -1;
    answer_with_escape("Open", "file_dialog_open.png", [&] { chosen = dialog.show_dialog(); });
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(dialog.get_chosen_files().length(), 0u);
}

TEST_F(FileDialogSmoke, TheSaveDialogIsCancelledThroughTheDisplay) {
    zMsFileDialog dialog(2, "Vellix Bookmarks (*.vbk)|*.vbk|", zMsFileDialog::flag_overwrite_prompt,
                         folder_.path().c_str(), true);
    int chosen = -1;
    answer_with_escape("Save As", "file_dialog_save.png", [&] { chosen = dialog.show_dialog(); });
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(dialog.get_chosen_files().length(), 0u);
}

TEST_F(FileDialogSmoke, ADialogOverItsOwnerIsCancelledThroughTheDisplay) {
    FileDialogRequest request;
    request.mode = FileDialogMode::open;
    request.filters = {{"Text (*.txt)", {"*.txt"}}};
    request.initial_folder = folder_.path();
    request.owner = owner_;
    FileDialogAnswer answer;
    answer.outcome = DialogOutcome::chosen;
    answer_with_escape("Open", "file_dialog_owned.png",
                       [&] { answer = show_file_dialog(request); });
    EXPECT_EQ(answer.outcome, DialogOutcome::cancelled);
    EXPECT_TRUE(answer.paths.empty());
}

TEST_F(FileDialogSmoke, ThePrintDialogIsCancelledThroughTheDisplay) {
    zMsPrintDialog dialog(nullptr, false, 1, 3, 1, 3);
    bool no_job = false;
    answer_with_escape("Print", "print_dialog.png", [&] { no_job = dialog.show_new() == nullptr; });
    EXPECT_TRUE(no_job);
    EXPECT_FALSE(dialog.has_succeeded());
}

// GTK's "Print to File" printer, chosen with the mouse and confirmed with
// Return, gives the file that the program then prints into.
TEST_F(FileDialogSmoke, PrintingToAFileChosenInThePrintDialog) {
    // GTK offers output.pdf in the current directory (the build tree).
    const std::string pdf = std::filesystem::current_path() / "output.pdf";
    std::filesystem::remove(pdf);
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        std::string id;
        Geometry g;
        Screenshot shot;
        if (!wait_until([&] { return stop || !(id = find_window_named("Print")).empty(); }) ||
            stop) {
            return;
        }
        // The first printer's row, in the selection colour once chosen.
        const auto row_selected = [&] {
            const unsigned p = shot.at(g.x + 300, g.y + 86);
            return (p & 0xFF) > 0xC0 && (p >> 16 & 0xFF) < 0x80;
        };
        wait_until([&] {
            if (stop) return true;
            if (!window_geometry(id, g)) return false;
            run({"xdotool", "mousemove", std::to_string(g.x + 83), std::to_string(g.y + 86)});
            run({"xdotool", "click", "1"});
            return shot.take() && row_selected();
        });
        run({"import", "-window", "root", "print_to_file.png"});
        while (!stop) {
            run({"timeout", "5", "xdotool", "windowfocus", "--sync", id});
            run({"xdotool", "key", "Return"});
            wait_until([&] { return stop.load(); }, 2000);
        }
    });
    zMsPrintDialog dialog(nullptr, false, 1, 1, 1, 1);
    zMsPrinterSurface* shown = nullptr;
    {
        HangGuard guard("the print dialog to print");
        shown = dialog.show_new();
    }
    stop = true;
    driver.join();
    ASSERT_NE(shown, nullptr);
    std::unique_ptr<zMsPrinterSurface> surface = dialog.get_surface_new();
    std::int16_t quality = 0, y_resolution = 0;
    dialog.get_resolution(&quality, &y_resolution);
    EXPECT_GT(quality, 0);
    EXPECT_GT(y_resolution, 0);
    float width = 0, height = 0;
    dialog.get_paper_size(&width, &height);
    EXPECT_GT(width, 0.0f);
    EXPECT_GT(height, 0.0f);

    auto picture = vxp::Raster::create(2, 1, 32);
    ASSERT_TRUE(picture);
    picture->set_colour(vxp::pack_colour(picture->format(), 0, 0, 255));
    picture->pixel(0, 0);
    picture->pixel(1, 0);
    ASSERT_TRUE(print_picture(surface->get_job(), picture.get(), "VellixArchive"));
    // The page's top left quarter, at 10 dpi, is the blue picture.
    const ProgramResult page = run_program({"pdftoppm", "-r", "10", "-singlefile", pdf});
    int w = 0, h = 0, maxval = 0, header = 0;
    ASSERT_EQ(std::sscanf(page.out.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &header), 3);
    const std::size_t at =
        static_cast<std::size_t>(header) + 1 + (static_cast<std::size_t>(w / 4) * w + w / 4) * 3;
    ASSERT_LT(at + 2, page.out.size());
    EXPECT_EQ(static_cast<unsigned char>(page.out[at]), 0);
    EXPECT_EQ(static_cast<unsigned char>(page.out[at + 2]), 255);
    std::filesystem::remove(pdf);
}

}  // namespace
