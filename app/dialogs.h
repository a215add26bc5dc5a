#pragma once
// The confirmation the bookmark view asks before it deletes the selected bookmarks. The view
// only shows it (the main loop goes on running); the deletion happens inside Okay.

#include "app/dialog_base.h"

class zText;
class zTree;
class zVXButton;

// What the dialog needs of the bookmark view.
class zVXBookmarkDeletion {
public:
    virtual ~zVXBookmarkDeletion() = default;
    virtual zTree* get_bookmark_tree() const = 0;
    // After the tree removed its selected items: refit the scroll bar, save the bookmarks.
    virtual void after_bookmarks_deleted() = 0;
};

class zVXDeleteBookmarksDialog : public zVXDialogViewBase {
public:
    static constexpr const char* message_text =
        "Are you sure you want to delete\n       selected bookmarks?";

    zVXDeleteBookmarksDialog(zVXMainWindow& main_window, zVXBookmarkDeletion& bookmark_view);
    zVXDeleteBookmarksDialog(const zVXDeleteBookmarksDialog&) = delete;

    void on_enter_key() override;
    void on_escape_key() override;

    // Sound; the selected bookmarks go; the tree takes the focus; the dialog ends.
    void okay();
    // Sound; the tree takes the focus; the dialog ends.
    void cancel();

    zVXButton* get_okay_button() const { return okay_; }
    zVXButton* get_cancel_button() const { return cancel_; }
    zText* get_message() const { return message_; }

private:
    void give_focus_to_tree();

    zVXButton* okay_ = nullptr;
    zVXButton* cancel_ = nullptr;
    zVXBookmarkDeletion& bookmark_view_;
    zText* message_ = nullptr;
};
