// End to end through the display: the archive path holds issue 1 but not issue 2, so paging on
// from issue 1's last page asks for the archive's location. Cancel (the button or Escape) keeps
// issue 1's page and the line shows the archive path again; the right folder typed into the
// prompt's line opens issue 2 and is saved as the archive path, which the next start uses. A
// second flow puts the wanted disc in the drive while the prompt waits. The screenshots are left
// in the build tree as flow_archive_prompt_*.png. Run by with_display.sh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/flow_support.h"

namespace {

using namespace flow;

const std::string output_dir = FLOW_OUTPUT_DIR;

void keep_as(const std::string& name) {
    keep(output_dir, "flow_archive_prompt_" + name + ".png");
}

class ArchivePromptFlow : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        if (HasFatalFailure()) return;
        partial_ = dir_ / "partial";
        fs::create_directories(partial_);
        fs::copy_file(archive_ / "Vlxq001.pdf", partial_ / "Vlxq001.pdf");
    }
    // The prompt's Okay button where the skin's picture shows it; none while it is away.
    std::vector<Point> okay_button(const Screenshot& shot) const {
        return find_picture(shot, picture("Okay dk reg.bmp"), magenta);
    }
    std::vector<Point> cancel_button(const Screenshot& shot) const {
        return find_picture(shot, picture("Cancel dk reg.bmp"), magenta);
    }
    // Waits for the prompt to stand still over the page; the Okay button's place, or (-1, -1).
    Point wait_for_prompt(Screenshot& shot) {
        Point last{-1, -1};
        const bool still = wait_until([&] {
            if (!shot.take()) return false;
            const std::vector<Point> found = okay_button(shot);
            if (found.size() != 1) return false;
            const bool same = found[0] == last;
            last = found[0];
            return same;
        });
        return still ? last : Point{-1, -1};
    }

    // The path line, 200 pixels wide above the buttons: at (24, 60) in the prompt, whose Okay
    // button is at (32, 84).
    static Box path_line(const Point& okay) {
        return {okay.x - 8, okay.y - 24, okay.x + 192, okay.y - 10};
    }

    fs::path partial_;
};

TEST_F(ArchivePromptFlow, CancelKeepsThePageAndATypedLocationOpensTheIssueAndIsSaved) {
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=4\nZoomDPI=38\nDisplay=0\n",
              partial_.string() + "/");
    // Typed without the closing separator, which the look-up adds.
    const std::string right_path = archive_.string();
    {
        Program program(VELLIX_ARCHIVE_PATH);
        ASSERT_TRUE(program.started());
        const std::string id = wait_for_main_window();
        ASSERT_FALSE(id.empty()) << "the main window did not show";
        Screenshot page;
        ASSERT_TRUE(wait_until([&] {
            return page.take() && count_of(page, paper_white, whole_window) > 5000;
        })) << "issue 1 is not shown";
        const Box gadget = book_pages;
        ASSERT_TRUE(settle(page, gadget));
        keep_as("issue_1");

        // Issue 2 is not there: the prompt.
        key(id, "Next");
        Screenshot shot;
        const Point okay = wait_for_prompt(shot);
        ASSERT_GE(okay.x, 0) << "no prompt for the missing issue";
        keep_as("prompt");
        const std::vector<Point> cancel = cancel_button(shot);
        ASSERT_EQ(cancel.size(), 1u);
        const Screenshot first_prompt = shot;

        // Another folder typed, then Cancel: the prompt goes and issue 1's last page stays.
        const Box line = path_line(okay);
        click(line.centre_x(), line.centre_y());
        key(id, "ctrl+a");
        type(id, "/elsewhere/");
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && differences(first_prompt, shot, line) > 20;
        })) << "the typing did not reach the path line";
        keep_as("typed_then_cancelled");
        click(cancel[0].x + picture("Cancel dk reg.bmp").width / 2,
              cancel[0].y + picture("Cancel dk reg.bmp").height / 2);
        move_to(400, 560);
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && okay_button(shot).empty() && differences(page, shot, gadget) < 20;
        })) << "after Cancel the page is not issue 1's last";
        keep_as("cancelled");
        EXPECT_EQ(setting("LastDoc"), "Vlxq001.pdf");
        EXPECT_EQ(setting("VellixPath"), partial_.string() + "/");

        // Asked again: the line shows the archive path, not the text cancelled; Escape on the
        // dialog cancels as well.
        key(id, "Next");
        ASSERT_EQ(wait_for_prompt(shot), okay) << "no prompt the second time";
        EXPECT_LT(differences(first_prompt, shot, line), 5)
            << "the path line does not show the archive path";
        keep_as("prompt_again");
        key(id, "Escape");
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && okay_button(shot).empty() && differences(page, shot, gadget) < 20;
        })) << "after Escape the page is not issue 1's last";

        // A third time, with the archive's real folder typed over the line's path; Enter in
        // the line is Okay.
        key(id, "Next");
        ASSERT_EQ(wait_for_prompt(shot), okay) << "no prompt the third time";
        click(line.centre_x(), line.centre_y());
        key(id, "ctrl+a");
        type(id, right_path);
        keep_as("typed");
        key(id, "Return");
        Screenshot opened;
        EXPECT_TRUE(wait_until([&] {
            return opened.take() && okay_button(opened).empty() &&
                   count_of(opened, paper_white, gadget) > 5000 &&
                   differences(page, opened, gadget) > 200;
        })) << "the typed location did not open issue 2";
        ASSERT_TRUE(settle(opened, gadget));
        keep_as("issue_2");
        const std::string ini = ini_text();
        EXPECT_EQ(ini_value(ini, "LastDoc"), "Vlxq002.pdf") << ini;
        EXPECT_EQ(ini_value(ini, "LastPage"), "1") << ini;
        EXPECT_EQ(ini_value(ini, "VellixPath"), right_path) << ini;

        key(id, "alt+F4");
        ASSERT_EQ(program.wait_for_exit(), 0);
    }
    EXPECT_EQ(setting("VellixPath"), right_path);

    // The next start finds issue 2 under the saved path without asking.
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_main_window();
    ASSERT_FALSE(id.empty()) << "the main window did not show again";
    Screenshot shot;
    EXPECT_TRUE(wait_until([&] {
        return shot.take() && count_of(shot, paper_white, whole_window) > 5000 &&
               okay_button(shot).empty();
    })) << "issue 2 is not resumed from the saved path";
    keep_as("restarted");
    key(id, "alt+F4");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// The archive on its five discs, read through a drive folder that holds one disc at a time:
