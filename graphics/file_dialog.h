#pragma once
// zMsFileDialog: the system's open and save dialogs. It keeps the mode, the type
// list, the dialog flags and the folder; each show leaves the chosen files as
// zFile objects and the folder they are in. zFileDialog is the name its error
// message goes by; it has no operations of its own.

#include <vector>

#include "foundation/dynamic_array.h"
#include "foundation/object.h"
#include "foundation/string.h"
#include "platform/dialogs.h"

class zMsFileDialog : public zObjectBase {
public:
    static constexpr int class_id = 80;
    static constexpr int mode_open = 1;
    // The dialog flags the callers pass, by the numbers they have always had.
    static constexpr zUInt32 flag_overwrite_prompt = 0x2;
    static constexpr zUInt32 flag_allow_multi_select = 0x200;

    // mode: mode_open, anything else saves. An empty initial directory means the
    // program's directory. all_files appends "All Files (*.*)|*.*|" to the filter.
    zMsFileDialog(int mode, const zString& filter, zUInt32 flags, const zString& initial_directory,
                  bool all_files);
    // The same settings and folder, and copies of the chosen files.
    zMsFileDialog(const zMsFileDialog& other);
    zMsFileDialog& operator=(const zMsFileDialog&) = delete;
    // Deletes the chosen files.
    ~zMsFileDialog() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: an open dialog with no filter of its own, flags 0, the
    // program's directory and the all-files entry.
    zObjectBase* new_instance(int copy) const override;

    // The filter text: every occurrence of its last character (normally '|')
    // separates names from patterns; the patterns of one entry are separated by ';'.
    void set_filter(const zString& text);
    // 1 when files were chosen, 0 when the user cancelled; a dialog the system
    // could not show throws zSimpleEx "zFileDialog::show_dialog: Error creating
    // dialog" (severity 3). The files of an earlier show are deleted first.
    int show_dialog();

    zDynamicArray& get_chosen_files() { return chosen_files_; }
    const zDynamicArray& get_chosen_files() const { return chosen_files_; }
    // The initial directory until a show chose files, then theirs; no trailing
    // separator.
    const zString& get_directory() const { return directory_; }
    // The filter with its separators turned into NUL characters.
    const zString& get_filter() const { return filter_; }
    // The type list the dialog offers, read from the filter.
    std::vector<vxp::FileFilter> get_file_types() const;
    zUInt32 get_flags() const { return flags_; }
    bool is_open_mode() const { return mode_ == mode_open; }

    static int get_instance_count() { return instance_count_; }

private:
    void delete_chosen_files();

    zDynamicArray chosen_files_;
    int mode_;
    zString filter_;
    bool all_files_;
    zUInt32 flags_;
    zString directory_;
    vxp::WindowHandle owner_ = vxp::null_window;

    static inline int instance_count_ = 0;
};

class zFileDialog : public zObjectBase {
public:
    static constexpr int class_id = 81;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;
};
