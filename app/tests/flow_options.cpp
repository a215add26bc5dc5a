// End to end through the display: the options view changed with clicks and typing, the settings
// file it writes, and the changes in effect after a restart (the toggles and the clamped numbers
// shown again, the welcome view instead of the last page once Resume is off). Cancel drops a
// change, and so do Escape in an edited line and leaving for another view. The screenshots are
// left in the build tree as flow_options_*.png. Run by with_display.sh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/flow_support.h"

namespace {

using namespace flow;

const std::string output_dir = FLOW_OUTPUT_DIR;

void keep_as(const std::string& name) {
    keep(output_dir, "flow_options_" + name + ".png");
}

// The view's four toggles from the top: Resume, Sounds, font smoothing, images in printouts.
enum Toggle { resume, sounds, smoothing, print_images };

class OptionsFlow : public FlowTest {
protected:
    // The toggles where the skin's pictures show them, with their states; empty until all four
    // show.
    struct Toggles {
        std::vector<Point> at;
        std::vector<bool> on;
    };
    Toggles toggles(const Screenshot& shot) const {
        const unsigned white = 0xFFFFFFu;
        const Box right_page{window_width / 2, 0, window_width, window_height};
        std::vector<Point> on = find_picture(shot, picture("toggle.bmp"), white, right_page);
        std::vector<Point> all = find_picture(shot, picture("toggle blank.bmp"), white, right_page);
        for (const Point& p : on)
            if (std::find(all.begin(), all.end(), p) == all.end()) all.push_back(p);
        std::sort(all.begin(), all.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
        Toggles t;
        if (all.size() != 4) return t;
        t.at = all;
        for (const Point& p : all) t.on.push_back(std::find(on.begin(), on.end(), p) != on.end());
        return t;
    }
    // Opens the view (Ctrl+O) and waits for its toggles to rest.
    Toggles open_options(const std::string& id, Screenshot& shot) {
        key(id, "ctrl+o");
        Toggles t;
        Toggles last;
        wait_until([&] {
            if (!shot.take()) return false;
            t = toggles(shot);
            const bool still = !t.at.empty() && t.at == last.at;
            last = t;
            return still;
        });
        return t;
    }
    bool toggle_becomes(Toggle which, bool on, const Toggles& t, Screenshot& shot) {
        const skin_test::Bmp& p = picture("toggle blank.bmp");
        click(t.at[which].x + p.width / 2, t.at[which].y + p.height / 2);
        move_to(400, 560);
        return wait_until([&] {
            if (!shot.take()) return false;
            const Toggles now = toggles(shot);
            return !now.at.empty() && now.on[which] == on;
        });
    }
    // The two number lines below the toggles, placed from the Resume toggle as the view places
    // them from its centre picture.
    static Box history_line(const Toggles& t) {
        return {t.at[resume].x - 1, t.at[resume].y + 110, t.at[resume].x + 14,
                t.at[resume].y + 123};
    }
    static Box results_line(const Toggles& t) {
        return {t.at[resume].x - 15, t.at[resume].y + 139, t.at[resume].x + 15,
                t.at[resume].y + 152};
    }
    static void replace_text(const std::string& id, const Box& line, const std::string& text) {
        click(line.centre_x(), line.centre_y());
        key(id, "ctrl+a");
        type(id, text);
    }
    bool press(const std::string& button, Screenshot& shot) {
        if (!shot.take()) return false;
        const std::vector<Point> at = find_picture(shot, picture(button), magenta);
        if (at.size() != 1) return false;
        const Screenshot before = shot;
        click(at[0].x + picture(button).width / 2, at[0].y + picture(button).height / 2);
        move_to(400, 560);
        return changes_and_settles(before, shot, whole_window);
    }
    static bool shows_a_page(const Screenshot& shot) {
        return count_of(shot, paper_white, book_pages) > 5000;
    }
};

TEST_F(OptionsFlow, ChangesAreWrittenAndTakeEffectAfterARestart) {
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=2\nZoomDPI=72\nDisplay=0\n");
    Screenshot first_page, page_after_ok;
    Box page, numbers_area;
    Screenshot numbers_before, numbers_after;
    {
        Program program(VELLIX_ARCHIVE_PATH);
        ASSERT_TRUE(program.started());
        const std::string id = wait_for_main_window();
        ASSERT_FALSE(id.empty()) << "the main window did not show";
        ASSERT_TRUE(wait_until([&] { return first_page.take() && shows_a_page(first_page); }));
        page = book_pages;
        ASSERT_TRUE(settle(first_page, page));
        keep_as("page");

        Screenshot shot;
        Toggles t = open_options(id, shot);
        ASSERT_EQ(t.at.size(), 4u) << "the options view shows no four toggles";
        keep_as("before");
        EXPECT_EQ(t.on, (std::vector<bool>{true, false, true, true}))
            << "the toggles do not show the settings";
        numbers_area = {results_line(t).left, history_line(t).top, history_line(t).right + 20,
                        results_line(t).bottom};
        numbers_before = shot;

        ASSERT_TRUE(toggle_becomes(smoothing, false, t, shot));
        ASSERT_TRUE(toggle_becomes(print_images, false, t, shot));
        // Beyond the limits: 30 entries of history become 25, a maximum of 0 results 100.
        replace_text(id, history_line(t), "30");
        replace_text(id, results_line(t), "0");
        move_to(400, 560);
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && differences(numbers_before, shot, numbers_area) > 10;
        })) << "the typing did not reach the number lines";
        keep_as("changed");
        ASSERT_TRUE(press("ok reg.bmp", shot)) << "OK did not leave the options view";

