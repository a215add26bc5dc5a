// The archive-location prompt on a drive of the five generated discs with one taken away: a
// missing issue file brings the prompt, which names the disc; Okay looks again, a new archive
// path (typed or browsed) fixes the look-up and is kept in the settings file, Cancel gives up.

#include "app/archive_prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/issue_files.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "app/tests/dialog_support.h"
#include "app/tests/main_window_support.h"
#include "archive/article.h"
#include "gadgets/edit_line.h"
#include "platform/audio.h"
#include "platform/dialogs.h"
#include "ui/text.h"

namespace {

using namespace main_window_test;
using namespace dialog_test;
namespace vk = vxp::vk;

std::string s(const zString& text) {
    return std::string(text.c_str(), text.length());
}

// Writes the expected sounds in the form the audio log uses, so 117 becomes "resource 117".
std::vector<std::string> sounds(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back("resource " + std::to_string(id));
    return out;
}

// Runs the main window on a temporary drive that holds copies of four discs, with file dialogs
// answered by a script and no display needed.
class ArchivePromptTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        plug_recording_views();
        const fs::path discs = generated_archive::tiny_cd_archive();
        ASSERT_FALSE(discs.empty());
        // CD3 is left out on purpose. Copying keeps the generated archive, which other tests use
        // too, untouched.
        for (const char* cd : {"CD1", "CD2", "CD4", "CD5"})
            fs::copy(discs / cd, drive() / cd, fs::copy_options::recursive);
        // The settings must exist before a session starts, since the window reads its archive path
        // from them. The temporary stream is closed at the end of this statement, so the text is
        // on disk by then. Sounds are on because the tests compare what was played.
        std::ofstream(ini_path(), std::ios::binary)
            << "[COMMON]\nVellixPath=" << disc(1) << "\nSounds=on\n";
        // The earlier backend is kept and put back in TearDown, because this one is a member and
        // would leave a dangling pointer once the fixture is gone.
        previous_dialogs_ = vxp::set_dialog_backend(&dialogs);
    }
    void TearDown() override {
        vxp::set_dialog_backend(previous_dialogs_);
        MainWindowFixture::TearDown();
    }

    fs::path drive() const { return fs::path(drive_dir.path()); }
    // The folder of a disc's documents, as the settings hold it.
    std::string disc(int cd) const {
        // The result ends in a separator, as in CD2/Mags/ below the drive. Tests that type or
        // browse a folder without one rely on this difference.
        return (drive() / ("CD" + std::to_string(cd)) / "Mags/").string();
    }

    // Where the prompt's gadgets sit on the window: every prompt is laid out alike.
    struct Places {
        vxp::Point okay, cancel, browse, path_line;
    };
    // The real prompt runs inside the call under test, so clicks must be posted before it exists
    // and need their positions in advance. A throwaway prompt is shown to measure them, and the
    // sounds it made are cleared so that they do not count in the test.
    static Places places_of(zVXMainWindow& window) {
        zVXArchiveLocationDialog probe(window, zString("probe"), nullptr, zString());
        probe.show();
        Places p{centre_of(*probe.get_okay_button()), centre_of(*probe.get_cancel_button()),
                 centre_of(*probe.get_browse_button()), centre_of(*probe.get_path_line())};
        probe.hide();
        vxp::clear_played_sounds();
        return p;
    }
    // Replaces the path line's text by typing.
    static void post_typed_path(zVXMainWindow& window, const Places& at, const std::string& text) {
        // The click puts the focus in the line and Ctrl+A selects its contents, so the typed text
        // replaces them. The events are just queued here and take effect when the prompt runs.
        post_click(window, at.path_line.x, at.path_line.y);
        post_key(window, vk::letter_a, {vk::control});
        post_text(window, text);
    }

    vxp_test::TempDirectory drive_dir{"vx-prompt-drive"};
    vxp::HeadlessDialogs dialogs;

private:
    vxp::DialogBackend* previous_dialogs_ = nullptr;
};

// Issue 81 is on the second disc, issue 141 on the third, which is missing.
zVXIssue issue_on(int cd, const char* document) {
    // The look-up needs the disc and the document name; the title is a filler.
    return zVXIssue(zString("issue"), cd, zString(document), zString(), nullptr);
}

