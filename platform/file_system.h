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
// Atomic replacement (temporary, fsync, rename; the new file keeps the old
// file's permissions, or gets 0644 when there was none).
bool replace_file(const std::string& path, const void* data, std::size_t size);
inline bool replace_file(const std::string& path, const std::string& contents) {
    return replace_file(path, contents.data(), contents.size());
}

std::string current_directory();

// Test-only fault injection: the next call of the named kind fails with EIO
// without touching anything. Cleared once it has fired.
enum class FailPoint { none, write, rename, sync };
void inject_failure(FailPoint point);

}  // namespace vxp::fs
