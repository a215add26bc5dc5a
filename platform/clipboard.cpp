// The text clipboard through SDL, or in memory without a display.

#include "platform/clipboard.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

#include "platform/message_queue.h"
#include "platform/native_backend.h"
#include "platform/window_internal.h"
#include "platform/window_system.h"
#include "platform/windows_1252.h"

namespace vxp {

namespace {

struct State {
    std::mutex mutex;
    bool open = false;
    bool has_text = false;
    std::string text;  // the headless system clipboard, UTF-8
};

State& state() {
    static State s;
    return s;
}

bool use_sdl() {
    return native_backend_active();
}

}  // namespace

std::string clipboard_text_to_system(const char* block, std::size_t size) {
    std::size_t n = 0;
    while (n < size && block[n] != '\0') ++n;
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (block[i] == '\r' && i + 1 < n && block[i + 1] == '\n') continue;
        append_utf8(out, windows_1252_to_unicode(static_cast<unsigned char>(block[i])));
    }
    return out;
}

std::string clipboard_text_from_system(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size() + 1);
    std::size_t i = 0;
    while (i < utf8.size()) {
        long c = next_utf8_code_point(utf8, i);
        if (c == '\n') {
            out += "\r\n";
            continue;
        }
        // A zero would end the block early.
        int byte = c <= 0 ? -1 : unicode_to_windows_1252(static_cast<char32_t>(c));
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    out += '\0';
    return out;
}

bool open_clipboard() {
    if (use_sdl() && !claim_gui_thread()) {
        set_last_error(error::not_gui_thread);
        return false;
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.open) {
        set_last_error(error::invalid_handle);
        return false;
    }
    s.open = true;
    return true;
}

bool close_clipboard() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open) {
        set_last_error(error::invalid_handle);
        return false;
    }
    s.open = false;
    return true;
}

bool clipboard_is_open() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.open;
}

bool empty_clipboard() {
    if (!clipboard_is_open()) {
        set_last_error(error::invalid_handle);
        return false;
    }
    if (use_sdl()) {
        if (SDL_SetClipboardText("") != 0) {
            detail::set_native_error(SDL_GetError());
            return false;
        }
        return true;
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.has_text = false;
    s.text.clear();
    return true;
}

bool clipboard_has_text() {
    if (use_sdl()) {
        if (!claim_gui_thread()) {
            set_last_error(error::not_gui_thread);
            return false;
        }
        return SDL_HasClipboardText() == SDL_TRUE;
    }
    return headless_clipboard_has_text();
}

bool get_clipboard_text(std::string& block) {
    block.clear();
    if (!clipboard_is_open()) {
        set_last_error(error::invalid_handle);
        return false;
    }
    std::string utf8;
    if (use_sdl()) {
        if (SDL_HasClipboardText() != SDL_TRUE) return false;
        char* text = SDL_GetClipboardText();
        if (text == nullptr) {
            detail::set_native_error(SDL_GetError());
            return false;
        }
        utf8 = text;
        SDL_free(text);
    } else {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.has_text) return false;
        utf8 = s.text;
    }
    block = clipboard_text_from_system(utf8);
    return true;
}

bool set_clipboard_text(const char* block, std::size_t size) {
    if (!clipboard_is_open()) {
        set_last_error(error::invalid_handle);
        return false;
    }
    std::string utf8 = clipboard_text_to_system(block, size);
    if (use_sdl()) {
        if (SDL_SetClipboardText(utf8.c_str()) != 0) {
            detail::set_native_error(SDL_GetError());
            return false;
        }
        return true;
    }
    set_headless_clipboard_text(utf8);
    return true;
}

bool headless_clipboard_has_text() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.has_text;
}

std::string headless_clipboard_text() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.text;
}

void set_headless_clipboard_text(const std::string& utf8) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // As on the display: an empty text is no text.
    s.text = utf8;
    s.has_text = !utf8.empty();
}

void reset_headless_clipboard() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.open = false;
    s.has_text = false;
    s.text.clear();
}

}  // namespace vxp
