/*
 * Reads the free memory and the mount point of an optical disc from the kernel's text tables under
 * /proc. The parsers take plain text and touch no files, while the reading functions fetch the
 * text and pass it on. Two pieces of shared state, the memory reader and the mount table path, can
 * be swapped, and passing null or an empty path brings the default back.
 */
#include "app/machine.h"

#include <sstream>
#include <vector>

#include "platform/file_system.h"

namespace {

bool read_proc_meminfo(zVXMemoryStatus* status) {
    std::string text;
    if (!vxp::fs::read_file("/proc/meminfo", text)) return false;
    return vx_parse_meminfo(text, status);
}

// Never null, because set_memory_reader puts the default in place of a null argument.
// vx_read_memory can therefore call it untested.
zVXMemoryReader memory_reader = &read_proc_meminfo;

std::string& mountinfo_path() {
    // Being local, the string is built on first use, so it is ready even for a call made during
    // static initialisation.
    static std::string path = "/proc/self/mountinfo";
    return path;
}

// Mount points escape blanks, tabs, newlines and backslashes as \ooo.
std::string unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A first digit of at most 3 keeps the value within one byte: \377 is 255. For \040 the
        // sum is 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three fitting digits is
        // copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace

bool vx_parse_meminfo(const std::string& text, zVXMemoryStatus* status) {
    std::istringstream lines(text);
    std::string line;
    bool have_available = false, have_free = false, have_swap = false;
    std::uint64_t available = 0, free_memory = 0, swap = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kilobytes = 0;
        // A line that does not start with a name and a number is passed over rather than ending
        // the parse.
        if (!(fields >> name >> kilobytes)) continue;
        // Figures are in kB; a figure past 2^54 kB is not a real machine, so it is cut there.
        if (kilobytes > (std::uint64_t(1) << 54)) kilobytes = std::uint64_t(1) << 54;
        if (name == "MemAvailable:") have_available = true, available = kilobytes * 1024;
        if (name == "MemFree:") have_free = true, free_memory = kilobytes * 1024;
        if (name == "SwapFree:") have_swap = true, swap = kilobytes * 1024;
    }
    // One of the two memory figures is enough. A missing swap figure is no failure and counts as
    // 0, and on failure *status is left untouched.
    if (!have_available && !have_free) return false;
    status->physical = have_available ? available : free_memory;
    status->swap = have_swap ? swap : 0;
    return true;
}

std::string vx_parse_optical_root(const std::string& mountinfo) {
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;) fields.push_back(field);
        // The number of optional fields varies, so type and source are found from the "-". In "36
        // 35 11:0 / /media/disc ro - iso9660 /dev/sr0 ro" dash is 6, the type is field 7 and the
        // source field 8, and the result is "/media/disc/". Without a "-", dash equals the field
        // count and the line is skipped.
        std::size_t dash = 0;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // id, parent, device, root, mount point, options, optional fields, "-", type, source.
        if (dash < 6 || dash + 2 >= fields.size()) continue;
        const std::string& type = fields[dash + 1];
        const std::string& source = fields[dash + 2];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (type != "iso9660" && type != "udf" && source.rfind("/dev/sr", 0) != 0) continue;
        std::string root = unescape(fields[4]);
        if (root.empty() || root.back() != '/') root += '/';
        return root;
    }
    return std::string();
}

// Hands back the previous reader so that the caller can restore it later.
zVXMemoryReader set_memory_reader(zVXMemoryReader reader) {
    zVXMemoryReader previous = memory_reader;
    memory_reader = reader != nullptr ? reader : &read_proc_meminfo;
    return previous;
}

bool vx_read_memory(zVXMemoryStatus* status) {
    return memory_reader(status);
}

void set_mountinfo_path(const std::string& path) {
    mountinfo_path() = path.empty() ? "/proc/self/mountinfo" : path;
}

std::string vx_read_optical_root() {
    std::string text;
    // An unreadable table gives the same answer as no disc: an empty string.
    if (!vxp::fs::read_file(mountinfo_path(), text)) return std::string();
    return vx_parse_optical_root(text);
}
