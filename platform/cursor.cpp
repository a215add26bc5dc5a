/*
 * Keeps the pointer's shape and capture in one process-wide record and mirrors them to SDL while
 * the native back end is active. Setting a window's shape stores it under the window's handle,
 * marks it as shown and hands the id to the native side, where a registered picture is tried
 * before a system shape. Without the native back end the record is kept just the same, and the
 * position comes from the input layer instead of SDL. Nothing here takes a lock.
 */
#include "platform/cursor.h"

#include <SDL.h>

#include <map>
#include <utility>

#include "platform/input.h"
#include "platform/native_backend.h"

namespace vxp {

namespace {

struct PointerState {
    // Keyed by index and generation together, so a window that reuses a dead one's index does not
    // inherit its shape.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> window_cursors;
    std::map<int, CursorImage> program_cursors;
    int shown = cursor_id::arrow;
    unsigned show_count = 0;
    WindowHandle capture;
    // The SDL cursor we made last; SDL frees every cursor when its video stops,
    // so it is ours to free only while it is still the one SDL shows.
    SDL_Cursor* native = nullptr;
};

PointerState& state() {
    static PointerState s;
    return s;
}

SDL_SystemCursor system_shape(int id) {
    switch (id) {
        case cursor_id::ibeam:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case cursor_id::wait:
            return SDL_SYSTEM_CURSOR_WAIT;
        case cursor_id::cross:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case cursor_id::size_nwse:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
        case cursor_id::size_nesw:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case cursor_id::size_we:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case cursor_id::size_ns:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case cursor_id::size_all:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        case cursor_id::no:
            return SDL_SYSTEM_CURSOR_NO;
        case cursor_id::hand:
            return SDL_SYSTEM_CURSOR_HAND;
        case cursor_id::app_starting:
            return SDL_SYSTEM_CURSOR_WAITARROW;
        // Program ids land here, as do up_arrow and help, which have no case of their own.
        default:
            return SDL_SYSTEM_CURSOR_ARROW;
    }
}

SDL_Cursor* colour_cursor(const CursorImage& image) {
    // SDL copies the pixels, so the surface may borrow them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(image.argb.data()), image.width, image.height, 32,
        image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return nullptr;
    SDL_Cursor* made = SDL_CreateColorCursor(surface, image.hot_x, image.hot_y);
    SDL_FreeSurface(surface);
    return made;
}

void show_native(int id) {
    if (!native_backend_active()) return;
    PointerState& s = state();
    // Hiding leaves SDL's current cursor object in place, so s.native still matches it when a
    // shape is next shown.
    if (id == cursor_id::none) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* made = nullptr;
    if (const CursorImage* image = find_program_cursor(id)) made = colour_cursor(*image);
    // Also the way out when a registered picture could not be made into an SDL cursor.
    if (made == nullptr) made = SDL_CreateSystemCursor(system_shape(id));
    if (made == nullptr) return;
    // Read before SDL_SetCursor: afterwards SDL would answer the new cursor, the comparison below
    // would fail and the previous one would not be freed.
    SDL_Cursor* showing = SDL_GetCursor();
    SDL_SetCursor(made);
    SDL_ShowCursor(SDL_ENABLE);
    if (s.native != nullptr && s.native == showing) SDL_FreeCursor(s.native);
    s.native = made;
}

std::pair<std::uint32_t, std::uint32_t> key_of(WindowHandle window) {
    return {window.index, window.generation};
}

}  // namespace

bool set_window_cursor(WindowHandle window, int id) {
    if (!is_window(window)) return false;
    PointerState& s = state();
    s.window_cursors[key_of(window)] = id;
    s.shown = id;
    // Counts repeats of the same id too, and counts without a native back end.
    ++s.show_count;
    show_native(id);
    return true;
}

int get_window_cursor(WindowHandle window) {
    if (!is_window(window)) return 0;
    auto it = state().window_cursors.find(key_of(window));
    return it == state().window_cursors.end() ? 0 : it->second;
}

int get_shown_cursor() {
    return state().shown;
}

unsigned get_cursor_show_count() {
    return state().show_count;
}

int get_shown_cursor_shape() {
    const int id = state().shown;
    if (id == cursor_id::none || is_system_cursor(id) || find_program_cursor(id) != nullptr)
        return id;
    return cursor_id::arrow;
}

bool register_program_cursor(int id, const unsigned char* data, std::size_t size) {
    if (id == cursor_id::none || is_system_cursor(id)) return false;
    // Parsed into a local, so a damaged file leaves an earlier image of this id in place.
    CursorImage image;
    if (!parse_cursor_image(data, size, &image)) return false;
    state().program_cursors[id] = std::move(image);
    return true;
}

// The pointer leads into the map: registering other ids does not move the image, registering the
// same id overwrites it, and reset_pointer_state ends it.
const CursorImage* find_program_cursor(int id) {
    auto it = state().program_cursors.find(id);
    return it == state().program_cursors.end() ? nullptr : &it->second;
}

WindowHandle set_capture(WindowHandle window) {
    WindowHandle previous = get_capture();
    if (!is_window(window)) return previous;
    state().capture = window;
    // When capture passes from one live window to another, SDL's capture is already on and stays
    // on.
    if (native_backend_active() && !previous) SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

bool release_capture() {
    bool had = static_cast<bool>(get_capture());
    state().capture = null_window;
    // Done even when no live window had the capture, since the holder may have died with SDL's
    // capture still on.
    if (native_backend_active()) SDL_CaptureMouse(SDL_FALSE);
    return had;
}

WindowHandle get_capture() {
    WindowHandle capture = state().capture;
    // A dead holder is reported as none; the stored handle itself is left alone.
    return is_window(capture) ? capture : null_window;
}

Point get_pointer_position() {
    if (native_backend_active()) {
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return Point{x, y};
    }
    return input_pointer_position();
}

// Leaves s.native as it is: SDL may still be showing that cursor, and show_native needs the
// pointer to free it at the next change.
void reset_pointer_state() {
    PointerState& s = state();
    s.window_cursors.clear();
    s.program_cursors.clear();
    s.shown = cursor_id::arrow;
    s.show_count = 0;
    s.capture = null_window;
}

}  // namespace vxp
