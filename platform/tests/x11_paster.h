// A client of the display's CLIPBOARD selection for tests, on its own Xlib
// connection, as another program would paste: it converts the selection to a
// target (INCR included), sends requests to a window of its choice and can
// take the selection itself. PNG files are decoded with SDL_image. Every wait
// is for an event; the deadline only turns a hang into a failure.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/tests/display_test_support.h"
// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace x11_paster {

// Another program on the display: it pastes (INCR included) and can take the
// selection itself.
class Paster {
public:
    Paster() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, window_, PropertyChangeMask);
        XFlush(display_);
    }
    ~Paster() {
        if (display_ == nullptr) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    Paster(const Paster&) = delete;
    Paster& operator=(const Paster&) = delete;

    bool ok() const { return display_ != nullptr; }
    Display* display() const { return display_; }
    Window window() const { return window_; }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }
    std::string name(Atom atom) const {
        char* text = XGetAtomName(display_, atom);
        std::string out = text != nullptr ? text : "";
        if (text != nullptr) XFree(text);
        return out;
    }

    struct Pasted {
        bool answered = false;  // a SelectionNotify came
        bool refused = true;    // ... with property None
        std::string type;
        int format = 0;
        std::string bytes;        // format 8
        std::vector<long> items;  // format 32
        int chunks = 0;           // INCR chunks, 0 without INCR
    };

    Pasted paste(const char* target) {
        Pasted out;
        const Atom selection = atom("CLIPBOARD"), property = atom("VX_PASTED");
        const Atom wanted = atom(target);
        XConvertSelection(display_, selection, wanted, property, window_, CurrentTime);
        XFlush(display_);
        XEvent event;
        if (!wait(
                [&](const XEvent& e) {
                    return e.type == SelectionNotify && e.xselection.requestor == window_ &&
                           e.xselection.target == wanted;
                },
                event))
            return out;
        out.answered = true;
        if (event.xselection.property == None) return out;
        out.refused = false;
        Atom type;
        read(property, out, &type);
        if (name(type) != "INCR") return out;
        // The size comes first; each deletion asks for the next chunk, an empty one ends it.
        out.bytes.clear();
        out.items.clear();
        for (;;) {
            if (!wait(
                    [&](const XEvent& e) {
                        return e.type == PropertyNotify && e.xproperty.window == window_ &&
                               e.xproperty.atom == property &&
                               e.xproperty.state == PropertyNewValue;
                    },
                    event))
                return out;
            Pasted chunk;
            read(property, chunk, &type);
            out.type = chunk.type;
            out.format = chunk.format;
            if (chunk.bytes.empty()) break;
            out.bytes += chunk.bytes;
            ++out.chunks;
        }
        return out;
    }

    // Sends a request straight to a window, as a client that missed the change of owner would.
    Pasted ask_window(Window owner, const char* target) {
        Pasted out;
        XEvent request = {};
        request.xselectionrequest.type = SelectionRequest;
        request.xselectionrequest.owner = owner;
        request.xselectionrequest.requestor = window_;
        request.xselectionrequest.selection = atom("CLIPBOARD");
        request.xselectionrequest.target = atom(target);
        request.xselectionrequest.property = atom("VX_PASTED");
        request.xselectionrequest.time = CurrentTime;
        XSendEvent(display_, owner, False, NoEventMask, &request);
        XFlush(display_);
        XEvent event;
        if (!wait([&](const XEvent& e) { return e.type == SelectionNotify; }, event)) return out;
        out.answered = true;
        out.refused = event.xselection.property == None;
        return out;
    }

    void take_selection() {
        XSetSelectionOwner(display_, atom("CLIPBOARD"), window_, CurrentTime);
        XFlush(display_);
    }
    Window selection_owner() const { return XGetSelectionOwner(display_, atom("CLIPBOARD")); }

private:
    // Events until one matches; the deadline only turns a hang into a failure.
    bool wait(const std::function<bool(const XEvent&)>& match, XEvent& event) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(display_test::deadline_ms);
        for (;;) {
            while (XPending(display_) > 0) {
                XNextEvent(display_, &event);
                if (match(event)) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ADD_FAILURE() << "no answer from the selection owner";
                return false;
            }
            pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    void read(Atom property, Pasted& out, Atom* type) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        *type = None;
        if (XGetWindowProperty(display_, window_, property, 0, LONG_MAX / 4, True, AnyPropertyType,
                               type, &format, &count, &after, &data) != Success)
            return;
        out.type = *type == None ? "" : name(*type);
        out.format = format;
        if (format == 8) out.bytes.assign(reinterpret_cast<char*>(data), count);
        // Xlib hands 32-bit items over as longs.
        if (format == 32)
            out.items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data != nullptr) XFree(data);
    }

    Display* display_;
    Window window_ = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

inline Image noise(int width, int height, unsigned seed) {
    Image image{width, height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    std::mt19937 rng(seed);
    for (auto& byte : image.rgb) byte = static_cast<std::uint8_t>(rng());
    return image;
}

inline Image decode(const std::string& png) {
    Image out;
    SDL_Surface* loaded =
        IMG_LoadTyped_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1, "PNG");
    if (loaded == nullptr) return out;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return out;
    out.width = rgb->w;
    out.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch;
        out.rgb.insert(out.rgb.end(), row, row + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return out;
}

}  // namespace x11_paster
