/*
 * Carries out file reads and writes as queued requests, and holds the shared window class, the
 * mutex and the linked list this needs. A zFileSystem has to exist first, because opening a file
 * fails without its window class. read and write put a record on the queue and call serve_queue,
 * which takes the mutex, moves the bytes at the record's offset, removes the record and notifies
 * its window. A short lock protects the queue while records are added or taken off; the mutex
 * covers the transfer. replace_contents and write_at go to the file directly, without a record.
 */
#include "system/file_core.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <thread>

#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/exceptions.h"
#include "platform/message_queue.h"
#include "system/file.h"
#include "system/path.h"

VX_REGISTER_CLASS(50, 3);
VX_REGISTER_CLASS(49, 3);
VX_REGISTER_CLASS(48, 21);
VX_REGISTER_CLASS(324, 3);

namespace {

// Made by the first counted zFileSystem and deleted with the last one; null outside that time,
// which direct_open checks.
zWindowClass* file_window_class = nullptr;
int file_system_count = 0;

// The error number is taken by the caller before the context text is built.
[[noreturn]] void fail_open(const zString& name, int error_number) {
    zString context = zString("zFileCore::direct_open(") + name + zString(") ");
    throw zSimpleEx(file_error_text(context, error_number), 3);
}

}  // namespace

// ---- zFileSettings

zString zFileSettings::get_class_name() const {
    return zString("zFileSettings");
}

zObjectBase* zFileSettings::new_instance(int copy) const {
    zFileSettings* made =
        copy == 1 ? new (std::nothrow) zFileSettings(*this) : new (std::nothrow) zFileSettings();
    if (made == nullptr) throw_new_instance_not_allocated("zFileSettings");
    return made;
}

// ---- zFileSystem

zFileSystem::zFileSystem(zInstance instance) : counted_(true) {
    // Only the first system makes the class, so the instance given to later ones is not used. The
    // count goes up last: if making the class throws, nothing has been counted.
    if (file_window_class == nullptr) {
        zWindowClassDescription description;
        description.instance = instance;
        description.icon_id = vxp::res::icon_application;
        description.cursor = vxp::res::cursor_arrow;
        description.style = vxp::cs::hredraw | vxp::cs::vredraw | vxp::cs::double_clicks;
        description.background = 6;
        file_window_class = new zWindowClass(description);
    }
    ++file_system_count;
}

zFileSystem::~zFileSystem() {
    // Only objects that raised the count may lower it; otherwise the class would go while others
    // still use it. With two counted systems, the first to end leaves 1 and the second deletes the
    // class.
    if (!counted_) return;
    if (--file_system_count == 0) {
        delete file_window_class;
        file_window_class = nullptr;
    }
}

zString zFileSystem::get_class_name() const {
    return zString("zFileSystem");
}

zObjectBase* zFileSystem::new_instance(int copy) const {
    zFileSystem* made = copy == 1 ? new (std::nothrow) zFileSystem(Plain{}) : nullptr;
    if (made == nullptr) throw_new_instance_not_allocated("zFileSystem");
    return made;
}

zWindowClass* get_file_window_class() {
    return file_window_class;
}

// ---- zMutex

// The mutex itself, shared by copies and by mutexes of the same name.
struct zMutex::State {
    // Guards owner and depth, and is held just while they are looked at or changed. Who has the
    // zMutex is told by those two fields, not by this lock.
    std::mutex guard;
    std::thread::id owner;
    unsigned depth = 0;
    unsigned references = 1;
    std::string name;
};

namespace {

std::mutex& named_mutexes_lock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, zMutex::State*>& named_mutexes() {
    static std::map<std::string, zMutex::State*> table;
    return table;
}

void release_state(zMutex::State* state) {
    // Count, table entry and state change under one lock. Otherwise create could find the name
    // after the count reached zero and hand out a state about to be deleted.
    std::lock_guard<std::mutex> lock(named_mutexes_lock());
    if (--state->references != 0) return;
    if (!state->name.empty()) named_mutexes().erase(state->name);
    delete state;
}

}  // namespace

zMutex::zMutex() {
    create();
}

zMutex::zMutex(const char* name) {
    if (name != nullptr) {
        name_ = new char[std::strlen(name) + 1];
        std::strcpy(name_, name);
    }
    create();
}

zMutex::zMutex(const zMutex& other) : zObjectBase(other) {
    if (other.name_ != nullptr) {
        name_ = new char[std::strlen(other.name_) + 1];
        std::strcpy(name_, other.name_);
    }
    // The copy shares the state, so owner and depth are common to both: what one locks, the other
    // can unlock in the same thread.
    if (other.handle_ != nullptr) {
        std::lock_guard<std::mutex> lock(named_mutexes_lock());
        ++other.handle_->references;
        handle_ = other.handle_;
    }
}

