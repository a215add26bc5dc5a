// The main window's tests run the real start-up, headless: a program directory made of the
// generated tiny archive (with its PDFs) and the generated skin, the shell object built inside
// the framework's entry, and the main window it makes. A session runs a test's body while the
// main window lives, then quits through the window and pumps until it has deleted itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/main_window.h"
#include "app/view_base.h"
#include "foundation/data_block.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/tests/temp_directory.h"
#include "resources/resources.h"
#include "system/application.h"
#include "system/sound.h"
#include "system/tests/app_test_support.h"
#include "tools/tests/generated_archive.h"
#include "tools/tests/generated_skin.h"

namespace main_window_test {

namespace fs = std::filesystem;

inline bool program_wave(std::uint16_t id, const unsigned char** data, std::uint32_t* size) {
    return find_resource(zResourceKind::wave, id, data, size);
}

inline zObjectBase* convert_records(const zDataBlock& block, bool* handled, zDataBlockFunc*) {
    return zVellixArchive::convert_record_block(block, handled);
}

// A view that records what is asked of it and shows itself the way a panel view does.
class RecordingView : public zVXViewBase {
public:
    explicit RecordingView(zVXMainWindow& window, std::vector<std::string>* log, std::string name)
        : zVXViewBase(window), log_(log), name_(std::move(name)) {}
    void show() override {
        become_current();
        log_->push_back(name_ + " show");
    }
    void layout() override { ++layouts; }
    void hide() override { log_->push_back(name_ + " hide"); }
    void close() override {
        log_->push_back(name_ + " close");
        if (get_main_window().get_current_view() == this) {
            hide();
            get_main_window().set_current_view(nullptr);
        }
    }
    bool is_dialog() const override { return dialog; }
    bool run_command(zVXViewCommand command) override {
        log_->push_back(name_ + " command " + std::to_string(static_cast<int>(command)));
        return takes_commands;
    }

    int layouts = 0;
    bool dialog = false;
    bool takes_commands = false;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

inline const char* const kind_names[vx_view_kind_count] = {
    "options",      "bookmarks", "browse", "search",  "page",
    "view_options", "go_to",     "ribbon", "credits", "welcome"};

// What the recording views were asked, in order, and the views themselves by kind.
inline std::vector<std::string> view_log;
inline RecordingView* recorded[vx_view_kind_count] = {};

template <zVXViewKind kind>
zVXViewBase* make_recording_view(zVXMainWindow& window) {
    auto* view = new RecordingView(window, &view_log, kind_names[static_cast<int>(kind)]);
    recorded[static_cast<int>(kind)] = view;
    return view;
}

// Recording views for every kind but the page view.
inline void plug_recording_views() {
    set_view_maker(zVXViewKind::options, &make_recording_view<zVXViewKind::options>);
    set_view_maker(zVXViewKind::bookmarks, &make_recording_view<zVXViewKind::bookmarks>);
    set_view_maker(zVXViewKind::browse, &make_recording_view<zVXViewKind::browse>);
    set_view_maker(zVXViewKind::search, &make_recording_view<zVXViewKind::search>);
    set_view_maker(zVXViewKind::view_options, &make_recording_view<zVXViewKind::view_options>);
    set_view_maker(zVXViewKind::go_to, &make_recording_view<zVXViewKind::go_to>);
    set_view_maker(zVXViewKind::ribbon, &make_recording_view<zVXViewKind::ribbon>);
    set_view_maker(zVXViewKind::credits, &make_recording_view<zVXViewKind::credits>);
    set_view_maker(zVXViewKind::welcome, &make_recording_view<zVXViewKind::welcome>);
}

class MainWindowFixture : public app_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        vxp::clear_played_sounds();
        view_log.clear();
        for (RecordingView*& view : recorded) view = nullptr;
        previous_boxes_ = vxp::set_message_box_backend(&boxes);
        previous_lookup_ = set_wave_lookup(&program_wave);
        static bool converter_added = false;
        if (!converter_added) {
            add_block_converter(new zDataBlockFunc(&convert_records));
            converter_added = true;
        }
        archive_ = generated_archive::tiny_archive();
        const fs::path skin = generated_skin::folder();
        ASSERT_FALSE(archive_.empty());
        ASSERT_FALSE(skin.empty());
        for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
            fs::copy_file(archive_ / name, fs::path(dir.path()) / name);
        for (const char* name : {"vellix.pak", "intro.pak"})
            fs::copy_file(skin / name, fs::path(dir.path()) / name);
        ::setenv("VX_PROGRAM_DIR", (dir.path() + "/").c_str(), 1);
        set_startup_window_maker(nullptr);
        set_main_window_maker(&make_main_window);
    }
    void TearDown() override {
        for (int i = 0; i < vx_view_kind_count; ++i)
            set_view_maker(static_cast<zVXViewKind>(i), nullptr);
        set_main_window_maker(nullptr);
        ::unsetenv("VX_PROGRAM_DIR");
        zVXMainWindow::set_modal_dialog_running(false);
        set_wave_lookup(previous_lookup_);
        vxp::set_message_box_backend(previous_boxes_);
        AppFixture::TearDown();
    }

