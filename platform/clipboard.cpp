// The clipboard on the display's CLIPBOARD selection (text read through SDL),
// or in memory without a display.

#include "platform/clipboard.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "platform/clipboard_x11.h"
#include "platform/message_queue.h"
#include "platform/native_backend.h"
#include "platform/png_writer.h"
#include "platform/raster.h"
#include "platform/window_internal.h"
#include "platform/window_system.h"
#include "platform/windows_1252.h"

namespace vxp {

namespace {

// The one clipboard state of the process, guarded by mutex. The open flag serves both back ends,
// while text and has_text are used headless only.
struct State {
    std::mutex mutex;
    bool open = false;
    bool has_text = false;
    std::string text;  // the headless system clipboard, UTF-8
    // The last bitmap stored, on either back end; headless it is on offer while
    // has_bitmap holds, on the display while the owner offers its PNG.
    bool has_bitmap = false;
    ClipboardBitmap bitmap;
    std::string png;
};

State& state() {
    static State s;
    return s;
}

bool use_sdl() {
    return native_backend_active();
}

// The program's owner of the display's selection, made when first needed and
// ended with the program; null without an X connection.
X11SelectionOwner* display_owner() {
    static std::once_flag tried;
    static std::unique_ptr<X11SelectionOwner> owner;
    // Tried once: if connect returns null, that answer stands for the rest of the run and callers
    // take their path without an owner.
    std::call_once(tried, [] { owner = X11SelectionOwner::connect(); });
    return owner.get();
}

// Whether the selection is ours, asked of the server. SDL's own requests (a
// text stored through SDL directly) are sent first: SDL leaves them in its
// output buffer.
bool owned_now(X11SelectionOwner& owner) {
    SDL_PumpEvents();
    return owner.owns_now();
}

// What the owner offers now, to change one format of.
ClipboardOffer offer_now(X11SelectionOwner& owner) {
    // Starts from an empty offer when the selection belongs to someone else, so that a format we
    // offered earlier does not come back beside the new one.
    std::shared_ptr<const ClipboardOffer> offer = owned_now(owner) ? owner.current() : nullptr;
    return offer ? *offer : ClipboardOffer();
}

// An offer replaces the whole previous one, so callers that change one format begin with
// offer_now. The call blocks until the owner's thread has tried to take the selection.
bool publish(X11SelectionOwner& owner, ClipboardOffer offer) {
    if (owner.offer(std::move(offer))) return true;
    detail::set_native_error("The display did not give the clipboard to the program");
    return false;
}

}  // namespace

ClipboardBitmap clipboard_bitmap_from_raster(const Raster& raster) {
    ClipboardBitmap out;
    out.width = raster.width();
    out.height = raster.height();
    out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
    std::size_t at = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Goes through the raster's format, so the depth does not matter here. Pixels are
            // packed without gaps: in a raster 2 wide, pixel (1, 1) starts at byte (1 * 2 + 1) * 3
            // = 9.
            unpack_colour(raster.format(), raster.pixel_at(x, y), &out.rgb[at], &out.rgb[at + 1],
                          &out.rgb[at + 2]);
            at += 3;
        }
    }
    return out;
}

std::string clipboard_text_to_system(const char* block, std::size_t size) {
    std::size_t n = 0;
    while (n < size && block[n] != '\0') ++n;
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays, so "A\r\nB\rC" becomes
        // "A\nB\rC".
        if (block[i] == '\r' && i + 1 < n && block[i + 1] == '\n') continue;
        // The cast keeps bytes from 0x80 up from turning negative where char is signed. One byte
        // can grow to three: 0x80, the euro sign, becomes E2 82 AC.
        append_utf8(out, windows_1252_to_unicode(static_cast<unsigned char>(block[i])));
    }
    return out;
}

std::string clipboard_text_from_system(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size() + 1);
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Moves i past what it read, which is the loop's sole progress. "a\nb" gives five bytes:
        // a, CR, LF, b and the closing zero.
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

// Openings do not nest: a second one fails even on the thread that holds the first. The thread
// check comes first, so a refused thread leaves the flag untouched.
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

// Publishes nothing, as the setters have already handed their data over by the time they return.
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

// Takes the mutex itself, and the mutex is not recursive, so callers must not hold it. The
// functions below therefore ask first and lock afterwards.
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
        // Owning the selection with nothing on offer is what an empty clipboard is.
        if (X11SelectionOwner* owner = display_owner()) return publish(*owner, ClipboardOffer());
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
    // The flag alone withdraws the bitmap; its pixels and PNG stay in memory until replaced or
    // reset.
    s.has_bitmap = false;
    return true;
}

