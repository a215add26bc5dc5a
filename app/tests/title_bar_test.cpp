// The title bar in a headless window over a skin of flat colours: its layout over window widths,
// the strip it draws, dragging (not while maximised), its buttons, and the maximise button's
// faces following the window's real state.
#include "app/title_bar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/skin.h"
#include "app/tests/flat_skin.h"
#include "gadgets/tests/gadget_harness.h"
#include "platform/input.h"
#include "system/file_core.h"
#include "ui/picture.h"

namespace {

namespace fs = std::filesystem;

class TitleBarTest : public gadget_test::GadgetHarness {
protected:
    static void SetUpTestSuite() { skin_ = new flat_skin::Skin(flat_skin::write()); }
    static void TearDownTestSuite() {
        fs::remove_all(skin_->directory);
        delete skin_;
    }

    void SetUp() override {
        GadgetHarness::SetUp();
        file_system_ = std::make_unique<zFileSystem>(nullptr);
        load_skin_dictionary(zString((skin_->directory.string() + "/").c_str()));
        bar_ = add(new zVXTitleBar());
        bar_->set_quit_action([this] { ++quits_; });
        resize(785, 570);
    }
    void TearDown() override {
        GadgetHarness::TearDown();
        delete_skin_dictionary();
        file_system_.reset();
    }

    // As the main window's size handler does.
    void resize(int width, int height) {
        window().move(window_x, window_y, width, height);
        pump();
        bar_->layout();
    }
    vxp::Rect rect() const {
        vxp::Rect r;
        EXPECT_TRUE(vxp::get_window_rect(handle(), r));
        return r;
    }
    std::uint32_t colour_of(const char* name) const { return packed(skin_->colour(name)); }
    static std::string at(const zDrawBase* d, int dx = 4, int dy = 4) {
        return std::to_string(d->get_x() + dx) + "," + std::to_string(d->get_y() + dy);
    }
    // The picture the maximise button shows, by its colour in a fresh frame.
    std::uint32_t maximise_face() {
        draw_frame();
        const zDrawBase* b = bar_->get_maximise_button();
        return pixel(b->get_x() + 3, b->get_y() + 3);
    }

