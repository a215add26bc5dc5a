// End to end through the display: paging across the boundary between issues 1 (four pages) and
// 2 (three pages) in both directions, in single and in facing pages; zooming and fitting the
// page from the keyboard and from the view-options popup, judged by the page's size on the
// screen; dragging a zoomed page with the hand and panning it with the arrows. The screenshots are
// left in the build tree as flow_paging_*.png. Run by with_display.sh.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/tests/flow_support.h"

namespace {

using namespace flow;

const std::string output_dir = FLOW_OUTPUT_DIR;

void keep_as(const std::string& name) {
    keep(output_dir, "flow_paging_" + name + ".png");
}

// A US letter page, in points.
constexpr double page_width_points = 612;
constexpr double page_height_points = 792;

int pixels_for(double points, int dpi) {
    return static_cast<int>(points * dpi / 72);
}

class PagingFlow : public FlowTest {
protected:
    bool find_page(const std::string& id) {
        Screenshot shot;
        id_ = id;
        return wait_until(
            [&] { return shot.take() && count_of(shot, paper_white, gadget_) > 2000; });
    }
    Box paper(const Screenshot& shot) const { return extent_of(shot, paper_white, gadget_); }
    // Paper on the left and on the right of the gadget's middle.
    int paper_left(const Screenshot& shot) const {
        return count_of(shot, paper_white,
                        {gadget_.left, gadget_.top, gadget_.centre_x() - 10, gadget_.bottom});
    }
    int paper_right(const Screenshot& shot) const {
        return count_of(shot, paper_white,
                        {gadget_.centre_x() + 10, gadget_.top, gadget_.right, gadget_.bottom});
    }

    // Sends the keys and waits for the page to change and come to rest.
    bool turns(const std::string& keys, Screenshot& shot) {
        Screenshot before;
        if (!before.take()) return false;
        key(id_, keys);
        return changes_and_settles(before, shot, gadget_);
    }

    // Waits for the page to be as wide as this many pixels, give or take the frame's.
    bool page_width_becomes(int pixels, Screenshot& shot) {
        return wait_until(
            [&] { return shot.take() && std::abs(paper(shot).width() - pixels) <= 3; });
    }

    std::string id_;
    Box gadget_ = book_pages;
};

TEST_F(PagingFlow, PagesAcrossTheIssueBoundaryBothWaysInSingleAndFacingPages) {
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=4\nZoomDPI=38\nDisplay=0\n");
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_main_window();
    ASSERT_FALSE(id.empty()) << "the main window did not show";
    ASSERT_TRUE(find_page(id)) << "no page in the page gadget";

    Screenshot last_of_1;
    ASSERT_TRUE(settle(last_of_1, gadget_));
    keep_as("single_1_p4");

    // The next issue opens at its first page, and is at once the document to resume.
    Screenshot first_of_2;
    ASSERT_TRUE(turns("Next", first_of_2)) << "Page Down on the last page turned nothing";
    keep_as("single_2_p1");
    EXPECT_EQ(setting("LastDoc"), "Vlxq002.pdf");
    EXPECT_EQ(setting("LastPage"), "1");

    // Back again: the previous issue at its last page, as it was.
    Screenshot back;
    ASSERT_TRUE(turns("Prior", back)) << "Page Up on the first page turned nothing";
    EXPECT_TRUE(wait_until([&] {
        return back.take() && differences(last_of_1, back, gadget_) < 20;
    })) << "not issue 1's last page again";
    EXPECT_EQ(setting("LastDoc"), "Vlxq001.pdf");
    EXPECT_EQ(setting("LastPage"), "4");

    // Facing pages: the even page 4 alone on the left; issue 2's page 1 alone on the right, then
    // its pages 2 and 3 together; and back the same way.
    struct Step {
        const char* keys;
        bool left, right;  // paper either side of the middle
        const char* doc;
        const char* name;
    };
    const Step steps[] = {
        {"ctrl+2", true, false, nullptr, "facing_1_p4"},
        {"Next", false, true, "Vlxq002.pdf", "facing_2_p1"},
        {"Next", true, true, nullptr, "facing_2_p2"},
        {"Prior", false, true, nullptr, "facing_2_p1_again"},
        {"Prior", true, false, "Vlxq001.pdf", "facing_1_p4_again"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Screenshot shot;
        ASSERT_TRUE(turns(step.keys, shot)) << step.keys << " turned nothing";
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && (paper_left(shot) > 2000) == step.left &&
                   (paper_right(shot) > 2000) == step.right;
        })) << "paper "
            << paper_left(shot) << " on the left, " << paper_right(shot) << " on the right";
        keep_as(step.name);
        if (step.doc != nullptr) {
            EXPECT_EQ(setting("LastDoc"), step.doc);
        }
    }

    key(id, "alt+F4");
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string ini = ini_text();
    EXPECT_EQ(ini_value(ini, "LastDoc"), "Vlxq001.pdf") << ini;
    EXPECT_EQ(ini_value(ini, "LastPage"), "4") << ini;
    EXPECT_EQ(ini_value(ini, "Display"), "2") << ini;
}

