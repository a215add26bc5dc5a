// The SDL2 back end: native windows, SDL events turned into messages, and message
// boxes. A bare X server has no window manager, so minimised, maximised and
// restored states are the window system's own; the native window only follows
// them (maximised is a window that covers the display's usable area).

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/native_backend.h"
#include "platform/window_internal.h"
#include "platform/window_memory.h"

namespace vxp {

namespace {

// Tries the key's symbol first, by range and then by table, and falls back on its scancode; 0
// means no key code was found, and handle() then drops the event. `extended` is cleared on entry,
// so only a table hit can set it. It tells apart keys that share a code: both Enter keys give
// vk::enter, and the keypad one is extended.
unsigned map_key(const SDL_Keysym& key, bool& extended) {
    extended = false;
    SDL_Keycode sym = key.sym;
    // SDL's letter and digit symbols are their lower-case ASCII codes, so an offset is enough:
    // SDLK_c gives vk::letter_a + 2.
    if (sym >= SDLK_a && sym <= SDLK_z) return vk::letter_a + static_cast<unsigned>(sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return vk::digit_0 + static_cast<unsigned>(sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return vk::f1 + static_cast<unsigned>(sym - SDLK_F1);
    // SDL's codes for F13 to F24 do not follow on from F12, so they need a range of their own. The
    // 12 carries on the count: SDLK_F14 gives vk::f1 + 13.
    if (sym >= SDLK_F13 && sym <= SDLK_F24)
        return vk::f1 + 12 + static_cast<unsigned>(sym - SDLK_F13);
    // In SDL the keypad 0 comes after the keypad 9, not before the 1. This range therefore starts
    // at 1, and the 0 is in the table.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
        return vk::numpad_0 + 1 + static_cast<unsigned>(sym - SDLK_KP_1);
    struct Pair {
        SDL_Keycode sym;
        unsigned key;
        bool extended;
    };
    static const Pair table[] = {
        {SDLK_RETURN, vk::enter, false},
        {SDLK_ESCAPE, vk::escape, false},
        {SDLK_BACKSPACE, vk::back, false},
        {SDLK_TAB, vk::tab, false},
        {SDLK_SPACE, vk::space, false},
        {SDLK_PAGEUP, vk::page_up, true},
        {SDLK_PAGEDOWN, vk::page_down, true},
        {SDLK_END, vk::end, true},
        {SDLK_HOME, vk::home, true},
        {SDLK_LEFT, vk::left, true},
        {SDLK_UP, vk::up, true},
        {SDLK_RIGHT, vk::right, true},
        {SDLK_DOWN, vk::down, true},
        {SDLK_INSERT, vk::insert, true},
        {SDLK_DELETE, vk::del, true},
        {SDLK_PRINTSCREEN, vk::print_screen, true},
        {SDLK_PAUSE, vk::pause, false},
        {SDLK_CAPSLOCK, vk::caps_lock, false},
        {SDLK_NUMLOCKCLEAR, vk::num_lock, true},
        {SDLK_SCROLLLOCK, vk::scroll_lock, false},
        {SDLK_LSHIFT, vk::shift, false},
        {SDLK_RSHIFT, vk::shift, false},
        {SDLK_LCTRL, vk::control, false},
        {SDLK_RCTRL, vk::control, true},
        {SDLK_LALT, vk::alt, false},
        {SDLK_RALT, vk::alt, true},
        {SDLK_LGUI, vk::left_super, true},
        {SDLK_RGUI, vk::right_super, true},
        {SDLK_APPLICATION, vk::apps, true},
        {SDLK_HELP, vk::help, false},
        {SDLK_KP_0, vk::numpad_0, false},
        {SDLK_KP_ENTER, vk::enter, true},
        {SDLK_KP_MULTIPLY, vk::multiply, false},
        {SDLK_KP_PLUS, vk::add, false},
        {SDLK_KP_MINUS, vk::subtract, false},
        {SDLK_KP_PERIOD, vk::decimal, false},
        {SDLK_KP_DIVIDE, vk::divide, true},
        {SDLK_SEMICOLON, vk::semicolon, false},
        {SDLK_EQUALS, vk::plus, false},
        {SDLK_COMMA, vk::comma, false},
        {SDLK_MINUS, vk::minus, false},
        {SDLK_PERIOD, vk::period, false},
        {SDLK_SLASH, vk::slash, false},
        {SDLK_BACKQUOTE, vk::grave, false},
        {SDLK_LEFTBRACKET, vk::left_bracket, false},
        {SDLK_BACKSLASH, vk::backslash, false},
        {SDLK_RIGHTBRACKET, vk::right_bracket, false},
        {SDLK_QUOTE, vk::quote, false},
    };
    // A linear search; each symbol stands once in the table, so the order of the rows does not
    // matter.
    for (const Pair& p : table) {
        if (p.sym == sym) {
            extended = p.extended;
            return p.key;
        }
    }
    // Layouts whose keys give other characters: fall back on the key's place.
    SDL_Scancode sc = key.scancode;
    // Reached when the symbol matched nothing above. On a French layout the unshifted key in the
    // place of the 1 gives an ampersand, and its scancode still yields vk::digit_0 + 1.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return vk::letter_a + static_cast<unsigned>(sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return vk::digit_0 + 1 + static_cast<unsigned>(sc - SDL_SCANCODE_1);
    // Scancodes run from 1 to 9 and then 0, so the 0 cannot join the range above.
    if (sc == SDL_SCANCODE_0) return vk::digit_0;
    return 0;
}

// Shows message boxes through SDL while the back end runs. Each button's id is the BoxChoice it
// stands for, so the id SDL reports is cast straight back to the answer; a new button must keep to
// that.
class SdlMessageBoxes : public MessageBoxBackend {
public:
    BoxChoice show(const BoxRequest& request) override {
        SDL_MessageBoxButtonData ok[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
             static_cast<int>(BoxChoice::ok), "OK"},
        };
        SDL_MessageBoxButtonData ari[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(BoxChoice::abort), "Abort"},
            {0, static_cast<int>(BoxChoice::retry), "Retry"},
            {0, static_cast<int>(BoxChoice::ignore), "Ignore"},
        };
        SDL_MessageBoxButtonData yes_no[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(BoxChoice::yes), "Yes"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(BoxChoice::no), "No"},
        };
        // The converted strings are locals because `data` holds bare pointers into them: they must
        // live until SDL_ShowMessageBox returns.
        std::string title = windows1252_to_utf8(request.caption);
        std::string text = windows1252_to_utf8(request.text);
        SDL_MessageBoxData data{};
        // Any icon other than information or warning is shown as an error.
        data.flags = request.icon == BoxIcon::information ? SDL_MESSAGEBOX_INFORMATION
                     : request.icon == BoxIcon::warning   ? SDL_MESSAGEBOX_WARNING
                                                          : SDL_MESSAGEBOX_ERROR;
        data.title = title.c_str();
        data.message = text.c_str();
        // Any button set other than these two gets the single OK button, so numbuttons matches the
        // array chosen in each branch.
        if (request.buttons == BoxButtons::abort_retry_ignore) {
            data.numbuttons = 3;
            data.buttons = ari;
        } else if (request.buttons == BoxButtons::yes_no) {
            data.numbuttons = 2;
            data.buttons = yes_no;
        } else {
            data.numbuttons = 1;
            data.buttons = ok;
        }
        // Stays negative when the box is closed without a button being pressed.
        int chosen = -1;
        if (SDL_ShowMessageBox(&data, &chosen) < 0) {
            // The caption and text go to stderr so that the message is not lost when SDL cannot
            // show a box; the caller learns of it by BoxChoice::failed.
            std::fprintf(stderr, "[%s] %s\n(no message box: %s)\n", request.caption.c_str(),
                         request.text.c_str(), SDL_GetError());
            return BoxChoice::failed;
        }
        // Closed without a button: a box with only OK counts as acknowledged, any other answers
        // cancel, which is none of the buttons it offered. Callers with a yes_no or
        // abort_retry_ignore box must be ready for that answer.
        if (chosen < 0)
            return request.buttons == BoxButtons::ok ? BoxChoice::ok : BoxChoice::cancel;
        return static_cast<BoxChoice>(chosen);
    }
};

// What the native window was last told, or last reported about itself. sync() compares the window
// record with this and sends SDL only the differences; window_event() updates it when a change
// comes from outside, so that the next sync does not send the same change back.
struct NativeState {
    // Kept in the record's Windows-1252, not in UTF-8, so that it compares directly with the
    // record's title.
    std::string title;
    Rect rect{-1, -1, -1, -1};  // screen
    bool shown = false;
    bool minimized = false;
    // 0 or 1 once known; -1 equals neither, so a comparison with it forces an update.
    int resizable = -1;
    Point min_track;
    // Oldest first. window_event() looks up reported positions here, and sync() limits the length.
    std::deque<Point> requested_positions;  // ours, so their echoes are not outside moves
};

// Joins the message queue and the window records to SDL. Inward, wait() and pump() take SDL's
// events and handle() turns them into input_* calls; outward, realise(), sync(), raise() and
// destroy() make the native window follow its record. Two things are held back while events are
// drained, the last X pointer motion and a loss of focus, and pump() settles both at its end. SDL
// calls belong to the GUI thread, except that wake() and the size watch may run on the thread that
// posts.
class SdlBackend : public detail::NativeBackend {
public:
    // The hints come before SDL_InitSubSystem, since some are read while video starts. On failure
    // nothing has been registered yet, so the caller can simply discard the object.
    bool start(std::string* error) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Frames are presented to a plain window surface: an OpenGL one would load
        // the display's GL stack for a single copy per frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            if (error != nullptr) *error = SDL_GetError();
            return false;
        }
        // SDL hands out the event number at run time, which is why handle() tests for it before
        // its switch: it cannot be a case label.
        wake_type_ = SDL_RegisterEvents(1);
        SDL_AddEventWatch(&SdlBackend::watch_size_changes, nullptr);
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
        SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
        // SDL leaves these events off by default. Without them system_event() would see no X
        // events, and pointer motion would fall back on SDL's window-relative coordinates.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_StartTextInput();
        // The former back end is kept so that stop() can put it back.
        previous_boxes_ = set_message_box_backend(&boxes_);
        return true;
    }

    // Undoes start(). The windows go first, while SDL's video is still up; destroy() clears only
    // the native part of a record, so the list of windows is not changed by the loop.
    void stop() {
        for (detail::WindowRecord* r : detail::all_windows()) {
            if (r->native != nullptr) destroy(*r);
        }
        SDL_DelEventWatch(&SdlBackend::watch_size_changes, nullptr);
        SDL_StopTextInput();
        set_message_box_backend(previous_boxes_);
        // Other subsystems (audio) may still be in use: only ours go.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Handles what is waiting without blocking. The two calls after the loop must stay there: the
    // last motion has no later event to flush it, and a loss of focus can be judged only once a
    // gain further on in the queue has had its chance to cancel it.
    void pump() override {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) handle(e);
        flush_motion();
        finish_batch();
    }

    // A negative timeout waits without limit. SDL takes the event that ended the wait off its
    // queue, so it is handled here before pump() drains the rest; after a timeout pump() runs all
    // the same.
    void wait(int timeout_ms) override {
        SDL_Event e;
        int got = timeout_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout_ms);
        if (got != 0) handle(e);
        pump();
    }

    // May run on any posting thread, hence the atomic flag. handle() clears it when the event is
    // taken, so a post made after that pushes a new event, while a burst of posts before it shares
    // one.
    void wake() override {
        // One wake-up event in flight is enough: the woken wait looks at the queue.
        if (wake_pending_.exchange(true)) return;
        SDL_Event e{};
        e.type = wake_type_;
        // Not queued (a full queue): the next post tries again.
        if (SDL_PushEvent(&e) <= 0) wake_pending_ = false;
    }

    // Creates the window hidden; a later sync() shows it once title, size and place are right.
    // Returns false with SDL's reason stored, and the record untouched, when SDL cannot create it.
    bool realise(detail::WindowRecord& r) override {
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if ((r.style & (ws::popup | ws::child)) != 0) flags |= SDL_WINDOW_BORDERLESS;
        if ((r.style & ws::thick_frame) != 0) flags |= SDL_WINDOW_RESIZABLE;
        Point o = detail::screen_origin(r);
        std::string title = windows1252_to_utf8(r.title);
        // SDL windows need at least one pixel each way, so an empty record at (10, 20) becomes a 1
        // by 1 window, noted below as 10, 20, 11, 21. sync() applies the same minimum, or the two
        // sizes would differ at each call.
        SDL_Window* w = SDL_CreateWindow(title.c_str(), o.x, o.y, std::max(1, r.rect.width()),
                                         std::max(1, r.rect.height()), flags);
        if (w == nullptr) {
            detail::set_native_error(SDL_GetError());
            return false;
        }
        r.native = w;
        r.native_id = SDL_GetWindowID(w);
        NativeState& s = states_[r.native_id];
        // Starts from a clean state before filling in what SDL was just given. The fields left at
        // their defaults, such as the minimum size, are sent by the next sync() if the record
        // differs.
        s = NativeState{};
        s.title = r.title;
        s.rect =
            Rect{o.x, o.y, o.x + std::max(1, r.rect.width()), o.y + std::max(1, r.rect.height())};
        s.resizable = (r.style & ws::thick_frame) != 0;
        // The creation position may be reported back as a move too, and must not pass for one made
        // from outside.
        s.requested_positions.push_back(o);
        SDL_SysWMinfo info;
        // SDL checks the version the caller was built with, so it must be filled in before the
        // query.
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11)
            x_windows_[static_cast<unsigned long>(info.info.x11.window)] = r.native_id;
        return true;
    }

    // Does nothing for a record without a native window, so a second call is harmless.
    void destroy(detail::WindowRecord& r) override {
        if (r.native == nullptr) return;
        // Comes before SDL_DestroyWindow: a frame drawing in the window's surface has to move out
        // while that memory still exists.
        detail::WindowMemory::take_back(r.native_id);
        SDL_DestroyWindow(static_cast<SDL_Window*>(r.native));
        // Uses the id as its key, as does the erase from states_ below, so native_id is set to 0
        // only at the end.
        std::erase_if(x_windows_, [&](const auto& entry) { return entry.second == r.native_id; });
        // A held motion for this window would otherwise be flushed after the window is gone.
        if (motion_.pending && motion_.window == r.handle) motion_.pending = false;
        states_.erase(r.native_id);
        r.native = nullptr;
        r.native_id = 0;
    }

    // Brings the native window in line with its record, in one direction only. Comparing first
    // means that a call with nothing changed sends SDL nothing. Place and size go before
    // visibility, so that a window first appears where it belongs.
    void sync(detail::WindowRecord& r) override {
        auto* w = static_cast<SDL_Window*>(r.native);
        if (w == nullptr) return;
        NativeState& s = states_[r.native_id];
        if (s.title != r.title) {
            s.title = r.title;
            SDL_SetWindowTitle(w, windows1252_to_utf8(r.title).c_str());
        }
        // A pop-up or child window is not resizable even with a thick frame. realise() looks at
        // the frame alone, so for such a window the first sync turns resizing off.
        int resizable =
            (r.style & ws::thick_frame) != 0 && (r.style & (ws::popup | ws::child)) == 0;
        if (resizable != s.resizable) {
            s.resizable = resizable;
            SDL_SetWindowResizable(w, resizable ? SDL_TRUE : SDL_FALSE);
        }
        if (r.min_track != s.min_track) {
            s.min_track = r.min_track;
            SDL_SetWindowMinimumSize(w, std::max(0, r.min_track.x), std::max(0, r.min_track.y));
        }
        Point o = detail::screen_origin(r);
        Rect want{o.x, o.y, o.x + std::max(1, r.rect.width()), o.y + std::max(1, r.rect.height())};
        if (want.left != s.rect.left || want.top != s.rect.top) {
            SDL_SetWindowPosition(w, want.left, want.top);
            // The request is remembered so that its echo can be told from an outside move. Not
            // each request need be echoed, so only the latest eight are kept: a ninth pushes out
            // the first.
            s.requested_positions.push_back(Point{want.left, want.top});
            while (s.requested_positions.size() > 8) s.requested_positions.pop_front();
        }
        if (want.width() != s.rect.width() || want.height() != s.rect.height()) {
            SDL_SetWindowSize(w, want.width(), want.height());
        }
        s.rect = want;
        // Asks the window system instead of reading the record's own flag.
        bool show = is_window_visible(r.handle);
        if (show != s.shown) {
            s.shown = show;
            if (show) {
                SDL_ShowWindow(w);
            } else {
                SDL_HideWindow(w);
            }
        }
        bool minimized = r.state == detail::ShowState::minimized;
        // Followed only while shown: a window minimised while hidden keeps the difference, and it
        // is applied by the sync that shows it.
        if (show && minimized != s.minimized) {
            s.minimized = minimized;
            if (minimized) {
                SDL_MinimizeWindow(w);
            } else {
                SDL_RestoreWindow(w);
            }
        }
    }

    // Does nothing while the window is hidden or has no native side. The null test must come
    // first, as states_[...] would add an entry for an id that has none.
    void raise(detail::WindowRecord& r) override {
        auto* w = static_cast<SDL_Window*>(r.native);
        if (w == nullptr || !states_[r.native_id].shown) return;
        SDL_RaiseWindow(w);
        // With no window manager to pass the focus on, raising alone may leave the keyboard with
        // another window.
        SDL_SetWindowInputFocus(w);
    }

    // The first display's usable area; its full bounds are asked for only if that fails, and a
    // fixed size stands in if both do. Right and bottom are edges, not sizes: 1920 by 1050 at (0,
    // 30) gives 0, 30, 1920, 1080.
    Rect screen() override {
        SDL_Rect b;
        if (SDL_GetDisplayUsableBounds(0, &b) != 0 && SDL_GetDisplayBounds(0, &b) != 0) {
            return Rect{0, 0, 1024, 768};
        }
        return Rect{b.x, b.y, b.x + b.w, b.y + b.h};
    }