        // Written at once.
        const std::string ini = ini_text();
        EXPECT_EQ(ini_value(ini, "FontSmoothing"), "0") << ini;
        EXPECT_EQ(ini_value(ini, "PrintImages"), "off") << ini;
        EXPECT_EQ(ini_value(ini, "SearchCount"), "25") << ini;
        EXPECT_EQ(ini_value(ini, "MaxSearch"), "100") << ini;
        EXPECT_EQ(ini_value(ini, "Resume"), "on") << ini;

        // Back on the page.
        ASSERT_TRUE(
            wait_until([&] { return page_after_ok.take() && shows_a_page(page_after_ok); }));
        ASSERT_TRUE(settle(page_after_ok, page));
        keep_as("page_after_ok");

        // Opened again: the toggles as applied, the numbers as clamped.
        t = open_options(id, shot);
        ASSERT_EQ(t.at.size(), 4u);
        EXPECT_EQ(t.on, (std::vector<bool>{true, false, false, false}));
        EXPECT_GT(differences(numbers_before, shot, numbers_area), 10)
            << "the number lines show what they showed before";
        numbers_after = shot;
        keep_as("applied");

        // Escape in an edited line reverts the line and leaves the view open.
        replace_text(id, history_line(t), "7");
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && differences(numbers_after, shot, numbers_area) > 5;
        })) << "the typing did not reach the history line";
        key(id, "Escape");
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && differences(numbers_after, shot, numbers_area) < 5;
        })) << "Escape did not revert the history line";
        EXPECT_EQ(toggles(shot).at.size(), 4u) << "Escape closed the view";

        // A change left behind by going to another view is dropped.
        ASSERT_TRUE(toggle_becomes(sounds, true, t, shot));
        key(id, "ctrl+b");
        ASSERT_TRUE(wait_until([&] { return shot.take() && toggles(shot).at.empty(); }))
            << "the browse view did not replace the options view";
        t = open_options(id, shot);
        ASSERT_EQ(t.at.size(), 4u);
        EXPECT_FALSE(t.on[sounds]) << "the change left behind shows";
        EXPECT_EQ(setting("Sounds"), "off");

        // A change cancelled is dropped, from the file and from the view.
        ASSERT_TRUE(toggle_becomes(resume, false, t, shot));
        ASSERT_TRUE(press("cancel reg.bmp", shot)) << "Cancel did not leave the options view";
        EXPECT_EQ(setting("Resume"), "on");
        t = open_options(id, shot);
        ASSERT_EQ(t.at.size(), 4u);
        EXPECT_TRUE(t.on[resume]) << "the cancelled change shows";

        key(id, "alt+F4");
        ASSERT_EQ(program.wait_for_exit(), 0);
    }
    {
        // After a restart: the same page, the view as left.
        Program program(VELLIX_ARCHIVE_PATH);
        ASSERT_TRUE(program.started());
        const std::string id = wait_for_main_window();
        ASSERT_FALSE(id.empty()) << "the main window did not show again";
        Screenshot shot;
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && differences(page_after_ok, shot, page) < 20;
        })) << "the restarted program shows another page";
        keep_as("restarted_page");

        Toggles t = open_options(id, shot);
        ASSERT_EQ(t.at.size(), 4u);
        EXPECT_EQ(t.on, (std::vector<bool>{true, false, false, false}));
        EXPECT_LT(differences(numbers_after, shot, numbers_area), 5)
            << "the number lines show other numbers after the restart";
        keep_as("restarted_view");

        // Resume off, for the next start.
        ASSERT_TRUE(toggle_becomes(resume, false, t, shot));
        ASSERT_TRUE(press("ok reg.bmp", shot));
        EXPECT_EQ(setting("Resume"), "off");
        key(id, "alt+F4");
        ASSERT_EQ(program.wait_for_exit(), 0);
    }
    // Without resume the program greets with the welcome view instead of the last page.
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_main_window();
    ASSERT_FALSE(id.empty()) << "the main window did not show a third time";
    Screenshot shot;
    EXPECT_TRUE(wait_until([&] {
        return shot.take() && find_picture(shot, picture("ok reg.bmp"), magenta).size() == 1 &&
               find_picture(shot, picture("upgrade reg.bmp"), magenta).size() == 1;
    })) << "no welcome view";
    EXPECT_FALSE(shows_a_page(shot)) << "the last page was resumed";
    keep_as("no_resume");
    key(id, "alt+F4");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
