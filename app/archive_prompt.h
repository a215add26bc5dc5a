#pragma once
// zVXArchiveLocationDialog: what the page view asks when an issue's file is not under the
// archive path. The message names the CD to insert; the path line holds the archive path. Okay
// makes the line's text the archive path as typed (the page view then looks again), Cancel
// gives up, Browse fills the line from the folder dialog.

#include "app/dialog_base.h"
#include "foundation/string.h"

class zEditLine;
class zText;
class zVXButton;

class zVXArchiveLocationDialog : public zVXDialogViewBase {
public:
    static constexpr const char* browse_title = "Select location of Archive files";

    // missing_file: the full path that was not found.
    zVXArchiveLocationDialog(zVXMainWindow& main_window, const zString& message, zVXViewBase* owner,
                             const zString& missing_file);
    zVXArchiveLocationDialog(const zVXArchiveLocationDialog&) = delete;

    // The path line shows the current archive path each time, whatever was typed before.
    void show() override;
    void on_enter_key() override;
    void on_escape_key() override;

    void set_message(const zString& text);
    void set_missing_file(const zString& path) { missing_file_ = path; }

    // Sound; the archive path becomes the line's text; result 1; the dialog ends.
    void okay();
    // Sound; result 0; the dialog ends.
    void cancel();
    // Sound; a chosen folder replaces the line's text.
    void browse();
    // The folder dialog's choice ending with one separator; empty when cancelled or failed.
    zString browse_for_folder() const;

    zVXButton* get_okay_button() const { return okay_; }
    zVXButton* get_cancel_button() const { return cancel_; }
    zVXButton* get_browse_button() const { return browse_; }
    zText* get_message() const { return message_; }
    zEditLine* get_path_line() const { return path_line_; }
    zVXViewBase* get_owner() const { return owner_; }
    const zString& get_missing_file() const { return missing_file_; }

private:
    zVXButton* okay_ = nullptr;
    zVXButton* cancel_ = nullptr;
    zVXButton* browse_ = nullptr;
    zVXViewBase* owner_;
    zText* message_ = nullptr;
    zEditLine* path_line_ = nullptr;
    zString missing_file_;
};

// Finds the document under the archive path; while it is missing, runs the prompt (made on the
// first need into `prompt`, which the caller keeps and deletes) with the CD to insert, and
// looks again after every Okay. A new archive path is kept in the settings and saved. False
// when the user cancels or the name may not be looked up. found: the file on disk.
bool vx_locate_issue_file(zVXMainWindow& main_window, zVXArchiveLocationDialog*& prompt,
                          zVXViewBase* owner, const zString& relative, int cd_number,
                          zString* found = nullptr);