zMutex::~zMutex() {
    if (handle_ != nullptr) release_state(handle_);
    delete[] name_;
}

void zMutex::create() {
    // Looking up and entering the name happen under one lock, so two threads making the same name
    // at once end with one state.
    std::lock_guard<std::mutex> lock(named_mutexes_lock());
    if (name_ != nullptr) {
        auto found = named_mutexes().find(name_);
        if (found != named_mutexes().end()) {
            ++found->second->references;
            handle_ = found->second;
            return;
        }
    }
    handle_ = new (std::nothrow) State;
    if (handle_ == nullptr)
        throw zSimpleEx(zString(256, "zMutex::create_mutex - windows error code %lu",
                                static_cast<unsigned long>(ENOMEM)),
                        3);
    if (name_ != nullptr) {
        handle_->name = name_;
        named_mutexes()[name_] = handle_;
    }
}

zString zMutex::get_class_name() const {
    return zString("zMutex");
}

zObjectBase* zMutex::new_instance(int copy) const {
    zMutex* made = copy == 1 ? new (std::nothrow) zMutex(*this) : new (std::nothrow) zMutex();
    if (made == nullptr) throw_new_instance_not_allocated("zMutex");
    return made;
}

// Does not wait for an owner. A free mutex is taken with depth 1, the same thread may take it
// again, and another thread gets false. Each success needs its own unlock.
bool zMutex::try_lock() {
    if (handle_ == nullptr)
        throw zSimpleEx(zString("zMutex::try_lock - mutex has not been created"), 3);
    std::lock_guard<std::mutex> lock(handle_->guard);
    std::thread::id self = std::this_thread::get_id();
    if (handle_->depth == 0) {
        handle_->owner = self;
        handle_->depth = 1;
        return true;
    }
    if (handle_->owner == self) {
        ++handle_->depth;
        return true;
    }
    return false;
}

void zMutex::unlock() {
    if (handle_ == nullptr)
        throw zSimpleEx(zString("zMutex::unlock - mutex has not been created"), 3);
    std::lock_guard<std::mutex> lock(handle_->guard);
    if (handle_->depth == 0 || handle_->owner != std::this_thread::get_id())
        throw zSimpleEx(zString(256, "zMutex::unlock - unlock failed: windows error code %lu",
                                static_cast<unsigned long>(EPERM)),
                        3);
    // From depth 2 this leaves 1 and the mutex stays taken; at 0 the owner is cleared and any
    // thread may take it.
    if (--handle_->depth == 0) handle_->owner = std::thread::id();
}

// ---- zLinkedList

zLinkedList::zLinkedList(const zLinkedList& other) : zObjectBase(other) {
    // Copies the item pointers, not the items, so both lists point at the same objects.
    for (Node* node = other.first_; node != nullptr; node = node->next) append(node->item);
}

zLinkedList::~zLinkedList() {
    Node* node = first_;
    while (node != nullptr) node = remove(node);
}

zString zLinkedList::get_class_name() const {
    return zString("zLinkedList");
}

zObjectBase* zLinkedList::new_instance(int copy) const {
    zLinkedList* made =
        copy == 1 ? new (std::nothrow) zLinkedList(*this) : new (std::nothrow) zLinkedList();
    if (made == nullptr) throw_new_instance_not_allocated("zLinkedList");
    return made;
}

void zLinkedList::append(void* item) {
    Node* node = new (std::nothrow) Node{nullptr, last_, item};
    if (node == nullptr) throw zLinkedListEx(0);
    if (last_ != nullptr)
        last_->next = node;
    else
        first_ = node;
    last_ = node;
    ++count_;
}

// Frees the node but not its item, which the caller must deal with. The next node is fetched
// before the delete and returned, so a loop can remove while it walks.
zLinkedList::Node* zLinkedList::remove(Node* node) {
    Node* next = node->next;
    if (node->previous != nullptr)
        node->previous->next = next;
    else
        first_ = next;
    if (next != nullptr)
        next->previous = node->previous;
    else
        last_ = node->previous;
    delete node;
    --count_;
    return next;
}

// ---- zFileCore

zFileCore::zFileCore(const zString& file_name, const zFileSettings& settings,
                     const zFileAttributes& attributes)
    : zWindowCore(zString(), 0, 0, vxp::use_default, vxp::use_default, vxp::use_default,
                  vxp::use_default, nullptr, get_file_window_class()),
      file_name_(zDirectoryString(file_name)) {
    direct_open(file_name_, settings, attributes);
    std::uint64_t size = 0;
    if (!vxp::fs::file_size(handle_, size)) {
        // errno is saved before close can change it. Closing by hand is needed because the
        // destructor does not run when the constructor throws.
        int error_number = errno;
        close();
        fail("zFileCore::direct_open", error_number);
    }
    size_ = static_cast<zUInt32>(size);
}

