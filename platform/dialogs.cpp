#include "platform/dialogs.h"

#include <utility>

#include "platform/native_backend.h"

namespace vxp {

namespace {

HeadlessDialogs& default_backend() {
    static HeadlessDialogs backend;
    return backend;
}

DialogBackend*& current_backend() {
    static DialogBackend* backend = nullptr;
    return backend;
}

}  // namespace

FileDialogAnswer HeadlessDialogs::show_file_dialog(const FileDialogRequest& request) {
    asked_.push_back(request);
    if (answers_.empty()) return FileDialogAnswer{};
    FileDialogAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

void HeadlessDialogs::script_files(std::vector<std::string> paths) {
    answers_.push_back(FileDialogAnswer{DialogOutcome::chosen, std::move(paths), {}});
}

void HeadlessDialogs::script_cancel() {
    answers_.push_back(FileDialogAnswer{});
}

void HeadlessDialogs::script_failure(std::string error) {
    answers_.push_back(FileDialogAnswer{DialogOutcome::failed, {}, std::move(error)});
}

PrintDialogAnswer HeadlessDialogs::show_print_dialog(const PrintDialogRequest& request) {
    print_asked_.push_back(request);
    if (print_answers_.empty()) return PrintDialogAnswer{};
    PrintDialogAnswer answer = std::move(print_answers_.front());
    print_answers_.pop_front();
    return answer;
}

void HeadlessDialogs::script_print(PrintSettings settings) {
    print_answers_.push_back(PrintDialogAnswer{DialogOutcome::chosen, std::move(settings), {}});
}

void HeadlessDialogs::script_print_cancel() {
    print_answers_.push_back(PrintDialogAnswer{});
}

void HeadlessDialogs::script_print_failure(std::string error) {
    print_answers_.push_back(PrintDialogAnswer{DialogOutcome::failed, {}, std::move(error)});
}

PrintDialogAnswer show_print_dialog(const PrintDialogRequest& request) {
    if (DialogBackend* backend = current_backend()) return backend->show_print_dialog(request);
    if (native_backend_active()) return gtk_dialogs().show_print_dialog(request);
    return default_backend().show_print_dialog(request);
}

FileDialogAnswer show_file_dialog(const FileDialogRequest& request) {
    if (DialogBackend* backend = current_backend()) return backend->show_file_dialog(request);
    if (native_backend_active()) return gtk_dialogs().show_file_dialog(request);
    return default_backend().show_file_dialog(request);
}

DialogBackend* set_dialog_backend(DialogBackend* backend) {
    DialogBackend* previous = current_backend();
    current_backend() = backend;
    return previous;
}

}  // namespace vxp
