#pragma once
// Modal file and print dialogs of the platform layer. Under the native back end they are
// GTK's file choosers, GTK started on the GUI thread at the first dialog and
// pumped only while a dialog runs; without a display a scripted back end answers
// and logs every request.

#include <deque>
#include <string>
#include <vector>

#include "platform/print_job.h"
#include "platform/window_system.h"

namespace vxp {

// One entry of a chooser's type list: what the user reads and the wildcards
// ("*.vbk") it stands for.
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
    bool operator==(const FileFilter&) const = default;
};

// folder: one existing folder is chosen.
enum class FileDialogMode { open, save, folder };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::open;
    // No filters: every file is offered.
    std::vector<FileFilter> filters;
    std::string initial_folder;
    bool multiple = false;
    bool confirm_overwrite = false;
    WindowHandle owner = null_window;
    // Empty: the mode's own title.
    std::string title;
};

enum class DialogOutcome { chosen, cancelled, failed };

struct FileDialogAnswer {
    DialogOutcome outcome = DialogOutcome::cancelled;
    // Absolute paths, as chosen.
    std::vector<std::string> paths;
    std::string error;
};

struct PrintDialogRequest {
    int from_page = 1;
    int to_page = 1;
    int min_page = 1;
    int max_page = 1;
    // The default printer's settings without showing the dialog.
    bool use_default = false;
    WindowHandle owner = null_window;
};

struct PrintDialogAnswer {
    DialogOutcome outcome = DialogOutcome::cancelled;
    PrintSettings settings;
    std::string error;
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual FileDialogAnswer show_file_dialog(const FileDialogRequest& request) = 0;
    virtual PrintDialogAnswer show_print_dialog(const PrintDialogRequest& request) = 0;
};

// Shows the dialog through the installed back end; without one, through GTK
// when the native back end is active, else through the default headless back end.
// GUI thread.
FileDialogAnswer show_file_dialog(const FileDialogRequest& request);
PrintDialogAnswer show_print_dialog(const PrintDialogRequest& request);

// Installs a back end and returns the previous one; null restores the automatic
// choice. The caller keeps ownership.
DialogBackend* set_dialog_backend(DialogBackend* backend);

// No display: records every request and answers from a script, one answer per
// dialog; without a scripted answer the user cancels.
class HeadlessDialogs : public DialogBackend {
public:
    FileDialogAnswer show_file_dialog(const FileDialogRequest& request) override;
    PrintDialogAnswer show_print_dialog(const PrintDialogRequest& request) override;

    void script_files(std::vector<std::string> paths);
    void script_cancel();
    void script_failure(std::string error);
    const std::vector<FileDialogRequest>& asked() const { return asked_; }

    // The next print dialog prints with these settings (to a file when they name
    // no printer); without a scripted answer the user cancels.
    void script_print(PrintSettings settings);
    void script_print_cancel();
    void script_print_failure(std::string error);
    const std::vector<PrintDialogRequest>& print_asked() const { return print_asked_; }

    void clear() {
        asked_.clear();
        answers_.clear();
        print_asked_.clear();
        print_answers_.clear();
    }

private:
    std::vector<FileDialogRequest> asked_;
    std::deque<FileDialogAnswer> answers_;
    std::vector<PrintDialogRequest> print_asked_;
    std::deque<PrintDialogAnswer> print_answers_;
};

// The GTK back end: the automatic choice while the native back end is active.
DialogBackend& gtk_dialogs();

}  // namespace vxp
