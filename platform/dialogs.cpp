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
