/*
 * Any thread may post to the one queue; the GUI thread takes from it, getting posted messages
 * first, then a pending quit, then paint messages made on demand. Each post adds to a counter and
 * wakes the GUI thread, through a condition variable or the native back end. Key state follows the
 * messages as they are removed, so translate_message sees the keyboard as it was at that point in
 * the input. Dropped file lists live in a table with its own lock and are freed when the receiver
 * finishes them or their message is purged.
 */
#include "platform/message_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/window_internal.h"

namespace vxp {

namespace {

// The mutex guards everything except the paint list, which is searched and extended on the GUI
// thread without it.
struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<Message> messages;
    // A flag rather than a queued message, so quit comes after matching posted messages. Several
    // requests merge into one, and the last exit code wins.
    bool quit_pending = false;
    int quit_code = 0;
    bool gui_waiting = false;         // a native wait is in progress: posts must wake it
    // Lets a waiter tell new posts from messages that its filter left in the queue, which the
    // queue's length could not show.
    std::uint64_t posts = 0;          // messages and quit requests ever posted
    std::vector<WindowHandle> paint;  // windows that asked for paint, oldest first
};

Queue& queue() {
    static Queue* q = new Queue;  // posts from late static destructors still find it
    return *q;
}

std::atomic<std::thread::id> gui_thread{};

struct Drop {
    WindowHandle target;
    Point point;
    std::vector<std::string> files;
};

struct Drops {
    std::mutex mutex;
    std::map<DropHandle, Drop> open;
    // Handles count up from 1 and are not reused after a release.
    DropHandle next = 1;
};

// Never destroyed, like the queue, so drops can still be released during static destruction.
Drops& drops() {
    static Drops* d = new Drops;
    return *d;
}

// The top bit of an entry means the key is down; the lowest bit flips with each fresh press, which
// is how Caps Lock is read.
struct KeyState {
    std::int16_t keys[256] = {};
};

KeyState& key_state() {
    static KeyState state;
    return state;
}

// Written under the queue lock, which posting threads hold when they read it. The GUI thread reads
// it without the lock, so it must not be replaced from another thread while the message loop runs.
detail::NativeBackend* current_backend = nullptr;

std::atomic<WaitHook> wait_hook{nullptr};

// Runs with the queue lock held by the caller, so a hook must not post, peek or count messages:
// the mutex is not recursive.
void announce_wait(int timeout_ms) {
    if (WaitHook hook = wait_hook.load()) hook(timeout_ms);
}

// A range of 0 to 0 means no filter; otherwise both ends are included.
bool in_range(std::uint32_t code, std::uint32_t first, std::uint32_t last) {
    if (first == 0 && last == 0) return true;
    return code >= first && code <= last;
}

void track_input(const Message& m) {
    std::int16_t* keys = key_state().keys;
    auto press = [keys](unsigned key) {
        key &= 0xFF;
        // The top bit is the sign, so a negative entry is a held key.
        bool was_down = keys[key] < 0;
        std::uint16_t v = static_cast<std::uint16_t>(keys[key]);
        v |= 0x8000u;
        // Auto-repeat must not flip the toggle bit. From 0, a press gives 0x8001, a repeat leaves
        // it, the release gives 0x0001, and the next press gives 0x8000.
        if (!was_down) v ^= 0x0001u;
        keys[key] = static_cast<std::int16_t>(v);
    };
    auto release = [keys](unsigned key) {
        key &= 0xFF;
        keys[key] = static_cast<std::int16_t>(static_cast<std::uint16_t>(keys[key]) & 0x0001u);
    };
    switch (m.code) {
        case msg::key_down:
        case msg::sys_key_down:
            press(static_cast<unsigned>(m.wparam));
            break;
        case msg::key_up:
        case msg::sys_key_up:
            release(static_cast<unsigned>(m.wparam));
            break;
        case msg::left_down:
        case msg::left_double:
            press(vk::left_button);
            break;
        case msg::left_up:
            release(vk::left_button);
            break;
        case msg::right_down:
        case msg::right_double:
            press(vk::right_button);
            break;
        case msg::right_up:
            release(vk::right_button);
            break;
        case msg::middle_down:
        case msg::middle_double:
            press(vk::middle_button);
            break;
        case msg::middle_up:
            release(vk::middle_button);
            break;
        default:
            break;
    }
}

bool key_down_now(unsigned key) {
    return key_state().keys[key & 0xFF] < 0;
}

// Called after the queue lock is released, so the queue and drop locks are never held together.
void release_drops_of(const std::deque<Message>& removed) {
    for (const Message& m : removed) {
        if (m.code == msg::drop_files) detail::release_drop(static_cast<DropHandle>(m.wparam));
    }
}

// The paint message for a window that needs it, when the filter admits one.
bool find_paint(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last) {
    if (!in_range(msg::paint, first, last)) return false;
    auto& pending = queue().paint;
    for (auto it = pending.begin(); it != pending.end();) {
        detail::WindowRecord* r = detail::find_window(*it);
        // Entries are cleared out here and not at the time of painting: a destroyed window or one
        // already painted is dropped when the search meets it.
        if (r == nullptr || !r->needs_paint) {
            it = pending.erase(it);
            continue;
        }
        // A hidden window is passed over but stays listed, so its paint comes due once it is
        // shown.
        if ((!window || *it == window) && is_window_visible(*it)) {
            // The entry stays in the list even when the caller asked for removal. The same paint
            // message therefore returns until the window's needs_paint is cleared.
            out = Message{};
            out.window = *it;
            out.code = msg::paint;
            out.time = milliseconds();
            return true;
        }
        ++it;
    }
    return false;
}

bool take(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last, bool remove) {
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
            // A null window admits everything. With a window given, messages for other windows and
            // those without one stay queued in their order.
            if (window && it->window != window) continue;
            if (!in_range(it->code, first, last)) continue;
            out = *it;
            if (remove) q.messages.erase(it);
            // Only removal moves the key state, so looking at a key message without taking it
            // changes nothing.
            if (remove) track_input(out);
            return true;
        }
        // Quit belongs to no window, so a call that filters on one never receives it.
        if (q.quit_pending && !window && in_range(msg::quit, first, last)) {
            out = Message{};
            out.code = msg::quit;
            out.wparam = static_cast<WParam>(q.quit_code);
            out.time = milliseconds();
            if (remove) q.quit_pending = false;
            return true;
        }
    }
    // Reached with the lock released and only when nothing posted matched, which gives paint the
    // lowest priority.
    return find_paint(out, window, first, last);
}

