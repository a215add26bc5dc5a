/*
 * Runs the file and print dialog calls against a headless back end that answers from a script and
 * logs what it was asked. The fixture installs it for each test and puts the earlier one back.
 * Answers are used up in the order they were scripted, and an empty script answers cancelled. File
 * and print dialogs have separate scripts and logs, so neither kind can use up the other's
 * answers.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

namespace {

// set_dialog_backend returns the back end it replaces, which is kept for TearDown. The restore
// must come before dialogs_ is destroyed with the fixture, or the installed pointer would dangle.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = vxp::set_dialog_backend(&dialogs_); }
    void TearDown() override { vxp::set_dialog_backend(previous_); }

    vxp::HeadlessDialogs dialogs_;
    vxp::DialogBackend* previous_ = nullptr;
};

TEST_F(DialogsTest, AnswersFromTheScriptInOrderThenCancels) {
    // Both paths form a single answer, as from one dialog with several files picked; the next call
    // moves on to the failure.
    dialogs_.script_files({"/a b/one.vbk", "/a b/two words.vbk"});
    dialogs_.script_failure("no display");
    vxp::FileDialogRequest request;
    request.multiple = true;

    const vxp::FileDialogAnswer first = vxp::show_file_dialog(request);
    EXPECT_EQ(first.outcome, vxp::DialogOutcome::chosen);
    EXPECT_EQ(first.paths, (std::vector<std::string>{"/a b/one.vbk", "/a b/two words.vbk"}));

    const vxp::FileDialogAnswer second = vxp::show_file_dialog(request);
    EXPECT_EQ(second.outcome, vxp::DialogOutcome::failed);
    EXPECT_EQ(second.error, "no display");

    // Two answers were scripted, so the third call finds the script empty.
    const vxp::FileDialogAnswer third = vxp::show_file_dialog(request);
    EXPECT_EQ(third.outcome, vxp::DialogOutcome::cancelled);
    EXPECT_TRUE(third.paths.empty());
}

TEST_F(DialogsTest, LogsWhatEachDialogAsked) {
    vxp::FileDialogRequest request;
    request.mode = vxp::FileDialogMode::save;
    request.filters = {{"Bookmarks (*.vbk)", {"*.vbk"}}, {"All Files (*.*)", {"*.*"}}};
    request.initial_folder = "/archive";
    request.confirm_overwrite = true;
    // Nothing is scripted, so this one is cancelled, yet the request is logged all the same.
    vxp::show_file_dialog(request);

    ASSERT_EQ(dialogs_.asked().size(), 1u);
    const vxp::FileDialogRequest& asked = dialogs_.asked()[0];
    EXPECT_EQ(asked.mode, vxp::FileDialogMode::save);
    EXPECT_EQ(asked.filters, request.filters);
    EXPECT_EQ(asked.initial_folder, "/archive");
    EXPECT_TRUE(asked.confirm_overwrite);
    // Never set in the request: the log must show the default, not just the fields that were
    // filled in.
    EXPECT_FALSE(asked.multiple);
}

TEST_F(DialogsTest, PrintDialogsAnswerFromTheirOwnScript) {
    vxp::PrintSettings to_file;
    to_file.output_file = "/tmp/page one.pdf";
    to_file.copies = 2;
    dialogs_.script_print(to_file);
    dialogs_.script_print_failure("no printer");
    // A file answer does not serve a print dialog, nor the other way round.
    dialogs_.script_files({"/x.vbk"});
    vxp::PrintDialogRequest request;
    request.from_page = 3;
    request.to_page = 4;

    const vxp::PrintDialogAnswer first = vxp::show_print_dialog(request);
    EXPECT_EQ(first.outcome, vxp::DialogOutcome::chosen);
    EXPECT_EQ(first.settings.output_file, "/tmp/page one.pdf");
    // The scripted settings name only an output file, so the printer stays empty.
    EXPECT_TRUE(first.settings.printer.empty());
    EXPECT_EQ(first.settings.copies, 2);
    EXPECT_EQ(vxp::show_print_dialog(request).outcome, vxp::DialogOutcome::failed);
    // Both print answers are spent. The file answer is still waiting, and this call must cancel
    // instead of taking it.
    EXPECT_EQ(vxp::show_print_dialog(request).outcome, vxp::DialogOutcome::cancelled);
    // Failed and cancelled dialogs are logged like the chosen one.
    ASSERT_EQ(dialogs_.print_asked().size(), 3u);
    EXPECT_EQ(dialogs_.print_asked()[0].from_page, 3);
    EXPECT_EQ(dialogs_.print_asked()[0].to_page, 4);
    EXPECT_TRUE(dialogs_.asked().empty());

    // The file answer scripted before the three print dialogs is still there.
    EXPECT_EQ(vxp::show_file_dialog(vxp::FileDialogRequest{}).paths,
              std::vector<std::string>{"/x.vbk"});
}

// Default settings name neither a printer nor an output file, so there is nowhere to print: the
// result is null and the reason is in error.
TEST(PrintJobs, NeedAPrinterOrAFile) {
    std::string error;
    EXPECT_EQ(vxp::make_print_job(vxp::PrintSettings{}, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// A plain TEST without the fixture; when it shares a process with DialogsTest it relies on that
// TearDown having removed the scripted back end.
TEST(DialogsDefault, WithoutADisplayTheUserCancels) {
    // Not the native back end, no back end installed: the default headless one.
    const vxp::FileDialogAnswer answer = vxp::show_file_dialog(vxp::FileDialogRequest{});
    EXPECT_EQ(answer.outcome, vxp::DialogOutcome::cancelled);
    EXPECT_EQ(vxp::show_print_dialog(vxp::PrintDialogRequest{}).outcome,
              vxp::DialogOutcome::cancelled);
}

}  // namespace
