/*
 * Holds the X CLIPBOARD selection on a connection of its own and answers other programs' requests
 * from a background thread. connect prepares the connection, an unmapped window and an eventfd,
 * then starts run, which sleeps in poll until the server or a caller has something for it. A
 * caller leaves its offer in pending_; the thread fetches a server timestamp, takes the selection
 * with it and reports back through changed_. Requests are served from offered_, large data in
 * chunks. mutex_ guards what callers and the thread share, while the transfer list and the time of
 * taking belong to the thread alone.
 */
#include "platform/clipboard_x11.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/windows_1252.h"

namespace vxp {

namespace {

// The order has to match AtomIndex, which indexes both this table and Connection::atoms. STRING is
// missing because the protocol predefines its atom.
constexpr const char* atom_names[] = {"CLIPBOARD", "TARGETS",           "TIMESTAMP",
                                      "INCR",      "UTF8_STRING",       "text/plain;charset=utf-8",
                                      "image/png", "VX_CLIPBOARD_STAMP"};
enum AtomIndex { clipboard, targets, timestamp, incr, utf8_string, text_plain, image_png, stamp };
constexpr int atom_count = sizeof atom_names / sizeof atom_names[0];

// The text as Latin-1, '?' for what it lacks; STRING is defined as Latin-1.
std::string to_latin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const long c = next_utf8_code_point(utf8, i);
        // Malformed input gives a negative code and so a '?' too. U+00E9 becomes the single byte
        // E9, while U+20AC, the euro sign, is 256 or more and becomes '?'.
        out += c >= 0 && c < 256 ? static_cast<char>(c) : '?';
    }
    return out;
}

}  // namespace

struct X11SelectionOwner::Connection {
    xcb_connection_t* c = nullptr;
    xcb_atom_t atoms[atom_count] = {};
    // When the selection became ours, as the server counts time.
    xcb_timestamp_t since = 0;

    // An INCR transfer waiting for its requestor to take the next chunk.
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        // Shared, so a transfer under way keeps its bytes even when a newer offer replaces the old
        // one.
        std::shared_ptr<const std::string> data;
        // Bytes already written to the property; it equals the data's size when just the closing
        // empty chunk is left.
        std::size_t offset = 0;
    };
    std::vector<Transfer> transfers;

    ~Connection() {
        // Needed for a failed connection as well: xcb hands back an object in an error state that
        // still has to be disconnected.
        if (c != nullptr) xcb_disconnect(c);
    }
    xcb_atom_t atom(AtomIndex index) const { return atoms[index]; }
};

// The offer waiting for its timestamp, and its answer.
struct X11SelectionOwner::Pending {
    std::shared_ptr<const ClipboardOffer> offer;
    // The append that fetches the timestamp has been sent. It keeps the thread from sending
    // another when it wakes for a different reason.
    bool asked = false;
    // Set by the thread when the answer is in; taken means nothing before that.
    bool done = false;
    bool taken = false;
};

// Returns null on failure; until the owner exists, x closes the connection on every early return.
// The eventfd is made last, so no return has to close it.
std::unique_ptr<X11SelectionOwner> X11SelectionOwner::connect(const char* display_name,
                                                              std::size_t chunk) {
    auto x = std::make_unique<Connection>();
    x->c = xcb_connect(display_name, nullptr);
    if (x->c == nullptr || xcb_connection_has_error(x->c)) return nullptr;

    xcb_intern_atom_cookie_t cookies[atom_count];
    for (int i = 0; i < atom_count; ++i)
        cookies[i] = xcb_intern_atom(
            x->c, 0, static_cast<std::uint16_t>(std::strlen(atom_names[i])), atom_names[i]);
    for (int i = 0; i < atom_count; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x->c, cookies[i], nullptr);
        if (reply == nullptr) return nullptr;
        x->atoms[i] = reply->atom;
        free(reply);
    }

    const xcb_setup_t* setup = xcb_get_setup(x->c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0) return nullptr;
    const xcb_window_t window = xcb_generate_id(x->c);
    // Unmapped; its own property changes give the timestamps to take the selection with.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_void_cookie_t made = xcb_create_window_checked(
        x->c, XCB_COPY_FROM_PARENT, window, screens.data->root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    if (xcb_generic_error_t* error = xcb_request_check(x->c, made)) {
        free(error);
        return nullptr;
    }

    // Non-blocking, so that neither a write to a full counter nor a read of an empty one can stall
    // its thread.
    const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0) return nullptr;

    std::unique_ptr<X11SelectionOwner> owner(new X11SelectionOwner());
    // A chunk and its request header must fit one request (the length counts 4-byte units).
    const std::size_t most = static_cast<std::size_t>(xcb_get_maximum_request_length(x->c)) * 4;
    // With a maximum of 65535 units, most is 262140 and a chunk may have up to 261116 bytes,
    // leaving 1024 for the header. The lower bound is 1 because an empty chunk means the end of an
    // INCR transfer.
    owner->chunk_ = std::clamp<std::size_t>(chunk, 1, most > 1024 ? most - 1024 : 1);
    owner->window_ = window;
    owner->wake_fd_ = wake_fd;
    owner->x_ = std::move(x);
    // Started last: run reads x_, window_, wake_fd_ and chunk_ without the lock, so they must be
    // set before the thread exists.
    owner->thread_ = std::thread([o = owner.get()] { o->run(); });
    return owner;
}

