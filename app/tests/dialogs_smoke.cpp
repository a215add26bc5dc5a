// The dialogs and the options view over the real main window on a virtual X display, with the
// generated tiny archive and skin: the options view on the right page, the archive-location
// prompt over the page view, and the delete-bookmarks confirmation. The screenshots are left in
// the build tree (dialogs_options.png, dialogs_archive_prompt.png, dialogs_delete.png) for a
// person to look at; each is taken once the skin's own picture shows where it belongs. Run by
// with_display.sh.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/archive_prompt.h"
#include "app/dialogs.h"
#include "app/issue_files.h"
#include "app/main_window.h"
#include "app/options_view.h"
#include "app/page_view.h"
#include "archive/article.h"
#include "foundation/data_block.h"
#include "foundation/dynamic_array.h"
#include "gadgets/tests/smoke_support.h"
#include "platform/message_box.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/temp_directory.h"
#include "resources/resources.h"
#include "system/application.h"
#include "system/sound.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"
#include "tools/tests/skin_reader.h"
#include "ui/picture.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

// Fits the resource search to the shape that set_wave_lookup takes, by fixing the kind to waves.
// It returns false when the id is not found.
bool program_wave(std::uint16_t id, const unsigned char** data, std::uint32_t* size) {
    return find_resource(zResourceKind::wave, id, data, size);
}

// Adapts the archive's converter to the callback type of zDataBlockFunc. The third parameter is
// part of that type and is not needed here.
zObjectBase* convert_records(const zDataBlock& block, bool* handled, zDataBlockFunc*) {
    return zVellixArchive::convert_record_block(block, handled);
}

// Packs the three channels as red, green, blue from the high byte down, the form in which a
// screenshot's pixel is compared: 255, 128, 0 becomes 0xFF8000.
unsigned rgb(const skin_test::Pixel& p) {
    return static_cast<unsigned>(p.r) << 16 | static_cast<unsigned>(p.g) << 8 | p.b;
}

// No bookmarks to delete: the confirmation is only looked at.
class NoBookmarks : public zVXBookmarkDeletion {
public:
    // A null tree is enough, because the test shows and hides the confirmation without ever
    // answering it.
    zTree* get_bookmark_tree() const override { return nullptr; }
    void after_bookmarks_deleted() override {}
};

class DialogsSmoke : public gadget_smoke::GadgetsSmoke {
protected:
    void SetUp() override {
        GadgetsSmoke::SetUp();
        // A fatal failure in the base class's SetUp returns only from that function, so it has to
        // be asked about here before going on.
        if (HasFatalFailure()) return;
        reset_quit_state();
        // The lookup is shared by the whole program. The earlier one is kept so that TearDown can
        // put it back.
        previous_lookup_ = set_wave_lookup(&program_wave);
        // SetUp runs before each test, while the converter stays registered and TearDown does not
        // remove it. The static flag keeps a second test in the same process from adding it again.
        static bool converter_added = false;
        if (!converter_added) {
            add_block_converter(new zDataBlockFunc(&convert_records));
            converter_added = true;
        }
        const fs::path archive = generated_archive::tiny_archive();
        const fs::path skin = generated_skin::folder();
        ASSERT_FALSE(archive.empty());
        ASSERT_FALSE(skin.empty());
        // The temporary directory plays the program's folder. The index files and the skin are
        // copied into it, while the archive itself stays where it was generated and is reached
        // through VellixPath in the settings.
        const fs::path program(dir.path());
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(archive / name, program / name);
        for (const char* name : {"vellix.pak", "intro.pak"})
            fs::copy_file(skin / name, program / name);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the program can read it.
        std::ofstream(program / "VellixArchive.INI", std::ios::binary)
            << "[COMMON]\nVellixPath=" << archive.string() << "/\nSounds=off\n"
            << "[Position]\nX=" << window_x << "\nY=" << window_y << "\n";
        ::setenv("VX_PROGRAM_DIR", (dir.path() + "/").c_str(), 1);
        set_startup_window_maker(nullptr);
        set_main_window_maker(&make_main_window);
        set_view_maker(zVXViewKind::options, &make_options_view);
        const std::string pak = archive_test::read_file(skin / "vellix.pak");
        // An entry's last byte belongs to it, hence the + 1 in the length: first 100 and last 149
        // make 50 bytes. The decoded pictures are the reference that the screenshots are checked
        // against.
        for (const skin_test::PakEntry& e : skin_test::read_pak(pak).entries)
            pictures_[e.key] = skin_test::read_bmp(pak.substr(
                static_cast<size_t>(e.first), static_cast<size_t>(e.last - e.first + 1)));
    }
    // Undoes the program-wide settings first and lets the base class clean up last, the reverse of
    // SetUp.
    void TearDown() override {
        set_view_maker(zVXViewKind::options, nullptr);
        set_main_window_maker(nullptr);
        ::unsetenv("VX_PROGRAM_DIR");
        set_wave_lookup(previous_lookup_);
        reset_quit_state();
        GadgetsSmoke::TearDown();
    }

