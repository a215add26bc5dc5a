/*
 * Turns a stored document name into a file on disk, and reads and writes the page view's resume
 * settings. A look-up vets the relative name, settles the disc number, joins the name to the
 * archive path and then searches, first as written and then component by component without regard
 * to case. The resume settings put the document name, page, zoom and display mode through the same
 * checks in both directions, while the disc number passes through as it is.
 */
#include "app/issue_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "archive/issue_numbers.h"
#include "archive/search_engine.h"
#include "platform/file_system.h"

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Built with the length, so a zero byte inside the text survives and the checks for one can find
// it.
std::string as_std(const zString& text) {
    return std::string(text.c_str(), text.length());
}

std::string with_slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Empty parts are dropped: "/a//b/" gives "a" and "b". The leading slash is lost too, so a caller
// that needs it must look at the path itself.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// Folds only A to Z; any other byte has to match exactly.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_folded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Whether the path holds something of the wanted kind.
bool is_kind(const std::string& path, bool folder) {
    vxp::fs::FileInfo info;
    return vxp::fs::get_info(path, info) && info.is_directory == folder;
}

int disc_of(const zString& relative, int cd_number) {
    if (cd_number >= 1 && cd_number <= 5) return cd_number;
    return static_cast<int>(issue_number_cd(get_document_issue_number(relative)));
}

}  // namespace

bool vx_is_safe_document_path(const zString& relative) {
    const std::string text = as_std(relative);
    if (text.empty() || text.find('\0') != std::string::npos) return false;
    if (is_separator(text.front()) || is_separator(text.back())) return false;
    const char first = fold(text[0]);
    // A letter and a colon are enough, so "c:a.pdf" is refused although it has no separator.
    if (text.size() >= 2 && text[1] == ':' && first >= 'a' && first <= 'z') return false;
    // Whole components are compared after '\' has become '/': "a\..\b" is refused, while "a..b"
    // passes.
    for (const std::string& part : components(with_slashes(text)))
        if (part == "..") return false;
    return true;
}

zString vx_join_archive_path(const zString& archive_path, const zString& relative) {
    std::string joined = with_slashes(as_std(archive_path));
    std::string tail = with_slashes(as_std(relative));
    while (!tail.empty() && tail.front() == '/') tail.erase(0, 1);
    // An empty archive path gets no separator, which would turn the relative name into one
    // starting at the root.
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += tail;
    return zString(joined.data(), static_cast<zUInt32>(joined.size()));
}

bool vx_find_file_any_case(const zString& path, zString* found) {
    const std::string full = with_slashes(as_std(path));
    if (full.empty() || full.find('\0') != std::string::npos) return false;
    std::string result;
    if (is_kind(full, false)) {
        result = full;
    } else {
        const std::vector<std::string> parts = components(full);
        std::string base = full.front() == '/' ? "/" : "";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            std::string here = base + parts[i];
            // A folder is listed only when the component is not there as written. If
            // "/cd/docs/a.pdf" is asked for and the disc has "DOCS", the match makes base
            // "/cd/DOCS/" and the search goes on from there.
            if (!is_kind(here, !last)) {
                std::vector<vxp::fs::DirectoryEntry> entries;
                // The first component of a relative path has an empty base, so the current folder
                // is listed; the result still gets no "./" in front.
                if (!vxp::fs::list_directory(base.empty() ? "." : base, entries)) return false;
                const auto match = std::find_if(
                    entries.begin(), entries.end(), [&](const vxp::fs::DirectoryEntry& e) {
                        return e.info.is_directory == !last && same_folded(e.name, parts[i]);
                    });
                if (match == entries.end()) return false;
                here = base + match->name;
            }
            base = here + "/";
            result = here;
        }
        // A path of nothing but slashes has no components and ends up here.
        if (result.empty()) return false;
    }
    if (found != nullptr) *found = zString(result.data(), static_cast<zUInt32>(result.size()));
    return true;
}

zVXIssueFile vx_find_issue_file(const zString& archive_path, const zString& relative,
                                int cd_number) {
    zVXIssueFile file;
    if (!vx_is_safe_document_path(relative)) return file;
    // Set before the search, so a found file carries its disc number as well as a missing one. A
    // refused name returns earlier with 0.
    file.cd_number = disc_of(relative, cd_number);
    const zString full = vx_join_archive_path(archive_path, relative);
    if (vx_find_file_any_case(full, &file.path)) {
        file.state = zVXIssueFileState::found;
    } else {
        file.state = zVXIssueFileState::missing;
        file.path = full;
    }
    return file;
}

zVXIssueFile vx_find_issue_file(const zString& archive_path, zUInt32 issue_number) {
    zString name;
    issue_number_pdf_file_name(name, issue_number);
    return vx_find_issue_file(archive_path, name, static_cast<int>(issue_number_cd(issue_number)));
}

zString vx_insert_cd_message(int cd_number) {
    return zString(256,
                   "                  File not found.\nPlease insert CD # %lu or enter new path",
                   static_cast<unsigned long>(cd_number));
}

namespace {

int checked_page(int page) {
    return std::max(page, 1);
}

std::optional<int> checked_zoom(std::optional<int> dpi) {
    // Zero or less means no zoom and is not clamped up to the minimum. Of the others, 3 becomes 7
    // and 300 becomes 144.
    if (!dpi || *dpi <= 0) return std::nullopt;
    return std::clamp(*dpi, zVXResumeSettings::min_dpi, zVXResumeSettings::max_dpi);
}

int checked_display(int mode) {
    return mode == zVXResumeSettings::single_page || mode == zVXResumeSettings::facing_pages
               ? mode
               : zVXResumeSettings::facing_pages;
}

}  // namespace

zVXResumeSettings zVXResumeSettings::read(const zVXOptions& options) {
    zVXResumeSettings settings;
    const zString document = options.get_text("LastDoc");
    // A refused name leaves the document empty, but the remaining values are still read.
    if (!(document == no_document) && vx_is_safe_document_path(document))
        settings.document = document;
    settings.page = checked_page(options.get_number("LastPage"));
    settings.cd_number = options.get_number("LastVolume");
    settings.zoom_dpi = checked_zoom(options.get_number("ZoomDPI"));
    settings.display = checked_display(options.get_number("Display"));
    return settings;
}

void zVXResumeSettings::write(zVXOptions& options) const {
    const bool keep =
        has_document() && !(document == no_document) && vx_is_safe_document_path(document);
    // read() turns the marker back into an empty document, so having no document survives the
    // round trip.
    options.set_text("LastDoc", keep ? document : zString(no_document));
    options.set_number("LastPage", checked_page(page));
    options.set_number("LastVolume", cd_number);
    // The 0 written for no zoom is read back by checked_zoom() as none.
    options.set_number("ZoomDPI", checked_zoom(zoom_dpi).value_or(0));
    options.set_number("Display", checked_display(display));
}
