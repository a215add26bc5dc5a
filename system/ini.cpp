#include "system/ini.h"

#include <climits>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/class_registry.h"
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

// The file as lines, each without its line end.
struct IniText {
    std::vector<std::string> lines;
    bool crlf = false;

    void load(const std::string& contents) {
        std::size_t start = 0;
        while (start < contents.size()) {
            std::size_t end = contents.find('\n', start);
            if (end == std::string::npos) end = contents.size();
            std::string line = contents.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
                crlf = true;
            }
            lines.push_back(std::move(line));
            start = end + 1;
        }
    }

    std::string text() const {
        std::string out;
        const char* eol = crlf ? "\r\n" : "\n";
        for (const std::string& line : lines) out += line + eol;
        return out;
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
            auto found = header(lines[i]);
            if (found && same_name(*found, name)) return i;
        }
        return std::string::npos;
    }

    // One past the section's last line.
    std::size_t section_end(std::size_t header_line) const {
        std::size_t i = header_line + 1;
        while (i < lines.size() && !header(lines[i])) ++i;
        return i;
    }

    std::size_t find_key(std::size_t header_line, std::string_view name) const {
        std::size_t end = section_end(header_line);
        for (std::size_t i = header_line + 1; i < end; ++i) {
            std::string_view key, value;
            if (key_line(lines[i], key, value) && same_name(key, name)) return i;
        }
        return std::string::npos;
    }
};

// False when the file is missing or unreadable: then it holds nothing.
bool load(const zString& file_name, IniText& ini) {
    std::string contents;
    if (!vxp::fs::read_file(file_name.c_str(), contents)) return false;
    ini.load(contents);
    return true;
}

std::optional<std::string> lookup(const zString& file_name, const zString& key,
                                  const zString& section) {
    IniText ini;
    if (!load(file_name, ini)) return std::nullopt;
    std::size_t header_line = ini.find_section(section.c_str());
    if (header_line == std::string::npos) return std::nullopt;
    std::size_t line = ini.find_key(header_line, key.c_str());
    if (line == std::string::npos) return std::nullopt;
    std::string_view k, value;
    IniText::key_line(ini.lines[line], k, value);
    return std::string(value.substr(0, zIni::max_value_length));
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
    std::optional<std::string> value = lookup(file_name_, key, section);
    if (!value) return z_ini_null();
    return zString(value->data(), static_cast<zUInt32>(value->size()));
}

int zIni::read_int(const zString& key, const zString& section) const {
    std::optional<std::string> value = lookup(file_name_, key, section);
    return value ? leading_integer(*value) : -1;
}

int zIni::read_int(const zString& key, int default_value, const zString& section) const {
    std::optional<std::string> value = lookup(file_name_, key, section);
    if (value) return leading_integer(*value);
    write_string(key, zString(default_value, zRadix(10)), section);
    return default_value;
}

bool zIni::write_string(const zString& key, const zString& value, const zString& section) const {
    if (has_line_break(key) || has_line_break(value) || has_line_break(section)) return false;
    if (has_char(key, '=') || has_char(key, ']') || has_char(section, ']')) return false;
    if (trim(key.c_str()).empty()) return false;

    IniText ini;
    load(file_name_, ini);
    std::string line = std::string(key.c_str()) + "=" + value.c_str();
    std::size_t header_line = ini.find_section(section.c_str());
    if (header_line == std::string::npos) {
        ini.lines.push_back("[" + std::string(section.c_str()) + "]");
        ini.lines.push_back(line);
    } else {
        std::size_t key_line = ini.find_key(header_line, key.c_str());
        if (key_line != std::string::npos) {
            ini.lines[key_line] = line;
        } else {
            // After the section's last non-blank line, so blank separators stay
            // between sections.
            std::size_t at = ini.section_end(header_line);
            while (at > header_line + 1 && trim(ini.lines[at - 1]).empty()) --at;
            ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        }
    }
    return static_cast<bool>(vxp::fs::replace_file(file_name_.c_str(), ini.text()));
}

bool zIni::delete_section(const zString& section) const {
    IniText ini;
    if (!load(file_name_, ini)) return true;
    std::size_t header_line = ini.find_section(section.c_str());
    if (header_line == std::string::npos) return true;
    std::size_t end = ini.section_end(header_line);
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(header_line),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
    return static_cast<bool>(vxp::fs::replace_file(file_name_.c_str(), ini.text()));
}
