/*
 * Drives the file dialog object against a headless dialog backend, so that no display is needed.
 * The fixture installs the backend for the length of a test; a test queues answers with the script
 * calls, and each show_dialog takes the next one. The backend also records each request, which
 * lets the tests compare what the dialog asked for with its constructor arguments. With nothing
 * queued a show counts as cancelled and answers 0.
 */
#include "graphics/file_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "system/application.h"
#include "system/file.h"

namespace {

class FileDialogTest : public ::testing::Test {
protected:
    // The call hands back the backend it replaces. TearDown must reinstall that one, because
    // dialogs_ dies with the fixture and the global setting would otherwise point at a destroyed
    // object.
    void SetUp() override { previous_ = vxp::set_dialog_backend(&dialogs_); }
    void TearDown() override { vxp::set_dialog_backend(previous_); }

    // The list hands out base pointers, so each entry is cast without a check; this holds only
    // while the dialog stores nothing but zFile objects.
    static std::vector<std::string> paths_of(const zMsFileDialog& dialog) {
        std::vector<std::string> paths;
        for (zUInt32 i = 0; i < dialog.get_chosen_files().length(); ++i) {
            paths.emplace_back(
                static_cast<const zFile*>(dialog.get_chosen_files().get(i))->get_path().c_str());
        }
        return paths;
    }

