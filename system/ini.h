#pragma once
// One INI file, read and written through on every call: nothing is cached, since
// another program may change the file between calls. Section and key names
// compare without regard to case and the first match wins; every other line,
// comments included, stays as it was. Each change rewrites the whole file
// through a temporary that is renamed into place.

#include "foundation/object.h"
#include "foundation/string.h"

// "NuLl": what read_string answers for a missing key.
const zString& z_ini_null();

class zIni : public zObjectBase {
public:
    static constexpr int class_id = 212;
    static constexpr zUInt32 max_value_length = 1023;

    // An empty name means the program's own INI file (the program's path with
    // ".ini" for its extension); a bare name is taken in the current directory.
    explicit zIni(const zString& file_name);
    zIni(const zIni& other) = default;
    zIni& operator=(const zIni&) = delete;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // The value (at most 1023 characters), or z_ini_null() when the key is missing.
    zString read_string(const zString& key, const zString& section) const;
    // The value's leading integer (0 when it has none), -1 when the key is missing.
    int read_int(const zString& key, const zString& section) const;
    // As above, but a missing key gets the default written and answered. A stored
    // -1 is a value like any other.
    int read_int(const zString& key, int default_value, const zString& section) const;
    // False when the file cannot be written, and for texts that would add lines
    // or keys (CR or LF anywhere; '=' or ']' in the key; ']' in the section).
    bool write_string(const zString& key, const zString& value, const zString& section) const;
    // True also when the section does not exist.
    bool delete_section(const zString& section) const;

    const zString& get_file_name() const { return file_name_; }

private:
    zString file_name_;
};