// Ends a native wait in progress. Under the queue lock, so that the back end
// cannot be taken away meanwhile (its wake-up never takes the queue lock).
void wake_native_wait_locked(Queue& q) {
    // The caller must hold the queue lock.
    if (q.gui_waiting && current_backend != nullptr) current_backend->wake();
}

bool anything_waiting_locked(Queue& q) {
    return !q.messages.empty() || q.quit_pending;
}

// The message is thrown away; only whether one is due matters.
bool paint_waiting() {
    Message m;
    return find_paint(m, null_window, 0, 0);
}

// Waits in the native back end with the queue unlocked; posts made meanwhile
// wake it.
void native_wait(Queue& q, std::unique_lock<std::mutex>& lock, int timeout_ms) {
    // Set before unlocking, so a post that slips in between the unlock and the wait still calls
    // wake.
    q.gui_waiting = true;
    lock.unlock();
    current_backend->wait(timeout_ms);
    lock.lock();
    q.gui_waiting = false;
}

std::uint64_t posts_so_far() {
    std::lock_guard<std::mutex> lock(queue().mutex);
    return queue().posts;
}

// Blocks until something is posted after `seen` posts, or until a native wait
// ends (its events may have made paint due without posting anything). Unlike
// wait_message, messages already waiting do not end it: they are the ones a
// filter left.
void wait_for_post(std::uint64_t seen) {
    Queue& q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    // A post made since `seen` was read returns at once. Without this check, one arriving between
    // the caller's last look and this lock would be slept through.
    if (q.posts != seen) return;
    announce_wait(-1);
    if (current_backend != nullptr) {
        // May return with nothing posted; get_message then simply looks again.
        native_wait(q, lock, -1);
        return;
    }
    q.posted.wait(lock, [&q, seen] { return q.posts != seen; });
}

}  // namespace

