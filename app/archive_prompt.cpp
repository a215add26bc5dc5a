/*
 * Asks the user where the archive is until an issue's document turns up or the user gives up. The
 * search loop looks under the current archive path, shows the dialog when the file is missing, and
 * looks again after each confirmation. Dialog and loop communicate through the program-wide
 * archive path and the modal result, where 1 means try again. Browsing and typing change only the
 * dialog's line; the path itself changes on confirmation.
 */
#include "app/archive_prompt.h"

#include <string>

#include "app/application.h"
#include "app/call.h"
#include "app/issue_files.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/skin.h"
#include "foundation/colour.h"
#include "gadgets/edit_line.h"
#include "graphics/font.h"
#include "platform/dialogs.h"
#include "ui/text.h"

namespace {

const zColour ink(112, 91, 69);

zFont dialog_font() {
    return zFont(zString("Times New Roman"), 12);
}

}  // namespace

// The button and line callbacks capture this, so they must not be run once the dialog is gone. The
// path given to the line here is only a first value, as show() sets it afresh.
zVXArchiveLocationDialog::zVXArchiveLocationDialog(zVXMainWindow& main_window,
                                                   const zString& message, zVXViewBase* owner,
                                                   const zString& missing_file)
    : zVXDialogViewBase(main_window), owner_(owner), missing_file_(missing_file) {
    okay_ = make_pak_button(zString("Okay dk reg.bmp"), zString("Okay dk sel.bmp"),
                            zString("Okay dk mo.bmp"));
    cancel_ = make_pak_button(zString("Cancel dk reg.bmp"), zString("Cancel dk sel.bmp"),
                              zString("Cancel dk mo.bmp"));
    browse_ = make_pak_button(zString("browse dk reg.bmp"), zString("browse dk sel.bmp"),
                              zString("browse dk mo.bmp"));
    okay_->set_position(32, 84);
    cancel_->set_position(90, 84);
    browse_->set_position(160, 84);
    okay_->set_action(new zVXCall([this] { okay(); }));
    cancel_->set_action(new zVXCall([this] { cancel(); }));
    browse_->set_action(new zVXCall([this] { browse(); }));

    message_ = new zText(message, 30, 25, ink, dialog_font());
    path_line_ = new zEditLine(zEditLineSettings(zVellixArchive::get_archive_path(), -1, 24, 60,
                                                 200, -1, ink, dialog_font()));
    path_line_->set_revert_on_escape(true);
    // Enter pressed in the line and Enter reaching the dialog through on_enter_key both lead to
    // okay().
    path_line_->set_enter_callback(new zVXCall([this] { okay(); }));

    add_to_dialog(okay_);
    add_to_dialog(cancel_);
    add_to_dialog(browse_);
    add_to_dialog(message_);
    add_to_dialog(path_line_);
}

// Returning early when already shown keeps what the user is typing. Clearing the undo keeps text
// from an earlier showing from coming back.
void zVXArchiveLocationDialog::show() {
    if (is_shown()) return;
    path_line_->set_text(zVellixArchive::get_archive_path());
    path_line_->clear_undo();
    zVXDialogViewBase::show();
}

void zVXArchiveLocationDialog::on_enter_key() {
    okay();
}

void zVXArchiveLocationDialog::on_escape_key() {
    cancel();
}

void zVXArchiveLocationDialog::set_message(const zString& text) {
    message_->set_text(text);
}

// The path is stored before the modal loop ends, because vx_locate_issue_file reads it as soon as
// run_modal returns.
void zVXArchiveLocationDialog::okay() {
    if (!is_shown()) return;
    zVellixArchive::play_sound(zVXSound::step_back);
    zVellixArchive::set_archive_path(path_line_->get_text());
    set_result(1);
    end_modal();
}

// Whatever was typed or browsed is dropped, since the archive path is not touched.
void zVXArchiveLocationDialog::cancel() {
    if (!is_shown()) return;
    zVellixArchive::play_sound(zVXSound::step_forward);
    set_result(0);
    end_modal();
}

// An empty answer stands for a cancelled or failed folder dialog and leaves the line as it was.
void zVXArchiveLocationDialog::browse() {
    zVellixArchive::play_sound(zVXSound::step_forward);
    const zString folder = browse_for_folder();
    if (!folder.is_empty()) path_line_->set_text(folder);
}

// Only the first path of the answer counts. "/media/disc" becomes "/media/disc/", while "/"
// already ends with the separator and stays as it is.
zString zVXArchiveLocationDialog::browse_for_folder() const {
    vxp::FileDialogRequest request;
    request.mode = vxp::FileDialogMode::folder;
    request.title = browse_title;
    request.owner = get_main_window().get_window();
    const vxp::FileDialogAnswer answer = vxp::show_file_dialog(request);
    if (answer.outcome != vxp::DialogOutcome::chosen || answer.paths.empty()) return zString();
    std::string folder = answer.paths.front();
    if (folder.empty()) return zString();
    if (folder.back() != '/') folder += '/';
    return zString(folder.c_str());
}

bool vx_locate_issue_file(zVXMainWindow& main_window, zVXArchiveLocationDialog*& prompt,
                          zVXViewBase* owner, const zString& relative, int cd_number,
                          zString* found) {
    // Each round reads the archive path anew, so a path confirmed in the last round is the one
    // searched now.
    for (;;) {
        const zVXIssueFile file =
            vx_find_issue_file(zVellixArchive::get_archive_path(), relative, cd_number);
        if (file.is_found()) {
            if (found != nullptr) *found = file.path;
            return true;
        }
        // A refused name would be refused under any folder, so the user is not asked.
        if (file.state == zVXIssueFileState::refused) return false;
        const zString message = vx_insert_cd_message(file.cd_number);
        if (prompt == nullptr) {
            // Stored through the reference, so the caller's pointer keeps the dialog and later
            // rounds or calls reuse it with a new message.
            prompt = new zVXArchiveLocationDialog(main_window, message, owner, file.path);
        } else {
            prompt->set_message(message);
            prompt->set_missing_file(file.path);
        }
        // This has to be a copy: okay() changes the archive path in place, and a reference would
        // compare equal to the new value every time.
        const zString before = zVellixArchive::get_archive_path();
        prompt->show();
        if (prompt->run_modal() != 1) return false;
        const zString after = zVellixArchive::get_archive_path();
        if (!(after == before)) {
            // Confirming an unchanged path, for instance after inserting the CD, writes no
            // settings. Without settings the new path still holds for this run.
            if (zVXOptions* options = zVellixArchive::get_options()) {
                options->set_text("VellixPath", after);
                options->save();
            }
        }
    }
}
