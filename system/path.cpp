/*
 * Text objects are normalised on construction, and the volume, path and name classes are each cut
 * from such a text. A directory is split into volume, parent path and last name, then joined again
 * whenever its full text is needed. Relative or empty input is completed from the current
 * directory, so constructing these objects can throw when that directory cannot be read. Creation
 * and listing work on the joined text, the first by walking up to an existing parent and the
 * second by taking the first matching entry.
 */
#include "system/path.h"

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "platform/file_system.h"
#include "platform/window_system.h"

VX_REGISTER_CLASS(61, 3);
VX_REGISTER_CLASS(62, 3);
VX_REGISTER_CLASS(60, 3);
VX_REGISTER_CLASS(59, 3);
VX_REGISTER_CLASS(53, 3);
VX_REGISTER_CLASS(54, 3);

namespace {

constexpr char sep = zDirectoryString::separator;

// Turns backslashes into separators and drops a separator that follows another, so "a\\b//c"
// becomes "a/b/c". The component search relies on this, since it skips just one trailing
// separator.
zString normalised(const char* text, zUInt32 length) {
    std::string out;
    out.reserve(length);
    for (zUInt32 i = 0; i < length; ++i) {
        char c = text[i] == '\\' ? sep : text[i];
        if (c == sep && !out.empty() && out.back() == sep) continue;
        out += c;
    }
    return zString(out.data(), static_cast<zUInt32>(out.size()));
}

zDirectoryString current_directory() {
    zDirectoryString text;
    text.set_to_current();
    return text;
}

// Converts seconds since 1970 to 100-nanosecond ticks since 1601; 0 seconds gives
// 116444736000000000. Nanoseconds below a full tick are dropped.
zFileTime file_time_of(std::int64_t seconds, std::uint32_t nanos) {
    constexpr std::int64_t seconds_1601_to_1970 = 11644473600;
    std::int64_t since_1601 = seconds + seconds_1601_to_1970;
    // A time before 1601 would wrap to a huge unsigned value, so it is held at zero.
    if (since_1601 < 0) return zFileTime{0};
    return zFileTime{static_cast<std::uint64_t>(since_1601) * 10000000u + nanos / 100u};
}

}  // namespace

// ---- zDirectoryString

zDirectoryString::zDirectoryString(const zString& text)
    : zString(normalised(text.c_str(), text.length())) {}

// A null pointer counts as an empty text.
zDirectoryString::zDirectoryString(const char* text)
    : zDirectoryString(zString(text ? text : "")) {}

zString zDirectoryString::get_class_name() const {
    return zString("zDirectoryString");
}

// The nothrow form lets a failed allocation reach the null check, which turns it into the
// library's own exception.
zObjectBase* zDirectoryString::new_instance(int copy) const {
    zDirectoryString* made = copy == 1 ? new (std::nothrow) zDirectoryString(*this)
                                       : new (std::nothrow) zDirectoryString();
    if (made == nullptr) throw_new_instance_not_allocated("zDirectoryString");
    return made;
}

// Finds the last component as a half-open range, leaving out one trailing separator: "/usr/lib/"
// gives 5 to 8. The root succeeds with an empty range, and an empty text fails without setting
// either output.
bool zDirectoryString::last_component_span(zUInt32* start, zUInt32* end) const {
    zUInt32 n = length();
    if (n == 0) return false;
    zUInt32 stop = (*this)[n - 1] == sep ? n - 1 : n;
    zUInt32 begin = stop;
    while (begin > 0 && (*this)[begin - 1] != sep) --begin;
    *start = begin;
    *end = stop;
    return true;
}

// Drops the last component but keeps the separator before it: "/usr/lib/" becomes "/usr/". A lone
// relative name such as "lib" becomes empty, which callers must expect.
void zDirectoryString::cut_to_directory() {
    zUInt32 start = 0, end = 0;
    if (!last_component_span(&start, &end)) return;
    if (start == end) return;  // the root has no component to drop
    remove(start, length() - start);
    if (!is_empty()) ensure_trailing_backslash();
}

zDirectoryString zDirectoryString::get_volume() const {
    if (!is_empty() && (*this)[0] == sep) return zDirectoryString("/");
    return zDirectoryString();
}

zDirectoryString zDirectoryString::get_last_component() const {
    zUInt32 start = 0, end = 0;
    if (!last_component_span(&start, &end)) return zDirectoryString();
    return zDirectoryString(substring(start, end - start));
}