namespace detail {

NativeBackend* native_backend() {
    return current_backend;
}
void set_native_backend(NativeBackend* backend) {
    // Posters wake the back end under the queue lock: once this returns, none
    // is inside the old one's wake-up any more.
    std::lock_guard<std::mutex> lock(queue().mutex);
    current_backend = backend;
}

bool post_message_at(WindowHandle window, std::uint32_t code, WParam wparam, LParam lparam,
                     std::uint32_t time, Point point, std::uint32_t flags) {
    Queue& q = queue();
    {
        // The handle is checked under the queue lock so that a destroy, which
        // purges after freeing the slot, cannot miss a message posted meanwhile.
        std::lock_guard<std::mutex> lock(q.mutex);
        // A null window is accepted and makes a message that dispatch_message ignores.
        if (window && !is_window(window)) {
            set_last_error(error::invalid_window_handle);
            return false;
        }
        Message m;
        m.window = window;
        m.code = code;
        m.wparam = wparam;
        m.lparam = lparam;
        m.time = time;
        m.point = point;
        m.flags = flags;
        q.messages.push_back(m);
        ++q.posts;
        wake_native_wait_locked(q);
    }
    // Notified after unlocking, so the woken thread does not run straight into a held mutex.
    q.posted.notify_all();
    return true;
}

// Searches backwards for the window's newest key press still in the queue and flags it, so
// translate_message adds no character of its own. False means that press is already flagged or
// none is queued any more.
bool mark_characters_follow(WindowHandle window) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    for (auto it = q.messages.rbegin(); it != q.messages.rend(); ++it) {
        if (it->window != window) continue;
        if (it->code == msg::key_down || it->code == msg::sys_key_down) {
            if ((it->flags & message_flag::characters_follow) != 0) return false;
            it->flags |= message_flag::characters_follow;
            return true;
        }
    }
    return false;
}

void purge_window_messages(WindowHandle window) {
    Queue& q = queue();
    std::deque<Message> removed;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Stable, so the messages of other windows keep their order.
        auto keep =
            std::stable_partition(q.messages.begin(), q.messages.end(),
                                  [window](const Message& m) { return m.window != window; });
        removed.assign(keep, q.messages.end());
        q.messages.erase(keep, q.messages.end());
    }
    release_drops_of(removed);
}

// The post counter keeps running, since a waiter may be comparing it with an earlier reading.
void reset_queue() {
    Queue& q = queue();
    std::deque<Message> removed;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        removed.swap(q.messages);
        q.quit_pending = false;
        q.quit_code = 0;
        q.paint.clear();
    }
    release_drops_of(removed);
}

void forget_gui_thread() {
    gui_thread.store(std::thread::id{});
}

void note_paint_needed(WindowHandle window) {
    // A window may be listed twice; once it is painted, find_paint discards each entry it meets.
    queue().paint.push_back(window);
    // Only the GUI thread marks paint, so no wake-up is needed.
}

void release_drop(DropHandle drop) {
    std::lock_guard<std::mutex> lock(drops().mutex);
    // Releasing an unknown or already released handle does nothing.
    drops().open.erase(drop);
}

void reset_drops() {
    std::lock_guard<std::mutex> lock(drops().mutex);
    // The handle counter is left alone, so a handle from before the reset does not name a later
    // drop.
    drops().open.clear();
}

void reset_key_state() {
    key_state() = KeyState{};
}

DropHandle open_drop(WindowHandle target, Point point, const std::vector<std::string>& files) {
    std::lock_guard<std::mutex> lock(drops().mutex);
    DropHandle id = drops().next++;
    drops().open.emplace(id, Drop{target, point, files});
    return id;
}

}  // namespace detail

// ---- threads

bool claim_gui_thread() {
    std::thread::id none{};
    std::thread::id self = std::this_thread::get_id();
    // The first thread to call becomes the GUI thread. On failure the exchange stores the current
    // owner in `none`, so the comparison below is true when this thread had claimed it earlier.
    if (gui_thread.compare_exchange_strong(none, self)) return true;
    return none == self;
}

bool is_gui_thread() {
    return gui_thread.load() == std::this_thread::get_id();
}

// ---- posting

bool post_message(WindowHandle window, std::uint32_t code, WParam wparam, LParam lparam) {
    // Messages posted this way carry the point 0,0, not the pointer's position.
    return detail::post_message_at(window, code, wparam, lparam, milliseconds(), Point{}, 0);
}

void post_quit_message(int exit_code) {
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.quit_pending = true;
        q.quit_code = exit_code;
        ++q.posts;
        wake_native_wait_locked(q);
    }
    q.posted.notify_all();
}

// ---- taking

WaitHook set_wait_hook(WaitHook hook) {
    return wait_hook.exchange(hook);
}

bool peek_message(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                  unsigned remove) {
    if (!claim_gui_thread()) return false;
    // Pumped before looking, so events posted by the back end can be returned by this same call.
    // The queue must be unlocked here, as posting takes its lock.
    if (current_backend != nullptr) current_backend->pump();
    return take(out, window, first, last, (remove & pm::remove) != 0);
}

