/*
 * Builds the confirmation for deleting bookmarks and carries out the answer. The buttons and the
 * Enter and Escape keys lead to the same okay() and cancel(), which set the result to 1 or 0, end
 * the dialog and hand the focus to the tree.
 */
#include "app/dialogs.h"

#include "app/application.h"
#include "app/call.h"
#include "app/skin.h"
#include "foundation/colour.h"
#include "gadgets/tree.h"
#include "graphics/font.h"
#include "ui/text.h"

zVXDeleteBookmarksDialog::zVXDeleteBookmarksDialog(zVXMainWindow& main_window,
                                                   zVXBookmarkDeletion& bookmark_view)
    : zVXDialogViewBase(main_window), bookmark_view_(bookmark_view) {
    okay_ = make_pak_button(zString("Okay dk reg.bmp"), zString("Okay dk sel.bmp"),
                            zString("Okay dk mo.bmp"));
    cancel_ = make_pak_button(zString("Cancel dk reg.bmp"), zString("Cancel dk sel.bmp"),
                              zString("Cancel dk mo.bmp"));
    okay_->set_position(40, 80);
    cancel_->set_position(160, 80);
    okay_->set_action(new zVXCall([this] { okay(); }));
    cancel_->set_action(new zVXCall([this] { cancel(); }));
    message_ = new zText(zString(message_text), 30, 30, zColour(112, 91, 69),
                         zFont(zString("Times New Roman"), 16));
    add_to_dialog(okay_);
    add_to_dialog(cancel_);
    add_to_dialog(message_);
}

void zVXDeleteBookmarksDialog::on_enter_key() {
    okay();
}

void zVXDeleteBookmarksDialog::on_escape_key() {
    cancel();
}

void zVXDeleteBookmarksDialog::okay() {
    // end_modal() clears the shown flag, so a second trigger after the answer neither deletes
    // again nor repeats the sound.
    if (!is_shown()) return;
    zVellixArchive::play_sound(zVXSound::step_back);
    if (zTree* tree = bookmark_view_.get_bookmark_tree()) {
        tree->remove_selected();
        // Called after the removal, so the view works on the tree as it now stands.
        bookmark_view_.after_bookmarks_deleted();
    }
    set_result(1);
    end_modal();
    // Comes after end_modal(), whose hide() takes the focus off the dialog's handle.
    give_focus_to_tree();
}

void zVXDeleteBookmarksDialog::cancel() {
    if (!is_shown()) return;
    zVellixArchive::play_sound(zVXSound::step_back);
    set_result(0);
    end_modal();
    give_focus_to_tree();
}

void zVXDeleteBookmarksDialog::give_focus_to_tree() {
    if (zTree* tree = bookmark_view_.get_bookmark_tree()) tree->set_keyboard_focus(true);
}
