#pragma once
// Showing a finished frame in a window, and the display modes the graphics
// start-up chooses from.
//
// With the native back end the frame goes to the window's SDL surface, which is
// asked for anew on every present because SDL replaces it when the window is
// resized. Without one (headless), the last frame of each window is kept so that
// tests can read what a window would show.

#include <vector>

#include "platform/raster.h"
#include "platform/window_system.h"

namespace vxp {

// Copies the frame to the window's client area at (0, 0), converting its format;
// what lies outside either is left alone. False, with the last error set, for a
// dead window or a native failure.
bool present(WindowHandle window, const Raster& frame);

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