TEST_F(ArchivePromptTest, TheMissingDiscIsAskedForAgainAfterOkayUntilCancelled) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXPDFView& page = *window.get_page_view();
                  vxp::clear_played_sounds();
                  // Ctrl+Enter is no Okay; Okay with the disc still missing asks again.
                  ScriptedUser user;
                  // The two steps answer two showings of the prompt. Ctrl+Enter comes first in the
                  // same step, so if it counted as Okay the answers would run out of line with the
                  // expected sounds.
                  user.then([&] {
                      post_key(window, vk::enter, {vk::control});
                      post_key(window, vk::enter);
                  });
                  user.then([&] { post_key(window, vk::escape); });
                  EXPECT_FALSE(page.open_issue_record(issue_on(3, "Vlxq141.pdf"), 1));
                  // With no step left over, the prompt must have come back after the first Okay.
                  EXPECT_EQ(user.left(), 0u);
                  EXPECT_EQ(vxp::played_sounds(), sounds({117, 120, 117, 123}));
                  // Okay on an unchanged line keeps the archive path as it was.
                  EXPECT_EQ(s(zVellixArchive::get_archive_path()), disc(1));
                  EXPECT_FALSE(page.has_document());
                  EXPECT_FALSE(zVXMainWindow::is_modal_dialog_running());

                  // A name that may not be looked up asks nothing.
                  vxp::clear_played_sounds();
                  // One name climbs out of the disc's folder and the other is absolute. Both are
                  // turned down before the prompt, which would have left sounds in the log.
                  EXPECT_FALSE(page.open_issue_record(issue_on(1, "../CD2/Mags/Vlxq081.pdf"), 1));
                  EXPECT_FALSE(page.open_issue_record(issue_on(2, "/etc/hostname"), 1));
                  EXPECT_TRUE(vxp::played_sounds().empty());
              }));
}

TEST_F(ArchivePromptTest, AnswersTypedAheadReachThePromptShownAgain) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXPDFView& page = *window.get_page_view();
                  vxp::clear_played_sounds();
                  // Okay with the disc still missing, then Cancel for the prompt that follows,
                  // all typed before the first prompt shows.
                  post_key(window, vk::enter);
                  post_key(window, vk::escape);
                  // This step is a safety net: if the typed-ahead keys were lost, its Escape would
                  // end a prompt that otherwise waits for ever. One step left at the end shows
                  // that it was not needed.
                  ScriptedUser fallback;
                  fallback.then([&] { post_key(window, vk::escape); });
                  EXPECT_FALSE(page.open_issue_record(issue_on(3, "Vlxq141.pdf"), 1));
                  EXPECT_EQ(fallback.left(), 1u);
                  // The same sounds as with a user who answers each prompt when it shows, so keys
                  // queued early are treated alike.
                  EXPECT_EQ(vxp::played_sounds(), sounds({117, 120, 117, 123}));
                  EXPECT_FALSE(zVXMainWindow::is_modal_dialog_running());
              }));
}

TEST_F(ArchivePromptTest, ABrowsedArchivePathFixesTheLookUpAndPersists) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  zVXPDFView& page = *window.get_page_view();
                  const Places at = places_of(window);
                  // The folder dialog answers without a final separator.
                  dialogs.script_files({(drive() / "CD2" / "Mags").string()});
                  // Both clicks wait in the queue: Browse fills the path line from the scripted
                  // answer, then Okay takes the line as the new archive path.
                  post_click(window, at.browse.x, at.browse.y);
                  post_click(window, at.okay.x, at.okay.y);
                  // The session starts on disc 1, so the first look-up for issue 81 fails. The new
                  // path leads to a second look-up within the same call, and the page opens
                  // without another request.
                  EXPECT_TRUE(page.open_issue_record(issue_on(2, "Vlxq081.pdf"), 1));
                  EXPECT_TRUE(page.has_document());
                  // The scripted folder had no final separator but disc(2) has one, so browsing
                  // must have added it before the path was stored.
                  EXPECT_EQ(s(zVellixArchive::get_archive_path()), disc(2));
                  EXPECT_EQ(ini_value("COMMON", "VellixPath"), disc(2));
                  // Stops here when the count is wrong, as the lines below read the first entry.
                  ASSERT_EQ(dialogs.asked().size(), 1u);
                  EXPECT_EQ(dialogs.asked()[0].mode, vxp::FileDialogMode::folder);
                  EXPECT_EQ(dialogs.asked()[0].title, "Select location of Archive files");
                  EXPECT_EQ(dialogs.asked()[0].owner, window.get_window());
              }));
    // The next run starts on the new path.
    restart();
    EXPECT_EQ(0, session([&](zVXMainWindow&) {
                  EXPECT_EQ(s(zVellixArchive::get_archive_path()), disc(2));
              }));
}