zFileCore::~zFileCore() {
    try {
        close();
    } catch (const zExceptionBase& e) {
        e.report(error_reporter());
    }
    // Records still queued belong to requests that failed; nobody else frees them.
    for (zLinkedList::Node* node = queue_.first(); node != nullptr; node = node->next)
        delete static_cast<zFileRequest*>(node->item);
}

void zFileCore::close() {
    if (handle_ == vxp::fs::invalid_file) return;
    vxp::fs::FileHandle handle = handle_;
    // Forgotten before the attempt, so a failed close is not repeated and the destructor's call
    // returns at once.
    handle_ = vxp::fs::invalid_file;
    if (writable_) vxp::fs::sync_file(handle);
    if (!vxp::fs::close_file(handle)) fail("zFileCore::close", errno);
}

zString zFileCore::get_class_name() const {
    return zString("zFileCore");
}

zObjectBase* zFileCore::new_instance(int) const {
    throw_abstract_new_instance("zFileCore");
}

int zFileCore::dispatch_message(std::uint32_t code, vxp::WParam wparam, vxp::LParam lparam,
                                vxp::LResult& result) {
    if (code == vxp::msg::file_queue) {
        serve_queue();
        result = 0;
        return 0;
    }
    return zWindowCore::dispatch_message(code, wparam, lparam, result);
}

void zFileCore::fail(const char* context, int error_number) const {
    throw zSimpleEx(file_error_text(zString(context), error_number), 3);
}

vxp::fs::FileHandle zFileCore::direct_open(const zString& file_name, const zFileSettings& settings,
                                           const zFileAttributes& attributes) {
    // Without write access nothing is created: a read-only open of a missing file
    // fails and leaves no file or directory behind.
    bool create = settings.open_mode != zFileSettings::open_existing && settings.write != 0;
    zDirectoryString name(file_name);
    if (create) {
        zDirectoryString directory = name;
        zUInt32 slash = 0;
        if (directory.rfind_char(zDirectoryString::separator, 1, &slash)) {
            // "/a/b/c.txt" has its last separator at 4 and length 10: five characters go from
            // position 5, leaving "/a/b/".
            directory.remove(slash + 1, directory.length() - slash - 1);
            if (!vxp::fs::is_directory(directory.c_str())) create_directory_path(directory);
        }
    }
    if (get_file_window_class() == nullptr) throw zFileEx(0, 0);
    if (name.length() > z_max_file_name) throw zFileEx(1, ENAMETOOLONG);

    vxp::fs::OpenOptions options;
    // A call asking for neither access still gets reading; write alone gets no reading.
    options.read = settings.read != 0 || settings.write == 0;
    options.write = settings.write != 0;
    options.create = create;
    options.read_only_new = attributes.is_read_only();
    vxp::fs::FileHandle handle = vxp::fs::open_file(name.c_str(), options);
    if (handle == vxp::fs::invalid_file) fail_open(name, errno);
    handle_ = handle;
    writable_ = options.write;
    position_ = 0;
    return handle;
}

void zFileCore::direct_read(void* buffer, int length) {
    if (length < 0) fail("zFileCore::direct_read", EINVAL);
    if (!vxp::fs::read_at(handle_, buffer, static_cast<std::size_t>(length), position_))
        fail("zFileCore::direct_read", errno);
    position_ += static_cast<std::uint64_t>(length);
}

void zFileCore::direct_write(const void* buffer, int length) {
    if (length < 0) fail("zFileCore::direct_write", EINVAL);
    if (!vxp::fs::write_at(handle_, buffer, static_cast<std::size_t>(length), position_))
        fail("zFileCore::direct_write", errno);
    position_ += static_cast<std::uint64_t>(length);
}

void zFileCore::seek(int offset) {
    if (offset < 0 || handle_ == vxp::fs::invalid_file)
        fail("zFileCore::seek", offset < 0 ? EINVAL : EBADF);
    // Only the remembered position changes and the system is not asked, so an offset past the end
    // is accepted here.
    position_ = static_cast<std::uint64_t>(offset);
}

void zFileCore::write_at(const void* buffer, int length, int offset) {
    seek(offset);
    if (length < 0) fail("zFileCore::write", EINVAL);
    if (!vxp::fs::write_at(handle_, buffer, static_cast<std::size_t>(length), position_))
        fail("zFileCore::write", errno);
    position_ += static_cast<std::uint64_t>(length);
}

