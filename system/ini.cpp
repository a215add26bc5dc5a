#include "system/ini.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/error_reporter.h"
#include "foundation/error_text.h"
#include "foundation/exceptions.h"
#include "platform/file_system.h"
#include "system/application.h"

VX_REGISTER_CLASS(212, 3);

const zString& z_ini_null() {
    static const zString text("NuLl");
    return text;
}

namespace {

std::string_view trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The file as lines. Each line keeps its own end (a lone CR, a LF or a CR LF, as
// the system reads them), so a rewrite changes only the lines it means to.
struct IniText {
    struct Line {
        std::string text;
        std::string end;  // empty for a last line without one
    };
    std::vector<Line> lines;

    void load(const std::string& contents) {
        std::size_t start = 0;
        while (start < contents.size()) {
            std::size_t end = contents.find_first_of("\r\n", start);
            if (end == std::string::npos) {
                lines.push_back({contents.substr(start), std::string()});
                break;
            }
            std::size_t after = end + 1;
            if (contents[end] == '\r' && after < contents.size() && contents[after] == '\n')
                ++after;
            lines.push_back(
                {contents.substr(start, end - start), contents.substr(end, after - end)});
            start = after;
        }
    }

    // New lines take the file's first line end; a new file gets LF.
    std::string new_line_end() const {
        for (const Line& line : lines)
            if (!line.end.empty()) return line.end;
        return "\n";
    }

    std::string text() const {
        std::string out;
        const std::string eol = new_line_end();
        for (const Line& line : lines) out += line.text + (line.end.empty() ? eol : line.end);
        return out;
    }

    void insert(std::size_t at, std::string text) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     Line{std::move(text), new_line_end()});
    }

    // The section's name when the line is a section header.
    static std::optional<std::string_view> header(std::string_view line) {
        line = trim(line);
        if (line.empty() || line[0] != '[') return std::nullopt;
        std::size_t close = line.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        return trim(line.substr(1, close - 1));
    }

    // Key and value of a key line (comments and other lines have none).
    static bool key_line(std::string_view line, std::string_view& key, std::string_view& value) {
        std::string_view t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '[') return false;
        std::size_t eq = t.find('=');
        if (eq == std::string_view::npos) return false;
        key = trim(t.substr(0, eq));
        value = trim(t.substr(eq + 1));
        return true;
    }

    // The header line of the first section of that name, or npos.
    std::size_t find_section(std::string_view name) const {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto found = header(lines[i].text);
            if (found && same_name(*found, name)) return i;
        }
        return std::string::npos;
    }

    // One past the section's last line.
    std::size_t section_end(std::size_t header_line) const {
        std::size_t i = header_line + 1;
        while (i < lines.size() && !header(lines[i].text)) ++i;
        return i;
    }

    std::size_t find_key(std::size_t header_line, std::string_view name) const {
        std::size_t end = section_end(header_line);
        for (std::size_t i = header_line + 1; i < end; ++i) {
            std::string_view key, value;
            if (key_line(lines[i].text, key, value) && same_name(key, name)) return i;
        }
        return std::string::npos;
    }
};

// A missing file holds nothing; an unreadable one holds unknown settings, which
// no write may replace and no read may take for missing keys.
enum class Loaded { read, missing, failed };

Loaded load(const zString& file_name, IniText& ini) {
    std::string contents;
    if (!vxp::fs::read_file(file_name.c_str(), contents))
        return errno == ENOENT ? Loaded::missing : Loaded::failed;
    ini.load(contents);
    return Loaded::read;
}

// One matching pair of quotes around a value is not part of it.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

struct Lookup {
    Loaded loaded = Loaded::missing;
    std::optional<std::string> value;
};

Lookup lookup(const zString& file_name, const zString& key, const zString& section) {
    IniText ini;
    Lookup found;
    found.loaded = load(file_name, ini);
    if (found.loaded != Loaded::read) return found;
    std::size_t header_line = ini.find_section(section.c_str());
    if (header_line == std::string::npos) return found;
    std::size_t line = ini.find_key(header_line, key.c_str());
    if (line == std::string::npos) return found;
    std::string_view k, value;
    IniText::key_line(ini.lines[line].text, k, value);
    found.value = std::string(unquote(value).substr(0, zIni::max_value_length));
    return found;
}

// The new contents are in place, so the change is made; that a crash may still
// undo it is worth a warning, not a failure.
bool settle(const vxp::fs::Replacement& done, const char* context) {
    if (!done) return false;
    if (!done.durable)
        zSimpleEx(file_error_text(zString(context), errno), 2).report(error_reporter());
    return true;
}

