/*
 * Turns a window or page tile size into whole counts of repeated pieces, then derives positions
 * from those counts, so the pixels left over become margins.
 */
#include "app/chrome_geometry.h"

zVXChromeGeometry compute_chrome_geometry(int content_width, int content_height) {
    zVXChromeGeometry g;
    g.rows = (content_height - 93) / 40;
    g.columns = (content_width - 694) / 80;
    g.top = 47;
    g.bottom = 71 + 40 * g.rows;
    // Columns are counted per side of the spine, so each takes 80 pixels in all: width 1014 gives
    // 4 columns, left 10, spine 484, right 970.
    g.left = (content_width - 80 * g.columns - 674) / 2;
    g.spine = g.left + 40 * g.columns + 314;
    g.right = g.spine + 40 * g.columns + 326;

    zVXContentRect& c = g.content;
    c.left = g.left + 34;
    c.right = g.right;
    c.top = g.top + 24;
    c.bottom = g.bottom;
    c.width = g.right - g.left - 34;
    c.centre_x = c.left + c.width / 2;
    c.height = g.bottom - g.top - 24;
    c.half_width = c.width / 2;
    return g;
}

zVXPanelGeometry compute_panel_geometry(int page_width, int page_height) {
    zVXPanelGeometry p;
    p.nx = (page_width - 184) / 84;
    p.ny = (page_height - 86) / 40;
    p.x0 = 10;
    p.dx = (page_width - 84 * p.nx - 184) / 2;
    // Page height 500 gives ny 10 and y0 17.
    p.y0 = (page_height - 40 * p.ny - 66) / 2;
    p.title_x = p.x0 + 42 * p.nx + p.dx + 40;
    p.title_y = p.y0 - 14;
    p.content_x = p.x0 + 46;
    p.content_y = p.y0 + 36;
    p.content_width = page_width - 2 * (p.x0 + 46);
    p.content_height = page_height - (p.y0 + 36) - 10;
    return p;
}