X11SelectionOwner::~X11SelectionOwner() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    // The thread may sleep in either of two places: on changed_ after the connection broke, or in
    // poll. Both are woken, and the descriptor is closed only after the join because the thread
    // still uses it.
    changed_.notify_all();
    wake();
    if (thread_.joinable()) thread_.join();
    if (wake_fd_ >= 0) close(wake_fd_);
}

void X11SelectionOwner::wake() {
    const std::uint64_t one = 1;
    // A full counter already wakes the thread.
    [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
}

// Blocks until the thread has tried to take the selection, and returns whether it succeeded. It
// must not be called on the owner's own thread, which would then wait for itself.
bool X11SelectionOwner::offer(ClipboardOffer offer) {
    auto shared = std::make_shared<const ClipboardOffer>(std::move(offer));
    std::unique_lock<std::mutex> lock(mutex_);
    // One offer at a time.
    changed_.wait(lock, [&] { return !pending_ || quit_; });
    if (quit_) return false;
    pending_ = std::make_unique<Pending>();
    pending_->offer = std::move(shared);
    // Stays valid without the lock: pending_ is reset by this call alone, and other callers wait
    // until it is null.
    Pending* const mine = pending_.get();
    lock.unlock();
    wake();
    lock.lock();
    changed_.wait(lock, [&] { return mine->done; });
    const bool taken = mine->taken;
    pending_.reset();
    // Lets the next caller waiting for a free pending_ go ahead.
    changed_.notify_all();
    return taken;
}

bool X11SelectionOwner::owns() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return owned_;
}

bool X11SelectionOwner::owns_now() {
    if (!owns()) return false;
    // XCB serves calls from any thread; events read meanwhile wait in its queue,
    // so the thread is woken to take them.
    xcb_connection_t* const c = x_->c;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x_->atom(clipboard)), nullptr);
    // A missing reply, as from a broken connection, counts as not ours.
    const bool ours = reply != nullptr && reply->owner == window_;
    free(reply);
    wake();
    if (ours) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    // Brings the shared state up to date without waiting for the server's clear event, so
    // current() returns null from here on.
    owned_ = false;
    offered_.reset();
    changed_.notify_all();
    return false;
}

// Null when the selection is not ours. The pointer handed out stays valid even if the selection is
// lost right afterwards.
std::shared_ptr<const ClipboardOffer> X11SelectionOwner::current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return owned_ ? offered_ : nullptr;
}

// True as soon as the selection is not ours, at once if it already is not; false when the limit
// runs out first.
bool X11SelectionOwner::wait_until_lost(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return !owned_; });
}

long long X11SelectionOwner::requests_served() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_served_;
}