void zFileCore::write(void* buffer, int length, int offset, zWindowCore* target, int message) {
    zFileRequest request{
        buffer, length, offset, 1, target ? target->get_window() : vxp::null_window, message};
    push_request(request);
    // Negative values are left to serve_queue, whose seek or direct_write refuses them. Otherwise
    // the size only grows: with 120 bytes, offset 100 and length 50 make it 150, while length 10
    // keeps 120.
    if (offset >= 0 && length >= 0) {
        std::uint64_t end = std::uint64_t(offset) + std::uint64_t(length);
        if (end > size_) size_ = static_cast<zUInt32>(end);
    }
    serve_queue();
}

void zFileCore::read(void* buffer, int length, int offset, zWindowCore* target, int message) {
    zFileRequest request{
        buffer, length, offset, 0, target ? target->get_window() : vxp::null_window, message};
    // The request may still be waiting when this method returns, if another thread holds the
    // mutex, so the buffer must live until it has been served.
    push_request(request);
    serve_queue();
}

void zFileCore::replace_contents(const void* data, zUInt32 size) {
    if (!writable_) fail("zFileCore::write", EBADF);
    // The descriptor that wrote the new file is kept: reopening by name after the
    // rename could fail with the new contents already in place.
    vxp::fs::FileHandle handle = vxp::fs::invalid_file;
    // On failure the old handle, size and position still hold, since they change only below the
    // check.
    vxp::fs::Replacement done = vxp::fs::replace_file(file_name_.c_str(), data, size, &handle);
    if (!done) fail("zFileCore::write", errno);
    // Saved now because closing the old file may overwrite it; the warning below needs it.
    int sync_error = errno;
    vxp::fs::close_file(handle_);  // the old file, already replaced
    handle_ = handle;
    size_ = size;
    position_ = 0;
    // In place but not yet durable: the write has happened, so it is not undone
    // by a throw; the doubt is worth a warning.
    if (!done.durable)
        zSimpleEx(file_error_text(zString("zFileCore::write"), sync_error), 2)
            .report(error_reporter());
}

zUInt32 zFileCore::queued_requests() const {
    std::lock_guard<std::mutex> lock(queue_lock_);
    return queue_.count();
}

void zFileCore::push_request(const zFileRequest& request) {
    // The request is copied to the heap, as it may be served after the call that made it has
    // returned. The list does not own its items, so a record that could not be appended is deleted
    // here.
    zFileRequest* record = new zFileRequest(request);
    std::lock_guard<std::mutex> lock(queue_lock_);
    try {
        queue_.append(record);
    } catch (...) {
        delete record;
        throw;
    }
}

bool zFileCore::first_request(zFileRequest& request) const {
    std::lock_guard<std::mutex> lock(queue_lock_);
    if (queue_.first() == nullptr) return false;
    request = *static_cast<const zFileRequest*>(queue_.first()->item);
    return true;
}

zFileRequest zFileCore::read_first_request() const {
    zFileRequest request;
    if (!first_request(request))
        throw zSimpleEx(zString("Attempt to read a file request from an empty request queue"), 3);
    return request;
}

void zFileCore::pop_request() {
    std::lock_guard<std::mutex> lock(queue_lock_);
    zLinkedList::Node* node = queue_.first();
    if (node == nullptr) return;
    // The item goes first, since remove deletes the node that points at it.
    delete static_cast<zFileRequest*>(node->item);
    queue_.remove(node);
}

void zFileCore::serve_queue() {
    // When another thread has the mutex, the request stays queued: that thread looks at the queue
    // again after each request it completes. An empty queue returns here too, without posting, so
    // the message sent at the end starts no endless chain.
    if (queued_requests() == 0 || !mutex_.try_lock()) return;
    for (;;) {
        zFileRequest request = read_first_request();
        // A failed transfer is taken off the queue and the lock given back all the
        // same, so the next request does not repeat it or find the file locked.
        try {
            seek(request.offset);
            if (request.kind == 1)
                direct_write(request.buffer, request.length);
            else
                direct_read(request.buffer, request.length);
        } catch (...) {
            pop_request();
            mutex_.unlock();
            throw;
        }
        pop_request();
        // Given back after each request, so another thread can get its turn.
        mutex_.unlock();
        // Sent only after the transfer succeeded and the record is gone, so the receiver can use
        // the buffer and start a new request.
        if (request.window) vxp::post_message(request.window, request.message, 0, 0);
        if (queued_requests() == 0) break;
        if (!mutex_.try_lock()) return;
    }
    post_message(vxp::msg::file_queue, 0, 0);
}
