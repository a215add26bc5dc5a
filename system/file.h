#pragma once
// zFile names a file by its path and does what the system does with whole
// files: existence, size, read-only (or writable) mapping, starting it as a
// program. zFileAttributes is the attribute set of an open call and of a
// directory listing's entry.

#include "foundation/data_block.h"
#include "foundation/object.h"
#include "foundation/string.h"
#include "foundation/values.h"
#include "platform/file_system.h"
#include "system/path.h"

class zFileCore;

class zFileAttributes : public zObjectBase {
public:
    static constexpr int class_id = 52;

    // All flags false, size 0, the current time, both texts empty.
    zFileAttributes();
    zFileAttributes(bool read_only, bool hidden, bool flag, int size, const zTime& time,
                    const zString& name, const zString& second_text);
    // zSimpleEx "zFileAttributes - invalid zDataBlock conversion" for another class
    // id; a damaged payload is zDataBlockEx 3.
    explicit zFileAttributes(const zDataBlock& block);
    zFileAttributes(const zFileAttributes&) = default;
    zFileAttributes& operator=(const zFileAttributes&) = default;

    zDataBlock to_data_block() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    bool get_flag() const { return flag_; }
    bool is_read_only() const { return read_only_; }
    bool is_hidden() const { return hidden_; }
    int get_size() const { return size_; }
    const zTime& get_time() const { return time_; }
    const zString& get_name() const { return name_; }
    const zString& get_second_text() const { return second_text_; }

private:
    bool flag_ = false;
    bool read_only_ = false;
    bool hidden_ = false;
    int size_ = 0;
    zTime time_;
    zString name_;
    zString second_text_;
};

class zFile : public zObjectBase {
public:
    static constexpr int class_id = 29;

    // Splits the path into file name and directory; opens nothing.
    explicit zFile(const zString& path);
    // zSimpleEx "zFile - invalid zDataBlock conversion" for another class id.
    explicit zFile(const zDataBlock& block);
    // The same name and directory, nothing open or mapped.
    zFile(const zFile& other);
    zFile& operator=(const zFile&) = delete;
    // Closes; a failure is reported, not thrown.
    ~zFile() override;

    zDataBlock to_data_block() const override;
    zString to_string() const override { return get_path(); }
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    void set_path(const zString& path);
    void set_name(const zString& name);
    zString get_path() const;
    // With flag 0 the trailing separator is removed.
    zString get_directory(int flag) const;
    zDirectory get_directory_object() const { return directory_; }
    const zString& get_file_name() const { return file_name_; }

    bool exists() const;
    // The open file's size, else what a listing of the directory reports (0 when
    // it finds nothing).
    zUInt32 get_size() const;
    // The whole file, mapped; an empty file gives an empty view. Mapping again
    // answers the view already made.
    void* memory_map(bool writable);
    zUInt32 get_mapped_size() const { return static_cast<zUInt32>(mapping_.size); }
    void close();
    // Starts the file as a program with the parameters (split into words as a
    // command line is, never given to a shell).
    void execute(const zString& parameters, int show_command) const;

private:
    void split(const zString& path);

    zFileCore* open_file_ = nullptr;
    zString file_name_;
    zDirectory directory_;
    vxp::fs::Mapping mapping_;
};
