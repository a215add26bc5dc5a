#pragma once
// What start-up asks of the machine: the memory free to run programs and the
// first optical drive, read from the kernel's own tables.

#include <cstdint>
#include <string>

struct zVXMemoryStatus {
    std::uint64_t physical = 0;  // available memory, bytes
    std::uint64_t swap = 0;      // free swap, bytes
};

// From the text of /proc/meminfo (MemAvailable, else MemFree, and SwapFree);
// false when the figures are not there.
bool vx_parse_meminfo(const std::string& text, zVXMemoryStatus* status);
// The mount point, ending with '/', of the first optical file system (iso9660 or
// udf, or mounted from /dev/sr*) in the text of /proc/self/mountinfo; empty
// when there is none.
std::string vx_parse_optical_root(const std::string& mountinfo);

// Reads the machine's figures; false when they cannot be read. Tests replace it.
using zVXMemoryReader = bool (*)(zVXMemoryStatus* status);
zVXMemoryReader set_memory_reader(zVXMemoryReader reader);
bool vx_read_memory(zVXMemoryStatus* status);

// The path the optical-drive lookup reads (tests point it at a fixture).
void set_mountinfo_path(const std::string& path);
std::string vx_read_optical_root();