TEST_F(ArchivePromptTest, ATypedPathIsTakenAsTypedAndEnterInTheLineIsOkay) {
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  // Starts as null; the look-up creates the prompt when it first needs one and
                  // leaves it with the caller, who can pass it in again and has to delete it.
                  zVXArchiveLocationDialog* prompt = nullptr;
                  const Places at = places_of(window);
                  const std::string typed = (drive() / "CD2" / "Mags").string();
                  post_typed_path(window, at, typed);
                  post_key(window, vk::enter);
                  zString found;
                  EXPECT_TRUE(vx_locate_issue_file(window, prompt, nullptr, zString("Vlxq081.pdf"),
                                                   2, &found));
                  ASSERT_NE(prompt, nullptr);
                  EXPECT_EQ(s(prompt->get_message()->get_text()), s(vx_insert_cd_message(2)));
                  // The stored path lacks the final separator, but the file name is still joined
                  // to it with exactly one.
                  EXPECT_EQ(s(found), disc(2) + "Vlxq081.pdf");
                  // No separator added.
                  EXPECT_EQ(s(zVellixArchive::get_archive_path()), typed);
                  EXPECT_EQ(ini_value("COMMON", "VellixPath"), typed);
                  // The prompt was built on this window, so it is deleted while the session still
                  // runs.
                  delete prompt;
              }));
}

TEST_F(ArchivePromptTest, ThePathLineShowsTheCurrentPathEachTimeItOpens) {
    EXPECT_EQ(
        0, session([&](zVXMainWindow& window) {
            zVXArchiveLocationDialog* prompt = nullptr;
            const Places at = places_of(window);
            post_typed_path(window, at, "nonsense");
            post_click(window, at.cancel.x, at.cancel.y);
            EXPECT_FALSE(vx_locate_issue_file(window, prompt, nullptr, zString("Vlxq081.pdf"), 2));
            ASSERT_NE(prompt, nullptr);
            // Cancel leaves the typed text in the hidden line but does not carry it over to the
            // archive path.
            EXPECT_EQ(s(prompt->get_path_line()->get_text()), "nonsense");
            EXPECT_EQ(s(zVellixArchive::get_archive_path()), disc(1));

            // Another missing file: the same prompt, its message and line renewed.
            post_key(window, vk::escape);
            EXPECT_FALSE(vx_locate_issue_file(window, prompt, nullptr, zString("Vlxq141.pdf"), 3));
            // Opening the prompt again refills the line from the archive path, so the cancelled
            // text is gone.
            EXPECT_EQ(s(prompt->get_path_line()->get_text()), disc(1));
            EXPECT_EQ(s(prompt->get_message()->get_text()), s(vx_insert_cd_message(3)));
            EXPECT_EQ(ini_value("COMMON", "VellixPath"), disc(1));
            delete prompt;
        }));
}

TEST_F(ArchivePromptTest, TheFolderPickerEndsItsChoiceWithOneSeparator) {
    // The answer is a function because the cases script different outcomes: a choice, a cancel or
    // a failure. An empty folder means that nothing was chosen.
    struct Case {
        const char* name;
        std::function<void(vxp::HeadlessDialogs&)> answer;
        const char* folder;
    };
    // A root is already its own separator, so "/" must stay as it is and not become "//".
    const Case cases[] = {
        {"a folder", [](vxp::HeadlessDialogs& d) { d.script_files({"/media/cd/Mags"}); },
         "/media/cd/Mags/"},
        {"a folder with its separator",
         [](vxp::HeadlessDialogs& d) { d.script_files({"/media/cd/Mags/"}); }, "/media/cd/Mags/"},
        {"a drive's root", [](vxp::HeadlessDialogs& d) { d.script_files({"/"}); }, "/"},
        {"cancelled", [](vxp::HeadlessDialogs& d) { d.script_cancel(); }, ""},
        {"failed", [](vxp::HeadlessDialogs& d) { d.script_failure("no display"); }, ""},
    };
    EXPECT_EQ(0, session([&](zVXMainWindow& window) {
                  // The picker is called directly on a shown prompt, so no modal loop or posted
                  // input is involved.
                  zVXArchiveLocationDialog prompt(window, zString("m"), nullptr, zString());
                  prompt.show();
                  for (const Case& c : cases) {
                      SCOPED_TRACE(c.name);
                      prompt.get_path_line()->set_text(zString("before"));
                      c.answer(dialogs);
                      EXPECT_EQ(s(prompt.browse_for_folder()), c.folder);
                      // Scripted a second time because the call above has used up its answer and
                      // browse opens the folder dialog again.
                      c.answer(dialogs);
                      prompt.browse();
                      // Without a choice the line keeps its text, so a cancelled or failed dialog
                      // does not wipe a path the user had entered.
                      EXPECT_EQ(s(prompt.get_path_line()->get_text()),
                                *c.folder != 0 ? c.folder : "before");
                  }
                  prompt.hide();
              }));
}

}  // namespace