// paging on from issue 80, the last on the first disc, asks for the second; once it is in the
// drive, Okay with the path unchanged opens issue 81 from it.
TEST_F(ArchivePromptFlow, OkayWithThePathUnchangedFindsTheDiscInsertedMeanwhile) {
    const fs::path discs = generated_archive::tiny_cd_archive();
    ASSERT_FALSE(discs.empty());
    const fs::path drive = dir_ / "drive";
    fs::create_directory_symlink(discs / "CD1", drive);
    const std::string drive_path = (drive / "Mags").string() + "/";
    write_ini("Resume=on\nLastDoc=Vlxq080.pdf\nLastPage=1\nZoomDPI=38\nDisplay=0\n", drive_path);
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_main_window();
    ASSERT_FALSE(id.empty()) << "the main window did not show";
    Screenshot page;
    ASSERT_TRUE(wait_until([&] {
        return page.take() && count_of(page, paper_white, book_pages) > 5000;
    })) << "issue 80 is not shown";
    ASSERT_TRUE(settle(page, book_pages));

    // End: the issue's last page; Page Down from there wants the next disc.
    Screenshot shot;
    key(id, "End");
    key(id, "Next");
    ASSERT_GE(wait_for_prompt(shot).x, 0) << "no prompt for the second disc";
    keep_as("disc_prompt");
    EXPECT_EQ(setting("LastDoc"), "Vlxq080.pdf");

    fs::remove(drive);
    fs::create_directory_symlink(discs / "CD2", drive);
    const std::vector<Point> okay = okay_button(shot);
    ASSERT_EQ(okay.size(), 1u);
    click(okay[0].x + picture("Okay dk reg.bmp").width / 2,
          okay[0].y + picture("Okay dk reg.bmp").height / 2);
    move_to(400, 560);
    EXPECT_TRUE(wait_until([&] {
        return shot.take() && okay_button(shot).empty() &&
               count_of(shot, paper_white, book_pages) > 5000 &&
               setting("LastDoc") == "Vlxq081.pdf";
    })) << "issue 81 did not open from the disc put in";
    keep_as("disc_inserted");
    const std::string ini = ini_text();
    EXPECT_EQ(ini_value(ini, "LastPage"), "1") << ini;
    EXPECT_EQ(ini_value(ini, "LastVolume"), "2") << ini;
    EXPECT_EQ(ini_value(ini, "VellixPath"), drive_path) << ini;

    key(id, "alt+F4");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
