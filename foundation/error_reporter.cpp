/*
 * Shows an error in a message box whose caption, icon and buttons follow from its severity, and
 * turns the button pressed into quit, retry or continue. A process-wide pointer can put another
 * reporter in place of the built-in one.
 */
#include "foundation/error_reporter.h"

#include <atomic>

#include "platform/message_box.h"

zErrorReporter::~zErrorReporter() = default;

int zErrorReporter::report(const zString& text, int severity) {
    // The severity is read unsigned: negative values are fatal too.
    auto level = static_cast<unsigned>(severity);
    // Severity 0 shows nothing and lets the caller go on.
    if (level == 0) return z_answer_continue;

    vxp::BoxRequest box;
    box.text = text.c_str();
    if (level == 1) {
        box.caption = "Information";
        box.icon = vxp::BoxIcon::information;
        box.buttons = vxp::BoxButtons::ok;
    } else if (level == 2 || level == 3) {
        box.caption = level == 2 ? "Warning" : "Error";
        box.icon = vxp::BoxIcon::warning;
        box.buttons = vxp::BoxButtons::abort_retry_ignore;
        box.task_modal = true;
    } else {
        box.caption = "Fatal Error";
        box.icon = vxp::BoxIcon::error;
        box.buttons = vxp::BoxButtons::ok;
        box.task_modal = true;
    }

    vxp::BoxChoice choice = vxp::show_message_box(box);
    // A fatal box offers only OK, and OK means quit; any other result continues.
    if (level >= 4) return choice == vxp::BoxChoice::ok ? z_answer_quit : z_answer_continue;
    switch (choice) {
        case vxp::BoxChoice::abort:
            return z_answer_quit;
        case vxp::BoxChoice::retry:
            return z_answer_retry;
        case vxp::BoxChoice::ignore:
            return z_answer_continue;
        // The OK of an information box ends up here.
        default:
            return z_answer_continue;
    }
}

namespace {

// A local static is made on first use, so static initialisers in other files can already call
// this.
std::atomic<zErrorReporter*>& replacement() {
    static std::atomic<zErrorReporter*> reporter{nullptr};
    return reporter;
}

}  // namespace

zErrorReporter& error_reporter() {
    // Never destroyed: catch sites in late static destructors still have it.
    static zErrorReporter* built_in = new zErrorReporter;
    zErrorReporter* chosen = replacement().load();
    return chosen != nullptr ? *chosen : *built_in;
}

// Ownership does not move: the caller must keep the reporter alive while it is installed or in
// use. A null result means the built-in one was active.
zErrorReporter* set_error_reporter(zErrorReporter* reporter) {
    return replacement().exchange(reporter);
}
