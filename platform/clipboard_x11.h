#pragma once
// The program's side of the X11 CLIPBOARD selection: an owner with its own
// connection to the display and a small unmapped window, served by a thread of
// its own so that other programs can paste while the GUI thread is busy (a page
// render, a modal loop). It offers TARGETS and TIMESTAMP, image/png for a
// bitmap, and UTF8_STRING, text/plain;charset=utf-8 and STRING (Latin-1) for a
// text, for as long as it owns the selection; data larger than a property
// chunk goes by the INCR protocol. When another client takes the selection the
// offer is dropped and nothing more is served.
//
// The connection is XCB's rather than Xlib's: a failed request to a requestor
// that has gone away comes back as an error event on this connection instead
// of reaching Xlib's process-wide error handler, whose default ends the program.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vxp {

// What the program puts on the selection.
struct ClipboardOffer {
    std::optional<std::string> text;  // UTF-8
    std::optional<std::string> png;   // a whole PNG file

    bool empty() const { return !text && !png; }
};

class X11SelectionOwner {
public:
    // Property chunks of INCR transfers; data above this size goes by INCR.
    static constexpr std::size_t default_chunk = 256 * 1024;

    // Connects to the display (null: $DISPLAY); null when that fails. chunk is
    // limited to what one request may carry.
    static std::unique_ptr<X11SelectionOwner> connect(const char* display_name = nullptr,
                                                      std::size_t chunk = default_chunk);
    X11SelectionOwner(const X11SelectionOwner&) = delete;
    X11SelectionOwner& operator=(const X11SelectionOwner&) = delete;
    // Gives up the selection when it holds it, ends the thread and closes the
    // connection.
    ~X11SelectionOwner();

    // Takes the selection (again) with the offer in place of the previous one.
    // Answers once the server has made this window the owner; false when it did
    // not (the connection broke, or another client was given it at once).
    bool offer(ClipboardOffer offer);
    // As last heard: a loss the thread has not read yet is not seen.
    bool owns() const;
    // Asks the server: sees a loss at once (and records it).
    bool owns_now();
    // What is on offer, shared; null when the selection is not ours.
    std::shared_ptr<const ClipboardOffer> current() const;
    // Waits until the selection is no longer ours, at most the limit (a test's
    // guard against a hang); whether it was lost.
    bool wait_until_lost(std::chrono::milliseconds limit) const;
    // The serving window, and the requests answered with data so far (tests).
    std::uint32_t window() const { return window_; }
    long long requests_served() const;
    std::size_t chunk_size() const { return chunk_; }

private:
    struct Connection;
    struct Pending;

    X11SelectionOwner() = default;
    void run();
    void wake();

    std::unique_ptr<Connection> x_;
    std::uint32_t window_ = 0;
    std::size_t chunk_ = default_chunk;
    int wake_fd_ = -1;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Shared with the thread under the mutex.
    std::shared_ptr<const ClipboardOffer> offered_;
    bool owned_ = false;
    bool quit_ = false;
    std::unique_ptr<Pending> pending_;
    long long requests_served_ = 0;
};

}  // namespace vxp
