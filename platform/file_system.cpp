#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace vxp::fs {

namespace {

std::atomic<FailPoint> injected{FailPoint::none};
std::mutex injected_lock;
unsigned injected_skip = 0;

// True (with errno EIO) when a failure of this kind was asked for and its turn
// has come.
bool injected_failure(FailPoint point) {
    if (injected.load(std::memory_order_relaxed) != point) return false;
    std::lock_guard<std::mutex> lock(injected_lock);
    if (injected.load() != point) return false;
    if (injected_skip > 0) {
        --injected_skip;
        return false;
    }
    injected.store(FailPoint::none);
    errno = EIO;
    return true;
}

void fill_info(const struct stat& st, FileInfo& info) {
    info.is_directory = S_ISDIR(st.st_mode);
    info.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.change_seconds = st.st_ctim.tv_sec;
    info.change_nanos = static_cast<std::uint32_t>(st.st_ctim.tv_nsec);
    info.access_seconds = st.st_atim.tv_sec;
    info.access_nanos = static_cast<std::uint32_t>(st.st_atim.tv_nsec);
    info.write_seconds = st.st_mtim.tv_sec;
    info.write_nanos = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
}

// Closes without disturbing the errno of an earlier failure.
void close_quietly(int fd) {
    int saved = errno;
    ::close(fd);
    errno = saved;
}

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr std::size_t temporary_tail = 6;  // what mkostemp puts for "XXXXXX"

bool is_temporary_of(const std::string& entry, const std::string& name) {
    const std::string stem = name + temporary_infix;
    if (entry.size() != stem.size() + temporary_tail || entry.compare(0, stem.size(), stem) != 0)
        return false;
    for (std::size_t i = stem.size(); i < entry.size(); ++i) {
        char c = entry[i];
        bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// A writer holds an exclusive lock on its temporary until the rename, and the
// lock dies with the writer: a temporary that can be locked is a dead writer's.
// Best effort: whatever cannot be checked stays.
void remove_stale_temporaries(const std::string& path) {
    const std::string name = name_of(path);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory_of(path).c_str()), &::closedir);
    if (!dir) return;
    int dir_fd = ::dirfd(dir.get());
    int saved = errno;
    while (dirent* ent = ::readdir(dir.get())) {
        if (!is_temporary_of(ent->d_name, name)) continue;
        int fd = ::openat(dir_fd, ent->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, named;
        // Unlinks only the file that was locked, not one that took its name since.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir_fd, ent->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlinkat(dir_fd, ent->d_name, 0);
        }
        ::close(fd);
    }
    errno = saved;
}

// A new temporary beside the path, locked against remove_stale_temporaries. A
// cleaner that unlinked it between its creation and the lock leaves it with no
// name: then another is made.
int create_temporary(const std::string& path, std::string& temp) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (injected_failure(FailPoint::create)) return -1;
        temp = path + temporary_infix + std::string(temporary_tail, 'X');
        int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat st;
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        // Without lock support the temporary goes unlocked: it is only at risk
        // from a cleaner, whose removal makes this write fail cleanly.
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        close_quietly(fd);
    }
    errno = EEXIST;
    return -1;
}

char mapped_nothing;  // the address of every empty view

}  // namespace