bool wait_message(std::optional<std::uint32_t> timeout_ms) {
    if (!claim_gui_thread()) {
        set_last_error(error::not_gui_thread);
        return false;
    }
    using clock = std::chrono::steady_clock;
    // Fixed once, so waking without a message does not restart the timeout: of 100 ms, a wake
    // after 30 leaves 70. Without a timeout the value is not used.
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms.value_or(0));
    Queue& q = queue();
    for (;;) {
        if (current_backend != nullptr) current_backend->pump();
        if (paint_waiting()) return true;
        std::unique_lock<std::mutex> lock(q.mutex);
        if (anything_waiting_locked(q)) return true;
        int remaining = -1;
        if (timeout_ms) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
            // Tested after the checks above, so a timeout of 0 polls once. The cast drops
            // fractions, and less than a whole millisecond left counts as expired.
            if (left.count() <= 0) return false;
            remaining = static_cast<int>(left.count());
        }
        // The hook is told the full timeout on each round, not the time remaining.
        announce_wait(timeout_ms ? static_cast<int>(*timeout_ms) : -1);
        if (current_backend != nullptr) {
            // Proves nothing by itself; the loop pumps and checks again.
            native_wait(q, lock, remaining);
        } else if (remaining < 0) {
            q.posted.wait(lock, [&q] { return anything_waiting_locked(q); });
        } else {
            q.posted.wait_until(lock, deadline, [&q] { return anything_waiting_locked(q); });
        }
    }
}

// Returns 1 for a message, 0 for quit and -1 for an error, so a loop that only tests for nonzero
// would go on after an error.
int get_message(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last) {
    if (!claim_gui_thread()) {
        set_last_error(error::not_gui_thread);
        return -1;
    }
    if (window && !is_window(window)) {
        set_last_error(error::invalid_window_handle);
        return -1;
    }
    for (;;) {
        // Read before looking: a post that arrives after the look then differs from `seen`, and
        // wait_for_post returns at once.
        std::uint64_t seen = posts_so_far();
        if (peek_message(out, window, first, last, pm::remove))
            return out.code == msg::quit ? 0 : 1;
        // The pump inside peek_message may have led to the window's destruction, after which no
        // message for it could end the wait.
        if (window && !is_window(window)) {
            set_last_error(error::invalid_window_handle);
            return -1;
        }
        wait_for_post(seen);
    }
}

std::size_t queued_message_count() {
    std::lock_guard<std::mutex> lock(queue().mutex);
    // A pending quit and due paints are not counted.
    return queue().messages.size();
}

// ---- translation and dispatch

unsigned key_to_character(unsigned virtual_key, bool shift, bool control, bool caps_lock) {
    unsigned k = virtual_key & 0xFF;
    if (k >= vk::letter_a && k <= vk::letter_a + 25) {
        // Ctrl with a letter gives its place in the alphabet: A gives 1, C gives 3.
        if (control) return k - vk::letter_a + 1;
        // Shift and Caps Lock cancel each other, for letters only.
        bool upper = shift != caps_lock;
        return upper ? k : k + ('a' - 'A');
    }
    switch (k) {
        case vk::back:
            return control ? 0x7F : 0x08;
        case vk::tab:
            return control ? 0 : 0x09;
        case vk::enter:
            return control ? 0x0A : 0x0D;
        case vk::escape:
            return 0x1B;
        case vk::space:
            return 0x20;
        default:
            break;
    }
    // Handled ahead of the Ctrl table; Shift makes no difference to these keys.
    if (k >= vk::numpad_0 && k <= vk::numpad_0 + 9) return control ? 0 : '0' + (k - vk::numpad_0);
    if (control) {
        switch (k) {
            case vk::left_bracket:
                return 0x1B;
            case vk::backslash:
                return 0x1C;
            case vk::right_bracket:
                return 0x1D;
            default:
                return 0;
        }
    }
    if (k >= vk::digit_0 && k <= vk::digit_0 + 9) {
        static const char shifted[] = ")!@#$%^&*(";
        // The string is indexed by digit, so Shift with 2 gives '@'. Unshifted, the key code
        // itself is the character.
        return shift ? static_cast<unsigned char>(shifted[k - vk::digit_0]) : k;
    }
    struct Pair {
        unsigned key;
        char plain, shifted;
    };
    static const Pair punctuation[] = {
        {vk::semicolon, ';', ':'},     {vk::plus, '=', '+'},         {vk::comma, ',', '<'},
        {vk::minus, '-', '_'},         {vk::period, '.', '>'},       {vk::slash, '/', '?'},
        {vk::grave, '`', '~'},         {vk::left_bracket, '[', '{'}, {vk::backslash, '\\', '|'},
        {vk::right_bracket, ']', '}'}, {vk::quote, '\'', '"'},       {vk::multiply, '*', '*'},
        {vk::add, '+', '+'},           {vk::subtract, '-', '-'},     {vk::decimal, '.', '.'},
        {vk::divide, '/', '/'},
    };
    for (const Pair& p : punctuation) {
        if (p.key == k) return static_cast<unsigned char>(shift ? p.shifted : p.plain);
    }
    // Zero tells the caller that the key has no character.
    return 0;
}