void X11SelectionOwner::run() {
    Connection& x = *x_;
    xcb_connection_t* const c = x.c;

    auto send_notify = [&](const xcb_selection_request_event_t& request, xcb_atom_t property) {
        // Events travel as 32 bytes whatever their type.
        char raw[32] = {};
        xcb_selection_notify_event_t event = {};
        event.response_type = XCB_SELECTION_NOTIFY;
        event.time = request.time;
        event.requestor = request.requestor;
        event.selection = request.selection;
        event.target = request.target;
        // XCB_ATOM_NONE here tells the requestor that it was refused.
        event.property = property;
        std::memcpy(raw, &event, sizeof event);
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, raw);
    };

    auto stop_watching = [&](xcb_window_t requestor) {
        // One window may have transfers on several properties; its events are needed until the
        // last of them has ended.
        for (const auto& t : x.transfers)
            if (t.requestor == requestor) return;
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &none);
    };

    // Stores the data on the requestor's property, by INCR when it is larger than a chunk.
    auto send_data = [&](xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
                         std::shared_ptr<const std::string> data) {
        // Data of exactly one chunk still goes in a single write.
        if (data->size() <= chunk_) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                                static_cast<std::uint32_t>(data->size()), data->data());
            return;
        }
        // A requestor that asks again on the same property starts afresh.
        x.transfers.erase(std::remove_if(x.transfers.begin(), x.transfers.end(),
                                         [&](const Connection::Transfer& t) {
                                             return t.requestor == requestor &&
                                                    t.property == property;
                                         }),
                          x.transfers.end());
        const std::uint32_t events =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Must precede the INCR property: a quick requestor may delete that at once, and a
        // deletion before we watch would never be reported. The structure events tell when the
        // requestor's window is destroyed.
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &events);
        // INCR announces a lower bound of the size, so capping it at 32 bits keeps it true.
        const std::uint32_t size =
            static_cast<std::uint32_t>(std::min<std::size_t>(data->size(), 0xFFFFFFFFu));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, x.atom(incr), 32, 1,
                            &size);
        // No data is sent yet. The first chunk follows when the requestor deletes the INCR
        // property.
        x.transfers.push_back({requestor, property, type, std::move(data), 0});
    };

    auto serve = [&](const xcb_selection_request_event_t& request) {
        std::shared_ptr<const ClipboardOffer> offer;
        bool owned;
        {
            // Copied out under the lock, so the offer stays whole while it is served even if a
            // caller changes the shared state.
            std::lock_guard<std::mutex> lock(mutex_);
            owned = owned_;
            offer = offered_;
        }
        // Obsolete clients name no property: the target is the property then.
        const xcb_atom_t property =
            request.property != XCB_ATOM_NONE ? request.property : request.target;
        // A request dated before since was aimed at whoever held the selection then, so it is
        // refused; XCB_CURRENT_TIME carries no date and passes.
        const bool ours = owned && offer && request.selection == x.atom(clipboard) &&
                          request.owner == window_ &&
                          (request.time == XCB_CURRENT_TIME || request.time >= x.since);
        bool answered = false;
        const xcb_atom_t target = request.target;
        if (!ours) {
            // Not ours (any more): refused.
        } else if (target == x.atom(targets)) {
            // Lists what the branches below can answer for this offer. A format added to one has
            // to be added to the other.
            std::vector<xcb_atom_t> list = {x.atom(targets), x.atom(timestamp)};
            if (offer->png) list.push_back(x.atom(image_png));
            if (offer->text) {
                list.push_back(x.atom(utf8_string));
                list.push_back(x.atom(text_plain));
                list.push_back(XCB_ATOM_STRING);
            }
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(list.size()),
                                list.data());
            answered = true;
        } else if (target == x.atom(timestamp)) {
            const std::uint32_t time = x.since;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_INTEGER, 32, 1, &time);
            answered = true;
        } else if (target == x.atom(image_png) && offer->png) {
            send_data(request.requestor, property, target,
                      std::shared_ptr<const std::string>(offer, &*offer->png));
            answered = true;
        } else if ((target == x.atom(utf8_string) || target == x.atom(text_plain)) && offer->text) {
            send_data(request.requestor, property, target,
                      std::shared_ptr<const std::string>(offer, &*offer->text));
            answered = true;
        } else if (target == XCB_ATOM_STRING && offer->text) {
            send_data(request.requestor, property, target,
                      std::make_shared<const std::string>(to_latin1(*offer->text)));
            answered = true;
        }
        // Sent after the property is written, because the requestor reads the property when this
        // arrives. Unknown targets and formats not on offer end here as refusals.
        send_notify(request, answered ? property : static_cast<xcb_atom_t>(XCB_ATOM_NONE));
        if (answered) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counts answers, not refusals; a chunked transfer counts once, when it begins.
            ++requests_served_;
        }
    };

    // The next chunk once the requestor has taken the last; an empty one ends it.
    auto continue_transfer = [&](xcb_window_t window, xcb_atom_t property) {
        auto it = std::find_if(x.transfers.begin(), x.transfers.end(),
                               [&](const Connection::Transfer& t) {
                                   return t.requestor == window && t.property == property;
                               });
        // Deletions that belong to no transfer end here, such as the one after the closing empty
        // chunk.
        if (it == x.transfers.end()) return;
        // With chunk_ at 100 and 250 bytes of data, successive calls write 100, 100, 50 and then 0
        // bytes.
        const std::size_t n = std::min(chunk_, it->data->size() - it->offset);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, it->type, 8,
                            static_cast<std::uint32_t>(n), it->data->data() + it->offset);
        it->offset += n;
        if (n == 0) {
            // Erased first, because stop_watching keeps the event mask while it still finds a
            // transfer for the window.
            x.transfers.erase(it);
            stop_watching(window);
        }
    };

    // The server's time is in hand: the window takes the selection.
    auto take = [&](xcb_timestamp_t time) {
        xcb_set_selection_owner(c, window_, x.atom(clipboard), time);
        // Setting the owner brings no reply, and the server ignores it when the time is older than
        // the last change of owner, so the result has to be asked for.
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, x.atom(clipboard)), nullptr);
        const bool taken = reply != nullptr && reply->owner == window_;
        free(reply);
        std::lock_guard<std::mutex> lock(mutex_);
        if (taken) x.since = time;
        owned_ = taken;
        // pending_ is still there: its caller waits for done, which is set under this same lock.
        // It therefore wakes with owned_ and offered_ already in their new state.
        offered_ = taken ? pending_->offer : nullptr;
        pending_->done = true;
        pending_->taken = taken;
        changed_.notify_all();
    };

    auto handle = [&](xcb_generic_event_t* event) {
        // The top bit marks events that another client sent with SendEvent; without it they are
        // handled like the server's own.
        switch (event->response_type & 0x7F) {
            case 0:
                // An error: most likely a requestor that went away meanwhile.
                break;
            case XCB_SELECTION_REQUEST:
                serve(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                break;
            case XCB_SELECTION_CLEAR: {
                const auto& clear = *reinterpret_cast<xcb_selection_clear_event_t*>(event);
                if (clear.owner != window_ || clear.selection != x.atom(clipboard)) break;
                std::lock_guard<std::mutex> lock(mutex_);
                // A clear from before the latest taking is stale.
                if (clear.time != XCB_CURRENT_TIME && clear.time < x.since) break;
                owned_ = false;
                offered_.reset();
                changed_.notify_all();
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto& change = *reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (change.window == window_) {
                    if (change.atom != x.atom(stamp) || change.state != XCB_PROPERTY_NEW_VALUE)
                        break;
                    bool waiting;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        // The stamp counts only for an offer that has asked and has no answer yet.
                        waiting = pending_ && pending_->asked && !pending_->done;
                    }
                    if (waiting) take(change.time);
                } else if (change.state == XCB_PROPERTY_DELETE) {
                    // A requestor deletes the property to say it has taken the chunk. Our own
                    // writes there report a new value, not a deletion, and are passed over.
                    continue_transfer(change.window, change.atom);
                }
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto& gone = *reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                // Frees the data held for a requestor that will never take it. Its event mask went
                // with the window.
                x.transfers.erase(std::remove_if(x.transfers.begin(), x.transfers.end(),
                                                 [&](const Connection::Transfer& t) {
                                                     return t.requestor == gone.window;
                                                 }),
                                  x.transfers.end());
                break;
            }
            default:
                break;
        }
    };

    const int fd = xcb_get_file_descriptor(c);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (quit_) break;
            if (pending_ && !pending_->asked) {
                // A zero-length append changes nothing but brings the server's time.
                xcb_change_property(c, XCB_PROP_MODE_APPEND, window_, x.atom(stamp),
                                    XCB_ATOM_INTEGER, 32, 0, nullptr);
                pending_->asked = true;
            }
        }
        // Requests sit in xcb's buffer until flushed; without this the thread could sleep in poll
        // with its question unsent.
        xcb_flush(c);
        // Emptied completely before poll, since events that xcb has already read from the socket
        // no longer make the descriptor readable.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            handle(event);
            free(event);
            xcb_flush(c);
        }
        // An xcb connection never recovers from an error, so the thread stays in the loop below
        // until quit_. It returns from there directly, as no server is left to say goodbye to.
        if (xcb_connection_has_error(c)) {
            std::unique_lock<std::mutex> lock(mutex_);
            owned_ = false;
            offered_.reset();
            // Offers now and later fail at once.
            for (;;) {
                if (pending_ && !pending_->done) {
                    pending_->done = true;
                    pending_->taken = false;
                }
                changed_.notify_all();
                if (quit_) return;
                // Testing done as well keeps an offer that is answered but not yet cleared by its
                // caller from waking the thread again.
                changed_.wait(lock, [&] { return quit_ || (pending_ && !pending_->done); });
            }
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        // An interrupted poll leaves nothing usable in revents, so the loop starts over.
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            // Resets the counter to zero; otherwise poll would return at once forever. A wake
            // between the check of pending_ and the poll is not lost, because the counter keeps
            // it.
            [[maybe_unused]] const ssize_t got = read(wake_fd_, &count, sizeof count);
        }
    }

    // Leaving: the selection goes back to nobody, the window with it.
    bool owned;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Remembered before it is cleared: the selection is given back only if it was ours.
        owned = owned_;
        owned_ = false;
        offered_.reset();
        changed_.notify_all();
    }
    // Dated with the time we took it, so the server ignores the request if another program has
    // taken the selection since.
    if (owned) xcb_set_selection_owner(c, XCB_WINDOW_NONE, x.atom(clipboard), x.since);
    xcb_destroy_window(c, window_);
    // A round trip: both requests have reached the server before the connection closes.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace vxp