void zDirectoryString::ensure_leading_backslash() {
    if (!is_empty() && (*this)[0] != sep) insert(zString("/"), 0);
}

// An empty text counts as absolute, so code that wants a real location has to replace empty text
// before asking.
bool zDirectoryString::is_absolute() const {
    return is_empty() || (*this)[0] == sep;
}

void zDirectoryString::ensure_trailing_backslash() {
    zUInt32 n = length();
    // Adding a separator here would turn an empty text into the root.
    if (n == 0) return;
    if ((*this)[n - 1] != sep)
        *this += sep;
    else if (n > 2 && (*this)[n - 2] == sep)
        remove(n - 1, 1);
}

void zDirectoryString::set_to_current() {
    std::string current = vxp::fs::current_directory();
    if (current.empty())
        throw zSimpleEx(zString("zDirectoryString::set_to_current - Can't read current directory"),
                        3);
    *this = zDirectoryString(zString(current.data(), static_cast<zUInt32>(current.size())));
}

// ---- zVolume

zVolume::zVolume() : volume_(current_directory().get_volume()) {}

// A relative text has no volume of its own and takes that of the current directory.
zVolume::zVolume(const zString& text) : volume_(zDirectoryString(text).get_volume()) {
    if (volume_.is_empty()) volume_ = current_directory().get_volume();
}

zString zVolume::get_class_name() const {
    return zString("zVolume");
}

zObjectBase* zVolume::new_instance(int copy) const {
    zVolume* made = copy == 1 ? new (std::nothrow) zVolume(*this) : new (std::nothrow) zVolume();
    if (made == nullptr) throw_new_instance_not_allocated("zVolume");
    return made;
}

// ---- zPath

zPath::zPath() {
    zDirectoryString text = current_directory();
    text.cut_to_directory();
    build(text);
}

zPath::zPath(const zString& text) {
    build(zDirectoryString(text));
}

// Keeps the stored path absolute and ending in a separator, so a name can be appended directly.
// The empty test comes first because the absolute test accepts empty text.
void zPath::build(zDirectoryString text) {
    if (text.is_empty()) text = current_directory();
    if (!text.is_absolute()) text = zDirectoryString(current_directory() + sep + text);
    text.ensure_leading_backslash();
    text.ensure_trailing_backslash();
    path_ = text;
}

zString zPath::get_class_name() const {
    return zString("zPath");
}

// There is no default instance: any argument other than 1 throws, just as a failed allocation
// does.
zObjectBase* zPath::new_instance(int copy) const {
    zPath* made = copy == 1 ? new (std::nothrow) zPath(*this) : nullptr;
    if (made == nullptr) throw_new_instance_not_allocated("zPath");
    return made;
}

// ---- zFileName

zFileName::zFileName(const zString& text) : name_(zDirectoryString(text).get_last_component()) {}

zString zFileName::get_class_name() const {
    return zString("zFileName");
}

zObjectBase* zFileName::new_instance(int copy) const {
    zFileName* made =
        copy == 1 ? new (std::nothrow) zFileName(*this) : new (std::nothrow) zFileName();
    if (made == nullptr) throw_new_instance_not_allocated("zFileName");
    return made;
}

// ---- zDirectory

zDirectory::zDirectory() : zDirectory(zString()) {}

zDirectory::zDirectory(const zString& given) {
    zDirectoryString text(given);
    if (text.is_empty()) text = current_directory();
    volume_ = zVolume(text);
    // The name must be taken before the cut removes it. For "src" the cut leaves nothing, and the
    // path then becomes the current directory; for "/a/b" the parts are "b" and "/a/".
    name_ = zFileName(text);
    text.cut_to_directory();
    path_ = zPath(text);
}

zString zDirectory::to_string() const {
    // The volume is the root, which the path starts with already.
    zDirectoryString text(volume_.get() + path_.get() + name_.get());
    text.ensure_trailing_backslash();
    return text;
}

zString zDirectory::get_class_name() const {
    return zString("zDirectory");
}

zObjectBase* zDirectory::new_instance(int) const {
    throw_abstract_new_instance("zDirectory");
}

bool zDirectory::exists() const {
    return vxp::fs::exists(to_string().c_str());
}

