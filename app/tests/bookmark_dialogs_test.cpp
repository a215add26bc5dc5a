// The bookmark view's Export and Import buttons in the real main window, headless: where their
// file dialogs start.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/bookmark_view.h"
#include "app/tests/main_window_support.h"
#include "platform/dialogs.h"

namespace {

namespace fs = std::filesystem;

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

class BookmarkDialogsTest : public main_window_test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        write_ini("");
        main_window_test::plug_recording_views();
        set_view_maker(zVXViewKind::bookmarks, &make_bookmark_view);
        previous_dialogs_ = vxp::set_dialog_backend(&dialogs);
    }
    void TearDown() override {
        vxp::set_dialog_backend(previous_dialogs_);
        MainWindowFixture::TearDown();
    }

    fs::path program_dir() const { return fs::path(dir.path()); }

    vxp::HeadlessDialogs dialogs;

private:
    vxp::DialogBackend* previous_dialogs_ = nullptr;
};

// A chooser asked to start in a folder that is not there starts somewhere else, so a bare name
// typed into it would be saved away from the exports.
TEST_F(BookmarkDialogsTest, BothDialogsStartInTheExportsFolderEvenBeforeItExists) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  auto* view = dynamic_cast<zVXBookmarkView*>(window.get_bookmark_view());
                  ASSERT_NE(view, nullptr);
                  view->export_bookmarks();
                  view->import_bookmarks();
              }));
    ASSERT_EQ(dialogs.asked().size(), 2u);
    for (const vxp::FileDialogRequest& request : dialogs.asked()) {
        EXPECT_TRUE(fs::is_directory(request.initial_folder)) << request.initial_folder;
        EXPECT_TRUE(same_folder(request.initial_folder, program_dir() / "Exports"))
            << request.initial_folder;
    }
    EXPECT_EQ(dialogs.asked()[0].mode, vxp::FileDialogMode::save);
    EXPECT_EQ(dialogs.asked()[1].mode, vxp::FileDialogMode::open);
}

// A file where the folder should be: the dialogs start in the program's directory, and the file
// is left as it was.
TEST_F(BookmarkDialogsTest, AFileInTheWayOfTheExportsFolderIsLeftAlone) {
    std::ofstream(program_dir() / "Exports") << "mine";
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  auto* view = dynamic_cast<zVXBookmarkView*>(window.get_bookmark_view());
                  ASSERT_NE(view, nullptr);
                  view->export_bookmarks();
              }));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(fs::is_directory(dialogs.asked()[0].initial_folder));
    EXPECT_TRUE(same_folder(dialogs.asked()[0].initial_folder, program_dir()));
    EXPECT_TRUE(fs::is_regular_file(program_dir() / "Exports"));
}

}  // namespace