FileHandle open_file(const std::string& path, const OpenOptions& options) {
    int flags = O_CLOEXEC;
    if (options.read && options.write)
        flags |= O_RDWR;
    else if (options.write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (options.create) flags |= O_CREAT;
    mode_t mode = options.read_only_new ? 0444 : 0644;
    if (injected_failure(FailPoint::open)) return invalid_file;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? invalid_file : fd;
}

bool close_file(FileHandle file) {
    if (injected_failure(FailPoint::close)) {
        close_quietly(file);
        return false;
    }
    return ::close(file) == 0;
}

bool sync_file(FileHandle file) {
    if (injected_failure(FailPoint::sync)) return false;
    return ::fsync(file) == 0;
}

bool read_at(FileHandle file, void* buffer, std::size_t length, std::uint64_t offset) {
    if (injected_failure(FailPoint::read)) return false;
    auto* out = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        ssize_t n = ::pread(file, out, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        out += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool write_at(FileHandle file, const void* buffer, std::size_t length, std::uint64_t offset) {
    if (injected_failure(FailPoint::write)) return false;
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (length > 0) {
        ssize_t n = ::pwrite(file, in, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        in += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool file_size(FileHandle file, std::uint64_t& size) {
    struct stat st;
    if (::fstat(file, &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool get_info(const std::string& path, FileInfo& info) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    fill_info(st, info);
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directory(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0;
}

bool list_directory(const std::string& path, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
    if (!dir) return false;
    int dir_fd = ::dirfd(dir.get());
    for (;;) {
        errno = 0;
        dirent* ent = ::readdir(dir.get());
        if (ent == nullptr) {
            if (errno != 0) return false;
            break;
        }
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(dir_fd, ent->d_name, &st, 0) != 0) continue;
        DirectoryEntry entry;
        entry.name = ent->d_name;
        fill_info(st, entry.info);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return true;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*") return true;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Only '*' and '?' are special: names with brackets must still match
    // themselves. On a mismatch the last '*' takes one more character.
    std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool map_file(FileHandle file, bool writable, Mapping& mapping) {
    std::uint64_t size = 0;
    if (!file_size(file, size)) return false;
    if (size == 0) {
        mapping.address = &mapped_nothing;
        mapping.size = 0;
        return true;
    }
    if (size > SIZE_MAX) {
        errno = EFBIG;
        return false;
    }
    void* address = ::mmap(nullptr, static_cast<std::size_t>(size),
                           writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, file, 0);
    if (address == MAP_FAILED) return false;
    mapping.address = address;
    mapping.size = static_cast<std::size_t>(size);
    return true;
}

bool unmap_file(Mapping& mapping) {
    if (mapping.address == nullptr) return true;
    if (mapping.size != 0 && ::munmap(mapping.address, mapping.size) != 0) return false;
    mapping.address = nullptr;
    mapping.size = 0;
    return true;
}

bool read_file(const std::string& path, std::string& contents) {
    FileHandle fd = open_file(path, OpenOptions{});
    if (fd == invalid_file) return false;
    std::uint64_t size = 0;
    if (!file_size(fd, size)) {
        close_quietly(fd);
        return false;
    }
    contents.assign(static_cast<std::size_t>(size), '\0');
    bool ok = size == 0 || read_at(fd, contents.data(), contents.size(), 0);
    if (!ok) {
        close_quietly(fd);
        return false;
    }
    return close_file(fd);
}

PendingReplacement::PendingReplacement(const std::string& path) : path_(path) {
    struct stat st;
    int saved = errno;
    if (::stat(path.c_str(), &st) == 0) mode_ = st.st_mode & 07777;
    errno = saved;
    remove_stale_temporaries(path);
    file_ = create_temporary(path, temporary_);
}

PendingReplacement::~PendingReplacement() {
    drop();
}

void PendingReplacement::drop() {
    if (file_ == invalid_file) return;
    close_quietly(file_);
    file_ = invalid_file;
    int saved = errno;
    ::unlink(temporary_.c_str());
    errno = saved;
}

Replacement PendingReplacement::commit(FileHandle* kept) {
    Replacement result;
    if (file_ == invalid_file) {
        errno = EBADF;
        return result;
    }
    // Failures remove the temporary and keep the errno of the step that failed.
    const int fd = file_;
    if (injected_failure(FailPoint::chmod) || ::fchmod(fd, mode_) != 0) {
        drop();
        return result;
    }
    if (!sync_file(fd)) {
        drop();
        return result;
    }
    // Some file systems report write errors only on close: closing a duplicate
    // runs those checks while the old file still stands and the lock stays.
    int check = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (check < 0 || !close_file(check)) {
        drop();
        return result;
    }
    if (injected_failure(FailPoint::rename) || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        drop();
        return result;
    }
    file_ = invalid_file;
    result.replaced = true;
    if (kept != nullptr) {
        ::flock(fd, LOCK_UN);
        *kept = fd;
    } else {
        close_quietly(fd);
    }
    // The rename itself lasts only once the directory is synced too.
    int dir_fd = -1;
    if (!injected_failure(FailPoint::directory_open))
        dir_fd = ::open(directory_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return result;
    if (!injected_failure(FailPoint::directory_sync) && ::fsync(dir_fd) == 0) result.durable = true;
    close_quietly(dir_fd);
    return result;
}

Replacement replace_file(const std::string& path, const void* data, std::size_t size,
                         FileHandle* kept) {
    PendingReplacement pending(path);
    if (pending.file() == invalid_file) return Replacement();
    if (size > 0 && !write_at(pending.file(), data, size, 0)) {
        pending.drop();
        return Replacement();
    }
    return pending.commit(kept);
}

std::string current_directory() {
    std::string buffer(PATH_MAX, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::string();
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

void inject_failure(FailPoint point, unsigned skip) {
    std::lock_guard<std::mutex> lock(injected_lock);
    injected_skip = skip;
    injected.store(point);
}

}  // namespace vxp::fs
