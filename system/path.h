#pragma once
// Path texts taken apart and put back together. '/' separates; a '\' in a given
// text (stored paths such as "Mags\") is read as '/', and doubled separators as
// one. The volume of a path is the root "/" (none for a relative text); the
// operations keep the names they have always had, "backslash" meaning the
// separator.

#include <cstdint>

#include "foundation/error_text.h"
#include "foundation/object.h"
#include "foundation/string.h"
#include "foundation/values.h"

// A path text with the splitting rules. Built from a text, it holds the text with
// '\' turned into '/' and runs of separators made one.
class zDirectoryString : public zString {
public:
    static constexpr int class_id = 61;
    static constexpr char separator = '/';

    zDirectoryString() = default;
    zDirectoryString(const zString& text);
    zDirectoryString(const char* text);
    zDirectoryString(const zDirectoryString& other) = default;
    zDirectoryString& operator=(const zDirectoryString& other) = default;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // The character span [start, end) of the last component; false for an empty
    // text. A text ending in a separator has its component before that separator.
    bool last_component_span(zUInt32* start, zUInt32* end) const;
    // Drops the last component; a non-empty rest ends in exactly one separator.
    // The root stays the root.
    void cut_to_directory();
    // "/" for an absolute text, else empty.
    zDirectoryString get_volume() const;
    // Empty for the root.
    zDirectoryString get_last_component() const;
    void ensure_leading_backslash();
    // An empty text counts as absolute.
    bool is_absolute() const;
    void ensure_trailing_backslash();
    void set_to_current();
};

class zVolume : public zObjectBase {
public:
    static constexpr int class_id = 62;

    // The current directory's volume.
    zVolume();
    // The text's volume, or the current directory's when it has none.
    explicit zVolume(const zString& text);
    zVolume(const zVolume& other) = default;
    zVolume& operator=(const zVolume& other) = default;

    zString to_string() const override { return volume_; }
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    const zDirectoryString& get() const { return volume_; }

private:
    zDirectoryString volume_;
};

// The directory part from the root, with a leading and a trailing separator.
class zPath : public zObjectBase {
public:
    static constexpr int class_id = 60;

    // The current directory cut to its directory: its parent's path.
    zPath();
    // A relative text is taken from the current directory.
    explicit zPath(const zString& text);
    zPath(const zPath& other) = default;
    zPath& operator=(const zPath& other) = default;

    zString to_string() const override { return path_; }
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    const zDirectoryString& get() const { return path_; }

private:
    void build(zDirectoryString text);

    zDirectoryString path_;
};

class zFileName : public zObjectBase {
public:
    static constexpr int class_id = 59;

    zFileName() = default;
    // The text's last component.
    explicit zFileName(const zString& text);
    zFileName(const zFileName& other) = default;
    zFileName& operator=(const zFileName& other) = default;

    zString to_string() const override { return name_; }
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    const zDirectoryString& get() const { return name_; }

private:
    zDirectoryString name_;
};

class zDirectory : public zObjectBase {
public:
    static constexpr int class_id = 53;

    // The current directory.
    zDirectory();
    // An empty text means the current directory.
    explicit zDirectory(const zString& text);
    zDirectory(const zDirectory& other) = default;
    zDirectory& operator=(const zDirectory& other) = default;

    // Volume, path and name with exactly one trailing separator.
    zString to_string() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    bool exists() const;
    // Creates the directory and its missing parents. Something that is not a
    // directory in the way fails (zSimpleEx "zDirectory::create" with the system
    // text, severity 3).
    void create() const;

    const zPath& get_path() const { return path_; }
    const zVolume& get_volume() const { return volume_; }
    const zFileName& get_name() const { return name_; }

private:
    zPath path_;
    zVolume volume_;
    zFileName name_;
};

// Creates the directory named by the text and its missing parents (the directory
// step of opening a file). Stops at the root or an empty text.
void create_directory_path(const zString& directory);

// One entry a listing found.
struct zDirectoryEntry {
    bool done = true;
    bool is_directory = false;
    // The attribute fields of a file's attribute set.
    bool flag = false;
    bool read_only = false;
    bool hidden = false;
    int size = 0;
    zTime time;
    zString name_text;
    zString second_text;
    zFileName name;
    zUInt32 size_low = 0;
    zUInt32 size_high = 0;
    zTime creation_time;
    zTime access_time;
    zTime write_time;
};

// A search for the entries of a directory whose names match a wildcard pattern
// (case folded; names beginning with '.' are skipped).
class zDirectoryList : public zObjectBase {
public:
    static constexpr int class_id = 54;

    zDirectoryList(const zString& pattern, const zDirectory& directory);
    zDirectoryList(const zDirectoryList& other);
    zDirectoryList& operator=(const zDirectoryList&) = delete;
    ~zDirectoryList() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // The first matching entry (in name order); done set when there is none.
    // With details the sizes, times and attribute fields are filled too.
    void find_first(zDirectoryEntry& entry, bool details);

    const zDirectory& get_directory() const { return directory_; }
    const zString& get_pattern() const { return pattern_; }
    bool is_searching() const { return searching_; }

private:
    zDirectory directory_;
    zString pattern_;
    bool searching_ = false;
};