private:
    // SDL gives up a window's surface at its next request after a size change, and
    // tells of the change as it happens (within a pump, or a size request of ours):
    // a frame drawing in the surface must move out before that request. Called on
    // whichever thread pushes an event.
    static int watch_size_changes(void*, SDL_Event* e) {
        if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            detail::WindowMemory::take_back(e->window.windowID);
        }
        // SDL ignores what a watch returns, so this drops no event.
        return 0;
    }

    // Null for an id that no record has, for instance when an event was still queued as its window
    // was destroyed. Key and text events then go to the focus window, and window events are
    // dropped.
    WindowHandle window_of(Uint32 id) {
        detail::WindowRecord* r = detail::find_window_by_native_id(id);
        return r != nullptr ? r->handle : null_window;
    }

    void handle(const SDL_Event& e) {
        if (e.type == wake_type_) {
            wake_pending_ = false;
            return;
        }
        switch (e.type) {
            case SDL_SYSWMEVENT:
                system_event(e.syswm);
                break;
            case SDL_MOUSEMOTION:
                // The motion held from the X event is the same step with a better position, so it
                // is sent in place of SDL's coordinates. Sending both would post the step twice.
                if (motion_.pending && motion_.window == window_of(e.motion.windowID)) {
                    flush_motion();
                    break;
                }
                input_mouse_move(window_of(e.motion.windowID), e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                MouseButton button;
                if (e.button.button == SDL_BUTTON_LEFT) {
                    button = MouseButton::left;
                } else if (e.button.button == SDL_BUTTON_RIGHT) {
                    button = MouseButton::right;
                } else if (e.button.button == SDL_BUTTON_MIDDLE) {
                    button = MouseButton::middle;
                } else {
                    // Leaves the switch: buttons other than these three give no message.
                    break;
                }
                input_mouse_button(window_of(e.button.windowID), button,
                                   e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
                break;
            }
            case SDL_MOUSEWHEEL: {
                int y = e.wheel.y;
                // A flipped wheel reports the opposite sign. Two steps up on one arrive as -2, are
                // turned to 2 and are sent as 240.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
                int mx = 0, my = 0;
                // The pointer's place comes from SDL's current mouse state, relative to the window
                // that has the mouse.
                SDL_GetMouseState(&mx, &my);
                input_mouse_wheel(window_of(e.wheel.windowID), y * 120, mx, my);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool extended = false;
                unsigned key = map_key(e.key.keysym, extended);
                if (key == 0) break;
                WindowHandle h = window_of(e.key.windowID);
                // A key event without a window of ours goes to the window that has the focus.
                if (!h) h = get_focus();
                bool down = e.type == SDL_KEYDOWN;
                input_key(h, key, down, e.key.repeat != 0, 0, extended);
                // Remembers which window got the latest key-down, for a text event that may
                // follow; a key-up clears it. A key that brings no text leaves its message
                // unmarked, so translate_message still makes its character.
                key_down_window_ = down ? h : null_window;
                break;
            }
            case SDL_TEXTINPUT: {
                WindowHandle h = window_of(e.text.windowID);
                if (!h) h = get_focus();
                // The key-down just posted gives these characters: translation must not
                // add its own.
                if (key_down_window_ == h && h) detail::mark_characters_follow(h);
                // One key-down is marked by at most one text event. Text that comes without a new
                // key-down is posted without marking anything.
                key_down_window_ = null_window;
                input_text(h, e.text.text);
                break;
            }
            case SDL_WINDOWEVENT:
                window_event(e.window);
                break;
            // A drop arrives as a begin, an event for each file, and a completion. The files are
            // gathered so that the window gets them in one call.
            case SDL_DROPBEGIN:
                drop_window_ = window_of(e.drop.windowID);
                drop_files_.clear();
                break;
            case SDL_DROPFILE:
                if (e.drop.file != nullptr) {
                    drop_files_.emplace_back(e.drop.file);
                    // SDL hands over the string with the event, so it is freed here once copied.
                    SDL_free(e.drop.file);
                }
                // Fills in the window from the file's event when the begin event named none.
                if (!drop_window_) drop_window_ = window_of(e.drop.windowID);
                break;
            case SDL_DROPTEXT:
                // Dropped text is not used, but its string is ours to free all the same.
                SDL_free(e.drop.file);
                break;
            case SDL_DROPCOMPLETE: {
                WindowHandle h = drop_window_ ? drop_window_ : window_of(e.drop.windowID);
                int gx = 0, gy = 0;
                // The place of the drop is where the pointer is on the screen now, then converted
                // to the window's client coordinates.
                SDL_GetGlobalMouseState(&gx, &gy);
                Point p{gx, gy};
                screen_to_client(h, p);
                input_drop(h, p, drop_files_);
                drop_files_.clear();
                drop_window_ = null_window;
                break;
            }
            default:
                break;
        }
    }

    // SDL gives pointer motion relative to the window, as the server saw it, and drops a motion
    // that leaves the pointer at the same place in the window. A window dragged by the pointer
    // follows it, so an equal second step would go unseen, and a step before the server has
    // moved the window is relative to where it was. The X event under each motion has the
    // pointer's place on the screen: the motion is taken from that, against the origin the
    // window system has recorded, whether SDL passes it on or not.
    void system_event(const SDL_SysWMEvent& e) {
        // Runs for each native event, before the filters below, so a held motion is posted ahead
        // of a click or key that came after it, and none is overwritten by the next motion.
        flush_motion();
        if (e.msg == nullptr || e.msg->subsystem != SDL_SYSWM_X11) return;
        const XEvent& x = e.msg->msg.x11.event;
        if (x.type != MotionNotify || !x.xmotion.same_screen) return;
        auto it = x_windows_.find(static_cast<unsigned long>(x.xmotion.window));
        if (it == x_windows_.end()) return;
        WindowHandle h = window_of(it->second);
        if (!h) return;
        // Only held here. It is sent by the SDL motion that belongs to it, by the next native
        // event, or at the end of the pump if SDL dropped its own.
        motion_ = PendingMotion{h, Point{x.xmotion.x_root, x.xmotion.y_root}, true};
    }

    // Converts at the moment of sending, against the origin recorded then: with the client area at
    // (100, 50), a pointer at (130, 70) on the screen gives (30, 20). A motion whose window cannot
    // be converted is dropped.
    void flush_motion() {
        if (!motion_.pending) return;
        motion_.pending = false;
        Point p = motion_.screen;
        if (screen_to_client(motion_.window, p)) input_mouse_move(motion_.window, p.x, p.y);
    }

    void window_event(const SDL_WindowEvent& e) {
        WindowHandle h = window_of(e.windowID);
        if (!h) return;
        switch (e.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                focus_lost_ = false;
                input_focus(h);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // A loss reported by a window that no longer has the focus here is ignored. The
                // flag is acted on in finish_batch().
                if (get_focus() == h) focus_lost_ = true;
                break;
            case SDL_WINDOWEVENT_MOVED: {
                NativeState& s = states_[e.windowID];
                Point at{e.data1, e.data2};
                auto& asked = s.requested_positions;
                auto it = std::find(asked.begin(), asked.end(), at);
                // An echo of our own request. Earlier requests are dropped with it, as their
                // echoes may have been merged: with A, B and C asked for, a report of B leaves
                // only C.
                if (it != asked.end()) {
                    asked.erase(asked.begin(), it + 1);
                    break;
                }
                // Noted before the move is passed on, so that a sync() it brings about finds the
                // native window already there and does not move it again.
                s.rect = Rect{at.x, at.y, at.x + s.rect.width(), at.y + s.rect.height()};
                input_moved(h, at.x, at.y);
                break;
            }
            case SDL_WINDOWEVENT_RESIZED: {
                NativeState& s = states_[e.windowID];
                // A resize keeps the top left corner: with left at 100, a new width of 640 puts
                // right at 740.
                s.rect.right = s.rect.left + e.data1;
                s.rect.bottom = s.rect.top + e.data2;
                input_resized(h, e.data1, e.data2);
                break;
            }
            case SDL_WINDOWEVENT_MINIMIZED:
                // Set before the call, so a sync() that follows does not ask SDL to minimise the
                // window a second time.
                states_[e.windowID].minimized = true;
                input_state_changed(h, size_type::minimized);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                // NativeState has no maximised flag: sync() handles that state through the
                // rectangle alone.
                input_state_changed(h, size_type::maximized);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                states_[e.windowID].minimized = false;
                input_state_changed(h, size_type::restored);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                input_close(h);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                input_exposed(h);
                break;
            default:
                break;
        }
    }

    // Called by pump() once SDL's queue is empty.
    void finish_batch() {
        // Focus moving between our own windows comes as a loss and a gain; only a
        // loss without a gain means the program lost the focus.
        if (focus_lost_) {
            focus_lost_ = false;
            input_focus(null_window);
        }
    }

    Uint32 wake_type_ = 0;
    // Shared between posting threads, which set it, and the GUI thread, which clears it.
    std::atomic<bool> wake_pending_{false};
    SdlMessageBoxes boxes_;
    MessageBoxBackend* previous_boxes_ = nullptr;
    // By SDL window id; an entry lives from realise() to destroy().
    std::map<std::uint32_t, NativeState> states_;
    WindowHandle key_down_window_;
    WindowHandle drop_window_;
    std::vector<std::string> drop_files_;
    bool focus_lost_ = false;
    // At most one motion is held, in screen coordinates; the other fields mean nothing unless
    // `pending` is set.
    struct PendingMotion {
        WindowHandle window;
        Point screen;
        bool pending = false;
    };
    PendingMotion motion_;
    std::map<unsigned long, std::uint32_t> x_windows_;  // X window to SDL window id
};

