// Frames to windows: the SDL window surface, or a kept copy when headless.

#include "platform/present.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

#include "platform/native_backend.h"
#include "platform/window_internal.h"
#include "platform/window_memory.h"

namespace vxp {

namespace {

using FrameKey = std::pair<std::uint32_t, std::uint32_t>;

std::map<FrameKey, std::unique_ptr<Raster>>& kept_frames() {
    static std::map<FrameKey, std::unique_ptr<Raster>> frames;
    return frames;
}

FrameKey key_of(WindowHandle window) {
    return {window.index, window.generation};
}

// The frame in the display's 32-bit format: the frame itself when it is in it
// already, else a converted copy held by `holder`.
const Raster* as_display_format(const Raster& frame, std::unique_ptr<Raster>& holder) {
    if (frame.bits_per_pixel() == display_bits_per_pixel &&
        frame.format() == display_pixel_format()) {
        return &frame;
    }
    holder = Raster::create(frame.width(), frame.height(), display_bits_per_pixel);
    if (!holder) return nullptr;
    copy_bits(*holder, frame, RasterRect{0, 0, frame.width(), frame.height()}, 0, 0,
              write_mode::replace);
    return holder.get();
}

void drop_dead_frames() {
    auto& frames = kept_frames();
    for (auto it = frames.begin(); it != frames.end();) {
        if (is_window(WindowHandle{it->first.first, it->first.second})) {
            ++it;
        } else {
            it = frames.erase(it);
        }
    }
}

// Native window id to the raster drawing in its display memory.
std::map<std::uint32_t, Raster*>& lent_memory() {
    static std::map<std::uint32_t, Raster*> lent;
    return lent;
}

// The frame may draw in the surface's memory from now on: the memory holds the
// display format's bytes in the frame's own layout, and SDL needs no lock for it.
bool can_draw_in(const Raster& frame, const SDL_Surface& surface) {
    return SDL_BYTEORDER == SDL_LIL_ENDIAN && !SDL_MUSTLOCK(&surface) &&
           surface.format->format == SDL_PIXELFORMAT_RGB888 &&
           frame.bits_per_pixel() == display_bits_per_pixel &&
           frame.format() == display_pixel_format() && frame.width() == surface.w &&
           frame.height() == surface.h && frame.stride() == surface.pitch;
}

bool copy_to_surface(const Raster& shown, SDL_Surface& surface) {
    int w = std::min(shown.width(), surface.w);
    int h = std::min(shown.height(), surface.h);
    if (w <= 0 || h <= 0) return true;
    if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) {
        detail::set_native_error(SDL_GetError());
        return false;
    }
    int rc = 0;
    if (surface.format->format == SDL_PIXELFORMAT_RGB888) {
        // The display format's bytes are the surface's: rows go across as they
        // are, in one piece when the rows lie alike.
        const auto row = static_cast<std::size_t>(w) * 4;
        auto* to = static_cast<std::uint8_t*>(surface.pixels);
        const std::uint8_t* from = shown.data();
        if (shown.stride() == surface.pitch && w == shown.width() && w == surface.w) {
            std::memcpy(to, from, row * static_cast<std::size_t>(h));
        } else {
            for (int y = 0; y < h; ++y)
                std::memcpy(to + static_cast<std::ptrdiff_t>(y) * surface.pitch,
                            from + y * shown.stride(), row);
        }
    } else {
        rc = SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, shown.data(),
                               static_cast<int>(shown.stride()), surface.format->format,
                               surface.pixels, surface.pitch);
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
    if (rc != 0) {
        detail::set_native_error(SDL_GetError());
        return false;
    }
    return true;
}

// `movable`, when given, is the frame itself, free to move into the window's
// display memory.
bool present_frame(WindowHandle window, const Raster& frame, Raster* movable) {
    if (!is_window(window)) {
        set_last_error(error::invalid_window_handle);
        return false;
    }
    if (!native_backend_active()) {
        std::unique_ptr<Raster> converted;
        const Raster* shown = as_display_format(frame, converted);
        if (!shown) {
            set_last_error(error::not_enough_memory);
            return false;
        }
        drop_dead_frames();
        std::unique_ptr<Raster>& kept = kept_frames()[key_of(window)];
        if (!kept || kept->width() != shown->width() || kept->height() != shown->height()) {
            kept = Raster::create(shown->width(), shown->height(), display_bits_per_pixel);
            if (!kept) {
                kept_frames().erase(key_of(window));
                set_last_error(error::not_enough_memory);
                return false;
            }
        }
        std::copy(shown->data(), shown->data() + shown->stride() * shown->height(), kept->data());
        return true;
    }
    auto* native = static_cast<SDL_Window*>(native_window(window));
    if (!native) return false;
    const std::uint32_t id = SDL_GetWindowID(native);
    // SDL replaces the surface when the window changes size, so it is never kept;
    // a frame drawing in the old one has taken its pixels back by then.
    SDL_Surface* surface = SDL_GetWindowSurface(native);
    if (!surface) {
        detail::set_native_error(SDL_GetError());
        return false;
    }
    if (frame.data() != surface->pixels) {
        std::unique_ptr<Raster> converted;
        const Raster* shown = as_display_format(frame, converted);
        if (!shown) {
            set_last_error(error::not_enough_memory);
            return false;
        }
        // A back buffer drawing here keeps its picture when another frame is shown.
        detail::WindowMemory::take_back(id);
        if (!copy_to_surface(*shown, *surface)) return false;
        if (movable && can_draw_in(*movable, *surface)) {
            detail::WindowMemory::lend(id, *movable, static_cast<std::uint8_t*>(surface->pixels));
        }
    }
    if (SDL_UpdateWindowSurface(native) != 0) {
        detail::set_native_error(SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace

void detail::WindowMemory::lend(std::uint32_t native_id, Raster& raster, std::uint8_t* memory) {
    auto& lent = lent_memory();
    if (raster.in_window_memory_) {
        for (auto it = lent.begin(); it != lent.end();) {
            it = it->second == &raster ? lent.erase(it) : std::next(it);
        }
    }
    take_back(native_id);
    raster.pixels_ = memory;
    raster.in_window_memory_ = true;
    lent[native_id] = &raster;
}

void detail::WindowMemory::take_back(std::uint32_t native_id) {
    auto& lent = lent_memory();
    auto it = lent.find(native_id);
    if (it == lent.end()) return;
    Raster& raster = *it->second;
    lent.erase(it);
    std::memcpy(raster.storage_.data(), raster.pixels_, raster.storage_.size());
    raster.pixels_ = raster.storage_.data();
    raster.in_window_memory_ = false;
}

const Raster* detail::WindowMemory::borrower(std::uint32_t native_id) {
    auto it = lent_memory().find(native_id);
    return it == lent_memory().end() ? nullptr : it->second;
}

void detail::WindowMemory::forget(Raster& raster) {
    auto& lent = lent_memory();
    for (auto it = lent.begin(); it != lent.end();) {
        it = it->second == &raster ? lent.erase(it) : std::next(it);
    }
    raster.pixels_ = raster.storage_.data();
    raster.in_window_memory_ = false;
}

bool present(WindowHandle window, const Raster& frame) {
    return present_frame(window, frame, nullptr);
}

bool present_in_place(WindowHandle window, Raster& frame) {
    return present_frame(window, frame, &frame);
}

const Raster* presented_frame(WindowHandle window) {
    if (!is_window(window)) return nullptr;
    auto it = kept_frames().find(key_of(window));
    return it == kept_frames().end() ? nullptr : it->second.get();
}

void forget_presented_frames() {
    kept_frames().clear();
}

std::vector<DisplayModeInfo> display_modes() {
    std::vector<DisplayModeInfo> modes;
    if (!native_backend_active()) return modes;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        // SDL's full-screen windows are double-buffered.
        modes.push_back(DisplayModeInfo{m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), 2});
    }
    return modes;
}

}  // namespace vxp