    // Screenshots the window once the skin picture's pixel (px, py) shows at the drawable's
    // place on the screen, then writes it to the build tree.
    void shoot(zVXMainWindow& window, const zDrawBase& drawable, const std::string& picture_name,
               int px, int py, const std::string& file) {
        const skin_test::Bmp& picture = pictures_.at(picture_name);
        // The pixel goes through three systems: the drawable's parent, then the window, then the
        // screen. The last is needed because the screenshot covers the whole display.
        int x = drawable.get_x() + px;
        int y = drawable.get_y() + py;
        drawable.parent_to_window(x, y);
        window.client_to_screen(x, y);
        Screenshot shot;
        // The window is ticked while waiting, because the test holds the only thread of control
        // here and nothing would be drawn otherwise. The wait ends when the one chosen pixel has
        // the picture's colour.
        EXPECT_TRUE(screenshot_until(
            shot, [&] { window.tick(); },
            [&](const Screenshot& s) { return s.at(x, y) == rgb(picture.at(px, py)); }))
            << file;
        int left = 0, top = 0;
        window.client_to_screen(left, top);
        const int width = window.get_client_width();
        // The content height does not include the title bar, so it is added to get the whole
        // client area into the picture.
        const int height = window.get_content_height() + zVXMainWindow::title_bar_height;
        // The crop argument is width x height + left + top, such as 800x600+20+20. After the crop,
        // +repage drops the offset, so the saved picture starts at 0, 0.
        EXPECT_EQ(run({"import", "-window", "root", "-crop",
                       std::to_string(width) + "x" + std::to_string(height) + "+" +
                           std::to_string(left) + "+" + std::to_string(top),
                       "+repage", std::string(DIALOGS_SMOKE_OUTPUT_DIR) + "/" + file}),
                  0);
    }

    static constexpr int window_x = 20;
    static constexpr int window_y = 20;
    vxp_test::TempDirectory dir{"vx-dialogs-smoke"};
    std::map<std::string, skin_test::Bmp> pictures_;

private:
    zWaveLookup previous_lookup_ = nullptr;
};

TEST_F(DialogsSmoke, TheOptionsViewThePromptAndTheConfirmationOverTheMainWindow) {
    // The callback returns int, so the ASSERT macros, which return nothing, cannot be used in it.
    // Checks that must stop the test use EXPECT and then return 1 or skip the step.
    const int code = vx_entry(nullptr, zString(), [&](zApplication& application) {
        std::unique_ptr<zVellixArchive> shell(new zVellixArchive(application));
        // The test does not create the window itself: it exists once the shell has been
        // constructed and is then found through the static getter.
        zVXMainWindow* main = zVXMainWindow::get_main_window();
        EXPECT_NE(main, nullptr);
        if (main == nullptr) return 1;
        zVXMainWindow& window = *main;
        EXPECT_TRUE(wait_until_viewable(window.get_window()));

        window.show_view(zVXViewKind::options);
        // The static cast is sound because SetUp registered make_options_view as the maker for
        // this kind of view.
        auto* options = static_cast<zVXOptionsView*>(window.get_options_view());
        if (options->get_title() != nullptr)
            shoot(window, *options->get_title(), "optionsname.bmp", 4, 4, "dialogs_options.png");

        // The manual in the page view, and the prompt for the third disc over it.
        zVXPDFView& page = *window.get_page_view();
        // The cast gives null if the tree's record is not an issue. In that case the failure is
        // recorded and the page view is shown without the manual.
        auto* manual = dynamic_cast<zVXIssue*>(window.get_browse_tree()->get(1));
        EXPECT_NE(manual, nullptr);
        if (manual != nullptr) {
            EXPECT_TRUE(page.open_issue_record(*manual, 1));
        }
        page.show();
        {
            zVXArchiveLocationDialog prompt(window, vx_insert_cd_message(3), &page, zString());
            // The dialog is shown but not run modally, so no answer has to be scripted, and it
            // stays up while the picture is taken.
            prompt.show();
            const skin_test::Bmp& frame = pictures_.at("dialogue.bmp");
            // The pixel compared is in the middle of the frame's top edge, 8 down; for a frame 300
            // wide it is 150, 8.
            shoot(window, *prompt.get_handle(), "dialogue.bmp", frame.width / 2, 8,
                  "dialogs_archive_prompt.png");
            prompt.hide();
        }
        {
            window.show_view(zVXViewKind::options);
            // Declared before the dialog that refers to it, so it is destroyed after that dialog.
            NoBookmarks none;
            zVXDeleteBookmarksDialog confirm(window, none);
            confirm.show();
            const skin_test::Bmp& frame = pictures_.at("dialogue.bmp");
            shoot(window, *confirm.get_handle(), "dialogue.bmp", frame.width / 2, 8,
                  "dialogs_delete.png");
            confirm.hide();
        }

        window.quit();
        // The window does not go at once: it takes message passes for the quit to be carried out.
        // The limit of 1000 lets a window that never closes fail the check below and not hang the
        // test.
        for (int pass = 0; pass < 1000 && zVXMainWindow::get_main_window() != nullptr; ++pass)
            pump_messages(false, 0);
        EXPECT_EQ(zVXMainWindow::get_main_window(), nullptr);
        // The shell was built on the application object, so it is released here, after the main
        // window has gone and while the application is still alive.
        shell.reset();
        return 0;
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
