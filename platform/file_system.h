#pragma once
// The platform's file services: plain POSIX files behind small functions that
// answer success or failure and leave the error number in errno for the caller's
// message (every failing function sets errno before it returns). Paths use '/'.
//
// Replacing a file's contents writes a temporary file in the same directory,
// syncs it and renames it over the old one, so a failure at any step leaves the
// old file as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxp::fs {

// An open file descriptor, or -1.
using FileHandle = int;
inline constexpr FileHandle invalid_file = -1;

struct OpenOptions {
    bool read = true;
    bool write = false;
    bool create = false;         // create the file when it is missing
    bool read_only_new = false;  // a created file gets no write permission
};

// Opens the file (close-on-exec). invalid_file on failure.
FileHandle open_file(const std::string& path, const OpenOptions& options);
bool close_file(FileHandle file);
bool sync_file(FileHandle file);

// Transfers exactly `length` bytes at `offset`. Reaching the end of the file
// before `length` bytes is a failure too (errno EIO).
bool read_at(FileHandle file, void* buffer, std::size_t length, std::uint64_t offset);
bool write_at(FileHandle file, const void* buffer, std::size_t length, std::uint64_t offset);

// The size of an open file.
bool file_size(FileHandle file, std::uint64_t& size);

struct FileInfo {
    bool is_directory = false;
    bool read_only = false;  // no write permission for anyone
    std::uint64_t size = 0;
    // Seconds and nanoseconds since 1970 UTC.
    std::int64_t change_seconds = 0, access_seconds = 0, write_seconds = 0;
    std::uint32_t change_nanos = 0, access_nanos = 0, write_nanos = 0;
};

// stat of the path (following links).
bool get_info(const std::string& path, FileInfo& info);
bool exists(const std::string& path);
bool is_directory(const std::string& path);

// One directory level; fails with EEXIST when something is there already.
bool make_directory(const std::string& path);

struct DirectoryEntry {
    std::string name;
    FileInfo info;
};

// The entries of a directory except "." and "..", sorted by name (bytewise) so
// that listings are the same on every run. Entries that vanish while listing
// are left out.
bool list_directory(const std::string& path, std::vector<DirectoryEntry>& entries);

// Wildcard match of a whole name: '*' any run, '?' one character, nothing else
// special; letters compared without regard to case. The pattern "*.*" matches
// every name, dot or none, as the programs that store such patterns expect.
bool wildcard_match(const std::string& pattern, const std::string& name);

// A read-only or writable shared mapping of a whole open file. A file of size 0
// maps to an empty view: a non-null address that must not be read.
struct Mapping {
    void* address = nullptr;
    std::size_t size = 0;
};
bool map_file(FileHandle file, bool writable, Mapping& mapping);
bool unmap_file(Mapping& mapping);

// Whole-file helpers.
bool read_file(const std::string& path, std::string& contents);

// What a replacement achieved. False: nothing changed, the old file (or none) is
// in place and errno says why. True: the new contents are in place; `durable` is
// false when the directory could not be opened or synced after the rename (errno
// says why), so a crash soon after may still bring back the old file.
struct Replacement {
    bool replaced = false;
    bool durable = false;
    explicit operator bool() const { return replaced; }
};

// Atomic replacement (temporary, fsync, rename; the new file keeps the old
// file's permissions, or gets 0644 when there was none). With `kept` the
// descriptor that wrote the new file stays open for reading and writing and is
// handed back (the caller closes it), so nothing has to reopen the file after
// the rename. Temporaries that a killed writer of the same file left behind are
// removed first; those of a writer still at work are left alone.
Replacement replace_file(const std::string& path, const void* data, std::size_t size,
                         FileHandle* kept = nullptr);
inline Replacement replace_file(const std::string& path, const std::string& contents) {
    return replace_file(path, contents.data(), contents.size());
}
// A replacement whose contents are written bit by bit (by a library that streams
// its output, say) instead of handed over whole. It makes the locked temporary
// at once (after removing those of killed writers); the caller writes through
// file(), and commit() finishes as replace_file does. Destroyed uncommitted, the
// temporary goes and the old file stays.
class PendingReplacement {
public:
    explicit PendingReplacement(const std::string& path);
    ~PendingReplacement();
    PendingReplacement(const PendingReplacement&) = delete;
    PendingReplacement& operator=(const PendingReplacement&) = delete;

    // The temporary's descriptor; invalid_file when it could not be made (errno
    // says why) or once committed or dropped.
    FileHandle file() const { return file_; }
    const std::string& temporary_path() const { return temporary_; }
    Replacement commit(FileHandle* kept = nullptr);
    // Removes the temporary, keeping errno.
    void drop();

private:
    std::string path_;
    std::string temporary_;
    FileHandle file_ = invalid_file;
    unsigned mode_ = 0644;
};

// The name part that marks the temporaries of replace_file: the file's own name,
// this and six letters or digits.
inline constexpr const char* temporary_infix = ".vx-new-";

std::string current_directory();

// Test-only fault injection: the call of the named kind after `skip` others
// fails with EIO. It touches nothing, except that a failing close still releases
// the descriptor (as close does on Linux). Cleared once it has fired.
//   open: open_file            create: the temporary of replace_file
//   read: read_at              write: write_at
//   close: close_file (also the check of the temporary before the rename)
//   chmod: the temporary's permissions
//   sync: sync_file            rename: the rename of replace_file
//   directory_open, directory_sync: the directory after that rename
enum class FailPoint {
    none,
    open,
    read,
    close,
    create,
    write,
    chmod,
    sync,
    rename,
    directory_open,
    directory_sync
};
void inject_failure(FailPoint point, unsigned skip = 0);

}  // namespace vxp::fs
