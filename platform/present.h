#pragma once
// Showing a finished frame in a window, and the display modes the graphics
// start-up chooses from.
//
// With the native back end the frame goes to the window's SDL surface, which is
// asked for anew on every present because SDL replaces it when the window is
// resized. A frame kept from one present to the next (a window's back buffer)
// may move into that surface and be drawn there, so that presenting it copies
// nothing. Without a native back end (headless), the last frame of each window
// is kept so that tests can read what a window would show.

#include <vector>

#include "platform/raster.h"
#include "platform/window_system.h"

namespace vxp {

// Copies the frame to the window's client area at (0, 0), converting its format;
// what lies outside either is left alone. False, with the last error set, for a
// dead window or a native failure.
bool present(WindowHandle window, const Raster& frame);
// As present, and where the window's surface holds the frame's own format and
// layout, the frame's pixels move into the surface: the frame then draws there,
// and presenting it again only shows it. The frame's pixels are the same either
// way; they move back into the frame's own storage before the surface goes (a
// size change, the window's end) or another frame is presented to the window.
bool present_in_place(WindowHandle window, Raster& frame);

// The last frame presented to the window while no native back end ran, as a
// 32-bit copy; null when there is none.
const Raster* presented_frame(WindowHandle window);
// Forgets every kept frame (test fixtures; destroyed windows are forgotten on
// their next present).
void forget_presented_frames();

struct DisplayModeInfo {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    int pages = 0;
};

// The full-screen modes of the first display, none without a native back end.
std::vector<DisplayModeInfo> display_modes();

}  // namespace vxp
