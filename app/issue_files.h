#pragma once
// Finding an issue's document under the archive path, and the page view's
// resume settings.
//
// Documents are named relative to the archive path: by browse.db's leaves, by
// the issue numbering and by "LastDoc". Those names come from files we read, so
// a name that is absolute or climbs out with ".." is refused, never opened. A
// disc's file system may change the case of names, so a name that is not there
// as written is looked for again one path component at a time without regard
// to case.

#include <optional>

#include "foundation/object.h"
#include "foundation/string.h"

class zVXOptions;

// Whether a stored document name may be looked up: not empty, not absolute (a
// leading separator or a drive letter), no ".." component, not ending in a
// separator, no zero byte. '\' counts as a separator.
bool vx_is_safe_document_path(const zString& relative);

// The archive path and the relative name joined with exactly one separator;
// '\' becomes '/'.
zString vx_join_archive_path(const zString& archive_path, const zString& relative);

// The file at the path, exactly as written, else matched one component at a
// time without regard to case (the first match in byte order wins): every
// component but the last a folder, the last anything else. False when there is
// none.
bool vx_find_file_any_case(const zString& path, zString* found);

enum class zVXIssueFileState {
    found,    // path: the file on disk
    missing,  // path: the archive path joined with the name; cd_number: the disc to ask for
    refused,  // the name may not be looked up; path empty
};

struct zVXIssueFile {
    zVXIssueFileState state = zVXIssueFileState::refused;
    zString path;
    int cd_number = 0;

    bool is_found() const { return state == zVXIssueFileState::found; }
};

// Looks the document up under the archive path. The disc to ask for is the
// given CD number when it is one of the five, else the one the document's
// issue number gives.
zVXIssueFile vx_find_issue_file(const zString& archive_path, const zString& relative,
                                int cd_number);
// The same for an issue by its number: its document name and CD by the numbering.
zVXIssueFile vx_find_issue_file(const zString& archive_path, zUInt32 issue_number);

// The location prompt's message for a missing document on the disc.
zString vx_insert_cd_message(int cd_number);

// What the page view keeps between runs: "LastDoc", "LastPage", "LastVolume",
// "ZoomDPI" and "Display", each checked as it is read and again as it is written.
struct zVXResumeSettings {
    static constexpr const char* no_document = "NuLl";
    // The page gadget's resolution range and display modes.
    static constexpr int min_dpi = 7;
    static constexpr int max_dpi = 144;
    static constexpr int single_page = 0;
    static constexpr int facing_pages = 2;

    // Empty when there is no last document, or its stored name was refused.
    zString document;
    // From 1.
    int page = 1;
    // As stored; the look-up falls back on the numbering when it is not 1 to 5.
    int cd_number = 0;
    // Within the page gadget's range; none when no zoom was ever recorded (0 or less).
    std::optional<int> zoom_dpi;
    // Single (0) or facing (2) pages; any other stored value gives the page
    // view's own mode, facing.
    int display = 2;

    bool has_document() const { return document.length() != 0; }

    static zVXResumeSettings read(const zVXOptions& options);
    // Sets the five values in the settings dictionary, checked again (the
    // caller saves); without a document "LastDoc" becomes the missing-value
    // marker and without a zoom "ZoomDPI" becomes 0.
    void write(zVXOptions& options) const;
};