// Decimal digits after an optional sign, up to the first other character;
// saturated at the int range.
int leading_integer(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t(INT_MAX) + 1) value = std::int64_t(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

bool has_char(const zString& text, char c) {
    return text.count_char(c) != 0;
}

bool has_line_break(const zString& text) {
    return has_char(text, '\r') || has_char(text, '\n');
}

// The reader trims names, so a name with a blank or tab at either end could
// never be found again.
bool trimmed(const zString& name) {
    return trim(name.c_str()).size() == std::string_view(name.c_str()).size();
}

// Texts the reader would not give back as they were written: line breaks would
// add lines, '=' or ']' in a key and ']' in a section would split them, and a
// key starting with ';' or '[' would read as a comment or a header.
bool writable_names(const zString& key, const zString& value, const zString& section) {
    if (has_line_break(key) || has_line_break(value) || has_line_break(section)) return false;
    if (has_char(key, '=') || has_char(key, ']') || has_char(section, ']')) return false;
    if (key.is_empty() || !trimmed(key) || !trimmed(section)) return false;
    char first = key.c_str()[0];
    return first != ';' && first != '[';
}

}  // namespace

zIni::zIni(const zString& file_name) : file_name_(file_name) {
    if (file_name_.is_empty()) {
        zString program = get_program_path();
        zUInt32 dot = 0, slash = 0;
        bool has_slash = program.rfind_char('/', 1, &slash);
        // Only a dot in the program's own name starts an extension.
        if (program.rfind_char('.', 1, &dot) && (!has_slash || dot > slash))
            program = program.substring(0, dot);
        file_name_ = program + zString(".ini");
    }
    std::string name = file_name_.c_str();
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.find('/') == std::string::npos) name = "./" + name;
    file_name_ = zString(name.c_str());
}

zString zIni::get_class_name() const {
    return zString("zIni");
}

zObjectBase* zIni::new_instance(int copy) const {
    zIni* made = copy == 1 ? new (std::nothrow) zIni(*this) : new (std::nothrow) zIni(zString());
    if (made == nullptr) throw_new_instance_not_allocated("zIni");
    return made;
}

zString zIni::read_string(const zString& key, const zString& section) const {
    Lookup found = lookup(file_name_, key, section);
    if (!found.value) return z_ini_null();
    return zString(found.value->data(), static_cast<zUInt32>(found.value->size()));
}

int zIni::read_int(const zString& key, const zString& section) const {
    Lookup found = lookup(file_name_, key, section);
    return found.value ? leading_integer(*found.value) : -1;
}

int zIni::read_int(const zString& key, int default_value, const zString& section) const {
    Lookup found = lookup(file_name_, key, section);
    if (found.value) return leading_integer(*found.value);
    if (found.loaded != Loaded::failed)
        write_string(key, zString(default_value, zRadix(10)), section);
    return default_value;
}

bool zIni::write_string(const zString& key, const zString& value, const zString& section) const {
    if (!writable_names(key, value, section)) return false;

    IniText ini;
    if (load(file_name_, ini) == Loaded::failed) return false;
    std::string line = std::string(key.c_str()) + "=" + value.c_str();
    std::size_t header_line = ini.find_section(section.c_str());
    if (header_line == std::string::npos) {
        ini.insert(ini.lines.size(), "[" + std::string(section.c_str()) + "]");
        ini.insert(ini.lines.size(), line);
    } else {
        std::size_t key_line = ini.find_key(header_line, key.c_str());
        if (key_line != std::string::npos) {
            ini.lines[key_line].text = line;
        } else {
            // After the section's last non-blank line, so blank separators stay
            // between sections.
            std::size_t at = ini.section_end(header_line);
            while (at > header_line + 1 && trim(ini.lines[at - 1].text).empty()) --at;
            ini.insert(at, line);
        }
    }
    return settle(vxp::fs::replace_file(file_name_.c_str(), ini.text()), "zIni::write_string");
}

bool zIni::delete_section(const zString& section) const {
    IniText ini;
    Loaded loaded = load(file_name_, ini);
    if (loaded != Loaded::read) return loaded == Loaded::missing;
    std::size_t header_line = ini.find_section(section.c_str());
    if (header_line == std::string::npos) return true;
    std::size_t end = ini.section_end(header_line);
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(header_line),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
    return settle(vxp::fs::replace_file(file_name_.c_str(), ini.text()), "zIni::delete_section");
}
