/*
 * Passes each box request to the installed back end, or to a built-in headless one that records
 * the request and answers without a display.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace vxp {

namespace {

HeadlessMessageBoxes& default_backend() {
    static HeadlessMessageBoxes backend;
    return backend;
}

// Null stands for the default back end. The reference lets the installer assign through it.
MessageBoxBackend*& current_backend() {
    static MessageBoxBackend* backend = nullptr;
    return backend;
}

}  // namespace

BoxChoice HeadlessMessageBoxes::show(const BoxRequest& request) {
    shown_.push_back(request);
    // Scripted answers are used up in order and are not checked against the buttons of the
    // request.
    if (!answers_.empty()) {
        BoxChoice choice = answers_.front();
        answers_.pop_front();
        return choice;
    }
    switch (request.buttons) {
        case BoxButtons::ok:
            return BoxChoice::ok;
        case BoxButtons::abort_retry_ignore:
            return BoxChoice::ignore;
        case BoxButtons::yes_no:
            return BoxChoice::yes;
    }
    return BoxChoice::ok;
}

BoxChoice show_message_box(const BoxRequest& request) {
    MessageBoxBackend* backend = current_backend();
    if (backend == nullptr) {
        // Unattended: keep the text visible on the terminal as well.
        std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
        return default_backend().show(request);
    }
    return backend->show(request);
}

// Keep the returned pointer to reinstall the previous back end; it may be null, which is accepted
// here.
MessageBoxBackend* set_message_box_backend(MessageBoxBackend* backend) {
    MessageBoxBackend* previous = current_backend();
    current_backend() = backend;
    return previous;
}

}  // namespace vxp