    std::string ini_path() const { return dir.file("VellixArchive.INI"); }
    // The settings file before the start; VellixPath is the generated archive's folder.
    void write_ini(const std::string& more) const {
        std::ofstream(ini_path(), std::ios::binary)
            << "[COMMON]\nVellixPath=" << archive_.string() << "/\n"
            << more;
    }
    std::string read_ini() const {
        std::ifstream in(ini_path(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The value of a key in a section of the settings file; "-" when it is not there.
    std::string ini_value(const std::string& section, const std::string& key) const {
        std::istringstream in(read_ini());
        std::string line, current;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 1 && line.front() == '[') {
                current = line.substr(1, line.size() - 2);
                continue;
            }
            const auto eq = line.find('=');
            if (current == section && eq != std::string::npos && line.substr(0, eq) == key)
                return line.substr(eq + 1);
        }
        return "-";
    }

    // Builds the application with its main window, runs the body while it lives, then quits
    // through the window (unless the body did) and pumps until the window has gone. Answers
    // the entry's exit code.
    int session(const std::function<void(zVXMainWindow&)>& body) {
        return vx_entry(nullptr, zString(), [&](zApplication& application) {
            std::unique_ptr<zVellixArchive> shell(new zVellixArchive(application));
            zVXMainWindow* window = zVXMainWindow::get_main_window();
            EXPECT_NE(window, nullptr);
            if (window != nullptr) {
                body(*window);
                if (zVXMainWindow::get_main_window() != nullptr) {
                    zVXMainWindow::set_modal_dialog_running(false);
                    zVXMainWindow::get_main_window()->quit();
                }
                close_down();
            }
            shell.reset();
            return 0;
        });
    }

    // A fresh window system and quit state for another session in the same test.
    static void restart() {
        vxp::reset_window_system();
        EXPECT_TRUE(vxp::claim_gui_thread());
        reset_quit_state();
    }

    // Takes every message until the main window has deleted itself (it posts its own delete).
    static bool close_down() {
        for (int pass = 0; pass < 1000 && zVXMainWindow::get_main_window() != nullptr; ++pass)
            pump_messages(false, 0);
        return zVXMainWindow::get_main_window() == nullptr;
    }

    // A key stroke through the window's real input path, with modifiers held around it.
    static void stroke(zVXMainWindow& window, unsigned key, std::initializer_list<unsigned> mods) {
        for (unsigned m : mods) vxp::input_key(window.get_window(), m, true);
        vxp::input_key(window.get_window(), key, true);
        pump_messages(false, 0);
        vxp::input_key(window.get_window(), key, false);
        for (auto m = std::rbegin(mods); m != std::rend(mods); ++m)
            vxp::input_key(window.get_window(), *m, false);
        pump_messages(false, 0);
    }

    vxp::HeadlessMessageBoxes boxes;
    vxp_test::TempDirectory dir{"vx-main-window"};
    fs::path archive_;

private:
    vxp::MessageBoxBackend* previous_boxes_ = nullptr;
    zWaveLookup previous_lookup_ = nullptr;
};

}  // namespace main_window_test