// Owns the running back end; an empty slot is what marks the window system as headless.
std::unique_ptr<SdlBackend>& backend_slot() {
    static std::unique_ptr<SdlBackend> slot;
    return slot;
}

}  // namespace

// The back end stays in a local until start() succeeds, so a failed start leaves the slot empty
// and can be tried again.
bool start_native_backend(std::string* error) {
    if (backend_slot()) return true;
    claim_gui_thread();
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->start(error)) return false;
    backend_slot() = std::move(backend);
    // Hands over a bare pointer, so the slot must own the object first and keep it until the
    // pointer is withdrawn.
    detail::set_native_backend(backend_slot().get());
    // Windows already shown get their native windows now.
    for (detail::WindowRecord* r : detail::all_windows()) {
        if (!r->parent && r->visible) native_window(r->handle);
    }
    // Brings the native windows in line with their records, including the visibility that
    // realise() leaves off.
    for (WindowHandle h : detail::top_level_windows()) detail::sync_native_tree(h);
    return true;
}

// The order matters: the pointer is withdrawn, then SDL is shut down, and only then is the object
// that owns the state freed. Without a running back end it does nothing.
void stop_native_backend() {
    if (!backend_slot()) return;
    // Posts stop waking it before SDL's event queue goes.
    detail::set_native_backend(nullptr);
    backend_slot()->stop();
    backend_slot().reset();
}

bool native_backend_active() {
    return static_cast<bool>(backend_slot());
}

// Answers 0 for a dead handle, a window not realised, a failed query, or a display that is not
// X11.
unsigned long native_x11_window(WindowHandle window) {
    detail::WindowRecord* r = detail::find_window(window);
    if (r == nullptr || r->native == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(r->native), &info)) return 0;
    if (info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace vxp
