/*
 * Runs the system's open and save dialogs and keeps what the user chose. The constructor turns the
 * filter text into NUL-separated parts; show_dialog() cuts those into names and patterns, sends
 * them with the folder and flags to the platform, and wraps each returned path in a zFile. The
 * object owns these files: the next show or the destructor deletes them, so pointers taken from
 * get_chosen_files() last no longer than that. A successful show also updates the folder, and the
 * next dialog starts there.
 */
#include "graphics/file_dialog.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "system/application.h"
#include "system/file.h"

VX_REGISTER_CLASS(80, 3);
VX_REGISTER_CLASS(81, 3);

namespace {

constexpr const char all_files_filter[] = "All Files (*.*)|*.*|";

// Keeps empty parts between separators but makes none after a final one: "a||b|" gives "a", "" and
// "b". The kept blanks hold names and patterns in step for get_file_types().
std::vector<std::string> split_at(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(separator, at);
        if (end == std::string_view::npos) end = text.size();
        parts.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

zString without_trailing_separator(zString directory) {
    // A lone "/" stays, since removing it would leave an empty directory.
    if (directory.length() > 1 && directory[directory.length() - 1] == '/') {
        directory.remove(directory.length() - 1, 1);
    }
    return directory;
}

}  // namespace

zMsFileDialog::zMsFileDialog(int mode, const zString& filter, zUInt32 flags,
                             const zString& initial_directory, bool all_files)
    : mode_(mode),
      all_files_(all_files),
      flags_(flags),
      directory_(initial_directory.is_empty() ? without_trailing_separator(get_program_directory())
                                              : initial_directory) {
    set_filter(filter);
    ++instance_count_;
}

zMsFileDialog::zMsFileDialog(const zMsFileDialog& other)
    : zObjectBase(other),
      mode_(other.mode_),
      filter_(other.filter_),
      all_files_(other.all_files_),
      flags_(other.flags_),
      directory_(other.directory_),
      owner_(other.owner_) {
    for (zUInt32 i = 0; i < other.chosen_files_.length(); ++i) {
        // The unique_ptr holds the copy until the list has it, so a throwing add() doesn't leak
        // it.
        auto file = std::make_unique<zFile>(*static_cast<const zFile*>(other.chosen_files_.get(i)));
        chosen_files_.add(file.get());
        file.release();
    }
    ++instance_count_;
}

zMsFileDialog::~zMsFileDialog() {
    delete_chosen_files();
    --instance_count_;
}

zString zMsFileDialog::get_class_name() const {
    return zString("zMsFileDialog");
}

zObjectBase* zMsFileDialog::new_instance(int copy) const {
    zObjectBase* made = copy == 1 ? new (std::nothrow) zMsFileDialog(*this)
                                  : new (std::nothrow) zMsFileDialog(mode_open, "", 0, "", true);
    if (made == nullptr) throw_new_instance_not_allocated("zMsFileDialog");
    return made;
}

void zMsFileDialog::set_filter(const zString& text) {
    std::string filter(text.c_str(), text.length());
    if (all_files_) filter += all_files_filter;
    if (!filter.empty()) {
        // With all_files_ set the last character is '|', whatever the caller's text ends with.
        // "Text|*.txt|" becomes "Text\0*.txt\0", so the length must travel with the text: c_str()
        // read as a C string would end at the first NUL.
        const char separator = filter.back();
        for (char& c : filter) {
            if (c == separator) c = '\0';
        }
    }
    filter_ = zString(filter.data(), static_cast<zUInt32>(filter.size()));
}

std::vector<vxp::FileFilter> zMsFileDialog::get_file_types() const {
    std::vector<vxp::FileFilter> types;
    const std::vector<std::string> parts =
        split_at(std::string_view(filter_.c_str(), filter_.length()), '\0');
    // Name and patterns in pairs; a name without patterns offers nothing.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        vxp::FileFilter type{parts[i], {}};
        // Blank patterns are dropped: "*.txt;;*.log" gives two.
        for (std::string& pattern : split_at(parts[i + 1], ';')) {
            if (!pattern.empty()) type.patterns.push_back(std::move(pattern));
        }
        if (!type.patterns.empty()) types.push_back(std::move(type));
    }
    return types;
}

int zMsFileDialog::show_dialog() {
    // Clearing first means a cancelled or failed show leaves the list empty, while directory_
    // keeps its earlier value.
    delete_chosen_files();
    vxp::FileDialogRequest request;
    request.mode = mode_ == mode_open ? vxp::FileDialogMode::open : vxp::FileDialogMode::save;
    request.filters = get_file_types();
    request.initial_folder.assign(directory_.c_str(), directory_.length());
    request.multiple = (flags_ & flag_allow_multi_select) != 0;
    request.confirm_overwrite = (flags_ & flag_overwrite_prompt) != 0;
    request.owner = owner_;

    const vxp::FileDialogAnswer answer = vxp::show_file_dialog(request);
    if (answer.outcome == vxp::DialogOutcome::failed) {
        throw zSimpleEx("zFileDialog::show_dialog: Error creating dialog", 3);
    }
    if (answer.outcome != vxp::DialogOutcome::chosen || answer.paths.empty()) return 0;
    for (const std::string& path : answer.paths) {
        auto file =
            std::make_unique<zFile>(zString(path.data(), static_cast<zUInt32>(path.size())));
        chosen_files_.add(file.get());
        file.release();
    }
    // Only the first file's folder is taken; the check for empty paths above ensures that there is
    // a first file.
    directory_ = static_cast<const zFile*>(chosen_files_.get(0))->get_directory(0);
    return 1;
}

void zMsFileDialog::delete_chosen_files() {
    for (zUInt32 i = 0; i < chosen_files_.length(); ++i) delete chosen_files_.get(i);
    chosen_files_.clear();
}

zString zFileDialog::get_class_name() const {
    return zString("zFileDialog");
}

// The copy flag makes no difference, because the class has no fields of its own.
zObjectBase* zFileDialog::new_instance(int) const {
    zObjectBase* made = new (std::nothrow) zFileDialog;
    if (made == nullptr) throw_new_instance_not_allocated("zFileDialog");
    return made;
}