bool clipboard_has_text() {
    if (use_sdl()) {
        if (!claim_gui_thread()) {
            set_last_error(error::not_gui_thread);
            return false;
        }
        X11SelectionOwner* owner = display_owner();
        // While the selection is ours the answer comes from our own offer, so a bitmap offered
        // alone counts as no text.
        if (owner != nullptr && owned_now(*owner)) {
            const std::shared_ptr<const ClipboardOffer> offer = owner->current();
            return offer && offer->text;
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
    X11SelectionOwner* owner = use_sdl() ? display_owner() : nullptr;
    if (owner != nullptr && owned_now(*owner)) {
        // Our own offer, without a round trip through the display.
        const std::shared_ptr<const ClipboardOffer> offer = owner->current();
        // Having no text is not an error: the return is false without a last error being set, here
        // and in the branches below.
        if (!offer || !offer->text) return false;
        utf8 = *offer->text;
    } else if (use_sdl()) {
        if (SDL_HasClipboardText() != SDL_TRUE) return false;
        char* text = SDL_GetClipboardText();
        if (text == nullptr) {
            detail::set_native_error(SDL_GetError());
            return false;
        }
        // SDL's string is allocated for the caller, so it is copied and then given back with
        // SDL_free.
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
        if (X11SelectionOwner* owner = display_owner()) {
            // Begins with the present offer so that a bitmap we already have on the selection
            // survives the new text.
            ClipboardOffer offer = offer_now(*owner);
            // As everywhere: an empty text is no text.
            if (utf8.empty())
                offer.text.reset();
            else
                offer.text = std::move(utf8);
            return publish(*owner, std::move(offer));
        }
        if (SDL_SetClipboardText(utf8.c_str()) != 0) {
            detail::set_native_error(SDL_GetError());
            return false;
        }
        return true;
    }
    // Only the text is replaced; a bitmap stored beside it stays.
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.text = utf8;
    s.has_text = !utf8.empty();
    return true;
}

bool set_clipboard_bitmap(const Raster& bitmap) {
    if (!clipboard_is_open()) {
        set_last_error(error::invalid_handle);
        return false;
    }
    if (bitmap.width() <= 0 || bitmap.height() <= 0) {
        set_last_error(error::invalid_parameter);
        return false;
    }
    ClipboardBitmap pixels = clipboard_bitmap_from_raster(bitmap);
    // Encoded before any state changes, so a failure here leaves the earlier bitmap in place.
    std::string png = encode_png_rgb(pixels.width, pixels.height, pixels.rgb);
    if (png.empty()) {
        set_last_error(error::not_enough_memory);
        return false;
    }
    X11SelectionOwner* owner = nullptr;
    if (use_sdl()) {
        owner = display_owner();
        if (owner == nullptr) {
            detail::set_native_error("There is no connection to the display for the clipboard");
            return false;
        }
    }
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.bitmap = std::move(pixels);
        // A copy, since the PNG is needed twice: here for clipboard_has_bitmap to compare with,
        // and below in the offer.
        s.png = png;
        // True only headless. On a display the owner's current offer decides instead.
        s.has_bitmap = owner == nullptr;
    }
    if (owner == nullptr) return true;
    // Runs after the lock is released, because both calls below may wait for the display server.
    ClipboardOffer offer = offer_now(*owner);
    offer.png = std::move(png);
    return publish(*owner, std::move(offer));
}

bool clipboard_has_bitmap() {
    if (use_sdl()) {
        X11SelectionOwner* owner = display_owner();
        if (owner == nullptr || !owned_now(*owner)) return false;
        const std::shared_ptr<const ClipboardOffer> offer = owner->current();
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Comparing the bytes ties the pixels kept in State to what is really on offer;
        // get_clipboard_bitmap hands out those pixels without decoding the PNG.
        return offer && offer->png && *offer->png == s.png;
    }
    return headless_clipboard_has_bitmap();
}

bool get_clipboard_bitmap(ClipboardBitmap& bitmap) {
    bitmap = ClipboardBitmap();
    // Has to come before the lock, since this call takes the same mutex. The caller gets a copy
    // and may change it freely.
    if (!clipboard_has_bitmap()) return false;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    bitmap = s.bitmap;
    return true;
}

bool headless_clipboard_has_bitmap() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.has_bitmap;
}

std::string headless_clipboard_png() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.has_bitmap ? s.png : std::string();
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
    // Unlike set_clipboard_text, which keeps the bitmap: this plays another program, whose taking
    // replaces everything. It works whether or not the clipboard is open.
    s.has_bitmap = false;
}

void reset_headless_clipboard() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Clears the flag too, so a test that ended with the clipboard open does not make the next
    // open_clipboard fail.
    s.open = false;
    s.has_text = false;
    s.text.clear();
    s.has_bitmap = false;
    s.bitmap = ClipboardBitmap();
    s.png.clear();
}

}  // namespace vxp