    vxp::HeadlessDialogs dialogs_;
    vxp::DialogBackend* previous_ = nullptr;
};

// One filter text with the two forms derived from it: the NUL-separated string and the parsed
// list. For "Pictures|*.bmp;*.png|Sounds|*.wav|" the final '|' is the separator, giving four
// fields read as name and pattern pairs; the ';' survives in the NUL form but splits the first
// pair's patterns in the list.
struct FilterCase {
    const char* text;
    bool all_files;
    std::string nul_form;
    std::vector<vxp::FileFilter> types;
};

TEST_F(FileDialogTest, FilterTextBecomesTheTypeList) {
    using namespace std::string_literals;
    // The expected strings need the s suffix: a plain literal converted to std::string would end
    // at its first embedded NUL.
    const FilterCase cases[] = {
        {"Vellix Bookmarks (*.vbk)|*.vbk|",
         true,
         "Vellix Bookmarks (*.vbk)\0*.vbk\0All Files (*.*)\0*.*\0"s,
         {{"Vellix Bookmarks (*.vbk)", {"*.vbk"}}, {"All Files (*.*)", {"*.*"}}}},
        {"Vellix Bookmarks (*.vbk)|*.vbk|",
         false,
         "Vellix Bookmarks (*.vbk)\0*.vbk\0"s,
         {{"Vellix Bookmarks (*.vbk)", {"*.vbk"}}}},
        {"", false, "", {}},
        {"", true, "All Files (*.*)\0*.*\0"s, {{"All Files (*.*)", {"*.*"}}}},
        // The last character is the separator.
        {"Text|Files;*.txt;", false, "Text|Files\0*.txt\0"s, {{"Text|Files", {"*.txt"}}}},
        {"Pictures|*.bmp;*.png|Sounds|*.wav|",
         false,
         "Pictures\0*.bmp;*.png\0Sounds\0*.wav\0"s,
         {{"Pictures", {"*.bmp", "*.png"}}, {"Sounds", {"*.wav"}}}},
        // A name without patterns offers nothing.
        {"Lonely|", false, "Lonely\0"s, {}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Drops the requests of earlier cases, so that the count of one below belongs to this case
        // alone.
        dialogs_.clear();
        zMsFileDialog dialog(zMsFileDialog::mode_open, c.text, 0, "/tmp", c.all_files);
        // Built from pointer and length, since c_str() by itself would be read only up to the
        // first NUL.
        EXPECT_EQ(std::string(dialog.get_filter().c_str(), dialog.get_filter().length()),
                  c.nul_form);
        EXPECT_EQ(dialog.get_file_types(), c.types);
        EXPECT_EQ(dialog.show_dialog(), 0);
        ASSERT_EQ(dialogs_.asked().size(), 1u);
        EXPECT_EQ(dialogs_.asked()[0].filters, c.types);
    }
}

TEST_F(FileDialogTest, SetFilterReplacesTheList) {
    zMsFileDialog dialog(zMsFileDialog::mode_open, "A|*.a|", 0, "/tmp", true);
    // The all-files choice made at construction outlives the new text: "A" is gone, yet "All
    // Files" is appended again.
    dialog.set_filter("B|*.b|");
    EXPECT_EQ(dialog.get_file_types(),
              (std::vector<vxp::FileFilter>{{"B", {"*.b"}}, {"All Files (*.*)", {"*.*"}}}));
}

struct SelectionCase {
    const char* what;
    std::vector<std::string> chosen;
    const char* directory;
};

// Paths must survive spaces, including the double space in "new  marks 2.vbk", which splitting or
// collapsing at blanks would damage. The directory moves from "/start" to the folder of the chosen
// files.
TEST_F(FileDialogTest, ChosenFilesKeepTheirNamesWhole) {
    const SelectionCase cases[] = {
        {"one file", {"/home/reader/marks.vbk"}, "/home/reader"},
        {"names with spaces",
         {"/home/my reader/old marks.vbk", "/home/my reader/new  marks 2.vbk"},
         "/home/my reader"},
        {"a folder with spaces only", {"/a b/c/x.vbk", "/a b/c/y z.vbk", "/a b/c/w.vbk"}, "/a b/c"},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        zMsFileDialog dialog(zMsFileDialog::mode_open, "", zMsFileDialog::flag_allow_multi_select,
                             "/start", false);
        dialogs_.script_files(c.chosen);
        EXPECT_EQ(dialog.show_dialog(), 1);
        EXPECT_EQ(paths_of(dialog), c.chosen);
        EXPECT_STREQ(dialog.get_directory().c_str(), c.directory);
    }
}

TEST_F(FileDialogTest, EachShowStartsWithAnEmptyList) {
    zMsFileDialog dialog(zMsFileDialog::mode_open, "", zMsFileDialog::flag_allow_multi_select,
                         "/start", true);
    // Three answers are queued at once and used in order, one for each show below.
    dialogs_.script_files({"/d/a.vbk", "/d/b.vbk"});
    dialogs_.script_files({"/e/c.vbk"});
    dialogs_.script_cancel();

    ASSERT_EQ(dialog.show_dialog(), 1);
    EXPECT_EQ(paths_of(dialog), (std::vector<std::string>{"/d/a.vbk", "/d/b.vbk"}));
    ASSERT_EQ(dialog.show_dialog(), 1);
    EXPECT_EQ(paths_of(dialog), (std::vector<std::string>{"/e/c.vbk"}));
    EXPECT_EQ(dialog.show_dialog(), 0);
    EXPECT_TRUE(paths_of(dialog).empty());
    // The folder of the last choice stays the starting point.
    EXPECT_STREQ(dialog.get_directory().c_str(), "/e");
    // The request of the cancelled third show already carried "/e", taken from the second choice.
    EXPECT_EQ(dialogs_.asked().back().initial_folder, "/e");
}

TEST_F(FileDialogTest, CancelAnswersZeroAndChoosesNothing) {
    zMsFileDialog dialog(2, "Vellix Bookmarks (*.vbk)|*.vbk|", 0, "/start", true);
    dialogs_.script_cancel();
    EXPECT_EQ(dialog.show_dialog(), 0);
    EXPECT_EQ(dialog.get_chosen_files().length(), 0u);
    EXPECT_STREQ(dialog.get_directory().c_str(), "/start");
}

// The backend's own text, "no display", does not reach the caller: the exception carries a fixed
// message, and the list stays empty.
TEST_F(FileDialogTest, ADialogErrorThrows) {
    zMsFileDialog dialog(zMsFileDialog::mode_open, "", 0, "/start", true);
    dialogs_.script_failure("no display");
    try {
        dialog.show_dialog();
        FAIL() << "no exception";
    } catch (const zSimpleEx& e) {
        EXPECT_STREQ(e.get_message().c_str(), "zFileDialog::show_dialog: Error creating dialog");
        EXPECT_EQ(e.get_severity(), 3);
    }
    EXPECT_EQ(dialog.get_chosen_files().length(), 0u);
}

struct RequestCase {
    int mode;
    zUInt32 flags;
    vxp::FileDialogMode asked_mode;
    bool multiple;
    bool confirm_overwrite;
};

// Mode 1 asks for an open dialog; the other values tried, 0 and 7, both ask for a save dialog.
// Each flag must switch on its own request field and leave the other off.
TEST_F(FileDialogTest, ModeAndFlagsReachTheDialog) {
    const RequestCase cases[] = {
        {1, 0, vxp::FileDialogMode::open, false, false},
        {1, zMsFileDialog::flag_allow_multi_select, vxp::FileDialogMode::open, true, false},
        {0, zMsFileDialog::flag_overwrite_prompt, vxp::FileDialogMode::save, false, true},
        {7, 0, vxp::FileDialogMode::save, false, false},
    };
    for (const RequestCase& c : cases) {
        // Mode and flags are packed into one number to label a failure: mode 7 without flags shows
        // as 70000.
        SCOPED_TRACE(c.mode * 10000 + static_cast<int>(c.flags));
        dialogs_.clear();
        zMsFileDialog dialog(c.mode, "", c.flags, "/start", true);
        dialog.show_dialog();
        ASSERT_EQ(dialogs_.asked().size(), 1u);
        EXPECT_EQ(dialogs_.asked()[0].mode, c.asked_mode);
        EXPECT_EQ(dialogs_.asked()[0].multiple, c.multiple);
        EXPECT_EQ(dialogs_.asked()[0].confirm_overwrite, c.confirm_overwrite);
        EXPECT_EQ(dialogs_.asked()[0].initial_folder, "/start");
    }
}

TEST_F(FileDialogTest, InitialDirectory) {
    zString program = get_program_directory();
    // More than one character guarantees that the index below is valid and that a folder name is
    // left once the trailing slash is removed. An empty initial folder falls back to this
    // slashless form.
    ASSERT_GT(program.length(), 1u);
    ASSERT_EQ(program[program.length() - 1], '/');
    program.remove(program.length() - 1, 1);
    zMsFileDialog defaulted(1, "", 0, "", true);
    EXPECT_STREQ(defaulted.get_directory().c_str(), program.c_str());

    // No fixed-size buffer: a long folder reaches the dialog whole.
    const std::string deep = "/" + std::string(300, 'd') + "/" + std::string(40, 'e');
    zMsFileDialog long_one(1, "", 0, deep.c_str(), true);
    long_one.show_dialog();
    // The path is 1 + 300 + 1 + 40 = 342 characters long.
    EXPECT_EQ(dialogs_.asked().back().initial_folder, deep);
    EXPECT_EQ(long_one.get_directory().length(), deep.size());
}

TEST_F(FileDialogTest, CountsLiveDialogsAndMakesInstances) {
    // Counts are compared with this baseline, so dialogs alive elsewhere do not disturb the test.
    const int before = zMsFileDialog::get_instance_count();
    {
        zMsFileDialog dialog(2, "A|*.a|", zMsFileDialog::flag_overwrite_prompt, "/x", false);
        dialogs_.script_files({"/x/y z.a"});
        ASSERT_EQ(dialog.show_dialog(), 1);
        EXPECT_EQ(zMsFileDialog::get_instance_count(), before + 1);

        // Argument 1 copies the dialog with its chosen files, mode and flags. The caller owns the
        // result, hence the unique_ptr.
        std::unique_ptr<zObjectBase> copy(dialog.new_instance(1));
        EXPECT_EQ(zMsFileDialog::get_instance_count(), before + 2);
        const auto& copied = static_cast<const zMsFileDialog&>(*copy);
        EXPECT_EQ(paths_of(copied), std::vector<std::string>{"/x/y z.a"});
        // Equal paths but different pointers: the copy has its own file objects rather than
        // sharing the original's.
        EXPECT_NE(copied.get_chosen_files().get(0), dialog.get_chosen_files().get(0));
        EXPECT_FALSE(copied.is_open_mode());
        EXPECT_EQ(copied.get_flags(), zMsFileDialog::flag_overwrite_prompt);

        // Argument 0 ignores the source's state and gives a default dialog: open mode, no flags,
        // only the all-files type and nothing chosen.
        std::unique_ptr<zObjectBase> fresh(dialog.new_instance(0));
        const auto& made = static_cast<const zMsFileDialog&>(*fresh);
        EXPECT_TRUE(made.is_open_mode());
        EXPECT_EQ(made.get_flags(), 0u);
        EXPECT_EQ(made.get_file_types(),
                  (std::vector<vxp::FileFilter>{{"All Files (*.*)", {"*.*"}}}));
        EXPECT_EQ(made.get_chosen_files().length(), 0u);
        EXPECT_EQ(zMsFileDialog::get_instance_count(), before + 3);
    }
    // The original, the copy and the fresh instance all died with the inner block, so the count
    // must drop by three.
    EXPECT_EQ(zMsFileDialog::get_instance_count(), before);
}

TEST(FileDialogClasses, IdsNamesAndParents) {
    zMsFileDialog dialog(1, "", 0, "/", false);
    zFileDialog named;
    EXPECT_EQ(dialog.get_class_id(), 80);
    EXPECT_STREQ(dialog.get_class_name().c_str(), "zMsFileDialog");
    EXPECT_EQ(named.get_class_id(), 81);
    EXPECT_STREQ(named.get_class_name().c_str(), "zFileDialog");
    EXPECT_TRUE(class_hierarchy().is_kind_of_class(80, 3));
    EXPECT_TRUE(class_hierarchy().is_kind_of_class(81, 3));
    // Both classes descend from class 3, but 81 is not registered beneath 80, so a zFileDialog
    // must not be taken for a zMsFileDialog.
    EXPECT_FALSE(class_hierarchy().is_kind_of_class(81, 80));
}

}  // namespace