TEST_F(PagingFlow, ZoomsAndFitsFromTheKeysAndFromTheViewOptionsPopup) {
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=2\nZoomDPI=20\nDisplay=0\n");
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_main_window();
    ASSERT_FALSE(id.empty()) << "the main window did not show";
    ASSERT_TRUE(find_page(id)) << "no page in the page gadget";
    Screenshot shot;
    ASSERT_TRUE(page_width_becomes(pixels_for(page_width_points, 20), shot))
        << "the page is " << paper(shot).width() << " wide at 20 dots per inch";

    // The keypad's plus and minus by a quarter, with Alt twice as far; each from the last.
    struct Zoom {
        const char* keys;
        int dpi;
    };
    const Zoom zooms[] = {
        {"KP_Add", 25}, {"alt+KP_Add", 50}, {"KP_Subtract", 37}, {"alt+KP_Subtract", 18}};
    for (const Zoom& zoom : zooms) {
        SCOPED_TRACE(zoom.keys);
        key(id, zoom.keys);
        EXPECT_TRUE(page_width_becomes(pixels_for(page_width_points, zoom.dpi), shot))
            << "the page is " << paper(shot).width() << " wide, not "
            << pixels_for(page_width_points, zoom.dpi);
        keep_as(std::string("zoom_") + std::to_string(zoom.dpi));
    }

    // Fit width: the page as wide as the gadget, less its margin; fit height likewise.
    key(id, "ctrl+w");
    EXPECT_TRUE(wait_until([&] {
        return shot.take() && paper(shot).width() >= gadget_.width() - 12;
    })) << "fit width left the page "
        << paper(shot).width() << " of " << gadget_.width();
    ASSERT_TRUE(settle(shot, gadget_));
    keep_as("fit_width_key");
    const Screenshot fit_width_by_key = shot;

    key(id, "ctrl+h");
    EXPECT_TRUE(wait_until([&] {
        if (!shot.take()) return false;
        const Box p = paper(shot);
        return p.height() >= gadget_.height() - 12 && p.height() <= gadget_.height() &&
               std::abs(p.width() - p.height() * page_width_points / page_height_points) <= 3;
    })) << "fit height left the page "
        << paper(shot).width() << " by " << paper(shot).height() << " in " << gadget_.height();
    ASSERT_TRUE(settle(shot, gadget_));
    keep_as("fit_height_key");
    const Screenshot fit_height_by_key = shot;
    const int fitted_height = paper(shot).height();

    // The popup slides out of the view-options button below the book; its zoom field takes the
    // keys once it is fully open, with its text selected.
    Screenshot before;
    ASSERT_TRUE(before.take());
    const std::vector<Point> view_button =
        find_picture(before, picture("viewreg.bmp"), magenta, whole_window);
    ASSERT_EQ(view_button.size(), 1u) << "no view-options button on the book";
    // Fully open, the panel stands its full height (140) above the button and 36 to the left;
    // the fit-width button lies at (26, 46) in it.
    const Point fit_width_open{view_button[0].x - 36 + 26, view_button[0].y - 140 + 46};
    auto open_popup = [&]() -> bool {
        click(view_button[0].x + 10, view_button[0].y + 6);
        const bool open = wait_until([&] {
            Screenshot s;
            return s.take() && find_picture(s, picture("fit width off.bmp"), magenta) ==
                                   std::vector<Point>{fit_width_open};
        });
        move_to(400, 560);
        return open;
    };

    // The zoom field's text, selected as the popup opens, replaced by a percentage: 40 is 28.8,
    // so 28 dots per inch; what is no number, or too small, gives the least zoom, 7.
    struct Typed {
        const char* text;
        int dpi;
    };
    const Typed typed[] = {{"40", 28}, {"abc", 7}, {"35", 25}, {"5", 7}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        ASSERT_TRUE(open_popup()) << "the view-options popup did not open";
        if (t.dpi == 28) keep_as("popup");
        type(id, t.text);
        key(id, "Return");
        EXPECT_TRUE(page_width_becomes(pixels_for(page_width_points, t.dpi), shot))
            << "the page is " << paper(shot).width() << " wide, not "
            << pixels_for(page_width_points, t.dpi);
    }
    keep_as("zoom_typed");

    // Its fit buttons do what the keys did.
    struct Fit {
        const char* picture;
        const Screenshot* by_key;
        const char* name;
    };
    const Fit fits[] = {{"fit width off.bmp", &fit_width_by_key, "fit_width_popup"},
                        {"fit height off.bmp", &fit_height_by_key, "fit_height_popup"}};
    for (const Fit& fit : fits) {
        SCOPED_TRACE(fit.name);
        if (!open_popup()) {
            ADD_FAILURE() << "the view-options popup did not open";
            break;
        }
        Screenshot open;
        ASSERT_TRUE(open.take());
        const std::vector<Point> button = find_picture(open, picture(fit.picture), magenta);
        ASSERT_EQ(button.size(), 1u);
        click(button[0].x + picture(fit.picture).width / 2,
              button[0].y + picture(fit.picture).height / 2);
        move_to(400, 560);
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && differences(*fit.by_key, shot, gadget_) < 20;
        })) << "not the page the keys fitted";
        keep_as(fit.name);
    }

    // Its facing-pages button: pages 2 and 3 side by side.
    ASSERT_TRUE(open_popup()) << "the view-options popup did not open";
    Screenshot open;
    ASSERT_TRUE(open.take());
    const std::vector<Point> facing = find_picture(open, picture("facing pages off.bmp"), magenta);
    ASSERT_EQ(facing.size(), 1u);
    click(facing[0].x + picture("facing pages off.bmp").width / 2,
          facing[0].y + picture("facing pages off.bmp").height / 2);
    move_to(400, 560);
    EXPECT_TRUE(wait_until([&] {
        return shot.take() && paper_left(shot) > 2000 && paper_right(shot) > 2000;
    })) << "no facing pages";
    keep_as("facing_popup");

    key(id, "alt+F4");
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string ini = ini_text();
    EXPECT_EQ(ini_value(ini, "Display"), "2") << ini;
    EXPECT_EQ(ini_value(ini, "LastPage"), "2") << ini;
    // The zoom fitted to the height is the one kept: the page's height on the screen at it.
    const int fitted = std::atoi(ini_value(ini, "ZoomDPI").c_str());
    EXPECT_NEAR(pixels_for(page_height_points, fitted), fitted_height, 12) << ini;
}

