#pragma once
// The open book's geometry for a given content size (the client area below the title bar), and
// the parchment panel frame's geometry for a given page tile. Pure arithmetic: the chrome places
// its pieces by it and the views lay themselves out in its content rectangle.

// The rectangle inside the book that the views fill in proportion.
struct zVXContentRect {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int width = 0;
    int centre_x = 0;
    int height = 0;
    int half_width = 0;
};

struct zVXChromeGeometry {
    int rows = 0;     // rows of side leather beyond the first two
    int columns = 0;  // columns of top and bottom leather on each side of the spine
    int top = 0;      // T
    int bottom = 0;   // B
    int left = 0;     // L, the book's left edge
    int spine = 0;    // S
    int right = 0;    // R, the book's right edge
    zVXContentRect content;
};

// The frame a panel view draws on each page tile, in the tile's own coordinates.
struct zVXPanelGeometry {
    int nx = 0;
    int ny = 0;
    int x0 = 0;
    int dx = 0;
    int y0 = 0;
    int title_x = 0;
    int title_y = 0;
    int content_x = 0;
    int content_y = 0;
    int content_width = 0;
    int content_height = 0;
};

zVXChromeGeometry compute_chrome_geometry(int content_width, int content_height);
zVXPanelGeometry compute_panel_geometry(int page_width, int page_height);
