#pragma once
// The native back end: SDL2 windows on the display. Until it is started the
// window system is headless (windows are records, input is scripted, message
// boxes answer from a script).

#include <string>

#include "platform/window_system.h"

namespace vxp {

// Starts SDL's video and events, realises top-level windows from now on (at their
// first show or when a surface asks), turns SDL's events into messages and shows
// message boxes with SDL. Answers false, with the reason in `error`, when there is
// no display. Starting twice is harmless. GUI thread.
bool start_native_backend(std::string* error = nullptr);
// Destroys the native windows (the window records stay) and shuts SDL's video
// down; the window system is headless again.
void stop_native_backend();
bool native_backend_active();

// The X11 window id of a realised window, 0 when there is none (smoke tests drive
// it with X tools).
unsigned long native_x11_window(WindowHandle window);

}  // namespace vxp
