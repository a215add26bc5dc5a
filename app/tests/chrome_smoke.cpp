// The book chrome and the title bar on a real (virtual) X display, drawn with the generated skin
// on a plain window at the minimum size and at a larger odd size. The screenshots are left in
// the build tree (chrome_785x570.png, chrome_1001x687.png with the panel frame,
// chrome_1001x687_bare.png without) for a person to look at; a few pixels are checked against
// the skin's own pictures. Run by with_display.sh.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/chrome.h"
#include "app/skin.h"
#include "app/title_bar.h"
#include "gadgets/tests/smoke_support.h"
#include "platform/tests/display_test_support.h"
#include "system/file_core.h"
#include "tools/tests/generated_skin.h"
#include "tools/tests/skin_reader.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;

constexpr int window_x = 20;
constexpr int window_y = 20;

// The main window's render, without the views.
class zChromeWindow : public zWindow {
public:
    zChromeWindow(int width, int height, bool panel_frame)
        : zWindow(window_x, window_y, width, height), chrome(*this), frame_(panel_frame) {
        set_title(zString("vx chrome smoke"));
        bar_ = new zVXTitleBar();
        add_drawable(bar_);
        chrome.load();
        chrome.add_to_window();
        chrome.wire_buttons(zVXChromeActions{});
        chrome.select_tool(zVXChrome::tool_hand, false);
        bar_->layout();
        chrome.layout(width, height - zVXTitleBar::default_height);
    }
    int on_size(int width, int height, unsigned size_type) override {
        const int answer = zWindow::on_size(width, height, size_type);
        if (bar_ != nullptr) bar_->layout();
        if (width != 0 && height != 0) chrome.layout(width, height - zVXTitleBar::default_height);
        return answer;
    }
    void render(int elapsed) override {
        zSurfaceBase* surface = get_surface();
        if (surface == nullptr) return;
        chrome.render_background(*surface);
        chrome.render_pages(*surface, frame_);
        draw_tree(elapsed);
    }

    zVXChrome chrome;

private:
    zVXTitleBar* bar_ = nullptr;
    bool frame_;
};

unsigned rgb(const skin_test::Pixel& p) {
    return static_cast<unsigned>(p.r) << 16 | static_cast<unsigned>(p.g) << 8 | p.b;
}

class ChromeSmoke : public gadget_smoke::GadgetsSmoke {
protected:
    void SetUp() override {
        GadgetsSmoke::SetUp();
        if (HasFatalFailure()) return;
        const fs::path dir = generated_skin::folder();
        ASSERT_FALSE(dir.empty());
        file_system_ = std::make_unique<zFileSystem>(nullptr);
        try {
            load_skin_dictionary(zString((dir.string() + "/").c_str()));
        } catch (const zVXSkinError& e) {
            FAIL() << e.what();
        }
        const std::string pak = archive_test::read_file(dir / "vellix.pak");
        for (const skin_test::PakEntry& e : skin_test::read_pak(pak).entries)
            pictures_[e.key] = skin_test::read_bmp(pak.substr(
                static_cast<size_t>(e.first), static_cast<size_t>(e.last - e.first + 1)));
    }
    void TearDown() override {
        delete_skin_dictionary();
        file_system_.reset();
        GadgetsSmoke::TearDown();
    }
    const skin_test::Bmp& picture(const std::string& key) { return pictures_.at(key); }

    // Shows the window, waits for a frame with the book in it, writes the screenshot and checks
    // pixels that only the right pieces at the right places give.
    void look(int width, int height, bool panel_frame, const std::string& name) {
        zChromeWindow window(width, height, panel_frame);
        window.show(1);
        ASSERT_TRUE(wait_until_viewable(window.get_window()));
        const skin_test::Bmp& wood = picture("wood01.bmp");
        const skin_test::Bmp& title = picture("tb title.bmp");
        Screenshot shot;
        auto at = [&](int x, int y) { return shot.at(window_x + x, window_y + y); };
        ASSERT_TRUE(screenshot_until(
            shot, [&] { window.tick(); },
            [&](const Screenshot&) {
                return at(2, 30) == rgb(wood.at(2, 12)) && at(5, 5) == rgb(title.at(5, 5));
            }));
        EXPECT_EQ(run({"import", "-window", "root", "-crop",
                       std::to_string(width) + "x" + std::to_string(height) + "+" +
                           std::to_string(window_x) + "+" + std::to_string(window_y),
                       "+repage", std::string(CHROME_SMOKE_OUTPUT_DIR) + "/" + name}),
                  0);

        const zVXChromeGeometry& g = window.chrome.get_geometry();
        int tx = 0, ty = 0;
        window.chrome.get_page_tile_position(0, tx, ty);
        // Rows 3 and 4 come from the render step, not from the tree.
        const int row3 = g.top + 104 + 20, row4 = row3 + 40;
        EXPECT_EQ(at(g.left - 2, row3), rgb(picture("lthr01sl.bmp").at(1, 20)));
        EXPECT_EQ(at(g.left - 2, row4), rgb(picture("lthr02sl.bmp").at(1, 20)));
        EXPECT_EQ(at(g.right + 36, row4), rgb(picture("lthr02sr.bmp").at(33, 20)));
        EXPECT_EQ(at(g.spine + 14, row3), rgb(picture("c parch.bmp").at(1, 20)));
        EXPECT_EQ(at(tx + 5, ty + 5), rgb(picture("parch01.bmp").at(5, 5)));
        const zVXPanelGeometry& p = window.chrome.get_panel_geometry();
        if (panel_frame)
            EXPECT_EQ(at(tx + p.x0 + 2, ty + p.y0 + 2), rgb(picture("parch01cl.bmp").at(2, 2)));
        else
            EXPECT_EQ(at(tx + p.x0 + 2, ty + p.y0 + 2),
                      rgb(picture("parch01.bmp").at((p.x0 + 2) % 128, (p.y0 + 2) % 128)));
        // The hand is the current tool and shows its selected face.
        const zDrawBase* hand = window.chrome.get_tool_button(zVXChrome::tool_hand);
        EXPECT_EQ(at(hand->get_x() + 1 + 18, hand->get_y() + 1 + 10),
                  rgb(picture("handmouse.bmp").at(18, 10)));
    }

    std::unique_ptr<zFileSystem> file_system_;
    std::map<std::string, skin_test::Bmp> pictures_;
};

TEST_F(ChromeSmoke, TheBookAtTheMinimumSize) {
    look(785, 570, true, "chrome_785x570.png");
}

TEST_F(ChromeSmoke, TheBookAtALargerOddSize) {
    look(1001, 687, true, "chrome_1001x687.png");
    look(1001, 687, false, "chrome_1001x687_bare.png");
}

}  // namespace
