#pragma once
// The file core: an open file with a hidden window for its notifications, a queue
// of read and write requests served at once on the caller's thread, and a mutex
// that guards the serving. Files open only while the one file system object
// exists.

#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/object.h"
#include "foundation/string.h"
#include "platform/file_system.h"
#include "windows/window_class.h"
#include "windows/window_core.h"

class zFileAttributes;

// The longest file name an open accepts.
inline constexpr zUInt32 z_max_file_name = 260;

class zFileSettings : public zObjectBase {
public:
    static constexpr int class_id = 50;
    static constexpr int open_existing = 2;

    zFileSettings() = default;
    zFileSettings(int read_access, int write_access, int mode)
        : read(read_access), write(write_access), open_mode(mode) {}
    zFileSettings(const zFileSettings&) = default;
    zFileSettings& operator=(const zFileSettings&) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    int read = 1;
    int write = 1;
    // 2: the file must exist; anything else creates it (and its directories).
    int open_mode = 0;
};

class zFileSystem : public zObjectBase {
public:
    static constexpr int class_id = 49;

    // Registers the class of the hidden file windows and counts the instance.
    explicit zFileSystem(zInstance instance);
    zFileSystem(const zFileSystem&) = delete;
    zFileSystem& operator=(const zFileSystem&) = delete;
    ~zFileSystem() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

private:
    struct Plain {};
    explicit zFileSystem(Plain) : counted_(false) {}

    bool counted_;
};

// Null while no file system exists.
zWindowClass* get_file_window_class();

// A mutex re-entrant for its owning thread. Named mutexes with the same name are
// one mutex within the process; copies share the handle.
class zMutex : public zObjectBase {
public:
    static constexpr int class_id = 324;

    // Creates an unnamed mutex.
    zMutex();
    explicit zMutex(const char* name);
    zMutex(const zMutex& other);
    zMutex& operator=(const zMutex&) = delete;
    ~zMutex() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // True when taken (again, by its owner); false when another thread holds it.
    bool try_lock();
    void unlock();

    const char* get_name() const { return name_; }
    bool has_handle() const { return handle_ != nullptr; }

    struct State;

private:
    void create();

    char* name_ = nullptr;
    State* handle_ = nullptr;
};

// A doubly linked list that does not own its items.
class zLinkedList : public zObjectBase {
public:
    static constexpr int class_id = 44;

    struct Node {
        Node* next;
        Node* previous;
        void* item;
    };

    zLinkedList() = default;
    // A copy has its own nodes for the same items.
    zLinkedList(const zLinkedList& other);
    zLinkedList& operator=(const zLinkedList&) = delete;
    ~zLinkedList() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // zLinkedListEx 0 when no node can be made.
    void append(void* item);
    // Answers the node after the removed one.
    Node* remove(Node* node);

    Node* first() const { return first_; }
    Node* last() const { return last_; }
    zUInt32 count() const { return count_; }

private:
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    zUInt32 count_ = 0;
};

// One queued transfer.
struct zFileRequest {
    void* buffer = nullptr;
    int length = 0;
    int offset = 0;
    int kind = 0;  // 1 write, 0 read
    vxp::WindowHandle window;
    int message = 0;
};

class zFileCore : public zWindowCore {
public:
    static constexpr int class_id = 48;

    // Creates the hidden window, then opens the file (see direct_open).
    zFileCore(const zString& file_name, const zFileSettings& settings,
              const zFileAttributes& attributes);
    zFileCore(const zFileCore&) = delete;
    zFileCore& operator=(const zFileCore&) = delete;
    // Flushes and closes the file; a failure is reported, not thrown.
    ~zFileCore() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;
    // Serves the request queue on msg::file_queue.
    int dispatch_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                         vxp::LResult& result) override;

    // Opens (or, unless open mode 2 or no write access, creates) the file.
    vxp::fs::FileHandle direct_open(const zString& file_name, const zFileSettings& settings,
                                    const zFileAttributes& attributes);
    void direct_read(void* buffer, int length);
    void direct_write(const void* buffer, int length);
    void seek(int offset);
    void write_at(const void* buffer, int length, int offset);
    zUInt32 get_size() const { return size_; }

    // Requests, served before they return. The target window, when given,
    // receives the message once the transfer is done.
    void write(void* buffer, int length, int offset, zWindowCore* target, int message);
    void read(void* buffer, int length, int offset, zWindowCore* target, int message);

    // Replaces the whole contents at once: a new file is written beside the old
    // one and renamed over it, so a failure (thrown) leaves the old contents in
    // place. Once the new contents are in place the object reads and writes them;
    // a directory that could not be synced then is reported as a warning.
    void replace_contents(const void* data, zUInt32 size);

    const zString& get_file_name() const { return file_name_; }
    vxp::fs::FileHandle get_handle() const { return handle_; }
    zUInt32 queued_requests() const;

private:
    void push_request(const zFileRequest& request);
    // False on an empty queue.
    bool first_request(zFileRequest& request) const;
    // zSimpleEx "Attempt to read a file request ..." on an empty queue.
    zFileRequest read_first_request() const;
    void pop_request();
    void serve_queue();
    void close();
    [[noreturn]] void fail(const char* context, int error_number) const;

    zString file_name_;
    vxp::fs::FileHandle handle_ = vxp::fs::invalid_file;
    zLinkedList queue_;
    mutable std::mutex queue_lock_;
    zMutex mutex_;
    zUInt32 size_ = 0;
    std::uint64_t position_ = 0;
    bool writable_ = false;
};