// True means the message was a key message, whether or not a character came of it.
bool translate_message(const Message& message) {
    bool system = message.code == msg::sys_key_down;
    if (message.code == msg::key_up || message.code == msg::sys_key_up) return true;
    if (message.code != msg::key_down && !system) return false;
    if ((message.flags & message_flag::characters_follow) != 0) return true;
    // This is the state after the last removed message, so translate a key before taking the next
    // one or the modifiers may no longer match.
    bool control = key_down_now(vk::control);
    bool alt = key_down_now(vk::alt);
    if (control && alt) return true;  // AltGr combinations give nothing on this layout
    bool caps = (key_state().keys[vk::caps_lock] & 1) != 0;
    unsigned c = key_to_character(static_cast<unsigned>(message.wparam), key_down_now(vk::shift),
                                  control, caps);
    if (c == 0) return true;
    Message m;
    m.window = message.window;
    m.code = system ? msg::sys_char : msg::character;
    m.wparam = c;
    m.lparam = message.lparam;
    m.time = message.time;
    m.point = message.point;
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // The window may have been destroyed since the key message was taken; the character is
        // then dropped.
        if (m.window && !is_window(m.window)) return true;
        q.messages.push_front(m);  // the character comes next, before later input
        ++q.posts;
    }
    q.posted.notify_all();
    return true;
}

LResult dispatch_message(const Message& message) {
    if (!message.window) return 0;
    // A message can outlive its window between being taken and being dispatched.
    if (!is_window(message.window)) {
        set_last_error(error::invalid_window_handle);
        return 0;
    }
    return send_message(message.window, message.code, message.wparam, message.lparam);
}

std::int16_t get_key_state(unsigned virtual_key) {
    // Reflects the messages taken so far, unlike input_key_down, which already counts input still
    // in the queue.
    return key_state().keys[virtual_key & 0xFF];
}

// ---- dropped files

unsigned drop_query_count(DropHandle drop) {
    std::lock_guard<std::mutex> lock(drops().mutex);
    auto it = drops().open.find(drop);
    // An unknown handle counts as no files and sets no error, unlike drop_query_file.
    return it == drops().open.end() ? 0 : static_cast<unsigned>(it->second.files.size());
}

unsigned drop_query_file(DropHandle drop, unsigned index, char* buffer, unsigned capacity) {
    std::lock_guard<std::mutex> lock(drops().mutex);
    auto it = drops().open.find(drop);
    if (it == drops().open.end() || index >= it->second.files.size()) {
        set_last_error(error::invalid_handle);
        return 0;
    }
    const std::string& name = it->second.files[index];
    // Without a buffer the full length is returned, not counting the terminator, so the caller
    // needs one byte more.
    if (buffer == nullptr || capacity == 0) return static_cast<unsigned>(name.size());
    // Long names are cut to fit: "a.txt" with a capacity of 4 is stored as "a.t" and 3 is
    // returned. Capacity 0 has already been handled, so the subtraction cannot wrap.
    std::size_t n = std::min<std::size_t>(name.size(), capacity - 1);
    name.copy(buffer, n);
    // std::string::copy writes no terminator.
    buffer[n] = '\0';
    return static_cast<unsigned>(n);
}

bool drop_query_point(DropHandle drop, Point& point) {
    // Both values are copied out so that the window is queried without the drop lock.
    WindowHandle target;
    {
        std::lock_guard<std::mutex> lock(drops().mutex);
        auto it = drops().open.find(drop);
        if (it == drops().open.end()) {
            set_last_error(error::invalid_handle);
            return false;
        }
        point = it->second.point;
        target = it->second.target;
    }
    Rect client;
    if (!get_client_rect(target, client)) return false;
    // False can also mean the point lies outside the client area; `point` is filled in all the
    // same. The right and bottom edges are exclusive: in a client 200 wide, x = 199 is inside and
    // 200 is not.
    return point.x >= 0 && point.y >= 0 && point.x < client.right && point.y < client.bottom;
}

void drop_finish(DropHandle drop) {
    // The receiver of msg::drop_files has to call this when done; once the message is taken,
    // purging the queue no longer frees the list.
    detail::release_drop(drop);
}

}  // namespace vxp
