// The page view of the program on a real (virtual) X display over the generated tiny archive and
// skin: resumed on issue 1 in facing pages, paged on with the keyboard to its last page and on
// across the issue boundary to issue 2, then switched to a single page. The screenshots are left
// in the build tree (page_view_facing.png, page_view_last.png, page_view_next_issue.png,
// page_view_single.png) for a person to look at. A second run turns the pages of issue 1 with
// the keyboard, the page-corner button and the go-to popup, goes to facing pages, quits and starts
// again on the same spread (page_view_turn_single.png, page_view_turn_facing.png,
// page_view_turn_resumed.png). Run by with_display.sh.

#include <gtest/gtest.h>

#include <string>

#include "app/tests/program_under_test.h"
#include "platform/tests/display_test_support.h"

namespace {

using namespace display_test;

// The window's client area at (0, 0), 785 x 570: the book's pages lie inside this.
constexpr int left = 46, top = 71, right = 735, bottom = 511;

// Paper white in the pages' area.
int paper(const Screenshot& s) {
    int white = 0;
    for (int y = top; y < bottom; y += 3)
        for (int x = left; x < right; x += 3) white += s.at(x, y) == 0xFFFFFFu;
    return white;
}

// Paper on the left and on the right half of the spread.
int paper_in(const Screenshot& s, int from, int to) {
    int white = 0;
    for (int y = top; y < bottom; y += 3)
        for (int x = from; x < to; x += 3) white += s.at(x, y) == 0xFFFFFFu;
    return white;
}

int differences(const Screenshot& a, const Screenshot& b) {
    int n = 0;
    for (int y = 0; y < 570; y += 2)
        for (int x = 0; x < 785; x += 2) n += a.at(x, y) != b.at(x, y);
    return n;
}

// Differences inside the book's pages only: a highlighted button outside them does not count.
int page_differences(const Screenshot& a, const Screenshot& b) {
    int n = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = left; x < right; x += 2) n += a.at(x, y) != b.at(x, y);
    return n;
}

void keep(const std::string& name) {
    run({"import", "-window", "root", "-crop", "785x570+0+0", "+repage",
         std::string(PAGE_VIEW_SMOKE_OUTPUT_DIR) + "/" + name});
}

class PageViewSmoke : public ProgramTest {
protected:
    PageViewSmoke() : ProgramTest("page-view-smoke") {}

    // Sends the key and waits for the picture to change from the one before.
    bool key_changes_the_page(const std::string& keys, Screenshot& shot) {
        const Screenshot before = shot;
        key(window(), keys);
        return wait_until([&] { return shot.take() && differences(before, shot) > 200; });
    }

    // Waits for the pages to change from the picture before, then for two shots alike in a
    // row (an opening popup or a render in progress has stopped moving).
    static bool pages_change(const Screenshot& before, Screenshot& shot) {
        if (!wait_until([&] { return shot.take() && page_differences(before, shot) > 200; }))
            return false;
        return settles(shot);
    }
};