    static flat_skin::Skin* skin_;
    std::unique_ptr<zFileSystem> file_system_;
    zVXTitleBar* bar_ = nullptr;
    int quits_ = 0;
};

flat_skin::Skin* TitleBarTest::skin_ = nullptr;

TEST_F(TitleBarTest, LayoutOverWindowWidths) {
    const int title = skin_->width("tb title.bmp"), background = skin_->width("tb bg.bmp");
    const int b = skin_->width("quit up.bmp") + 2;
    ASSERT_EQ(title, 300);
    ASSERT_EQ(background, 100);
    struct Case {
        int width;
        int copies;
    };
    // 800: the sixth copy reaches past the right edge.
    const std::vector<Case> cases{{785, 5}, {800, 6}, {801, 6}, {900, 7}, {1023, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        resize(c.width, 600);
        EXPECT_EQ(bar_->get_background_copies(), c.copies);
        EXPECT_EQ(bar_->get_bounding_box(), zRectangle(0, 0, c.width, 18));
        EXPECT_EQ(bar_->get_minimise_button()->get_bounding_box(),
                  zRectangle(c.width - 3 * b, 1, c.width - 2 * b, 1 + b));
        EXPECT_EQ(bar_->get_maximise_button()->get_x(), c.width - 2 * b);
        EXPECT_EQ(bar_->get_quit_button()->get_x(), c.width - b);
        EXPECT_EQ(bar_->get_quit_button()->get_y(), 1);

        draw_frame();
        EXPECT_EQ(pixel(0, 0), colour_of("tb title.bmp"));
        EXPECT_EQ(pixel(title - 1, 17), colour_of("tb title.bmp"));
        EXPECT_EQ(pixel(title, 0), colour_of("tb bg.bmp"));
        // The last column left of the buttons, and the pixel under the quit button's face.
        EXPECT_EQ(pixel(c.width - 3 * b - 1, 9), colour_of("tb bg.bmp"));
        EXPECT_EQ(pixel(c.width - 1, 0), colour_of("tb bg.bmp"));
        EXPECT_EQ(pixel(c.width - b + 3, 3), colour_of("quit up.bmp"));
        EXPECT_EQ(pixel(c.width - 2 * b + 3, 3), colour_of("max up.bmp"));
        EXPECT_EQ(pixel(c.width - 3 * b + 3, 3), colour_of("min up.bmp"));
    }
}

TEST_F(TitleBarTest, TheButtonsLieAboveTheStripInTheTree) {
    const zDrawGroup& root = window().get_root();
    ASSERT_EQ(root.get_count(), 4u);
    EXPECT_EQ(root.get_at(0), bar_);
    EXPECT_EQ(root.get_at(1), bar_->get_minimise_button());
    EXPECT_EQ(root.get_at(2), bar_->get_maximise_button());
    EXPECT_EQ(root.get_at(3), bar_->get_quit_button());
}

TEST_F(TitleBarTest, DraggingTheStripMovesTheWindowAndAButtonIsNoHandle) {
    const vxp::Rect start = rect();
    // Anywhere in the strip, its bottom row included, but not on a button.
    // The pointer's screen positions: the client coordinates move with the window.
    auto screen = [&](int dx, int dy) {
        return std::to_string(start.left + dx) + "," + std::to_string(start.top + dy);
    };
    run("press left 100,18; move screen " + screen(130, 28) + "; move screen " + screen(150, 40) +
        "; release left");
    vxp::Rect moved = rect();
    EXPECT_EQ(moved.left, start.left + 50);
    EXPECT_EQ(moved.top, start.top + 22);
    EXPECT_EQ(moved.width(), start.width());
    // Below the strip nothing drags.
    run("press left 100,19; move 150,60; release left");
    EXPECT_EQ(rect().left, moved.left);
    EXPECT_EQ(rect().top, moved.top);
    // On the minimise button the press presses the button; nothing moves, the click minimises.
    const zDrawBase* minimise = bar_->get_minimise_button();
    run("press left " + at(minimise) + "; move " + at(minimise, 6, 6));
    EXPECT_EQ(rect().left, moved.left);
    EXPECT_FALSE(window().is_minimised());
    run("release left " + at(minimise, 6, 6));
    EXPECT_TRUE(window().is_minimised());
    EXPECT_EQ(rect().left, moved.left);
}

TEST_F(TitleBarTest, MotionsQueuedBeforeTheWindowFollowsMoveItByTheWholeDisplacement) {
    const vxp::Rect start = rect();
    run("press left 100,9");
    // Posted before any is taken, so each is placed against where the window stood at first.
    const int steps[][2] = {{10, 5}, {25, 5}, {25, 5}, {40, -3}};
    for (const auto& s : steps) vxp::input_mouse_move(handle(), 100 + s[0], 9 + s[1]);
    pump();
    EXPECT_EQ(rect().left, start.left + 40);
    EXPECT_EQ(rect().top, start.top - 3);
    run("release left");
    EXPECT_EQ(rect().left, start.left + 40);
    EXPECT_EQ(rect().top, start.top - 3);
}

TEST_F(TitleBarTest, AMaximisedWindowIsNotDragged) {
    run("click left " + at(bar_->get_maximise_button()));
    ASSERT_TRUE(window().is_maximised());
    const vxp::Rect maximised = rect();
    run("press left 100,5; move 160,45; move 200,80; release left");
    EXPECT_EQ(rect().left, maximised.left);
    EXPECT_EQ(rect().top, maximised.top);
    EXPECT_TRUE(window().is_maximised());
    // Restored, it drags again.
    run("click left " + at(bar_->get_maximise_button()));
    ASSERT_FALSE(window().is_maximised());
    const vxp::Rect restored = rect();
    run("press left 100,5; move 110,15; release left");
    EXPECT_EQ(rect().left, restored.left + 10);
    EXPECT_EQ(rect().top, restored.top + 10);
}

TEST_F(TitleBarTest, TheMaximiseButtonsFacesFollowTheRealState) {
    const std::uint32_t maximise = colour_of("max up.bmp"), restore = colour_of("mid up.bmp");
    EXPECT_EQ(maximise_face(), maximise);
    // By the button, and back by the same button.
    run("click left " + at(bar_->get_maximise_button()));
    EXPECT_TRUE(window().is_maximised());
    EXPECT_TRUE(bar_->shows_restore_faces());
    EXPECT_EQ(maximise_face(), restore);
    // Pressed, the restore button shows the restore picture's pressed face.
    run("press left " + at(bar_->get_maximise_button()) + "; frame");
    EXPECT_EQ(
        pixel(bar_->get_maximise_button()->get_x() + 3, bar_->get_maximise_button()->get_y() + 3),
        colour_of("mid dn.bmp"));
    run("release left " + at(bar_->get_maximise_button()));
    EXPECT_FALSE(window().is_maximised());
    EXPECT_EQ(maximise_face(), maximise);
    // By other means: the faces follow at the next frame, and a toggle then still does the
    // right thing.
    window().maximise();
    pump();
    EXPECT_EQ(maximise_face(), restore);
    run("click left " + at(bar_->get_maximise_button()));
    EXPECT_FALSE(window().is_maximised());
    EXPECT_EQ(maximise_face(), maximise);
    window().maximise();
    pump();
    window().restore(1);
    pump();
    EXPECT_EQ(maximise_face(), maximise);
    EXPECT_FALSE(bar_->shows_restore_faces());
}

TEST_F(TitleBarTest, ADoubleClickOnTheStripMaximisesAndRestores) {
    const vxp::Rect start = rect();
    run("double left 200,8");
    EXPECT_TRUE(window().is_maximised());
    EXPECT_EQ(maximise_face(), colour_of("mid up.bmp"));
    run("double left 200,8");
    EXPECT_FALSE(window().is_maximised());
    EXPECT_EQ(maximise_face(), colour_of("max up.bmp"));
    EXPECT_EQ(rect().left, start.left);
    EXPECT_EQ(rect().top, start.top);
    EXPECT_EQ(rect().width(), start.width());
}

TEST_F(TitleBarTest, MinimiseRestoresAMinimisedWindowAndQuitRunsTheAction) {
    EXPECT_EQ(frame_face(0, 0, 1, 1).at(0, 0), colour_of("tb title.bmp"));
    bar_->minimise_or_restore();
    EXPECT_TRUE(window().is_minimised());
    // Minimised, the strip draws nothing.
    EXPECT_NE(frame_face(0, 0, 1, 1).at(0, 0), colour_of("tb title.bmp"));
    bar_->minimise_or_restore();
    EXPECT_FALSE(window().is_minimised());
    EXPECT_EQ(frame_face(0, 0, 1, 1).at(0, 0), colour_of("tb title.bmp"));
    EXPECT_EQ(quits_, 0);
    run("press left " + at(bar_->get_quit_button()));
    EXPECT_EQ(quits_, 0);
    run("release left " + at(bar_->get_quit_button()));
    EXPECT_EQ(quits_, 1);
}

}  // namespace
