/*
 * Checks the layout arithmetic of the book as plain numbers, with no window and no skin. The
 * book's geometry is computed for a table of content sizes and compared with each row's edges, and
 * the content rectangle with values derived from those edges. The panel frame's geometry is
 * computed separately, from the size of one page tile.
 */
#include "app/chrome_geometry.h"

#include <gtest/gtest.h>

namespace {

struct BookCase {
    int width, height;
    int rows, columns, left, spine, right, bottom;
};

// The minimum content size, odd widths and heights around the step points, and a large window.
const BookCase book_cases[] = {
    {785, 552, 11, 1, 15, 369, 735, 511},      {785, 553, 11, 1, 15, 369, 735, 511},
    {785, 592, 12, 1, 15, 369, 735, 551},      {853, 552, 11, 1, 49, 403, 769, 511},
    {854, 552, 11, 2, 10, 404, 810, 511},      {855, 552, 11, 2, 10, 404, 810, 511},
    {1921, 1182, 27, 15, 23, 937, 1863, 1151},
};

// The cases sit on both sides of a step: going from 853 to 854 wide adds a second column, and left
// falls from 49 to 10 as the book grows by 80.
TEST(ChromeGeometry, BookFollowsTheContentSize) {
    for (const BookCase& c : book_cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const zVXChromeGeometry g = compute_chrome_geometry(c.width, c.height);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.top, 47);
        EXPECT_EQ(g.bottom, c.bottom);
        EXPECT_EQ(g.left, c.left);
        EXPECT_EQ(g.spine, c.spine);
        EXPECT_EQ(g.right, c.right);
        EXPECT_EQ(g.content.left, c.left + 34);
        EXPECT_EQ(g.content.width, c.right - c.left - 34);
        EXPECT_EQ(g.content.height, c.bottom - 71);
        EXPECT_EQ(g.content.half_width, g.content.width / 2);
        EXPECT_EQ(g.content.centre_x, g.content.left + g.content.width / 2);
    }
}

TEST(ChromeGeometry, MinimumWindowContentRectangle) {
    const zVXChromeGeometry g = compute_chrome_geometry(785, 552);
    EXPECT_EQ(g.content.left, 49);
    EXPECT_EQ(g.content.top, 71);
    EXPECT_EQ(g.content.width, 686);
    EXPECT_EQ(g.content.height, 440);
    EXPECT_EQ(g.content.right, 735);
    EXPECT_EQ(g.content.bottom, 511);
}

// With L 15, S 369, T 47 and B 511 the tile is 382 - 46 = 336 wide and 511 - 71 = 440 high.
TEST(ChromeGeometry, PanelFrameOnThePageTile) {
    // The left page tile of the minimum window: (S + 13) - (L + 31) by B - (T + 24).
    const zVXPanelGeometry p = compute_panel_geometry(336, 440);
    EXPECT_EQ(p.nx, 1);
    EXPECT_EQ(p.ny, 8);
    EXPECT_EQ(p.x0, 10);
    EXPECT_EQ(p.dx, 34);
    EXPECT_EQ(p.y0, 27);
    EXPECT_EQ(p.title_x, 10 + 42 + 34 + 40);
    EXPECT_EQ(p.title_y, 13);
    EXPECT_EQ(p.content_x, 56);
    EXPECT_EQ(p.content_y, 63);
    // 112 is twice content_x, so the margins left and right are equal and 224 pixels remain.
    EXPECT_EQ(p.content_width, 336 - 112);
    EXPECT_EQ(p.content_height, 440 - 63 - 10);
}

}  // namespace