void zDirectory::create() const {
    create_directory_path(to_string());
}

// A relative text is created below the current directory. With only "/srv" present, "/srv/a/b"
// collects "/srv/a/b/" and "/srv/a/", then makes them in reverse order.
void create_directory_path(const zString& directory) {
    zDirectoryString text(directory);
    text.ensure_trailing_backslash();
    // Parents first: walk up to the first directory that exists, then create
    // downwards. The root and an empty text end the walk.
    std::vector<zDirectoryString> missing;
    for (;;) {
        if (text.is_empty() || text == zString("/")) break;
        // Dropping the last character is right only because the text ends in a separator here,
        // which both the call above and each cut ensure.
        zString bare = text.substring(0, text.length() - 1);
        vxp::fs::FileInfo info;
        if (vxp::fs::get_info(bare.c_str(), info)) {
            // A plain file in the way stops the call before any directory has been made.
            if (!info.is_directory) {
                throw zSimpleEx(file_error_text(zString("zDirectory::create"), ENOTDIR), 3);
            }
            break;
        }
        missing.push_back(text);
        zDirectoryString parent = text;
        parent.cut_to_directory();
        // A cut that changes nothing would otherwise loop forever.
        if (parent == text) break;
        text = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        zString bare = it->substring(0, it->length() - 1);
        // Another process may create the directory after the check above, so finding it already
        // there is no failure. Directories made before a later failure stay in place.
        if (!vxp::fs::make_directory(bare.c_str()) && errno != EEXIST) {
            throw zSimpleEx(file_error_text(zString("zDirectory::create"), errno), 3);
        }
    }
}

// ---- zDirectoryList

zDirectoryList::zDirectoryList(const zString& pattern, const zDirectory& directory)
    : directory_(directory), pattern_(pattern) {}

// The copy takes the directory and pattern, but not the state of the source's search.
zDirectoryList::zDirectoryList(const zDirectoryList& other)
    : zObjectBase(other), directory_(other.directory_), pattern_(other.pattern_) {}

zDirectoryList::~zDirectoryList() = default;

zString zDirectoryList::get_class_name() const {
    return zString("zDirectoryList");
}

zObjectBase* zDirectoryList::new_instance(int copy) const {
    zDirectoryList* made = copy == 1 ? new (std::nothrow) zDirectoryList(*this)
                                     : new (std::nothrow) zDirectoryList("*.*", zDirectory());
    if (made == nullptr) throw_new_instance_not_allocated("zDirectoryList");
    return made;
}

// Both an unreadable directory and one without a match leave the entry marked done; the searching
// flag is false only for the unreadable one. Without details, just the done mark, the directory
// flag and the name are filled, and the other fields keep their old values.
void zDirectoryList::find_first(zDirectoryEntry& entry, bool details) {
    searching_ = false;
    entry.done = true;
    std::vector<vxp::fs::DirectoryEntry> entries;
    if (!vxp::fs::list_directory(directory_.to_string().c_str(), entries)) return;
    searching_ = true;
    const std::string pattern = pattern_.c_str();
    for (const vxp::fs::DirectoryEntry& found : entries) {
        // This also skips the "." and ".." entries.
        if (found.name.empty() || found.name[0] == '.') continue;
        if (!vxp::fs::wildcard_match(pattern, found.name)) continue;
        zString name(found.name.data(), static_cast<zUInt32>(found.name.size()));
        entry.done = false;
        entry.is_directory = found.info.is_directory;
        entry.name = zFileName(name);
        if (details) {
            // The 64-bit size is split into two halves: 5368709120 bytes give 1073741824 low and 1
            // high.
            entry.size_low = static_cast<zUInt32>(found.info.size);
            entry.size_high = static_cast<zUInt32>(found.info.size >> 32);
            entry.creation_time =
                zTime(file_time_of(found.info.change_seconds, found.info.change_nanos));
            entry.access_time =
                zTime(file_time_of(found.info.access_seconds, found.info.access_nanos));
            entry.write_time =
                zTime(file_time_of(found.info.write_seconds, found.info.write_nanos));
            entry.read_only = found.info.read_only;
            entry.hidden = false;  // hidden names begin with '.', which are skipped
            entry.size = static_cast<int>(entry.size_low);
            entry.time = entry.write_time;
            entry.name_text = name;
            entry.second_text = zString();
        }
        return;
    }
}