// The page rows moved up by `dy` from the picture before: each pixel where the one `dy` below
// it was; the rows that came into view are not compared, nor the page-turning corners that
// stand over the gadget's bottom corners.
int shifted_differences(const Screenshot& before, const Screenshot& after, const Box& area,
                        int dy) {
    int n = 0;
    for (int y = area.top + 5; y < area.bottom - 5; y += 2) {
        const int from = y + dy;
        if (from < area.top + 5 || from >= area.bottom - 5) continue;
        for (int x = area.left + 60; x < area.right - 60; x += 2)
            n += after.at(x, y) != before.at(x, from);
    }
    return n;
}

// A page taller than the gadget at 72 dots per inch: the hand tool (chosen at start-up) drags
// it by the pointer's travel, and the arrows pan it by 10, with Alt by 40.
TEST_F(PagingFlow, TheHandDragsAZoomedPageAndTheArrowsPanIt) {
    write_ini("Resume=on\nLastDoc=Vlxq001.pdf\nLastPage=2\nZoomDPI=72\nDisplay=0\n");
    Program program(VELLIX_ARCHIVE_PATH);
    ASSERT_TRUE(program.started());
    const std::string id = wait_for_main_window();
    ASSERT_FALSE(id.empty()) << "the main window did not show";
    ASSERT_TRUE(find_page(id)) << "no page in the page gadget";
    Screenshot start;
    ASSERT_TRUE(settle(start, gadget_));
    keep_as("pan_start");

    // Pressed on the page, moved up in two steps, let go once the page has followed.
    const int x = gadget_.centre_x();
    move_to(x, 400);
    run({"xdotool", "mousedown", "1"});
    move_to(x, 350);
    move_to(x, 300);
    Screenshot shot;
    EXPECT_TRUE(wait_until([&] {
        return shot.take() && shifted_differences(start, shot, gadget_, 100) == 0;
    })) << "the page did not follow the drag by 100 pixels";
    run({"xdotool", "mouseup", "1"});
    move_to(400, 560);
    keep_as("pan_dragged");

    struct Pan {
        const char* keys;
        int shift;  // from the start
    };
    const Pan pans[] = {{"Down", 110}, {"alt+Up", 70}, {"Up", 60}};
    for (const Pan& pan : pans) {
        SCOPED_TRACE(pan.keys);
        key(id, pan.keys);
        EXPECT_TRUE(wait_until([&] {
            return shot.take() && shifted_differences(start, shot, gadget_, pan.shift) == 0;
        })) << "the page is not "
            << pan.shift << " pixels up";
    }
    keep_as("pan_keys");

    key(id, "alt+F4");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
