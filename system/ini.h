#pragma once
// One INI file, read and written through on every call: nothing is cached, since
// another program may change the file between calls. Section and key names
// compare without regard to case and the first match wins; a lone CR, a LF and a
// CR LF each end a line; one matching pair of quotes around a value is dropped.
// Every other line, comments and line ends included, stays as it was. Each change
// rewrites the whole file through a temporary that is renamed into place; a file
// that exists but cannot be read is never rewritten. A change that is in place
// but whose directory could not be synced succeeds and is reported as a warning.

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

    // The value (at most 1023 characters), or z_ini_null() when the key is missing
    // or the file cannot be read.
    zString read_string(const zString& key, const zString& section) const;
    // The value's leading integer (0 when it has none), -1 when the key is missing.
    int read_int(const zString& key, const zString& section) const;
    // As above, but a missing key gets the default written and answered; an
    // unreadable file answers the default and is left alone. A stored -1 is a
    // value like any other.
    int read_int(const zString& key, int default_value, const zString& section) const;
    // False when the file cannot be read or written, and for texts that would add
    // lines or keys or could not be found again (CR or LF anywhere; '=' or ']' in
    // the key; ']' in the section; an empty key; a key starting with ';' or '[';
    // a blank or tab at either end of the key or the section).
    bool write_string(const zString& key, const zString& value, const zString& section) const;
    // True also when the section or the file does not exist; false when the file
    // cannot be read or written.
    bool delete_section(const zString& section) const;

    const zString& get_file_name() const { return file_name_; }

private:
    zString file_name_;
};
