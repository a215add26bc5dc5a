// Trees in one window on a real (virtual) X display, drawn with the real
// fonts: an archive with expanded and collapsed branches and a selected issue,
// and a long list of bookmarks scrolled halfway with several selected. The
// screenshot is left in the build tree as gadgets_tree.png. Run by
// with_display.sh.

#include <gtest/gtest.h>

#include <string>

#include "foundation/colour.h"
#include "gadgets/tests/smoke_support.h"
#include "gadgets/tree.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/native_backend.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "ui/draw_rectangle.h"
#include "ui/mouse.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

using namespace display_test;
using gadget_smoke::rgb;

constexpr int window_x = 100;
constexpr int window_y = 80;
constexpr int window_width = 480;
constexpr int window_height = 300;

class GadgetsSmoke : public gadget_smoke::GadgetsSmoke {};

zString* add(zTree* tree, const char* name, zObjectBase* under = nullptr) {
    auto* item = new zString(name);
    if (under == nullptr) {
        tree->append(item);
    } else {
        tree->append(item, under);
    }
    return item;
}

void frame_tree(zWindow& window, int x, int y, int width, int height) {
    window.add_drawable(new zDrawRectangle(x - 1, y - 1, width + 2, height + 2,
                                           zColour::button_shadow_colour, true));
    window.add_drawable(new zDrawRectangle(x, y, width, height, zColour::window_colour, true));
}

TEST_F(GadgetsSmoke, TreesExpandedCollapsedSelectedAndScrolled) {
    const zColour ink = zColour::window_text_colour;
    const zFont& font = zFont::default_font();

    zWindow window(window_x, window_y, window_width, window_height);
    window.set_title(zString("vx trees"));
    window.add_drawable(
        new zDrawRectangle(0, 0, window_width, window_height, zColour::button_face_colour, true));

    // Left: an archive, two levels open, one year closed, an issue selected.
    window.add_drawable(new zText(zString("Archive: open and closed branches"), 10, 8, ink, font));
    frame_tree(window, 10, 30, 220, 260);
    auto* archive = new zTree(10, 30, 220, 260, 10);
    // Rows take the font's height once it is set; the default pitch is for small fonts.
    archive->set_font(font);
    zString* root = add(archive, "Archive");
    zString* cd1 = add(archive, "CD 1", root);
    zString* y1994 = add(archive, "1994", cd1);
    add(archive, "Issue 1/94", y1994);
    zString* issue = add(archive, "Issue 2/94", y1994);
    add(archive, "Editorial", issue);
    add(archive, "Letters", issue);
    add(archive, "Issue 3/94", y1994);
    zString* y1995 = add(archive, "1995", cd1);
    add(archive, "Issue 1/95", y1995);
    zString* cd2 = add(archive, "CD 2", root);
    zString* y1996 = add(archive, "1996", cd2);
    add(archive, "Issue 1/96", y1996);
    add(archive, "CD 3", root);
    window.add_drawable(archive);
    archive->expand(root);
    archive->expand(cd1);
    archive->expand(y1994);
    archive->expand(cd2);

    // Right: bookmarks, scrolled down, three of them selected.
    window.add_drawable(
        new zText(zString("Bookmarks: scrolled, three selected"), 250, 8, ink, font));
    frame_tree(window, 250, 30, 220, 130);
    auto* bookmarks = new zTree(250, 30, 220, 130, 10);
    bookmarks->set_multi_select(true);
    bookmarks->set_font(font);
    zObjectBase* group = nullptr;
    zObjectBase* marks[30] = {};
    for (int i = 0; i < 30; ++i) {
        if (i % 6 == 0) group = add(bookmarks, ("Group " + std::to_string(i / 6 + 1)).c_str());
        marks[i] = add(bookmarks, ("Bookmark " + std::to_string(i + 1)).c_str(), group);
    }
    window.add_drawable(bookmarks);
    for (zTreeItem* record : bookmarks->get_records())
        if (record->has_subitems) bookmarks->expand(record->item);
    window.show(1);
    ASSERT_TRUE(wait_until_viewable(window.get_window()));
    window.tick();

    archive->select(issue, zTree::single, true);
    archive->move_focus(issue);
    bookmarks->move_focus(marks[14]);
    bookmarks->select(marks[13], zTree::single, true);
    bookmarks->select(marks[14], zTree::toggle, true);
    bookmarks->select(marks[16], zTree::toggle, true);
    bookmarks->scroll_to(12, zTree::no_change);
    ASSERT_LT(bookmarks->get_scroll_y(), 0);
    ASSERT_TRUE(bookmarks->is_visible(marks[14]));

    // The first root's drawn latch, once the frame is on the screen.
    int left = 0, top = 0, right = 0, bottom = 0;
    window.tick();
    archive->get_latch_bounding_box(root, left, top, right, bottom);
    Screenshot shot;
    ASSERT_TRUE(screenshot_until(
        shot, [&] { window.tick(); },
        [&](const Screenshot& s) {
            return s.at(window_x + left + 1, window_y + top + 1) ==
                   rgb(zColour::button_shadow_colour);
        }));
    const std::string picture = std::string(GADGETS_SMOKE_OUTPUT_DIR) + "/gadgets_tree.png";
    EXPECT_EQ(run({"import", "-window", "root", "-crop",
                   std::to_string(window_width) + "x" + std::to_string(window_height) + "+" +
                       std::to_string(window_x) + "+" + std::to_string(window_y),
                   "+repage", picture}),
              0);

    // Labels are drawn in the rows, in the text colour.
    int ink_pixels = 0;
    for (int y = 30; y < 290; ++y)
        for (int x = 10; x < 230; ++x)
            ink_pixels += shot.at(window_x + x, window_y + y) == rgb(ink);
    EXPECT_GT(ink_pixels, 200);
}

}  // namespace