TEST_F(PageViewSmoke, PagesThroughAnIssueAndOnToTheNext) {
    // Small enough for both pages of a pair to stand on the book.
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=2\nZoomDPI=38\nDisplay=2\n");
    ASSERT_TRUE(start_program());

    // Pages 2 and 3 side by side: paper either side of the spine.
    const int spine = (left + right) / 2;
    Screenshot shot;
    ASSERT_TRUE(wait_until([&] {
        return shot.take() && paper_in(shot, left, spine) > 2000 &&
               paper_in(shot, spine, right) > 2000;
    })) << "no facing pages on the book";
    keep("page_view_facing.png");

    // Page Down: the last page, 4, alone on the left.
    ASSERT_TRUE(key_changes_the_page("Next", shot));
    ASSERT_TRUE(wait_until([&] {
        return shot.take() && paper_in(shot, left, spine) > 2000 &&
               paper_in(shot, spine + 20, right) < 50;
    })) << "page 4 is not alone on the left";
    keep("page_view_last.png");

    // Page Down on the last page: issue 2 opens at page 1, which stands alone on the right.
    ASSERT_TRUE(key_changes_the_page("Next", shot));
    ASSERT_TRUE(wait_until([&] {
        return shot.take() && paper_in(shot, left, spine - 20) < 50 &&
               paper_in(shot, spine, right) > 2000;
    })) << "issue 2's first page is not alone on the right";
    keep("page_view_next_issue.png");

    // Ctrl+1: the single page, centred.
    ASSERT_TRUE(key_changes_the_page("ctrl+1", shot));
    ASSERT_TRUE(wait_until([&] { return shot.take() && paper(shot) > 2000; }))
        << "no single page shown";
    keep("page_view_single.png");

    EXPECT_EQ(quit_program(), 0);
    const std::string ini = ini_text();
    EXPECT_NE(ini.find("LastDoc=Vlxq002.pdf"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LastPage=1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Display=0\n"), std::string::npos) << ini;
}

// Issue 1 (four pages) from page 1: Page Down to 2, the next-page corner to 3, the go-to popup's
// typed page to 4 (the field's number runs two behind), Ctrl+2 to facing pages, where page 4
// stands alone on the left; after a restart the same spread is back.
TEST_F(PageViewSmoke, TurnsPagesAndResumesOnTheSameSpread) {
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=1\nZoomDPI=38\nDisplay=0\n");
    const int spine = (left + right) / 2;
    Screenshot facing;
    {
        ASSERT_TRUE(start_program());
        Screenshot shot;
        ASSERT_TRUE(wait_until([&] { return shot.take() && paper(shot) > 2000; }))
            << "no page on the book";
        keep("page_view_turn_single.png");
        const Screenshot page1 = shot;

        key(window(), "Next");
        ASSERT_TRUE(pages_change(page1, shot)) << "Page Down did not turn the page";

        // The next-page corner at (R - 46, B - 41) of the book; pointed at first, so that its
        // highlight is in the picture before the click.
        const std::string corner_x = std::to_string(right - 46 + 32);
        const std::string corner_y = std::to_string(bottom - 41 + 30);
        run({"xdotool", "mousemove", corner_x, corner_y});
        Screenshot pointed;
        ASSERT_TRUE(settles(pointed));
        run({"xdotool", "mousedown", "1"});
        run({"xdotool", "mouseup", "1"});
        const bool turned = pages_change(pointed, shot);
        if (!turned) keep("page_view_turn_corner_failed.png");
        ASSERT_TRUE(turned) << "the page corner did not turn the page";
        run({"xdotool", "mousemove", "400", "560"});
        const Screenshot page3 = shot;
        EXPECT_GT(page_differences(page1, page3), 200);

        key(window(), "ctrl+g");
        ASSERT_TRUE(pages_change(page3, shot)) << "the go-to popup did not open";
        run({"xdotool", "type", "--window", window(), "2"});
        key(window(), "Return");
        ASSERT_TRUE(wait_until([&] { return shot.take() && paper(shot) > 2000; }));

        // Page 4, the last and even one, alone on the left of the spread.
        key(window(), "ctrl+2");
        ASSERT_TRUE(wait_until([&] {
            return shot.take() && paper_in(shot, left, spine) > 2000 &&
                   paper_in(shot, spine + 20, right) < 50;
        })) << "page 4 is not alone on the left in facing pages";
        ASSERT_TRUE(pages_change(page3, shot));
        keep("page_view_turn_facing.png");
        facing = shot;

        ASSERT_EQ(quit_program(), 0);
    }
    const std::string ini = ini_text();
    EXPECT_NE(ini.find("LastDoc=Vlxq001.pdf"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LastPage=4\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Display=2\n"), std::string::npos) << ini;

    // The same spread, label and all, in the new run.
    ASSERT_TRUE(start_program()) << "the main window did not show again";
    Screenshot shot;
    EXPECT_TRUE(wait_until([&] { return shot.take() && differences(facing, shot) < 20; }))
        << "the new run does not show the spread it was left on";
    keep("page_view_turn_resumed.png");
    EXPECT_EQ(quit_program(), 0);
}

}  // namespace
